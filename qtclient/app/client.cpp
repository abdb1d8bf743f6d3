#include "qtclient/app/client.h"

#include "qtclient/app/chatfilter.h"
#include "qtclient/app/chatlogger.h"
#include "qtclient/app/chatrouter.h"
#include "qtclient/app/privatemessagestore.h"
#include "qtclient/app/userinforesponder.h"
#include "qtclient/app/usertracker.h"
#include "qtclient/app/wishlistsearcher.h"
#include "qtclient/peer/dnetmanager.h"
#include "qtclient/peer/framebudget.h"
#include "qtclient/peer/peeradmission.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/awaymanager.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/delayedinvoker.h"
#include "qtclient/store/extendedasciitranslator.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/log.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/store/quitting.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>

namespace {

const char* const kConfigurationArea = "Configuration Data";
const char* const kImportKey = "ImportClientDataFrom";
const char* const kOrganisation = "MarlpineQt";

// Each default is written before the client data file is loaded, so a stored
// value replaces it. Order as written.
struct Default {
    const char* key;
    const char* value;
};
const Default kFirstDefaults[] = {
    {"expand_new_shares", "yes"},          {"chat_timestamps", "per_message_short"},
    {"first_open_tab", "search"},          {"show_away_status_in_application_icon", "yes"},
    {"use_download_folder_dialog", "yes"}, {"save_data_every", "60"},
    {"minimize_on_close", "yes"},          {"qt_style", "Fusion"},
};
const Default kLaterDefaults[] = {
    {"log_room_chat", "yes"},
    {"log_private_chat", "yes"},
    {"show_private_search_results", "yes"},
    {"show_privately_shared_files_in_shares", "yes"},
    {"max_results_per_search", "10000"},
    {"max_results_per_search_enabled", "yes"},
    {"enable_listening_ports", "yes"},
    {"auto_disable_listening_ports", "no"},
    {"auto_disable_listening_ports_connection_count", "1000"},
    {"auto_disable_listening_ports_connection_seconds", "60"},
    {"auto_disable_listening_ports_for_seconds", "60"},
    {"notify_for_messages_from", "everyone"},
};
// The listening ports' settings, written as soon as the peer layer exists;
// the same values come again with the later defaults.
const Default kListeningDefaults[] = {
    {"enable_listening_ports", "yes"},
    {"auto_disable_listening_ports", "no"},
    {"auto_disable_listening_ports_connection_count", "1000"},
    {"auto_disable_listening_ports_connection_seconds", "60"},
    {"auto_disable_listening_ports_for_seconds", "60"},
};

template <size_t N>
void Write(const Default (&defaults)[N])
{
    for (const Default& setting : defaults)
        SetGlobalSetting(setting.key, setting.value);
}

QSettings PlatformSettings()
{
    return QSettings(QString::fromLatin1(kOrganisation), QString::fromLatin1(kOrganisation));
}

} // namespace

Client::Client(ClientOwner* owner) : m_owner(owner ? owner : &m_noOwner)
{
    m_saveSoonTimer.setSingleShot(true);
    m_saveSoonTimer.setInterval(kSaveSoonMs);
    connect(&m_saveSoonTimer, &QTimer::timeout, this, &Client::timeToSaveData);
}

Client::~Client()
{
    Shutdown();
}

// --- start-up -------------------------------------------------------------

void Client::Start()
{
    if (m_started)
        return;
    m_started = true;

    // The application object makes the data saver before anything touches
    // the store; a process without one (a headless driver) gets the same.
    if (!DataSaver::Instance()) {
        DataSaver* saver = new DataSaver(1);
        DeclareSettingTypes(DataStore::Instance());
        saver->AddPersistentType("global");
        saver->AddPersistentRelation("global_value", "global");
    }
    connect(DataSaver::Instance(), &DataSaver::saveFailed, this, &Client::onClientDataSaveFailed);

    // The server connection comes first: every later component may relate
    // its types to the user types it declares.
    m_server = new Server();
    m_server->RegisterItemTypes();
    qRegisterMetaType<Item>("Item");
    m_owner->ServerCreated();
    // After each log-in the server says how long the own privileges last,
    // and the rooms the client is in are joined again; after the owner's
    // reactions to the log-in.
    connect(m_server, &Server::Connected, m_server, &Server::SendGetOwnPrivilegesStatus);
    connect(m_server, &Server::Connected, this, &Client::RejoinRooms);
    // Made by the tool bar's set-up when the owner has one; either way it
    // follows idleness and Connected before the client data file is read.
    AwayManager::Instance();

    // Every connection takes a descriptor: the process gets as many as it
    // may before the peer layer decides how many other users' connections
    // it takes in.
    m_peerAdmission = std::make_unique<PeerAdmission>(PeerAdmission::LimitsFor(PeerAdmission::RaiseOpenFileLimit()));
    m_frameBudget = std::make_unique<FrameBudget>();
    m_peerMessenger = new PeerMessenger(*m_peerAdmission, *m_frameBudget);
    Write(kListeningDefaults);
    DeclareUserNotes();
    new DelayedInvoker();
    m_dnetManager = new DNetManager(*m_frameBudget);
    m_sharesManager = new SharedFoldersManager();
    WireShares();
    m_owner->SharesCreated();

    DataStore& store = DataStore::Instance();
    store.CreateType("user_chat_widget", TypeKind::Entity, true).RelateByName("user", 0, 0);
    CreateChat();
    m_owner->ChatTypesDeclared();

    m_transferQueue = new TransferQueueManager();
    WireTransferQueue();
    m_owner->TransferQueueCreated();
    // After the owner's search window, whose result path opens the wish tabs.
    m_wishListSearcher = new WishListSearcher(m_server);

    Write(kFirstDefaults);
    m_owner->WriteAppearanceDefaults();
    Write(kLaterDefaults);
    m_owner->DefaultsWritten();

    new ExtendedAsciiTranslator(store);
    m_userTracker = new UserTracker(*m_server, *m_peerMessenger);
    m_owner->CodePageTranslatorCreated();

    store.CreateType("filter_word", TypeKind::Entity, true);
    DataSaver::Instance()->AddPersistentType("filter_word");
    m_owner->TypesDeclared();

    if (!ImportPendingClientData())
        LoadClientData();
    m_loaded = true;
    // A file saved before the stored messages were bounded may hold more.
    m_privateMessages->TakeLoadedRecords();
    // Requests for the own info are answered once the settings they carry
    // are loaded.
    m_userInfoResponder = new UserInfoResponder(*m_peerMessenger, *m_transferQueue);
    m_owner->ClientDataLoaded();

    SetGlobalSetting("data_version", "1");
    m_owner->DataVersionWritten();

    connect(PeriodicTimers::Instance()->FiveMinuteTimer(), &QTimer::timeout, this, &Client::everyFiveMinutes);
    m_owner->PeriodicWorkConnected();

    m_sharesManager->RescanShares();
    m_owner->SharesRescanStarted();

    if (!GlobalSetting("username").isEmpty())
        m_server->Connect();
    m_initialized = true;
    m_owner->Initialized();

    StartSaveTimer();
    m_owner->SaveTimerStarted();
    CheckServices();
}

void Client::CheckServices() const
{
    const struct {
        bool present;
        const char* what;
    } required[] = {
        {m_sharesManager->HasServices(), "the shares' peer layer and upload queue"},
        {m_peerMessenger->HasServices(), "the peer layer's share lists"},
    };
    for (const auto& service : required) {
        if (service.present)
            continue;
        Log(kConfigurationArea, 1, QStringLiteral("Started without %1.").arg(QLatin1String(service.what)));
        qCritical("MarlpineQt started without %s", service.what);
        Q_ASSERT_X(service.present, "Client::Start", service.what);
    }
}

// A lost connection took the user out of every room on the server's side,
// while the client still counts itself in them (their tabs stay open): each
// is joined again. At the first log-in the client is in none.
void Client::RejoinRooms()
{
    for (const Item& room : ItemSet::HavingRelated(ItemSet::AllOfType("room"), "in_room"))
        m_server->SendJoinRoom(room.toQString(), false);
}

void Client::DeclareUserNotes()
{
    DataStore& store = DataStore::Instance();
    Type& note = store.CreateType("user_note", TypeKind::Link, true);
    // A user has at most one note; one note item may serve many users.
    if (Type* user = store.FindType("user")) {
        user->Relate(note, 1, 0);
        DataSaver::Instance()->AddPersistentType("user_note");
        DataSaver::Instance()->AddPersistentRelation("user", "user_note");
    }
}

void Client::CreateChat()
{
    DataStore& store = DataStore::Instance();
    // The open chat log viewer of a user or a room.
    Type& logForm = store.CreateType("chat_log_form", TypeKind::Entity, true);
    store["user"].Relate(logForm, 0, 0);
    if (store.FindType("room"))
        store["room"].Relate(logForm, 0, 0);
    m_chatLogger = new ChatLogger();
    m_chatFilter = new ChatFilter();
    m_privateMessages = new PrivateMessageStore();
    m_chatRouter = new ChatRouter(*m_server, *m_chatFilter, *m_chatLogger, *m_privateMessages);
}

// The shares answer through the peer layer and the distributed network,
// which know nothing of them.
void Client::WireShares()
{
    SharedFoldersManager* shares = m_sharesManager;
    PeerMessenger::Services peerServices;
    peerServices.sharedFileList = [shares](const QString& user) { return shares->SendSharedFileList(user); };
    m_peerMessenger->SetServices(peerServices);
    connect(m_peerMessenger, &PeerMessenger::ReceivedSearchResults, shares,
            &SharedFoldersManager::onReceivedSearchResults);
    connect(m_peerMessenger, &PeerMessenger::SharedFilesInFolderRequested, shares,
            &SharedFoldersManager::onFilesInFoldersRequested);
    connect(m_dnetManager, &DNetManager::DNetSearchRequest, shares, &SharedFoldersManager::onDNetSearchRequest);
}

// Search answers carry the upload queue's state, and barring a user from the
// shares also ends his uploads.
void Client::WireTransferQueue()
{
    PeerMessenger* peer = m_peerMessenger;
    TransferQueueManager* queue = m_transferQueue;
    SharedFoldersManager::Services services;
    services.sendMessage = [peer](const QString& user, const MemStream& message) {
        peer->SendMessageToUser(user, message);
    };
    services.hasFreeUploadSlot = [queue] { return queue->HasFreeUploadSlot(); };
    services.queuedUploadCount = [queue] { return queue->QueuedUploadCount(); };
    services.unshareUser = [queue](const QString& user) { queue->UnshareFilesFromUser(user); };
    m_sharesManager->SetServices(services);
}

void Client::LoadClientData()
{
    const QString location = ClientDataLocation();
    try {
        Log(kConfigurationArea, 1, QStringLiteral("Loading configuration data from %1").arg(location));
        DataSaver* saver = DataSaver::Instance();
        const bool read = saver->Load(location);
        // No copy at all is a first start, not a failure.
        if (saver->UnreadableCopies().isEmpty()) {
            Log(kConfigurationArea, 1, QStringLiteral("Data loaded successfully."));
            return;
        }
        // The copies stay where they are for the rest of the run, whatever
        // is saved meanwhile.
        for (const QString& copy : saver->UnreadableCopies())
            Log(kConfigurationArea, 1, QStringLiteral("Could not read configuration data file %1").arg(copy));
        Log(kConfigurationArea, 1,
            read ? QStringLiteral("Loaded an older copy of the configuration data.")
                 : QStringLiteral("Failure to load configuration data."));
        m_owner->ClientDataLoadFailed(read);
    } catch (const DataLoadFailure&) {
        Log(kConfigurationArea, 1, QStringLiteral("Failure to load configuration data."));
        m_owner->ClientDataLoadFailed(false);
    }
}

void Client::onClientDataSaveFailed(QString i_folder)
{
    Log(kConfigurationArea, 1, QStringLiteral("Failure to save configuration data to %1").arg(i_folder));
    m_owner->ClientDataSaveFailed(i_folder);
}

bool Client::ImportPendingClientData()
{
    QSettings settings = PlatformSettings();
    if (!settings.contains(QLatin1String(kImportKey)))
        return false;
    const QString path = settings.value(QLatin1String(kImportKey)).toString();
    settings.remove(QLatin1String(kImportKey));
    settings.sync();
    // The data version is the path's last character (".mvx1").
    const QChar last = path.isEmpty() ? QChar() : path.at(path.size() - 1);
    const int version = last.isDigit() ? last.digitValue() : 0;
    // A damaged file, or one of a later version, is refused whole: the
    // ordinary load then runs on the data in use.
    DataSaver* saver = DataSaver::Instance();
    const bool imported = saver->IsReadable(path, version) && saver->Read(path, version);
    if (imported)
        SaveClientData();
    m_owner->ClientDataImported(imported);
    return imported;
}

void Client::SetPendingImport(const QString& path)
{
    PlatformSettings().setValue(QLatin1String(kImportKey), path);
}

// --- saving -----------------------------------------------------------------

int Client::SaveIntervalMs(const QString& storedMinutes)
{
    bool ok = false;
    int minutes = storedMinutes.toInt(&ok);
    // A stored 0, a negative number or garbage would otherwise save in a
    // tight loop; a huge number would overflow the interval.
    if (!ok)
        minutes = kDefaultSaveMinutes;
    minutes = qBound(kMinSaveMinutes, minutes, kMaxSaveMinutes);
    return minutes * 60000;
}

void Client::StartSaveTimer()
{
    m_saveTimer.setSingleShot(false);
    m_saveTimer.setInterval(SaveIntervalMs(GlobalSetting("save_data_every")));
    connect(&m_saveTimer, &QTimer::timeout, this, &Client::timeToSaveData, Qt::UniqueConnection);
    m_saveTimer.start();
}

void Client::timeToSaveData()
{
    SaveClientData();
}

void Client::SaveSoon()
{
    if (m_loaded && !m_shutDown && DataSaver::Instance())
        m_saveSoonTimer.start();
}

void Client::everyFiveMinutes()
{
    DataStore::Instance().CollectGarbage();
}

void Client::onSaveDataEveryValueChanged(int minutes)
{
    m_saveTimer.stop();
    m_saveTimer.setInterval(SaveIntervalMs(QString::number(minutes)));
    SetGlobalSetting("save_data_every", minutes);
    m_saveTimer.start();
}

// --- shut-down --------------------------------------------------------------

void Client::Shutdown()
{
    if (!m_started || m_shutDown)
        return;
    m_shutDown = true;
    m_saveTimer.stop();
    m_saveSoonTimer.stop();
    delete m_wishListSearcher;
    m_wishListSearcher = nullptr;

    SaveClientData();
    g_quitting = true;
    if (m_server)
        m_server->Disconnect();
    // Its running tasks end before the shares and the peer layer they use;
    // the tasks it ended go with the deferred deletions, which no event loop
    // runs any more once the program is shutting down.
    delete m_userInfoResponder;
    m_userInfoResponder = nullptr;
    delete m_transferQueue;
    m_transferQueue = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_owner->TransfersStopped();

    delete m_sharesManager;
    m_sharesManager = nullptr;
    delete DelayedInvoker::Instance();
    delete m_dnetManager;
    m_dnetManager = nullptr;
    delete m_peerMessenger;
    m_peerMessenger = nullptr;
    delete m_chatRouter;
    m_chatRouter = nullptr;
    delete m_privateMessages;
    m_privateMessages = nullptr;
    delete m_chatFilter;
    m_chatFilter = nullptr;
    delete m_chatLogger;
    m_chatLogger = nullptr;
    delete m_userTracker;
    m_userTracker = nullptr;
    delete m_server;
    m_server = nullptr;
    delete DataSaver::Instance();
    delete PeriodicTimers::Instance();
    delete ExtendedAsciiTranslator::Instance();
}
