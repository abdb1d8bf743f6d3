// Client: the one place where MarlpineQt is put together. It creates the
// client's components in their start-up order, wires them to each other,
// loads the client data, keeps saving it, and takes everything down again in
// the shut-down order. It holds no widgets, so the program's main window and
// a headless end-to-end driver run exactly the same client.
//
// The owner (the main window, a driver) adds what is its own (windows, tool
// bars, forms, reports) at the points of the order where it belongs, through
// the virtual steps of ClientOwner. Each step runs once, in the order they are
// declared; the comment of each says which components exist by then.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class ChatFilter;
class ChatLogger;
class ChatRouter;
class DNetManager;
class FrameBudget;
class PeerAdmission;
class PeerMessenger;
class PrivateMessageStore;
class Server;
class SharedFoldersManager;
class TransferQueueManager;
class UserInfoResponder;
class UserTracker;
class WishListSearcher;

class ClientOwner {
public:
    virtual ~ClientOwner() = default;

    // --- start-up, in this order -------------------------------------------
    // The server connection exists and has declared its item types; the
    // owner follows its status and registers its tool-bar actions.
    virtual void ServerCreated() {}
    // The peer layer, the distributed network and the shares exist and are
    // wired to each other; the tray icon belongs here.
    virtual void SharesCreated() {}
    // user_chat_widget is declared; private chat, the shared-folder list,
    // the window-size manager and the diagnostics window belong here.
    virtual void ChatTypesDeclared() {}
    // The transfer queue exists and is wired to the shares; the forms that
    // need it, the wish-list searcher, the event tool bar and the account
    // notices belong here.
    virtual void TransferQueueCreated() {}
    // Between the first defaults and the rest: the colour and font settings
    // are the owner's to write (they come from the application's palette).
    virtual void WriteAppearanceDefaults() {}
    // Every default is written; option controls that must be connected
    // before they are filled belong here.
    virtual void DefaultsWritten() {}
    // The code-page translator exists; the boxes that list code pages and
    // notification choices, the user-list alerts and the server-port box.
    virtual void CodePageTranslatorCreated() {}
    // The last types are declared; the chats form's second stage.
    virtual void TypesDeclared() {}
    // The client data was read (imported or loaded); data_version is not
    // yet written. The diagnostics tab, the rooms form, colours and fonts.
    virtual void ClientDataLoaded() {}
    // data_version is written; the option controls filled from the settings.
    virtual void DataVersionWritten() {}
    // The five-minute clean-up is connected; the tray icon's activation,
    // the user-note dialog, the window's activation.
    virtual void PeriodicWorkConnected() {}
    // The shares are being rescanned; the remaining option controls and the
    // first-run dialogs, which may set the account before the auto-connect.
    virtual void SharesRescanStarted() {}
    // The auto-connect is done and the client counts as initialized; the
    // language box, the message-list tab, the support prompt.
    virtual void Initialized() {}
    // The periodic save runs; its spin box, the window's stored geometry,
    // the last option controls.
    virtual void SaveTimerStarted() {}

    // Reports the Client cannot show itself (it has no windows).
    virtual void ClientDataImported(bool succeeded) {}
    // The newest copies of the client data could not be read; an older copy
    // was loaded, or none (the defaults stand). The unreadable copies are
    // kept (DataSaver::UnreadableCopies).
    virtual void ClientDataLoadFailed(bool olderCopyLoaded) {}
    // A save wrote no copy into the folder; also during the shut-down.
    virtual void ClientDataSaveFailed(const QString& folder) {}

    // --- shut-down -----------------------------------------------------------
    // The final save is done, the quitting flag set, the transfer queue gone;
    // the shares, the peer layer and the server still exist. The tray icon
    // is hidden here.
    virtual void TransfersStopped() {}
};

class Client : public QObject {
    Q_OBJECT
public:
    // The save interval's bounds in minutes; a stored value outside them is
    // brought back inside when the timer starts.
    static constexpr int kMinSaveMinutes = 1;
    static constexpr int kMaxSaveMinutes = 99;
    static constexpr int kDefaultSaveMinutes = 60;

    // The owner outlives the Client's Shutdown; null: nothing to add.
    explicit Client(ClientOwner* owner = nullptr);
    // Runs Shutdown when the owner did not.
    ~Client() override;

    // Creates, wires and loads everything; once per process.
    void Start();
    // The final save, then the components in the shut-down order; once.
    void Shutdown();

    // False until the auto-connect step of the start-up has passed.
    bool IsInitialized() const { return m_initialized; }

    Server* server() const { return m_server; }
    PeerMessenger* peerMessenger() const { return m_peerMessenger; }
    // Which connections from other users the client takes in, and what
    // their frames still arriving may hold; the peer layer's and the
    // distributed network's.
    PeerAdmission* peerAdmission() const { return m_peerAdmission.get(); }
    FrameBudget* frameBudget() const { return m_frameBudget.get(); }
    DNetManager* dnetManager() const { return m_dnetManager; }
    SharedFoldersManager* sharesManager() const { return m_sharesManager; }
    TransferQueueManager* transferQueue() const { return m_transferQueue; }
    WishListSearcher* wishListSearcher() const { return m_wishListSearcher; }
    QTimer* saveTimer() { return &m_saveTimer; }
    // Chat: the logger of private and room chat, the chat filter, the stored
    // private messages and the router that sends each line where it goes.
    ChatLogger* chatLogger() const { return m_chatLogger; }
    ChatFilter* chatFilter() const { return m_chatFilter; }
    PrivateMessageStore* privateMessages() const { return m_privateMessages; }
    ChatRouter* chatRouter() const { return m_chatRouter; }

    // The save interval in milliseconds for a stored save_data_every value.
    static int SaveIntervalMs(const QString& storedMinutes);

    // Imports the client data file the user chose in the previous run, if
    // any; true when it was imported (the ordinary load is then skipped).
    bool ImportPendingClientData();
    // Remembers a client data file to import at the next start.
    static void SetPendingImport(const QString& path);

    // How long SaveSoon waits for more changes before it saves.
    static constexpr int kSaveSoonMs = 1000;

public slots:
    void timeToSaveData();
    // Saves the client data shortly: once for the changes the user makes
    // close together (the account, a shared folder, an option), so that
    // they outlast a crash before the periodic save. Nothing before the
    // start-up is through or once the program is quitting.
    void SaveSoon();
    // Joins again every room the client counts itself in.
    void RejoinRooms();
    // Logs the failed save and tells the owner.
    void onClientDataSaveFailed(QString i_folder);
    void everyFiveMinutes();
    void onSaveDataEveryValueChanged(int minutes);

private:
    void DeclareUserNotes();
    void WireShares();
    void WireTransferQueue();
    void WriteFirstDefaults();
    void WriteLaterDefaults();
    void LoadClientData();
    void StartSaveTimer();
    // The chat log viewers' records, the chat logger, the chat filter, the
    // stored private messages and the chat router; before the client data is
    // loaded.
    void CreateChat();
    // Every collaborator a component cannot work without is set; a missing
    // one is a fault of this composition, reported at once.
    void CheckServices() const;

    ClientOwner m_noOwner;
    ClientOwner* m_owner;
    Server* m_server = nullptr;
    // Outlive the peer layer and the distributed network.
    std::unique_ptr<PeerAdmission> m_peerAdmission;
    std::unique_ptr<FrameBudget> m_frameBudget;
    PeerMessenger* m_peerMessenger = nullptr;
    DNetManager* m_dnetManager = nullptr;
    SharedFoldersManager* m_sharesManager = nullptr;
    TransferQueueManager* m_transferQueue = nullptr;
    WishListSearcher* m_wishListSearcher = nullptr;
    ChatLogger* m_chatLogger = nullptr;
    ChatFilter* m_chatFilter = nullptr;
    PrivateMessageStore* m_privateMessages = nullptr;
    ChatRouter* m_chatRouter = nullptr;
    UserTracker* m_userTracker = nullptr;
    UserInfoResponder* m_userInfoResponder = nullptr;
    QTimer m_saveTimer;
    QTimer m_saveSoonTimer;
    bool m_started = false;
    bool m_loaded = false;
    bool m_initialized = false;
    bool m_shutDown = false;
};
