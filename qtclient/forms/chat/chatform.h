// ChatForm: the tab of one private conversation: the stored history replayed
// at creation, each message of the user while it is open, and the line to
// send. A message that could not be sent (not logged in) is not shown as sent:
// the tab says so and keeps the text in the line. The tab keeps the newest
// lines of the conversation, about as much as is stored of it, so that a
// flood from the user does not grow it for as long as it is open.
#pragma once

#include "qtclient/app/privatemessagestore.h"
#include "qtclient/forms/chat/chatrenderer.h"
#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QDateTime>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QTabWidget;
class TextBrowser;

class ChatForm : public QWidget, public DataHandler {
    Q_OBJECT
public:
    // Room for every stored message of the conversation with a status line
    // before each, and for their time stamps and names.
    static constexpr int kMaxHistoryLines = 2 * PrivateMessageStore::kMaxMessagesPerUser + 16;
    static constexpr int kMaxHistoryCharacters =
        int(PrivateMessageStore::kMaxBytesPerUser) + 128 * PrivateMessageStore::kMaxMessagesPerUser;

    ChatForm(const QString& user, QTabWidget* chatTabs, QWidget* parent = nullptr);
    // Removes its user_chat_widget record.
    ~ChatForm() override;

    void AppendMessage(const QString& name, const QString& text, const QDateTime& time);
    void AppendStatusLine(const QString& text);
    // The input line: the target of the "private_chat" event.
    QWidget* ChatWidget() const;
    // Focuses the input line and shows the tab in every enclosing tab widget.
    void Activate();

    const QString& User() const { return m_user; }
    TextBrowser* ChatView() const { return m_chatView; }
    QLineEdit* ChatEdit() const { return m_chatEdit; }

    void OnUserAway(const Item& user);
    void OnUserAvailable(const Item& user);

signals:
    void userMenuRequested(QString i_user, QPoint i_globalPos);

public slots:
    void OnEnter();
    void CheckChatInactivity();
    void OnContextMenuRequested(QPoint i_point);
    void OnURLClicked(QUrl i_url);
    void onActionTriggered(QWidget* ip_widget, QString i_actionId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ReplayHistory(const Item& user);
    // The oldest lines go while the view holds more than
    // kMaxHistoryCharacters; the newest line stays.
    void KeepHistoryBound();

    QString m_user;
    QTabWidget* m_chatTabs = nullptr;
    ChatActivity m_activity;
    TextBrowser* m_chatView = nullptr;
    QLineEdit* m_chatEdit = nullptr;
};
