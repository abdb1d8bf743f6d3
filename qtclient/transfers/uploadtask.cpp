#include "qtclient/transfers/uploadtask.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/type.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#endif

namespace {
const int kBlockingWaitMs = 30000;
// Pieces the kernel takes at once before the task lets the event loop run
// again: about a megabyte, so that a fast reader never keeps the rest of the
// program waiting.
const int kPiecesPerTurn = 16;
} // namespace

UploadTask::UploadTask(QTcpSocket* socket, const QString& localPath, uint token, TransferPacing* pacing)
    : m_socket(socket), m_localPath(localPath), m_token(token), m_file(localPath),
      m_meter(QDateTime::currentMSecsSinceEpoch()), m_pacing(pacing), m_recordedShare(pacing ? pacing->share : 0)
{
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(kIdleTimeoutMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &UploadTask::onIdleTimeout);
}

UploadTask::~UploadTask()
{
    if (Type* type = DataStore::Instance().FindType("upload_task")) {
        const Item item = type->FindItem(ItemKey::FromPointer(this));
        if (item)
            item.Remove();
    }
}

void UploadTask::StopWithError(const QString& reason)
{
    if (!m_stopped)
        Stop();
    emit uploadError(reason);
}

void UploadTask::Start()
{
    if (!m_file.open(QIODevice::ReadOnly)) {
        StopWithError(QStringLiteral("Reading from file failed. Error string: ") + m_file.errorString());
        return;
    }
    m_fileSize = m_file.size();
    uchar token[4];
    qToLittleEndian<quint32>(m_token, token);
    m_socket->write(reinterpret_cast<const char*>(token), 4);
    m_socket->waitForBytesWritten(kBlockingWaitMs);
#ifdef Q_OS_LINUX
    // Unlike send, sendfile has no flag against SIGPIPE, so the kernel copy
    // is used only where a peer's early close cannot end the program.
    struct sigaction pipeAction {};
    m_sendFile = m_sendDirectly && m_file.handle() >= 0 && sigaction(SIGPIPE, nullptr, &pipeAction) == 0 &&
                 pipeAction.sa_handler == SIG_IGN;
#endif
    connect(m_socket, &QTcpSocket::readyRead, this, &UploadTask::onSocketReadyToRead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &UploadTask::onSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &UploadTask::onSocketDisconnected);
    m_idleTimer.start();
    if (m_socket->bytesAvailable() > 0)
        onSocketReadyToRead();
}

void UploadTask::onSocketReadyToRead()
{
    if (m_stopped)
        return;
    // The offset is all the downloader sends: whatever follows it is dropped
    // rather than kept in the socket for as long as the upload runs.
    if (m_offsetReceived) {
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    // The offset may come in pieces: take it only once all 8 bytes are here.
    if (m_socket->bytesAvailable() < 8)
        return;
    uchar offset[8];
    if (m_socket->read(reinterpret_cast<char*>(offset), 8) != 8) {
        StopWithError(QStringLiteral("Socket read failed. Error string: ") + m_socket->errorString());
        return;
    }
    m_position = qFromLittleEndian<qint64>(offset);
    m_offsetReceived = true;
    if (m_position < 0 || m_position >= m_fileSize || !m_file.seek(m_position)) {
        StopWithError(QStringLiteral("Seeking to starting offset %1 failed. Error string: ").arg(m_position) +
                      m_file.errorString());
        return;
    }
    m_deliveredAtIdle = m_deliveredAtAsking = DeliveredPosition();
    m_progressClock.start();
    m_windowStart = QDateTime::currentMSecsSinceEpoch();
    connect(m_socket, &QTcpSocket::bytesWritten, this, &UploadTask::onBytesWritten);
    m_idleTimer.start();
    WriteNextChunk();
}

void UploadTask::onBytesWritten(qlonglong)
{
    if (m_stopped)
        return;
    m_idleTimer.start();
    WriteNextChunk();
}

void UploadTask::resumeWriteToSocket()
{
    if (m_stopped)
        return;
    m_writingAllowed = true;
    m_idleTimer.start();
    WriteNextChunk();
}

void UploadTask::ContinueWriting()
{
    m_continuePosted = false;
    if (m_stopped)
        return;
    m_idleTimer.start();
    WriteNextChunk();
}

void UploadTask::WriteNextChunk()
{
    // A piece the kernel took whole leaves nothing for the socket to report
    // as written, so the next one follows here rather than on bytesWritten;
    // a piece that went through the socket's buffer ends the turn.
    for (int pieces = 0; pieces < kPiecesPerTurn; ++pieces) {
        if (!WritePiece())
            return;
    }
    if (!m_continuePosted) {
        m_continuePosted = true;
        QMetaObject::invokeMethod(this, &UploadTask::ContinueWriting, Qt::QueuedConnection);
    }
}

bool UploadTask::WritePiece()
{
    if (m_stopped || !m_writingAllowed || m_position == m_fileSize)
        return false;
    if (m_socket->bytesToWrite() != 0)
        return false;

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int share = m_pacing ? m_pacing->share : 0;
    qint64 elapsed = 0;
    if (share != m_recordedShare) {
        m_recordedShare = share;
        m_windowStart = now;
        m_windowBytes = 0;
    } else {
        elapsed = now - m_windowStart;
    }
    if (share > 0 && m_pacing) {
        const qint64 delay = m_pacing->Delay(m_windowBytes, elapsed);
        if (delay > 0) {
            m_writingAllowed = false;
            QTimer::singleShot(int(std::min<qint64>(delay, kIdleTimeoutMs)), this, &UploadTask::resumeWriteToSocket);
            return false;
        }
    }
    if (elapsed > 10000) {
        m_windowStart = now;
        m_windowBytes = 0;
    }

    const qint64 piece = std::min(m_fileSize - m_position, TransferPacing::PieceBytes(share));
    bool socketFull = false;
    qint64 sentDirectly = SendFromFile(piece, &socketFull);
    if (sentDirectly < piece) {
        // What the kernel did not take from the file is read here, and
        // passes through the socket's buffer once the kernel takes no more.
        const qint64 rest = piece - sentDirectly;
        if (m_buffer.size() < size_t(rest))
            m_buffer.resize(size_t(rest));
        const qint64 from = m_position + sentDirectly;
        if ((m_file.pos() != from && !m_file.seek(from)) || m_file.read(m_buffer.data(), rest) != rest) {
            StopWithError(QStringLiteral("Reading from file failed. Error string: ") + m_file.errorString());
            return false;
        }
        const qint64 sent = socketFull ? 0 : SendDirectly(m_buffer.data(), rest);
        sentDirectly += sent;
        if (sent < rest && m_socket->write(m_buffer.data() + sent, rest - sent) != rest - sent) {
            StopWithError(QStringLiteral("Writing to socket failed. Error string: ") + m_socket->errorString());
            return false;
        }
    }
    m_position += piece;
    m_windowBytes += piece;
    m_meter.AddBytes(piece, now);
    if (m_progressClock.elapsed() > 500) {
        emit uploadProgress(m_position, m_meter.SampleCount() < 2 ? 0 : m_meter.Rate());
        m_progressClock.restart();
    }
    if (m_position == m_fileSize)
        emit uploadProgress(m_position, m_meter.Average(now));
    return sentDirectly == piece;
}

qint64 UploadTask::SendFromFile(qint64 size, bool* socketFull)
{
#ifdef Q_OS_LINUX
    // The kernel moves the file's pages to the socket itself: no copy into
    // this process and back, which is most of an uploader's work.
    if (!m_sendFile || !m_sendDirectly)
        return 0;
    const int socket = int(m_socket->socketDescriptor());
    if (socket == -1) {
        m_sendFile = false;
        return 0;
    }
    off_t offset = off_t(m_position);
    qint64 sent = 0;
    while (sent < size) {
        const ssize_t n = ::sendfile(socket, m_file.handle(), &offset, size_t(size - sent));
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0 && errno == EAGAIN) {
                *socketFull = true;
            } else if (n < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                // A file system without it: reads and sends from here on.
                m_sendFile = false;
            }
            // A file shorter than it was, or a failing socket: the read
            // or the socket's own write reports it.
            break;
        }
    }
    return sent;
#else
    Q_UNUSED(size);
    Q_UNUSED(socketFull);
    return 0;
#endif
}

qint64 UploadTask::SendDirectly(const char* bytes, qint64 size)
{
#ifdef Q_OS_LINUX
    // With nothing waiting in the socket's own buffer (checked by the
    // caller) the bytes may go to the kernel at once, so the order on the
    // wire is kept; this spares copying every piece into that buffer and a
    // turn of the event loop per piece.
    if (!m_sendDirectly)
        return 0;
    const int socket = int(m_socket->socketDescriptor());
    if (socket == -1) {
        m_sendDirectly = false;
        return 0;
    }
    qint64 sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(socket, bytes + sent, size_t(size - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A full socket ends the turn. Anything else is the socket's to
            // report: the rest goes through its buffer, which meets the
            // same condition and ends the task as it always did.
            if (n == 0 || errno != EAGAIN)
                m_sendDirectly = false;
            break;
        }
    }
    return sent;
#else
    Q_UNUSED(bytes);
    Q_UNUSED(size);
    return 0;
#endif
}

void UploadTask::onSocketError(QAbstractSocket::SocketError)
{
    onSocketDisconnected();
}

void UploadTask::onSocketDisconnected()
{
    if (m_stopped)
        return;
    if (m_position == m_fileSize) {
        Stop();
        emit uploadComplete();
    } else {
        StopWithError(QStringLiteral("socket disconnected"));
    }
}

qint64 UploadTask::UndeliveredBytes() const
{
    if (!m_socket)
        return 0;
    qint64 undelivered = m_socket->bytesToWrite();
#ifdef Q_OS_LINUX
    const int socket = int(m_socket->socketDescriptor());
    int unacknowledged = 0;
    if (socket != -1 && ::ioctl(socket, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0)
        undelivered += unacknowledged;
#endif
    return undelivered;
}

qint64 UploadTask::DeliveredPosition() const
{
    return m_position - UndeliveredBytes();
}

bool UploadTask::PeerTookBytes()
{
    if (m_stopped || !m_offsetReceived)
        return false;
    const qint64 delivered = DeliveredPosition();
    const bool took = delivered > m_deliveredAtAsking;
    m_deliveredAtAsking = delivered;
    return took;
}

void UploadTask::onIdleTimeout()
{
    if (m_stopped)
        return;
    if (m_offsetReceived) {
        // Every byte handed over and delivered: only the downloader's close
        // is missing, and the upload is complete.
        const qint64 delivered = DeliveredPosition();
        if (m_position == m_fileSize && delivered == m_fileSize) {
            Stop();
            emit uploadComplete();
            return;
        }
        // A slow reader leaves the kernel no room for more for longer than
        // this, in the middle of the file as after its last byte: wait
        // another round as long as he takes some of what it holds.
        if (delivered > m_deliveredAtIdle) {
            m_deliveredAtIdle = delivered;
            m_idleTimer.start();
            return;
        }
    }
    StopWithError(QStringLiteral("Connection timed out"));
}

void UploadTask::Fail(const QString& reason)
{
    StopWithError(reason);
}

void UploadTask::Abort()
{
    if (!m_stopped)
        Stop();
}

void UploadTask::Stop()
{
    m_stopped = true;
    m_idleTimer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_file.close();
    deleteLater();
}
