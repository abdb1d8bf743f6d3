// Two transfer engines in one process, joined by a message router and by
// socket pairs for their file connections: whole downloads byte-identical,
// a resumed and a refused earlier attempt, a final name that is taken, the
// token read and the stall check bounded in time, connections nobody waits
// for, and the diagnostics text.
#include "classic/sharing/tests/sharingtestsupport.h"

#include "classic/core/memstream.h"
#include "classic/core/paths.h"
#include "classic/core/socket.h"
#include "classic/core/sockethandle.h"
#include "classic/platform/tick.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/queueentry.h"
#include "classic/sharing/requestinitializer.h"
#include "classic/sharing/transfer.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace sharingtest;

std::string ReadAll(const std::string &nativePath)
{
    std::ifstream in(nativePath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return in ? out.str() : std::string("<missing>");
}

std::string ConnectionPattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

// Carries each engine's peer messages to the other on a later pump pass.
class Router : public Weakable {
public:
    Router(FileTransferManager &a, const std::string &aName, FileTransferManager &b, const std::string &bName)
        : m_a(a), m_b(b), m_aName(aName), m_bName(bName)
    {
        a.PeerMessageSent.Connect(this, &Router::FromA);
        b.PeerMessageSent.Connect(this, &Router::FromB);
    }
    void FromA(std::string, int code, MemStream body) { m_pending.push_back({true, code, body}); }
    void FromB(std::string, int code, MemStream body) { m_pending.push_back({false, code, body}); }
    void Flush()
    {
        while (!m_pending.empty()) {
            Pending next = m_pending.front();
            m_pending.pop_front();
            FileTransferManager &to = next.fromA ? m_b : m_a;
            const std::string &from = next.fromA ? m_aName : m_bName;
            if (next.code == FileTransferManager::PM_TRANSFER_REQUEST)
                to.OnTransferRequest(from, next.body);
            else if (next.code == FileTransferManager::PM_TRANSFER_RESPONSE)
                to.OnTransferResponse(from, next.body);
        }
    }

private:
    struct Pending {
        bool fromA;
        int code;
        MemStream body;
    };
    FileTransferManager &m_a, &m_b;
    std::string m_aName, m_bName;
    std::deque<Pending> m_pending;
};

// What became of each transfer of an engine, by token.
class Outcomes : public Weakable {
public:
    explicit Outcomes(FileTransferManager &engine) { engine.NewTransferEvent.Connect(this, &Outcomes::OnNew); }
    void OnNew(Transfer *transfer)
    {
        transfer->StateChangedEvent.Connect(this, &Outcomes::OnState);
        transfer->FileExistsEvent.Connect(this, &Outcomes::OnExists);
    }
    void OnState(Transfer *transfer, TransferState state, TransferState)
    {
        // The first final state is the outcome; the closing abort follows it.
        if (Transfer::IsActiveState(state) || final.count(transfer->GetToken()))
            return;
        final[transfer->GetToken()] = state;
        reason[transfer->GetToken()] = transfer->GetAbortReason();
        placed[transfer->GetToken()] = transfer->GetLocalPath();
        dumps[transfer->GetToken()] = transfer->Dump();
    }
    void OnExists(Transfer *transfer, FileExistsResponse &response)
    {
        asked.push_back({transfer->IncompleteFileExisted(), transfer->FinalFileExisted(), transfer->GetResumeOffset()});
        response = answer;
    }
    bool Done(uint32_t token) const { return final.count(token) != 0; }

    struct Asked {
        bool incomplete, final;
        uint64_t offset;
    };
    std::map<uint32_t, TransferState> final;
    std::map<uint32_t, AbortReason> reason;
    std::map<uint32_t, std::string> placed, dumps;
    std::vector<Asked> asked;
    FileExistsResponse answer = FER_RESUME;
};

RCPtr<Socket> SocketOf(int fd)
{
    return RCPtr<Socket>(new Socket(new SocketHandle(fd)));
}

class TransferConnectionTest : public PumpFixture {
protected:
    TransferConnectionTest()
    {
        tree.File("share/music/song.mp3", ConnectionPattern(300000));
        tree.File("share/music/tiny.mp3", ConnectionPattern(1500));
        tree.File("share/music/long.mp3", ConnectionPattern(1000000));
        tree.Folder("alice-dl");
        EXPECT_TRUE(shares.ScanFolder(tree.Path("share"), 0, true));
        EXPECT_TRUE(PumpUntil([this] { return recorder.finished > 0; }));
        alice.SetSaveFolder(tree.Path("alice-dl"));
        bob.SetUploadSettleMs(0);
        // Alice's file connections reach Bob's accept path through a socket pair.
        alice.SetFileConnectionOpener([this](Transfer *transfer) {
            int fds[2];
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
            transfer->OnFileConnectionAccepted(SocketOf(fds[0]));
            bob.OnFileConnection("alice", SocketOf(fds[1]));
        });
    }
    std::string Shared(const std::string &name) const { return NormalizePath(tree.Path("share\\music")) + "\\" + name; }
    // Alice downloads the file from Bob until the transfer has an outcome.
    uint32_t Download(const std::string &name)
    {
        Transfer *transfer = alice.CreateTransfer(TD_DOWNLOAD, "bob", Shared(name), "");
        EXPECT_NE(transfer, nullptr);
        const uint32_t token = transfer ? transfer->GetToken() : 0;
        EXPECT_TRUE(PumpUntil([&] {
            router.Flush();
            return aliceOutcomes.Done(token) && bobOutcomes.final.size() >= bobBefore + 1;
        }));
        bobBefore = bobOutcomes.final.size();
        return token;
    }

    TempTree tree;
    Recorder recorder{};
    FileSharingManager shares{UserListOf(nullptr)};
    FileTransferManager alice;
    FileTransferManager bob;
    Router router{alice, "alice", bob, "bob"};
    Outcomes aliceOutcomes{alice};
    Outcomes bobOutcomes{bob};
    size_t bobBefore = 0;

private:
    int m_followed = (recorder.Follow(shares), 0);
};

TEST_F(TransferConnectionTest, DownloadsArriveWholeAndNeverReplaceAFile)
{
    const uint32_t first = Download("song.mp3");
    EXPECT_EQ(aliceOutcomes.final[first], TS_FINISHED) << aliceOutcomes.dumps[first];
    EXPECT_EQ(ReadAll(tree.Native() + "/alice-dl/song.mp3"), ConnectionPattern(300000));
    EXPECT_EQ(bobOutcomes.final.begin()->second, TS_FINISHED);
    EXPECT_TRUE(aliceOutcomes.asked.empty()) << "nothing was there before";

    // The same name again: the first file stays, the second lands beside it.
    const uint32_t second = Download("song.mp3");
    EXPECT_EQ(aliceOutcomes.final[second], TS_FINISHED);
    ASSERT_EQ(aliceOutcomes.asked.size(), 1u);
    EXPECT_TRUE(aliceOutcomes.asked[0].final);
    EXPECT_FALSE(aliceOutcomes.asked[0].incomplete);
    EXPECT_EQ(aliceOutcomes.placed[second], tree.Path("alice-dl\\song (1).mp3"));
    EXPECT_EQ(ReadAll(tree.Native() + "/alice-dl/song (1).mp3"), ConnectionPattern(300000));
    EXPECT_EQ(ReadAll(tree.Native() + "/alice-dl/song.mp3"), ConnectionPattern(300000));
    EXPECT_TRUE(PumpUntil([&] { return alice.GetTransfers().empty() && bob.GetTransfers().empty(); }));
}

TEST_F(TransferConnectionTest, EarlierAttemptsResumeStartAgainOrGiveUp)
{
    struct Case {
        FileExistsResponse answer;
        TransferState outcome;
        const char *left; // what the final file holds
    } cases[] = {
        {FER_RESUME, TS_FINISHED, "whole"},
        {FER_OVERWRITE, TS_FINISHED, "whole"},
        {FER_ABORT, TS_TRANSFER_ABORTED, "<missing>"},
    };
    const std::string whole = ConnectionPattern(1500);
    for (const Case &c : cases) {
        // An earlier attempt holds the first 1000 bytes; resuming sends the
        // offset 1000 and receives the remaining 500.
        tree.File("alice-dl/INCOMPLETE~tiny.mp3", whole.substr(0, 1000));
        std::remove((tree.Native() + "/alice-dl/tiny.mp3").c_str());
        aliceOutcomes.asked.clear();
        aliceOutcomes.answer = c.answer;
        Transfer *transfer = alice.CreateTransfer(TD_DOWNLOAD, "bob", Shared("tiny.mp3"), "");
        ASSERT_NE(transfer, nullptr);
        const uint32_t token = transfer->GetToken();
        ASSERT_TRUE(PumpUntil([&] {
            router.Flush();
            return aliceOutcomes.Done(token) && (c.answer == FER_ABORT || bobOutcomes.final.size() > bobBefore);
        })) << c.answer;
        bobBefore = bobOutcomes.final.size();
        ASSERT_EQ(aliceOutcomes.asked.size(), 1u);
        EXPECT_TRUE(aliceOutcomes.asked[0].incomplete);
        EXPECT_EQ(aliceOutcomes.asked[0].offset, 1000u);
        EXPECT_EQ(aliceOutcomes.final[token], c.outcome) << c.answer;
        const std::string left = ReadAll(tree.Native() + "/alice-dl/tiny.mp3");
        EXPECT_EQ(left, std::string(c.left) == "whole" ? whole : c.left) << c.answer;
        if (c.answer == FER_ABORT) {
            EXPECT_EQ(aliceOutcomes.reason[token], AR_LOCAL_ABORT);
        }
    }
}

TEST_F(TransferConnectionTest, ConnectionsThatNeverSpeakAreClosed)
{
    // The token read: a peer that connects and sends nothing.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    bob.OnFileConnection("mallory", SocketOf(fds[1]));
    ASSERT_EQ(bob.GetPendingFileConnectionCount(), 1u);
    (*bob.GetPendingFileConnections().begin())->OnTimeout();
    EXPECT_TRUE(PumpUntil([&] { return bob.GetPendingFileConnectionCount() == 0; }));
    char byte;
    EXPECT_EQ(read(fds[0], &byte, 1), 0) << "closed";
    close(fds[0]);

    // Silent connections are few at a time: beyond the limit one is closed
    // at once, without a thread of its own.
    std::vector<int> silent;
    for (size_t i = 0; i <= FileTransferManager::kMaxPendingFileConnections; ++i) {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        silent.push_back(fds[0]);
        bob.OnFileConnection("mallory", SocketOf(fds[1]));
    }
    EXPECT_EQ(bob.GetPendingFileConnectionCount(), FileTransferManager::kMaxPendingFileConnections);
    EXPECT_EQ(read(silent.back(), &byte, 1), 0) << "the one beyond the limit is closed";
    for (RequestInitializer *pending : std::set<RequestInitializer *>(bob.GetPendingFileConnections()))
        pending->OnTimeout();
    EXPECT_TRUE(PumpUntil([&] { return bob.GetPendingFileConnectionCount() == 0; }));
    for (int fd : silent)
        close(fd);

    // A token nobody waits for.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    bob.OnFileConnection("mallory", SocketOf(fds[1]));
    const uint32_t token = 4242;
    ASSERT_EQ(write(fds[0], &token, 4), 4);
    EXPECT_TRUE(PumpUntil([&] { return bob.GetPendingFileConnectionCount() == 0; }));
    EXPECT_EQ(read(fds[0], &byte, 1), 0) << "closed";
    close(fds[0]);

    // A download whose uploader accepts the connection and then stalls: no
    // byte ever moves, and the stall check still ends it.
    int peer = -1;
    alice.SetFileConnectionOpener([&](Transfer *transfer) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        peer = pair[1];
        transfer->OnFileConnectionAccepted(SocketOf(pair[0]));
    });
    Transfer *stalled = alice.CreateTransfer(TD_DOWNLOAD, "bob", Shared("song.mp3"), "");
    ASSERT_NE(stalled, nullptr);
    const uint32_t id = stalled->GetToken();
    ASSERT_TRUE(PumpUntil([&] {
        router.Flush();
        return stalled->GetState() == TS_RUNNING;
    }));
    // The token and the offset arrive; then nothing comes back.
    unsigned char head[12];
    ASSERT_EQ(recv(peer, head, sizeof head, MSG_WAITALL), 12);
    stalled->CheckStalledAt(plat::TickCount() + 1000);
    EXPECT_EQ(stalled->GetState(), TS_RUNNING) << "not stalled yet";
    stalled->CheckStalledAt(plat::TickCount() + Transfer::kStallLimitMs + 1000);
    EXPECT_TRUE(PumpUntil([&] { return aliceOutcomes.Done(id); }));
    EXPECT_EQ(aliceOutcomes.final[id], TS_TRANSFER_ABORTED);
    EXPECT_EQ(aliceOutcomes.reason[id], AR_FILE_BLOCK_RECEIVE_ERROR);
    close(peer);
}

// An upload whose writes wait on a reader that takes the bytes slowly is
// alive as long as the reader takes some between two checks; once it takes
// none, the connection is shut down.
TEST_F(TransferConnectionTest, AnUploadToASlowReaderIsNotStalledWhileItReads)
{
    int reader = -1;
    int writer = -1;
    alice.SetFileConnectionOpener([&](Transfer *transfer) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        reader = pair[0];
        writer = pair[1];
        const uint32_t token = transfer->GetToken();
        ASSERT_EQ(write(reader, &token, 4), 4);
        bob.OnFileConnection("alice", SocketOf(pair[1]));
    });
    Transfer *download = alice.CreateTransfer(TD_DOWNLOAD, "bob", Shared("long.mp3"), "");
    ASSERT_NE(download, nullptr);
    const uint32_t token = download->GetToken();
    Transfer *upload = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        router.Flush();
        upload = bob.FindRemoteTransfer("alice", token);
        return reader >= 0 && upload && upload->GetState() == TS_RUNNING;
    }));
    int sendBuffer = 0;
    socklen_t length = sizeof sendBuffer;
    ASSERT_EQ(getsockopt(writer, SOL_SOCKET, SO_SNDBUF, &sendBuffer, &length), 0);
    ASSERT_LT(sendBuffer, 400000) << "the file must not fit in what the connection holds";
    // The writer waits in a write once the connection holds what it can;
    // only the reader changes anything then.
    auto writerWaits = [&] { return upload->GetSocket()->GetUnacknowledgedBytes() >= sendBuffer; };
    const uint64_t offset = 0;
    ASSERT_EQ(write(reader, &offset, 8), 8);
    char piece[4096];
    ASSERT_EQ(recv(reader, piece, sizeof piece, MSG_WAITALL), static_cast<ssize_t>(sizeof piece));
    ASSERT_TRUE(PumpUntil(writerWaits));

    const uint32_t now = plat::TickCount();
    upload->CheckStalledAt(now + Transfer::kStallCheckMs);
    // The reader takes its next bytes. The system wakes the waiting writer
    // only once most of the room is free, so the connection holds less now.
    std::string taken(100000, '\0');
    ASSERT_EQ(recv(reader, &taken[0], taken.size(), MSG_WAITALL), static_cast<ssize_t>(taken.size()));
    // A connection the uploader shut down refuses the reader's bytes.
    auto open = [&] { return send(reader, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1; };
    upload->CheckStalledAt(now + 2 * Transfer::kStallCheckMs + Transfer::kStallLimitMs);
    EXPECT_TRUE(open()) << "the reader took bytes since the last check";
    // A write that ended just as the room filled counts once more as
    // progress; the check after it has seen nothing move.
    for (int check = 3; check <= 4 && open(); ++check)
        upload->CheckStalledAt(now + check * Transfer::kStallCheckMs + Transfer::kStallLimitMs);
    EXPECT_FALSE(open()) << "no byte taken since the last check";
    ASSERT_TRUE(PumpUntil([&] { return bobOutcomes.Done(token); }));
    EXPECT_EQ(bobOutcomes.final[token], TS_TRANSFER_ABORTED);
    EXPECT_EQ(bobOutcomes.reason[token], AR_FILE_BLOCK_SEND_ERROR);
    close(reader);
}

// An upload counts its time from its start, as a download does: the
// transfers window's "Time Elapsed" goes up while it runs.
TEST_F(TransferConnectionTest, AnUploadsTimeElapsedCountsFromItsStart)
{
    plat::FakeTickClock clock(plat::TickCount());
    plat::ScopedTickClock useClock(&clock);
    int reader = -1;
    alice.SetFileConnectionOpener([&](Transfer *transfer) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        reader = pair[0];
        const uint32_t token = transfer->GetToken();
        ASSERT_EQ(write(reader, &token, 4), 4);
        bob.OnFileConnection("alice", SocketOf(pair[1]));
    });
    Transfer *download = alice.CreateTransfer(TD_DOWNLOAD, "bob", Shared("long.mp3"), "");
    ASSERT_NE(download, nullptr);
    const uint32_t token = download->GetToken();
    Transfer *upload = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        router.Flush();
        upload = bob.FindRemoteTransfer("alice", token);
        return reader >= 0 && upload && upload->GetState() == TS_RUNNING;
    }));
    for (const uint32_t seconds : {0u, 5u, 65u}) {
        EXPECT_EQ(upload->GetSecondsElapsed(), seconds);
        clock.Advance(seconds == 0 ? 5000 : 60000);
    }
    close(reader);
    ASSERT_TRUE(PumpUntil([&] { return bobOutcomes.Done(token); }));
}

class EntryWatch : public Weakable {
public:
    void OnProgress(QueueEntry *, Transfer *transfer)
    {
        if (reports++ == 0)
            first = transfer->GetBytesDone();
    }
    int reports = 0;
    uint64_t first = 0;
};

TEST_F(TransferConnectionTest, ProgressReachesTheQueueEntryWhileBytesMove)
{
    // The uploader's limit stretches the 300000 bytes over about 1.5 s.
    bob.SetMaxUploadSpeed(200);
    QueueEntry entry(TD_DOWNLOAD, "bob", Shared("song.mp3"));
    EntryWatch watch;
    entry.EntryProgressEvent.Connect(&watch, &EntryWatch::OnProgress);
    Transfer *transfer = alice.CreateTransfer(TD_DOWNLOAD, "bob", Shared("song.mp3"), "");
    ASSERT_NE(transfer, nullptr);
    const uint32_t token = transfer->GetToken();
    entry.SetTransfer(transfer);
    ASSERT_TRUE(PumpUntil([&] {
        router.Flush();
        return aliceOutcomes.Done(token);
    }));
    EXPECT_GT(watch.reports, 0);
    EXPECT_GT(watch.first, 0u);
    EXPECT_LT(watch.first, 300000u) << "reported while bytes still move";
    EXPECT_EQ(entry.GetState(), QES_FINISHED);
    EXPECT_EQ(entry.GetLocalPath(), tree.Path("alice-dl\\song.mp3"));
}

TEST_F(TransferConnectionTest, DiagnosticsTextNamesEveryTransfer)
{
    alice.SetFileConnectionOpener([](Transfer *) {});
    Transfer *waiting = alice.CreateTransfer(TD_DOWNLOAD, "bob", Shared("song.mp3"), "Rock");
    ASSERT_NE(waiting, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        router.Flush();
        return waiting->GetState() == TS_ACCEPTED;
    }));
    const std::string text = alice.Dump();
    EXPECT_NE(text.find("FileTransferManager info: \n\nUploads active: 0\nMax upload speed: 0\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Transfers:\n\nTransfer\n   Initiated locally\n   Incoming\n   User: bob\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("   Local file: " + tree.Path("alice-dl\\Rock\\song.mp3") + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   State: TS_ACCEPTED\n   No socket\n\n"), std::string::npos) << text;

    // Once connected, the file connection is named by its serial number.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    RCPtr<Socket> connection = SocketOf(fds[0]);
    waiting->OnFileConnectionAccepted(connection);
    ASSERT_TRUE(PumpUntil([&] { return waiting->GetState() == TS_RUNNING; }));
    const std::string running = waiting->Dump();
    EXPECT_NE(running.find("   State: TS_RUNNING\n   Socket: " + std::to_string(connection->GetSerial()) +
                           " (open, has socket handle, )\n\n"),
              std::string::npos)
        << running;
    const uint32_t token = waiting->GetToken();
    connection = nullptr;
    close(fds[1]);
    EXPECT_TRUE(PumpUntil([&] { return aliceOutcomes.Done(token); }));
}

} // namespace
