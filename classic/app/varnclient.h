#pragma once

// VarnClient: the one place where Varn is put together. It creates every
// manager that owns no window in the start-up order, hands each the
// collaborators it cannot work without, loads the saved state, starts the
// listener and the login, and when the application pump stops saves
// everything and deletes the managers in the shut-down order. It holds no
// widgets, so the program's application object and the headless end-to-end
// driver run exactly the same client.
//
// The owner adds what is its own (the window managers, the main frame) at
// the points of the order where they belong, through the steps of
// VarnClientOwner. Each step runs once, in the order declared; the comment
// of each says which managers exist by then.

#include "classic/core/weakref.h"

#include <cstdint>
#include <memory>
#include <string>

class AutoAwaySetter;
class ChatroomManager;
class Connector;
class CPumpApp;
class DistributionManager;
class DownloadBanManager;
class DownloadExtensionManager;
class FileAttributeManager;
class FileSharingManager;
class FileTransferManager;
class FrameBudget;
class IgnoreManager;
class LoginManager;
class MessagingManager;
class MP3AttributeExtractor;
class OldQueueReader;
class OverlappedSocketManager;
class PeerAdmission;
class PeerConnector;
class PeerProxy;
class PersistenceManager;
class QueueManager;
class QueueUploadInfo;
class RecommendManager;
class RoomTickerManager;
class SearchManager;
class ServerMessenger;
class SpeedRecorder;
class StringAttributeTranslator;
class ThreadPump;
class UserAddressManager;
class UserInfoManager;
class UserListManager;
class UserNoteManager;
class UserPrivilegesInformer;
class UserStatusManager;
class WishListManager;

class VarnClientOwner {
public:
    virtual ~VarnClientOwner() = default;

    // --- start-up, in this order --------------------------------------------
    // The socket layer cannot be used: the owner tells the user. The start
    // goes on, and the application's loop ends as soon as it runs.
    virtual void SocketLayerUnusable() {}
    // The socket layer, the connector, the persistence, the server
    // messenger, the login, the peer layer, the user statuses and addresses,
    // messaging, the transfer engine, the share index, the ignore list, the
    // distributed network, searches, rooms and the queue exist. The user
    // popup, the private chat windows, the status icons, the alerts and the
    // updater belong here.
    virtual void QueueCreated() {}
    // The ban list, the user list, the speed recorder, the user information
    // and the wish list exist: the file-sharing and room window managers.
    virtual void WishListCreated() {}
    // Recommendations, the file attribute managers, the old queue reader,
    // the room tickers and the user notes exist: the status bar's logger.
    virtual void UserNotesCreated() {}
    // The automatic away setter exists (after the main frame); the frame's
    // hidden and shown events go to it here. Its saved state is not loaded
    // yet.
    virtual void AutoAwaySetterCreated(AutoAwaySetter &) {}
    // Whether the main window is hidden in the tray; a client without one
    // answers false.
    virtual bool IsMainWindowHidden() const = 0;

    // --- shut-down, in this order -------------------------------------------
    // Everything is saved; the privileges informer and the extension filter
    // are gone: the status bar's logger goes here.
    virtual void ExtensionFilterDeleted() {}
    // Down to the recommendations everything above is gone: the room and
    // file-sharing window managers go here.
    virtual void RecommendationsDeleted() {}
    // Down to the ban list: the updater, the alerts, the status icons, the
    // private chat windows and the user popup go here. The listener stops
    // and the managers of the first group go after it.
    virtual void BanListDeleted() {}
};

class VarnClient : public Weakable {
public:
    struct Options {
        // Where every component keeps its file.
        std::string folder;
        // The local address the peer listener binds to (host order); 0 for
        // every local address.
        uint32_t listenAddress = 0;
    };

    // Nothing is created yet. The owner and the application outlive the
    // client.
    VarnClient(CPumpApp &app, VarnClientOwner &owner, Options options);
    // Deletes what the shut-down has not (a start that ended early).
    ~VarnClient() override;
    VarnClient(const VarnClient &) = delete;
    VarnClient &operator=(const VarnClient &) = delete;

    // Creates and wires the managers; the shut-down is subscribed to the
    // end of the application pump's loop.
    void CreateManagers();
    // After the main frame: the automatic away setter, the load of every
    // component's saved state, then the listener's start and (when so
    // configured) the login, both posted to run at the first turn of the
    // loop.
    void FinishStart();
    // The application pump's loop ended: everything is saved, every
    // connection freed and the managers deleted in the shut-down order.
    // Runs once; nothing is saved unless FinishStart loaded the state.
    void OnPumpStopped(ThreadPump *pump);

    // The managers, null before CreateManagers and after the shut-down.
    PersistenceManager *Persistence() const { return m_persistence; }
    ServerMessenger *Messenger() const { return m_messenger; }
    Connector *GetConnector() const { return m_connector; }
    // What the listener admits and what unfinished frames may hold; they
    // live as long as the client (every connection counts on them).
    PeerAdmission *Admission() const { return m_admission.get(); }
    FrameBudget *Frames() const { return m_frameBudget.get(); }
    LoginManager *Login() const { return m_login; }
    PeerConnector *Peers() const { return m_peers; }
    PeerProxy *Proxy() const { return m_proxy; }
    UserStatusManager *Statuses() const { return m_statuses; }
    UserAddressManager *Addresses() const { return m_addresses; }
    MessagingManager *Messaging() const { return m_messaging; }
    FileTransferManager *Transfers() const { return m_transfers; }
    FileSharingManager *Shares() const { return m_shares; }
    IgnoreManager *Ignores() const { return m_ignores; }
    DistributionManager *Distribution() const { return m_distribution; }
    SearchManager *Searches() const { return m_searches; }
    ChatroomManager *Rooms() const { return m_rooms; }
    QueueManager *Queue() const { return m_queue; }
    DownloadBanManager *Bans() const { return m_bans; }
    UserListManager *UserList() const { return m_userList; }
    SpeedRecorder *Speeds() const { return m_speeds; }
    UserInfoManager *UserInfo() const { return m_userInfo; }
    WishListManager *Wishes() const { return m_wishes; }
    RecommendManager *Recommendations() const { return m_recommendations; }
    FileAttributeManager *Attributes() const { return m_attributes; }
    RoomTickerManager *Tickers() const { return m_tickers; }
    UserNoteManager *Notes() const { return m_notes; }
    DownloadExtensionManager *Extensions() const { return m_extensions; }
    UserPrivilegesInformer *Privileges() const { return m_privileges; }
    AutoAwaySetter *AutoAway() const { return m_autoAway; }

private:
    void CloseStalledFrames();

    CPumpApp &m_app;
    VarnClientOwner &m_owner;
    Options m_options;
    bool m_created = false;
    bool m_shutDown = false;

    // Freed as members, after the destructor has deleted the connector
    // and with it the handles it still held.
    std::unique_ptr<PeerAdmission> m_admission;
    std::unique_ptr<FrameBudget> m_frameBudget;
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
    FileTransferManager *m_transfers = nullptr;
    FileSharingManager *m_shares = nullptr;
    IgnoreManager *m_ignores = nullptr;
    DistributionManager *m_distribution = nullptr;
    SearchManager *m_searches = nullptr;
    ChatroomManager *m_rooms = nullptr;
    QueueManager *m_queue = nullptr;
    std::unique_ptr<QueueUploadInfo> m_queueInfo;
    DownloadBanManager *m_bans = nullptr;
    UserListManager *m_userList = nullptr;
    SpeedRecorder *m_speeds = nullptr;
    UserInfoManager *m_userInfo = nullptr;
    WishListManager *m_wishes = nullptr;
    RecommendManager *m_recommendations = nullptr;
    FileAttributeManager *m_attributes = nullptr;
    StringAttributeTranslator *m_translator = nullptr;
    MP3AttributeExtractor *m_mp3 = nullptr;
    OldQueueReader *m_oldQueue = nullptr;
    RoomTickerManager *m_tickers = nullptr;
    UserNoteManager *m_notes = nullptr;
    DownloadExtensionManager *m_extensions = nullptr;
    UserPrivilegesInformer *m_privileges = nullptr;
    AutoAwaySetter *m_autoAway = nullptr;
};
