// End to end against the local central server program: the real server
// connection and peer messenger ("alice") reach another user ("bob", a raw
// client that logs in and listens like a client would) with a message queued
// before any connection existed: directly, through the server's relay when
// the direct way is refused, and on bob's obfuscated port.
#include "qtclient/peer/tests/peertestsupport.h"

using namespace peertest;

namespace {

struct RelayedRequest {
    QString user;
    QString type;
    quint32 ip = 0;
    quint32 port = 0;
    quint32 token = 0;
    quint32 obfuscatedPort = 0;
};

RelayedRequest ReadRelayedRequest(const QByteArray& fields)
{
    MemStream in;
    in.write(fields.constData(), fields.size());
    RelayedRequest r;
    quint8 privileged = 0;
    quint32 flag = 0;
    in.readQString(r.user);
    in.readQString(r.type);
    in.readNumber(r.ip);
    in.readNumber(r.port);
    in.readNumber(r.token);
    in.readNumber(privileged);
    in.readNumber(flag);
    if (flag == 1)
        in.readNumber(r.obfuscatedPort);
    return r;
}

class PeerLocalServerTest : public LocalServerFixture {
protected:
    void SetUp() override
    {
        LocalServerFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_bob.LogIn(m_serverPort, "bob"));
    }
    void LogInAlice()
    {
        m_server->Connect();
        ASSERT_TRUE(WaitUntil([this] { return m_server->IsLoggedIn(); }, 20000));
    }
    // Queues the message before any connection to bob exists.
    void SendToBob()
    {
        m_messenger->SendMessageToUser("bob", Message(36, Bytes().u32(5).str("music\\jazz")));
        EXPECT_EQ(Unsent("bob"), 1);
    }
    QByteArray Expected() const { return MessageBody(36, Bytes().u32(5).str("music\\jazz")); }

    RawClient m_bob;
};

TEST_F(PeerLocalServerTest, QueuedMessageTravelsOverADirectConnection)
{
    FakeListener bobListens;
    m_bob.SetWaitPort(bobListens.Port(), 0);
    LogInAlice();
    SendToBob();

    ASSERT_TRUE(bobListens.WaitForConnections(1));
    RawPeer& fromAlice = bobListens.Peer(0);
    EXPECT_EQ(Hex(fromAlice.NextBody(FrameReader(false))), Hex(PeerInitBody("alice", "P")));
    EXPECT_EQ(Hex(fromAlice.NextBody(FrameReader(false))), Hex(Expected()));
    EXPECT_EQ(Unsent("bob"), 0);
}

TEST_F(PeerLocalServerTest, QueuedMessageTravelsOverARelayedConnectionWhenTheDirectOneIsRefused)
{
    for (bool obfuscated : {false, true}) {
        SCOPED_TRACE(obfuscated ? "reply on alice's obfuscated port" : "reply on alice's plain port");
        m_bob.SetWaitPort(ClosedPort(), 0);
        ASSERT_TRUE(m_bob.RoundTrip());
        if (!m_server->IsLoggedIn())
            LogInAlice();
        SendToBob();

        // The server relays alice's request; bob connects to her and replies
        // with its token.
        const RelayedRequest request = ReadRelayedRequest(m_bob.Next(SM_CONNECT_TO_PEER));
        EXPECT_EQ(request.user, "alice");
        EXPECT_EQ(request.type, "P");
        EXPECT_EQ(request.ip, 0x7F000001u);
        EXPECT_EQ(request.port, quint32(m_plainPort));
        EXPECT_EQ(request.obfuscatedPort, quint32(m_obfuscatedPort));
        ASSERT_TRUE(WaitUntil(
            [&] { return m_log.Contains("Peer Messenger: Direct connection of type P to user bob failed"); }));

        RawPeer toAlice;
        ASSERT_TRUE(toAlice.ConnectTo(quint16(obfuscated ? request.obfuscatedPort : request.port)));
        const QByteArray reply = Bytes().u8(0).u32(request.token);
        toAlice.Write(obfuscated ? ObfuscatedFrame(reply) : PlainFrame(reply));
        EXPECT_EQ(Hex(toAlice.NextBody(FrameReader(obfuscated))), Hex(Expected()));
        EXPECT_EQ(Unsent("bob"), 0);
        EXPECT_TRUE(m_failures.isEmpty());
        toAlice.Socket()->abort();
        ASSERT_TRUE(WaitUntil([&] { return PeerSockets("bob").IsEmpty(); }));
    }
}

TEST_F(PeerLocalServerTest, QueuedMessageTravelsOverTheObfuscatedPort)
{
    FakeListener bobListens;
    m_bob.SetWaitPort(ClosedPort(), bobListens.Port());
    LogInAlice();
    SendToBob();

    ASSERT_TRUE(bobListens.WaitForConnections(1));
    RawPeer& fromAlice = bobListens.Peer(0);
    const FrameReader reader(true);
    EXPECT_EQ(Hex(fromAlice.NextBody(reader)), Hex(PeerInitBody("alice", "P")));
    EXPECT_EQ(Hex(fromAlice.NextBody(reader)), Hex(Expected()));
    EXPECT_EQ(Unsent("bob"), 0);
    ASSERT_EQ(PeerSockets("bob").Size(), 1);
    EXPECT_TRUE(PeerSockets("bob").First().Has("is_obfuscated"));
}

} // namespace
