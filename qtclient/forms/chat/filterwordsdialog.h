// FilterWordsDialog: the user's chat filter words, and the chat lines the
// filter withheld since the program started. Made once at start, so withheld
// lines are collected while it is hidden too.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;

class FilterWordsDialog : public QDialog, public DataHandler {
    Q_OBJECT
public:
    explicit FilterWordsDialog(QWidget* parent = nullptr);
    ~FilterWordsDialog() override;
    static FilterWordsDialog* Instance() { return s_instance; }

    void AddWordRow(const Item& word);
    void RemoveWordRow(const Item& word);

    QTextBrowser* FilteredView() const { return m_filtered; }
    QListWidget* WordList() const { return m_words; }
    QLineEdit* WordEdit() const { return m_edit; }

public slots:
    void OnAddClicked();
    void OnRemoveClicked();
    void OnChatFiltered(QString i_line);

private:
    QTextBrowser* m_filtered = nullptr;
    QListWidget* m_words = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    static FilterWordsDialog* s_instance;
};
