// Reaching users: the direct attempt and the server-relayed request run in
// parallel and the attempt fails only when both have; requests the server
// relays to us are answered with their token; the own user is reached on the
// loopback address and the own obfuscated port.
#include "qtclient/peer/tests/peertestsupport.h"

using namespace peertest;

namespace {

class ConnectTest : public PeerFixture {
protected:
    void SetUp() override
    {
        PeerFixture::SetUp();
        Listen();
        LogIn();
        PeerMessenger* m = m_messenger.get();
        QObject::connect(m, &PeerMessenger::FileConnectionRequested, [this](QString u, QTcpSocket* s, uint t) {
            m_handed << QString("FileConnectionRequested %1 %2").arg(u).arg(t);
            m_sockets.push_back(s);
        });
        QObject::connect(m, &PeerMessenger::FileConnectionAccepted, [this](QString u, QTcpSocket* s) {
            m_handed << "FileConnectionAccepted " + u;
            m_sockets.push_back(s);
        });
        QObject::connect(m, &PeerMessenger::DNetConnectionRequested, [this](QString u, QTcpSocket* s) {
            m_handed << "DNetConnectionRequested " + u;
            m_sockets.push_back(s);
        });
        QObject::connect(m, &PeerMessenger::DNetConnectionAccepted, [this](QString u, QTcpSocket* s) {
            m_handed << "DNetConnectionAccepted " + u;
            m_sockets.push_back(s);
        });
    }
    // Sockets handed out through the four signals are deleted here, before the fixture's own
    // teardown runs.
    void TearDown() override
    {
        for (QTcpSocket* s : m_sockets)
            delete s;
        PeerFixture::TearDown();
    }

    // SM_CONNECT_TO_PEER as the server relays it.
    void RelayRequest(const QByteArray& user, const QByteArray& type, quint16 port, quint32 token,
                      quint16 obfuscatedPort)
    {
        Bytes body;
        body.u32(SM_CONNECT_TO_PEER).str(user).str(type).u32(0x7F000001).u32(port).u32(token).u8(0);
        if (obfuscatedPort)
            body.u32(1).u32(obfuscatedPort);
        else
            body.u32(0);
        m_central.Write(PlainFrame(body));
    }
    // The token of the relayed half now under way (there must be one).
    quint32 PendingToken() const
    {
        // The item's value is the token, and exactly one relayed attempt must be pending when this
        // is called.
        const ItemSet indirect = ItemSet::AllOfType("indirect_connect_to_peer_request");
        EXPECT_EQ(indirect.Size(), 1);
        return indirect.First().toUInt();
    }
    QList<QByteArray> ConnectRequests(int atLeast)
    {
        // Waits for at least atLeast requests, but returns every one seen so far, which may be
        // more.
        EXPECT_TRUE(WaitUntil([&] { return m_central.BodiesOf(SM_CONNECT_TO_PEER).size() >= atLeast; }));
        return m_central.BodiesOf(SM_CONNECT_TO_PEER);
    }

    QStringList m_handed;
    std::vector<QTcpSocket*> m_sockets;
};

TEST_F(ConnectTest, DirectAttemptSendsThePeerInitThenTheQueuedMessage)
{
    for (bool obfuscated : {false, true}) {
        SCOPED_TRACE(obfuscated ? "obfuscated port" : "plain port");
        m_central.Clear();
        FakeListener other;
        const QString user = obfuscated ? "nia" : "ned";
        m_messenger->SetUserAddressAndPorts(user, PeerMessenger::kLocalHostAddress,
                                            obfuscated ? ClosedPort() : other.Port(), obfuscated ? other.Port() : 0);
        m_messenger->SendMessageToUser(user, Message(15));

        ASSERT_TRUE(other.WaitForConnections(1));
        const FrameReader reader(obfuscated);
        EXPECT_EQ(Hex(other.Peer(0).NextBody(reader)), Hex(PeerInitBody("me", "P", 0)));
        EXPECT_EQ(Hex(other.Peer(0).NextBody(reader)), Hex(MessageBody(15)));
        // The message queued before the connection existed has been written, leaving nothing
        // unsent.
        EXPECT_EQ(Unsent(user), 0);
        ASSERT_EQ(PeerSockets(user).Size(), 1);
        EXPECT_EQ(PeerSockets(user).First().Has("is_obfuscated"), obfuscated);
        EXPECT_TRUE(m_log.Contains(QString("Peer Messenger: Direct %1connection of type P to user %2 successful")
                                       .arg(obfuscated ? "obfuscated " : "", user)));

        // The relayed half went out too; the address was known, so no
        // address request.
        const QList<QByteArray> requests = ConnectRequests(1);
        ASSERT_EQ(requests.size(), 1);
        // Past the first eight bytes, the request must hold exactly the user and type.
        EXPECT_EQ(requests[0].mid(8), Bytes().str(user.toUtf8()).str("P").bytes());
        EXPECT_TRUE(m_central.BodiesOf(SM_GET_PEER_ADDRESS).isEmpty());
        // The attempt is over, its relayed half still waits to expire.
        EXPECT_TRUE(ItemSet::AllOfType("connect_to_peer_request").IsEmpty());
        EXPECT_EQ(ItemSet::AllOfType("indirect_connect_to_peer_request").Size(), 1);
        // The pending relayed item is removed so the next round counts from zero.
        ItemSet::RemoveItems(ItemSet::AllOfType("indirect_connect_to_peer_request"));
    }
}

TEST_F(ConnectTest, AttemptWithoutAnAddressAsksForItAndConnectsWhenItArrives)
{
    FakeListener other;
    m_messenger->ConnectToUser("oli", "P");
    ASSERT_TRUE(WaitUntil([&] { return !m_central.BodiesOf(SM_GET_PEER_ADDRESS).isEmpty(); }));
    EXPECT_EQ(ConnectRequests(1).size(), 1);
    EXPECT_EQ(m_central.BodiesOf(SM_GET_PEER_ADDRESS)[0], MessageBody(SM_GET_PEER_ADDRESS, Bytes().str("oli")));
    const Item request = ItemSet::AllOfType("connect_to_peer_request").First();
    // Without an address the attempt waits in "getting_address" while the relayed half goes ahead.
    EXPECT_EQ(request.Get("connect_to_peer_request_status").toQString(), "getting_address");

    // The server's reply: name, address, the listener's port, then a zero u32 and two zero bytes.
    m_central.Write(PlainFrame(
        Bytes().u32(SM_GET_PEER_ADDRESS).str("oli").u32(0x7F000001).u32(other.Port()).u32(0).raw(QByteArray(2, '\0'))));
    ASSERT_TRUE(other.WaitForConnections(1));
    EXPECT_EQ(Hex(other.Peer(0).NextBody(FrameReader(false))), Hex(PeerInitBody("me", "P")));
    EXPECT_TRUE(WaitUntil([&] { return PeerSockets("oli").Size() == 1; }));
}

TEST_F(ConnectTest, SecondAttemptOfTheSameTypeWaitsForTheFirst)
{
    m_messenger->ConnectToUser("pam", "P");
    m_messenger->ConnectToUser("pam", "P");
    EXPECT_TRUE(m_log.Contains("Peer Messenger:    Connection attempt to same user of same type already in progress, "
                               "not re-attempting."));
    // A different type for the same user is a separate attempt, so "F" sends a second request
    // while the repeated "P" does not.
    m_messenger->ConnectToUser("pam", "F");
    const QList<QByteArray> requests = ConnectRequests(2);
    // SyncCentral makes sure no late third request is still on its way before the count is
    // checked.
    SyncCentral();
    ASSERT_EQ(m_central.BodiesOf(SM_CONNECT_TO_PEER).size(), 2);
    EXPECT_TRUE(requests[0].endsWith(Bytes().str("pam").str("P").bytes()));
    EXPECT_TRUE(requests[1].endsWith(Bytes().str("pam").str("F").bytes()));
    EXPECT_EQ(ItemSet::AllOfType("connect_to_peer_request").Size(), 2);
}

TEST_F(ConnectTest, AttemptFailsOnlyOnceBothWaysHaveFailed)
{
    // The direct half is refused; the server then reports the relayed one.
    m_messenger->SetUserAddressAndPorts("quin", PeerMessenger::kLocalHostAddress, ClosedPort(), 0);
    m_messenger->ConnectToUser("quin", "P");
    const quint32 token = PendingToken();
    ASSERT_TRUE(
        WaitUntil([&] { return m_log.Contains("Peer Messenger: Direct connection of type P to user quin failed"); }));
    // A failure would be reported while handling the socket's error.
    EXPECT_TRUE(m_failures.isEmpty());
    EXPECT_EQ(ItemSet::AllOfType("connect_to_peer_request").Size(), 1);
    // The server's report carries the token and the name. Only now, with both halves failed, is
    // the failure raised.
    m_central.Write(PlainFrame(Bytes().u32(SE_CANT_CONNECT_TO_PEER).u32(token).str("quin")));
    ASSERT_TRUE(WaitUntil([&] { return !m_failures.isEmpty(); }));
    EXPECT_EQ(m_failures, QStringList{"quin/P"});
    EXPECT_TRUE(ItemSet::AllOfType("connect_to_peer_request").IsEmpty());

    // The other order: the server gives up while the direct socket is still
    // connecting; the socket's failure then ends the attempt.
    m_failures.clear();
    m_messenger->SetUserAddressAndPorts("quo", PeerMessenger::kLocalHostAddress, ClosedPort(), 0);
    m_messenger->ConnectToUser("quo", "P");
    // The relayed half fails first while the direct socket is still connecting. The request stays,
    // and the socket's later error raises the failure.
    m_messenger->OnIndirectPeerConnectionFailure(PendingToken());
    EXPECT_TRUE(m_failures.isEmpty());
    EXPECT_TRUE(m_log.Contains("Peer Messenger:    Socket found. Not removing request."));
    ASSERT_TRUE(WaitUntil([&] { return !m_failures.isEmpty(); }));
    EXPECT_EQ(m_failures, QStringList{"quo/P"});

    // Without an address there is no direct half: the relayed failure ends it.
    m_failures.clear();
    m_messenger->ConnectToUser("rae", "F");
    m_messenger->OnIndirectPeerConnectionFailure(PendingToken());
    // Reported at once, with no wait, since no socket remains to fail later.
    EXPECT_EQ(m_failures, QStringList{"rae/F"});
    // A failure for a token nobody waits for changes nothing.
    m_messenger->OnIndirectPeerConnectionFailure(999999);
    EXPECT_EQ(m_failures, QStringList{"rae/F"});
}

TEST_F(ConnectTest, RelayedHalfExpiresAfterSixtySeconds)
{
    m_messenger->ConnectToUser("rex", "D");
    // The fake clock stops 1 ms short of the lifetime, so the check run by hand must not expire
    // the attempt yet.
    m_clock.Advance(PeerMessenger::kConnectAttemptLifetimeMs - 1);
    m_messenger->everyFiveSeconds();
    EXPECT_TRUE(m_failures.isEmpty());
    m_clock.Advance(1);
    m_messenger->everyFiveSeconds();
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Indirect connection request of type D to rex expired, removing."));
    EXPECT_EQ(m_failures, QStringList{"rex/D"});

    // After a direct success the relayed half still expires, without a failure.
    m_failures.clear();
    FakeListener other;
    m_messenger->SetUserAddressAndPorts("sue", PeerMessenger::kLocalHostAddress, other.Port(), 0);
    m_messenger->ConnectToUser("sue", "P");
    ASSERT_TRUE(WaitUntil([&] { return PeerSockets("sue").Size() == 1; }));
    // Expiry happens at exactly the lifetime, so one step of that length is enough.
    m_clock.Advance(PeerMessenger::kConnectAttemptLifetimeMs);
    m_messenger->everyFiveSeconds();
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Indirect connection request of type P to sue expired, removing."));
    EXPECT_TRUE(m_failures.isEmpty());
}

TEST_F(ConnectTest, DirectConnectionsOfFileAndDistributedTypeAreHandedOver)
{
    for (const char* type : {"F", "D"}) {
        SCOPED_TRACE(type);
        FakeListener other;
        m_messenger->SetUserAddressAndPorts("uma", PeerMessenger::kLocalHostAddress, other.Port(), 0);
        m_messenger->ConnectToUser("uma", type);
        ASSERT_TRUE(WaitUntil([&] { return !m_handed.isEmpty(); }));
        // "F" and "D" sockets are handed over through the Accepted signals instead of being kept
        // as messaging sockets.
        EXPECT_EQ(m_handed.takeFirst(),
                  QString(type) == "F" ? "FileConnectionAccepted uma" : "DNetConnectionAccepted uma");
        QTcpSocket* socket = m_sockets.back();
        EXPECT_EQ(socket->property("passed_off").toString(), "yes");
        ASSERT_TRUE(other.WaitForConnections(1));
        EXPECT_EQ(Hex(other.Peer(0).NextBody(FrameReader(false))), Hex(PeerInitBody("me", type)));
        // A handed-over socket is never registered as a messaging socket for the user.
        EXPECT_TRUE(PeerSockets("uma").IsEmpty());
        ItemSet::RemoveItems(ItemSet::AllOfType("indirect_connect_to_peer_request"));
    }
}

struct RelayedCase {
    const char* type;
    bool obfuscated;
    const char* handed; // the signal that hands the socket over, if any
};

TEST_F(ConnectTest, RelayedRequestToUsIsAnsweredWithItsToken)
{
    // "P" sockets stay with the messenger. "F" is handed over only after the peer's first four
    // bytes, which appear in the signal: 0xDEADBEEF is 3735928559. "D" is handed over without any
    // data.
    const RelayedCase cases[] = {
        {"P", false, nullptr},
        {"P", true, nullptr},
        {"F", false, "FileConnectionRequested sam-F 3735928559"},
        {"D", true, "DNetConnectionRequested sam-D-o"},
    };
    quint32 token = 70;
    for (const RelayedCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.obfuscated ? " obfuscated" : " plain"));
        m_handed.clear();
        ++token;
        FakeListener other;
        // A user of its own: an address known from before would be used.
        const QString user = QString("sam-%1").arg(c.type) + (c.obfuscated ? "-o" : "");
        RelayRequest(user.toUtf8(), c.type, c.obfuscated ? ClosedPort() : other.Port(), token,
                     c.obfuscated ? other.Port() : 0);
        ASSERT_TRUE(other.WaitForConnections(1));
        RawPeer& peer = other.Peer(0);
        const FrameReader reader(c.obfuscated);
        // Our first frame on a relayed connection is a zero byte followed by the server's token.
        EXPECT_EQ(Hex(peer.NextBody(reader)), Hex(Bytes().u8(0).u32(token)));
        EXPECT_TRUE(WaitUntil([] { return ItemSet::AllOfType("peer_connection_request").IsEmpty(); }));

        if (QString(c.type) == "P") {
            ASSERT_TRUE(WaitUntil([&] { return PeerSockets(user).Size() == 1; }));
            EXPECT_EQ(PeerSockets(user).First().Has("is_obfuscated"), c.obfuscated);
            peer.Write(c.obfuscated ? ObfuscatedFrame(MessageBody(4)) : PlainFrame(MessageBody(4)));
            EXPECT_TRUE(WaitUntil([&] {
                return m_log.Contains("Peer Messenger: Received PM_GET_SHARED_FILE_LIST message from user " + user);
            }));
            // The socket is aborted and its removal awaited so the next case starts without it.
            peer.Socket()->abort();
            ASSERT_TRUE(WaitUntil([&] { return PeerSockets(user).IsEmpty(); }));
        } else {
            if (QString(c.type) == "F")
                peer.Write(Bytes().u32(0xDEADBEEF).raw("data"));
            ASSERT_TRUE(WaitUntil([&] { return !m_handed.isEmpty(); }));
            EXPECT_EQ(m_handed, QStringList{c.handed});
            EXPECT_EQ(m_sockets.back()->property("passed_off").toString(), "yes");
        }
    }
}

TEST_F(ConnectTest, RelayedRequestWeCannotReachIsReportedToTheServer)
{
    RelayRequest("tom", "P", ClosedPort(), 515, 0);
    ASSERT_TRUE(WaitUntil([&] { return !m_central.BodiesOf(SE_CANT_CONNECT_TO_PEER).isEmpty(); }));
    EXPECT_EQ(m_central.BodiesOf(SE_CANT_CONNECT_TO_PEER)[0],
              MessageBody(SE_CANT_CONNECT_TO_PEER, Bytes().u32(515).str("tom")));
    // Both the request and its socket entry are cleared once the failure is reported.
    EXPECT_TRUE(ItemSet::AllOfType("peer_connection_request").IsEmpty());
    EXPECT_TRUE(ItemSet::AllOfType("peer_connection_request_socket").IsEmpty());
}

TEST_F(ConnectTest, KnownAddressIsUsedAtOnceAndTheUpdateOpensNoSecondSocket)
{
    FakeListener other;
    FakeListener stale;
    m_messenger->SetUserAddressAndPorts("val", PeerMessenger::kLocalHostAddress, stale.Port(), 0);
    // The request arrives with new values; the stored ones are used at once.
    RelayRequest("val", "P", other.Port(), 9, 0);
    // The stored port is used at once; the newer one is only saved for later.
    ASSERT_TRUE(stale.WaitForConnections(1));
    // Every attempt is a socket of the messenger's, opened while handling
    // the request: the one to the stored port is the only one.
    int attempts = 0;
    // Counts every socket of the messenger that is not unconnected, to show that no second attempt
    // was opened.
    for (QTcpSocket* socket : m_messenger->findChildren<QTcpSocket*>())
        attempts += socket->state() != QAbstractSocket::UnconnectedState ? 1 : 0;
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(stale.Count(), 1);
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(m_store.GetType("user").FindItem("val").Get("user_port").toInt(), other.Port());
}

TEST_F(ConnectTest, OwnUserIsReachedOnTheLoopbackAddressAndTheObfuscatedPort)
{
    // Logging in recorded the own address and announced the ports.
    const Item me = m_store.GetType("user").FindItem("me");
    EXPECT_EQ(me.Get("user_address").toUInt(), 2130706433u);
    EXPECT_EQ(me.Get("user_port").toInt(), m_plainPort);
    EXPECT_EQ(me.Get("user_obfuscated_port").toInt(), m_obfuscatedPort);

    m_messenger->OnConnectedToServer();
    ASSERT_TRUE(WaitUntil([&] { return !m_central.BodiesOf(SM_SET_WAIT_PORT).isEmpty(); }));
    EXPECT_EQ(Hex(m_central.BodiesOf(SM_SET_WAIT_PORT)[0]),
              Hex(MessageBody(SM_SET_WAIT_PORT, Bytes().u32(m_plainPort).u32(1).u32(m_obfuscatedPort))));

    // What the server reports for the own name changes nothing.
    m_messenger->SetUserAddressAndPorts("me", 0x0A000001, 1, 2);
    EXPECT_EQ(me.Get("user_address").toUInt(), 2130706433u);

    m_messenger->SendMessageToUser("me", Message(15));
    EXPECT_TRUE(WaitUntil(
        [&] { return m_log.Contains("Peer Messenger: Received PM_USER_INFO_REQUEST message from user me"); }));
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Direct obfuscated connection of type P to user me successful"));
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Accepted obfuscated messaging connection to user me"));
}

} // namespace
