#pragma once

// The classic client's application object: finds (and makes) the
// installation folder, creates every manager in a fixed order, creates the
// main frame, loads every component's state and starts the listener and the
// login; when the pump stops it saves everything and deletes the managers in
// a fixed order.

#include "classic/core/pumpapp.h"
#include "classic/network/distributionmanager.h"
#include "classic/network/loginmanager.h"

#include <string>

class CMainFrame;
class Connector;
class OverlappedSocketManager;
class PeerConnector;
class PeerProxy;
class PersistenceManager;
class ServerMessenger;
class StatusIconMap;
class AlertManager;
class AutoAwaySetter;
class ClientUpdater;
class DownloadExtensionManager;
class ChatroomManager;
class ChatroomUIManager;
class FileAttributeManager;
class FileSharingManager;
class FileSharingUIManager;
class MP3AttributeExtractor;
class SearchManager;
class StatusBarLogger;
class StringAttributeTranslator;
class IgnoreManager;
class MessagingManager;
class PrivateChatViewManager;
class RecommendManager;
class RoomTickerManager;
class UserInfoManager;
class UserListManager;
class WishListManager;
class UserNoteManager;
class UserAddressManager;
class UserPrivilegesInformer;
class UserStatusManager;
class FileTransferManager;
class QueueManager;
class DownloadBanManager;
class SpeedRecorder;
class OldQueueReader;
class DownloadExtensionManager;

class CVarnApp : public CPumpApp {
public:
    explicit CVarnApp(plat::EventSource *events = nullptr);
    ~CVarnApp() override;

    bool InitInstance() override;
    void CreateManagers();
    void OnPumpStopped(ThreadPump *pump);

    // The main window is gone: the program ends once the server
    // connection is closed, so exchanges waiting on it finish first.
    void OnMainFrameGone();
    void OnLoginStateChanged(LoginState state);
    // The server's child-parent map of the distributed network: a window.
    void OnChildParentMap(ChildParentMap map);

    std::string GetInstallFolder() const { return m_installFolder; }
    CMainFrame *MainFrame() const { return m_frame; }

    // The installation folder: "MarlPine" in the XDG config home, made
    // (owner only) when missing; empty when it cannot be made.
    static std::string FindInstallFolder();

private:
    static constexpr uint32_t kLogoutWaitMs = 3000;

    std::string m_installFolder;
    bool m_quitting = false;
    CMainFrame *m_frame = nullptr;

    OverlappedSocketManager *m_sockets = nullptr;
    Connector *m_connector = nullptr;
    PersistenceManager *m_persistence = nullptr;
    ServerMessenger *m_messenger = nullptr;
    LoginManager *m_login = nullptr;
    PeerConnector *m_peers = nullptr;
    PeerProxy *m_proxy = nullptr;
    UserStatusManager *m_statuses = nullptr;
    UserAddressManager *m_addresses = nullptr;
    MessagingManager *m_messaging = nullptr;
    FileSharingManager *m_shares = nullptr;
    IgnoreManager *m_ignores = nullptr;
    DistributionManager *m_distribution = nullptr;
    SearchManager *m_searches = nullptr;
    ChatroomManager *m_rooms = nullptr;
    PrivateChatViewManager *m_privateChats = nullptr;
    StatusIconMap *m_icons = nullptr;
    AlertManager *m_alerts = nullptr;
    UserListManager *m_userList = nullptr;
    UserInfoManager *m_userInfo = nullptr;
    WishListManager *m_wishes = nullptr;
    FileSharingUIManager *m_fileSharingUI = nullptr;
    ChatroomUIManager *m_roomWindows = nullptr;
    RecommendManager *m_recommendations = nullptr;
    FileAttributeManager *m_attributes = nullptr;
    StringAttributeTranslator *m_translator = nullptr;
    MP3AttributeExtractor *m_mp3 = nullptr;
    RoomTickerManager *m_tickers = nullptr;
    UserNoteManager *m_notes = nullptr;
    StatusBarLogger *m_statusLogger = nullptr;
    UserPrivilegesInformer *m_privileges = nullptr;
    AutoAwaySetter *m_autoAway = nullptr;

    // The transfer engine and the managers that follow its transfers.
    FileTransferManager *m_transfers = nullptr;
    QueueManager *m_queue = nullptr;
    DownloadBanManager *m_bans = nullptr;
    SpeedRecorder *m_speeds = nullptr;
    OldQueueReader *m_oldQueue = nullptr;
    ClientUpdater *m_updater = nullptr;
    DownloadExtensionManager *m_extensions = nullptr;
};
