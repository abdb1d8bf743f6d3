// Shared helpers of the server connection's tests: a fresh item store with the
// types the connection and its neighbours declare, a scripted central server
// on a loopback port, and markers that tell when socket traffic has arrived.
#pragma once

#include "qtclient/shell/server.h"
#include "qtclient/shell/tests/servermarker.h"

#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/log.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/periodictimers.h"
#include "tests/support/qttestsupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace servertest {

using qttest::Frame;
using qttest::Hex;
using qttest::WaitUntil;

// A message body built field by field, as the server side writes it.
class Body : public qttest::ByteWriter<Body> {
public:
    explicit Body(quint32 code) { u32(code); }
    QByteArray frame() const { return Frame(bytes()); }
};

// A central server that records what the client writes and sends whatever
// the test scripts.
class ScriptedServer {
public:
    ScriptedServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                m_socket = s;
                ++m_connections;
                m_received.clear();
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    if (s == m_socket)
                        m_received.append(s->readAll());
                });
            }
        });
    }

    quint16 Port() const { return m_server.serverPort(); }
    int Connections() const { return m_connections; }
    bool HasClient() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
    bool WaitForClient()
    {
        return WaitUntil([this] { return HasClient(); });
    }

    // Everything the current client has written so far.
    const QByteArray& Received() const { return m_received; }
    // The same, for a reader that takes its part out.
    QByteArray& Buffer() { return m_received; }
    void ClearReceived() { m_received.clear(); }
    void Take(int at, int length) { m_received.remove(at, length); }
    bool WaitForBytes(int count)
    {
        return WaitUntil([this, count] { return m_received.size() >= count; });
    }

    // The frame bodies received so far (complete ones only).
    QList<QByteArray> Bodies() const { return BodiesOf(m_received); }
    // The bodies of the complete frames in the bytes.
    static QList<QByteArray> BodiesOf(const QByteArray& bytes)
    {
        QList<QByteArray> bodies;
        int pos = 0;
        while (bytes.size() - pos >= 4) {
            const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + pos);
            if (bytes.size() - pos - 4 < int(length))
                break;
            bodies.append(bytes.mid(pos + 4, int(length)));
            pos += 4 + int(length);
        }
        return bodies;
    }
    // The codes of the complete frames received so far.
    QList<quint32> Codes() const
    {
        QList<quint32> codes;
        for (const QByteArray& body : Bodies())
            codes.append(body.size() >= 4 ? qFromLittleEndian<quint32>(body.constData()) : 0);
        return codes;
    }

    void Write(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    // Waits until what the server wrote has been taken off the client's end
    // of the connection by the client's socket, into the socket's own buffer,
    // whether or not its readyRead handlers could run: nothing waits in the
    // kernel at either end.
    bool WaitTakenByClient()
    {
        const int client = ClientDescriptor();
        auto queued = [](int descriptor, unsigned long request) {
            int count = 0;
            return ioctl(descriptor, request, &count) == 0 ? count : -1;
        };
        const int server = int(m_socket->socketDescriptor());
        return client >= 0 && WaitUntil([&] {
                   return m_socket->bytesToWrite() == 0 && queued(server, SIOCOUTQ) == 0 &&
                          queued(client, SIOCINQ) == 0;
               });
    }
    void CloseClient()
    {
        if (m_socket)
            m_socket->abort();
    }
    void AcceptLogIn() { Write(Body(SM_LOGIN).u8(1).str("hello").u32(0x7F000001).str("x").u8(0).frame()); }

private:
    // The client's end of the connection, in this same process: the socket
    // whose address is the server socket's peer, and the other way round.
    int ClientDescriptor() const
    {
        for (int descriptor = 0; descriptor < 65536; ++descriptor) {
            sockaddr_in local{};
            sockaddr_in peer{};
            socklen_t size = sizeof local;
            if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET)
                continue;
            size = sizeof peer;
            if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
                continue;
            if (ntohs(local.sin_port) == m_socket->peerPort() && ntohs(peer.sin_port) == m_socket->localPort())
                return descriptor;
        }
        return -1;
    }

    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    int m_connections = 0;
    QByteArray m_received;
};

// Captures the program log.
class LogCapture : public LogSink {
public:
    LogCapture() { SetLogSink(this); }
    ~LogCapture() override { SetLogSink(nullptr); }
    void ShowLogLine(const QString& area, const QString& line) override { lines.append(area + ": " + line); }
    QStringList lines;
};

#ifdef MARLPINE_LOCALSERVER
// marlpine-localserver, as built next to these tests, in a child process.
// Only the executables that run it are built with its path (and after it).
class LocalServerProcess : public qttest::LocalServerProcess {
public:
    LocalServerProcess() : qttest::LocalServerProcess(QStringLiteral(MARLPINE_LOCALSERVER)) {}
};
#endif

// A fresh store with the setting types, the types the connection registers
// and those of its neighbours that its operations write (the searches, the
// address requests), a data saver, and the periodic timers stopped so that
// only the tests drive them.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Never a real router, even when the tests run outside the test
        // driver's environment.
        qputenv("MARLPINE_NO_PORT_MAPPING", "1");
        DeclareSettingTypes(m_store);
        m_saver = std::make_unique<DataSaver>(1);
        Type& request = m_store.CreateType("search_request", TypeKind::Entity, false);
        Type& text = m_store.CreateType("search_request_text", TypeKind::Entity, true);
        Type& wish = m_store.CreateType("wish_list_item", TypeKind::Entity, true);
        request.Relate(text, 1, 0);
        request.Relate(wish, 1, 0);
        PeriodicTimers* timers = PeriodicTimers::Instance();
        for (QTimer* t : {timers->FiveSecondTimer(), timers->ThirtySecondTimer(), timers->FiveMinuteTimer(),
                          timers->TenMinuteTimer(), timers->HourTimer()})
            t->stop();
        m_server = std::make_unique<Server>();
        m_server->RegisterItemTypes();
        Server* server = m_server.get();
        QObject::connect(server, &Server::Connecting, [this] { m_events << "Connecting"; });
        QObject::connect(server, &Server::ConnectionFailed,
                         [this](const QString& reason) { m_events << "ConnectionFailed:" + reason; });
        QObject::connect(server, &Server::Connected, [this] { m_events << "Connected"; });
        QObject::connect(server, &Server::Disconnected, [this] { m_events << "Disconnected"; });
        SetGlobalSetting("show_diagnostics", "yes");
    }

    void TearDown() override
    {
        m_server.reset();
        m_saver.reset();
    }

    // Points the connection at the scripted server with an account set.
    void UseScripted(const QByteArray& user = "me", const QByteArray& password = "pw")
    {
        SetGlobalSetting("server_port", QString::number(m_scripted.Port()));
        if (!user.isNull())
            SetGlobalSetting("username", user);
        if (!password.isNull())
            SetGlobalSetting("password", password);
    }

    // Connects and logs in against the scripted server; the log-in message is
    // cleared from what the server received.
    void LogIn()
    {
        m_server->Connect();
        ASSERT_TRUE(m_scripted.WaitForClient());
        ASSERT_TRUE(WaitUntil([this] { return !m_scripted.Codes().isEmpty(); }));
        m_scripted.ClearReceived();
        m_scripted.AcceptLogIn();
        ASSERT_TRUE(WaitUntil([this] { return m_server->IsLoggedIn(); }));
        // What the log-in routine sends comes before the marker.
        UpToMarker();
        m_scripted.ClearReceived();
    }

    // What the connection wrote before a marker sent now (see
    // ThroughMarker); the marker is taken out of what the server received.
    QByteArray UpToMarker() { return ThroughMarker(*m_server, m_scripted.Buffer()); }

    // What a send writes while logged in, exactly; it must be that many
    // complete frames.
    QByteArray Sent(const std::function<void()>& send, int frames = 1)
    {
        m_scripted.ClearReceived();
        send();
        const QByteArray sent = UpToMarker();
        EXPECT_EQ(ScriptedServer::BodiesOf(sent).size(), frames) << Hex(sent);
        return sent;
    }
    // True when the send wrote nothing. Without a log-in the connection is
    // ending: whatever it wrote before has arrived once the server sees the
    // end.
    bool NothingSent(const std::function<void()>& send)
    {
        m_scripted.ClearReceived();
        send();
        if (m_server->IsLoggedIn())
            return UpToMarker().isEmpty();
        EXPECT_TRUE(WaitUntil([this] { return !m_scripted.HasClient(); }));
        return m_scripted.Received().isEmpty();
    }

    ScopedDataStore m_store;
    std::unique_ptr<DataSaver> m_saver;
    ScriptedServer m_scripted;
    std::unique_ptr<Server> m_server;
    // The connection's signals, in order of emission.
    QStringList m_events;
};

} // namespace servertest
