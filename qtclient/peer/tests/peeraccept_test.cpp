// Accepted connections: the first message identifies each one ("P" becomes a
// messaging connection, "F" and "D" are handed over, a reply completes one of
// our relayed attempts), bad first messages end the connection, and frames
// are read however the bytes arrive, within their length limits.
#include "qtclient/peer/tests/peertestsupport.h"

#include <QElapsedTimer>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

using namespace peertest;

namespace {

struct Handed {
    QString kind;
    QString user;
    QTcpSocket* socket;
    uint token;
};

class AcceptTest : public PeerFixture {
protected:
    void SetUp() override
    {
        PeerFixture::SetUp();
        Listen();
        PeerMessenger* m = m_messenger.get();
        QObject::connect(m, &PeerMessenger::FileConnectionRequested, [this](QString u, QTcpSocket* s, uint t) {
            m_handed.push_back({"FileConnectionRequested", u, s, t});
        });
        QObject::connect(m, &PeerMessenger::FileConnectionAccepted, [this](QString u, QTcpSocket* s) {
            m_handed.push_back({"FileConnectionAccepted", u, s, 0});
        });
        QObject::connect(m, &PeerMessenger::DNetConnectionRequested, [this](QString u, QTcpSocket* s) {
            m_handed.push_back({"DNetConnectionRequested", u, s, 0});
        });
        QObject::connect(m, &PeerMessenger::DNetConnectionAccepted, [this](QString u, QTcpSocket* s) {
            m_handed.push_back({"DNetConnectionAccepted", u, s, 0});
        });
    }
    void TearDown() override
    {
        // Whoever receives a socket owns it.
        for (const Handed& h : m_handed)
            delete h.socket;
        PeerFixture::TearDown();
    }

    QByteArray Frame(const QByteArray& body, bool obfuscated) const
    {
        return obfuscated ? ObfuscatedFrame(body) : PlainFrame(body);
    }
    QStringList ReceivedLines() const
    {
        QStringList received;
        for (const QString& line : m_log.lines) {
            if (line.startsWith("Peer Messenger: Received "))
                received << line;
        }
        return received;
    }
    static QTcpSocket* SocketNamedBy(const Item& item) { return static_cast<QTcpSocket*>(item.toPointer()); }

    std::vector<Handed> m_handed;
};

struct MessagingCase {
    const char* name;
    bool obfuscatedPort;
    quint8 firstByte;
};

TEST_F(AcceptTest, MessagingPeerInitOpensAConnectionAndWritesTheQueueInOrder)
{
    const MessagingCase cases[] = {
        {"plain port", false, 1},
        {"obfuscated port", true, 1},
        {"any non-zero first byte", false, 7},
    };
    for (const MessagingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString user = QString("bob-%1").arg(c.name);
        m_messenger->SendMessageToUser(user, Message(4));
        m_messenger->SendMessageToUser(user, Message(15));
        m_messenger->SendMessageToUser(user, Message(36, Bytes().u32(7).str("dir")));
        ASSERT_EQ(Unsent(user), 3);

        auto peer = Connect(c.obfuscatedPort);
        peer->Write(Frame(Bytes().u8(c.firstByte).str(user.toUtf8()).str("P").u32(0), c.obfuscatedPort));

        const FrameReader reader(c.obfuscatedPort);
        EXPECT_EQ(Hex(peer->NextBody(reader)), Hex(MessageBody(4)));
        EXPECT_EQ(Hex(peer->NextBody(reader)), Hex(MessageBody(15)));
        EXPECT_EQ(Hex(peer->NextBody(reader)), Hex(MessageBody(36, Bytes().u32(7).str("dir"))));
        EXPECT_EQ(Unsent(user), 0);
        const ItemSet sockets = PeerSockets(user);
        ASSERT_EQ(sockets.Size(), 1);
        EXPECT_EQ(sockets.First().Has("is_obfuscated"), c.obfuscatedPort);
        EXPECT_TRUE(sockets.First().Has("connection_open_time"));
        EXPECT_TRUE(sockets.First().Has("last_activity_time"));
        EXPECT_TRUE(ItemSet::AllOfType("uninitialized_socket").IsEmpty());
        EXPECT_TRUE(peer->IsOpen());

        // Later frames on the connection are read in the same form.
        peer->Write(Frame(MessageBody(15), c.obfuscatedPort));
        const QString line = QString("Peer Messenger: Received PM_USER_INFO_REQUEST message from user %1").arg(user);
        EXPECT_TRUE(WaitUntil([&] { return m_log.Contains(line); }));
    }
}

TEST_F(AcceptTest, FileConnectionIsHandedOverWithItsRawTokenAndLaterBytesUnread)
{
    for (bool tokenInPieces : {false, true}) {
        SCOPED_TRACE(tokenInPieces ? "token in pieces" : "one write");
        m_handed.clear();
        m_log.lines.clear();
        // On the obfuscated port the first message is obfuscated but the
        // token after it is not.
        auto peer = Connect(true);
        const QByteArray token = Bytes().u32(0xCAFEBABE);
        if (tokenInPieces) {
            // The first message and the piece come in one write: once the
            // message is read, the piece has been too.
            peer->Write(ObfuscatedFrame(PeerInitBody("dora", "F")) + token.left(2));
            ASSERT_TRUE(
                WaitUntil([&] { return !m_log.lines.filter("connection of type F opened from user dora").isEmpty(); }));
            EXPECT_TRUE(m_handed.empty());
            peer->Write(token.mid(2) + "payload");
        } else {
            peer->Write(ObfuscatedFrame(PeerInitBody("dora", "F")) + token + "payload");
        }
        ASSERT_TRUE(WaitUntil([&] { return !m_handed.empty(); }));
        const Handed h = m_handed.front();
        EXPECT_EQ(h.kind, "FileConnectionRequested");
        EXPECT_EQ(h.user, "dora");
        EXPECT_EQ(h.token, 0xCAFEBABEu);
        EXPECT_EQ(h.socket->property("passed_off").toString(), "yes");
        EXPECT_EQ(h.socket->parent(), nullptr);
        EXPECT_FALSE(m_messenger->HasReadState(h.socket));
        EXPECT_FALSE(m_store.GetType("uninitialized_socket").FindItem(ItemKey(static_cast<const void*>(h.socket))));
        ASSERT_TRUE(WaitUntil([&] { return h.socket->bytesAvailable() >= 7; }));
        EXPECT_EQ(h.socket->readAll(), QByteArray("payload"));
        // The messenger no longer reacts to the socket: the bytes stay.
        peer->Write(PlainFrame("ignored"));
        ASSERT_TRUE(WaitUntil([&] { return h.socket->bytesAvailable() >= 7 + 4; }));
        EXPECT_EQ(h.socket->bytesAvailable(), 7 + 4);
        delete h.socket;
        m_handed.clear();
    }
}

TEST_F(AcceptTest, DistributedConnectionIsHandedOverWithTheFramesAfterIt)
{
    auto peer = Connect(false);
    const QByteArray later = PlainFrame(QByteArray::fromHex("0401000000"));
    peer->Write(PlainFrame(PeerInitBody("eve", "D")) + later);
    ASSERT_TRUE(WaitUntil([&] { return !m_handed.empty(); }));
    const Handed h = m_handed.front();
    EXPECT_EQ(h.kind, "DNetConnectionRequested");
    EXPECT_EQ(h.user, "eve");
    EXPECT_EQ(h.socket->property("passed_off").toString(), "yes");
    ASSERT_TRUE(WaitUntil([&] { return h.socket->bytesAvailable() >= 9; }));
    EXPECT_EQ(Hex(h.socket->readAll()), Hex(later));
    EXPECT_TRUE(PeerSockets("eve").IsEmpty());
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Accepted DNet connection to user eve"));
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Peer connection of type D opened from user eve"));
}

TEST_F(AcceptTest, ReplyToOurRelayedRequestCompletesTheAttempt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"P", nullptr}, {"F", "FileConnectionAccepted"}, {"D", "DNetConnectionAccepted"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        m_handed.clear();
        const QString user = QString("carl-%1").arg(c.first);
        m_messenger->ConnectToUser(user, c.first);
        const ItemSet indirect = ItemSet::AllOfType("indirect_connect_to_peer_request");
        ASSERT_EQ(indirect.Size(), 1);
        const quint32 token = indirect.First().toUInt();

        auto peer = Connect(false);
        peer->Write(PlainFrame(Bytes().u8(0).u32(token)));
        if (c.second) {
            ASSERT_TRUE(WaitUntil([&] { return !m_handed.empty(); }));
            EXPECT_EQ(m_handed.front().kind, c.second);
            EXPECT_EQ(m_handed.front().user, user);
            EXPECT_EQ(m_handed.front().socket->property("passed_off").toString(), "yes");
            delete m_handed.front().socket;
            m_handed.clear();
        } else {
            ASSERT_TRUE(WaitUntil([&] { return PeerSockets(user).Size() == 1; }));
        }
        // The attempt is over: its request and relayed half are gone.
        EXPECT_TRUE(ItemSet::AllOfType("indirect_connect_to_peer_request").IsEmpty());
        EXPECT_TRUE(ItemSet::AllOfType("connect_to_peer_request").IsEmpty());
        EXPECT_TRUE(m_log.Contains(
            QString("Peer Messenger: Found req, accepted indirect connection to user %1, connection type %2")
                .arg(user, c.first)));
    }
}

// The token of a relayed request travels through the server to the user
// alone: where the server gave the user's address, an answer from another
// public address is refused (the request then waits on for the user's own
// answer), but one from the local network is not: a user behind the same
// router as us reaches us from there, not from the address the server knows.
TEST(RelayedAnswerAddressTest, AnswerIsTheUsersFromItsGivenAddressOrTheLocalNetwork)
{
    const struct {
        const char* from;
        const char* given;
        bool mayBeUsers;
    } cases[] = {
        {"198.51.100.7", "0.0.0.0", true},         {"198.51.100.7", "198.51.100.7", true},
        {"198.51.100.8", "198.51.100.7", false},   {"203.0.113.9", "10.0.0.1", false},
        {"10.0.0.1", "198.51.100.7", true},        {"10.255.255.255", "198.51.100.7", true},
        {"9.255.255.255", "198.51.100.7", false},  {"11.0.0.0", "198.51.100.7", false},
        {"172.16.0.1", "198.51.100.7", true},      {"172.31.255.255", "198.51.100.7", true},
        {"172.15.255.255", "198.51.100.7", false}, {"172.32.0.0", "198.51.100.7", false},
        {"192.168.1.20", "198.51.100.7", true},    {"192.167.255.255", "198.51.100.7", false},
        {"192.169.0.0", "198.51.100.7", false},    {"127.0.0.1", "198.51.100.7", true},
        {"127.255.255.254", "198.51.100.7", true}, {"128.0.0.1", "198.51.100.7", false},
        {"169.254.3.4", "198.51.100.7", true},     {"169.253.255.255", "198.51.100.7", false},
        {"169.255.0.0", "198.51.100.7", false},    {"100.64.0.1", "198.51.100.7", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeerConnector::MayBeUsersAnswer(QHostAddress(c.from).toIPv4Address(),
                                                  QHostAddress(c.given).toIPv4Address()),
                  c.mayBeUsers)
            << c.from << " for " << c.given;
}

// The user behind our own router: the server knows a public address, the
// answer comes from the local network, and the attempt completes.
TEST_F(AcceptTest, ReplyToOurRelayedRequestFromTheLocalNetworkCompletesTheAttempt)
{
    const QString user = "dora";
    m_messenger->ConnectToUser(user, "F");
    const ItemSet indirect = ItemSet::AllOfType("indirect_connect_to_peer_request");
    ASSERT_EQ(indirect.Size(), 1);
    const quint32 token = indirect.First().toUInt();
    // The server's answer: dora is at 198.51.100.7.
    m_store.GetType("user").FindItem(user).Relate(
        m_store.GetType("user_address")[QString::number(QHostAddress("198.51.100.7").toIPv4Address())]);

    auto dora = Connect(false, QHostAddress("127.0.0.2"));
    dora->Write(PlainFrame(Bytes().u8(0).u32(token)));
    ASSERT_TRUE(WaitUntil([&] { return !m_handed.empty(); }));
    EXPECT_EQ(m_handed.front().kind, "FileConnectionAccepted");
    EXPECT_EQ(m_handed.front().user, user);
    EXPECT_TRUE(ItemSet::AllOfType("indirect_connect_to_peer_request").IsEmpty());
}

// Any name can come in a peer init (up to 128 KiB): a user item made for a
// connection alone goes once the connection has, and a file connection or
// an unknown type makes none; a user the client knew stays.
TEST_F(AcceptTest, UserItemsOfStrangersGoWithTheirConnections)
{
    m_store.GetType("user").GetItem("known").Ensure("in_user_list");
    const QByteArray longName = "x" + QByteArray(0x1FFFE, 'y'); // with the type letter: the largest string
    const struct {
        QByteArray user;
        const char* type;
        bool kept;
    } cases[] = {
        {longName + "P", "P", false}, {longName + "F", "F", false}, {longName + "X", "X", false}, {"known", "P", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto peer = Connect(false);
        peer->Write(PlainFrame(PeerInitBody(c.user, c.type)));
        if (QByteArray(c.type) == "P") {
            ASSERT_TRUE(WaitUntil([&] { return PeerSockets(c.user).Size() == 1; }));
            peer.reset();
            ASSERT_TRUE(WaitUntil([&] { return PeerSockets(c.user).IsEmpty(); }));
        } else if (QByteArray(c.type) == "F") {
            peer->Write(Bytes().u32(7));
            ASSERT_TRUE(WaitUntil([&] { return !m_handed.empty(); }));
        } else {
            EXPECT_TRUE(peer->WaitClosed());
        }
        m_messenger->everyFiveSeconds();
        EXPECT_EQ(bool(m_store.GetType("user").FindItem(c.user)), c.kept);
    }
}

struct BadFirstMessage {
    const char* name;
    QByteArray body;
    const char* line; // logged before the failure line
};

TEST_F(AcceptTest, MalformedFirstMessageDisposesOfTheSocket)
{
    const BadFirstMessage cases[] = {
        {"empty", QByteArray(""),
         "Failed to read direction from new peer connection. message parameters: read index=0, write index=0"},
        {"peer init without token", Bytes().u8(1).str("bob").str("P").u8(0).u8(0), nullptr},
        {"string longer than the body", Bytes().u8(1).u32(50).raw("bob"), nullptr},
        {"unknown type", PeerInitBody("bob", "X"), "Peer connection of type X opened from user bob"},
        {"short reply", Bytes().u8(0).u8(1).u8(2), "Failed to read req from indirect peer connection"},
        {"reply to nothing", Bytes().u8(0).u32(4242), "Req sent on indirect peer connection not found"},
    };
    for (const BadFirstMessage& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.lines.clear();
        auto peer = Connect(false);
        peer->Write(PlainFrame(c.body));
        EXPECT_TRUE(peer->WaitClosed());
        const int failure = m_log.IndexOf("Peer Messenger: Failure initializing peer connection, disposing of socket");
        EXPECT_GE(failure, 0);
        if (c.line) {
            const int at = m_log.IndexOf(QString("Peer Messenger: ") + c.line);
            EXPECT_GE(at, 0);
            EXPECT_LT(at, failure);
        }
        EXPECT_TRUE(m_log.Contains("Peer Messenger: Disposing of socket"));
        EXPECT_TRUE(ItemSet::AllOfType("uninitialized_socket").IsEmpty());
        EXPECT_TRUE(ItemSet::AllOfType("peer_socket").IsEmpty());
    }
}

TEST_F(AcceptTest, FramesArriveInPiecesOrSeveralInOneRead)
{
    for (bool obfuscated : {false, true}) {
        for (bool bytewise : {false, true}) {
            SCOPED_TRACE(std::string(obfuscated ? "obfuscated" : "plain") +
                         (bytewise ? ", byte by byte" : ", one write"));
            m_log.lines.clear();
            const QString user = QString("fay-%1-%2").arg(obfuscated).arg(bytewise);
            QByteArray bytes = Frame(PeerInitBody(user.toUtf8(), "P"), obfuscated);
            for (const QByteArray& body :
                 {MessageBody(4), MessageBody(15), MessageBody(36, Bytes().u32(36).str(QByteArray(36, 'x')))})
                bytes += Frame(body, obfuscated);

            auto peer = Connect(obfuscated);
            if (bytewise) {
                // Each byte taken by the messenger's socket before the next.
                QTcpSocket* accepted = AcceptedSocket(*peer);
                ASSERT_NE(accepted, nullptr);
                for (char byte : bytes) {
                    peer->Write(QByteArray(1, byte));
                    ASSERT_TRUE(qttest::WaitTaken(*peer->Socket(), *accepted));
                }
            } else {
                peer->Write(bytes);
            }
            ASSERT_TRUE(WaitUntil([&] { return ReceivedLines().size() >= 3; }));
            const QString tail = QString(" message from user %1").arg(user);
            EXPECT_EQ(ReceivedLines(), (QStringList{"Peer Messenger: Received PM_GET_SHARED_FILE_LIST" + tail,
                                                    "Peer Messenger: Received PM_USER_INFO_REQUEST" + tail,
                                                    "Peer Messenger: Received PM_GET_SHARED_FILES_IN_FOLDER" + tail}));
            EXPECT_TRUE(peer->IsOpen());
        }
    }
}

TEST_F(AcceptTest, MessagingFrameLimitAndMemoryFollowingTheBytes)
{
    auto peer = Connect(false);
    peer->Write(PlainFrame(PeerInitBody("gil", "P")));
    ASSERT_TRUE(WaitUntil([&] { return PeerSockets("gil").Size() == 1; }));
    QTcpSocket* socket = SocketNamedBy(PeerSockets("gil").First());

    // The largest length: a header and a little of the body hold only a
    // little memory, however much the header announced.
    const QByteArray start = MessageBody(15, QByteArray(996, 'a'));
    peer->Write(Bytes().u32(PeerFrame::kMaxFrameLength).raw(start));
    ASSERT_TRUE(qttest::WaitTaken(*peer->Socket(), *socket));
    EXPECT_EQ(PeerSockets("gil").Size(), 1);
    EXPECT_TRUE(peer->IsOpen());
    EXPECT_LE(m_messenger->ReadBufferCapacity(socket), 64 * 1024);

    // The rest arrives and the message is delivered.
    peer->Write(QByteArray(int(PeerFrame::kMaxFrameLength) - start.size(), 'b'));
    EXPECT_TRUE(WaitUntil(
        [&] { return m_log.Contains("Peer Messenger: Received PM_USER_INFO_REQUEST message from user gil"); }, 60000));
    EXPECT_TRUE(peer->IsOpen());

    // One byte more ends the connection.
    peer->Write(Bytes().u32(PeerFrame::kMaxFrameLength + 1));
    EXPECT_TRUE(peer->WaitClosed());
    EXPECT_TRUE(PeerSockets("gil").IsEmpty());
}

// A peer that sends faster than the messenger reads is read a turn of the
// event loop at a time, a little each turn, not all that waits for it in
// the system: another peer's message, sent after its bytes, is handled
// while most of them still wait. The system has grown its buffer for the
// fast one, as it does for a sender that keeps up.
TEST_F(AcceptTest, AFastPeerIsReadATurnAtATimeBesideAnother)
{
    auto fast = Connect(false, QHostAddress("127.0.0.5"));
    auto other = Connect(false, QHostAddress("127.0.0.6"));
    fast->Write(PlainFrame(PeerInitBody("gil", "P")));
    other->Write(PlainFrame(PeerInitBody("ann", "P")));
    ASSERT_TRUE(WaitUntil([&] { return PeerSockets("gil").Size() == 1 && PeerSockets("ann").Size() == 1; }));
    QTcpSocket* socket = SocketNamedBy(PeerSockets("gil").First());
    const int buffer = 4 * 1024 * 1024;
    ASSERT_EQ(::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer), 0);
    QStringList asked;
    QObject::connect(m_messenger.get(), &PeerMessenger::UserInfoRequested,
                     [&asked](const QString& user) { asked << user; });

    // A large frame's start and a megabyte of it reach the system before the
    // messenger looks again, then the other's request.
    const QByteArray bytes = Bytes().u32(PeerFrame::kMaxFrameLength).raw(MessageBody(15, QByteArray(1 << 20, 'a')));
    const int fd = int(fast->Socket()->socketDescriptor());
    QElapsedTimer clock;
    clock.start();
    for (qint64 sent = 0; sent < bytes.size();) {
        ASSERT_LT(clock.elapsed(), 20000) << sent << " bytes sent";
        pollfd writable{fd, POLLOUT, 0};
        ::poll(&writable, 1, 100);
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
        sent += n > 0 ? n : 0;
    }
    int waiting = 0;
    ASSERT_EQ(::ioctl(int(socket->socketDescriptor()), FIONREAD, &waiting), 0);
    ASSERT_GT(waiting, 16 * PeerMessenger::kReadTurnBytes);
    other->Write(PlainFrame(MessageBody(15)));
    for (int turn = 0; turn < 100 && asked.isEmpty(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_EQ(asked, QStringList{"ann"});
    // The body's storage follows what was read of it.
    EXPECT_LE(m_messenger->ReadBufferCapacity(socket), 4 * PeerMessenger::kReadTurnBytes);

    // The rest of what waited is read, turn by turn.
    ASSERT_TRUE(WaitUntil([&] {
        return socket->bytesAvailable() == 0 && ::ioctl(int(socket->socketDescriptor()), FIONREAD, &waiting) == 0 &&
               waiting == 0;
    }));
    EXPECT_TRUE(fast->IsOpen());
}

TEST_F(AcceptTest, FirstFrameOfAnUnidentifiedConnectionMustBeSmall)
{
    const std::pair<quint32, bool> cases[] = {
        {PeerFrame::kMaxFirstMessageLength, true},
        {PeerFrame::kMaxFirstMessageLength + 1, false},
        {PeerFrame::kMaxFrameLength, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        auto peer = Connect(false);
        if (c.second) {
            // The whole message is read: the connection becomes a messaging
            // one (what follows the token is not read).
            const QByteArray init = PeerInitBody("big", "P");
            peer->Write(Bytes().u32(c.first).raw(init).raw(QByteArray(int(c.first) - init.size(), '\0')));
            EXPECT_TRUE(WaitUntil([&] { return PeerSockets("big").Size() == 1; }));
            EXPECT_TRUE(peer->IsOpen());
        } else {
            peer->Write(Bytes().u32(c.first).u8(1));
            EXPECT_TRUE(peer->WaitClosed());
        }
    }
}

TEST_F(AcceptTest, ConnectionWithoutAFirstMessageIsClosedAfterSixtySeconds)
{
    auto silent = Connect(false);
    auto talking = Connect(true);
    talking->Write(ObfuscatedFrame(PeerInitBody("hal", "P")));
    ASSERT_TRUE(WaitUntil([&] { return PeerSockets("hal").Size() == 1; }));

    // The messenger closes within the pass.
    m_clock.Advance(PeerMessenger::kFirstMessageWaitMs - 1);
    m_messenger->everyFiveSeconds();
    EXPECT_NE(AcceptedSocket(*silent), nullptr);
    EXPECT_TRUE(silent->IsOpen());

    m_clock.Advance(1);
    m_messenger->everyFiveSeconds();
    EXPECT_TRUE(silent->WaitClosed());
    EXPECT_TRUE(ItemSet::AllOfType("uninitialized_socket").IsEmpty());
    // An identified connection is not affected.
    EXPECT_TRUE(talking->IsOpen());
    EXPECT_EQ(PeerSockets("hal").Size(), 1);
}

TEST_F(AcceptTest, HandedOverSocketIsNeverClosedByTheMessenger)
{
    auto peer = Connect(false);
    peer->Write(PlainFrame(PeerInitBody("ida", "P")));
    ASSERT_TRUE(WaitUntil([&] { return PeerSockets("ida").Size() == 1; }));
    QTcpSocket* socket = SocketNamedBy(PeerSockets("ida").First());
    socket->setProperty("passed_off", "yes");
    const QPointer<QTcpSocket> kept(socket);
    m_messenger->DisposeSocket(socket);
    EXPECT_TRUE(PeerSockets("ida").IsEmpty());
    // Still open and alive once a message through it has travelled.
    socket->write("still mine");
    ASSERT_TRUE(peer->WaitForBytes(10));
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(peer->IsOpen());
}

TEST_F(AcceptTest, DestroyingTheMessengerLeavesHandedOverSocketsToTheirOwners)
{
    auto peer = Connect(false);
    peer->Write(PlainFrame(PeerInitBody("jon", "D")));
    auto messaging = Connect(false);
    messaging->Write(PlainFrame(PeerInitBody("kim", "P")));
    ASSERT_TRUE(WaitUntil([&] { return !m_handed.empty() && PeerSockets("kim").Size() == 1; }));

    const QPointer<QTcpSocket> handed = m_handed.front().socket;
    m_messenger.reset();
    qttest::DeletePending();
    ASSERT_FALSE(handed.isNull());
    EXPECT_EQ(handed->state(), QAbstractSocket::ConnectedState);
    handed->write("still mine");
    ASSERT_TRUE(peer->WaitForBytes(10));
    EXPECT_EQ(peer->Received(), QByteArray("still mine"));
    // A socket the messenger kept went with it.
    EXPECT_TRUE(messaging->WaitClosed());
}

} // namespace
