// FilterWordsDialog: the user's chat filter words, and the chat lines the
// filter withheld since the program started. Made once at start, so withheld
// lines are collected while it is hidden too. Other users' lines fill it, so
// it keeps the newest of them within the bound of a room tab's history.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QDialog>
#include <QString>

#include <memory>

class ChatHistory;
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
    // The withheld lines, shown a frame after they come.
    ChatHistory& History() { return *m_history; }
    QListWidget* WordList() const { return m_words; }
    QLineEdit* WordEdit() const { return m_edit; }

public slots:
    void OnAddClicked();
    void OnRemoveClicked();
    void OnChatFiltered(QString i_line);

private:
    QTextBrowser* m_filtered = nullptr;
    std::unique_ptr<ChatHistory> m_history;
    QListWidget* m_words = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    static FilterWordsDialog* s_instance;
};
