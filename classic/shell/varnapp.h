#pragma once

// The classic client's application object: finds (and makes) the
// installation folder, has the client's composition root create every
// manager in a fixed order and adds the window managers at their places in
// it, creates the main frame, loads every component's state and starts the
// listener and the login; when the pump stops the root saves everything and
// deletes the managers in a fixed order, the window managers among them.

#include "classic/app/varnclient.h"
#include "classic/core/pumpapp.h"
#include "classic/network/distributionmanager.h"
#include "classic/network/loginmanager.h"

#include <memory>
#include <string>

class AlertManager;
class CMainFrame;
class ChatroomUIManager;
class ClientUpdater;
class CUserContextMenu;
class FileSharingUIManager;
class PrivateChatViewManager;
class StatusBarLogger;
class StatusIconMap;

class CVarnApp : public CPumpApp, public VarnClientOwner {
public:
    explicit CVarnApp(plat::EventSource *events = nullptr);
    ~CVarnApp() override;

    bool InitInstance() override;
    void CreateManagers();

    // The main window is gone: the program ends once the server
    // connection is closed, so exchanges waiting on it finish first.
    void OnMainFrameGone();
    void OnLoginStateChanged(LoginState state);
    // The server's child-parent map of the distributed network: a window.
    void OnChildParentMap(ChildParentMap map);
    // A termination signal (the desktop session ends, a kill, Ctrl+C): the
    // modal windows close and the program quits as its Quit command does,
    // without asking about active transfers.
    void QuitBySignal();

    std::string GetInstallFolder() const { return m_installFolder; }
    CMainFrame *MainFrame() const { return m_frame; }
    VarnClient *Client() const { return m_client.get(); }

    // The installation folder: "MarlPine" in the XDG config home, made
    // (owner only) when missing; empty when it cannot be made.
    static std::string FindInstallFolder();

    // ---- the window managers' places in the client's order
    void SocketLayerUnusable() override;
    void QueueCreated() override;
    void WishListCreated() override;
    void UserNotesCreated() override;
    void AutoAwaySetterCreated(AutoAwaySetter &setter) override;
    bool IsMainWindowHidden() const override;
    void ExtensionFilterDeleted() override;
    void RecommendationsDeleted() override;
    void BanListDeleted() override;

private:
    static constexpr uint32_t kLogoutWaitMs = 3000;

    std::string m_installFolder;
    bool m_quitting = false;
    CMainFrame *m_frame = nullptr;
    std::unique_ptr<VarnClient> m_client;

    CUserContextMenu *m_userMenu = nullptr;
    PrivateChatViewManager *m_privateChats = nullptr;
    StatusIconMap *m_icons = nullptr;
    AlertManager *m_alerts = nullptr;
    ClientUpdater *m_updater = nullptr;
    FileSharingUIManager *m_fileSharingUI = nullptr;
    ChatroomUIManager *m_roomWindows = nullptr;
    StatusBarLogger *m_statusLogger = nullptr;
};
