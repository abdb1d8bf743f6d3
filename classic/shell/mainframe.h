#pragma once

// The classic client's main window: child windows, the status bar, the
// command and views bars, the tray icon and a 30-second timer; the main
// menu and the tray menu; login states, server and listener events turned
// into message boxes, automatic reconnects and tray animations; and ten
// bytes of interface state in the "ui" file.

#include "classic/core/event.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"
#include "classic/network/loginmanager.h"
#include "classic/network/userstatusmanager.h"
#include "classic/platform/mdiframe.h"
#include "classic/uikit/framehost.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CCommandBar;
class CFormViewBase;
class CSystemTray;
class CViewsBar;
class CRoomListBar;
class CWishListDialog;
class CUploadAllowedListDialog;
class CIgnoreListDialog;
class CSearchLogDialog;
class CTipsDialog;
class QDialog;
class QDockWidget;
class QMdiSubWindow;

class CMainFrame : public ui::MdiFrame, public FrameHost, public Weakable, public Persistent {
public:
    static constexpr const char *kPersistenceKey = "ui";
    static constexpr uint32_t kReconnectSpacingMs = 300000;
    static constexpr uint32_t kRetryMs = 60000;

    // The bytes of the "ui" record, in file order.
    enum UiByte {
        kLikesNotice,
        kWishNotice,
        kSearchNotice,
        kSound,
        kUserListBar,
        kReserved6,
        kReserved7,
        kRefreshTray,
        kRoomListBar,
        kDisclaimer,
        kUiBytes
    };

    // Command ids of the menus.
    enum Command {
        ID_CONNECT = 32786,
        ID_DISCONNECT = 32787,
        ID_LOGIN_AS = 32789,
        ID_EXIT = 57665,
        ID_GENERAL_OPTIONS = 32839,
        ID_FILE_SHARING = 32780,
        ID_PERSONAL_INFO = 32826,
        ID_IGNORE_LIST = 32819,
        ID_DOWNLOAD_BANS = 32820,
        ID_WISH_LIST = 32832,
        ID_AUTOJOIN = 32854,
        ID_PRIVILEGES = 32860,
        ID_VIEW_USER_LIST = 32774,
        ID_VIEW_ROOM_LIST = 32845,
        ID_VIEW_WEB = 32843,
        ID_VIEW_DIAGNOSTICS = 32844,
        ID_VIEW_SEARCHES = 32861,
        ID_CASCADE = 57650,
        ID_TILE = 57651,
        ID_FAQ = 32838,
        ID_TIPS = 32841,
        ID_ABOUT = 32790,
        ID_TRAY_OPEN = 32793,
        ID_TRAY_CONNECT = 32794,
        ID_TRAY_DISCONNECT = 32795,
        ID_TRAY_ABOUT = 32796,
        ID_SEARCH_FILES = 32869,
        ID_TOGGLE_AWAY = 32950,
        ID_THINGS_I_LIKE = 32834,
        ID_REFRESH_FILES = 32817,
    };

    // Loads "ui" and shows the disclaimer while it was not accepted.
    CMainFrame();
    ~CMainFrame() override;

    // Builds the bars, the tray icon and the timer; false ends the start.
    bool Create();
    bool DisclaimerAccepted() const { return m_ui[kDisclaimer] != 0; }

    // ---- the host of the windows
    QWidget *HostWindow() override { return this; }
    bool IsHidden() const override { return !m_visible; }
    // Opens a view in a new child frame and announces it.
    ui::ChildFrame *OpenView(CFormViewBase *view, bool constant = false) override;
    void ShowStatusText(const QString &text) override { SetStatusText(text); }
    void ShowSearchNotice() override;
    bool GetSoundNotifications() const override { return m_ui[kSound] != 0; }
    void SetSoundNotifications(bool on) override;
    bool GetRefreshTrayIcon() const override { return m_ui[kRefreshTray] != 0; }
    void SetRefreshTrayIcon(bool on) override;
    void AddCommand(const std::string &windowClass, int bitmap, const std::string &text, int command) override;
    void SetCommandTarget(ui::CommandTarget *window, const std::string &windowClass) override;
    ui::CommandTarget *CommandTarget() const override;
    void AddPermanentView(CFormViewBase *view) override;

    // The Transfers window in front of the others and maximised, as it is
    // at start; the windows opened after it then open maximised as well.
    void MaximizeTransfers();
    ui::ChildFrame *TransfersFrame() const { return m_transfersFrame; }

    const uint8_t *UiBytes() const { return m_ui; }
    // Whether a window of the kind was placed by the user in an earlier run.
    bool HasPlacement(int kind) const { return m_placements.count(kind) != 0; }

    // Handlers.
    void OnLoginStateChanged(LoginState state);
    void OnOwnStatusChanged(UserStatus status);
    void OnPrivilegesTimeLeft(int seconds);
    void OnAlert(int);
    void OnAdminMessage(std::string text);
    void OnFirstPort(int port);
    void OnPortTaken(int configured, int used);
    void OnPortChanged(int oldPort, int newPort);
    void Reconnect();
    void OnTimer();
    void OnTrayCommand(int id);
    // Where the activation state is followed (also from tests).
    void OnActivation(bool active) override;

    bool IsReconnecting() const { return m_reconnecting; }
    void SetReconnecting(bool on) { m_reconnecting = on; }
    bool IsTrayFlashing() const { return m_flashing; }
    CSystemTray *Tray() const { return m_tray; }
    CViewsBar *ViewsBar() const { return m_viewsBar; }
    CRoomListBar *RoomListBar() const { return m_roomListBar; }
    CCommandBar *CommandBar() const { return m_commandBar; }
    CIgnoreListDialog *IgnoreListDialog() const { return m_ignoreListDialog; }
    CSearchLogDialog *SearchLogDialog() const { return m_searchLogDialog; }
    CTipsDialog *TipsDialog() const { return m_tipsDialog; }

    // The millisecond tick the reconnect spacing is measured with
    // (replaceable in tests and by the program's test hook).
    static void SetClock(std::function<uint32_t()> clock);

    // The docking bar shown while the "ui" byte is set (the user list bar).
    QDockWidget *DockBar(UiByte byte) const;

    bool HandlesCommand(int id) const override;
    void OnCommand(int id) override;

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    static CMainFrame *GetInstance();

    // The profile file (the window layout) in the persistence folder.
    static constexpr const char *kProfileFile = "MarlPine.ini";
    // The alert sound: in the program's installed data folder, or beside
    // the program in a build tree; empty when neither has it.
    static QString AlertSoundFile(const QString &programFolder);

    // The user minimised the window: into the tray when there is one.
    bool OnMinimize() override;
    // Closes the window as Exit does, but asks nothing (nobody is there to
    // answer: the desktop session ends).
    void CloseWithoutAsking();

protected:
    bool CanClose() override;
    void showEvent(QShowEvent *event) override;

private:
    void SaveUi();
    // The window's size and place, its bars' places and each kind of
    // view's last place, kept in the profile between runs.
    void SaveProfile();
    void RestoreProfile();
    void RememberPlacement(const CFormViewBase *view, const QMdiSubWindow *frame);
    // Moves (and if need be shrinks) a child frame into the free client
    // area, so that no part of it lies beyond the docked bars.
    void FitInClientArea(QMdiSubWindow *frame) const;
    // A notice that waits while the first account is being set up, so the
    // account dialog comes first and nothing is left behind it.
    void ShowNotice(const QString &text);
    void ShowWaitingNotices();
    bool AccountMissing() const;
    void PlayAlertSound();
    void ToggleByte(UiByte byte);
    void ShowDiagnostics();
    void ShowFromTray();
    void ShowAbout();
    void ShowLoginState(LoginState state);
    void CreateOptionWindows();
    static void ShowWindow(QWidget *window);
    static uint32_t Now();

    uint8_t m_ui[kUiBytes] = {0, 0, 0, 1, 1, 0, 1, 1, 1, 0};
    bool m_visible = true;
    bool m_flashing = false;
    int m_activation = 0;
    bool m_reconnecting = false;
    bool m_closeWithoutAsking = false;
    uint32_t m_lastLogin = 0;
    CSystemTray *m_tray = nullptr;
    CCommandBar *m_commandBar = nullptr;
    CViewsBar *m_viewsBar = nullptr;
    std::map<int, QDockWidget *> m_dockBars;
    CRoomListBar *m_roomListBar = nullptr;
    CWishListDialog *m_wishListDialog = nullptr;
    CUploadAllowedListDialog *m_uploadsPermitted = nullptr;
    QPointer<ui::ChildFrame> m_transfersFrame;
    // Made hidden with the frame; their menu items show them.
    CIgnoreListDialog *m_ignoreListDialog = nullptr;
    CSearchLogDialog *m_searchLogDialog = nullptr;
    CTipsDialog *m_tipsDialog = nullptr;
    // The privileges window while it is open: the server's statuses fold
    // into it instead of stacking windows.
    QDialog *m_privilegesDialog = nullptr;
    QTimer m_timer;
    bool m_created = false;
    bool m_askingAccount = false;
    // An account was just given: log in with it once offline again.
    bool m_loginWhenOffline = false;
    std::vector<QString> m_waitingNotices;
    // The last normal place of a child frame, by view kind.
    std::map<int, QRect> m_placements;
    bool m_soundMissingLogged = false;
};
