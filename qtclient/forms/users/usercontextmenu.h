// UserContextMenu: the one context menu for a user, offered by every window
// that shows users. A window either connects its
// userMenuRequested(QString user, QPoint globalPos) signal to Run (a static
// function, so the connection works whenever the window is made), or builds
// its own QMenu, adds its own entries and calls AddUserEntries before
// running it.
//
// The entries that open windows of other groups (private chat, browsing,
// the upload picker, the user info tab) go through hooks the main window
// sets; an unset hook
// leaves the entry without effect.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QMenu;
class UserMenuOptions;

class UserContextMenu : public QObject {
    Q_OBJECT
public:
    using UserAction = std::function<void(const QString& user)>;

    // Becomes the process-wide instance until destroyed.
    explicit UserContextMenu(QObject* parent = nullptr);
    ~UserContextMenu() override;

    // The instance, or null when none exists.
    static UserContextMenu* Instance();

    void SetChatOpener(UserAction open) { m_openChat = std::move(open); }
    void SetBrowser(UserAction browse) { m_browse = std::move(browse); }
    void SetUploader(UserAction upload) { m_upload = std::move(upload); }
    void SetUserInfoOpener(UserAction open) { m_showUserInfo = std::move(open); }

    // Appends the user entries to the menu (a separator first when the menu
    // already holds actions) and returns the object their actions trigger.
    // It must live until the menu has closed; the parent owns it, else the
    // caller.
    static UserMenuOptions* AddUserEntries(QMenu* menu, const QString& user, QObject* parent = nullptr);
    // Builds the menu for the user and runs it at the screen position.
    static void Run(const QString& user, const QPoint& globalPos);

    // What the hooks do; nothing when the hook is unset.
    void OpenChat(const QString& user) const;
    void BrowseUser(const QString& user) const;
    void UploadToUser(const QString& user) const;

public slots:
    // Run, as a slot.
    void Popup(const QString& user, const QPoint& globalPos);
    // The user info tab of the user, brought to the front.
    void ShowUserInfo(const QString& user);
    // The dialogs the entries open, for callers that have no menu.
    void OpenUserGroups(const QString& user);
    void OpenUserNote(const QString& user);
    void OpenGiftPrivileges(const QString& user);

private:
    UserAction m_openChat;
    UserAction m_browse;
    UserAction m_upload;
    UserAction m_showUserInfo;
};
