// The queue on the transfer engine: new transfers attached to their entries
// or denied with "Queued" and "Cancelled", pushed files and their folder,
// and downloads waiting for their uploader.
#include "classic/sharing/tests/sharingtestsupport.h"

#include "classic/core/memstream.h"
#include "classic/core/paths.h"
#include "classic/network/userstatusmanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/queuemanager.h"
#include "classic/sharing/transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace sharingtest;

class QueueWire : public Weakable {
public:
    void OnSent(std::string user, int code, MemStream body)
    {
        std::string text;
        if (code == FileTransferManager::PM_TRANSFER_RESPONSE) {
            uint32_t token = 0;
            uint8_t accepted = 0;
            ReadValue(body, token);
            ReadValue(body, accepted);
            if (!accepted)
                body >> text;
            else
                text = "accepted";
        } else if (code == FileTransferManager::PM_TRANSFER_REQUEST) {
            text = "request";
        } else {
            body >> text;
            text = GetFileName(text);
        }
        sent.push_back(user + " " + std::to_string(code) + " " + text);
    }
    std::vector<std::string> sent;
};

class QueueTransfersTest : public PumpFixture {
protected:
    QueueTransfersTest()
    {
        engine.PeerMessageSent.Connect(&wire, &QueueWire::OnSent);
        queue.PeerMessageSent.Connect(&wire, &QueueWire::OnSent);
        recorder.Follow(shares);
        for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
            tree.File(std::string("share/") + name, "data");
        tree.Folder("dl");
        EXPECT_TRUE(shares.ScanFolder(tree.Path("share"), 0, true));
        EXPECT_TRUE(PumpUntil([this] { return recorder.finished > 0; }));
        engine.SetSaveFolder(tree.Path("dl"));
    }
    void Request(const std::string &user, uint32_t direction, uint32_t token, const std::string &file)
    {
        MemStream body;
        WriteValue(body, direction);
        WriteValue(body, token);
        body << file;
        if (direction == 1)
            WriteValue(body, uint64_t(4));
        engine.OnTransferRequest(user, body);
    }
    std::string Shared(const std::string &name) { return NormalizePath(tree.Path("share")) + "\\" + name; }

    TempTree tree;
    Recorder recorder;
    UserStatusManager statuses;
    FileTransferManager engine;
    FileSharingManager shares{UserListOf(nullptr)};
    QueueManager queue{QueueServices()};
    QueueWire wire;
};

TEST_F(QueueTransfersTest, UploadsBeyondTheSlotsAreQueued)
{
    Request("u1", 0, 1, Shared("a.mp3"));
    Request("u2", 0, 2, Shared("b.mp3"));
    Request("u3", 0, 3, Shared("c.mp3"));
    Request("u1", 0, 4, Shared("b.mp3")); // one upload per user
    EXPECT_EQ(wire.sent,
              (std::vector<std::string>{"u1 41 accepted", "u2 41 accepted", "u3 41 Queued", "u1 41 Queued"}));
    QueueEntry *third = queue.FindEntry(TD_UPLOAD, "u3", Shared("c.mp3"));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetState(), QES_LOCALLY_QUEUED);
    EXPECT_EQ(queue.FindEntry(TD_UPLOAD, "u1", Shared("a.mp3"))->GetState(), QES_INITIALIZING);
}

// The first final state a transfer takes, with its reason.
class Ending : public Weakable {
public:
    void OnState(Transfer *transfer, TransferState now, TransferState)
    {
        if (state == TS_NOT_YET_REQUESTED && !Transfer::IsActiveState(now)) {
            state = now;
            reason = transfer->GetAbortReason();
        }
    }
    TransferState state = TS_NOT_YET_REQUESTED;
    AbortReason reason = AR_COMM_ERROR;
};

// "&Abort" on an upload that holds a slot: its transfer ends through its
// own states, the entry fails and frees the slot, the downloader hears
// PM 46, and the first waiting upload starts in the freed slot. A second
// abort of the ended entry does nothing.
TEST_F(QueueTransfersTest, AnAbortedUploadFreesItsSlotForTheNextAndTellsTheDownloader)
{
    Request("u1", 0, 1, Shared("a.mp3"));
    Request("u2", 0, 2, Shared("b.mp3"));
    Request("u3", 0, 3, Shared("c.mp3"));
    QueueEntry *first = queue.FindEntry(TD_UPLOAD, "u1", Shared("a.mp3"));
    QueueEntry *waiting = queue.FindEntry(TD_UPLOAD, "u3", Shared("c.mp3"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(waiting, nullptr);
    ASSERT_EQ(first->GetState(), QES_INITIALIZING);
    ASSERT_EQ(waiting->GetState(), QES_LOCALLY_QUEUED);
    Transfer *transfer = first->GetTransfer();
    ASSERT_NE(transfer, nullptr);
    WeakRef transferRef(transfer);
    Ending ending;
    transfer->StateChangedEvent.Connect(&ending, &Ending::OnState);

    wire.sent.clear();
    first->Abort();
    ASSERT_TRUE(PumpUntil([&] { return first->GetState() == QES_FAILED; }));
    EXPECT_FALSE(first->IsActive());
    EXPECT_EQ(ending.state, TS_TRANSFER_ABORTED);
    EXPECT_EQ(ending.reason, AR_LOCAL_ABORT);
    std::vector<std::string> sent = wire.sent;
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"u1 46 a.mp3", "u3 40 request"}));
    EXPECT_EQ(waiting->GetState(), QES_INITIALIZING) << "the freed slot went to the waiting upload";
    ASSERT_TRUE(PumpUntil([&] { return !transferRef.IsAlive(); }));

    first->Abort();
    RunPass();
    EXPECT_EQ(first->GetState(), QES_FAILED);
    EXPECT_EQ(wire.sent.size(), 2u);
}

TEST_F(QueueTransfersTest, PushedFilesFollowAcceptUploadsFrom)
{
    struct Case {
        int32_t accept;
        std::string user;
        bool accepted;
    } cases[] = {{0, "friend", false}, {1, "stranger", false}, {1, "friend", true}, {3, "stranger", true}};
    queue.AddUploadPermittedUser("friend");
    uint32_t token = 10;
    for (const Case &c : cases) {
        queue.SetAcceptUploadsFrom(c.accept);
        wire.sent.clear();
        ++token;
        Request(c.user, 1, token, "x\\pushed" + std::to_string(token) + ".mp3");
        ASSERT_FALSE(wire.sent.empty());
        EXPECT_EQ(wire.sent.back(), c.user + " 41 " + (c.accepted ? "accepted" : "Cancelled")) << c.accept;
        if (c.accepted) {
            Transfer *transfer = engine.FindRemoteTransfer(c.user, token);
            ASSERT_NE(transfer, nullptr);
            EXPECT_EQ(transfer->GetLocalPath(),
                      tree.Path("dl") + "\\upload\\" + c.user + "\\pushed" + std::to_string(token) + ".mp3");
        }
    }
}

TEST_F(QueueTransfersTest, DownloadsWaitForTheirUploader)
{
    engine.CreateTransfer(TD_DOWNLOAD, "bob", "x\\a.mp3", "");
    QueueEntry *entry = queue.FindEntry(TD_DOWNLOAD, "bob", "x\\a.mp3");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetState(), QES_AWAITING_USER);
    EXPECT_EQ(entry->DescribeState(), "Awaiting User");

    statuses.SetUserStatus("bob", US_ONLINE);
    wire.sent.clear();
    entry->Retry();
    EXPECT_EQ(wire.sent, (std::vector<std::string>{"bob 42 a.mp3", "bob 40 request"}));
    EXPECT_EQ(entry->GetState(), QES_INITIALIZING);
}

TEST_F(QueueTransfersTest, EntryStateFromTransfer)
{
    struct Case {
        TransferState state;
        std::string reason;
        QueueEntryState entry;
    } cases[] = {
        {TS_NOT_YET_REQUESTED, "", QES_NEW},           {TS_LOCAL_DENIAL, "Queued", QES_LOCALLY_QUEUED},
        {TS_LOCAL_DENIAL, "queued", QES_LOCAL_REASON}, {TS_REQUEST_ABORTED, "", QES_FAILED},
        {TS_REQUESTED, "", QES_INITIALIZING},          {TS_REMOTE_DENIAL, "Queued", QES_REMOTELY_QUEUED},
        {TS_REMOTE_DENIAL, "Cancelled", QES_FAILED},   {TS_REMOTE_DENIAL, "File not shared.", QES_REMOTE_REASON},
        {TS_ACCEPTED, "", QES_INITIALIZING},           {TS_TIMED_OUT, "", QES_FAILED},
        {TS_FILE_CONNECTION_FAILED, "", QES_FAILED},   {TS_RUNNING, "", QES_TRANSFERRING},
        {TS_TRANSFER_ABORTED, "", QES_FAILED},         {TS_FINISHED, "", QES_FINISHED},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QueueEntry::StateFromTransfer(c.state, c.reason), c.entry) << c.state << " " << c.reason;
}

} // namespace

namespace {

MemStream Body(const std::string &file, const std::string *reason = nullptr)
{
    MemStream body;
    body << file;
    if (reason)
        body << *reason;
    return body;
}

TEST_F(QueueTransfersTest, QueueMessages)
{
    // 43 for a shared file queues it; for a file outside the shares it is
    // answered with 50 and the veto's reason.
    MemStream queued = Body(Shared("a.mp3"));
    queue.SetMaxUploads(0);
    queue.OnQueueUpload("u1", queued);
    QueueEntry *upload = queue.FindEntry(TD_UPLOAD, "u1", Shared("a.mp3"));
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->GetState(), QES_LOCALLY_QUEUED);
    MemStream outside = Body(tree.Path("outside.txt"));
    queue.OnQueueUpload("u1", outside);
    ASSERT_FALSE(wire.sent.empty());
    EXPECT_EQ(wire.sent.back(), "u1 50 outside.txt");

    // 51 is answered only once a place is known.
    MemStream ask = Body(Shared("a.mp3"));
    const size_t before = wire.sent.size();
    queue.OnPlaceInLineRequest("u1", ask);
    EXPECT_EQ(wire.sent.size(), before);
    upload->SetPlaceInLine(3);
    MemStream askAgain = Body(Shared("a.mp3"));
    queue.OnPlaceInLineRequest("u1", askAgain);
    EXPECT_EQ(wire.sent.back(), "u1 44 a.mp3");

    // 42 holds a place; a second 42 adds nothing.
    MemStream hold = Body(Shared("b.mp3"));
    queue.OnPlaceholdUpload("u2", hold);
    QueueEntry *held = queue.FindEntry(TD_UPLOAD, "u2", Shared("b.mp3"));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetState(), QES_REMOTELY_QUEUED);

    // 46 and 50 act only on a remotely queued download.
    QueueEntry *download = new QueueEntry(TD_DOWNLOAD, "up", "x\\f.mp3");
    queue.AddEntry(download);
    MemStream failedEarly = Body("x\\f.mp3");
    queue.OnUploadFailed("up", failedEarly);
    EXPECT_EQ(download->GetState(), QES_NEW);
    download->SetState(QES_REMOTELY_QUEUED);
    const std::string reason = "Too many files";
    MemStream denied = Body("x\\f.mp3", &reason);
    queue.OnUploadDenied("up", denied);
    EXPECT_EQ(download->DescribeState(), "Remote: Too many files");
    MemStream place;
    place << std::string("x\\f.mp3");
    WriteValue(place, uint32_t(7));
    queue.OnPlaceInLine("up", place);
    EXPECT_EQ(download->GetPlaceInLine(), 7);
}

// An upload restored from the saved queue waits for its user's status; once
// the user is reported online it starts in a free slot, whether the
// downloader's queue request came before the status (and found the entry
// still awaiting the user) or after it.
TEST_F(QueueTransfersTest, ARestoredUploadStartsOnceItsUserIsReportedOnline)
{
    for (const bool requestFirst : {true, false}) {
        SCOPED_TRACE(requestFirst ? "queue request first" : "status first");
        const std::string user = requestFirst ? "early" : "late";
        // As the queue file's reader makes it.
        auto *restored = new QueueEntry(TD_UPLOAD, user, Shared("a.mp3"));
        restored->SetState(QES_AWAITING_USER);
        queue.AddEntry(restored);
        wire.sent.clear();
        MemStream request = Body(Shared("a.mp3"));
        if (requestFirst) {
            queue.OnQueueUpload(user, request);
            EXPECT_EQ(restored->GetState(), QES_AWAITING_USER);
            EXPECT_TRUE(wire.sent.empty());
        }
        statuses.SetUserStatus(user, US_ONLINE);
        if (!requestFirst)
            queue.OnQueueUpload(user, request);
        EXPECT_EQ(restored->GetState(), QES_INITIALIZING);
        EXPECT_EQ(wire.sent, (std::vector<std::string>{user + " 40 request"}));
    }
}

// The refusals of queue requests, (user file reason).
class Refusals : public Weakable {
public:
    void OnSent(std::string user, int code, MemStream body)
    {
        std::string file, reason;
        if (code == QueueManager::PM_UPLOAD_DENIED && (body >> file) && (body >> reason))
            refused.push_back(user + " " + GetFileName(file) + " " + reason);
    }
    std::vector<std::string> refused;
};

// One user may have so many uploads waiting or running here. Queue requests
// past the bound are refused as the share rules refuse one (PM 50 with its
// reason), place-hold and transfer requests past it add nothing, what is
// queued already may still be asked for, and another user queues as before.
TEST_F(QueueTransfersTest, OneUsersQueuedUploadsAreBounded)
{
    constexpr int kBound = 1000;
    ASSERT_EQ(QueueManager::kMaxUploadsPerUser, kBound);
    for (int i = 0; i < kBound + 4; ++i)
        tree.File("many/f" + std::to_string(i) + ".bin", "x");
    const int finished = recorder.finished;
    ASSERT_TRUE(shares.ScanFolder(tree.Path("many"), 0, true));
    ASSERT_TRUE(PumpUntil([&] { return recorder.finished > finished; }));
    auto file = [this](int i) { return NormalizePath(tree.Path("many")) + "\\f" + std::to_string(i) + ".bin"; };
    // The readers of a message share its bytes: the refusals alone read
    // the queue's.
    Refusals refusals;
    queue.PeerMessageSent.Disconnect(WeakRef(&wire));
    queue.PeerMessageSent.Connect(&refusals, &Refusals::OnSent);
    queue.SetMaxUploads(0); // nothing starts: every upload waits

    for (int i = 0; i < kBound + 2; ++i) {
        MemStream request = Body(file(i));
        queue.OnQueueUpload("flood", request);
    }
    EXPECT_EQ(refusals.refused, (std::vector<std::string>{"flood f1000.bin Too many files queued",
                                                          "flood f1001.bin Too many files queued"}));
    EXPECT_NE(queue.FindEntry(TD_UPLOAD, "flood", file(kBound - 1)), nullptr);
    EXPECT_EQ(queue.FindEntry(TD_UPLOAD, "flood", file(kBound)), nullptr);
    EXPECT_EQ(queue.GetUploadCount(), kBound);

    // Asked for again, a queued file is no new upload.
    MemStream again = Body(file(0));
    queue.OnQueueUpload("flood", again);
    EXPECT_EQ(refusals.refused.size(), 2u);
    // A place-hold adds nothing, a transfer request is refused.
    MemStream hold = Body(file(kBound + 2));
    queue.OnPlaceholdUpload("flood", hold);
    EXPECT_EQ(queue.FindEntry(TD_UPLOAD, "flood", file(kBound + 2)), nullptr);
    Request("flood", 0, 77, file(kBound + 3));
    EXPECT_EQ(wire.sent.back(), "flood 41 Too many files queued");
    EXPECT_EQ(queue.FindEntry(TD_UPLOAD, "flood", file(kBound + 3)), nullptr);
    EXPECT_EQ(queue.GetUploadCount(), kBound);

    // Another user is not held to the first one's uploads.
    MemStream other = Body(file(kBound));
    queue.OnQueueUpload("other", other);
    QueueEntry *entry = queue.FindEntry(TD_UPLOAD, "other", file(kBound));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetState(), QES_LOCALLY_QUEUED);
    EXPECT_EQ(queue.GetUploadCount(), kBound + 1);
    EXPECT_EQ(queue.GetUploadUserCount(), 2);
    EXPECT_EQ(queue.GetQueuedUploadCount(), kBound + 1);
}

} // namespace
