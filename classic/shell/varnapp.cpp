#include "classic/shell/varnapp.h"

#include "classic/core/connector.h"
#include "classic/core/functor.h"
#include "classic/core/messagesocket.h"
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/servermessenger.h"
#include "classic/core/threadpump.h"
#include "classic/network/distributionmanager.h"
#include "classic/network/loginmanager.h"
#include "classic/network/peerconnector.h"
#include "classic/network/peerproxy.h"
#include "classic/network/useraddressmanager.h"
#include "classic/network/userprivilegesinformer.h"
#include "classic/network/userstatusmanager.h"
#include "classic/platform/modal.h"
#include "classic/sharing/downloadbanmanager.h"
#include "classic/sharing/downloadextensionmanager.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/mp3attributeextractor.h"
#include "classic/sharing/oldqueuereader.h"
#include "classic/sharing/queuemanager.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/speedrecorder.h"
#include "classic/sharing/stringattributetranslator.h"
#include "classic/sharing/wishlistmanager.h"
#include "classic/shell/browserview.h"
#include "classic/shell/clientupdater.h"
#include "classic/shell/dnetdialog.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/statusbarlogger.h"
#include "classic/shell/statusiconmap.h"
#include "classic/social/autoawaysetter.h"
#include "classic/social/chatroommanager.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/messagingmanager.h"
#include "classic/social/recommendmanager.h"
#include "classic/social/roomtickermanager.h"
#include "classic/social/userinfomanager.h"
#include "classic/social/userlistmanager.h"
#include "classic/social/usernotemanager.h"
#include "classic/views/chatroomuimanager.h"
#include "classic/views/filesharinguimanager.h"
#include "classic/views/privatechatviewmanager.h"

#include <QObject>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {
template <class T>
void Delete(T *&object)
{
    delete object;
    object = nullptr;
}
} // namespace

CVarnApp::CVarnApp(plat::EventSource *events) : CPumpApp(events) {}

CVarnApp::~CVarnApp() = default;

std::string CVarnApp::FindInstallFolder()
{
    std::string base;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        base = config;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        return std::string();
    ::mkdir(base.c_str(), 0700);
    const std::string folder = base + "/MarlPine";
    // The folder holds the account password: readable by its owner only.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::string();
    return folder;
}

bool CVarnApp::InitInstance()
{
    // No crash reporter is loaded on this platform.
    m_installFolder = FindInstallFolder();
    if (m_installFolder.empty()) {
        ui::MsgOk(QStringLiteral("MarlPine's installation is corrupt or missing. Please reinstall MarlPine."));
        return false;
    }
    CreateManagers();

    m_frame = new CMainFrame;
    if (!m_frame->DisclaimerAccepted()) {
        delete m_frame;
        m_frame = nullptr;
        return false;
    }
    if (!m_frame->Create()) {
        delete m_frame;
        m_frame = nullptr;
        return false;
    }
    // A newer client is only announced: nothing is downloaded or run here,
    // so the start always goes on.
    if (m_updater && ClientUpdater::IsNewer(m_login->GetNewestVersion(), m_login->GetNewestMinorVersion()))
        m_updater->OfferUpdate();
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    // The frame goes before the pump stops, as the shut-down expects.
    QObject::connect(m_frame, &QObject::destroyed, [this] {
        m_frame = nullptr;
        OnMainFrameGone();
    });

    auto *web = new CBrowserView;
    m_frame->OpenView(web)->resize(640, 220);
    web->ShowWeb();

    m_frame->show();

    m_autoAway = new AutoAwaySetter;
    CMainFrame *frame = m_frame;
    AutoAwaySetter::Hooks hooks;
    hooks.isHidden = [this] { return m_frame && m_frame->IsHidden(); };
    m_autoAway->SetHooks(hooks);
    frame->m_hiddenEvent.Connect(m_autoAway, &AutoAwaySetter::OnMainFrameHidden);
    frame->m_shownEvent.Connect(m_autoAway, &AutoAwaySetter::OnMainFrameShown);

    m_persistence->LoadAll();
    GetPump()->Post(new member_call0<PeerConnector>(m_peers, &PeerConnector::Start));
    if (m_login->GetConnectOnStartup())
        GetPump()->Post(new member_call0<LoginManager>(m_login, &LoginManager::Login));
    return true;
}

void CVarnApp::OnMainFrameGone()
{
    m_quitting = true;
    if (!m_login || m_login->GetState() == LS_OFFLINE) {
        RequestQuit();
        return;
    }
    m_login->StateChanged.Connect(this, &CVarnApp::OnLoginStateChanged);
    m_login->Logout();
    // A server that never closes its side does not keep the program.
    GetPump()->Schedule(new member_call0<CPumpApp>(this, &CPumpApp::RequestQuit), kLogoutWaitMs, false);
}

void CVarnApp::OnLoginStateChanged(LoginState state)
{
    if (m_quitting && state == LS_OFFLINE)
        RequestQuit();
}

void CVarnApp::CreateManagers()
{
    GetPump()->SetRunPendingOnDestroy(true);
    SetApplicationPump(GetPump());

    m_sockets = new OverlappedSocketManager;
    if (!m_sockets->Initialize()) {
        ui::MsgOk(QStringLiteral("The marlpine client is incompatible with your operating system. Sorry!"));
        RequestQuit();
    }

    m_connector = new Connector;
    m_persistence = new PersistenceManager(m_installFolder);
    m_messenger = new ServerMessenger;
    m_login = new LoginManager;
    m_peers = new PeerConnector;
    m_proxy = new PeerProxy;
    m_statuses = new UserStatusManager;
    m_addresses = new UserAddressManager;
    m_messaging = new MessagingManager;
    m_transfers = new FileTransferManager;
    m_shares = new FileSharingManager;
    m_ignores = new IgnoreManager;
    m_distribution = new DistributionManager;
    m_searches = new SearchManager;
    m_rooms = new ChatroomManager;
    m_queue = new QueueManager;
    m_queue->SetUserListTest([](const std::string &user) {
        UserListManager *list = UserListManager::GetInstance();
        return list && list->IsInList(user);
    });
    m_privateChats = new PrivateChatViewManager;

    GetPump()->Stopped.Connect(this, &CVarnApp::OnPumpStopped);

    m_icons = new StatusIconMap;
    m_alerts = new AlertManager;
    m_bans = new DownloadBanManager;
    m_updater = new ClientUpdater;
    m_userList = new UserListManager;
    m_speeds = new SpeedRecorder;
    m_userInfo = new UserInfoManager;
    m_wishes = new WishListManager;
    m_fileSharingUI = new FileSharingUIManager;
    m_roomWindows = new ChatroomUIManager;
    m_recommendations = new RecommendManager;
    m_attributes = new FileAttributeManager;
    m_translator = new StringAttributeTranslator;
    m_mp3 = new MP3AttributeExtractor;
    m_oldQueue = new OldQueueReader;
    m_tickers = new RoomTickerManager;
    m_notes = new UserNoteManager;
    m_statusLogger = new StatusBarLogger;
    m_extensions = new DownloadExtensionManager;
    m_privileges = new UserPrivilegesInformer;

    // The rooms' window manager opens these; until it exists, the
    // application does.
    m_distribution->ChildParentMapReceived.Connect(this, &CVarnApp::OnChildParentMap);

    // The queue's messages to the users downloading from us go out as
    // private messages.
    QueueManager::SetPrivateMessageSender([](const std::string &user, const std::string &text) {
        MessagingManager *messaging = MessagingManager::GetInstance();
        return messaging && messaging->SendPrivateMessage(user, text);
    });
}

void CVarnApp::OnChildParentMap(ChildParentMap map)
{
    CDNetDialog::Open(map);
}

void CVarnApp::OnPumpStopped(ThreadPump *)
{
    if (m_persistence)
        m_persistence->SaveAll();

    // Every connection goes while the managers that follow it exist: those
    // still open (file transfers leave peer connections behind) close, and
    // the frames a quit right after a send left on their way get a short
    // time to go out. The pump that would have finished them has stopped,
    // so no linger time or completion would ever come.
    MessageSocket::DestroyAll();

    Delete(m_privileges);
    Delete(m_extensions);
    Delete(m_statusLogger);
    Delete(m_notes);
    Delete(m_tickers);
    Delete(m_autoAway);
    Delete(m_oldQueue);
    Delete(m_mp3);
    Delete(m_translator);
    Delete(m_attributes);
    Delete(m_recommendations);
    Delete(m_roomWindows);
    Delete(m_fileSharingUI);
    Delete(m_wishes);
    Delete(m_userInfo);
    Delete(m_speeds);
    Delete(m_userList);
    Delete(m_bans);
    Delete(m_updater);
    Delete(m_alerts);
    Delete(m_icons);
    Delete(m_privateChats);

    if (m_connector)
        m_connector->StopListening();

    Delete(m_queue);
    Delete(m_rooms);
    Delete(m_searches);
    Delete(m_distribution);
    Delete(m_ignores);
    Delete(m_shares);
    Delete(m_transfers);
    Delete(m_addresses);
    Delete(m_messaging);
    Delete(m_statuses);
    Delete(m_proxy);
    Delete(m_peers);
    Delete(m_login);
    Delete(m_messenger);
    Delete(m_persistence);
    Delete(m_sockets);
}
