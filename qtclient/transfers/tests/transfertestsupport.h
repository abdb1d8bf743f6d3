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

    bool Open()
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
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
