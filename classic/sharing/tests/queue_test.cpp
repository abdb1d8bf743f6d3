// The download and upload queue: the slot rule and serving order as tables,
// starting waiting entries, the entries' side effects, users coming and
// going, places in line, and the queue files across a restart.
#include "classic/sharing/tests/sharingtestsupport.h"

#include "classic/core/memstream.h"
#include "classic/core/persistencemanager.h"
#include "classic/network/loginmanager.h"
#include "classic/network/userprivilegesinformer.h"
#include "classic/network/userstatusmanager.h"
#include "classic/platform/files.h"
#include "classic/platform/tick.h"
#include "classic/sharing/oldqueuereader.h"
#include "classic/sharing/queuemanager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <list>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace sharingtest;

class MessageLog : public Weakable {
public:
    // Reads the file name and then the reason from the body, so a refusal logs as "v 50
    // c:\\share\\b Banned". An empty reason leaves no trailing space.
    void OnSent(std::string user, int code, MemStream body)
    {
        std::string file, reason;
        body >> file;
        body >> reason;
        sent.push_back(user + " " + std::to_string(code) + " " + file + (reason.empty() ? "" : " " + reason));
    }
    std::vector<std::string> sent;
};

class QueueTest : public PumpFixture {
protected:
    // Entries the queue starts are recorded as "user:file". With startActivates set, they also
    // move to QES_INITIALIZING, so they count as active and hold a slot. Tests that clear the flag
    // keep started entries in the state they set themselves.
    QueueTest()
    {
        // The engine stand-in: a started entry is at once connecting.
        queue.SetTransferStarter([this](QueueEntry *entry) {
            started.push_back(entry->GetUser() + ":" + entry->GetFileName());
            if (startActivates)
                entry->SetState(QES_INITIALIZING);
        });
        queue.PeerMessageSent.Connect(&log, &MessageLog::OnSent);
    }
    // Folder and state are set before AddEntry, so the queue first sees the entry already in its
    // state. Tests free entries with delete, and the queue reacts to that; see
    // DeletingAnActiveEntryStartsTheNext.
    QueueEntry *Add(TransferDirection direction, const std::string &user, const std::string &file,
                    QueueEntryState state, const std::string &folder = "")
    {
        QueueEntry *entry = new QueueEntry(direction, user, file);
        entry->SetSaveFolder(folder);
        entry->SetState(state);
        queue.AddEntry(entry);
        return entry;
    }
    std::vector<std::string> UploadOrder() const
    {
        std::vector<std::string> users;
        for (QueueEntry *entry : queue.GetUploadQueue())
            users.push_back(entry->GetUser());
        return users;
    }

    // Members are built in declaration order. The fake clock reads 5000 and stays installed while
    // the fixture lives. listed exists before queue takes its address. statuses and informer are
    // never handed to the queue, yet the tests expect their privileged and online states to steer
    // it.
    plat::FakeTickClock clock{5000};
    plat::ScopedTickClock installed{&clock};
    UserStatusManager statuses;
    UserPrivilegesInformer informer;
    std::set<std::string> listed;
    QueueManager queue{QueueServices(&listed)};
    MessageLog log;
    std::vector<std::string> started;
    bool startActivates = true;
};

// Worked case: with 2 slots and 1 extra, {L1, b} leaves c a slot, because L1 is charged to the
// extra slot and ordinary use is 1 of 2. With {L1, L2, b}, all 2+1 are taken. An empty user asks
// about the general state, where extra slots do not count.
TEST_F(QueueTest, SlotRule)
{
    struct Case {
        const char *what;
        int32_t maxUploads;
        int32_t extra;
        std::vector<std::string> active; // users with an active upload
        std::string asking;
        bool free;
    } cases[] = {
        {"under the limit", 2, 0, {"a"}, "b", true},
        {"at the limit", 2, 0, {"a", "b"}, "c", false},
        {"one upload per user", 5, 0, {"a"}, "a", false},
        {"general state ignores the user", 2, 0, {"a"}, "", true},
        {"general state ignores extra slots", 2, 1, {"a", "b"}, "", false},
        {"list user gets the extra slot", 2, 1, {"a", "b"}, "L1", true},
        {"others do not", 2, 1, {"a", "b"}, "c", false},
        {"list user in a slot frees one for others", 2, 1, {"L1", "b"}, "c", true},
        {"list users in more than the extra slots", 2, 1, {"L1", "L2"}, "c", true},
        {"all three taken", 2, 1, {"L1", "L2", "b"}, "c", false},
        {"list user beyond all slots", 2, 1, {"L1", "L2", "b"}, "L3", false},
    };
    listed = {"L1", "L2", "L3"};
    for (const Case &c : cases) {
        // A fresh manager per case keeps one case's entries out of the next count. The state is
        // set after AddEntry, so the queue sees each upload turn active.
        QueueManager local(QueueServices(&listed));
        local.SetMaxUploads(c.maxUploads);
        local.SetExtraListUserUploads(c.extra);
        for (const std::string &user : c.active) {
            QueueEntry *entry = new QueueEntry(TD_UPLOAD, user, "f");
            local.AddEntry(entry);
            entry->SetState(QES_TRANSFERRING);
        }
        EXPECT_EQ(local.HasFreeSlot(TD_UPLOAD, c.asking), c.free) << c.what;
    }
}

TEST_F(QueueTest, ServingOrder)
{
    struct Case {
        const char *what;
        bool listFirst;
        std::vector<std::string> arrivals;
        std::vector<std::string> order;
    } cases[] = {
        {"arrival order", true, {"a", "b", "c"}, {"a", "b", "c"}},
        {"list users first", true, {"a", "L1", "b", "L2"}, {"L1", "L2", "a", "b"}},
        {"privileged after list users", true, {"a", "P1", "L1", "P2", "b"}, {"L1", "P1", "P2", "a", "b"}},
        {"list off: list users are ordinary", false, {"a", "L1", "P1"}, {"P1", "a", "L1"}},
    };
    // The managers read this set through the pointer, so list membership is fixed before any of
    // them is built.
    listed = {"L1", "L2"};
    statuses.SetPrivileged("P1", true);
    statuses.SetPrivileged("P2", true);
    for (const Case &c : cases) {
        QueueManager local(QueueServices(&listed));
        local.SetListUsersFirst(c.listFirst);
        std::vector<std::string> order;
        for (const std::string &user : c.arrivals) {
            QueueEntry *entry = new QueueEntry(TD_UPLOAD, user, "f");
            entry->SetState(QES_LOCALLY_QUEUED);
            local.AddEntry(entry);
        }
        for (QueueEntry *entry : local.GetUploadQueue())
            order.push_back(entry->GetUser());
        EXPECT_EQ(order, c.order) << c.what;
    }
}

TEST_F(QueueTest, WaitingUploadsStartWhenSlotsFree)
{
    // Four waiting uploads from three users. Only two start at the first pass, and setting a's
    // first upload to finished is enough to start a:y with no explicit ProcessQueue. Raising the
    // limit to 3 starts c:x the same way.
    QueueEntry *a = Add(TD_UPLOAD, "a", "x", QES_LOCALLY_QUEUED);
    Add(TD_UPLOAD, "b", "x", QES_LOCALLY_QUEUED);
    Add(TD_UPLOAD, "a", "y", QES_LOCALLY_QUEUED);
    Add(TD_UPLOAD, "c", "x", QES_LOCALLY_QUEUED);
    queue.ProcessQueue(TD_UPLOAD);
    // a's second file waits although it comes first: one upload per user.
    EXPECT_EQ(started, (std::vector<std::string>{"a:x", "b:x"}));
    a->SetState(QES_FINISHED);
    EXPECT_EQ(started, (std::vector<std::string>{"a:x", "b:x", "a:y"}));
    queue.SetMaxUploads(3);
    EXPECT_EQ(started.back(), "c:x");
    EXPECT_EQ(queue.GetUploadCount(), 3);
}

// The totals are kept as entries come, change state and go, not counted
// when asked: after every step of a long mixed run they are what counting
// the entries gives, and every upload is in the serving order once.
TEST_F(QueueTest, TheTotalsFollowEveryChange)
{
    // Started entries keep the random state just given to them instead of being forced to
    // QES_INITIALIZING.
    startActivates = false;
    // A fixed seed makes the 1200 steps repeat exactly. This linear congruential generator's low
    // bits cycle quickly, so results come from bits 16 and up.
    uint32_t seed = 2024;
    auto random = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    // A refused upload deletes itself on a later pass: left out here.
    auto state = [&random](TransferDirection direction) {
        // One of the state values 0 to 9 is drawn.
        QueueEntryState s = QueueEntryState(random(10));
        return direction == TD_UPLOAD && s == QES_LOCAL_REASON ? QES_LOCALLY_QUEUED : s;
    };
    std::vector<QueueEntry *> live;
    for (int step = 0; step < 1200; ++step) {
        // Per step: 3 in 10 add an entry, 5 in 10 change one entry's state, and 2 in 10 delete
        // one. An empty list always adds.
        const uint32_t op = random(10);
        if (op < 3 || live.empty()) {
            const TransferDirection direction = random(2) ? TD_UPLOAD : TD_DOWNLOAD;
            live.push_back(
                Add(direction, "u" + std::to_string(random(8)), "f" + std::to_string(step), state(direction)));
        } else if (op < 8) {
            QueueEntry *entry = live[random(uint32_t(live.size()))];
            entry->SetState(state(entry->GetDirection()));
        } else {
            const size_t at = random(uint32_t(live.size()));
            // Deleting directly is the only removal; the queue must take the entry out of every
            // total by itself.
            delete live[at];
            live.erase(live.begin() + long(at));
        }
        std::set<QueueEntry *> entries;
        queue.GetQueueEntries(entries);
        int32_t counted[2] = {0, 0}, waiting = 0, uploads = 0;
        std::set<std::string> users[2];
        for (QueueEntry *entry : entries) {
            const QueueEntryState s = entry->GetState();
            // An entry counts as live unless it failed, was refused on either side, or finished.
            if (s != QES_FAILED && s != QES_LOCAL_REASON && s != QES_REMOTE_REASON && s != QES_FINISHED) {
                ++counted[entry->GetDirection()];
                users[entry->GetDirection()].insert(entry->GetUser());
            }
            waiting += entry->GetDirection() == TD_UPLOAD && s == QES_LOCALLY_QUEUED ? 1 : 0;
            uploads += entry->GetDirection() == TD_UPLOAD ? 1 : 0;
        }
        ASSERT_EQ(queue.GetDownloadCount(), counted[TD_DOWNLOAD]) << "step " << step;
        ASSERT_EQ(queue.GetDownloadUserCount(), int32_t(users[TD_DOWNLOAD].size())) << "step " << step;
        ASSERT_EQ(queue.GetUploadCount(), counted[TD_UPLOAD]) << "step " << step;
        ASSERT_EQ(queue.GetUploadUserCount(), int32_t(users[TD_UPLOAD].size())) << "step " << step;
        ASSERT_EQ(queue.GetQueuedUploadCount(), waiting) << "step " << step;
        const std::list<QueueEntry *> order = queue.GetUploadQueue();
        // The set size catches duplicates and the list size catches missing uploads, so each
        // upload, finished ones included, appears exactly once in the serving order.
        ASSERT_EQ(int32_t(std::set<QueueEntry *>(order.begin(), order.end()).size()), uploads) << "step " << step;
        ASSERT_EQ(int32_t(order.size()), uploads) << "step " << step;
    }
}

TEST_F(QueueTest, SameFileIntoSameFolderNeverDownloadsTwice)
{
    // u2's file differs from u1's only in letter case and remote folder, and its save folder
    // differs only in case, so it is held back. u3's goes elsewhere and starts.
    Add(TD_DOWNLOAD, "u1", "music\\Song.mp3", QES_LOCALLY_QUEUED, "Albums");
    Add(TD_DOWNLOAD, "u2", "other\\song.MP3", QES_LOCALLY_QUEUED, "albums");
    Add(TD_DOWNLOAD, "u3", "other\\song.mp3", QES_LOCALLY_QUEUED, "elsewhere");
    queue.ProcessQueue(TD_DOWNLOAD);
    EXPECT_EQ(started, (std::vector<std::string>{"u1:music\\Song.mp3", "u3:other\\song.mp3"}));
}

TEST_F(QueueTest, FailedDownloadsRetryThreeTimesUnlessAborted)
{
    startActivates = false;
    QueueEntry *entry = Add(TD_DOWNLOAD, "u", "f", QES_INITIALIZING);
    // Five failures in a row lead to only three starts. After the retry count is reset, a failure
    // of a user-aborted entry starts nothing, though the count still reaches 1.
    for (int i = 0; i < 5; ++i) {
        entry->SetState(QES_FAILED);
        entry->SetState(QES_INITIALIZING);
    }
    EXPECT_EQ(started.size(), 3u);
    entry->ResetRetryCount();
    entry->SetAbortedByUser(true);
    entry->SetState(QES_FAILED);
    EXPECT_EQ(started.size(), 3u);
    EXPECT_EQ(entry->GetRetryCount(), 1);
}

TEST_F(QueueTest, UploadFailuresAndRefusalsReachTheDownloader)
{
    startActivates = false;
    // A failed upload sends code 46 with the file. A refused one sends code 50 with the reason.
    QueueEntry *failing = Add(TD_UPLOAD, "u", "c:\\share\\a", QES_INITIALIZING);
    failing->SetState(QES_FAILED);
    QueueEntry *refused = Add(TD_UPLOAD, "v", "c:\\share\\b", QES_LOCALLY_QUEUED);
    refused->SetInitiatedLocally(true);
    refused->SetReason("Banned");
    WeakRef refusedRef(refused);
    refused->SetState(QES_LOCAL_REASON);
    EXPECT_EQ(refused->DescribeState(), "Local: Banned");
    EXPECT_EQ(log.sent, (std::vector<std::string>{"u 46 c:\\share\\a", "v 50 c:\\share\\b Banned"}));
    // The refused upload survives until a later pump pass removes it; the WeakRef sees the
    // deletion.
    RunPass();
    EXPECT_FALSE(refusedRef.IsAlive()) << "a refused upload leaves the list";
    EXPECT_EQ(queue.FindEntry(TD_UPLOAD, "v", "c:\\share\\b"), nullptr);
}

TEST_F(QueueTest, DeletingAnActiveEntryStartsTheNext)
{
    // One download slot: the transferring entry blocks the queued one until deleting it frees the
    // slot and starts u2:b without another ProcessQueue.
    queue.SetMaxDownloads(1);
    QueueEntry *running = Add(TD_DOWNLOAD, "u1", "a", QES_NEW);
    running->SetState(QES_TRANSFERRING);
    Add(TD_DOWNLOAD, "u2", "b", QES_LOCALLY_QUEUED);
    queue.ProcessQueue(TD_DOWNLOAD);
    EXPECT_TRUE(started.empty());
    delete running;
    EXPECT_EQ(started, (std::vector<std::string>{"u2:b"}));
}

TEST_F(QueueTest, UsersComingAndGoing)
{
    startActivates = false;
    QueueEntry *upload = Add(TD_UPLOAD, "u", "c:\\s\\a", QES_LOCALLY_QUEUED);
    QueueEntry *download1 = Add(TD_DOWNLOAD, "u", "x\\1", QES_LOCALLY_QUEUED);
    QueueEntry *download2 = Add(TD_DOWNLOAD, "u", "x\\2", QES_REMOTELY_QUEUED);
    QueueEntry *download3 = Add(TD_DOWNLOAD, "u", "x\\3", QES_FAILED);
    // Going offline sends a waiting upload to QES_REMOTELY_QUEUED and sends queued downloads,
    // local or remote, to QES_AWAITING_USER. A failed download is left as it is.
    queue.OnUserOffline("u");
    EXPECT_EQ(upload->GetState(), QES_REMOTELY_QUEUED);
    EXPECT_EQ(download1->GetState(), QES_AWAITING_USER);
    EXPECT_EQ(download2->GetState(), QES_AWAITING_USER);
    EXPECT_EQ(download3->GetState(), QES_FAILED);

    upload->SetState(QES_AWAITING_USER);
    // Coming back online returns the waiting upload to QES_LOCALLY_QUEUED. The token counter shows
    // exactly one privileges request for the user.
    const uint32_t tokenBefore = informer.PeekNextToken();
    queue.OnUserOnline("u");
    EXPECT_EQ(upload->GetState(), QES_LOCALLY_QUEUED);
    // Three waiting downloads, one privileges notice.
    EXPECT_EQ(informer.PeekNextToken(), tokenBefore + 1);
}

TEST_F(QueueTest, OfflinePlaceholdersExpireAfterFiveMinutes)
{
    statuses.SetUserStatus("online", US_ONLINE);
    WeakRef gone(Add(TD_UPLOAD, "offline", "a", QES_REMOTELY_QUEUED));
    WeakRef kept(Add(TD_UPLOAD, "online", "a", QES_REMOTELY_QUEUED));
    // 300000 ms is five minutes: at exactly that age the offline user's placeholder stays, and one
    // millisecond more removes it on the next pass. The online user's placeholder stays
    // throughout.
    clock.Advance(300000);
    queue.OnTimer();
    RunPass();
    EXPECT_TRUE(gone.IsAlive());
    clock.Advance(1);
    queue.OnTimer();
    RunPass();
    EXPECT_FALSE(gone.IsAlive());
    EXPECT_TRUE(kept.IsAlive());
}

TEST_F(QueueTest, PlacesInLineCountOnlineWaitingUploads)
{
    startActivates = false;
    statuses.SetUserStatus("a", US_ONLINE);
    statuses.SetUserStatus("c", US_AWAY);
    QueueEntry *a = Add(TD_UPLOAD, "a", "f", QES_LOCALLY_QUEUED);
    QueueEntry *b = Add(TD_UPLOAD, "b", "f", QES_LOCALLY_QUEUED); // offline
    QueueEntry *c = Add(TD_UPLOAD, "c", "f", QES_LOCALLY_QUEUED);
    // At the fixture's first tick the update is held back, and places stay -1. After 3000 ms it
    // runs: a is 1, offline b is skipped, and away c is 2.
    queue.UpdatePlacesInLine();
    EXPECT_EQ(a->GetPlaceInLine(), -1) << "debounced";
    clock.Advance(3000);
    queue.UpdatePlacesInLine();
    EXPECT_EQ(a->GetPlaceInLine(), 1);
    EXPECT_EQ(b->GetPlaceInLine(), -1);
    EXPECT_EQ(c->GetPlaceInLine(), 2);
}

// ---- the queue files

std::string Bytes(const MemStream &stream)
{
    // Copies the stream's whole contents so written files compare byte for byte.
    return std::string(reinterpret_cast<const char *>(stream.GetData()), stream.GetSize());
}

TEST_F(QueueTest, QueueFileRoundTrip)
{
    startActivates = false;
    // A limit of 0 is written but reads back as 1. The finished download is not stored, every
    // reloaded entry waits for its user, and the permitted users come back as a set.
    queue.SetMaxUploads(0);
    queue.AddUploadPermittedUser("zed");
    queue.AddUploadPermittedUser("amy");
    queue.SetAcceptUploadsFrom(3);
    Add(TD_DOWNLOAD, "u1", "a\\1.mp3", QES_LOCALLY_QUEUED, "music");
    Add(TD_DOWNLOAD, "u2", "a\\2.mp3", QES_FINISHED, "music");
    Add(TD_DOWNLOAD, "u3", "a\\3.mp3", QES_REMOTE_REASON, "");
    Add(TD_UPLOAD, "u4", "c:\\s\\x", QES_LOCALLY_QUEUED);
    MemStream stored;
    ASSERT_TRUE(queue.WriteTo(stored));

    QueueManager loaded(QueueServices());
    ASSERT_TRUE(loaded.ReadFrom(stored));
    std::vector<std::string> downloads;
    for (QueueEntry *entry : loaded.GetDownloadQueue()) {
        EXPECT_EQ(entry->GetState(), QES_AWAITING_USER);
        downloads.push_back(entry->GetUser() + ":" + entry->GetFileName() + ":" + entry->GetSaveFolder());
    }
    EXPECT_EQ(downloads, (std::vector<std::string>{"u1:a\\1.mp3:music", "u3:a\\3.mp3:"}));
    ASSERT_EQ(loaded.GetUploadQueue().size(), 1u);
    EXPECT_EQ(loaded.GetUploadQueue().front()->GetState(), QES_AWAITING_USER);
    EXPECT_EQ(loaded.GetMaxUploads(), 1) << "a stored 0 reads as 1";
    EXPECT_EQ(loaded.GetUploadPermittedUsers(), (std::set<std::string>{"amy", "zed"}));
    EXPECT_EQ(loaded.GetAcceptUploadsFrom(), 3);
}

TEST_F(QueueTest, QueueFileDamage)
{
    // A download count above the limit loses the list; the next fields come
    // from the following bytes.
    MemStream damaged;
    // Layout as in RepeatedRecordsQueueOnce: max downloads 4, a second word, then a download count
    // too large to read. The byte 0 then lands on list-users-first, 1 on extra list slots, 0 on
    // the upload count, and the set on permitted users. The final word is missing, so accept-from
    // keeps 1.
    WriteValue(damaged, uint32_t(4));
    WriteValue(damaged, uint32_t(2));
    WriteValue(damaged, uint32_t(0x20001));
    WriteValue(damaged, uint8_t(0));
    WriteValue(damaged, uint32_t(1));
    WriteValue(damaged, uint32_t(0));
    damaged << std::set<std::string>{"p"};
    QueueManager loaded(QueueServices());
    EXPECT_FALSE(loaded.ReadFrom(damaged)) << "ends after the permitted users";
    EXPECT_TRUE(loaded.GetDownloadQueue().empty());
    EXPECT_EQ(loaded.GetMaxDownloads(), 4);
    EXPECT_FALSE(loaded.GetListUsersFirst());
    EXPECT_EQ(loaded.GetExtraListUserUploads(), 1);
    EXPECT_EQ(loaded.GetUploadPermittedUsers(), (std::set<std::string>{"p"}));
    EXPECT_EQ(loaded.GetAcceptUploadsFrom(), 1);

    // A truncated record loses its whole list.
    MemStream cut;
    // Download count 2 with one full record and a lone "v": the first, complete record is dropped
    // along with the short one.
    WriteValue(cut, uint32_t(5));
    WriteValue(cut, uint32_t(2));
    WriteValue(cut, uint32_t(2));
    cut << std::string("u");
    cut << std::string("f");
    cut << std::string("s");
    cut << std::string("v");
    QueueManager partial(QueueServices());
    EXPECT_FALSE(partial.ReadFrom(cut));
    EXPECT_TRUE(partial.GetDownloadQueue().empty());
}

// Four header words 7 to 10, a record count, then user, file and folder strings per record.
// cutLast writes only two strings for the final record.
MemStream OldQueueFile(const std::vector<std::vector<std::string>> &records, bool cutLast = false)
{
    MemStream file;
    for (int i = 0; i < 4; ++i)
        WriteValue(file, uint32_t(i + 7));
    WriteValue(file, uint32_t(records.size()));
    for (size_t r = 0; r < records.size(); ++r) {
        const size_t fields = cutLast && r + 1 == records.size() ? 2 : 3;
        for (size_t f = 0; f < fields; ++f)
            file << records[r][f];
    }
    return file;
}

TEST_F(QueueTest, OldQueueFile)
{
    struct Case {
        const char *what;
        MemStream file;
        bool read;
        std::vector<std::string> added;
    } cases[] = {
        {"two records in order",
         OldQueueFile({{"bob", "m\\a.mp3", "music"}, {std::string("al\0ice", 6), "m\\b.mp3", "x"}}),
         true,
         {"bob:m\\a.mp3:music", "al:m\\b.mp3:x"}},
        {"second record cut short", OldQueueFile({{"bob", "a", "s"}, {"al", "b", "s"}}, true), true, {}},
        {"count 0", OldQueueFile({}), true, {}},
        {"written by this client", StreamOf(std::string(4, '\0')), true, {}},
        {"shorter than four words", StreamOf(std::string(8, '\1')), false, {}},
    };
    // The reader is never given local, yet its records are expected in local's download queue.
    // Whatever was read, WriteTo gives four zero bytes. A user name is cut at its first NUL, so
    // "al\0ice" becomes "al". A short last record drops every record.
    for (Case &c : cases) {
        QueueManager local(QueueServices());
        OldQueueReader reader;
        EXPECT_EQ(reader.ReadFrom(c.file), c.read) << c.what;
        std::vector<std::string> added;
        for (QueueEntry *entry : local.GetDownloadQueue()) {
            EXPECT_EQ(entry->GetState(), QES_AWAITING_USER);
            added.push_back(entry->GetUser() + ":" + entry->GetFileName() + ":" + entry->GetSaveFolder());
        }
        EXPECT_EQ(added, c.added) << c.what;
        MemStream written;
        ASSERT_TRUE(reader.WriteTo(written));
        EXPECT_EQ(Bytes(written), std::string(4, '\0'));
    }
}

// A record a damaged file repeats, or one naming an entry already queued,
// adds no second entry for the same transfer: the entry found by user and
// file is the only one, and removing it leaves nothing of it behind.
TEST_F(QueueTest, RepeatedRecordsQueueOnce)
{
    auto record = [](MemStream &file, const std::string &user, const std::string &name, const std::string &folder) {
        file << user;
        file << name;
        file << folder;
    };
    auto entries = [](const std::list<QueueEntry *> &queue) {
        std::vector<std::string> found;
        for (QueueEntry *entry : queue)
            found.push_back(entry->GetUser() + ":" + entry->GetFileName() + ":" + entry->GetSaveFolder());
        return found;
    };

    // Current format: 1, 1, three download records, list-first byte, extra slots, two upload
    // records, the permitted set, then accept-from. The first of bob's two records wins, and zed's
    // repeat adds nothing.
    MemStream current;
    WriteValue(current, uint32_t(1));
    WriteValue(current, uint32_t(1));
    WriteValue(current, uint32_t(3));
    record(current, "bob", "a", "first");
    record(current, "bob", "a", "second");
    record(current, "amy", "a", "x");
    WriteValue(current, uint8_t(0));
    WriteValue(current, uint32_t(0));
    WriteValue(current, uint32_t(2));
    record(current, "zed", "u", "");
    record(current, "zed", "u", "");
    current << std::set<std::string>{};
    WriteValue(current, uint32_t(0));
    QueueManager loaded(QueueServices());
    OldQueueReader reader;
    ASSERT_TRUE(loaded.ReadFrom(current));
    EXPECT_EQ(entries(loaded.GetDownloadQueue()), (std::vector<std::string>{"bob:a:first", "amy:a:x"}));
    EXPECT_EQ(entries(loaded.GetUploadQueue()), (std::vector<std::string>{"zed:u:"}));

    // The old file: its own repeat, and a download the queue has already.
    MemStream old = OldQueueFile({{"bob", "a", "old"}, {"cy", "b", "s"}, {"cy", "b", "t"}});
    // bob:a is already queued, so its folder stays "first". Of cy's two records only the first,
    // folder "s", is added.
    ASSERT_TRUE(reader.ReadFrom(old));
    EXPECT_EQ(entries(loaded.GetDownloadQueue()), (std::vector<std::string>{"bob:a:first", "amy:a:x", "cy:b:s"}));

    // Deleting the found entry removes it from lookup and from the list alike.
    delete loaded.FindEntry(TD_DOWNLOAD, "bob", "a");
    EXPECT_EQ(loaded.FindEntry(TD_DOWNLOAD, "bob", "a"), nullptr);
    EXPECT_EQ(entries(loaded.GetDownloadQueue()), (std::vector<std::string>{"amy:a:x", "cy:b:s"}));
}

// A restart: the old file's downloads and the current queue come back in
// order, once, through the persistence manager's files.
TEST(QueueRestart, DownloadsComeBackInOrderOnce)
{
    TempTree tree;
    UserStatusManager statuses;
    // Writes straight to the file the persistence manager would use for that key.
    auto writeFile = [&](PersistenceManager &persistence, const std::string &key, const MemStream &bytes) {
        std::FILE *file = std::fopen(plat::ToNativePath(persistence.GetFilePath(key)).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.GetData(), 1, bytes.GetSize(), file);
        std::fclose(file);
    };
    std::vector<std::string> expected = {"old:o\\1:f", "new:n\\1:g", "new:n\\2:g"};
    {
        PersistenceManager persistence(tree.Path());
        QueueManager queue(QueueServices());
        OldQueueReader reader;
        writeFile(persistence, "queue", OldQueueFile({{"old", "o\\1", "f"}}));
        QueueManager source(QueueServices());
        for (const char *file : {"n\\1", "n\\2"}) {
            QueueEntry *entry = new QueueEntry(TD_DOWNLOAD, "new", file);
            entry->SetSaveFolder("g");
            entry->SetState(QES_LOCALLY_QUEUED);
            source.AddEntry(entry);
        }
        MemStream current;
        ASSERT_TRUE(source.WriteTo(current));
        writeFile(persistence, "queue2", current);
    }
    // The second run loads what the first saved and must give the same three entries, once each
    // and in order. Saving after a load must not bring the old file's download back a second time.
    for (int run = 0; run < 2; ++run) {
        PersistenceManager persistence(tree.Path());
        QueueManager queue(QueueServices());
        OldQueueReader reader;
        persistence.LoadAll();
        std::vector<std::string> loaded;
        for (QueueEntry *entry : queue.GetDownloadQueue()) {
            EXPECT_EQ(entry->GetState(), QES_AWAITING_USER);
            loaded.push_back(entry->GetUser() + ":" + entry->GetFileName() + ":" + entry->GetSaveFolder());
        }
        EXPECT_EQ(loaded, expected) << "run " << run;
        EXPECT_TRUE(persistence.GetDamagedKeys().empty());
        persistence.SaveAll();
    }
}

} // namespace

namespace {
class QueueLoginTest : public PumpFixture {
protected:
    plat::FakeTickClock clock{5000};
    plat::ScopedTickClock installed{&clock};
    UserStatusManager statuses;
    LoginManager login;
    QueueManager queue{QueueServices()};
};
} // namespace

// Every login tells the server again whether an upload slot is free (the
// own queued-downloads value: 0 free, 1 not), whatever it was told before.
TEST_F(QueueLoginTest, ALoginReportsTheOwnFreeSlotState)
{
    // A stale 1 is overwritten with 0 at login because the slot is free. Taking the only slot
    // reports 1 at once. A manual 0 is replaced by 1 at the next login.
    login.SetUserName("me");
    queue.SetMaxUploads(1);
    statuses.SetQueuedDownloads("me", 1);
    login.SetState(LS_JUST_LOGGED_IN);
    EXPECT_EQ(statuses.GetQueuedDownloads("me"), 0) << "the slot is free";

    auto *entry = new QueueEntry(TD_UPLOAD, "u", "c:\\share\\a");
    queue.AddEntry(entry);
    entry->SetState(QES_INITIALIZING);
    EXPECT_EQ(statuses.GetQueuedDownloads("me"), 1) << "the only slot is taken";
    statuses.SetQueuedDownloads("me", 0);
    login.SetState(LS_OFFLINE);
    login.SetState(LS_JUST_LOGGED_IN);
    EXPECT_EQ(statuses.GetQueuedDownloads("me"), 1);
    delete entry;
}
