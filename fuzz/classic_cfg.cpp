// The classic client's saved files ("K.cfg" in the data folder), read the
// way start-up reads them: through the persistence manager into the
// component registered under the key. Each input: one byte choosing the
// file (kFiles below), then the file's bytes. Set up once: the manager over
// a scratch folder and the components that own the files, windows included
// (on the offscreen platform); each registers its own key, so a new saved
// file is one more line in kFiles. A file whose reader adds to what the
// component holds (the queues, the shared folders) is followed by a reset
// that takes the additions away again. What the owners hold lasts from input
// to input, so the leak check runs at the end of the run only
// (classic_cfg.options): after each input it would scan the windows' heap.
#include "fuzz/classicfuzzsupport.h"
#include "fuzz/fuzzsupport.h"

#include "classic/core/memstream.h"
#include "classic/core/persistencemanager.h"
#include "classic/network/loginmanager.h"
#include "classic/network/peerconnector.h"
#include "classic/platform/files.h"
#include "classic/platform/modal.h"
#include "classic/sharing/downloadbanmanager.h"
#include "classic/sharing/downloadextensionmanager.h"
#include "classic/sharing/fileinfo.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/oldqueuereader.h"
#include "classic/sharing/queuemanager.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/stringattributetranslator.h"
#include "classic/sharing/wishlistmanager.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/systemtray.h"
#include "classic/social/autoawaysetter.h"
#include "classic/social/chatroommanager.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/recommendmanager.h"
#include "classic/social/roomtickermanager.h"
#include "classic/social/serverlink.h"
#include "classic/social/userinfomanager.h"
#include "classic/social/userlistmanager.h"
#include "classic/social/usernotemanager.h"
#include "classic/views/chatroomuimanager.h"
#include "classic/views/privatechatviewmanager.h"
#include "classic/views/transfersview.h"

#include <QApplication>
#include <QDialog>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The "shared" file names folders the reader lists at once. While it reads,
// the only folder that can be listed is "share" (a relative name, so that
// inputs can spell it), which stands for a folder in the scratch folder: a
// name from the input must not start a walk of the whole disk.
bool g_listingFenced = false;
std::string g_listable;

} // namespace

extern "C" DIR *opendir(const char *name)
{
    using Real = DIR *(*)(const char *);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "opendir"));
    if (!g_listingFenced || !name)
        return real(name);
    const std::string path = name;
    const bool listable = path.compare(0, 5, "share") == 0 && (path.size() == 5 || path[5] == '/') &&
                          path.find("..") == std::string::npos;
    if (!listable) {
        errno = ENOENT;
        return nullptr;
    }
    return real((g_listable + path.substr(5)).c_str());
}

namespace {

// What the owners are made with: nobody in the user list, no room, nothing
// sent, the queue's figures of an idle client, the window never hidden.
bool NobodyListed(const std::string &)
{
    return false;
}

QueueManager::Services QueueServices()
{
    QueueManager::Services services;
    services.isInUserList = &NobodyListed;
    services.sendPrivateMessage = [](const std::string &, const std::string &) { return false; };
    return services;
}

AutoAwaySetter::Hooks AwayHooks()
{
    AutoAwaySetter::Hooks hooks;
    hooks.ownStatus = [] { return US_ONLINE; };
    hooks.toggleAway = [] {};
    hooks.isHidden = [] { return false; };
    return hooks;
}

struct IdleQueue : UploadQueueInfo {
    uint32_t GetMaxUploads() override { return 2; }
    uint32_t GetQueuedUploadCount() override { return 0; }
    bool HasFreeUploadSlot(const std::string &) override { return true; }
    int GetAcceptUploadsFrom() override { return 1; }
};

// The owners of the files, created once, in the order the client creates
// them; each registers its file with the persistence manager.
struct Owners {
    LoginManager login;
    PeerConnector connector;
    AutoAwaySetter autoAway{AwayHooks()};
    IgnoreManager ignores;
    ChatroomManager rooms;
    RecommendManager interests;
    RoomTickerManager tickers;
    UserListManager userList;
    UserNoteManager notes;
    IdleQueue uploadQueue;
    UserInfoManager info{uploadQueue};
    FileTransferManager transfers;
    std::unique_ptr<FileSharingManager> shares = std::make_unique<FileSharingManager>(&NobodyListed);
    FileInfoMap attributeCache;
    StringAttributeTranslator attributeStrings;
    std::unique_ptr<QueueManager> queue = std::make_unique<QueueManager>(QueueServices());
    OldQueueReader oldQueue;
    SearchManager searches{fuzz::QuietSearchServices()};
    WishListManager wishes;
    DownloadBanManager bans;
    DownloadExtensionManager extensions;
    PrivateChatViewManager privateChats;
    ChatroomUIManager roomWindows;
    CTransfersView transfersView;
    CMainFrame frame;
};

// A queue file adds entries: a fresh queue (its destructor frees them all
// at once) keeps every input starting from an empty one.
void FreshQueue(Owners &o)
{
    if (o.queue->GetDownloadQueue().empty() && o.queue->GetUploadQueue().empty())
        return;
    o.queue.reset();
    o.queue = std::make_unique<QueueManager>(QueueServices());
    o.queue->SetProcessingEnabled(false);
}

// The shared folders a file named are removed again; the manager itself is
// made afresh now and then, for what removing leaves (folders seen inside
// the listable one).
void ForgetSharedFolders(Owners &o)
{
    static int inputs = 0;
    if (++inputs % 1024 == 0) {
        o.shares.reset();
        o.shares = std::make_unique<FileSharingManager>(&NobodyListed);
        return;
    }
    const std::set<std::string> unavailable = o.shares->GetUnavailableFolders();
    for (const std::string &folder : unavailable)
        o.shares->RemoveSharedFolder(folder);
    std::map<std::string, int32_t> shared;
    o.shares->GetSharedFolders(shared);
    for (const auto &folder : shared)
        o.shares->RemoveSharedFolder(folder.first);
}

struct SavedFile {
    const char *key;
    Persistent *(*owner)(Owners &);
    void (*reset)(Owners &);
};

// Every saved file of the client's own. New files go at the end: the seeds'
// first bytes index this table.
const SavedFile kFiles[] = {
    {LoginManager::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.login; }, nullptr},
    {PeerConnector::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.connector; }, nullptr},
    {AutoAwaySetter::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.autoAway; }, nullptr},
    {IgnoreManager::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.ignores; }, nullptr},
    {ChatroomManager::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.rooms; }, nullptr},
    {RecommendManager::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.interests; }, nullptr},
    {RoomTickerManager::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.tickers; }, nullptr},
    {UserListManager::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.userList; }, nullptr},
    {UserNoteManager::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.notes; }, nullptr},
    {UserInfoManager::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.info; }, nullptr},
    {"queue2", [](Owners &o) -> Persistent * { return o.queue.get(); }, FreshQueue},
    {"queue", [](Owners &o) -> Persistent * { return &o.oldQueue; }, FreshQueue},
    {PrivateChatViewManager::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.privateChats; }, nullptr},
    {"save", [](Owners &o) -> Persistent * { return &o.transfers; }, nullptr},
    {"shared", [](Owners &o) -> Persistent * { return o.shares.get(); }, ForgetSharedFolders},
    {"attributes", [](Owners &o) -> Persistent * { return &o.attributeCache; }, nullptr},
    {"attrstrings", [](Owners &o) -> Persistent * { return &o.attributeStrings; }, nullptr},
    {"search", [](Owners &o) -> Persistent * { return &o.searches; }, nullptr},
    {"wishlist", [](Owners &o) -> Persistent * { return &o.wishes; }, nullptr},
    {"dlbans", [](Owners &o) -> Persistent * { return &o.bans; }, nullptr},
    {"extensions", [](Owners &o) -> Persistent * { return &o.extensions; }, nullptr},
    {ChatroomUIManager::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.roomWindows; }, nullptr},
    {CTransfersView::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.transfersView; }, nullptr},
    {CMainFrame::kPersistenceKey, [](Owners &o) -> Persistent * { return &o.frame; }, nullptr},
};

struct Harness {
    std::string folder = fuzz::ScratchFolder() + "/cfg";
    PersistenceManager *persistence;
    ui::RecordingDriver driver;
    Owners *owners;

    Harness()
    {
        mkdir(folder.c_str(), 0700);
        // The one folder the "shared" file can list: one file, no sub-folder.
        g_listable = fuzz::ScratchFolder() + "/share";
        mkdir(g_listable.c_str(), 0700);
        if (std::FILE *file = std::fopen((g_listable + "/a.txt").c_str(), "wb"))
            std::fclose(file);
        static int argc = 1;
        static char name[] = "marlpine-fuzz";
        static char *argv[] = {name, nullptr};
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        new QApplication(argc, argv);
        // No dialog waits for a person (the main window's disclaimer is
        // accepted), no tray icon.
        ui::SetModalDriver(&driver);
        driver.dialogResults.push_back(QDialog::Accepted);
        CSystemTray::SetAvailableForTests(0);
        // What the owners would send to the server goes nowhere.
        social::SetServerSendHook([](uint32_t, const MemStream &) { return true; });
        persistence = new PersistenceManager(folder);
        owners = new Owners;
        owners->queue->SetProcessingEnabled(false);
    }

    void Put(const std::string &key, const uint8_t *data, size_t size)
    {
        const std::string path = plat::ToNativePath(persistence->GetFilePath(key));
        std::FILE *file = std::fopen(path.c_str(), "wb");
        if (!file)
            return;
        if (size)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness *h = new Harness;
    if (size < 1)
        return 0;
    const SavedFile &file = kFiles[data[0] % (sizeof kFiles / sizeof kFiles[0])];
    h->Put(file.key, data + 1, size - 1);
    g_listingFenced = true;
    h->persistence->Load(file.key, file.owner(*h->owners));
    g_listingFenced = false;
    if (file.reset)
        file.reset(*h->owners);
    return 0;
}
