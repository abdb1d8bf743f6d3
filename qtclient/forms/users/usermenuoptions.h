// UserMenuOptions: the user entries of one context menu and what each does.
// Built for one menu and one user; the entries show the commands that apply
// to the user's state in the store when the menu is built.
#pragma once

#include <QObject>
#include <QString>

class QMenu;

class UserMenuOptions : public QObject {
    Q_OBJECT
public:
    // Appends the entries to the menu; does not own it.
    UserMenuOptions(QMenu* menu, const QString& user, QObject* parent = nullptr);

    const QString& user() const { return m_user; }

public slots:
    void OnMessageUser();
    void OnSetUserGroups();
    void OnAddUser();
    void OnRemoveUser();
    void OnBrowseUser();
    // Opens the upload picker for the user, to send the user some of the
    // own shared files.
    void OnUploadToUser();
    void OnUserLog();
    void OnUnshareFilesFromUser();
    void OnReshareFilesWithUser();
    void OnIgnoreUser();
    void OnUnignoreUser();
    void OnAddUserMembership();
    void OnRemoveUserMembership();
    void OnAddUserOperatorship();
    void OnRemoveUserOperatorship();
    void OnUserNote();
    void OnGetUserInfo();
    void OnGiftPrivileges();
    void OnAddRemoveOnlineAlert();

private:
    void AddPrivateRooms(QMenu* menu);
    QString SenderRoom() const;

    QString m_user;
};
