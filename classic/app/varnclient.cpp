#include "classic/app/varnclient.h"

#include "classic/app/queueuploadinfo.h"
#include "classic/core/connector.h"
#include "classic/core/framebudget.h"
#include "classic/core/functor.h"
#include "classic/core/messagesocket.h"
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/peeradmission.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/pumpapp.h"
#include "classic/core/servermessenger.h"
#include "classic/core/threadpump.h"
#include "classic/network/distributionmanager.h"
#include "classic/network/loginmanager.h"
#include "classic/network/peerconnector.h"
#include "classic/network/peerproxy.h"
#include "classic/network/useraddressmanager.h"
#include "classic/network/userprivilegesinformer.h"
#include "classic/network/userstatusmanager.h"
#include "classic/platform/net.h"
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
#include "classic/social/autoawaysetter.h"
#include "classic/social/chatroommanager.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/messagingmanager.h"
#include "classic/social/recommendmanager.h"
#include "classic/social/roomtickermanager.h"
#include "classic/social/userinfomanager.h"
#include "classic/social/userlistmanager.h"
#include "classic/social/usernotemanager.h"

#include <vector>

namespace {
template <class T>
void Delete(T *&object)
{
    delete object;
    object = nullptr;
}
} // namespace

VarnClient::VarnClient(CPumpApp &app, VarnClientOwner &owner, Options options)
    : m_app(app), m_owner(owner), m_options(std::move(options))
{}

VarnClient::~VarnClient()
{
    // A start that ended before the loop ran (the disclaimer declined)
    // saves nothing; its managers still go in the shut-down order.
    OnPumpStopped(m_app.GetPump());
    delete m_connector;
}

void VarnClient::CreateManagers()
{
    if (m_created)
        return;
    m_created = true;
    ThreadPump *pump = m_app.GetPump();
    pump->SetRunPendingOnDestroy(true);
    SetApplicationPump(pump);

    m_sockets = new OverlappedSocketManager;
    if (!m_sockets->Initialize()) {
        m_owner.SocketLayerUnusable();
        m_app.RequestQuit();
    }

    // Every peer connection is a descriptor: the cap on those the listener
    // admits comes from the limit the session allows, raised first as far
    // as it may be.
    const uint64_t descriptors = plat::net::RaiseDescriptorLimit(PeerAdmission::kDescriptorTarget);
    m_admission = std::make_unique<PeerAdmission>(PeerAdmission::LimitsFor(descriptors));
    m_frameBudget = std::make_unique<FrameBudget>();
    // Frames that stopped arriving give their room back before long.
    pump->Schedule(new member_call0<VarnClient>(this, &VarnClient::CloseStalledFrames), FrameBudget::kStallCheckMs,
                   true);
    m_connector = new Connector(*m_admission, *m_frameBudget);
    m_persistence = new PersistenceManager(m_options.folder);
    m_messenger = new ServerMessenger;
    m_login = new LoginManager;
    m_peers = new PeerConnector;
    m_peers->SetBindAddress(m_options.listenAddress);
    m_proxy = new PeerProxy;
    m_statuses = new UserStatusManager;
    m_addresses = new UserAddressManager;
    m_messaging = new MessagingManager;
    m_transfers = new FileTransferManager;
    // The user list comes later in the order; nothing asks before the loop
    // runs, by when it exists.
    m_shares = new FileSharingManager([this](const std::string &user) { return m_userList->IsInList(user); });
    m_ignores = new IgnoreManager;
    m_distribution = new DistributionManager;
    SearchManager::Services searchServices;
    searchServices.userList = [this] {
        const std::set<std::string> &users = m_userList->GetUsers();
        return std::vector<std::string>(users.begin(), users.end());
    };
    searchServices.isInRoom = [this](const std::string &room) { return m_rooms->IsInRoom(room); };
    searchServices.hasFreeUploadSlot = [this](const std::string &user) {
        return m_queue->HasFreeSlot(TD_UPLOAD, user);
    };
    searchServices.queuedUploadCount = [this] { return static_cast<int>(m_queue->GetQueuedUploadCount()); };
    searchServices.uploadCount = [this] { return static_cast<int>(m_queue->GetUploadCount()); };
    m_searches = new SearchManager(std::move(searchServices));
    m_rooms = new ChatroomManager;
    QueueManager::Services queueServices;
    queueServices.isInUserList = [this](const std::string &user) { return m_userList->IsInList(user); };
    // The queue's messages to the users downloading from us go out as
    // private messages.
    queueServices.sendPrivateMessage = [this](const std::string &user, const std::string &text) {
        return m_messaging->SendPrivateMessage(user, text);
    };
    m_queue = new QueueManager(std::move(queueServices));
    m_queueInfo = std::make_unique<QueueUploadInfo>(*m_queue);

    pump->Stopped.Connect(this, &VarnClient::OnPumpStopped);

    m_owner.QueueCreated();

    m_bans = new DownloadBanManager;
    m_userList = new UserListManager;
    m_speeds = new SpeedRecorder;
    m_userInfo = new UserInfoManager(*m_queueInfo);
    m_wishes = new WishListManager;

    m_owner.WishListCreated();

    m_recommendations = new RecommendManager;
    m_attributes = new FileAttributeManager;
    m_translator = new StringAttributeTranslator;
    m_mp3 = new MP3AttributeExtractor;
    m_oldQueue = new OldQueueReader;
    m_tickers = new RoomTickerManager;
    m_notes = new UserNoteManager;

    m_owner.UserNotesCreated();

    m_extensions = new DownloadExtensionManager;
    m_privileges = new UserPrivilegesInformer;
}

void VarnClient::FinishStart()
{
    AutoAwaySetter::Hooks hooks;
    hooks.ownStatus = [this] { return m_statuses->GetOwnStatus(); };
    hooks.toggleAway = [this] { m_statuses->ToggleAway(); };
    hooks.isHidden = [this] { return m_owner.IsMainWindowHidden(); };
    m_autoAway = new AutoAwaySetter(std::move(hooks));
    m_owner.AutoAwaySetterCreated(*m_autoAway);

    m_persistence->LoadAll();
    ThreadPump *pump = m_app.GetPump();
    pump->Post(new member_call0<PeerConnector>(m_peers, &PeerConnector::Start));
    if (m_login->GetConnectOnStartup())
        pump->Post(new member_call0<LoginManager>(m_login, &LoginManager::Login));
}

void VarnClient::CloseStalledFrames()
{
    if (m_frameBudget)
        m_frameBudget->CloseStalled();
}

void VarnClient::OnPumpStopped(ThreadPump *)
{
    if (m_shutDown || !m_created)
        return;
    m_shutDown = true;
    m_persistence->SaveAll();

    // Every connection goes while the managers that follow it exist: those
    // still open (file transfers leave peer connections behind) close, and
    // the frames a quit right after a send left on their way get a short
    // time to go out. The pump that would have finished them has stopped,
    // so no linger time or completion would ever come.
    MessageSocket::DestroyAll();
    // The indexing thread extracts through the attribute managers, which go
    // before the share index does: it ends first, while they all exist.
    m_shares->StopIndexing();

    Delete(m_privileges);
    Delete(m_extensions);
    m_owner.ExtensionFilterDeleted();
    Delete(m_notes);
    Delete(m_tickers);
    Delete(m_oldQueue);
    Delete(m_autoAway);
    Delete(m_mp3);
    Delete(m_translator);
    Delete(m_attributes);
    Delete(m_recommendations);
    m_owner.RecommendationsDeleted();
    Delete(m_wishes);
    Delete(m_userInfo);
    Delete(m_speeds);
    Delete(m_userList);
    Delete(m_bans);
    m_owner.BanListDeleted();

    m_connector->StopListening();

    Delete(m_queue);
    m_queueInfo.reset();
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
