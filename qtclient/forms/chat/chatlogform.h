// ChatLogForm: one chat log file (a user's or a room's) as read-only plain
// text, searchable forwards and backwards, with the tool-bar actions to erase
// the log and open its folder. It shows the file as it was when opened: the
// whole of it, or of a longer log its newest lines.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTextEdit;

class ChatLogForm : public QWidget {
    Q_OBJECT
public:
    // The most of a log's end that is read and shown.
    static constexpr qint64 kMaxShownBytes = 1 << 20;

    // Opens only files that lie directly in a chat log folder.
    ChatLogForm(const QString& logPath, QWidget* parent = nullptr);
    // Removes its chat_log_form record.
    ~ChatLogForm() override;

    // The path of the shown file; empty when it could not be opened.
    const QString& LogPath() const { return m_logPath; }
    QLineEdit* SearchEdit() const { return m_search; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* ForwardButton() const { return m_forward; }
    QTextEdit* LogView() const { return m_view; }
    // Erases the file and the view (the answered form of "Clear Log"); a
    // file that could not be erased is reported, and the view kept.
    void ClearLog();

public slots:
    void OnSearchTextChanged(QString i_text);
    void OnSearchBack();
    void OnSearchForward();
    void onActionTriggered(QWidget* ip_widget, QString i_actionId);

private:
    void Load(const QString& path);
    void ShowMatch();
    void RemoveHighlight();

    QString m_logPath;
    QLineEdit* m_search = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QTextEdit* m_view = nullptr;
};
