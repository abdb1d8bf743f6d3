// The transfer engine and the negotiation: tokens and the "save" record,
// the peer's requests as a table, refusals with their reasons (outside the
// shares, banned, filtered), a duplicate token, the responses to this
// client's own requests, and downloads that wait for the user to choose a
// save folder.
#include "classic/core/tests/pumpdrain.h"
#include "classic/sharing/tests/sharingtestsupport.h"

#include "classic/core/memstream.h"
#include "classic/core/paths.h"
#include "classic/sharing/downloadbanmanager.h"
#include "classic/sharing/downloadextensionmanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/transfer.h"

#include "classic/platform/tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace sharingtest;

// A sent peer message, decoded as far as the test needs.
struct Message {
    std::string user;
    int code;
    MemStream body;
};

class Wire : public Weakable {
public:
    void OnSent(std::string user, int code, MemStream body) { sent.push_back({user, code, body}); }
    // The response of a refusal: token, 0, reason.
    static std::string Refusal(Message message)
    {
        uint32_t token = 0;
        uint8_t accepted = 1;
        std::string reason;
        ReadValue(message.body, token);
        ReadValue(message.body, accepted);
        message.body >> reason;
        return accepted == 0 ? reason : "accepted";
    }
    std::vector<Message> sent;
};

class TransferEngineTest : public PumpFixture {
protected:
    TransferEngineTest()
    {
        engine.PeerMessageSent.Connect(&wire, &Wire::OnSent);
        engine.SetFileConnectionOpener([this](Transfer *transfer) { connecting.push_back(transfer->GetToken()); });
        recorder.Follow(shares);
        tree.File("share/music/song.mp3", "0123456789");
        tree.File("share/.private/key.mp3", "k");
        tree.File("outside/secret.txt", "s");
        tree.Folder("dl");
        symlink((tree.Native() + "/outside/secret.txt").c_str(), (tree.Native() + "/share/music/link.mp3").c_str());
        EXPECT_TRUE(shares.ScanFolder(tree.Path("share"), 0, true));
        EXPECT_TRUE(PumpUntil([this] { return recorder.finished > 0; }));
        engine.SetSaveFolder(tree.Path("dl"));
    }
    // A peer's request; the transfer it made, if any.
    Transfer *Request(const std::string &user, uint32_t direction, uint32_t token, const std::string &file,
                      bool withSize = false, uint64_t size = 0)
    {
        MemStream body;
        WriteValue(body, direction);
        WriteValue(body, token);
        body << file;
        if (withSize)
            WriteValue(body, size);
        engine.OnTransferRequest(user, body);
        return engine.FindRemoteTransfer(user, token);
    }
    void Respond(const std::string &user, uint32_t token, uint8_t accepted, const std::string &reasonOrEmpty,
                 uint64_t size = 0)
    {
        MemStream body;
        WriteValue(body, token);
        WriteValue(body, accepted);
        if (accepted)
            WriteValue(body, size);
        else
            body << reasonOrEmpty;
        engine.OnTransferResponse(user, body);
    }

    TempTree tree;
    Recorder recorder;
    FileTransferManager engine;
    FileSharingManager shares{UserListOf(nullptr)};
    DownloadBanManager bans;
    DownloadExtensionManager extensions;
    Wire wire;
    std::vector<uint32_t> connecting;
};

TEST_F(TransferEngineTest, UploadRequestsAreServedOnlyFromTheShares)
{
    bans.Ban("mallory");
    // A second share, for the user list only: a path that names the public
    // share may not reach into it.
    tree.File("private/secret.txt", "s");
    const int before = recorder.finished;
    ASSERT_TRUE(shares.ScanFolder(tree.Path("private"), 1, true));
    ASSERT_TRUE(PumpUntil([&] { return recorder.finished > before; }));
    const std::string inside = NormalizePath(tree.Path("share\\music")) + "\\song.mp3";
    struct Case {
        std::string user;
        std::string file;
        std::string answer;
    } cases[] = {
        {"alice", inside, "accepted"},
        {"mallory", inside, "Banned"},
        {"alice", tree.Path("outside\\secret.txt"), "File not shared."},
        {"alice", NormalizePath(tree.Path("share\\music")) + "\\link.mp3", "File not shared."},
        {"alice", NormalizePath(tree.Path("share\\music")) + "\\..\\..\\outside\\secret.txt", "File not shared."},
        {"alice", NormalizePath(tree.Path("share\\music")) + "\\missing.mp3", "File not shared."},
        {"alice", NormalizePath(tree.Path("share\\music")) + "\\../../private/secret.txt", "File not shared."},
        {"alice", NormalizePath(tree.Path("share")) + "\\..\\private\\secret.txt", "File not shared."},
        {"alice", NormalizePath(tree.Path("private")) + "\\secret.txt", "File not shared."},
    };
    uint32_t token = 100;
    for (const Case &c : cases) {
        wire.sent.clear();
        Request(c.user, 0, ++token, c.file);
        ASSERT_EQ(wire.sent.size(), 1u) << c.file;
        EXPECT_EQ(wire.sent[0].code, FileTransferManager::PM_TRANSFER_RESPONSE);
        EXPECT_EQ(Wire::Refusal(wire.sent[0]), c.answer) << c.user << " " << c.file;
    }
}

TEST_F(TransferEngineTest, PeerRequestsAreReadStrictly)
{
    struct Case {
        const char *what;
        uint32_t direction;
        std::string file;
        bool withSize;
        bool made;
        TransferDirection local;
    } cases[] = {
        {"offer with size", 1, "x\\a.mp3", true, true, TD_DOWNLOAD},
        {"offer without size", 1, "x\\a.mp3", false, false, TD_DOWNLOAD},
        {"direction 2 asks us to upload", 2, "x\\a.mp3", false, true, TD_UPLOAD},
        {"longest file name", 1, std::string(0x20000, 'f'), true, true, TD_DOWNLOAD},
        {"file name too long", 1, std::string(0x20001, 'f'), true, false, TD_DOWNLOAD},
    };
    uint32_t token = 1;
    for (const Case &c : cases) {
        wire.sent.clear();
        Transfer *made = Request("bob", c.direction, ++token, c.file, c.withSize, 10);
        // A refused upload is closed at once; it still answered.
        EXPECT_EQ(made != nullptr || !wire.sent.empty(), c.made) << c.what;
        if (made) {
            EXPECT_EQ(made->GetDirection(), c.local) << c.what;
        }
    }
}

TEST_F(TransferEngineTest, OfferedDownloadsLandInTheSaveFolderAndResumeOnlyTheirIncompleteFile)
{
    tree.File("dl/a.mp3", "user's own file");
    tree.File("dl/INCOMPLETE~b.mp3", "12345");
    struct Case {
        std::string remote;
        std::string local;
        uint64_t resume;
    } cases[] = {
        {"x\\a.mp3", "dl\\a.mp3", 0},
        {"x\\b.mp3", "dl\\b.mp3", 5},
        {"x\\..\\..\\evil/../../.bashrc", "dl\\evil_.._.._.bashrc", 0},
    };
    uint32_t token = 50;
    for (const Case &c : cases) {
        Transfer *transfer = Request("bob", 1, ++token, c.remote, true, 100);
        ASSERT_NE(transfer, nullptr) << c.remote;
        EXPECT_EQ(transfer->GetLocalPath(), tree.Path(c.local));
        EXPECT_EQ(transfer->GetResumeOffset(), c.resume) << c.remote;
        EXPECT_EQ(Wire::Refusal(wire.sent.back()), "accepted");
    }
    // The filter refuses offered executables with its reason.
    Request("bob", 1, 77, "x\\setup.exe", true, 100);
    EXPECT_EQ(Wire::Refusal(wire.sent.back()), "Disallowed extension");
}

TEST_F(TransferEngineTest, ADuplicateTokenIsDropped)
{
    Transfer *first = Request("bob", 1, 9, "x\\a.mp3", true, 10);
    ASSERT_NE(first, nullptr);
    const size_t before = wire.sent.size();
    EXPECT_EQ(Request("bob", 1, 9, "x\\other.mp3", true, 10), first);
    EXPECT_EQ(wire.sent.size(), before);
    EXPECT_EQ(engine.GetTransfers().size(), 1u);
    EXPECT_NE(Request("carol", 1, 9, "x\\a.mp3", true, 10), nullptr) << "the token is per user";
}

TEST_F(TransferEngineTest, ResponsesToOwnRequests)
{
    Transfer *accepted = engine.CreateTransfer(TD_DOWNLOAD, "bob", "x\\a.mp3", "");
    Transfer *refused = engine.CreateTransfer(TD_DOWNLOAD, "bob", "x\\b.mp3", "");
    Transfer *filtered = engine.CreateTransfer(TD_DOWNLOAD, "bob", "x\\c.scr", "");
    ASSERT_NE(accepted, nullptr);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(accepted->GetToken() + 1, refused->GetToken());
    ASSERT_NE(filtered, nullptr);
    EXPECT_TRUE(filtered->IsClosed()) << "a locally denied transfer ends at once";
    EXPECT_EQ(filtered->GetDenialReason(), "Disallowed extension");
    ASSERT_EQ(wire.sent.size(), 2u) << "the filtered download is never requested";
    EXPECT_EQ(wire.sent[0].code, FileTransferManager::PM_TRANSFER_REQUEST);

    Respond("bob", accepted->GetToken(), 1, "", 1234);
    Respond("bob", refused->GetToken(), 0, "Queued");
    Respond("bob", 999, 0, "nobody waits for this");
    RunPass();
    EXPECT_EQ(accepted->GetState(), TS_ACCEPTED);
    EXPECT_EQ(accepted->GetSize(), 1234u);
    EXPECT_EQ(connecting, std::vector<uint32_t>{accepted->GetToken()}) << "only the accepted one connects";
    // A refusal is final: the transfer closes and goes at a later turn.
    EXPECT_TRUE(PumpUntil([this] { return engine.GetTransfers().size() == 1u; }));
}

TEST_F(TransferEngineTest, RequestTimeoutAndSaveRecord)
{
    Transfer *waiting = engine.CreateTransfer(TD_DOWNLOAD, "bob", "x\\a.mp3", "");
    RunPass();
    WeakRef alive(waiting);
    waiting->OnRequestTimeout();
    EXPECT_TRUE(waiting->IsClosed());
    RunPass();
    EXPECT_FALSE(alive.IsAlive());

    MemStream stored;
    engine.SetMaxUploadSpeed(12.5);
    ASSERT_TRUE(engine.WriteTo(stored));
    FileTransferManager copy;
    ASSERT_TRUE(copy.ReadFrom(stored));
    EXPECT_EQ(copy.GetSaveFolder(), engine.GetSaveFolder());
    EXPECT_EQ(copy.GetMaxUploadSpeed(), 12.5);

    MemStream record;
    WriteValue(record, uint32_t(0xFFFFFFFF));
    record << std::string("C:\\save");
    FileTransferManager loaded;
    EXPECT_FALSE(loaded.ReadFrom(record)) << "speeds missing";
    EXPECT_EQ(loaded.GetSaveFolder(), "C:\\save");
    EXPECT_EQ(loaded.GetNextRequestNumber(), 0xFFFFFFFFu);
    loaded.CreateTransfer(TD_UPLOAD, "bob", "nothing", "");
    EXPECT_EQ(loaded.GetNextRequestNumber(), 1u) << "0 is never handed out after the wrap";
}

// The question a download asks while no save folder is set, answered as
// the window layer's loop answers it: the time it stayed open passes, the
// calls that fell due meanwhile run, then the user's choice is made.
class SaveFolderQuestion : public Weakable {
public:
    void OnAsked()
    {
        ++asked;
        answer();
    }
    std::function<void()> answer;
    int asked = 0;
};

// What the user's click, or a peer's message, starts: run by the window
// thread's loop, as the question's own loop is opened from inside it.
class OnTheWindowThread : public Weakable {
public:
    void Run()
    {
        action();
        done = true;
    }
    std::function<void()> action;
    bool done = false;
};

// The transfers announced to the windows (by remote path, and whether the
// transfer had already ended when announced), and the reasons of those
// that failed.
class Announcements : public Weakable {
public:
    void OnNew(Transfer *transfer)
    {
        announced.push_back(transfer->GetRemotePath() + (transfer->IsClosed() ? " (ended)" : ""));
        transfer->StateChangedEvent.Connect(this, &Announcements::OnState);
    }
    void OnState(Transfer *transfer, TransferState state, TransferState)
    {
        if (state == TS_REQUEST_ABORTED)
            failures[transfer->GetRemotePath()] = transfer->GetAbortReason();
    }
    std::vector<std::string> announced;
    std::map<std::string, AbortReason> failures;
};

// A fresh client has no save folder: the user who opens a result is asked
// for one, and may take minutes to choose or make it. The user's download
// is requested once the question is answered with a folder, whenever that
// is, and fails for want of one when it is not; a peer's push still ends
// with its own time limit.
TEST_F(TransferEngineTest, TheUsersDownloadOutlivesASlowAnswerToTheSaveFolderQuestion)
{
    plat::FakeTickClock clock(plat::TickCount());
    plat::ScopedTickClock useClock(&clock);
    SaveFolderQuestion question;
    engine.NoSaveFolderEvent.Connect(&question, &SaveFolderQuestion::OnAsked);
    Announcements windows;
    engine.NewTransferEvent.Connect(&windows, &Announcements::OnNew);

    enum Outcome { kRequested, kNoSaveFolder, kEnded };
    struct Case {
        const char *what;
        bool pushed;
        uint32_t openMs;
        bool folderChosen;
        Outcome outcome;
    };
    const uint32_t limit = Transfer::kRequestTimeoutMs;
    const std::vector<Case> cases = {
        {"the user's download, answered within the limit", false, limit - 5000, true, kRequested},
        {"the user's download, answered past the limit", false, limit + 5000, true, kRequested},
        {"the user's download, answered past the limit many times over", false, 10 * limit, true, kRequested},
        {"the user's download, the question cancelled past the limit", false, limit + 5000, false, kNoSaveFolder},
        {"a peer's push, answered past the limit", true, limit + 5000, true, kEnded},
    };
    uint32_t pushToken = 500;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string file = "x\\song " + std::to_string(i) + ".mp3";
        engine.SetSaveFolder("");
        wire.sent.clear();
        question.asked = 0;
        question.answer = [&] {
            clock.Advance(c.openMs);
            // Passes of the question's loop: the calls that fell due, then
            // those they posted.
            m_pump.RunNestedPass();
            pumptest::RunNestedPassUntilNoneWait(m_pump);
            if (c.folderChosen)
                engine.SetSaveFolder(tree.Path("dl"));
        };
        OnTheWindowThread start;
        start.action = [&] {
            if (c.pushed)
                Request("bob", 1, ++pushToken, file, true, 10);
            else
                engine.CreateTransfer(TD_DOWNLOAD, "bob", file, "");
        };
        m_pump.Post(new member_call0<OnTheWindowThread>(&start, &OnTheWindowThread::Run));
        ASSERT_TRUE(PumpUntil([&] { return start.done; }));
        RunPass();
        EXPECT_EQ(question.asked, 1);

        const std::set<Transfer *> &all = engine.GetTransfers();
        auto live = std::find_if(all.begin(), all.end(), [&](Transfer *transfer) {
            return transfer->GetRemotePath() == file && !transfer->IsClosed();
        });
        std::vector<uint32_t> requested;
        for (Message message : wire.sent) {
            uint32_t direction = 0, token = 0;
            std::string path;
            if (message.code == FileTransferManager::PM_TRANSFER_REQUEST && ReadValue(message.body, direction) &&
                ReadValue(message.body, token) && message.body >> path && path == file)
                requested.push_back(token);
        }
        switch (c.outcome) {
        case kRequested:
            EXPECT_NE(live, all.end()) << "the download is gone";
            if (live == all.end())
                continue;
            EXPECT_EQ((*live)->GetState(), TS_REQUESTED);
            EXPECT_EQ(requested, std::vector<uint32_t>{(*live)->GetToken()}) << "the seeder is asked once";
            EXPECT_EQ(std::count(windows.announced.begin(), windows.announced.end(), file), 1)
                << "a row for the download";
            break;
        case kNoSaveFolder:
            EXPECT_EQ(live, all.end());
            EXPECT_TRUE(requested.empty());
            EXPECT_EQ(std::count(windows.announced.begin(), windows.announced.end(), file), 1)
                << "a row for the download";
            EXPECT_EQ(windows.failures.count(file) ? windows.failures.at(file) : AR_COMM_ERROR, AR_NO_SAVE_FOLDER);
            break;
        case kEnded:
            EXPECT_EQ(live, all.end());
            EXPECT_TRUE(wire.sent.empty()) << "the push is answered";
            break;
        }
    }
}

} // namespace
