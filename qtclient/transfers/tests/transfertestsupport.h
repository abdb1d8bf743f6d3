// Loopback socket pairs and event-loop helpers for the transfer tests.
#pragma once

#include "tests/support/qttestsupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <tuple>
#include <type_traits>
#include <vector>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace transfertest {

using qttest::WaitUntil;

// Distinct bytes with no short period, so that a piece written at the wrong
// offset shows.
inline QByteArray Pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 7) & 0xff);
    return bytes;
}

// Writes the file whole, making its folder first.
inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Two connected sockets on 127.0.0.1; the caller owns both.
struct SocketPair {
    QTcpSocket* near = nullptr;
    QTcpSocket* far = nullptr;

    bool Open() { return Connect(0); }

    // A pair whose far end reads little at a time, as a slow reader's does:
    // its kernel takes a few KiB and its socket buffers 1 KiB, while the
    // near end's kernel holds a few MiB.
    bool OpenToSlowReader()
    {
        if (!Connect(4096))
            return false;
        far->setReadBufferSize(1024);
        near->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 2 * 1048576);
        return true;
    }

private:
    // The far end's kernel takes at most receiveBuffer bytes (0: as much as
    // the system gives), set before the connection is made, so that its
    // window is small.
    bool Connect(int receiveBuffer)
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        if (receiveBuffer > 0 && ::setsockopt(int(server.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &receiveBuffer,
                                              sizeof receiveBuffer) != 0)
            return false;
        near = new QTcpSocket;
        near->connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!WaitUntil([&] { return server.hasPendingConnections(); }))
            return false;
        far = server.nextPendingConnection();
        far->setParent(nullptr);
        return WaitUntil([&] { return near->state() == QAbstractSocket::ConnectedState; });
    }
};

// Bytes the system holds for the socket that the other end has not taken
// (-1 when it cannot tell).
inline qint64 UnacknowledgedBytes(const QTcpSocket& socket)
{
    int bytes = -1;
    if (::ioctl(int(socket.socketDescriptor()), SIOCOUTQ, &bytes) != 0)
        return -1;
    return bytes;
}

// Bytes sent to the other end that it has not acknowledged yet (-1 when
// the system cannot tell).
inline qint64 InFlightBytes(const QTcpSocket& socket)
{
    int unsent = -1;
    if (::ioctl(int(socket.socketDescriptor()), SIOCOUTQNSD, &unsent) != 0)
        return -1;
    const qint64 unacknowledged = UnacknowledgedBytes(socket);
    return unacknowledged < 0 ? -1 : unacknowledged - unsent;
}

// Reads on the slow reader's end until the sender's system sees him take
// more of what it holds (`delivered` tells how far it has come), then
// waits until his side has taken all it takes without reading again:
// whatever the sender sent is acknowledged, and nothing more moves.
inline bool TakeSome(QTcpSocket& reader, const QTcpSocket& sender, const std::function<qint64()>& delivered)
{
    const qint64 before = delivered();
    return WaitUntil([&] {
               reader.read(1024);
               return delivered() > before;
           }) &&
           WaitUntil([&] { return InFlightBytes(sender) == 0; });
}

// Records every emission of one signal with its arguments.
template <typename... Args>
class Spy {
public:
    template <typename Sender, typename Signal>
    Spy(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_context, [this](Args... args) { calls.emplace_back(args...); });
    }
    int count() const { return int(calls.size()); }
    bool isEmpty() const { return calls.empty(); }
    const std::tuple<std::decay_t<Args>...>& first() const { return calls.front(); }
    const std::tuple<std::decay_t<Args>...>& last() const { return calls.back(); }

    std::vector<std::tuple<std::decay_t<Args>...>> calls;

private:
    QObject m_context;
};

} // namespace transfertest
