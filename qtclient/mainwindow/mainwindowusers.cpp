// The main window's user side: the user list window on the Users page, the
// user context menu every window that shows users runs, the user-note
// dialogs and the import of the classic client's user list.
#include "qtclient/mainwindow/mainwindow.h"

#include "qtclient/mainwindow/mainwindowlayout.h"

#include "qtclient/forms/users/userlistform.h"
#include "qtclient/forms/users/userlistimport.h"
#include "qtclient/forms/users/usernotedialog.h"
#include "qtclient/peer/peermessenger.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>

void MainWindow::CreateUserWindows()
{
    m_userListForm = new UserListForm(ui->tab_2);
    ui->horizontalLayout_8->addWidget(m_userListForm);
    m_userListForm->RegisterUserOnlineAlerts();
    RegisterUserNoteDialogType();

    QPointer<UserListForm> userList = m_userListForm;
    m_userContextMenu.SetUserInfoOpener([userList](const QString& user) {
        if (userList)
            userList->OpenUserInfo(user);
    });
    PeerMessenger* peer = m_client.peerMessenger();
    m_userContextMenu.SetBrowser([peer](const QString& user) {
        if (peer)
            peer->SendGetSharedFileList(user);
    });
    if (auto* button = findChild<QAbstractButton*>(QStringLiteral("importUserListButton")))
        connect(button, &QAbstractButton::clicked, this, &MainWindow::onImportUserListClicked);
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
