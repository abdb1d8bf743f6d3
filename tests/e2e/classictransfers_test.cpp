// Files between the two clients through the local central server: the
// classic client ("bob", the classic peer driver) and the Qt client
// ("alice", the headless Qt driver) each download a file the other shares
// and get it byte-identical; a download whose connection is cut in the
// middle resumes from the bytes already written; a request for a file
// outside the shares is refused with its reason, on both sides.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
// Uploads are slowed down by the uploader's speed limit only where a test
// needs a transfer still running.
#include "drivertestsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::Child;
using e2e::Content;
using e2e::Set;
using e2e::WaitForPositive;

QByteArray ReadFile(const QByteArray& path)
{
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class ClassicTransfersTest : public e2e::DriverTest {
protected:
    QStringList ServerOptions() const override { return {"--direct-search"}; }

    void SetUp() override
    {
        e2e::DriverTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(
            m_qt.Start(MARLPINE_QT_PEER_DRIVER, {"alice", "alicepw", QString::number(m_serverPort)}, m_environment));
        ASSERT_TRUE(m_classic.Start(MARLPINE_CLASSIC_PEER_DRIVER, {"bob", "bobpw"}, m_environment));
        ASSERT_TRUE(m_qt.WaitForExact("connected")) << m_qt.Transcript();
        ASSERT_TRUE(m_classic.WaitForExact("connected")) << m_classic.Transcript();
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_qt.Quit()) << m_qt.Transcript();
        EXPECT_TRUE(m_classic.Quit()) << m_classic.Transcript();
    }

    // A folder holding one file of the size; its path.
    QString Offer(const QString& folder, const QByteArray& name, int size)
    {
        const QString root = m_root.filePath(folder);
        EXPECT_TRUE(QDir().mkpath(root));
        QFile out(root + "/" + QString::fromUtf8(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        m_content = Content(size, 7);
        out.write(m_content);
        return root;
    }

    // alice shares the file; the path by which bob asks for it.
    QByteArray QtShares(const QByteArray& name, int size)
    {
        m_qt.Tell("share " + Offer("Qt Offered", name, size).toUtf8());
        EXPECT_TRUE(m_qt.WaitForExact("shared 1")) << m_qt.Transcript();
        m_classic.Tell("search " + name.left(7).toHex());
        const QList<QByteArray> sent = m_classic.WaitForPrefix("searched ").split(' ');
        EXPECT_EQ(sent.size(), 3) << m_classic.Transcript();
        const QByteArray prefix = "search-result-folder alice " + sent.value(1) + " ";
        const QByteArray folder = QByteArray::fromHex(m_classic.WaitForPrefix(prefix).mid(prefix.size()).split(' ')[0]);
        return folder + "\\" + name;
    }

    // bob shares the file; (folder, size) as alice found it.
    std::pair<QByteArray, qint64> ClassicShares(const QByteArray& name, int size)
    {
        m_classic.Tell("share " + Offer("Classic Offered", name, size).toUtf8());
        EXPECT_TRUE(m_classic.WaitForExact("shared 1")) << m_classic.Transcript();
        m_qt.Tell("search " + name.left(7).toHex());
        const QList<QByteArray> sent = m_qt.WaitForPrefix("searched ").split(' ');
        EXPECT_EQ(sent.size(), 3) << m_qt.Transcript();
        const QByteArray prefix = "search-result-file bob " + sent.value(1) + " ";
        const QList<QByteArray> words = m_qt.WaitForPrefix(prefix).mid(prefix.size()).split(' ');
        EXPECT_EQ(words.size(), 3) << m_qt.Transcript();
        return {QByteArray::fromHex(words.value(0)), words.value(2).toLongLong()};
    }

    static QByteArray QtDownload(const std::pair<QByteArray, qint64>& found, const QByteArray& name)
    {
        return "download bob " + found.first.toHex() + " " + name.toHex() + " " + QByteArray::number(found.second);
    }

    // bob's report of the download's first final state.
    QByteArray ClassicOutcome(const QByteArray& remote)
    {
        const QByteArray prefix = "transfer down alice " + remote.toHex() + " ";
        return m_classic
            .WaitForLine([&](const QByteArray& line) {
                return line.startsWith(prefix) && !line.contains(" TS_REQUESTED ") &&
                       !line.contains(" TS_NOT_YET_REQUESTED ") && !line.contains(" TS_ACCEPTED ") &&
                       !line.contains(" TS_RUNNING ") &&
                       !line.contains(" TS_REMOTE_DENIAL " + QByteArray("Queued").toHex());
            })
            .mid(prefix.size());
    }

    void ExpectClassicReceived()
    {
        const QByteArray path = QByteArray::fromHex(m_classic.WaitForPrefix("download-complete ").mid(18));
        EXPECT_TRUE(ReadFile(path) == m_content) << path.toStdString() << "\n" << Transcripts();
        EXPECT_FALSE(QDir(QString::fromUtf8(path)).exists());
    }

    void ExpectQtReceived(const QByteArray& name)
    {
        ASSERT_TRUE(m_qt.WaitForExact("download-status " + name.toHex() + " complete")) << Transcripts();
        const QByteArray path = QByteArray::fromHex(m_qt.WaitForPrefix("download-complete ").mid(18));
        EXPECT_TRUE(ReadFile(path) == m_content) << path.toStdString() << "\n" << Transcripts();
    }

    std::string Transcripts() { return m_qt.Transcript() + m_classic.Transcript() + m_server.Transcript(); }

    Child m_qt{"qt-peer-driver alice"};
    Child m_classic{"classic-peer-driver bob"};
    QByteArray m_content;
};

TEST_F(ClassicTransfersTest, ClassicClientDownloadsFromTheQtClient)
{
    const QByteArray name = "Harbour Lights.bin";
    const QByteArray remote = QtShares(name, 300 * 1024 + 17);
    m_classic.Tell("download alice " + remote.toHex());
    ASSERT_TRUE(m_classic.WaitForExact("transfer-start down alice " + remote.toHex() + " 0")) << Transcripts();
    EXPECT_EQ(ClassicOutcome(remote), "TS_FINISHED -") << Transcripts();
    ASSERT_NO_FATAL_FAILURE(ExpectClassicReceived());
    EXPECT_TRUE(m_qt.Shows("upload-status bob " + remote.toHex() + " complete")) << Transcripts();
}

TEST_F(ClassicTransfersTest, QtClientDownloadsFromTheClassicClient)
{
    const QByteArray name = "Harbour Lights.bin";
    const auto found = ClassicShares(name, 300 * 1024 + 17);
    m_qt.Tell(QtDownload(found, name));
    ASSERT_TRUE(m_qt.WaitForExact("download-start " + name.toHex() + " 0")) << Transcripts();
    ASSERT_NO_FATAL_FAILURE(ExpectQtReceived(name));
    EXPECT_TRUE(m_classic.Shows("transfer up alice " + (found.first + "\\" + name).toHex() + " TS_FINISHED -"))
        << Transcripts();
}

TEST_F(ClassicTransfersTest, QtDownloadUnderASpeedLimitFromAnUploaderThatClosesAtOnceCompletes)
{
    // The classic client closes the connection right after its last byte,
    // while the Qt client, reading at 300 KiB/s, still holds bytes unread.
    const QByteArray name = "Harbour Slow.bin";
    const auto found = ClassicShares(name, 1500 * 1000 + 13);
    ASSERT_NO_FATAL_FAILURE(Set(m_qt, "download_speed_limit", "300"));
    ASSERT_NO_FATAL_FAILURE(Set(m_qt, "download_speed_limit_enabled", "yes"));
    m_qt.Tell(QtDownload(found, name));
    ASSERT_TRUE(m_qt.WaitForExact("download-start " + name.toHex() + " 0")) << Transcripts();
    ASSERT_NO_FATAL_FAILURE(ExpectQtReceived(name));
    EXPECT_FALSE(m_qt.Showed("download-status " + name.toHex() + " aborted")) << Transcripts();
    EXPECT_TRUE(m_classic.Shows("transfer up alice " + (found.first + "\\" + name).toHex() + " TS_FINISHED -"))
        << Transcripts();
}

TEST_F(ClassicTransfersTest, ClassicDownloadCutMidFileResumes)
{
    const QByteArray name = "Harbour Tide.bin";
    const QByteArray remote = QtShares(name, 320 * 1024 + 5);
    ASSERT_NO_FATAL_FAILURE(Set(m_qt, "upload_speed_limit", "16"));
    ASSERT_NO_FATAL_FAILURE(Set(m_qt, "upload_speed_limit_enabled", "yes"));
    m_classic.Tell("download alice " + remote.toHex());
    ASSERT_TRUE(m_classic.WaitForExact("transfer-start down alice " + remote.toHex() + " 0")) << Transcripts();
    const qint64 written = WaitForPositive(m_classic, "transfer-progress down alice " + remote.toHex() + " ");
    ASSERT_GT(written, 0) << Transcripts();

    m_classic.Tell("cut alice");
    ASSERT_TRUE(m_classic.WaitForExact("cut alice 1")) << Transcripts();
    EXPECT_EQ(ClassicOutcome(remote), "TS_TRANSFER_ABORTED " + QByteArray("AR_FILE_BLOCK_RECEIVE_ERROR").toHex())
        << Transcripts();
    ASSERT_NO_FATAL_FAILURE(Set(m_qt, "upload_speed_limit_enabled", "no"));

    // The queue asks again by itself after a failure; the retry of the
    // transfers window changes nothing then.
    m_classic.Tell("retry alice " + remote.toHex());
    const qint64 resumedAt = WaitForPositive(m_classic, "transfer-start down alice " + remote.toHex() + " ");
    EXPECT_GE(resumedAt, written) << Transcripts();
    EXPECT_LT(resumedAt, m_content.size());
    EXPECT_EQ(ClassicOutcome(remote), "TS_FINISHED -") << Transcripts();
    ASSERT_NO_FATAL_FAILURE(ExpectClassicReceived());
}

TEST_F(ClassicTransfersTest, QtDownloadCutMidFileResumes)
{
    const QByteArray name = "Harbour Tide.bin";
    const auto found = ClassicShares(name, 320 * 1024 + 5);
    m_classic.Tell("upload-limit 16");
    ASSERT_TRUE(m_classic.WaitForExact("upload-limit 16")) << Transcripts();
    m_qt.Tell(QtDownload(found, name));
    ASSERT_TRUE(m_qt.WaitForExact("download-start " + name.toHex() + " 0")) << Transcripts();
    const qint64 written = WaitForPositive(m_qt, "download-progress " + name.toHex() + " ");
    ASSERT_GT(written, 0) << Transcripts();
    ASSERT_LT(written, found.second);

    m_qt.Tell("cut bob");
    ASSERT_TRUE(m_qt.WaitForExact("cut bob 1")) << Transcripts();
    ASSERT_TRUE(m_qt.WaitForExact("download-status " + name.toHex() + " aborted")) << Transcripts();
    EXPECT_TRUE(m_classic.Shows("transfer up alice " + (found.first + "\\" + name).toHex() + " TS_TRANSFER_ABORTED " +
                                QByteArray("AR_FILE_BLOCK_SEND_ERROR").toHex()))
        << Transcripts();
    m_classic.Tell("upload-limit 0");
    ASSERT_TRUE(m_classic.WaitForExact("upload-limit 0")) << Transcripts();

    m_qt.Tell("retry bob " + found.first.toHex() + " " + name.toHex());
    const qint64 resumedAt = WaitForPositive(m_qt, "download-start " + name.toHex() + " ");
    EXPECT_GE(resumedAt, written) << Transcripts();
    EXPECT_LT(resumedAt, found.second);
    ASSERT_NO_FATAL_FAILURE(ExpectQtReceived(name));
}

TEST_F(ClassicTransfersTest, FilesOutsideTheSharesAreRefusedWithTheirReason)
{
    const QByteArray reason = QByteArray("File not shared.").toHex();
    // bob asks alice for a name beside her shared file.
    const QByteArray remote = QtShares("Harbour Lights.bin", 2048);
    const QByteArray beside = remote.left(remote.lastIndexOf('\\')) + "\\Harbour Ghost.bin";
    m_classic.Tell("download alice " + beside.toHex());
    // The uploader queues the request, then refuses it with its reason:
    // the queue entry shows "Remote reason" (7) and the reason.
    EXPECT_TRUE(m_classic.WaitForExact("entry down alice " + beside.toHex() + " 7 " + reason)) << Transcripts();
    EXPECT_FALSE(m_qt.Showed("upload-status bob")) << Transcripts();

    // alice asks bob for a file next to his share, through its parent.
    const auto found = ClassicShares("Harbour Bells.bin", 2048);
    QFile secret(m_root.filePath("secret.bin"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("not for anyone");
    secret.close();
    const std::pair<QByteArray, qint64> outside{found.first + "\\..", 14};
    const QByteArray secretName = "secret.bin";
    m_qt.Tell(QtDownload(outside, secretName));
    EXPECT_TRUE(m_qt.Shows("denied " + secretName.toHex() + " " + reason)) << Transcripts();
    EXPECT_TRUE(m_qt.Showed("download-status " + secretName.toHex() + " denied")) << Transcripts();
    // bob's queue refused to queue the upload and told alice why.
    const QByteArray asked = outside.first + "\\" + secretName;
    EXPECT_TRUE(m_classic.Shows("queue-sent alice 50 " + (e2e::Str(asked) + e2e::Str("File not shared.")).toHex()))
        << Transcripts();
    EXPECT_FALSE(m_classic.Showed("transfer up alice")) << Transcripts();
}

} // namespace
