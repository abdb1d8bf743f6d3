// ReceivedSearchesForm: the searches other users send to this client's
// shares, newest first, marked "Match" when they were answered. Can be
// paused from the tool bar; keeps at most 500 rows and saves none.
#pragma once

#include <QString>
#include <QWidget>

class QTreeWidget;

class ReceivedSearchesForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 500;

    explicit ReceivedSearchesForm(QWidget* parent = nullptr);
    ~ReceivedSearchesForm() override;

    // The one monitor, or null.
    static ReceivedSearchesForm* Instance();
    // Follows the shares manager and registers the pause action.
    void Initialize();

    QTreeWidget* tree() const { return m_tree; }
    bool IsPaused() const { return m_paused; }

public slots:
    void OnSearchProcessed(QString i_searchText, bool i_matched);
    void onActionTriggered(QWidget* ip_widget, QString i_actionId);

private:
    QTreeWidget* m_tree = nullptr;
    bool m_paused = false;
};
