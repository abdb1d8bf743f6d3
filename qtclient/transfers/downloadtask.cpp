#include "qtclient/transfers/downloadtask.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/type.h"

#include <QDateTime>
#include <QDir>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/socket.h>

#include <cerrno>
#endif

namespace {
const qint64 kPieceBytes = 65536;
const int kBlockingWaitMs = 30000;
// Bytes taken straight from the kernel in one step before the event loop
// runs again: a megabyte, so that a fast sender never keeps the rest of the
// program waiting.
const qint64 kDirectBytesPerStep = 1048576;
const qint64 kSocketBufferBytes = 4096;
#ifdef Q_OS_LINUX
constexpr bool kReceiveDirectly = true;
#else
constexpr bool kReceiveDirectly = false;
#endif
} // namespace

DownloadTask::DownloadTask(QTcpSocket* socket, const QString& folder, const QString& filePath, qint64 fileSize,
                           TransferPacing* pacing)
    : m_socket(socket), m_folder(folder), m_filePath(filePath), m_fileSize(fileSize), m_file(filePath),
      m_meter(QDateTime::currentMSecsSinceEpoch()), m_pacing(pacing), m_recordedShare(pacing ? pacing->share : 0)
{
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(kIdleTimeoutMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &DownloadTask::onIdleTimeout);
}

DownloadTask::~DownloadTask()
{
    if (Type* type = DataStore::Instance().FindType("download_task")) {
        const Item item = type->FindItem(ItemKey::FromPointer(this));
        if (item)
            item.Remove();
    }
}

void DownloadTask::StopWithError(const QString& reason)
{
    if (!m_stopped)
        Stop();
    emit downloadError(reason);
}

void DownloadTask::Start()
{
    m_socket->setReadBufferSize(ReadBufferSize(m_recordedShare));
    connect(m_socket, &QTcpSocket::readyRead, this, &DownloadTask::onSocketReadyToRead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &DownloadTask::onSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &DownloadTask::onSocketDisconnected);
    QDir().mkpath(m_folder);
    // Append: whatever is already there is kept and resumed from.
    // Unbuffered: pieces go to the file as they are, with no copy through
    // the file's own buffer, and a failed write shows at once.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        StopWithError(
            QStringLiteral("Writing to file at %1 failed. Error string: %2").arg(m_filePath, m_file.errorString()));
        return;
    }
    m_position = m_file.pos();
    if (m_position > m_fileSize) {
        // Not the file the peer announced: finishing it would pass off
        // foreign bytes as the download.
        StopWithError(QStringLiteral("Incomplete file at %1 is larger than the announced size %2")
                          .arg(m_filePath)
                          .arg(m_fileSize));
        return;
    }
    if (m_position == m_fileSize) {
        Stop();
        emit downloadComplete();
        return;
    }
    uchar offset[8];
    qToLittleEndian<qint64>(m_position, offset);
    m_socket->write(reinterpret_cast<const char*>(offset), 8);
    m_socket->waitForBytesWritten(kBlockingWaitMs);
    m_progressClock.start();
    m_windowStart = QDateTime::currentMSecsSinceEpoch();
    m_windowBytes = 0;
    m_readingAllowed = true;
    m_idleTimer.start();
    // An uploader that sent everything may have closed already.
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        m_connectionEnded = true;
        m_endReason = QStringLiteral("socket disconnected");
    }
    // Only what the socket has buffered already: the connection is not
    // drained before the caller and the other receivers of the signal that
    // brought it have had their turn.
    ReadAvailable(false);
}

void DownloadTask::onSocketReadyToRead()
{
    if (m_stopped)
        return;
    m_idleTimer.start();
    ReadAvailable(true);
}

void DownloadTask::resumeReadSocket()
{
    if (m_stopped)
        return;
    m_readingAllowed = true;
    m_idleTimer.start();
    ReadAvailable(true);
}

void DownloadTask::ReadAvailable(bool fromKernel)
{
    if (m_stopped || !m_readingAllowed)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int share = m_pacing ? m_pacing->share : 0;
    if (share != m_recordedShare) {
        m_recordedShare = share;
        m_windowStart = now;
        m_windowBytes = 0;
        m_socket->setReadBufferSize(ReadBufferSize(share));
    }
    if (share > 0 && m_pacing) {
        const qint64 delay = m_pacing->Delay(m_windowBytes, now - m_windowStart);
        if (delay > 0) {
            m_readingAllowed = false;
            QTimer::singleShot(int(std::min<qint64>(delay, kIdleTimeoutMs)), this, &DownloadTask::resumeReadSocket);
            return;
        }
    }
    m_windowStart = now;
    m_windowBytes = 0;

    if (m_buffer.size() < size_t(kPieceBytes))
        m_buffer.resize(size_t(kPieceBytes));
    const bool fromKernelNow = fromKernel && share == 0;
    qint64 directBytes = 0;
    for (;;) {
        // Every write ends on a piece boundary of the file, whatever sizes
        // the bytes arrived in: the page cache keeps whole aligned pieces in
        // large pages, while writes that straddle them cost the kernel
        // several times as much per byte.
        const qint64 wanted = std::min(kPieceBytes - m_position % kPieceBytes, m_fileSize - m_position);
        qint64 n = m_socket->read(m_buffer.data(), wanted);
        if (n < 0) {
            // A connection that ended reads as an error once its buffer is
            // empty.
            if (m_connectionEnded) {
                n = 0;
            } else {
                StopWithError(QStringLiteral("Socket read failed. Error string: ") + m_socket->errorString());
                return;
            }
        }
        // Once the socket's buffer is empty, whatever the kernel holds
        // completes the piece, unless a speed limit wants the kernel to
        // hold it.
        while (n < wanted && fromKernelNow && directBytes < kDirectBytesPerStep) {
            const qint64 received = ReceiveDirectly(m_buffer.data() + n, wanted - n);
            if (received == 0)
                break;
            n += received;
            directBytes += received;
        }
        if (n == 0) {
            JudgeEndedConnection();
            return;
        }
        m_position += n;
        if (m_file.write(m_buffer.data(), n) != n) {
            StopWithError(QStringLiteral("Writing to file failed. Error string: ") + m_file.errorString());
            return;
        }
        m_windowBytes += n;
        m_meter.AddBytes(n, now);
        if (m_position == m_fileSize) {
            emit downloadProgress(m_position, m_meter.Average(QDateTime::currentMSecsSinceEpoch()));
            Stop();
            emit downloadComplete();
            return;
        }
        if (m_progressClock.elapsed() > 500) {
            emit downloadProgress(m_position, m_meter.SampleCount() < 2 ? 0 : m_meter.Rate());
            m_progressClock.restart();
        }
        // A piece left short: neither the socket nor (for this step) the
        // kernel has more.
        if (n < wanted) {
            JudgeEndedConnection();
            return;
        }
    }
}

qint64 DownloadTask::ReadBufferSize(int share)
{
    if (share != 0)
        return TransferPacing::PieceBytes(share);
    // Without a limit the task itself takes what the kernel holds, so the
    // socket's own buffer, filled whenever the event loop sees new bytes,
    // holds only a little: every byte it takes is copied once more on its
    // way to the file.
    return kReceiveDirectly ? kSocketBufferBytes : 0;
}

qint64 DownloadTask::ReceiveDirectly(char* bytes, qint64 size)
{
#ifdef Q_OS_LINUX
    if (!m_socket)
        return 0;
    const int socket = int(m_socket->socketDescriptor());
    if (socket == -1)
        return 0;
    for (;;) {
        const ssize_t n = ::recv(socket, bytes, size_t(size), MSG_DONTWAIT);
        if (n > 0)
            return n;
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing there yet, or the end of the connection or an error,
        // which the socket sees as well the next time it reads and reports
        // as it always did.
        return 0;
    }
#else
    Q_UNUSED(bytes);
    Q_UNUSED(size);
    return 0;
#endif
}

void DownloadTask::onSocketError(QAbstractSocket::SocketError error)
{
    OnConnectionEnded(error == QAbstractSocket::RemoteHostClosedError ? QStringLiteral("socket disconnected")
                                                                      : QStringLiteral("socket error"));
}

void DownloadTask::onSocketDisconnected()
{
    OnConnectionEnded(QStringLiteral("socket disconnected"));
}

void DownloadTask::OnConnectionEnded(const QString& reason)
{
    if (m_stopped)
        return;
    if (!m_connectionEnded) {
        m_connectionEnded = true;
        m_endReason = reason;
    }
    // The socket sees the end only once it has taken every byte the kernel
    // held; what it buffered before is still to be read. Under a speed limit
    // a paced read is pending, and it goes on from there.
    if (m_readingAllowed)
        ReadAvailable(true);
}

void DownloadTask::JudgeEndedConnection()
{
    if (m_stopped || !m_connectionEnded || m_position >= m_fileSize)
        return;
    // A connection still open may bring more (the next readyRead); one
    // that ended has nothing left.
    if (m_socket && m_socket->bytesAvailable() > 0)
        return;
    StopWithError(m_endReason);
}

void DownloadTask::onIdleTimeout()
{
    if (m_stopped)
        return;
    StopWithError(QStringLiteral("Connection timed out"));
}

void DownloadTask::Fail(const QString& reason)
{
    StopWithError(reason);
}

void DownloadTask::Abort()
{
    if (!m_stopped)
        Stop();
}

void DownloadTask::Stop()
{
    m_stopped = true;
    m_readingAllowed = false;
    m_idleTimer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        // The uploader takes the close as the end of the transfer.
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_file.close();
    deleteLater();
}
