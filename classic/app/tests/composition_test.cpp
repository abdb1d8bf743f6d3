// Varn as its composition root puts it together: after the start every
// manager can reach the collaborators it cannot work without, shown by what
// the client answers and sends (a collaborator nobody set would answer
// "nobody", "no slots" or "free"), and quitting in the middle of the first
// indexing leaves nothing running on what the shut-down deletes.
#include "classic/app/varnclient.h"

#include "classic/core/connector.h"
#include "classic/core/memstream.h"
#include "classic/core/paths.h"
#include "classic/core/peeradmission.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/pumpapp.h"
#include "classic/core/servermessenger.h"
#include "classic/core/tests/pumpdrain.h"
#include "classic/core/threadpump.h"
#include "classic/network/loginmanager.h"
#include "classic/network/peerconnector.h"
#include "classic/network/tests/logintestsupport.h"
#include "classic/platform/net.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/folderlister.h"
#include "classic/sharing/queueentry.h"
#include "classic/sharing/queuemanager.h"
#include "classic/sharing/searchmanager.h"
#include "classic/social/autoawaysetter.h"
#include "classic/social/serverlink.h"
#include "classic/social/userinfomanager.h"
#include "classic/social/userlistmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/varn-client-XXXXXX";
        const char *made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path = made ? made : "";
    }
    ~TempFolder()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    // A file under the folder (its folders made on the way); its path.
    std::string File(const std::string &relative, const std::string &content = "x") const
    {
        std::string made = path;
        for (size_t begin = 0, cut; (cut = relative.find('/', begin)) != std::string::npos; begin = cut + 1) {
            made += "/" + relative.substr(begin, cut - begin);
            ::mkdir(made.c_str(), 0700);
        }
        const std::string file = path + "/" + relative;
        if (std::FILE *out = std::fopen(file.c_str(), "wb")) {
            std::fwrite(content.data(), 1, content.size(), out);
            std::fclose(out);
        }
        return file;
    }

    std::string path;
};

// What an owner without windows adds: nothing but its answer to "hidden?".
class HeadlessOwner : public VarnClientOwner {
public:
    bool IsMainWindowHidden() const override { return hidden; }
    void QueueCreated() override { steps.push_back("queue"); }
    void WishListCreated() override { steps.push_back("wish list"); }
    void UserNotesCreated() override { steps.push_back("user notes"); }
    void AutoAwaySetterCreated(AutoAwaySetter &) override { steps.push_back("auto away"); }
    void ExtensionFilterDeleted() override
    {
        steps.push_back("-extension filter");
        if (onExtensionFilterDeleted)
            onExtensionFilterDeleted();
    }
    void RecommendationsDeleted() override { steps.push_back("-recommendations"); }
    void BanListDeleted() override { steps.push_back("-ban list"); }

    bool hidden = false;
    std::vector<std::string> steps;
    std::function<void()> onExtensionFilterDeleted;
};

// Every search reply, as the client hands it to the peer layer.
class ReplyLog : public Weakable {
public:
    void OnSent(std::string user, int code, MemStream body)
    {
        if (code == SearchManager::PM_FILE_SEARCH_RESULT)
            replies.push_back(body);
    }
    void OnResults(uint32_t, std::string, std::list<FileInfo> &files, bool freeSlot, int, int queued)
    {
        this->files = files.size();
        this->freeSlot = freeSlot;
        this->queued = queued;
    }
    std::vector<MemStream> replies;
    size_t files = 0;
    bool freeSlot = true;
    int queued = -1;
};

class VarnClientTest : public ::testing::Test {
protected:
    VarnClientTest() : client(app, owner, Options())
    {
        previousHook = social::SetServerSendHook([this](uint32_t code, const MemStream &body) {
            sent.emplace_back(code, std::string(reinterpret_cast<const char *>(body.GetData()), body.GetSize()));
            return true;
        });
        client.CreateManagers();
        client.FinishStart();
    }
    ~VarnClientTest() override { social::SetServerSendHook(previousHook); }

    VarnClient::Options Options() const
    {
        VarnClient::Options options;
        options.folder = data.path;
        options.listenAddress = 0x7F000001u;
        return options;
    }

    // The server's welcome to the account the client has.
    void LogIn()
    {
        LoginManager *login = client.Login();
        MemStream reply = logintest::AcceptedLogIn(*login, "alice", "secret");
        client.Messenger()->MessageReceived.Fire(LoginManager::SM_LOGIN, reply);
        ASSERT_TRUE(login->IsLoggedIn());
    }

    // An upload the queue holds for the user, in the state given.
    void Upload(const std::string &user, const std::string &file, QueueEntryState state)
    {
        auto *entry = new QueueEntry(TD_UPLOAD, user, file);
        client.Queue()->AddEntry(entry);
        entry->SetState(state);
    }

    // The user information this client answers the user with.
    RCPtr<UserInfo> InfoFor(const std::string &user)
    {
        MemStream reply = client.UserInfo()->BuildReply(user);
        return UserInfoManager::ParseReply("alice", reply);
    }

    // The files of the share the user may find by the term.
    std::set<std::string> Found(const std::string &user, const std::string &term)
    {
        std::set<std::string> names;
        for (const FileInfo &file : client.Searches()->FindFiles(user, term))
            names.insert(GetFileName(file.name));
        return names;
    }

    TempFolder data;
    TempFolder share;
    CPumpApp app;
    HeadlessOwner owner;
    VarnClient client;
    social::ServerSendHook previousHook;
    std::vector<std::pair<uint32_t, std::string>> sent;
};

TEST_F(VarnClientTest, EveryCollaboratorIsReachedAfterTheStart)
{
    EXPECT_EQ(owner.steps, (std::vector<std::string>{"queue", "wish list", "user notes", "auto away"}));
    EXPECT_TRUE(client.Persistence()->IsLoaded());

    // The share: a public folder and one for the user list.
    share.File("public/song one.txt");
    share.File("friends/song two.txt");
    const std::string friendsFile = share.File("friends/song three.txt");
    ASSERT_TRUE(client.Shares()->ScanFolder(share.path + "/public", 0, true));
    ASSERT_TRUE(client.Shares()->ScanFolder(share.path + "/friends", 1, true));
    client.Searches()->RebuildWordIndex();
    client.UserList()->AddUser("bob");

    // The user list decides who sees the user-list folder: searches and
    // uploads alike.
    EXPECT_EQ(Found("bob", "song"), (std::set<std::string>{"song one.txt", "song two.txt", "song three.txt"}));
    EXPECT_EQ(Found("carol", "song"), (std::set<std::string>{"song one.txt"}));
    std::string reason;
    EXPECT_TRUE(client.Shares()->CheckUpload("bob", FromNativePath(friendsFile), reason));
    EXPECT_FALSE(client.Shares()->CheckUpload("carol", FromNativePath(friendsFile), reason));

    // The user information and the search answers carry the queue's real
    // figures: idle, then with one of bob's uploads running and one waiting.
    ReplyLog log;
    client.Searches()->PeerMessageSent.Connect(&log, &ReplyLog::OnSent);
    client.Searches()->SearchResults.Connect(&log, &ReplyLog::OnResults, 77u);
    struct Case {
        const char *what;
        uint32_t slots, queued;
        bool free;
    };
    const Case cases[] = {{"idle", 2, 0, true}, {"one running and one waiting", 2, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.free) {
            Upload("bob", FromNativePath(share.path + "/public/song one.txt"), QES_TRANSFERRING);
            Upload("bob", FromNativePath(friendsFile), QES_LOCALLY_QUEUED);
        }
        RCPtr<UserInfo> info = InfoFor("bob");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->totalUploads, c.slots);
        EXPECT_EQ(info->queuedUploads, c.queued);
        EXPECT_EQ(info->slotAvailable, c.free);
        EXPECT_EQ(info->uploadPermission, 3u); // the queue's own default: the upload-permitted list

        log.replies.clear();
        ASSERT_TRUE(client.Searches()->AnswerSearch("bob", 77, "song"));
        ASSERT_EQ(log.replies.size(), 1u);
        client.Searches()->OnSearchReply("alice", log.replies[0]);
        EXPECT_EQ(log.files, 3u);
        EXPECT_EQ(log.freeSlot, c.free);
        EXPECT_EQ(log.queued, static_cast<int>(c.queued));
    }

    // The queue's message to the users downloading from us goes out as one
    // private message to each.
    LogIn();
    Upload("carol", FromNativePath(share.path + "/public/song one.txt"), QES_LOCALLY_QUEUED);
    sent.clear();
    client.Queue()->MessageDownloadingUsers("back soon");
    std::vector<std::string> recipients;
    for (const auto &message : sent) {
        EXPECT_EQ(message.first, 22u);
        MemStream body(message.second.data(), static_cast<unsigned>(message.second.size()));
        std::string user, text;
        body >> user;
        body >> text;
        EXPECT_EQ(text, "back soon");
        recipients.push_back(user);
    }
    EXPECT_EQ(recipients, (std::vector<std::string>{"bob", "carol"}));

    // The automatic away setter asks the owner whether its window is hidden.
    owner.hidden = true;
    client.AutoAway()->OnMainFrameHidden(0);
    EXPECT_TRUE(client.AutoAway()->IsCheckPending());
}

// The start raises the descriptor limit as far as the session lets it, and
// the listener's admission takes its cap from the limit in force.
TEST_F(VarnClientTest, TheListenerAdmitsUnderTheRaisedDescriptorLimit)
{
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, PeerAdmission::kDescriptorTarget);
    EXPECT_GE(limit.rlim_cur, wanted);
    ASSERT_NE(client.Admission(), nullptr);
    const PeerAdmission::Limits expected = PeerAdmission::LimitsFor(limit.rlim_cur);
    EXPECT_EQ(client.Admission()->GetLimits().admitted, expected.admitted);
    EXPECT_EQ(client.Admission()->GetLimits().closing, expected.closing);
    // The connects under way, and the relayed requests among them, come out
    // of the same limit.
    ASSERT_NE(client.GetConnector(), nullptr);
    EXPECT_EQ(client.GetConnector()->GetConnectBound(), expected.connects);
    EXPECT_EQ(client.GetConnector()->GetRelayedConnectBound(), expected.relayed);

    // The listener starts at the first turn of the loop; a connection to
    // it is counted from its accept on.
    pumptest::RunPostedCallsUntilNoneWait(*app.GetPump());
    const int port = client.Peers()->GetListenPort();
    ASSERT_NE(port, 0);
    const plat::net::SOCKET peer = plat::net::CreateTcpSocket();
    ASSERT_TRUE(plat::net::Connect(peer, 0x7F000001u, static_cast<uint16_t>(port), 5000));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client.Admission()->GetCounts().admitted == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(client.Admission()->GetCounts().admitted, 1u);
    plat::net::CloseSocket(peer);
}

TEST_F(VarnClientTest, TheShutDownSavesThenDeletesInItsOrderOnce)
{
    client.UserList()->AddUser("bob");
    app.RequestQuit();
    app.Run();
    EXPECT_EQ(owner.steps, (std::vector<std::string>{"queue", "wish list", "user notes", "auto away",
                                                     "-extension filter", "-recommendations", "-ban list"}));
    EXPECT_EQ(client.Queue(), nullptr);
    EXPECT_EQ(client.Persistence(), nullptr);
    // What it saved, a later start finds.
    HeadlessOwner nextOwner;
    {
        CPumpApp nextApp;
        VarnClient next(nextApp, nextOwner, Options());
        next.CreateManagers();
        next.FinishStart();
        EXPECT_TRUE(next.UserList()->IsInList("bob"));
    }
}

// An extractor that holds the indexing thread inside an extraction until
// released, and counts the extractions it finished.
class HoldingExtractor : public AttributeExtractor {
public:
    std::string Describe(const AttributeMap &) override { return std::string(); }
    bool Extract(const std::string &, AttributeMap &) override
    {
        entered = true;
        while (!released)
            std::this_thread::yield();
        ++finished;
        return true;
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
    std::atomic<int> finished{0};
};

// Lets the held extraction go when the shut-down's save reaches it, the
// first thing the shut-down does.
class ReleaseOnSave : public Persistent {
public:
    explicit ReleaseOnSave(HoldingExtractor &extractor) : m_extractor(extractor) {}
    bool ReadFrom(InputStream &) override { return true; }
    bool WriteTo(OutputStream &) const override
    {
        m_extractor.released = true;
        return true;
    }

private:
    HoldingExtractor &m_extractor;
};

TEST_F(VarnClientTest, QuittingDuringTheFirstIndexingEndsItBeforeTheExtractorsGo)
{
    HoldingExtractor holding;
    client.Attributes()->RegisterExtractor("hold", &holding);
    ReleaseOnSave release(holding);
    client.Persistence()->Register("holdprobe", &release);
    for (int i = 0; i < 3; ++i)
        share.File("music/" + std::to_string(i) + ".hold");
    ASSERT_TRUE(client.Shares()->ScanFolder(share.path + "/music", 0, true));
    while (!holding.entered)
        std::this_thread::yield();

    // The owner's first shut-down step comes before any attribute manager
    // goes: by then the indexing has ended, with the extraction it was in.
    bool stoppedFirst = false;
    int finishedThen = -1;
    owner.onExtensionFilterDeleted = [&] {
        stoppedFirst = client.Shares()->IsIndexingStopped() && client.Attributes() != nullptr;
        finishedThen = holding.finished;
    };
    app.RequestQuit();
    app.Run();
    EXPECT_TRUE(stoppedFirst);
    EXPECT_GE(finishedThen, 1);
    EXPECT_EQ(holding.finished, finishedThen) << "no extraction after the indexing was ended";
}

} // namespace
