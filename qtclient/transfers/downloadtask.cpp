#include "qtclient/transfers/downloadtask.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/type.h"

#include <QDateTime>
#include <QDir>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>

namespace {
const qint64 kPieceBytes = 65536;
const int kBlockingWaitMs = 30000;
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
    if (m_recordedShare > 0)
        m_socket->setReadBufferSize(TransferPacing::PieceBytes(m_recordedShare));
    connect(m_socket, &QTcpSocket::readyRead, this, &DownloadTask::onSocketReadyToRead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &DownloadTask::onSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &DownloadTask::onSocketDisconnected);
    QDir().mkpath(m_folder);
    // Append: whatever is already there is kept and resumed from.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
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
    ReadAvailable();
}

void DownloadTask::onSocketReadyToRead()
{
    if (m_stopped)
        return;
    m_idleTimer.start();
    ReadAvailable();
}

void DownloadTask::resumeReadSocket()
{
    if (m_stopped)
        return;
    m_readingAllowed = true;
    m_idleTimer.start();
    ReadAvailable();
}

void DownloadTask::ReadAvailable()
{
    if (m_stopped || !m_readingAllowed)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int share = m_pacing ? m_pacing->share : 0;
    if (share != m_recordedShare) {
        m_recordedShare = share;
        m_windowStart = now;
        m_windowBytes = 0;
        m_socket->setReadBufferSize(share != 0 ? TransferPacing::PieceBytes(share) : 0);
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

    QByteArray buffer;
    for (;;) {
        const qint64 wanted = std::min(kPieceBytes, m_fileSize - m_position);
        buffer.resize(int(wanted));
        const qint64 n = m_socket->read(buffer.data(), wanted);
        if (n < 0) {
            StopWithError(QStringLiteral("Socket read failed. Error string: ") + m_socket->errorString());
            return;
        }
        if (n == 0)
            return;
        m_position += n;
        if (m_file.write(buffer.constData(), n) != n || !m_file.flush()) {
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
    }
}

void DownloadTask::onSocketError(QAbstractSocket::SocketError)
{
    if (m_stopped)
        return;
    StopWithError(QStringLiteral("socket error"));
}

void DownloadTask::onSocketDisconnected()
{
    if (m_stopped)
        return;
    // Bytes that arrived just before the close still count.
    ReadAvailable();
    if (m_stopped)
        return;
    StopWithError(QStringLiteral("socket disconnected"));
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
