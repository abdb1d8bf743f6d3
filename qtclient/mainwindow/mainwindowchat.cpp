// The main window's chat side: the private chats page, the rooms page, the
// tool-bar actions of the chat windows, the handler of received private
// messages and the chat filter words dialog. Each start-up step here is
// called once from the client's start-up step where it belongs.
#include "qtclient/mainwindow/mainwindow.h"

#include "qtclient/mainwindow/mainwindowlayout.h"

#include "qtclient/app/chatrouter.h"
#include "qtclient/forms/chat/chatresources.h"
#include "qtclient/forms/chat/chatsform.h"
#include "qtclient/forms/chat/filterwordsdialog.h"
#include "qtclient/forms/chat/roomsform.h"
#include "qtclient/uikit/actionsettoolbar.h"

#include <QDateTime>
#include <QHBoxLayout>

void MainWindow::CreateChatWindows()
{
    InitChatResources();
    m_chatsForm->RegisterItemTypes();
    // The messages the chat filter lets through; the client stores each
    // after it is shown, so a new tab does not replay it too.
    connect(m_client.chatRouter(), &ChatRouter::PrivateChat, this, &MainWindow::onPrivateChat);
}

void MainWindow::RegisterChatActions()
{
    ActionSetToolBar* toolBar = ui->mainToolBar;
    toolBar->AddAction("chat_log", "clear_chat_log", tr("Clear Log"), QStringLiteral(":/icons/empty_note_icon"));
    toolBar->AddAction("chat_log", "open_log_folder", tr("Open Log Folder"), QStringLiteral(":/icons/browse_icon"));
    toolBar->AddAction("user_chat", "user_chat_log", tr("Chat Log"), QStringLiteral(":/icons/note_icon"));
    toolBar->AddAction("user_chat_list", "remove_all_chats", tr("Clear Message List"),
                       QStringLiteral(":/icons/delete_icon"));
}

void MainWindow::InitializeChatWindows()
{
    m_roomsForm->Initialize();
    m_filterWordsDialog = new FilterWordsDialog(this);
}

void MainWindow::AddMessageList()
{
    m_chatsForm->AddMessageListTab(*m_client.privateMessages());
}

void MainWindow::onPrivateChat(QString i_user, QString i_chat, time_t i_time, bool)
{
    if (m_chatsForm)
        m_chatsForm->ShowIncoming(i_user, i_chat, QDateTime::fromSecsSinceEpoch(qint64(i_time)));
}

void MainWindow::onChatFilterWordsButtonClicked()
{
    if (FilterWordsDialog* dialog = FilterWordsDialog::Instance()) {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }
}
