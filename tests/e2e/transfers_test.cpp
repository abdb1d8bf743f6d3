// Two or three Qt clients, each in a driver program of its own, logged in at
// the local central server, one of them sharing files: the others find a
// file by searching, queue it, and receive it over a file connection into
// their complete folder; a connection dropped in the middle resumes from the
// bytes already written; a file that is not shared comes back refused with
// its reason; and with one upload slot a second downloader waits in the
// queue, is told his place, and is served once the first upload ends.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
// Uploads are slowed down by the uploader's speed limit only where a test
// needs a transfer to be still running; nothing waits for a timer.
#include "tests/e2e/drivertestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using e2e::Child;
using e2e::Content;
using e2e::Set;
using e2e::WaitForPositive;

// A file the sharer offers: where it lies under the shared root and its size.
struct OfferedFile {
    const char* name;
    int size;
};

// A file as a search result shows it to the others.
struct Found {
    QByteArray folder;
    qint64 size = 0;
};

class TransfersTest : public e2e::DriverTest {
protected:
    void TearDown() override
    {
        for (Child* driver : {&m_carol, &m_bob, &m_alice})
            EXPECT_TRUE(driver->Quit()) << driver->Transcript();
    }

    void Login(Child& driver, const QByteArray& user)
    {
        m_carolStarted = m_carolStarted || &driver == &m_carol;
        ASSERT_NO_FATAL_FAILURE(StartQtDriver(driver, user));
    }

    // alice shares a folder holding the files.
    void Share(std::initializer_list<OfferedFile> files)
    {
        const QString root = m_root.filePath("Offered");
        ASSERT_TRUE(QDir().mkpath(root));
        quint32 seed = 1;
        for (const OfferedFile& file : files) {
            QFile out(root + "/" + QString::fromUtf8(file.name));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            const QByteArray bytes = Content(file.size, seed++);
            ASSERT_EQ(out.write(bytes), bytes.size());
            m_content[file.name] = bytes;
        }
        m_alice.Tell("share " + root.toUtf8());
        ASSERT_TRUE(m_alice.WaitForExact("shared " + QByteArray::number(int(files.size())))) << m_alice.Transcript();
    }

    // The searcher's results from alice for the word, by file name.
    std::map<QByteArray, Found> Search(Child& searcher, const QByteArray& word)
    {
        std::map<QByteArray, Found> found;
        searcher.Tell("search " + word.toHex());
        const QList<QByteArray> sent = searcher.WaitForPrefix("searched ").split(' ');
        EXPECT_EQ(sent.size(), 3) << searcher.Transcript();
        if (sent.size() != 3)
            return found;
        const QByteArray batch = searcher.WaitForPrefix("search-result alice " + sent[1] + " ");
        const int count = batch.split(' ').value(3).toInt();
        EXPECT_GT(count, 0) << Transcripts();
        const QByteArray prefix = "search-result-file alice " + sent[1] + " ";
        for (int i = 0; i < count; ++i) {
            const QList<QByteArray> words = searcher.WaitForPrefix(prefix).mid(prefix.size()).split(' ');
            EXPECT_EQ(words.size(), 3) << searcher.Transcript();
            if (words.size() != 3)
                break;
            found[QByteArray::fromHex(words[1])] = {QByteArray::fromHex(words[0]), words[2].toLongLong()};
        }
        return found;
    }

    // The path by which alice knows the file: its folder, a backslash, its name.
    static QByteArray RemotePath(const Found& file, const QByteArray& name) { return file.folder + "\\" + name; }

    static QByteArray DownloadCommand(const Found& file, const QByteArray& name)
    {
        return "download alice " + file.folder.toHex() + " " + name.toHex() + " " + QByteArray::number(file.size);
    }

    // Waits for the downloader's finished file and compares it with what
    // alice shares under that name.
    void ExpectReceived(Child& downloader, const QByteArray& name)
    {
        ASSERT_TRUE(downloader.WaitForExact("download-status " + name.toHex() + " complete")) << Transcripts();
        const QByteArray path = QByteArray::fromHex(downloader.WaitForPrefix("download-complete ").mid(18));
        m_lastReceived = QString::fromUtf8(path);
        QFile file(QString::fromUtf8(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString() << "\n" << Transcripts();
        EXPECT_TRUE(path.contains("/complete/alice/")) << path.toStdString();
        EXPECT_TRUE(path.endsWith("/" + name)) << path.toStdString();
        // Moved out of the downloading folder, not copied.
        EXPECT_FALSE(QFile::exists(QString::fromUtf8(path).replace("/complete/", "/downloading/")));
        const QByteArray received = file.readAll();
        EXPECT_EQ(received.size(), m_content[name].size());
        EXPECT_TRUE(received == m_content[name]) << "the received bytes differ from the shared file";
    }

    std::string Transcripts()
    {
        return m_alice.Transcript() + m_bob.Transcript() + (m_carolStarted ? m_carol.Transcript() : std::string()) +
               m_server.Transcript();
    }

    Child m_alice{"qt-peer-driver alice"};
    Child m_bob{"qt-peer-driver bob"};
    Child m_carol{"qt-peer-driver carol"};
    bool m_carolStarted = false;
    // The path of the file ExpectReceived found last.
    QString m_lastReceived;
    std::map<QByteArray, QByteArray> m_content;
};

TEST_F(TransfersTest, FoundFileIsQueuedAndArrivesWholeInTheCompleteFolder)
{
    ASSERT_NO_FATAL_FAILURE(Login(m_alice, "alice"));
    ASSERT_NO_FATAL_FAILURE(Login(m_bob, "bob"));
    ASSERT_NO_FATAL_FAILURE(Share({{"Harbour Lights.bin", 300 * 1024 + 17}, {"Quiet Bay.bin", 1000}}));

    const std::map<QByteArray, Found> found = Search(m_bob, "harbour");
    ASSERT_EQ(found.size(), 1u) << Transcripts();
    const QByteArray name = "Harbour Lights.bin";
    ASSERT_EQ(found.count(name), 1u) << Transcripts();
    EXPECT_EQ(found.at(name).size, 300 * 1024 + 17);

    m_bob.Tell(DownloadCommand(found.at(name), name));
    // A fresh download asks for the whole file.
    ASSERT_TRUE(m_bob.WaitForExact("download-start " + name.toHex() + " 0")) << Transcripts();
    ASSERT_NO_FATAL_FAILURE(ExpectReceived(m_bob, name));
    EXPECT_TRUE(m_alice.WaitForExact("upload-status bob " + RemotePath(found.at(name), name).toHex() + " complete"))
        << Transcripts();
}

// Once a download is complete, its uploader's token opens nothing more: a
// second file connection naming the uploader and that token is closed
// before a start offset is asked for, and no second copy is written.
TEST_F(TransfersTest, FinishedDownloadRefusesAnotherFileConnectionWithItsToken)
{
    ASSERT_NO_FATAL_FAILURE(Login(m_alice, "alice"));
    ASSERT_TRUE(m_bob.Start(MARLPINE_QT_PEER_DRIVER, {"bob", "bobpw", QString::number(m_serverPort)}, m_environment));
    const QList<QByteArray> ports = m_bob.WaitForPrefix("listening ").split(' ');
    ASSERT_EQ(ports.size(), 3) << m_bob.Transcript();
    ASSERT_TRUE(m_bob.WaitForExact("connected")) << m_bob.Transcript();
    ASSERT_NO_FATAL_FAILURE(Share({{"Harbour Once.bin", 40000}}));

    const QByteArray name = "Harbour Once.bin";
    const std::map<QByteArray, Found> found = Search(m_bob, "harbour");
    ASSERT_EQ(found.count(name), 1u) << Transcripts();
    m_bob.Tell(DownloadCommand(found.at(name), name));
    const QByteArray marker = "File connection created by user alice for req ";
    const QByteArray created = m_bob.WaitForLine([&](const QByteArray& line) { return line.contains(marker); });
    ASSERT_FALSE(created.isNull()) << Transcripts();
    const quint32 token = created.mid(created.indexOf(marker) + marker.size()).trimmed().toUInt();
    ASSERT_NO_FATAL_FAILURE(ExpectReceived(m_bob, name));
    const QDir completeFolder = QFileInfo(m_lastReceived).dir();

    // Whoever still knows the token (here: the test, as alice) tries again,
    // file bytes and all.
    QTcpSocket stale;
    stale.connectToHost(QHostAddress::LocalHost, ports[1].toUShort());
    ASSERT_TRUE(stale.waitForConnected(e2e::kStepMs));
    const QByteArray init = QByteArray(1, '\x01') + e2e::Str("alice") + e2e::Str("F") + e2e::U32(0);
    stale.write(e2e::U32(quint32(init.size())) + init + e2e::U32(token) + e2e::Content(40000, 99));
    EXPECT_TRUE(m_bob.Shows("Download not found, aborting")) << Transcripts();
    ASSERT_TRUE(stale.state() == QAbstractSocket::UnconnectedState || stale.waitForDisconnected(e2e::kStepMs))
        << Transcripts();
    EXPECT_TRUE(stale.readAll().isEmpty()) << "a start offset was asked for";

    // The finished file alone, and nothing on its way beside it.
    EXPECT_EQ(completeFolder.entryList(QDir::Files).join(", ").toStdString(), name.toStdString());
    EXPECT_FALSE(QFileInfo::exists(QString(m_lastReceived).replace("/complete/", "/downloading/")));
}

TEST_F(TransfersTest, DroppedConnectionResumesFromTheBytesAlreadyWritten)
{
    ASSERT_NO_FATAL_FAILURE(Login(m_alice, "alice"));
    ASSERT_NO_FATAL_FAILURE(Login(m_bob, "bob"));
    ASSERT_NO_FATAL_FAILURE(Share({{"Harbour Tide.bin", 320 * 1024 + 5}}));
    // One piece now, the next one seconds later: the drop lands mid-file.
    ASSERT_NO_FATAL_FAILURE(Set(m_alice, "upload_speed_limit", "16"));
    ASSERT_NO_FATAL_FAILURE(Set(m_alice, "upload_speed_limit_enabled", "yes"));

    const QByteArray name = "Harbour Tide.bin";
    const std::map<QByteArray, Found> found = Search(m_bob, "harbour");
    ASSERT_EQ(found.count(name), 1u) << Transcripts();
    m_bob.Tell(DownloadCommand(found.at(name), name));
    ASSERT_TRUE(m_bob.WaitForExact("download-start " + name.toHex() + " 0")) << Transcripts();
    const qint64 written = WaitForPositive(m_bob, "download-progress " + name.toHex() + " ");
    ASSERT_GT(written, 0) << Transcripts();
    ASSERT_LT(written, found.at(name).size);

    m_bob.Tell("cut alice");
    ASSERT_TRUE(m_bob.WaitForExact("cut alice 1")) << Transcripts();
    ASSERT_TRUE(m_bob.WaitForExact("download-status " + name.toHex() + " aborted")) << Transcripts();
    // Both ends take it for a failed connection (which of the socket's close
    // and error signals the downloader meets first is Qt's business).
    EXPECT_TRUE(m_bob.Showed("Error downloading Harbour Tide.bin from alice. socket ")) << Transcripts();
    EXPECT_TRUE(m_alice.Shows("to bob. socket disconnected")) << Transcripts();
    ASSERT_NO_FATAL_FAILURE(Set(m_alice, "upload_speed_limit_enabled", "no"));

    // The retry of the transfers window; the uploader's failure notice may
    // have queued the file again already, which changes nothing here.
    m_bob.Tell("retry alice " + found.at(name).folder.toHex() + " " + name.toHex());
    const qint64 resumedAt = WaitForPositive(m_bob, "download-start " + name.toHex() + " ");
    EXPECT_GE(resumedAt, written) << Transcripts();
    EXPECT_LT(resumedAt, found.at(name).size);
    ASSERT_NO_FATAL_FAILURE(ExpectReceived(m_bob, name));
}

TEST_F(TransfersTest, ASpeedLimitedDownloadFromAnUploaderThatWaitsForTheCloseCompletes)
{
    ASSERT_NO_FATAL_FAILURE(Login(m_alice, "alice"));
    ASSERT_NO_FATAL_FAILURE(Login(m_bob, "bob"));
    ASSERT_NO_FATAL_FAILURE(Share({{"Harbour Slow.bin", 1500 * 1000 + 13}}));
    // bob reads at 300 KiB/s: his socket still holds the last bytes when
    // alice has handed over her last one (and keeps the connection open).
    ASSERT_NO_FATAL_FAILURE(Set(m_bob, "download_speed_limit", "300"));
    ASSERT_NO_FATAL_FAILURE(Set(m_bob, "download_speed_limit_enabled", "yes"));

    const QByteArray name = "Harbour Slow.bin";
    const std::map<QByteArray, Found> found = Search(m_bob, "harbour");
    ASSERT_EQ(found.count(name), 1u) << Transcripts();
    m_bob.Tell(DownloadCommand(found.at(name), name));
    ASSERT_TRUE(m_bob.WaitForExact("download-start " + name.toHex() + " 0")) << Transcripts();
    ASSERT_NO_FATAL_FAILURE(ExpectReceived(m_bob, name));
    EXPECT_FALSE(m_bob.Showed("download-status " + name.toHex() + " aborted")) << Transcripts();
    EXPECT_TRUE(m_alice.WaitForExact("upload-status bob " + RemotePath(found.at(name), name).toHex() + " complete"))
        << Transcripts();
}

TEST_F(TransfersTest, RequestForAFileNotSharedComesBackDeniedWithItsReason)
{
    ASSERT_NO_FATAL_FAILURE(Login(m_alice, "alice"));
    ASSERT_NO_FATAL_FAILURE(Login(m_bob, "bob"));
    ASSERT_NO_FATAL_FAILURE(Share({{"Harbour Lights.bin", 2048}}));

    const QByteArray name = "Harbour Ghost.bin";
    const std::map<QByteArray, Found> found = Search(m_bob, "harbour");
    ASSERT_EQ(found.size(), 1u) << Transcripts();
    // A name next to the shared one, and one in a folder alice never had.
    const Found beside{found.begin()->second.folder, 4096};
    const Found nowhere{"@@zzzzz\\Nowhere", 4096};
    const QByteArray elsewhere = "Harbour Elsewhere.bin";
    m_bob.Tell(DownloadCommand(beside, name));
    m_bob.Tell(DownloadCommand(nowhere, elsewhere));

    for (const QByteArray& file : {name, elsewhere}) {
        EXPECT_TRUE(m_bob.Shows("denied " + file.toHex() + " " + QByteArray("File not shared.").toHex()))
            << Transcripts();
        EXPECT_TRUE(m_bob.Showed("download-status " + file.toHex() + " denied")) << Transcripts();
    }
    EXPECT_FALSE(m_alice.Showed("upload-status bob")) << Transcripts();
}

TEST_F(TransfersTest, WithOneSlotTheSecondDownloaderWaitsInLineUntilTheFirstUploadEnds)
{
    ASSERT_NO_FATAL_FAILURE(Login(m_alice, "alice"));
    ASSERT_NO_FATAL_FAILURE(Login(m_bob, "bob"));
    ASSERT_NO_FATAL_FAILURE(Login(m_carol, "carol"));
    // Files above the small-file size, which would skip the slots.
    ASSERT_NO_FATAL_FAILURE(Share({{"Harbour North.bin", 400 * 1024}, {"Harbour South.bin", 210 * 1024}}));
    ASSERT_NO_FATAL_FAILURE(Set(m_alice, "upload_slots", "1"));
    // Keeps bob's upload in its slot while carol queues.
    ASSERT_NO_FATAL_FAILURE(Set(m_alice, "upload_speed_limit", "16"));
    ASSERT_NO_FATAL_FAILURE(Set(m_alice, "upload_speed_limit_enabled", "yes"));

    const QByteArray first = "Harbour North.bin";
    const QByteArray second = "Harbour South.bin";
    const std::map<QByteArray, Found> found = Search(m_bob, "harbour");
    ASSERT_EQ(found.size(), 2u) << Transcripts();
    const QByteArray firstPath = RemotePath(found.at(first), first).toHex();
    const QByteArray secondPath = RemotePath(found.at(second), second).toHex();

    m_bob.Tell(DownloadCommand(found.at(first), first));
    ASSERT_TRUE(m_alice.WaitForExact("upload-status bob " + firstPath + " uploading")) << Transcripts();

    m_carol.Tell(DownloadCommand(found.at(second), second));
    ASSERT_TRUE(m_alice.WaitForExact("upload-status carol " + secondPath + " queued")) << Transcripts();
    // Second in alice's upload order, behind bob's running upload.
    m_carol.Tell("place alice " + found.at(second).folder.toHex() + " " + second.toHex());
    ASSERT_TRUE(m_carol.WaitForExact("place-in-line " + second.toHex() + " 2")) << Transcripts();
    EXPECT_FALSE(m_alice.Showed("upload-status carol " + secondPath + " requesting")) << Transcripts();
    EXPECT_FALSE(m_carol.Showed("download-start")) << Transcripts();

    // The slot frees when bob's upload ends, and only then carol's starts.
    ASSERT_NO_FATAL_FAILURE(Set(m_alice, "upload_speed_limit_enabled", "no"));
    ASSERT_TRUE(m_alice.WaitForExact("upload-status bob " + firstPath + " complete")) << Transcripts();
    ASSERT_TRUE(m_alice.WaitForExact("upload-status carol " + secondPath + " requesting")) << Transcripts();
    ASSERT_NO_FATAL_FAILURE(ExpectReceived(m_bob, first));
    ASSERT_NO_FATAL_FAILURE(ExpectReceived(m_carol, second));
}

} // namespace
