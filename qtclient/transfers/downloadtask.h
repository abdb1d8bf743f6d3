// The downloader's side of one file connection: appends to the incomplete
// file, tells the uploader how much it already holds (8-byte start offset)
// and takes the rest, never more than the announced size. Without a speed
// limit, where the system allows it, the bytes the socket has not yet
// buffered are taken from the kernel straight into the task's own buffer,
// which goes to the file in pieces aligned on the file's 64 KiB boundaries.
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

class DownloadTask : public QObject {
    Q_OBJECT
public:
    // Takes ownership of the socket. pacing: the download speed share and
    // carry of all downloads, or null for no limit.
    DownloadTask(QTcpSocket* socket, const QString& folder, const QString& filePath, qint64 fileSize,
                 TransferPacing* pacing = nullptr);
    ~DownloadTask() override;

    void Start();
    void Fail(const QString& reason);
    void Stop();
    void Abort();
    bool IsStopped() const { return m_stopped; }
    qint64 Position() const { return m_position; }

    // An uploader that sends nothing for this long is dropped.
    static const int kIdleTimeoutMs = 120000;

signals:
    void downloadError(QString i_reason);
    void downloadProgress(qlonglong i_offset, int l_bytesPerSecond);
    void downloadComplete();

public slots:
    void onSocketReadyToRead();
    void onSocketError(QAbstractSocket::SocketError);
    void onSocketDisconnected();
    void resumeReadSocket();
    void onIdleTimeout();

private:
    // One step; fromKernel: whether it may take bytes the socket has not
    // buffered yet.
    void ReadAvailable(bool fromKernel);
    // The socket's read buffer for a speed share.
    static qint64 ReadBufferSize(int share);
    // Takes at most size bytes from the kernel past the socket's own buffer
    // (which must be empty); 0 when there are none or that cannot be done.
    qint64 ReceiveDirectly(char* bytes, qint64 size);
    void StopWithError(const QString& reason);
    // The uploader closed the connection (or it failed): what the socket
    // still holds is read, at the speed limit's pace, before the download
    // is judged.
    void OnConnectionEnded(const QString& reason);
    // Everything the ended connection held is read: a download still short
    // fails with the reason of its end.
    void JudgeEndedConnection();

    QTcpSocket* m_socket;
    QString m_folder;
    QString m_filePath;
    qint64 m_fileSize;
    QFile m_file;
    qint64 m_position = 0;
    QElapsedTimer m_progressClock;
    qint64 m_windowStart = 0;
    qint64 m_windowBytes = 0;
    bool m_readingAllowed = false;
    bool m_stopped = false;
    // The connection has ended; its last bytes may still be unread.
    bool m_connectionEnded = false;
    QString m_endReason;
    TransferRateMeter m_meter;
    TransferPacing* m_pacing;
    int m_recordedShare = 0;
    QTimer m_idleTimer;
    // One piece read from the socket, kept for the task.
    std::vector<char> m_buffer;
};
