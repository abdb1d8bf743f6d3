// The transfer queue's periodic work, driven by calling the slots on a set
// clock, and the download speed limit with its counters.
#include "qtclient/transfers/tests/transferdownloadfixture.h"

#include "qtclient/transfers/uploadtask.h"

#include <QPointer>

using namespace downloadtest;

namespace {

class HousekeepingTest : public DownloadQueueFixture {
protected:
    // An upload entry of a shared file, in the status given.
    Item Upload(const QString& user, const QString& fileName, const char* status)
    {
        const Item file = store["shared_file"].NewItem();
        file.Relate(store["shared_file_folder"][ItemKey(dir.path() + "/share")]);
        file.Relate(store["shared_file_name"][fileName]);
        file.Relate(store["shared_file_size"]["10"]);
        const Item upload = store["upload_entry"].NewItem();
        upload.Relate(User(user));
        upload.Relate(file);
        upload.Relate(store["filename_as_requested"][ItemKey("@@abcde\\" + fileName)]);
        manager->SetUploadStatus(upload, status);
        return upload;
    }
    void SetTime(const Item& item, const char* attribute, int secondsAgo)
    {
        item.Relate(store[attribute][ItemKey(NowPlus(-secondsAgo))]);
    }

    // Runs the half-minute work inside the application's event loop; true
    // when it ended the loop to quit.
    bool TickQuits()
    {
        QObject guard;
        QTimer::singleShot(0, &guard, [&] {
            manager->EveryHalfMinute();
            QTimer::singleShot(0, &guard, [] { QCoreApplication::exit(7); });
        });
        return QCoreApplication::exec() == 0;
    }
};

TEST_F(HousekeepingTest, UploadsStuckInNegotiationAreAborted)
{
    const struct {
        const char* status;
        int secondsAgo; // -1: no readable change time
        const char* after;
    } cases[] = {
        {"requesting", 29, "requesting"}, {"requesting", 30, "aborted"},
        {"connecting", 30, "aborted"},    {"waiting for offset", 45, "aborted"},
        {"connecting", -1, "connecting"}, {"uploading", 600, "uploading"},
        {"queued", 600, "queued"},
    };
    std::vector<Item> uploads;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Item upload = Upload("bob", QStringLiteral("f%1.mp3").arg(i), cases[i].status);
        if (cases[i].secondsAgo >= 0)
            SetTime(upload, "last_status_change_time", cases[i].secondsAgo);
        else
            upload.Relate(store["last_status_change_time"]["not a time"]);
        uploads.push_back(upload);
    }
    TakeSent("bob");
    manager->EveryHalfMinute();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Text(uploads[i], "upload_entry_status"), cases[i].after);
        EXPECT_EQ(log.Has(QStringLiteral("Transfer Queue: Upload of f%1.mp3 to bob timed out in %2 phase, aborting")
                              .arg(i)
                              .arg(cases[i].status)),
                  QString(cases[i].after) == "aborted");
    }
    // The downloader hears of each abandoned upload.
    EXPECT_EQ(TakeSent("bob"), QStringList({"46 @@abcde\\f1.mp3", "46 @@abcde\\f2.mp3", "46 @@abcde\\f3.mp3"}));
}

TEST_F(HousekeepingTest, UploadersAreAskedAgainAfterTenMinutes)
{
    const struct {
        const char* user;
        bool online;
        int lastRequestSecondsAgo; // -1: none
        bool running;              // a download from the user is in progress
        bool requeued;
    } cases[] = {
        {"never_asked", true, -1, false, true}, {"asked_599", true, 599, false, false},
        {"asked_600", true, 600, false, true},  {"offline", false, -1, false, false},
        {"busy", true, 3600, true, false},
    };
    std::map<std::string, Item> waiting;
    for (const auto& c : cases) {
        waiting[c.user] = Add(c.user, "Music", "a.mp3");
        if (c.running)
            manager->SetDownloadStatus(Add(c.user, "Music", "b.mp3"), "downloading");
        if (c.online)
            SetOnline(c.user);
    }
    // Coming online asked each user already: now set the times under test.
    for (const auto& c : cases) {
        TakeSent(c.user);
        User(c.user).ClearRelated("last_queue_request_time");
        if (c.lastRequestSecondsAgo >= 0)
            SetTime(User(c.user), "last_queue_request_time", c.lastRequestSecondsAgo);
        SetTime(User(c.user), "next_place_in_line_request_time", -3600); // no polls in this test
        manager->SetDownloadStatus(waiting[c.user], "aborted");
    }
    manager->EveryHalfMinute();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(TakeSent(c.user), c.requeued ? QStringList{"43 Music\\a.mp3"} : QStringList{});
        EXPECT_EQ(Status(waiting[c.user]), c.requeued ? "queued" : "aborted");
        EXPECT_EQ(manager->IsDownloadingFrom(c.user), c.running);
        if (c.requeued) {
            EXPECT_EQ(Text(User(c.user), "last_queue_request_time"), NowPlus(0));
            EXPECT_EQ(Text(User(c.user), "next_place_in_line_request_time"), NowPlus(30));
        }
    }
}

TEST_F(HousekeepingTest, PlacesInLineArePolledEveryTenMinutes)
{
    SetOnline("bob");
    // Added for an online user who was never asked before: the tick after
    // asks again and so pushes the first poll back.
    const Item first = Add("bob", "Music", "1.mp3");
    Add("bob", "Music", "2.mp3");
    const Item paused = Add("bob", "Music", "3.mp3", 1000, true);
    const Item denied = Add("bob", "Music", "4.mp3");
    manager->SetDownloadStatus(denied, "denied");
    first.Relate(store["download_order"]["90"]); // now the last in order
    EXPECT_EQ(TakeSent("bob"), QStringList({"43 Music\\1.mp3", "43 Music\\2.mp3", "43 Music\\4.mp3"}));

    const struct {
        int advance;
        QStringList sent;
    } ticks[] = {
        {30, {"43 Music\\2.mp3", "43 Music\\1.mp3"}}, // re-queued at once; next poll in 30 s
        {29, {}},
        {1, {"51 Music\\2.mp3", "51 Music\\1.mp3"}},
        {569, {}},
        {1, {"43 Music\\2.mp3", "43 Music\\1.mp3"}}, // ten minutes after the last request
        {30, {"51 Music\\2.mp3", "51 Music\\1.mp3"}},
    };
    for (const auto& t : ticks) {
        now = now.addSecs(t.advance);
        SCOPED_TRACE(now.toString().toStdString());
        manager->EveryHalfMinute();
        EXPECT_EQ(TakeSent("bob"), t.sent);
    }
    EXPECT_EQ(Text(User("bob"), "next_place_in_line_request_time"), NowPlus(600));
    EXPECT_EQ(Status(paused), "paused");
    EXPECT_EQ(Status(denied), "denied");

    // Offline users are left alone whatever their times say.
    User("bob").ClearRelated("is_online");
    now = now.addSecs(3600);
    manager->EveryHalfMinute();
    EXPECT_TRUE(TakeSent("bob").isEmpty());
}

TEST_F(HousekeepingTest, StalledTransfersAreEnded)
{
    // Measured on the queue's clock from the moment the file connection
    // started: no data has come since.
    const struct {
        int secondsSinceData;
        const char* after;
    } cases[] = {{0, "downloading"}, {30, "downloading"}, {31, "aborted"}};
    const QDateTime start = now;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].secondsSinceData);
        now = start;
        const Item download = Add("bob", "Music", QStringLiteral("%1.mp3").arg(i).toStdString(), 100000);
        QTcpSocket* uploader = Run(download, uint(10 + i));
        ASSERT_NE(uploader, nullptr);
        EXPECT_EQ(*TransferQueueManager::TimeValue(download), start);
        now = start.addSecs(cases[i].secondsSinceData);
        manager->EveryHalfMinute();
        EXPECT_EQ(Status(download), cases[i].after);
        EXPECT_EQ(log.Has(QStringLiteral("Transfer Queue: Error downloading %1.mp3 from bob. Timed out.").arg(i)),
                  QString(cases[i].after) == "aborted");
    }

    // The upload side: an upload whose downloader stopped taking data.
    ASSERT_TRUE(transfertest::WriteFile(dir.path() + "/share/song.mp3", QByteArray(10, 's')));
    const Item upload = Upload("carol", "song.mp3", "connecting");
    upload.Relate(store["transfer_req"]["33"]);
    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    std::unique_ptr<QTcpSocket> downloader(pair.far);
    now = start;
    manager->OnFileConnectionAccepted("carol", pair.near);
    ASSERT_EQ(Text(upload, "upload_entry_status"), "uploading");
    now = start.addSecs(31);
    manager->EveryHalfMinute();
    EXPECT_EQ(Text(upload, "upload_entry_status"), "aborted");
    EXPECT_TRUE(log.Has(
        QStringLiteral("Transfer Queue: Error uploading %1/song.mp3 to carol. Timed out.").arg(dir.path() + "/share")));
}

// A downloader who reads slowly leaves the kernel holding the whole file
// long after its last byte was handed over. The upload goes on as long as
// each pass finds he took some of it since the one before; the first pass
// that finds he took nothing half a minute after he last did fails it.
TEST_F(HousekeepingTest, AnUploadLastsAsLongAsItsDownloaderTakesBytes)
{
    const int size = 256 * 1024;
    ASSERT_TRUE(transfertest::WriteFile(dir.path() + "/share/tide.mp3", QByteArray(size, 't')));
    const Item upload = Upload("carol", "tide.mp3", "connecting");
    upload.Relate(store["transfer_req"]["34"]);
    SocketPair pair;
    ASSERT_TRUE(pair.OpenToSlowReader());
    std::unique_ptr<QTcpSocket> downloader(pair.far);
    QTcpSocket* sender = pair.near;
    const QDateTime start = now;
    manager->OnFileConnectionAccepted("carol", sender);
    ASSERT_EQ(Text(upload, "upload_entry_status"), "uploading");
    ASSERT_TRUE(WaitUntil([&] { return downloader->bytesAvailable() >= 4; }));
    downloader->read(4);
    downloader->write(QByteArray(8, '\0'));
    QPointer<UploadTask> task = upload.Get("upload_task").toPointer<UploadTask>();
    ASSERT_FALSE(task.isNull());
    // All of it is handed over at once, and his side takes the first KiB.
    const auto delivered = [&] {
        return task->Position() - sender->bytesToWrite() - transfertest::UnacknowledgedBytes(*sender);
    };
    ASSERT_TRUE(WaitUntil([&] { return task->Position() == size && delivered() > 0; }));

    const struct {
        bool takes; // he takes some before the pass
        int seconds;
        const char* after;
    } passes[] = {
        {false, 31, "uploading"}, // what his side took at first counts
        {true, 61, "uploading"},
        {true, 91, "uploading"},
        {false, 121, "aborted"},
    };
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.seconds);
        if (pass.takes)
            ASSERT_TRUE(transfertest::TakeSome(*downloader, *sender, delivered));
        now = start.addSecs(pass.seconds);
        manager->EveryHalfMinute();
        EXPECT_EQ(Text(upload, "upload_entry_status"), pass.after);
    }
    EXPECT_TRUE(log.Has(
        QStringLiteral("Transfer Queue: Error uploading %1/tide.mp3 to carol. Timed out.").arg(dir.path() + "/share")));
    EXPECT_EQ(TakeSent("carol"), QStringList({"46 @@abcde\\tide.mp3"}));
}

TEST_F(HousekeepingTest, FinishUploadsAndQuit)
{
    const struct {
        const char* name;
        bool requested;
        int lastChangeSecondsAgo; // -1: never stamped
        const char* uploadStatus; // "": no upload
        bool quits;
    } cases[] = {
        {"not requested", false, 400, "", false},
        {"no upload changed since the start", true, -1, "", false},
        {"too soon", true, 300, "", false},
        {"one still queued", true, 400, "queued", false},
        {"all finished", true, 301, "complete", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store["upload_entry"].RemoveAllItems();
        if (*c.uploadStatus)
            Upload("bob", "song.mp3", c.uploadStatus);
        store["vglobal"].RemoveAllItems();
        if (c.requested)
            SetVolatileSetting("finish_uploads_and_quit", "yes");
        if (c.lastChangeSecondsAgo >= 0)
            SetVolatileSetting("last_upload_state_change", ItemKey(NowPlus(-c.lastChangeSecondsAgo)));
        EXPECT_EQ(TickQuits(), c.quits);
    }
}

// --- download speed limit -----------------------------------------------------------

TEST_F(HousekeepingTest, SpeedLimitIsSharedAmongRunningDownloads)
{
    const struct {
        const char* limit;
        bool enabled;
        int running;
        int share;
    } cases[] = {
        {"100", true, 3, 33}, {"100", true, 1, 100}, {"100", true, 0, 100}, {"5", true, 8, 1},
        {"0", true, 3, 0},    {"100", false, 3, 0},  {"-20", true, 2, 0},   {"lots", true, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + (c.enabled ? " on, " : " off, ") + std::to_string(c.running));
        store["download_entry"].RemoveAllItems();
        for (int i = 0; i < c.running; ++i)
            manager->SetDownloadStatus(Add("bob", "Music", std::to_string(i)), "downloading");
        manager->DownloadPacing().carry = 250;
        SetGlobalSetting("download_speed_limit", c.limit);
        manager->SetDownloadSpeedLimitEnabled(c.enabled);
        EXPECT_EQ(manager->CountActiveDownloads(), c.running);
        EXPECT_EQ(manager->DownloadSpeedShare(), c.share);
        EXPECT_EQ(manager->EffectiveDownloadLimit(), c.share ? QString(c.limit).toInt() : 0);
        EXPECT_EQ(manager->DownloadPacing().carry, c.share ? 0 : 250);
    }
}

TEST_F(HousekeepingTest, SpeedSharesFollowTheRunningSet)
{
    manager->SetDownloadSpeedLimit(90);
    EXPECT_EQ(GlobalSetting("download_speed_limit"), "90");
    EXPECT_EQ(manager->DownloadSpeedShare(), 0); // stored, not applied while disabled
    manager->SetDownloadSpeedLimitEnabled(true);
    EXPECT_EQ(GlobalSetting("download_speed_limit_enabled"), "yes");
    EXPECT_EQ(manager->DownloadSpeedShare(), 90);

    const Item a = Add("bob", "Music", "a.mp3", 100000);
    const Item b = Add("bob", "Music", "b.mp3", 100000);
    const Item c = Add("bob", "Music", "c.mp3", 100000);
    ASSERT_NE(Run(a, 1), nullptr);
    ASSERT_NE(Run(b, 2), nullptr);
    EXPECT_EQ(manager->DownloadSpeedShare(), 45);
    manager->SetDownloadStatus(c, "downloading");
    EXPECT_EQ(manager->DownloadSpeedShare(), 30);
    manager->PauseDownload(c); // leaves the running set without a recompute
    EXPECT_EQ(manager->DownloadSpeedShare(), 30);
    manager->RemoveDownload(b); // a running one: the others gain at once
    EXPECT_EQ(manager->DownloadSpeedShare(), 90);
    manager->SetDownloadStatus(a, "complete");
    EXPECT_EQ(manager->CountActiveDownloads(), 0);
    EXPECT_EQ(manager->DownloadSpeedShare(), 90);

    // A loaded queue starts with its shares computed.
    manager->SetDownloadStatus(Add("bob", "Music", "d.mp3"), "downloading");
    manager->DownloadPacing().share = 0;
    manager->OnDataLoaded();
    EXPECT_EQ(manager->DownloadSpeedShare(), 90);
}

TEST_F(HousekeepingTest, ExcludedExtensionsAreEndingsOfTheWholeName)
{
    EXPECT_FALSE(TransferQueueManager::IsExcludedDownloadExtension("desktop.ini"));
    store["excluded_download_extension"][".ini"];
    store["excluded_download_extension"]["db"];
    const struct {
        const char* name;
        bool excluded;
    } cases[] = {
        {"desktop.ini", true}, {"SETUP.INI", true}, {"ini.txt", false}, {"mini", false},
        {"Thumbs.db", true},   {"adb", true},       {"a.mp3", false},   {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransferQueueManager::IsExcludedDownloadExtension(c.name), c.excluded) << c.name;
}

} // namespace
