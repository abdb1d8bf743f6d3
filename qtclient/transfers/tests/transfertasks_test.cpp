// Upload and download tasks on loopback file connections.
#include "qtclient/transfers/downloadtask.h"
#include "qtclient/transfers/tests/transfertestsupport.h"
#include "qtclient/transfers/uploadtask.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <linux/sockios.h>
#include <sys/ioctl.h>

using transfertest::Pattern;
using transfertest::ReadFile;
using transfertest::SocketPair;
using transfertest::Spy;
using transfertest::WaitUntil;
using transfertest::WriteFile;

namespace {

QByteArray Offset(qint64 offset)
{
    uchar bytes[8];
    qToLittleEndian<qint64>(offset, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), 8);
}

class TransferTasksTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Stopped tasks and their sockets go by deleteLater.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A 64 KiB file uploaded at the lowest pace over a loopback pair.
    struct SlowUpload {
        QByteArray content = Pattern(65536);
        SocketPair pair;
        TransferPacing pacing;
        QPointer<UploadTask> upload;
    };
    // Starts the upload of a file of that name and reads its token on the
    // downloader's end: what the downloader sends next is its offset.
    void StartSlowUpload(SlowUpload& slow, const QString& name)
    {
        const QString source = dir.filePath(name);
        ASSERT_TRUE(WriteFile(source, slow.content));
        ASSERT_TRUE(slow.pair.Open());
        slow.pacing.share = 1;
        slow.upload = new UploadTask(slow.pair.near, source, 3, &slow.pacing);
        slow.upload->Start();
        ASSERT_TRUE(WaitUntil([&] { return slow.pair.far->bytesAvailable() >= 4; }));
        slow.pair.far->read(4);
    }
    // What arrives on the socket until at least that many bytes have (fewer
    // only when they did not come in time).
    static QByteArray ReceiveAtLeast(QTcpSocket* socket, int bytes)
    {
        QByteArray received;
        WaitUntil([&] {
            received += socket->readAll();
            return received.size() >= bytes;
        });
        return received;
    }

    QTemporaryDir dir;
};

TEST_F(TransferTasksTest, ResumedDownloadEndsByteIdentical)
{
    const QByteArray content = Pattern(300000); // several 64 KiB pieces
    const QString source = dir.filePath("source.bin");
    ASSERT_TRUE(WriteFile(source, content));
    const QString folder = dir.filePath("downloading/bob");
    const QString target = folder + "/source.bin";
    QDir().mkpath(folder);
    WriteFile(target, content.left(123457)); // what an earlier attempt left

    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    auto* upload = new UploadTask(pair.near, source, 0xA1B2C3D4u);
    Spy<> uploadDone(upload, &UploadTask::uploadComplete);
    Spy<QString> uploadFailed(upload, &UploadTask::uploadError);
    upload->Start();

    // The downloader side reads the token the way the peer layer does.
    ASSERT_TRUE(WaitUntil([&] { return pair.far->bytesAvailable() >= 4; }));
    const QByteArray token = pair.far->read(4);
    EXPECT_EQ(qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(token.constData())), 0xA1B2C3D4u);

    auto* download = new DownloadTask(pair.far, folder, target, content.size());
    Spy<> downloadDone(download, &DownloadTask::downloadComplete);
    Spy<QString> downloadFailed(download, &DownloadTask::downloadError);
    Spy<qlonglong, int> progress(download, &DownloadTask::downloadProgress);
    download->Start();

    ASSERT_TRUE(WaitUntil([&] { return uploadDone.count() + uploadFailed.count() > 0; }));
    EXPECT_EQ(downloadDone.count(), 1);
    EXPECT_EQ(downloadFailed.count(), 0);
    EXPECT_EQ(uploadDone.count(), 1);
    EXPECT_EQ(uploadFailed.count(), 0);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(std::get<0>(progress.last()), content.size());
    EXPECT_TRUE(ReadFile(target) == content);
}

TEST_F(TransferTasksTest, OffsetArrivingInPiecesIsReadOnlyWhenComplete)
{
    const QByteArray content = Pattern(70000);
    const QString source = dir.filePath("s.bin");
    ASSERT_TRUE(WriteFile(source, content));
    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    QPointer<UploadTask> upload = new UploadTask(pair.near, source, 7);
    Spy<QString> failed(upload.data(), &UploadTask::uploadError);
    upload->Start();
    ASSERT_TRUE(WaitUntil([&] { return pair.far->bytesAvailable() >= 4; }));
    pair.far->read(4);

    QPointer<QTcpSocket> uploaderSocket = pair.near;
    const QByteArray offset = Offset(65536 + 3);
    QByteArray received;
    int sent = 0;
    for (int split : {1, 3, 4}) { // 1 + 3 + 4 = 8 bytes, one write at a time
        pair.far->write(offset.mid(sent, split));
        sent += split;
        // A partial offset stays unread on the uploader's socket.
        if (sent < 8) {
            ASSERT_TRUE(WaitUntil(
                [&] { return failed.count() > 0 || (uploaderSocket && uploaderSocket->bytesAvailable() == sent); }));
            ASSERT_EQ(failed.count(), 0) << std::get<0>(failed.first()).toStdString();
        }
    }
    ASSERT_TRUE(WaitUntil([&] {
        received += pair.far->readAll();
        return received.size() >= content.size() - 65539;
    }));
    EXPECT_TRUE(received == content.mid(65539));
    EXPECT_EQ(failed.count(), 0);
    pair.far->close();
    ASSERT_TRUE(WaitUntil([&] { return upload.isNull(); }));
    delete pair.far;
}

TEST_F(TransferTasksTest, UploadRefusesOffsetsOutsideTheFile)
{
    const QString source = dir.filePath("s.bin");
    ASSERT_TRUE(WriteFile(source, Pattern(1000)));
    for (qint64 offset : {qint64(1000), qint64(5000), qint64(-1)}) {
        SCOPED_TRACE(offset);
        SocketPair pair;
        ASSERT_TRUE(pair.Open());
        auto* upload = new UploadTask(pair.near, source, 1);
        Spy<QString> failed(upload, &UploadTask::uploadError);
        upload->Start();
        pair.far->write(Offset(offset));
        ASSERT_TRUE(WaitUntil([&] { return failed.count() > 0; }));
        EXPECT_TRUE(
            std::get<0>(failed.first())
                .startsWith(QStringLiteral("Seeking to starting offset %1 failed. Error string: ").arg(offset)));
        delete pair.far;
    }
}

// A shared file cut short while it is sent: the upload ends with a read
// error, never as complete, and the downloader gets only the file's own
// bytes, whether the kernel was sending straight from the file or not.
TEST_F(TransferTasksTest, SourceCutShortDuringTheUploadEndsItWithAReadError)
{
    const QByteArray content = Pattern(3 * 1048576);
    const QString source = dir.filePath("shrinking.bin");
    ASSERT_TRUE(WriteFile(source, content));
    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    pair.near->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16384);
    QPointer<UploadTask> upload = new UploadTask(pair.near, source, 5);
    Spy<> done(upload.data(), &UploadTask::uploadComplete);
    Spy<QString> failed(upload.data(), &UploadTask::uploadError);
    upload->Start();
    ASSERT_TRUE(WaitUntil([&] { return pair.far->bytesAvailable() >= 4; }));
    pair.far->read(4);
    pair.far->setReadBufferSize(16384);
    pair.far->write(Offset(0));

    QByteArray received;
    ASSERT_TRUE(WaitUntil([&] {
        received += pair.far->read(16384);
        return received.size() >= 65536;
    }));
    QFile file(source);
    ASSERT_TRUE(file.resize(200000));
    ASSERT_TRUE(WaitUntil(
        [&] {
            received += pair.far->read(16384);
            return done.count() + failed.count() > 0;
        },
        60000));
    EXPECT_EQ(done.count(), 0);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(std::get<0>(failed.first()).startsWith(QStringLiteral("Reading from file failed.")))
        << std::get<0>(failed.first()).toStdString();
    received += pair.far->readAll();
    EXPECT_LT(received.size(), content.size());
    EXPECT_TRUE(received == content.left(received.size()));
    delete pair.far;
}

TEST_F(TransferTasksTest, ZeroSizeDownloadNeverTruncatesAnExistingFile)
{
    const QString target = dir.filePath("keep.txt");
    ASSERT_TRUE(WriteFile(target, "precious contents"));
    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    auto* download = new DownloadTask(pair.far, dir.path(), target, 0);
    Spy<> done(download, &DownloadTask::downloadComplete);
    Spy<QString> failed(download, &DownloadTask::downloadError);
    download->Start();
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(ReadFile(target), QByteArray("precious contents"));
    delete pair.near;
}

TEST_F(TransferTasksTest, IncompleteFileLongerThanAnnouncedIsNotComplete)
{
    const QString target = dir.filePath("long.bin");
    ASSERT_TRUE(WriteFile(target, Pattern(500)));
    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    auto* download = new DownloadTask(pair.far, dir.path(), target, 400);
    Spy<> done(download, &DownloadTask::downloadComplete);
    Spy<QString> failed(download, &DownloadTask::downloadError);
    download->Start();
    EXPECT_EQ(done.count(), 0);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(std::get<0>(failed.first()).contains("larger than the announced size"));
    EXPECT_EQ(ReadFile(target).size(), 500);
    delete pair.near;
}

TEST_F(TransferTasksTest, FullIncompleteFileCompletesWithoutOffsetAndUploaderSeesAnEarlyClose)
{
    const QByteArray content = Pattern(2000);
    const QString source = dir.filePath("s.bin");
    const QString target = dir.filePath("t.bin");
    ASSERT_TRUE(WriteFile(source, content));
    ASSERT_TRUE(WriteFile(target, content));
    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    auto* upload = new UploadTask(pair.near, source, 1);
    Spy<QString> uploadFailed(upload, &UploadTask::uploadError);
    upload->Start();
    ASSERT_TRUE(WaitUntil([&] { return pair.far->bytesAvailable() >= 4; }));
    pair.far->read(4);
    auto* download = new DownloadTask(pair.far, dir.path(), target, content.size());
    Spy<> done(download, &DownloadTask::downloadComplete);
    download->Start();
    EXPECT_EQ(done.count(), 1);
    ASSERT_TRUE(WaitUntil([&] { return uploadFailed.count() > 0; }));
    EXPECT_EQ(std::get<0>(uploadFailed.first()), QStringLiteral("socket disconnected"));
}

TEST_F(TransferTasksTest, BytesBeyondTheAnnouncedSizeAreNeverWritten)
{
    const QString target = dir.filePath("t.bin");
    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    auto* download = new DownloadTask(pair.far, dir.path(), target, 100);
    Spy<> done(download, &DownloadTask::downloadComplete);
    download->Start();
    ASSERT_TRUE(WaitUntil([&] { return pair.near->bytesAvailable() >= 8; }));
    EXPECT_EQ(pair.near->read(8), Offset(0));
    pair.near->write(Pattern(150));
    ASSERT_TRUE(WaitUntil([&] { return done.count() > 0; }));
    EXPECT_TRUE(ReadFile(target) == Pattern(100));
    delete pair.near;
}

TEST_F(TransferTasksTest, SilentPeersAreTimedOut)
{
    const QString source = dir.filePath("s.bin");
    ASSERT_TRUE(WriteFile(source, Pattern(100)));
    {
        SocketPair pair;
        ASSERT_TRUE(pair.Open());
        auto* upload = new UploadTask(pair.near, source, 1);
        Spy<QString> failed(upload, &UploadTask::uploadError);
        upload->Start();
        upload->onIdleTimeout(); // the idle timer's slot: no offset ever came
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(std::get<0>(failed.first()), QStringLiteral("Connection timed out"));
        EXPECT_TRUE(upload->IsStopped());
        delete pair.far;
    }
    {
        SocketPair pair;
        ASSERT_TRUE(pair.Open());
        auto* download = new DownloadTask(pair.far, dir.path(), dir.filePath("t.bin"), 100);
        Spy<QString> failed(download, &DownloadTask::downloadError);
        download->Start();
        download->onIdleTimeout();
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(std::get<0>(failed.first()), QStringLiteral("Connection timed out"));
        delete pair.near;
    }
}

// A downloader that stays connected and silent after the last byte: at the
// idle time-out the upload is complete only once the downloader's side has
// taken every byte, not as soon as they were all handed to the socket.
TEST_F(TransferTasksTest, AnIdleUploadIsCompleteOnlyOnceItsBytesWereDelivered)
{
    const QByteArray content = Pattern(256 * 1024);
    const QString source = dir.filePath("idle.bin");
    ASSERT_TRUE(WriteFile(source, content));
    for (const bool readerTakesAll : {false, true}) {
        SCOPED_TRACE(readerTakesAll ? "the reader took every byte" : "the reader stopped reading");
        // The reader's kernel takes little and its socket buffers little;
        // the uploader's kernel holds the whole file.
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        auto* reader = new QTcpSocket;
        reader->bind(QHostAddress::LocalHost, 0);
        reader->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        reader->setReadBufferSize(1024);
        reader->connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }));
        QTcpSocket* sender = server.nextPendingConnection();
        sender->setParent(nullptr);
        sender->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 2 * 1048576);
        ASSERT_TRUE(WaitUntil([&] { return reader->state() == QAbstractSocket::ConnectedState; }));

        QPointer<UploadTask> upload = new UploadTask(sender, source, 5);
        Spy<> done(upload.data(), &UploadTask::uploadComplete);
        Spy<QString> failed(upload.data(), &UploadTask::uploadError);
        upload->Start();
        ASSERT_TRUE(WaitUntil([&] { return reader->bytesAvailable() >= 4; }));
        reader->read(4);
        reader->write(Offset(0));
        ASSERT_TRUE(WaitUntil([&] { return upload->Position() == content.size(); }));

        if (readerTakesAll) {
            reader->setReadBufferSize(0);
            QByteArray received;
            ASSERT_TRUE(WaitUntil([&] {
                received += reader->readAll();
                return received.size() == content.size();
            }));
            const int fd = int(sender->socketDescriptor());
            ASSERT_TRUE(WaitUntil([&] {
                int unacknowledged = -1;
                return ::ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0 &&
                       sender->bytesToWrite() == 0;
            }));
            upload->onIdleTimeout();
            EXPECT_EQ(done.count(), 1);
            EXPECT_EQ(failed.count(), 0);
        } else {
            // Each time-out finds the same bytes still on their way: the
            // reader is gone, and the upload failed.
            ASSERT_TRUE(WaitUntil([&] {
                if (upload)
                    upload->onIdleTimeout();
                return done.count() + failed.count() > 0;
            }));
            EXPECT_EQ(done.count(), 0);
            ASSERT_EQ(failed.count(), 1);
            EXPECT_EQ(std::get<0>(failed.first()), QStringLiteral("Connection timed out"));
        }
        delete reader;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A reader slower than the idle time-out leaves the kernel no room for more
// of the file for longer than that: the upload is not idle as long as he
// takes some of what the kernel holds, and times out once a time-out finds
// he took nothing since the one before.
TEST_F(TransferTasksTest, InTheMiddleOfTheFileAnUploadIsIdleOnlyWhenItsReaderTakesNothing)
{
    const QString source = dir.filePath("long.bin");
    ASSERT_TRUE(WriteFile(source, Pattern(8 * 1048576)));
    SocketPair pair;
    ASSERT_TRUE(pair.OpenToSlowReader());
    std::unique_ptr<QTcpSocket> reader(pair.far);
    QTcpSocket* sender = pair.near;
    QPointer<UploadTask> upload = new UploadTask(sender, source, 5);
    Spy<QString> failed(upload.data(), &UploadTask::uploadError);
    upload->Start();
    ASSERT_TRUE(WaitUntil([&] { return reader->bytesAvailable() >= 4; }));
    reader->read(4);
    reader->write(Offset(0));
    const auto delivered = [&] {
        return upload->Position() - sender->bytesToWrite() - transfertest::UnacknowledgedBytes(*sender);
    };
    // The kernel is full, the rest of a piece waits in the socket's buffer,
    // and his side has taken the first KiB.
    ASSERT_TRUE(WaitUntil([&] { return sender->bytesToWrite() > 0 && delivered() > 0; }));

    const struct {
        bool takes; // he takes some before the time-out
        bool fails;
    } timeOuts[] = {{false, false}, {true, false}, {true, false}, {false, true}};
    for (const auto& timeOut : timeOuts) {
        SCOPED_TRACE(&timeOut - timeOuts);
        if (timeOut.takes)
            ASSERT_TRUE(transfertest::TakeSome(*reader, *sender, delivered));
        upload->onIdleTimeout();
        ASSERT_EQ(failed.count(), timeOut.fails ? 1 : 0);
    }
    EXPECT_EQ(std::get<0>(failed.first()), QStringLiteral("Connection timed out"));
    ASSERT_FALSE(upload.isNull());
    EXPECT_LT(upload->Position(), 8 * 1048576);
}

// An uploader that closes the connection right after its last byte, to a
// downloader under a speed limit: the bytes its socket still holds count,
// and the download completes.
TEST_F(TransferTasksTest, ALimitedDownloadReadsWhatItsSocketHoldsAfterTheUploaderClosed)
{
    const QByteArray content = Pattern(300000);
    const QString target = dir.filePath("closed-early.bin");
    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    TransferPacing pacing;
    pacing.share = 256;
    auto* download = new DownloadTask(pair.far, dir.path(), target, content.size(), &pacing);
    Spy<> done(download, &DownloadTask::downloadComplete);
    Spy<QString> failed(download, &DownloadTask::downloadError);
    download->Start();
    ASSERT_TRUE(WaitUntil([&] { return pair.near->bytesAvailable() >= 8; }));
    pair.near->read(8);
    pair.near->write(content);
    pair.near->disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return done.count() + failed.count() > 0; }));
    EXPECT_EQ(failed.count(), 0) << (failed.isEmpty() ? "" : std::get<0>(failed.first()).toStdString());
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(ReadFile(target) == content);

    // Cut short, the same download fails once it has read what came.
    const QString shortTarget = dir.filePath("cut.bin");
    SocketPair cut;
    ASSERT_TRUE(cut.Open());
    auto* shortDownload = new DownloadTask(cut.far, dir.path(), shortTarget, content.size(), &pacing);
    Spy<QString> shortFailed(shortDownload, &DownloadTask::downloadError);
    shortDownload->Start();
    ASSERT_TRUE(WaitUntil([&] { return cut.near->bytesAvailable() >= 8; }));
    cut.near->read(8);
    cut.near->write(content.left(200000));
    cut.near->disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return shortFailed.count() > 0; }));
    EXPECT_EQ(std::get<0>(shortFailed.first()), QStringLiteral("socket disconnected"));
    EXPECT_TRUE(ReadFile(shortTarget) == content.left(200000));
    delete pair.near;
    delete cut.near;
}

// At 1 KiB/s a whole 64 KiB piece would be followed by a minute of silence,
// and a transfer silent for half a minute counts as stalled: the uploader
// sends about five seconds' worth at a time instead.
TEST_F(TransferTasksTest, UnderALowLimitTheUploaderSendsSmallPieces)
{
    SlowUpload slow;
    ASSERT_NO_FATAL_FAILURE(StartSlowUpload(slow, "slow.bin"));
    slow.pair.far->write(Offset(0));

    QByteArray received = ReceiveAtLeast(slow.pair.far, 5120);
    ASSERT_GE(received.size(), 5120);
    // Whatever else is under way has arrived by now; the next piece is due
    // only seconds later.
    WaitUntil([] { return false; }, 300);
    received += slow.pair.far->readAll();
    EXPECT_EQ(received.size(), 5120);
    EXPECT_TRUE(received == slow.content.left(received.size()));
    slow.upload->Abort();
    delete slow.pair.far;
}

TEST_F(TransferTasksTest, WhatTheDownloaderSendsAfterTheOffsetIsNotKept)
{
    // A slow upload, so that it is still under way.
    SlowUpload slow;
    ASSERT_NO_FATAL_FAILURE(StartSlowUpload(slow, "kept.bin"));
    QPointer<QTcpSocket> uploaderSocket = slow.pair.near;
    slow.pair.far->write(Offset(0) + QByteArray(4 * 1024 * 1024, 'j'));
    ASSERT_TRUE(qttest::WaitTaken(*slow.pair.far, *slow.pair.near));
    ASSERT_FALSE(slow.upload.isNull());
    EXPECT_EQ(uploaderSocket->bytesAvailable(), 0);
    const QByteArray received = ReceiveAtLeast(slow.pair.far, 5120);
    ASSERT_GE(received.size(), 5120);
    EXPECT_TRUE(received == slow.content.left(received.size()));
    slow.upload->Abort();
    delete slow.pair.far;
}

// Files of many pieces, sent to a reader that keeps up and to one that
// takes a little at a time through a small kernel buffer, so that pieces
// the kernel takes whole alternate with pieces that wait, whole or in part,
// in the uploader's socket: the bytes arrive in order, nothing twice and
// nothing missing, from any start offset.
TEST_F(TransferTasksTest, LargeFilesArriveByteIdenticalWhateverThePaceOfTheReader)
{
    struct Case {
        const char* name;
        int size;
        int alreadyHeld; // bytes the downloader holds before the transfer
        bool slowReader; // a bare socket reading 16 KiB at a time, else a DownloadTask
        // Whether the kernel may send straight from the file: the task reads
        // and sends itself where SIGPIPE is not ignored when it starts.
        bool kernelCopy;
    };
    const Case cases[] = {
        {"to a download task", 6 * 1048576 + 3, 0, false, true},
        {"to a download task, resumed", 6 * 1048576 + 3, 2 * 1048576 + 1, false, true},
        {"to a slow reader", 3 * 1048576 + 5, 0, true, true},
        {"to a slow reader, from an offset", 3 * 1048576 + 5, 100001, true, true},
        {"to a download task, read and sent", 6 * 1048576 + 3, 0, false, false},
        {"to a slow reader, read and sent, from an offset", 3 * 1048576 + 5, 100001, true, false},
    };
    const QByteArray content = Pattern(6 * 1048576 + 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = content.left(c.size);
        const QString source = dir.filePath("large-source.bin");
        const QString target = dir.filePath("incoming/large-target.bin");
        QFile::remove(target);
        ASSERT_TRUE(WriteFile(source, file));
        if (c.alreadyHeld > 0)
            ASSERT_TRUE(WriteFile(target, file.left(c.alreadyHeld)));

        SocketPair pair;
        ASSERT_TRUE(pair.Open());
        if (c.slowReader) {
            // A kernel buffer smaller than a piece takes only part of one.
            pair.near->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16384);
        }
        QPointer<UploadTask> upload = new UploadTask(pair.near, source, 9);
        Spy<> uploadDone(upload.data(), &UploadTask::uploadComplete);
        Spy<QString> uploadFailed(upload.data(), &UploadTask::uploadError);
        Spy<qlonglong, int> uploadProgress(upload.data(), &UploadTask::uploadProgress);
        if (c.kernelCopy) {
            upload->Start();
        } else {
            struct sigaction current {};
            struct sigaction byDefault {};
            ASSERT_EQ(sigaction(SIGPIPE, nullptr, &current), 0);
            byDefault = current;
            byDefault.sa_handler = SIG_DFL;
            ASSERT_EQ(sigaction(SIGPIPE, &byDefault, nullptr), 0);
            upload->Start();
            ASSERT_EQ(sigaction(SIGPIPE, &current, nullptr), 0);
        }
        ASSERT_TRUE(WaitUntil([&] { return pair.far->bytesAvailable() >= 4; }));
        pair.far->read(4);

        if (c.slowReader) {
            // The socket takes no more from the kernel than it holds, so
            // the uploader's side of the connection fills up.
            pair.far->setReadBufferSize(16384);
            pair.far->write(Offset(c.alreadyHeld));
            QByteArray received;
            ASSERT_TRUE(WaitUntil(
                [&] {
                    received += pair.far->read(16384);
                    return received.size() >= c.size - c.alreadyHeld || uploadFailed.count() > 0;
                },
                120000));
            ASSERT_EQ(uploadFailed.count(), 0) << std::get<0>(uploadFailed.first()).toStdString();
            EXPECT_EQ(received.size(), c.size - c.alreadyHeld);
            EXPECT_TRUE(received == file.mid(c.alreadyHeld));
            pair.far->close();
            delete pair.far;
        } else {
            auto* download = new DownloadTask(pair.far, dir.filePath("incoming"), target, c.size);
            Spy<> downloadDone(download, &DownloadTask::downloadComplete);
            Spy<QString> downloadFailed(download, &DownloadTask::downloadError);
            download->Start();
            ASSERT_TRUE(WaitUntil([&] { return downloadDone.count() + downloadFailed.count() > 0; }, 120000));
            ASSERT_EQ(downloadFailed.count(), 0) << std::get<0>(downloadFailed.first()).toStdString();
            EXPECT_TRUE(ReadFile(target) == file);
        }
        ASSERT_TRUE(WaitUntil([&] { return uploadDone.count() + uploadFailed.count() > 0; }));
        EXPECT_EQ(uploadDone.count(), 1);
        EXPECT_EQ(uploadFailed.count(), 0);
        ASSERT_FALSE(uploadProgress.isEmpty());
        EXPECT_EQ(std::get<0>(uploadProgress.last()), c.size);
        ASSERT_TRUE(WaitUntil([&] { return upload.isNull(); }));
    }
}

// Under a download limit the bytes beyond one step's worth stay with the
// kernel, so that the pause holds the uploader back through TCP's own flow
// control, however much is already waiting.
TEST_F(TransferTasksTest, UnderALowLimitTheDownloaderLeavesTheRestWithTheKernel)
{
    const QString target = dir.filePath("limited.bin");
    SocketPair pair;
    ASSERT_TRUE(pair.Open());
    TransferPacing pacing;
    pacing.share = 1;
    QPointer<DownloadTask> download = new DownloadTask(pair.far, dir.path(), target, 1048576, &pacing);
    download->Start();
    ASSERT_TRUE(WaitUntil([&] { return pair.near->bytesAvailable() >= 8; }));
    pair.near->read(8);
    pair.near->write(Pattern(1048576));
    // The task has taken its step and paused once the socket's buffer has
    // filled up to its cap behind it; the next step is due seconds later.
    const qint64 cap = TransferPacing::PieceBytes(1);
    ASSERT_TRUE(WaitUntil(
        [&] { return download->Position() > cap || (download->Position() > 0 && pair.far->bytesAvailable() == cap); }));
    EXPECT_LE(download->Position(), cap);
    EXPECT_TRUE(ReadFile(target) == Pattern(1048576).left(int(download->Position())));
    download->Abort();
    delete pair.near;
}

} // namespace
