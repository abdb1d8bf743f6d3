// The transfer queue's model, lifecycle and the file connections it binds to
// its entries, down to the move into the complete folder.
#include "qtclient/transfers/transferqueuemanager.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/downloadpaths.h"
#include "qtclient/transfers/tests/transfertestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

using transfertest::Pattern;
using transfertest::ReadFile;
using transfertest::SocketPair;
using transfertest::WaitUntil;
using transfertest::WriteFile;

namespace {

// Each test gets a fresh store and temporary folder; the manager exists only after StartManager,
// so a test can first store settings the manager must find when it starts.
class TransferQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Setting types are declared before anything reads or writes a global setting.
        DeclareSettingTypes(store);
        // Types of the server connection and the shares that the queue relates to.
        store.CreateType("user", TypeKind::Entity, true);
        store.CreateType("file_size", TypeKind::Value, true);
        Type& file = store.CreateType("shared_file", TypeKind::Link, true);
        file.Relate(store.CreateType("shared_file_folder", TypeKind::Link, true), 1, 0);
        file.Relate(store.CreateType("shared_file_name", TypeKind::Link, true), 1, 0);
        file.Relate(store.CreateType("shared_file_size", TypeKind::Value, true), 1, 0);
    }

    // Deferred deletes are flushed before the manager goes, so objects it queued with deleteLater
    // are gone while it still exists, and again after, for any queued while it was being
    // destroyed; nothing then lingers into the next test.
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Without a download folder the manager starts with none stored, which lets FirstStartDefaults
    // see the default that OnNoData writes.
    void StartManager(bool withDownloadFolder = true)
    {
        if (withDownloadFolder)
            SetGlobalSetting("download_folder", dir.path());
        manager = std::make_unique<TransferQueueManager>();
    }

    // The token is stored as remote_transfer_req; OnFileConnection binds a socket only when both
    // user and token match, as ConnectionForNoKnownDownloadIsClosed shows.
    Item Download(const char* user, const QByteArray& remoteFolder, const char* file, qint64 size, uint token)
    {
        Item entry = store["download_entry"].NewItem();
        entry.Relate(store["user"][user]);
        entry.Relate(store["remote_folder"][ItemKey(remoteFolder)]);
        entry.Relate(store["file_name"][file]);
        entry.Relate(store["file_size"][ItemKey::FromInt64(size)]);
        entry.Relate(store["remote_transfer_req"][ItemKey::FromUInt(token)]);
        manager->SetDownloadStatus(entry, "queued");
        return entry;
    }

    QString Status(const Item& entry, const char* type = "download_entry_status")
    {
        return entry.Get(type).toQString();
    }

    // Plays the uploader on the far end of a file connection the manager took.
    static void ServeFile(QTcpSocket* socket, const QByteArray& content)
    {
        // The downloader opens with an 8-byte little-endian offset; only the content from that
        // offset on is sent, so a resumed download gets just the part it lacks.
        ASSERT_TRUE(WaitUntil([&] { return socket->bytesAvailable() >= 8; }));
        const QByteArray offset = socket->read(8);
        const qint64 from = qFromLittleEndian<qint64>(reinterpret_cast<const uchar*>(offset.constData()));
        socket->write(content.mid(int(from)));
    }

    ScopedDataStore store;
    QTemporaryDir dir;
    // Reset in TearDown between the two flushes; as the last member it would in any case go before
    // the store and the folder.
    std::unique_ptr<TransferQueueManager> manager;
};

TEST_F(TransferQueueTest, FirstStartDefaults)
{
    StartManager(false);
    // A load followed by the no-data signal is the first-start path that writes the defaults
    // checked below.
    manager->OnDataLoaded();
    manager->OnNoData();
    EXPECT_EQ(GlobalSetting("download_folder"),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Marlpine Downloads");
    EXPECT_EQ(GlobalSetting("transfer_order_counter"), "1");
    EXPECT_EQ(GlobalSetting("transfer_req_counter"), "1");
    EXPECT_EQ(GlobalSetting("upload_slots"), "1");
    EXPECT_EQ(GlobalSetting("max_queued_uploads_per_user"), "200");
    EXPECT_TRUE(store["excluded_download_extension"].FindItem(".ini"));

    // Every status item the store holds for either entry type is tried, prefixed d: or u:, then
    // sorted so the comparison does not depend on store order; only downloading counts as active
    // on the download side.
    QStringList active;
    for (const char* type : {"download_entry_status", "upload_entry_status"}) {
        for (const Item& status : store[type].AllItems()) {
            if (TransferQueueManager::IsActiveStatus(status))
                active << QString(type).left(1) + ":" + status.toQString();
        }
    }
    active.sort();
    EXPECT_EQ(active,
              QStringList({"d:downloading", "u:connecting", "u:requesting", "u:uploading", "u:waiting for offset"}));
}

TEST_F(TransferQueueTest, LoadedQueueComesBackRunnable)
{
    // Stored before the manager starts, so the defaults written on start must leave it as it is.
    SetGlobalSetting("transfer_order_counter", "42"); // a stored counter survives the defaults
    StartManager();
    EXPECT_EQ(GlobalSetting("transfer_order_counter"), "42");

    // Loading turns downloading, aborted, denied and status-less entries back into queued;
    // complete and paused are kept.
    const struct {
        const char* stored;
        const char* loaded;
    } statuses[] = {{"downloading", "queued"}, {"aborted", "queued"}, {"denied", "queued"}, {"", "queued"},
                    {"complete", "complete"},  {"paused", "paused"}};
    std::vector<Item> entries;
    for (const auto& s : statuses) {
        Item entry = store["download_entry"].NewItem();
        if (*s.stored)
            entry.Relate(store["download_entry_status"][s.stored]);
        entries.push_back(entry);
    }
    // Values below a floor are raised to it and unreadable ones replaced: upload slots 0 becomes
    // 1, 5 queued uploads per user becomes 10, 20 MB becomes 50, while 3 and 64 stand.
    const struct {
        const char* key;
        const char* stored;
        const char* loaded;
    } settings[] = {{"upload_slots", "0", "1"},
                    {"upload_slots", "3", "3"},
                    {"max_queued_uploads_per_user", "5", "10"},
                    {"max_queued_uploads_per_user", "junk", "10"},
                    {"max_queued_mb_per_user", "20", "50"},
                    {"max_queued_mb_per_user", "64", "64"}};
    // OnDataLoaded runs once per setting, and each run must emit TransfersLoaded exactly once.
    for (const auto& s : settings) {
        SCOPED_TRACE(std::string(s.key) + "=" + s.stored);
        SetGlobalSetting(s.key, s.stored);
        transfertest::Spy<> loaded(manager.get(), &TransferQueueManager::TransfersLoaded);
        manager->OnDataLoaded();
        EXPECT_EQ(loaded.count(), 1);
        EXPECT_EQ(GlobalSetting(s.key), s.loaded);
    }
    // The entries made before the six loads are checked only at the end, so repeated loads must
    // leave each converted status in place.
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(Status(entries[i]), statuses[i].loaded) << statuses[i].stored;
}

TEST_F(TransferQueueTest, TokenBelongsToOneEntryAtATime)
{
    StartManager();
    Item first = store["download_entry"].NewItem();
    Item second = store["download_entry"].NewItem();
    // One transfer_req item is related to two entries: relating it to the second takes it from the
    // first, so a token leads to only one entry.
    Item token = store["transfer_req"]["17"];
    first.Relate(token);
    second.Relate(token);
    EXPECT_FALSE(first.Has("transfer_req"));
    EXPECT_EQ(second.Get("transfer_req"), token);
}

TEST_F(TransferQueueTest, ResumedDownloadMovesIntoTheCompleteFolder)
{
    StartManager();
    const QByteArray content = Pattern(200000);
    Item entry = Download("bob", "Shared\\Music\\Album", "01.mp3", content.size(), 77);
    // Both paths come from the entry's own fields: user bob, remote folder Shared\Music\Album at
    // level 0, which keeps only Album.
    const QString incomplete = TransferQueueManager::DownloadFilePath(entry, false);
    const QString complete = TransferQueueManager::DownloadFilePath(entry, true);
    EXPECT_EQ(incomplete, dir.path() + "/downloading/bob/Album/01.mp3");
    // The first 70000 bytes already on disk make this a resumed download, so the check of the
    // complete file below depends on the offset ServeFile reads.
    ASSERT_TRUE(WriteFile(incomplete, content.left(70000)));
    // A sibling download of another user still in progress keeps its folder.
    ASSERT_TRUE(WriteFile(dir.path() + "/downloading/carol/x/part.bin", "partial"));

    transfertest::Spy<Item> progressed(manager.get(), &TransferQueueManager::DownloadProgressed);
    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    // User bob and token 77 match the entry, so it is downloading and holds a task before the call
    // returns.
    manager->OnFileConnection("bob", pair.far, 77);
    EXPECT_EQ(Status(entry), "downloading");
    EXPECT_TRUE(entry.Has("download_task"));
    ServeFile(pair.near, content);
    // Waiting for the status to leave downloading covers both the transfer and the move; the
    // checks below tell a finished move from a failed one.
    ASSERT_TRUE(WaitUntil([&] { return Status(entry) != "downloading"; }));

    EXPECT_EQ(Status(entry), "complete");
    EXPECT_TRUE(ReadFile(complete) == content);
    EXPECT_FALSE(QFile::exists(incomplete));
    // Bob's emptied folder under downloading is removed, while carol's folder with its partial
    // file is left.
    EXPECT_FALSE(QDir(dir.path() + "/downloading/bob").exists());
    EXPECT_TRUE(QFile::exists(dir.path() + "/downloading/carol/x/part.bin"));
    ASSERT_FALSE(progressed.isEmpty());
    EXPECT_EQ(std::get<0>(progressed.last()), entry);
    // write_position counts from the file's start, so it ends at the full 200000 though 70000
    // bytes were on disk before this connection.
    ASSERT_NE(TransferQueueManager::PositionValue(entry, "write_position"), nullptr);
    EXPECT_EQ(*TransferQueueManager::PositionValue(entry, "write_position"), content.size());
    // Closing the uploader's side lets the task end, after which its item leaves the entry.
    delete pair.near;

    // The task's item goes with the task; the live values stay until the
    // entry is removed and the garbage collected.
    ASSERT_TRUE(WaitUntil([&] { return !entry.Has("download_task"); }));
    // The live values outlast both the task and the entry's removal; only CollectGarbage clears
    // write_position, bytes_per_second and last_receipt_time.
    EXPECT_EQ(store["write_position"].ItemCount(), 1);
    entry.Remove();
    EXPECT_EQ(store["write_position"].ItemCount(), 1);
    store.CollectGarbage();
    EXPECT_EQ(store["write_position"].ItemCount(), 0);
    EXPECT_EQ(store["bytes_per_second"].ItemCount(), 0);
    EXPECT_EQ(store["last_receipt_time"].ItemCount(), 0);
}

TEST_F(TransferQueueTest, FinishedFileNeverReplacesOneOfTheSameName)
{
    StartManager();
    const QByteArray content = Pattern(5000);
    Item entry = Download("bob", "Album", "01.mp3", content.size(), 5);
    const QString complete = TransferQueueManager::DownloadFilePath(entry, true);
    // An earlier file already holds the complete path.
    ASSERT_TRUE(WriteFile(complete, "an earlier download"));

    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    manager->OnFileConnection("bob", pair.far, 5);
    ServeFile(pair.near, content);
    ASSERT_TRUE(WaitUntil([&] { return Status(entry) != "downloading"; }));
    EXPECT_EQ(Status(entry), "complete");
    // The earlier file is untouched and the new one takes the next free name, 01 (1).mp3, the same
    // naming FreePathLike uses.
    EXPECT_EQ(ReadFile(complete), QByteArray("an earlier download"));
    EXPECT_TRUE(ReadFile(dir.path() + "/complete/bob/Album/01 (1).mp3") == content);
    delete pair.near;
}

TEST_F(TransferQueueTest, FailedMoveIsNotReportedComplete)
{
    StartManager();
    const QByteArray content = Pattern(3000);
    Item entry = Download("bob", "Album", "01.mp3", content.size(), 6);
    // A plain file where the complete folder should be: the move cannot succeed.
    ASSERT_TRUE(WriteFile(dir.path() + "/complete/bob", "in the way"));

    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    manager->OnFileConnection("bob", pair.far, 6);
    ServeFile(pair.near, content);
    ASSERT_TRUE(WaitUntil([&] { return Status(entry) != "downloading"; }));
    // A failed move ends the entry aborted, not complete, and the fully written file stays at its
    // incomplete path.
    EXPECT_EQ(Status(entry), "aborted");
    EXPECT_TRUE(ReadFile(TransferQueueManager::DownloadFilePath(entry, false)) == content);
    delete pair.near;
}

TEST_F(TransferQueueTest, ConnectionForNoKnownDownloadIsClosed)
{
    StartManager();
    Item entry = Download("bob", "Album", "01.mp3", 10, 6);
    // One try has the right user but token 7, the other the right token 6 but user mallory; each
    // socket must be closed and the queued entry left without a task.
    for (const auto& who : {std::make_pair("bob", 7u), std::make_pair("mallory", 6u)}) {
        SCOPED_TRACE(who.first);
        SocketPair pair;
        ASSERT_TRUE(pair.Open());
        manager->OnFileConnection(who.first, pair.far, who.second);
        ASSERT_TRUE(WaitUntil([&] { return pair.near->state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_EQ(Status(entry), "queued");
        EXPECT_FALSE(entry.Has("download_task"));
        delete pair.near;
    }
}

TEST_F(TransferQueueTest, AcceptedConnectionUploadsTheSharedFile)
{
    StartManager();
    const QByteArray content = Pattern(90000);
    ASSERT_TRUE(WriteFile(dir.path() + "/share/song.mp3", content));
    Item file = store["shared_file"].NewItem();
    file.Relate(store["shared_file_folder"][ItemKey(dir.path() + "/share")]);
    file.Relate(store["shared_file_name"]["song.mp3"]);
    file.Relate(store["shared_file_size"][ItemKey::FromInt64(content.size())]);
    Item upload = store["upload_entry"].NewItem();
    upload.Relate(store["user"]["bob"]);
    upload.Relate(file);
    // Token 4242 is what the uploader sends first on the connection.
    upload.Relate(store["transfer_req"]["4242"]);
    manager->SetUploadStatus(upload, "connecting");

    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    // The connection is matched to bob's connecting upload, whose status is uploading before the
    // call returns.
    manager->OnFileConnectionAccepted("bob", pair.near);
    EXPECT_EQ(Status(upload, "upload_entry_status"), "uploading");
    ASSERT_TRUE(WaitUntil([&] { return pair.far->bytesAvailable() >= 4; }));
    const QByteArray token = pair.far->read(4);
    EXPECT_EQ(qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(token.constData())), 4242u);
    // The downloader answers with an 8-byte little-endian offset of 1000, so 89000 of the 90000
    // bytes follow.
    uchar offset[8];
    qToLittleEndian<qint64>(1000, offset);
    pair.far->write(reinterpret_cast<const char*>(offset), 8);
    QByteArray received;
    // Data arrives in pieces, so it is gathered until all 89000 expected bytes are in.
    ASSERT_TRUE(WaitUntil([&] {
        received += pair.far->readAll();
        return received.size() >= content.size() - 1000;
    }));
    EXPECT_TRUE(received == content.mid(1000));
    // Closing the far side ends the upload; it is then complete and read_position stands at 90000,
    // counted from the file's start rather than from the offset.
    pair.far->close();
    ASSERT_TRUE(WaitUntil([&] { return Status(upload, "upload_entry_status") != "uploading"; }));
    EXPECT_EQ(Status(upload, "upload_entry_status"), "complete");
    EXPECT_EQ(*TransferQueueManager::PositionValue(upload, "read_position"), content.size());
    delete pair.far;

    // No entry waits for a connection now: a second one is dropped.
    SocketPair again;
    ASSERT_TRUE(again.Open());
    // A QPointer turns null once the socket is deleted, which is how the dropped connection is
    // seen.
    QPointer<QTcpSocket> dropped = again.near;
    manager->OnFileConnectionAccepted("bob", again.near);
    ASSERT_TRUE(WaitUntil([&] { return dropped.isNull(); }));
    delete again.far;
}

} // namespace
