// The download queue: adding downloads, the uploader's notices, the user's
// commands, files pushed to us and the uploader's transfer requests.
#include "qtclient/transfers/tests/transferdownloadfixture.h"

#include <QPointer>

using namespace downloadtest;
using transfertest::ReadFile;
using transfertest::WriteFile;

namespace {

using DownloadQueueTest = DownloadQueueFixture;

// Each case has its own user, so the cases share no state. A complete file of at least the
// announced 1000 bytes makes the entry complete on the spot. Such an entry is not added, the user
// is not tracked, and no place-in-line time is set. A 999-byte file is ignored and the entry is
// queued as usual.
TEST_F(DownloadQueueTest, AddingADownload)
{
    const struct {
        const char* name;
        bool online;
        bool paused;
        int bytesAlreadyComplete; // -1: no complete file
        const char* status;
        QStringList sent;
        bool added;
    } cases[] = {
        {"offline user", false, false, -1, "queued", {}, true},
        {"online user", true, false, -1, "queued", {"43 Music\\Album\\a.mp3"}, true},
        {"paused", true, true, -1, "paused", {}, true},
        {"already complete", true, false, 1000, "complete", {}, false},
        {"complete file larger", true, false, 1200, "complete", {}, false},
        {"complete file shorter", true, false, 999, "queued", {"43 Music\\Album\\a.mp3"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For example, "online user" becomes the user "online_user".
        const QString user = QString::fromLatin1(c.name).replace(' ', '_');
        if (c.online)
            SetOnline(user);
        if (c.bytesAlreadyComplete >= 0) {
            // Only the folder's last part, "Album", appears under complete/<user>.
            ASSERT_TRUE(
                WriteFile(dir.path() + "/complete/" + user + "/Album/a.mp3", QByteArray(c.bytesAlreadyComplete, 'x')));
        }
        // Made fresh for each case, just before Add, so it counts only that case's add.
        transfertest::Spy<Item> added(manager.get(), &TransferQueueManager::DownloadAdded);

        const Item download = Add(user, "Music\\Album", "a.mp3", 1000, c.paused);

        EXPECT_EQ(Status(download), c.status);
        EXPECT_EQ(TakeSent(user), c.sent);
        EXPECT_EQ(added.count(), c.added ? 1 : 0);
        EXPECT_EQ(User(user).Has("is_tracked"), c.added);
        // An added entry that is not paused plans a place-in-line request 10 seconds ahead. Adding
        // never sets last_queue_request_time.
        EXPECT_EQ(Text(User(user), "next_place_in_line_request_time"), c.added && !c.paused ? NowPlus(10) : QString());
        EXPECT_FALSE(User(user).Has("last_queue_request_time"));
        EXPECT_EQ(manager->FindDownload(user, "a.mp3", "Music\\Album"), download);
    }
}

// With the counter at 7, the two adds get order numbers 7 and 8 and leave the counter at 9.
TEST_F(DownloadQueueTest, AddingAgainReturnsTheEntryUnchanged)
{
    SetOnline("bob");
    SetGlobalSetting("transfer_order_counter", "7");
    const Item first = Add("bob", "Music", "a.mp3", 1000);
    const Item second = Add("bob", "Music", "b.mp3", 2000);
    EXPECT_EQ(Text(first, "download_order"), "7");
    EXPECT_EQ(Text(second, "download_order"), "8");
    EXPECT_EQ(GlobalSetting("transfer_order_counter"), "9");
    manager->PauseDownload(first);
    // Discards the requests sent by the two adds.
    TakeSent("bob");

    transfertest::Spy<Item> added(manager.get(), &TransferQueueManager::DownloadAdded);
    // The second add has a different size, single flag, save level and subfolder, and is not
    // paused. All of these are ignored: the same item comes back paused, with its old size and
    // order number. No signal is sent, no message is sent, and the counter does not move.
    EXPECT_EQ(manager->AddDownload("bob", "a.mp3", "Music", 5555, true, 3, "x", false), first);
    EXPECT_EQ(Status(first), "paused");
    EXPECT_EQ(Text(first, "file_size"), "1000");
    EXPECT_EQ(Text(first, "download_order"), "7");
    EXPECT_FALSE(first.Has("single_download"));
    EXPECT_TRUE(added.isEmpty());
    EXPECT_TRUE(TakeSent("bob").isEmpty());
    EXPECT_EQ(GlobalSetting("transfer_order_counter"), "9");
}

TEST_F(DownloadQueueTest, FolderDownloadKeepsItsOptions)
{
    // This setting makes a single download go straight under complete/<user>, with no folder of
    // its own.
    SetGlobalSetting("dont_create_subfolders_for_single_downloads", "yes");
    const Item tree =
        manager->AddDownload("bob", "01.mp3", "Shared\\Music\\Artist\\Album", 10, false, 1, "Best of", false);
    const Item single = manager->AddDownload("bob", "02.mp3", "Shared\\Music", 10, true, 0, "", false);
    EXPECT_EQ(Text(tree, "subfolder_save_level"), "1");
    EXPECT_EQ(Text(tree, "local_subfolder"), "Best of");
    EXPECT_FALSE(single.Has("local_subfolder"));
    EXPECT_TRUE(single.Has("single_download"));
    // With true, the path is the one under complete/. The local subfolder "Best of" comes before
    // the kept part of the remote folder.
    EXPECT_EQ(TransferQueueManager::DownloadFilePath(tree, true), dir.path() + "/complete/bob/Best of/Album/01.mp3");
    EXPECT_EQ(TransferQueueManager::DownloadFilePath(single, true), dir.path() + "/complete/bob/02.mp3");
}

// An empty file needs no transfer, but a peer may announce size 0 for any
// name: an existing file is never emptied, and no name leaves the folder.
TEST_F(DownloadQueueTest, ZeroSizeDownloadCreatesButNeverTruncates)
{
    // This file already exists and must survive a zero-size add of the same name.
    ASSERT_TRUE(WriteFile(dir.path() + "/complete/bob/Album/kept.txt", "earlier download"));
    QDir().mkpath(dir.path() + "/complete/bob/Album");
    // Zero-size files are only made in a folder that already exists. That is why "new.txt" in the
    // missing folder is not made, and why "_" is created here for the ".." cases.
    QDir().mkpath(dir.path() + "/complete/bob/_");
    const struct {
        const char* folder;
        const char* name;
        const char* expectedFile; // relative to the download folder; empty: none made
    } cases[] = {
        {"Music\\Album", "kept.txt", ""},
        {"Music\\Album", "new.txt", "complete/bob/Album/new.txt"},
        {"Music\\Missing", "new.txt", ""},
        {"..\\..", "..", "complete/bob/_/_"},
        {"x\\..", "escape.txt", "complete/bob/_/escape.txt"},
    };
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.name);
        const Item download = Add("bob", c.folder, c.name, 0);
        EXPECT_EQ(Status(download), "complete");
        if (*c.expectedFile) {
            const QFileInfo made(dir.path() + "/" + c.expectedFile);
            EXPECT_TRUE(made.exists());
            EXPECT_EQ(made.size(), 0);
        }
    }
    EXPECT_EQ(ReadFile(dir.path() + "/complete/bob/Album/kept.txt"), QByteArray("earlier download"));
    EXPECT_FALSE(QDir(dir.path() + "/complete/bob/Missing").exists());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(TakeSent("bob").isEmpty());
    // A zero-size entry is complete at once: no request is sent and the user is never tracked.
    EXPECT_FALSE(User("bob").Has("is_tracked"));
}

TEST_F(DownloadQueueTest, PlaceInLineFindsTheDownloadByItsRemotePath)
{
    const Item download = Add("bob", "Music\\Album", "01.mp3");
    const struct {
        const char* user;
        const char* path;
        int place;
        const char* stored;
    } cases[] = {
        {"bob", "Music\\Album\\01.mp3", 4, "4"},   {"bob", "Music\\Album\\02.mp3", 9, "4"},
        {"bob", "Music/Album/01.mp3", 9, "4"}, // the folder as we asked for it, separators included
        {"carol", "Music\\Album\\01.mp3", 9, "4"}, {"bob", "Music\\Album\\01.mp3", 2, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        manager->OnDownloadPlaceInLine(c.user, c.path, c.place);
        EXPECT_EQ(Text(download, "place_in_line"), c.stored);
    }
    // A notice from an unknown user does not create that user.
    EXPECT_FALSE(store["user"].FindItem("carol"));
}

TEST_F(DownloadQueueTest, DenialForAQueueLimitKeepsTheDownloadQueued)
{
    const struct {
        const char* reason;
        const char* status;
        const char* denialReason;
        const char* logged;
    } cases[] = {
        {"Too many files", "queued", "", "Download found, too many files, marking as queued."},
        {"TOO MANY MEGABYTES", "queued", "", "Download found, too many files, marking as queued."},
        {"too many Megabytes", "queued", "", "Download found, too many files, marking as queued."},
        {"File not shared.", "denied", "File not shared.", "Download found, marking as denied."},
        {"Too many files!", "denied", "Too many files!", "Download found, marking as denied."},
        {"Pending shutdown.", "denied", "Pending shutdown.", "Download found, marking as denied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The reason doubles as the file name, so each case has its own entry.
        const Item download = Add("bob", "Music", c.reason);
        // Starts from aborted, so a move back to queued can be seen.
        manager->SetDownloadStatus(download, "aborted");
        log.lines.clear();
        manager->OnUploadDeniedNotification("bob", std::string("Music\\") + c.reason, c.reason);
        EXPECT_EQ(Status(download), c.status);
        // A queue-limit denial stores no reason; a plain denial stores the uploader's text.
        EXPECT_EQ(Text(download, "denial_reason"), c.denialReason);
        EXPECT_EQ(log.lines,
                  QStringList({QStringLiteral("Transfer Queue: Received peer notification from bob that upload of "
                                              "Music\\%1 was denied, reason: %1")
                                   .arg(c.reason),
                               QStringLiteral("Transfer Queue: ") + c.logged}));
    }
    log.lines.clear();
    // A notice for a file that was never queued is only logged; nothing is sent back.
    manager->OnUploadDeniedNotification("bob", "Music\\unknown.mp3", "File not shared.");
    EXPECT_TRUE(log.Has("Transfer Queue: Download not found."));
    EXPECT_TRUE(TakeSent("bob").isEmpty());
}

// Whatever the uploader says of a file, the user's pause and a finished
// download stand.
TEST_F(DownloadQueueTest, DenialNoticesLeaveCompleteAndPausedDownloadsAlone)
{
    for (const char* status : {"complete", "paused"}) {
        for (const char* reason : {"Too many files", "File not shared."}) {
            SCOPED_TRACE(std::string(status) + " / " + reason);
            const Item download = Add("bob", "Music", std::string(status) + reason + ".mp3");
            // A pause goes through the manager's own command, while complete is set directly.
            if (QByteArray(status) == "paused")
                manager->PauseDownload(download);
            else
                manager->SetDownloadStatus(download, status);
            manager->OnUploadDeniedNotification("bob", "Music\\" + std::string(status) + reason + ".mp3", reason);
            EXPECT_EQ(Status(download), status);
            EXPECT_FALSE(download.Has("denial_reason"));
        }
    }
}

TEST_F(DownloadQueueTest, UploadFailedNoticesRequeueThreeTimesPerFiveMinutes)
{
    SetOnline("bob");
    const Item download = Add("bob", "Music", "a.mp3");
    TakeSent("bob");
    for (int notice = 1; notice <= 4; ++notice) {
        SCOPED_TRACE(notice);
        // Each notice comes 10 seconds after the one before, all within five minutes.
        now = now.addSecs(10);
        log.lines.clear();
        manager->OnUploadFailedNotification("bob", "Music\\a.mp3");
        // The first three notices each send a new queue request, count one more retry and stamp
        // last_queue_request_time with now. The fourth is denied: the count stays at 3 and the
        // time stays at the previous notice, 10 seconds back.
        const bool requeued = notice <= 3;
        EXPECT_EQ(TakeSent("bob"), requeued ? QStringList{"43 Music\\a.mp3"} : QStringList{});
        EXPECT_EQ(log.Has("Transfer Queue: Requeue denied."), !requeued);
        EXPECT_EQ(log.Has("Transfer Queue: User bob appears to still be online, re-queueing Music\\a.mp3"), requeued);
        EXPECT_EQ(Text(download, "download_retry_count"), QString::number(std::min(notice, 3)));
        EXPECT_EQ(Text(User("bob"), "last_queue_request_time"), NowPlus(requeued ? 0 : -10));
        EXPECT_EQ(Status(download), "queued");
    }

    // The five-minute pass clears the retry count.
    manager->EveryFiveMinutes();
    EXPECT_FALSE(download.Has("download_retry_count"));
    User("bob").ClearRelated("is_online");
    log.lines.clear();
    // For an offline user the notice sends nothing, yet still counts a retry, so the count goes
    // from empty to 1.
    manager->OnUploadFailedNotification("bob", "Music\\a.mp3");
    EXPECT_TRUE(log.Has("Transfer Queue: User bob offline, not re-queueing Music\\a.mp3"));
    EXPECT_TRUE(TakeSent("bob").isEmpty());
    EXPECT_EQ(Text(download, "download_retry_count"), "1");

    log.lines.clear();
    manager->OnUploadFailedNotification("bob", "Music\\b.mp3");
    // A notice for an unknown file logs exactly these two lines.
    EXPECT_EQ(log.lines, QStringList({"Transfer Queue: Received peer notification from bob that upload of "
                                      "Music\\b.mp3 failed",
                                      "Transfer Queue: Download not found."}));
}

TEST_F(DownloadQueueTest, PauseResumeRetryAndRemove)
{
    SetOnline("bob");
    const Item download = Add("bob", "Music", "a.mp3", 100);
    TakeSent("bob");
    const QString completePath = TransferQueueManager::DownloadFilePath(download, true);

    // Each step: the command, the status before it, then what follows.
    const struct {
        const char* step;
        const char* before;
        std::function<void()> command;
        const char* after;
        QStringList sent;
    } steps[] = {
        {"resume a queued one", "queued", [&] { manager->ResumeDownload(download); }, "queued", {}},
        {"pause", "queued", [&] { manager->PauseDownload(download); }, "paused", {}},
        {"retry a paused one", "paused", [&] { manager->QueueDownload(download); }, "paused", {}},
        {"resume", "paused", [&] { manager->ResumeDownload(download); }, "queued", {"43 Music\\a.mp3"}},
        {"retry a denied one", "denied", [&] { manager->QueueDownload(download); }, "queued", {"43 Music\\a.mp3"}},
        {"retry an aborted one", "aborted", [&] { manager->QueueDownload(download); }, "queued", {"43 Music\\a.mp3"}},
        {"retry a running one", "downloading", [&] { manager->QueueDownload(download); }, "downloading", {}},
        {"retry once the file is there",
         "aborted",
         [&] {
             WriteFile(completePath, QByteArray(100, 'x'));
             manager->QueueDownload(download);
         },
         "complete",
         {}},
        {"pause a complete one", "complete", [&] { manager->PauseDownload(download); }, "complete", {}},
        {"retry a complete one", "complete", [&] { manager->QueueDownload(download); }, "complete", {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        manager->SetDownloadStatus(download, s.before);
        s.command();
        EXPECT_EQ(Status(download), s.after);
        EXPECT_EQ(TakeSent("bob"), s.sent);
    }

    // A resumed download of an offline user waits for the user.
    QFile::remove(completePath);
    User("bob").ClearRelated("is_online");
    manager->SetDownloadStatus(download, "paused");
    manager->ResumeDownload(download);
    EXPECT_EQ(Status(download), "queued");
    EXPECT_TRUE(TakeSent("bob").isEmpty());

    // Removing an entry that is not running sends nothing.
    manager->RemoveDownload(download);
    EXPECT_FALSE(manager->FindDownload("bob", "a.mp3", "Music"));
    EXPECT_TRUE(TakeSent("bob").isEmpty());
}

TEST_F(DownloadQueueTest, PausingOrRemovingARunningDownloadEndsItsTransfer)
{
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "remove" : "pause");
        // Each pass uses its own file and token, so the two transfers never share an entry.
        const Item download = Add("bob", "Music", remove ? "r.mp3" : "p.mp3", 100000);
        QTcpSocket* uploader = Run(download, remove ? 2 : 1);
        ASSERT_NE(uploader, nullptr);
        ASSERT_EQ(Status(download), "downloading");
        // A guarded pointer, so a task that is already deleted reads as null instead of dangling.
        QPointer<DownloadTask> task = TaskOf(download);
        ASSERT_TRUE(task);
        if (remove)
            manager->RemoveDownload(download);
        else
            manager->PauseDownload(download);
        // After a pause or a remove, the task is either stopped or already gone, and the
        // uploader's end sees the connection closed.
        EXPECT_TRUE(task.isNull() || task->IsStopped());
        ASSERT_TRUE(WaitUntil([&] { return uploader->state() == QAbstractSocket::UnconnectedState; }));
        if (!remove) {
            EXPECT_EQ(Status(download), "paused");
        }
    }
    EXPECT_TRUE(TakeSent("bob").isEmpty());
}

TEST_F(DownloadQueueTest, UserComingOnlineRequeuesWaitingDownloadsInOrder)
{
    const struct {
        const char* name;
        const char* status;
        bool requested;
    } downloads[] = {
        {"1.mp3", "aborted", true}, {"2.mp3", "denied", false},   {"3.mp3", "queued", true},
        {"4.mp3", "paused", false}, {"5.mp3", "complete", false}, {"6.mp3", "queued", true},
    };
    // Added in reverse, so the order numbers run against the store's order.
    std::map<std::string, Item> entries;
    // Added from the last case to the first, then each entry gets order number 10 + i. As a result
    // "1.mp3" has the lowest order number although it was added last.
    for (int i = int(std::size(downloads)) - 1; i >= 0; --i) {
        const Item download = Add("bob", "Music", downloads[i].name);
        download.Relate(store["download_order"][ItemKey(10 + i)]);
        manager->SetDownloadStatus(download, downloads[i].status);
        entries[downloads[i].name] = download;
    }
    const Item other = Add("carol", "Music", "7.mp3");

    // Marking the user online is the whole trigger. Only the aborted and queued entries are asked
    // for again, in order-number order. The aborted one becomes queued, and the other user's entry
    // is left alone.
    SetOnline("bob");

    QStringList expected;
    for (const auto& d : downloads) {
        if (d.requested)
            expected << QStringLiteral("43 Music\\%1").arg(d.name);
        EXPECT_EQ(Status(entries[d.name]), d.requested ? "queued" : d.status) << d.name;
    }
    EXPECT_EQ(TakeSent("bob"), expected);
    EXPECT_TRUE(TakeSent("carol").isEmpty());
    EXPECT_EQ(Status(other), "queued");
    EXPECT_TRUE(log.Has("Transfer Queue: User bob went online"));
    EXPECT_TRUE(log.Has("Transfer Queue: Requeueing downloads from user bob"));
    EXPECT_EQ(Text(User("bob"), "last_queue_request_time"), NowPlus(0));
    // Coming online plans the place-in-line request 30 seconds ahead, while an add plans it 10
    // seconds ahead.
    EXPECT_EQ(Text(User("bob"), "next_place_in_line_request_time"), NowPlus(30));
}

TEST_F(DownloadQueueTest, PlaceInLineRequestCarriesTheDecodedPath)
{
    // The folder and name are UTF-8 bytes. The request carries folder and name joined by a
    // backslash, and Describe reads it back with fromUtf8.
    const Item download = Add("bob", "Music\\\xc3\x89t\xc3\xa9", "caf\xc3\xa9.mp3");
    manager->RequestPlaceInLine(download);
    EXPECT_EQ(TakeSent("bob"), QStringList{QString::fromUtf8("51 Music\\\xc3\x89t\xc3\xa9\\caf\xc3\xa9.mp3")});
    // The log names only the file, not its folder.
    EXPECT_TRUE(log.Has(QString::fromUtf8("Transfer Queue: Requesting place in line for download of "
                                          "caf\xc3\xa9.mp3 from bob")));
}

TEST_F(DownloadQueueTest, FilesOfferedUnaskedOnlyFromAcceptedUsers)
{
    AcceptUploadsFrom("friend");
    SetOnline("friend");
    SetOnline("stranger");
    // A user who is not on the user list cannot push a file: no entry is made and nothing is sent.
    manager->OnQueueDownloadRequested("stranger", "Docs\\x.pdf", 50);
    EXPECT_FALSE(manager->FindDownload("stranger", "x.pdf", "Docs"));
    EXPECT_TRUE(TakeSent("stranger").isEmpty());

    // The remote path is split at its last backslash into the folder "Docs\\Sub" and the name. The
    // entry gets save level 0, is not single, and a queue request goes out at once because the
    // user is online.
    manager->OnQueueDownloadRequested("friend", "Docs\\Sub\\x.pdf", 50);
    const Item download = manager->FindDownload("friend", "x.pdf", "Docs\\Sub");
    ASSERT_TRUE(download);
    EXPECT_EQ(Status(download), "queued");
    EXPECT_EQ(Text(download, "file_size"), "50");
    EXPECT_EQ(Text(download, "subfolder_save_level"), "0");
    EXPECT_FALSE(download.Has("single_download"));
    EXPECT_EQ(TakeSent("friend"), QStringList{"43 Docs\\Sub\\x.pdf"});
}

// --- the uploader's transfer requests --------------------------------------------------

TEST_F(DownloadQueueTest, TransferRequestsForOurDownloads)
{
    const struct {
        const char* status;
        const char* answer;
        const char* after;
        const char* logged;
    } cases[] = {
        {"queued", "41 5 allowed", "queued", "Accepted"},
        {"denied", "41 5 allowed", "denied", "Accepted"},
        {"aborted", "41 5 allowed", "aborted", "Accepted"},
        {"complete", "41 5 denied Complete", "complete", "Denied, Complete"},
        {"paused", "41 5 denied Cancelled", "paused", "Denied, Paused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const Item download = Add("bob", "Music", c.status, 1000);
        manager->SetDownloadStatus(download, c.status);
        log.lines.clear();
        manager->OnFileTransferRequest("bob", 1, 5, std::string("Music\\") + c.status, 999);
        EXPECT_EQ(TakeSent("bob"), QStringList{c.answer});
        EXPECT_EQ(Status(download), c.after);
        EXPECT_EQ(Text(download, "file_size"), "1000");
        EXPECT_EQ(Text(download, "remote_transfer_req"), QString(c.logged) == "Accepted" ? "5" : "");
        EXPECT_EQ(log.lines, QStringList({QStringLiteral("Transfer Queue: Received upload request from bob for file "
                                                         "Music\\%1, req 5")
                                              .arg(c.status),
                                          QStringLiteral("Transfer Queue: ") + c.logged}));
        // Clears the token, so each case starts with no entry holding 5.
        download.ClearRelated("remote_transfer_req");
    }
}

TEST_F(DownloadQueueTest, TransferRequestsForFilesWeNeverQueued)
{
    AcceptUploadsFrom("friend");
    SetGlobalSetting("transfer_order_counter", "20");

    // A request from a user who is not on the user list, for a file never queued, is denied and
    // leaves no entry.
    manager->OnFileTransferRequest("stranger", 1, 8, "Docs\\x.pdf", 50);
    EXPECT_EQ(TakeSent("stranger"), QStringList{"41 8 denied Cancelled"});
    EXPECT_FALSE(manager->FindDownload("stranger", "x.pdf", "Docs"));
    EXPECT_TRUE(log.Has("Transfer Queue: Denied, Cancelled"));

    transfertest::Spy<Item> added(manager.get(), &TransferQueueManager::DownloadAdded);
    // From an accepted user, the request itself creates a queued entry. The entry takes order
    // number 20 from the counter, which moves to 21, holds the token 8 and tracks the user. No
    // DownloadAdded signal is sent, unlike an add through AddDownload.
    manager->OnFileTransferRequest("friend", 1, 8, "Docs\\x.pdf", 50);
    EXPECT_EQ(TakeSent("friend"), QStringList{"41 8 allowed"});
    const Item download = manager->FindDownload("friend", "x.pdf", "Docs");
    ASSERT_TRUE(download);
    EXPECT_EQ(Status(download), "queued");
    EXPECT_EQ(Text(download, "file_size"), "50");
    EXPECT_EQ(Text(download, "subfolder_save_level"), "0");
    EXPECT_EQ(Text(download, "download_order"), "20");
    EXPECT_EQ(Text(download, "remote_transfer_req"), "8");
    EXPECT_EQ(GlobalSetting("transfer_order_counter"), "21");
    EXPECT_TRUE(User("friend").Has("is_tracked"));
    EXPECT_TRUE(added.isEmpty());
}

TEST_F(DownloadQueueTest, TransferRequestToDownloadFromUsIsQueuedAsAnUpload)
{
    // With 0 as the second argument, the request is answered "Queued" and handed to the upload
    // side. No download entry is made.
    manager->OnFileTransferRequest("bob", 0, 3, "@@abcde\\Music\\a.mp3", 0);
    // No share holds the file, so the upload queue refuses it in turn.
    EXPECT_EQ(TakeSent("bob"), QStringList({"41 3 denied Queued", "50 @@abcde\\Music\\a.mp3 File not shared."}));
    EXPECT_FALSE(manager->FindDownload("bob", "a.mp3", "@@abcde\\Music"));
}

TEST_F(DownloadQueueTest, ATokenNamesOneDownloadOfAUser)
{
    const Item first = Add("bob", "Music", "a.mp3");
    const Item second = Add("bob", "Music", "b.mp3");
    const Item carols = Add("carol", "Music", "a.mp3");
    // Carol's entry already holds token 7 before bob's requests arrive.
    carols.Relate(store["remote_transfer_req"]["7"]);

    manager->OnFileTransferRequest("bob", 1, 7, "Music\\a.mp3", 0);
    // A later token for the same file replaces the earlier one.
    manager->OnFileTransferRequest("bob", 1, 9, "Music\\a.mp3", 0);
    EXPECT_EQ(Text(first, "remote_transfer_req"), "9");
    // The same token for another of bob's files moves to that file and leaves the first without
    // one. Carol's 7 is untouched, so tokens are kept per user.
    manager->OnFileTransferRequest("bob", 1, 9, "Music\\b.mp3", 0);
    EXPECT_EQ(Text(second, "remote_transfer_req"), "9");
    EXPECT_FALSE(first.Has("remote_transfer_req"));
    EXPECT_EQ(Text(carols, "remote_transfer_req"), "7");
}

TEST_F(DownloadQueueTest, RepeatedRequestForARunningDownloadAbortsIt)
{
    const Item download = Add("bob", "Music", "a.mp3", 100000);
    QTcpSocket* uploader = Run(download, 4);
    ASSERT_NE(uploader, nullptr);
    ASSERT_EQ(Status(download), "downloading");
    QPointer<DownloadTask> task = TaskOf(download);

    // A new request for an entry that is already downloading stops the running task and marks the
    // entry aborted. The new token 6 is stored and the request is allowed, while the old
    // uploader's connection is closed.
    manager->OnFileTransferRequest("bob", 1, 6, "Music\\a.mp3", 100000);
    EXPECT_EQ(Status(download), "aborted");
    EXPECT_TRUE(task.isNull() || task->IsStopped());
    EXPECT_EQ(Text(download, "remote_transfer_req"), "6");
    EXPECT_TRUE(log.Has("Transfer Queue: Transfer is already downloading, cancelling..."));
    EXPECT_EQ(TakeSent("bob"), QStringList{"41 6 allowed"});
    ASSERT_TRUE(WaitUntil([&] { return uploader->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(DownloadQueueTest, ASecondConnectionForOneRequestReplacesTheFirst)
{
    const QByteArray content(200000, 'c');
    const Item download = Add("bob", "Music", "a.mp3", content.size());
    QTcpSocket* first = Run(download, 4);
    ASSERT_NE(first, nullptr);
    // The second connection uses the same token 4, and the first one is closed for it.
    QTcpSocket* second = Run(download, 4);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return first->state() == QAbstractSocket::UnconnectedState; }));
    // The manager first writes an 8-byte start offset. It is read off here before the content is
    // sent.
    ASSERT_TRUE(WaitUntil([&] { return second->bytesAvailable() >= 8; }));
    second->read(8);
    second->write(content);
    first->write(QByteArray(5000, 'x')); // goes nowhere
    ASSERT_TRUE(WaitUntil([&] { return Status(download) != "downloading"; }));
    EXPECT_EQ(Status(download), "complete");
    // The file holds exactly the 200000 bytes sent on the second connection, with nothing from the
    // first.
    EXPECT_TRUE(ReadFile(TransferQueueManager::DownloadFilePath(download, true)) == content);
}

// The uploader's token opens one transfer: once the download is complete,
// paused or removed, a file connection with that token is closed before a
// byte is asked for, and no second copy is started beside the first.
TEST_F(DownloadQueueTest, StaleTokenIsRefusedOnceTheDownloadIsCompletePausedOrRemoved)
{
    const QByteArray content(3000, 'd');
    const struct {
        const char* name;
        const char* status; // after the stale connection; empty: the entry is gone
    } cases[] = {{"complete", "complete"}, {"paused", "paused"}, {"removed", ""}};
    // Each case uses its own token: 21, 22, then 23.
    uint token = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++token;
        const std::string file = std::string(c.name) + ".bin";
        const Item download = Add("bob", "Music", file, content.size());
        manager->OnFileTransferRequest("bob", 1, token, "Music\\" + file, content.size());
        // The allowed answer is the last message handed to the peer layer for bob.
        ASSERT_EQ(TakeSent("bob").last(), QStringLiteral("41 %1 allowed").arg(token));
        if (QByteArray(c.name) == "complete") {
            SocketPair pair;
            ASSERT_TRUE(pair.Open());
            std::unique_ptr<QTcpSocket> uploader(pair.near);
            manager->OnFileConnection("bob", pair.far, token);
            ASSERT_TRUE(WaitUntil([&] { return uploader->bytesAvailable() >= 8; }));
            uploader->read(8);
            uploader->write(content);
            // The complete case first runs its transfer to the end on the same token.
            ASSERT_TRUE(WaitUntil([&] { return Status(download) != "downloading"; }));
            ASSERT_EQ(Status(download), "complete");
        } else if (QByteArray(c.name) == "paused") {
            manager->PauseDownload(download);
        } else {
            manager->RemoveDownload(download);
        }
        // Once the entry is complete or paused, it no longer holds the token. The removed entry
        // cannot be read, so it is not checked.
        if (*c.status) {
            EXPECT_FALSE(download.Has("remote_transfer_req"));
        }

        SocketPair stale;
        ASSERT_TRUE(stale.Open());
        std::unique_ptr<QTcpSocket> uploader(stale.near);
        manager->OnFileConnection("bob", stale.far, token);
        ASSERT_TRUE(WaitUntil([&] { return uploader->state() == QAbstractSocket::UnconnectedState; }));
        // The stale connection is closed without the 8-byte start offset ever being written to it.
        EXPECT_EQ(uploader->bytesAvailable(), 0) << "a start offset was asked for";
        if (*c.status) {
            EXPECT_EQ(Status(download), c.status);
        }
        // No partial file is made, and no numbered second copy appears beside the complete one.
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/downloading/bob/Music/" + QString::fromStdString(file)));
        EXPECT_TRUE(QDir(dir.path() + "/complete/bob/Music").entryList({"* (1).bin"}, QDir::Files).isEmpty());
    }
}

// A pushed file names its own folders; whatever they are, the bytes land
// inside the download folder.
TEST_F(DownloadQueueTest, PushedFileLandsInsideTheDownloadFolder)
{
    AcceptUploadsFrom("friend");
    const QByteArray content(3000, 'p');
    manager->OnFileTransferRequest("friend", 1, 12, "..\\..\\..\\x.txt", content.size());
    // The entry keeps the folder exactly as the uploader named it, ".." parts included.
    const Item download = manager->FindDownload("friend", "x.txt", "..\\..\\..");
    ASSERT_TRUE(download);

    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    std::unique_ptr<QTcpSocket> uploader(pair.near);
    manager->OnFileConnection("friend", pair.far, 12);
    // The status is already downloading when OnFileConnection returns, before any byte arrives.
    ASSERT_EQ(Status(download), "downloading");
    ASSERT_TRUE(WaitUntil([&] { return uploader->bytesAvailable() >= 8; }));
    uploader->read(8);
    uploader->write(content);
    ASSERT_TRUE(WaitUntil([&] { return Status(download) != "downloading"; }));
    EXPECT_EQ(Status(download), "complete");
    // Each ".." folder part is saved as "_", so the file lands under complete/friend/_/.
    EXPECT_EQ(ReadFile(dir.path() + "/complete/friend/_/x.txt"), content);
    // Only the two folders the manager made exist at the top of the download folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"complete", "downloading"}));
}

} // namespace
