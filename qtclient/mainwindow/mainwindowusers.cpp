// The main window's user side: the user list window on the Users page, the
// user context menu every window that shows users runs, the user-note
// dialogs and the import of the classic client's user list.
#include "qtclient/mainwindow/mainwindow.h"

#include "qtclient/mainwindow/mainwindowlayout.h"

#include "qtclient/forms/browse/shareform.h"
#include "qtclient/forms/browse/sharesform.h"
#include "qtclient/forms/chat/chatform.h"
#include "qtclient/forms/chat/chatsform.h"
#include "qtclient/forms/chat/messagelistform.h"
#include "qtclient/forms/chat/roomform.h"
#include "qtclient/forms/chat/roomsform.h"
#include "qtclient/forms/options/appearanceoptions.h"
#include "qtclient/forms/options/optionscontroller.h"
#include "qtclient/forms/search/searchform.h"
#include "qtclient/forms/search/searchresultmenuoptions.h"
#include "qtclient/forms/transfers/transfersform.h"
#include "qtclient/forms/users/userlistform.h"
#include "qtclient/forms/users/userlistimport.h"
#include "qtclient/forms/users/usernotedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

void MainWindow::CreateUserWindows()
{
    m_userListForm->RegisterUserOnlineAlerts();
    RegisterUserNoteDialogType();

    // Every window the user menu opens exists by now (checked once the
    // start-up is through).
    UserContextMenu::Windows windows;
    if (m_chatsForm) {
        QPointer<ChatsForm> chats = m_chatsForm;
        windows.openChat = [chats](const QString& user) {
            if (chats)
                chats->OpenChat(user);
        };
    }
    // Browsing opens (or brings forward) the user's view on the Browse
    // page, which asks for the share.
    if (SharesForm* sharesForm = SharesForm::Instance()) {
        QPointer<SharesForm> shares = sharesForm;
        windows.browse = [shares](const QString& user) {
            if (shares)
                shares->ShareFormForUser(user);
        };
        // Uploading opens the upload picker for the user on the Browse page.
        windows.upload = [shares](const QString& user) {
            if (shares)
                shares->UploadToUser(user);
        };
    }
    QPointer<UserListForm> userList = m_userListForm;
    windows.showUserInfo = [userList](const QString& user) {
        if (userList)
            userList->OpenUserInfo(user);
    };
    m_userContextMenu.SetWindows(windows);
    if (m_options)
        connect(m_options, &OptionsController::importUserListRequested, this, &MainWindow::onImportUserListClicked);
}

void MainWindow::ConnectUserMenus()
{
    // Every window that shows users runs the one user menu.
    UserContextMenu* menu = &m_userContextMenu;
    // The search results and transfers menus end with the user's entries.
    auto addUserEntries = [](QMenu* entries, const QString& user) {
        UserContextMenu::AddUserEntries(entries, user, entries);
    };
    if (m_searchForm) {
        connect(m_searchForm, &SearchForm::userMenuRequested, menu, &UserContextMenu::Popup);
        m_searchForm->SetUserMenuFiller(addUserEntries);
    }
    if (TransfersForm* transfers = TransfersForm::Instance()) {
        connect(transfers, &TransfersForm::userMenuRequested, menu, &UserContextMenu::Popup);
        transfers->setUserMenuFiller(addUserEntries);
    }
    if (m_roomsForm) {
        connect(m_roomsForm, &RoomsForm::roomTabCreated, this, [menu](RoomForm* room) {
            connect(room, &RoomForm::userMenuRequested, menu, &UserContextMenu::Popup);
            connect(room, &RoomForm::userNoteRequested, menu, &UserContextMenu::OpenUserNote);
        });
    }
    if (m_chatsForm) {
        connect(m_chatsForm, &ChatsForm::chatTabCreated, this,
                [menu](ChatForm* chat) { connect(chat, &ChatForm::userMenuRequested, menu, &UserContextMenu::Popup); });
        if (MessageListForm* messages = m_chatsForm->MessageList()) {
            connect(messages, &MessageListForm::userMenuEntriesRequested, this,
                    [](QMenu* entries, QString user) { UserContextMenu::AddUserEntries(entries, user, entries); });
        }
    }
    // The user menu cannot open the other groups' windows without them.
    if (!m_userContextMenu.HasWindows()) {
        qCritical("MarlpineQt: the user menu was given no windows to open");
        Q_ASSERT_X(false, "MainWindow::ConnectUserMenus", "the user menu's windows");
    }
    // A search result's "Browse Folder": the user's view, at that folder.
    SearchResultMenuOptions::SetBrowseFolderHandler([](const QString& user, const QByteArray& folder) {
        if (SharesForm* shares = SharesForm::Instance())
            shares->ShareFormForUser(user)->SelectFolder(folder);
    });
    if (m_appearance) {
        connect(m_appearance, &AppearanceOptions::colorsChanged, this, [] {
            if (TransfersForm* transfers = TransfersForm::Instance())
                transfers->refreshColors();
        });
    }
}

void MainWindow::onImportUserListClicked()
{
    const QString title = tr("Importing user list from original Marlpine client");
    QMessageBox::information(
        this, title,
        tr("To import your user list, your original Marlpine client must be set not to save configuration data to "
           "the registry (under Options->General), and the hotlist.cfg file must then be located on your computer. "
           "The next dialog will ask you to navigate to the exact location of the hotlist.cfg file."),
        QMessageBox::Ok);
    const QString chosen = QDir::fromNativeSeparators(QFileDialog::getOpenFileName(
        this, tr("Find User List Configuration File"), QString(), QStringLiteral("hotlist.cfg")));
    if (chosen.isEmpty())
        return;
    if (ImportUserList(chosen))
        QMessageBox::information(this, title, QStringLiteral("Import successful."), QMessageBox::Ok);
    else
        QMessageBox::information(this, title, tr("Import could not be completed successfully."), QMessageBox::Ok);
}
