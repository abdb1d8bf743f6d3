// Shared helpers of the peer layer's tests: a fresh store with the server
// connection and the peer messenger, a clock the tests move, raw sockets that
// play the other user, a scripted central server, frame readers, and markers
// that tell when the traffic sent before them has arrived.
#pragma once

#include "qtclient/peer/peerframe.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/peer/tests/listeningports.h"

#include "qtclient/shell/server.h"
#include "qtclient/shell/servercodes.h"
#include "qtclient/shell/tests/servermarker.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/log.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/periodictimers.h"
#include "tests/support/qttestsupport.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace peertest {

using qttest::Bytes;
using qttest::Hex;
using qttest::WaitUntil;

inline QByteArray PlainFrame(const QByteArray& body)
{
    return PeerFrame::Plain(body.constData(), body.size());
}

inline QByteArray ObfuscatedFrame(const QByteArray& body, quint32 key = 0x5A17C3E9)
{
    return PeerFrame::Obfuscated(body.constData(), body.size(), key);
}

inline QByteArray PeerInitBody(const QByteArray& user, const QByteArray& type, quint32 token = 0)
{
    return Bytes().u8(1).str(user).str(type).u32(token);
}

inline QByteArray MessageBody(quint32 code, const QByteArray& fields = QByteArray())
{
    return Bytes().u32(code).raw(fields);
}

// A peer message of a code no client uses, sent behind others as a marker.
inline QByteArray MarkerBody()
{
    return MessageBody(0x7FFFFFF0, "marker");
}

// Cuts frames off the front of a byte buffer.
class FrameReader {
public:
    explicit FrameReader(bool obfuscated = false) : m_obfuscated(obfuscated) {}
    void SetObfuscated(bool obfuscated) { m_obfuscated = obfuscated; }

    // The next complete body, or a null array when none is complete yet.
    QByteArray Next(QByteArray& buffer) const
    {
        const int header = m_obfuscated ? 8 : 4;
        if (buffer.size() < header)
            return QByteArray();
        quint32 key = 0;
        quint32 length = 0;
        if (m_obfuscated) {
            key = qFromLittleEndian<quint32>(buffer.constData());
            QByteArray lengthBytes = buffer.mid(4, 4);
            PeerFrame::Mask(lengthBytes.data(), 4, key);
            length = qFromLittleEndian<quint32>(lengthBytes.constData());
        } else {
            length = qFromLittleEndian<quint32>(buffer.constData());
        }
        if (quint32(buffer.size() - header) < length)
            return QByteArray();
        QByteArray body = buffer.mid(header, int(length));
        if (m_obfuscated)
            PeerFrame::Mask(body.data(), body.size(), key);
        buffer.remove(0, header + int(length));
        return body.isNull() ? QByteArray("") : body;
    }

private:
    bool m_obfuscated;
};

// One raw TCP connection playing the other user's client.
class RawPeer {
public:
    RawPeer() = default;
    explicit RawPeer(QTcpSocket* adopted) : m_socket(adopted) { Wire(); }
    ~RawPeer()
    {
        if (m_socket)
            delete m_socket.data();
    }

    // From another loopback address than 127.0.0.1 when from is given.
    bool ConnectTo(quint16 port, const QHostAddress& from = QHostAddress())
    {
        m_socket = new QTcpSocket;
        Wire();
        if (!from.isNull() && !m_socket->bind(from))
            return false;
        m_socket->connectToHost(QHostAddress::LocalHost, port);
        return WaitUntil([this] { return m_socket->state() == QAbstractSocket::ConnectedState; });
    }
    void Write(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    bool IsOpen() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
    bool WaitClosed()
    {
        return WaitUntil([this] { return m_closed; });
    }
    bool Closed() const { return m_closed; }

    QByteArray& Received() { return m_received; }
    bool WaitForBytes(int count)
    {
        return WaitUntil([this, count] { return m_received.size() >= count; });
    }
    // The next complete frame body, waiting for it.
    QByteArray NextBody(const FrameReader& reader)
    {
        QByteArray body;
        WaitUntil([&] {
            body = reader.Next(m_received);
            return !body.isNull();
        });
        return body;
    }
    // Takes the frames up to and including the given body, the ones before
    // it into before when given; false when it does not come.
    bool TakeThrough(const QByteArray& last, const FrameReader& reader, QList<QByteArray>* before = nullptr)
    {
        return WaitUntil([&] {
            for (QByteArray body = reader.Next(m_received); !body.isNull(); body = reader.Next(m_received)) {
                if (body == last)
                    return true;
                if (before)
                    before->append(body);
            }
            return false;
        });
    }
    // The bodies that arrive before the given one, which is taken too;
    // "no <body>" at the end when it does not come.
    QList<QByteArray> BodiesBefore(const QByteArray& last, const FrameReader& reader)
    {
        QList<QByteArray> before;
        if (!TakeThrough(last, reader, &before))
            before.append("no " + last.toHex());
        return before;
    }
    QTcpSocket* Socket() const { return m_socket; }

private:
    void Wire()
    {
        QObject::connect(m_socket, &QTcpSocket::readyRead, [this] { m_received.append(m_socket->readAll()); });
        QObject::connect(m_socket, &QTcpSocket::disconnected, [this] { m_closed = true; });
        if (m_socket->bytesAvailable() > 0)
            m_received.append(m_socket->readAll());
    }

    QPointer<QTcpSocket> m_socket;
    QByteArray m_received;
    bool m_closed = false;
};

// A listening socket of the other user's client: every accepted connection
// becomes a RawPeer.
class FakeListener {
public:
    FakeListener()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                m_peers.push_back(std::make_unique<RawPeer>(s));
        });
    }
    quint16 Port() const { return m_server.serverPort(); }
    int Count() const { return int(m_peers.size()); }
    bool WaitForConnections(int n)
    {
        return WaitUntil([this, n] { return Count() >= n; });
    }
    RawPeer& Peer(int i) { return *m_peers.at(size_t(i)); }
    void Close() { m_server.close(); }

private:
    QTcpServer m_server;
    std::vector<std::unique_ptr<RawPeer>> m_peers;
};

// A loopback port nothing listens on: connecting to it is refused.
inline quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The central server as the server connection sees it: accepts the log-in and
// records the frames the client writes.
class ScriptedCentral {
public:
    ScriptedCentral()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                m_socket = s;
                m_received.clear();
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    if (s == m_socket)
                        m_received.append(s->readAll());
                });
            }
        });
    }
    quint16 Port() const { return m_server.serverPort(); }
    bool HasClient() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
    // What the current client has written, for a reader that takes its part
    // out.
    QByteArray& Buffer() { return m_received; }

    QList<QByteArray> Bodies() const
    {
        QList<QByteArray> bodies;
        QByteArray rest = m_received;
        FrameReader reader;
        for (QByteArray body = reader.Next(rest); !body.isNull(); body = reader.Next(rest))
            bodies.append(body);
        return bodies;
    }
    // The bodies of the frames with that code, in order.
    QList<QByteArray> BodiesOf(quint32 code) const
    {
        QList<QByteArray> found;
        for (const QByteArray& body : Bodies()) {
            if (body.size() >= 4 && qFromLittleEndian<quint32>(body.constData()) == code)
                found.append(body);
        }
        return found;
    }
    void Clear() { m_received.clear(); }
    void Write(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    void AcceptLogIn() { Write(PlainFrame(Bytes().u32(SM_LOGIN).u8(1).str("hello").u32(0x7F000001).str("x").u8(0))); }

private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_received;
};

class LogCapture : public LogSink {
public:
    LogCapture() { SetLogSink(this); }
    ~LogCapture() override { SetLogSink(nullptr); }
    void ShowLogLine(const QString& area, const QString& line) override
    {
        // Without the time stamp: "[...] text".
        const int at = line.indexOf(QStringLiteral("] "));
        lines.append(area + ": " + (at >= 0 ? line.mid(at + 2) : line));
    }
    bool Contains(const QString& text) const { return lines.contains(text); }
    int IndexOf(const QString& text) const { return lines.indexOf(text); }
    QStringList lines;
};

// The clock of the messenger under test: moves only when a test moves it.
class FakeClock {
public:
    qint64 monotonicMs = 5000000;
    QDateTime wall = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0));
    void Advance(qint64 ms)
    {
        monotonicMs += ms;
        wall = wall.addMSecs(ms);
    }
};

// A fresh store with the setting types, the server connection (its types
// registered) and the peer messenger on the test's clock, the periodic
// timers stopped so that only the tests drive the housekeeping.
class PeerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeclareSettingTypes(m_store);
        m_saver = std::make_unique<DataSaver>(1);
        PeriodicTimers* timers = PeriodicTimers::Instance();
        for (QTimer* t : {timers->FiveSecondTimer(), timers->ThirtySecondTimer(), timers->FiveMinuteTimer(),
                          timers->TenMinuteTimer(), timers->HourTimer()})
            t->stop();
        m_server = std::make_unique<Server>();
        m_server->RegisterItemTypes();
        SetGlobalSetting("show_diagnostics", "yes");
        SetGlobalSetting("username", "me");
        SetGlobalSetting("password", "pw");
        SetGlobalSetting("server_port", QString::number(m_central.Port()));
        m_admission = std::make_unique<PeerAdmission>(AdmissionLimits());
        m_frameBudget = std::make_unique<FrameBudget>(FrameBudgetBytes().first, FrameBudgetBytes().second);
        m_messenger = std::make_unique<PeerMessenger>(*m_admission, *m_frameBudget);
        m_messenger->SetClock([this] { return m_clock.monotonicMs; }, [this] { return m_clock.wall; });
        m_messenger->SetListenAddress(QHostAddress::LocalHost);
        QObject::connect(m_messenger.get(), &PeerMessenger::ConnectionToUserFailed,
                         [this](const QString& user, const QString& type) { m_failures << user + "/" + type; });
    }

    void TearDown() override
    {
        m_messenger.reset();
        m_server.reset();
        m_saver.reset();
    }

    // The admission's and the frame budget's limits of the messenger under
    // test: the program's on the largest open-file limit it asks for.
    virtual PeerAdmission::Limits AdmissionLimits() const
    {
        return PeerAdmission::LimitsFor(PeerAdmission::kWantedOpenFiles);
    }
    virtual std::pair<qint64, qint64> FrameBudgetBytes() const
    {
        return {FrameBudget::kPerAddressBytes, FrameBudget::kTotalBytes};
    }

    // Both ports on free loopback ports chosen by the system, listening.
    void Listen()
    {
        std::tie(m_plainPort, m_obfuscatedPort) = UseFreeListeningPorts();
        SetGlobalSetting("enable_listening_ports", "yes");
        m_messenger->OnDataLoaded();
        ASSERT_TRUE(m_messenger->PlainServer().isListening());
        ASSERT_TRUE(m_messenger->ObfuscatedServer().isListening());
    }

    // Logs the server connection in at the scripted central server.
    void LogIn()
    {
        m_server->Connect();
        ASSERT_TRUE(WaitUntil([this] { return m_central.HasClient() && !m_central.Bodies().isEmpty(); }));
        m_central.Clear();
        m_central.AcceptLogIn();
        ASSERT_TRUE(WaitUntil([this] { return m_server->IsLoggedIn(); }));
        SyncCentral();
        m_central.Clear();
    }

    // Waits until everything the logged-in client wrote to the central
    // server so far has arrived there (see ThroughMarker).
    void SyncCentral()
    {
        const QByteArray before = servertest::ThroughMarker(*m_server, m_central.Buffer());
        EXPECT_FALSE(before.startsWith("no marker after: ")) << before.toStdString();
    }

    // The bodies the messenger sent to the user before a marker it sends
    // now: the connection keeps the order, so they have all arrived once
    // the marker has. The marker goes to the connection a message to the
    // user goes to and counts as activity on it.
    QList<QByteArray> SentBeforeMarker(RawPeer& peer, const QString& user, bool obfuscated = false)
    {
        MemStream marker;
        const QByteArray body = MarkerBody();
        marker.write(body.constData(), body.size());
        m_messenger->SendMessageToUser(user, marker);
        return peer.BodiesBefore(body, FrameReader(obfuscated));
    }

    // The messenger's socket of a raw peer's connection while it has not
    // said who it is.
    static QTcpSocket* AcceptedSocket(const RawPeer& peer)
    {
        for (const Item& item : ItemSet::AllOfType("uninitialized_socket")) {
            auto* socket = item.toPointer<QTcpSocket>();
            if (socket->peerPort() == peer.Socket()->localPort())
                return socket;
        }
        return nullptr;
    }

    // A raw peer connected to one of the listening ports, once the messenger
    // has accepted its connection.
    std::unique_ptr<RawPeer> Connect(bool obfuscatedPort, const QHostAddress& from = QHostAddress())
    {
        auto peer = std::make_unique<RawPeer>();
        EXPECT_TRUE(peer->ConnectTo(obfuscatedPort ? m_obfuscatedPort : m_plainPort, from));
        const quint16 port = peer->Socket()->localPort();
        EXPECT_TRUE(WaitUntil([port] {
            for (const Item& item : ItemSet::AllOfType("uninitialized_socket")) {
                if (item.toPointer<QTcpSocket>()->peerPort() == port)
                    return true;
            }
            return false;
        }));
        return peer;
    }

    // The user's messaging sockets.
    ItemSet PeerSockets(const QString& user)
    {
        Type& users = m_store.GetType("user");
        return users.FindItem(user).Related("peer_socket");
    }
    int Unsent(const QString& user) { return m_store.GetType("user").FindItem(user).CountRelated("unsent_message"); }
    static MemStream Message(quint32 code, const QByteArray& fields = QByteArray())
    {
        MemStream m;
        m.writeNumber<quint32>(code);
        m.write(fields.constData(), fields.size());
        return m;
    }

    ScopedDataStore m_store;
    std::unique_ptr<DataSaver> m_saver;
    ScriptedCentral m_central;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<PeerAdmission> m_admission;
    std::unique_ptr<FrameBudget> m_frameBudget;
    std::unique_ptr<PeerMessenger> m_messenger;
    FakeClock m_clock;
    LogCapture m_log;
    quint16 m_plainPort = 0;
    quint16 m_obfuscatedPort = 0;
    QStringList m_failures;
};

#ifdef MARLPINE_LOCALSERVER
// Another user's client as far as the central server sees it: a raw
// connection that logs in and reads the server's frames.
class RawClient {
public:
    bool LogIn(quint16 serverPort, const QByteArray& user)
    {
        if (!m_connection.ConnectTo(serverPort))
            return false;
        Send(Bytes().u32(SM_LOGIN).str(user).str("pw").u32(157).str("0123456789abcdef0123456789abcdef").u32(100));
        m_user = user;
        return !Next(SM_LOGIN).isNull();
    }
    // Asks the server for the own address and waits for the answer: the
    // server handles a connection's messages in order, so everything sent
    // before has been handled.
    bool RoundTrip()
    {
        Send(Bytes().u32(SM_GET_PEER_ADDRESS).str(m_user));
        return !Next(SM_GET_PEER_ADDRESS).isNull();
    }
    void Send(const QByteArray& body) { m_connection.Write(PlainFrame(body)); }
    void SetWaitPort(quint16 port, quint16 obfuscatedPort)
    {
        Bytes body;
        body.u32(SM_SET_WAIT_PORT).u32(port);
        body.u32(obfuscatedPort ? 1 : 0).u32(obfuscatedPort);
        Send(body);
    }
    // The next body of that code (read position after the code), or null;
    // bodies of other codes before it are dropped.
    QByteArray Next(quint32 code)
    {
        QByteArray found;
        WaitUntil(
            [&] {
                for (QByteArray body = m_reader.Next(m_connection.Received()); !body.isNull();
                     body = m_reader.Next(m_connection.Received())) {
                    if (body.size() >= 4 && qFromLittleEndian<quint32>(body.constData()) == code) {
                        found = body.mid(4);
                        return true;
                    }
                }
                return false;
            },
            20000);
        return found;
    }

private:
    RawPeer m_connection;
    FrameReader m_reader;
    QByteArray m_user;
};

// The peer fixture against marlpine-localserver in a child process on a free
// port: the server connection points at it as "alice", and both listening
// ports are open.
class LocalServerFixture : public PeerFixture {
protected:
    void SetUp() override
    {
        PeerFixture::SetUp();
        m_serverPort = m_local.Start(0, {"--quiet"}, 30000);
        ASSERT_NE(m_serverPort, 0);
        SetGlobalSetting("server_port", QString::number(m_serverPort));
        SetGlobalSetting("username", "alice");
        Listen();
    }

    // Asks the server for the own privileges and waits for the answer: the
    // server handles the client's messages in order, so everything the
    // client sent before has been handled.
    bool RoundTrip()
    {
        bool answered = false;
        const auto connection =
            QObject::connect(m_server.get(), &Server::ReceivedOwnPrivilegesStatus, [&answered] { answered = true; });
        m_server->SendGetOwnPrivilegesStatus();
        const bool done = WaitUntil([&answered] { return answered; });
        QObject::disconnect(connection);
        return done;
    }

    qttest::LocalServerProcess m_local{QStringLiteral(MARLPINE_LOCALSERVER)};
    quint16 m_serverPort = 0;
};
#endif

} // namespace peertest
