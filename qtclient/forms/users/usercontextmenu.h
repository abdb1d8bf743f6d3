// UserContextMenu: the one context menu for a user, offered by every window
// that shows users. A window either connects its
// userMenuRequested(QString user, QPoint globalPos) signal to Run (a static
// function, so the connection works whenever the window is made), or builds
// its own QMenu, adds its own entries and calls AddUserEntries before
// running it.
//
// The entries that open windows of other groups (private chat, browsing,
// the upload picker, the user info tab) reach them through the windows the
// main window gives it once they exist; the main window checks that none is
// missing.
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

    // What the entries of other groups open.
    struct Windows {
        // The user's private chat, brought to the front.
        UserAction openChat;
        // The user's browse view.
        UserAction browse;
        // The upload picker for the user.
        UserAction upload;
        // The user's info tab, brought to the front.
        UserAction showUserInfo;

        bool IsComplete() const { return openChat && browse && upload && showUserInfo; }
    };
    void SetWindows(Windows windows) { m_windows = std::move(windows); }
    bool HasWindows() const { return m_windows.IsComplete(); }

    // Appends the user entries to the menu (a separator first when the menu
    // already holds actions) and returns the object their actions trigger.
    // It must live until the menu has closed; the parent owns it, else the
    // caller.
    static UserMenuOptions* AddUserEntries(QMenu* menu, const QString& user, QObject* parent = nullptr);
    // Builds the menu for the user and runs it at the screen position.
    static void Run(const QString& user, const QPoint& globalPos);

    // What the windows do.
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
    Windows m_windows;
};
