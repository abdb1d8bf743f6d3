// The uploader's side of one file connection: sends the transfer token,
// waits for the downloader's 8-byte start offset, then sends the file from
// that offset in pieces of at most 64 KiB, one piece in flight at a time.
// Where the system allows it, a piece goes to the kernel at once whenever
// the socket's own buffer is empty, straight from the file where it can;
// only what the kernel cannot take at once passes through the socket's
// buffer.
#pragma once

#include "qtclient/transfers/transferratemeter.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class QTcpSocket;

class UploadTask : public QObject {
    Q_OBJECT
public:
    // Takes ownership of the socket. pacing: the upload speed share and carry
    // of all uploads, or null for no limit.
    UploadTask(QTcpSocket* socket, const QString& localPath, uint token, TransferPacing* pacing = nullptr);
    ~UploadTask() override;

    void Start();
    // Ends the task and reports reason as its error (time-outs).
    void Fail(const QString& reason);
    // Ends the task without a signal; the task and its socket go later.
    void Stop();
    void Abort();
    bool IsStopped() const { return m_stopped; }
    qint64 Position() const { return m_position; }
    // Whether the downloader took any of the file since the previous call
    // (the first: since the sending began). What the kernel holds may wait
    // there for minutes for a slow reader, with nothing handed over
    // meanwhile: this tells such a reader from one who stopped.
    bool PeerTookBytes();

    // A peer that sends nothing, or takes nothing, for this long is dropped.
    static const int kIdleTimeoutMs = 120000;

signals:
    void uploadError(QString i_reason);
    void uploadProgress(qlonglong i_offset, int l_bytesPerSecond);
    void uploadComplete();

public slots:
    void onSocketReadyToRead();
    void onSocketError(QAbstractSocket::SocketError);
    void onSocketDisconnected();
    void onBytesWritten(qlonglong);
    void resumeWriteToSocket();
    void onIdleTimeout();

private:
    void WriteNextChunk();
    // Sends the next piece; true when the kernel took all of it at once, so
    // that no bytesWritten will follow and the next may go at once.
    bool WritePiece();
    // Has the kernel send up to size bytes of the file from the current
    // position, if the system can; returns how many it took, and whether it
    // stopped because the socket was full.
    qint64 SendFromFile(qint64 size, bool* socketFull);
    // Hands the bytes to the kernel without the socket's buffer; returns how
    // many it took (0 when that cannot be done).
    qint64 SendDirectly(const char* bytes, qint64 size);
    void ContinueWriting();
    void StopWithError(const QString& reason);
    // Bytes handed over but not yet delivered: those in the socket's own
    // buffer and, where the system tells, those the peer has not
    // acknowledged yet.
    qint64 UndeliveredBytes() const;
    // How far into the file the downloader has taken the bytes.
    qint64 DeliveredPosition() const;

    QTcpSocket* m_socket;
    QString m_localPath;
    uint m_token;
    QFile m_file;
    qint64 m_fileSize = 0;
    qint64 m_position = 0;
    bool m_offsetReceived = false;
    QElapsedTimer m_progressClock;
    qint64 m_windowStart = 0;
    qint64 m_windowBytes = 0;
    bool m_writingAllowed = true;
    bool m_stopped = false;
    TransferRateMeter m_meter;
    TransferPacing* m_pacing;
    int m_recordedShare = 0;
    QTimer m_idleTimer;
    bool m_sendDirectly = true;
    bool m_sendFile = false;
    bool m_continuePosted = false;
    // The delivered position when the sending began and, after that, at the
    // last idle time-out and at the last PeerTookBytes (-1: not sending).
    qint64 m_deliveredAtIdle = -1;
    qint64 m_deliveredAtAsking = -1;
    // What the socket's buffer takes is read into this, kept for the task.
    std::vector<char> m_buffer;
};
