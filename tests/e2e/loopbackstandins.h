// Stand-ins on 127.0.0.1 that the tests and benchmarks put around a real
// program: a relay between it and the local server, and a listening port
// whose connections never complete.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace e2e {

// Stands between Varn and the local server and passes every byte on, the
// server's in whole frames; the test may put frames of its own between
// them, as if the server sent those too.
class ServerRelay : public QObject {
public:
    explicit ServerRelay(quint16 serverPort) : m_serverPort(serverPort)
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        connect(&m_listener, &QTcpServer::newConnection, this, [this] { OnConnection(); });
    }

    quint16 Port() const { return m_listener.serverPort(); }

    // Frames to Varn, after the server's whole frames passed on so far.
    void SendToVarn(const QByteArray& frames)
    {
        if (m_client) {
            m_client->write(frames);
            m_client->flush();
        }
    }

    // Ends Varn's connection at once, as a network that loses it.
    void DropVarn()
    {
        if (m_client)
            m_client->abort();
    }

protected:
    // Whether a whole frame from the server goes on to Varn now; the relay
    // forgets a frame it does not pass.
    virtual bool Pass(const QByteArray&) { return true; }
    // Bytes from Varn, as they come, once passed on to the server.
    virtual void FromVarn(const QByteArray&) {}

    QPointer<QTcpSocket> m_client;
    QPointer<QTcpSocket> m_server;

private:
    void OnConnection()
    {
        QTcpSocket* client = m_listener.nextPendingConnection();
        auto* server = new QTcpSocket(this);
        client->setParent(this);
        m_client = client;
        m_server = server;
        m_fromServer.clear();
        // Written before the connection is made, bytes wait in the socket.
        server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        connect(client, &QTcpSocket::readyRead, this, [this, client, server] {
            const QByteArray bytes = client->readAll();
            server->write(bytes);
            FromVarn(bytes);
        });
        connect(server, &QTcpSocket::readyRead, this, [this, client, server] {
            m_fromServer += server->readAll();
            Forward(client);
        });
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    }

    void Forward(QTcpSocket* client)
    {
        while (m_fromServer.size() >= 8) {
            const int length = int(qFromLittleEndian<quint32>(m_fromServer.constData()));
            if (m_fromServer.size() < 4 + length)
                return;
            const QByteArray frame = m_fromServer.left(4 + length);
            m_fromServer.remove(0, 4 + length);
            if (Pass(frame))
                client->write(frame);
        }
    }

    QTcpServer m_listener;
    quint16 m_serverPort;
    QByteArray m_fromServer;
};

// A listening port whose connections never complete: its accept queue is
// full and nobody accepts, so the system drops further attempts unanswered.
class DeadEndPort {
public:
    DeadEndPort()
    {
        m_listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listening, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_listening, 0) != 0 ||
            getsockname(m_listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 8; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            m_queued.push_back(fd);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                continue;
            pollfd wait{fd, POLLOUT, 0};
            if (errno != EINPROGRESS || poll(&wait, 1, 200) == 0) {
                m_full = true;
                break;
            }
        }
    }
    ~DeadEndPort() { Close(); }

    quint16 Port() const { return m_port; }
    bool Full() const { return m_full; }
    // Connections still trying are refused at their next try.
    void Close()
    {
        for (int fd : m_queued)
            close(fd);
        m_queued.clear();
        if (m_listening >= 0)
            close(m_listening);
        m_listening = -1;
    }

private:
    int m_listening = -1;
    quint16 m_port = 0;
    bool m_full = false;
    std::vector<int> m_queued;
};

} // namespace e2e
