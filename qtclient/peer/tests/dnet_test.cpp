// The distributed search network: a parent is adopted from the server's
// proposals, searches are answered and relayed byte for byte to the children,
// level and leader follow the parent, and misbehaving peers (bad frame
// lengths, a child that stops reading, a silent parent) are dropped. Other
// clients are raw sockets on the loopback address.
#include "qtclient/peer/dnetmanager.h"
#include "qtclient/peer/tests/peertestsupport.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace peertest;

namespace {

QByteArray LevelBody(quint32 level)
{
    return Bytes().u8(DNetManager::kLevelMessage).u32(level);
}

QByteArray LeaderBody(const QByteArray& leader)
{
    return Bytes().u8(DNetManager::kGroupLeaderMessage).str(leader);
}

QByteArray DNetSearchBody(const QByteArray& user, quint32 token, const QByteArray& query)
{
    return Bytes()
        .u8(DNetManager::kDistributedMessage)
        .u32(DNetManager::kSearchRequest)
        .str(user)
        .u32(token)
        .str(query);
}

QByteArray DepthBody(quint32 depth)
{
    return Bytes().u8(DNetManager::kChildDepthMessage).u32(depth);
}

// A distributed message no one acts on but relays: sent behind others, the
// text telling one from the next.
QByteArray RelayedBody(const QByteArray& text)
{
    return Bytes().u8(DNetManager::kDistributedMessage).u32(50).str(text);
}

struct Search {
    QString user;
    quint32 token;
    QString query;
    bool operator==(const Search& o) const { return user == o.user && token == o.token && query == o.query; }
};

class DNetTest : public PeerFixture {
protected:
    void SetUp() override
    {
        PeerFixture::SetUp();
        m_dnet = std::make_unique<DNetManager>(*m_frameBudget);
        m_dnet->SetClock([this] { return m_clock.monotonicMs; });
        QObject::connect(m_dnet.get(), &DNetManager::DNetSearchRequest,
                         [this](QString user, quint32 token, QString query) {
                             m_searches.push_back({user, token, query});
                         });
        LogIn();
    }
    void TearDown() override
    {
        m_dnet.reset();
        m_listeners.clear();
        qttest::DeletePending();
        PeerFixture::TearDown();
    }

    // The other side of a "D" connection that the peer layer handed over:
    // as an outgoing connection (a candidate) or an incoming one (a child).
    RawPeer& Hand(const QString& user, bool asChild)
    {
        m_listeners.push_back(std::make_unique<FakeListener>());
        FakeListener& listener = *m_listeners.back();
        auto* socket = new QTcpSocket;
        socket->connectToHost(QHostAddress::LocalHost, listener.Port());
        EXPECT_TRUE(
            WaitUntil([&] { return listener.Count() == 1 && socket->state() == QAbstractSocket::ConnectedState; }));
        if (asChild)
            m_dnet->OnDNetConnectionRequested(user, socket);
        else
            m_dnet->OnDNetConnectionAccepted(user, socket);
        return listener.Peer(0);
    }
    RawPeer& Candidate(const QString& user) { return Hand(user, false); }
    // A child, with its welcome messages already read.
    RawPeer& Child(const QString& user)
    {
        RawPeer& child = Hand(user, true);
        DrainChildren({&child});
        return child;
    }
    // A candidate that became the parent with its first search.
    RawPeer& Parent(const QString& user)
    {
        RawPeer& parent = Candidate(user);
        parent.Write(PlainFrame(DNetSearchBody("first", 1, "x")));
        EXPECT_TRUE(WaitUntil([this] { return m_dnet->HasParent(); }));
        m_searches.clear();
        return parent;
    }
    // Drops what the children and the server got so far: all that came
    // before a marker sent to each now.
    void DrainChildren(const std::vector<RawPeer*>& children)
    {
        const QByteArray marker = RelayedBody("marker " + QByteArray::number(++m_markers));
        m_dnet->SendToChildren(marker.constData(), marker.size());
        for (RawPeer* c : children)
            EXPECT_TRUE(c->TakeThrough(marker, m_frames)) << "the marker did not come";
        SyncCentral();
        m_central.Clear();
    }
    QByteArray ServerPayload(quint32 code, int index = 0) const
    {
        const QList<QByteArray> bodies = m_central.BodiesOf(code);
        return index < bodies.size() ? bodies[index].mid(4) : QByteArray();
    }
    // The codes of the server messages sent, in order.
    QList<quint32> ServerCodes() const
    {
        QList<quint32> codes;
        for (const QByteArray& body : m_central.Bodies())
            codes.append(qFromLittleEndian<quint32>(body.constData()));
        return codes;
    }

    std::unique_ptr<DNetManager> m_dnet;
    std::vector<std::unique_ptr<FakeListener>> m_listeners;
    std::vector<Search> m_searches;
    FrameReader m_frames;
    int m_markers = 0;
};

// The whole road: the server proposes two parents, the peer layer opens "D"
// connections to both, the first to send a search becomes the parent with the
// level and leader it announced, the other is closed, and a child connected
// through the listening port hears everything in order, the search verbatim.
TEST_F(DNetTest, AdoptsFirstCandidateToSearchAndRelaysToChild)
{
    Listen();
    RawPeer child;
    ASSERT_TRUE(child.ConnectTo(m_plainPort));
    child.Write(PlainFrame(PeerInitBody("kid", "D")));
    ASSERT_TRUE(WaitUntil([this] { return m_dnet->ChildCount() == 1; }));
    EXPECT_EQ(Hex(child.NextBody(m_frames)), Hex(LevelBody(0)));

    FakeListener p1;
    FakeListener p2;
    m_central.Write(PlainFrame(Bytes()
                                   .u32(SM_POSSIBLE_PARENTS)
                                   .u32(2)
                                   .str("p1")
                                   .u32(0x7F000001)
                                   .u32(p1.Port())
                                   .str("p2")
                                   .u32(0x7F000001)
                                   .u32(p2.Port())));
    ASSERT_TRUE(WaitUntil([&] { return m_dnet->CandidateCount() == 2; }));
    EXPECT_EQ(Hex(p1.Peer(0).NextBody(m_frames)), Hex(PeerInitBody("me", "D")));
    EXPECT_EQ(Hex(p2.Peer(0).NextBody(m_frames)), Hex(PeerInitBody("me", "D")));
    SyncCentral();
    m_central.Clear();

    const QByteArray search = DNetSearchBody("alice", 77, "blue song");
    p1.Peer(0).Write(PlainFrame(LevelBody(7)) + PlainFrame(LeaderBody("ab")) + PlainFrame(search));
    ASSERT_TRUE(WaitUntil([this] { return m_dnet->HasParent(); }));
    EXPECT_TRUE(p2.Peer(0).WaitClosed());
    EXPECT_FALSE(p1.Peer(0).Closed());

    EXPECT_EQ(m_dnet->ParentUser(), "p1");
    EXPECT_EQ(m_dnet->Level(), 8);
    EXPECT_EQ(m_dnet->GroupLeader(), "ab");
    EXPECT_EQ(m_dnet->CandidateCount(), 0);
    ASSERT_EQ(m_searches.size(), 1u);
    EXPECT_TRUE((m_searches[0] == Search{"alice", 77, "blue song"}));

    EXPECT_EQ(Hex(child.NextBody(m_frames)), Hex(LevelBody(8)));
    EXPECT_EQ(Hex(child.NextBody(m_frames)), Hex(LeaderBody("ab")));
    EXPECT_EQ(Hex(child.NextBody(m_frames)), Hex(search));

    SyncCentral();
    EXPECT_EQ(Hex(ServerPayload(SM_DNET_LEVEL)), Hex(Bytes().u32(8)));
    EXPECT_EQ(Hex(ServerPayload(SM_DNET_GROUP_LEADER)), Hex(Bytes().str("ab")));
    EXPECT_EQ(Hex(ServerPayload(SM_SEND_DISTRIBUTIONS)), Hex(Bytes().u8(0)));

    // Proposals while a parent exists start nothing.
    FakeListener p3;
    m_central.Write(PlainFrame(Bytes().u32(SM_POSSIBLE_PARENTS).u32(1).str("p3").u32(0x7F000001).u32(p3.Port())));
    ASSERT_TRUE(WaitUntil([this] {
        return m_log.Contains(
            "Distributed Network: Received possible parents list, but already have a parent. Not processing.");
    }));
    // An attempt would have started while the list was handled.
    EXPECT_EQ(m_dnet->CandidateCount(), 0);
    EXPECT_EQ(m_dnet->QueuedParents(), 0);
    EXPECT_TRUE(ItemSet::AllOfType("connect_to_peer_request").IsEmpty());
    EXPECT_EQ(p3.Count(), 0);
}

// Whatever the source and whatever the inner code, the children get the
// distributed message byte for byte; only a search (inner code 49) is also
// handed to the shares side.
TEST_F(DNetTest, RelaysDistributedMessagesUnchanged)
{
    RawPeer& parent = Parent("up");
    RawPeer& a = Child("a");
    RawPeer& b = Child("b");
    struct Case {
        const char* name;
        bool fromServer;
        QByteArray body;
        bool isSearch;
    };
    const QByteArray search = DNetSearchBody("bob", 0xFFFFFFF0u, QByteArray("caf\xc3\xa9 \x01\x02", 7));
    const QByteArray other = Bytes().u8(DNetManager::kDistributedMessage).u32(50).raw(QByteArray("\x00\xff\x10", 3));
    const Case cases[] = {
        {"search from parent", false, search, true},
        {"inner 50 from parent", false, other, false},
        {"search from server", true, search, true},
        {"inner 50 from server", true, other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrainChildren({&a, &b});
        m_searches.clear();
        if (c.fromServer)
            m_central.Write(PlainFrame(Bytes().u32(SM_DNET_MESSAGE).raw(c.body)));
        else
            parent.Write(PlainFrame(c.body));
        EXPECT_EQ(Hex(a.NextBody(m_frames)), Hex(c.body));
        EXPECT_EQ(Hex(b.NextBody(m_frames)), Hex(c.body));
        ASSERT_EQ(m_searches.size(), c.isSearch ? 1u : 0u);
        if (c.isSearch) {
            EXPECT_TRUE((m_searches[0] == Search{"bob", 0xFFFFFFF0u, QString::fromUtf8("caf\xc3\xa9 \x01\x02", 7)}));
        }
    }
    // Level and leader from the server change nothing and go nowhere: the
    // children get only the message the server sends behind them.
    DrainChildren({&a, &b});
    m_central.Write(PlainFrame(Bytes().u32(SM_DNET_MESSAGE).raw(LevelBody(40))));
    m_central.Write(PlainFrame(Bytes().u32(SM_DNET_MESSAGE).raw(LeaderBody("zz"))));
    m_central.Write(PlainFrame(Bytes().u32(SM_DNET_MESSAGE).raw(RelayedBody("after"))));
    EXPECT_EQ(a.BodiesBefore(RelayedBody("after"), m_frames), QList<QByteArray>());
    EXPECT_EQ(m_dnet->Level(), 0);
    EXPECT_EQ(m_dnet->GroupLeader(), "");
}

// The parent's level and leader: a change is taken, reported and passed on;
// a repeat is not; "no level" clears the own level.
TEST_F(DNetTest, FollowsParentLevelAndLeader)
{
    RawPeer& parent = Parent("up");
    RawPeer& child = Child("c");
    struct Step {
        QByteArray body;
        int level;           // own level afterwards (-1: none)
        QByteArray toServer; // payload of the server message, empty: none
        quint32 serverCode;
        QByteArray toChild; // empty: nothing
    };
    const Step steps[] = {
        {LevelBody(2), 3, Bytes().u32(3), SM_DNET_LEVEL, LevelBody(3)},
        {LevelBody(2), 3, QByteArray(), SM_DNET_LEVEL, QByteArray()},
        {LevelBody(0xFFFFFFFF), -1, Bytes().u32(0xFFFFFFFF), SM_DNET_LEVEL, LevelBody(0xFFFFFFFF)},
        {LevelBody(0xFFFFFFFE), -1, QByteArray(), SM_DNET_LEVEL, QByteArray()},
        {LeaderBody("boss"), -1, Bytes().str("boss"), SM_DNET_GROUP_LEADER, LeaderBody("boss")},
        {LeaderBody("boss"), -1, QByteArray(), SM_DNET_GROUP_LEADER, QByteArray()},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        DrainChildren({&child});
        // The message the parent sends behind the step's is relayed once the
        // step's is handled.
        const QByteArray after = RelayedBody("after " + QByteArray::number(i));
        parent.Write(PlainFrame(s.body) + PlainFrame(after));
        EXPECT_EQ(child.BodiesBefore(after, m_frames),
                  s.toChild.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{s.toChild});
        SyncCentral();
        EXPECT_EQ(m_dnet->Level(), s.level);
        EXPECT_EQ(Hex(ServerPayload(s.serverCode)), Hex(s.toServer));
    }
}

// Frames cut anywhere are read when complete; several in one write are all
// read. The child depth follows the largest report.
TEST_F(DNetTest, ReadsChildFramesHoweverTheyArrive)
{
    RawPeer& child = Child("c");
    const QByteArray two = PlainFrame(DepthBody(2)) + PlainFrame(DepthBody(4));
    // A message of another code ahead of the piece in the same write: once
    // it is read, the piece has been too.
    child.Write(PlainFrame(Bytes().u8(99)) + two.left(7));
    ASSERT_TRUE(
        WaitUntil([this] { return m_log.Contains("Distributed Network: Received message from child, code 99"); }));
    EXPECT_EQ(m_dnet->ChildDepth(), 0);
    child.Write(two.mid(7));
    ASSERT_TRUE(WaitUntil([this] { return m_dnet->ChildDepth() == 5; }));
    SyncCentral();
    // Two changes (3, then 5), each reported as the flag "has grandchildren".
    EXPECT_EQ(m_central.BodiesOf(SM_DNET_CHILD_DEPTH).size(), 2);
    EXPECT_EQ(Hex(ServerPayload(SM_DNET_CHILD_DEPTH, 1)), Hex(Bytes().u8(1)));
    EXPECT_TRUE(m_log.Contains("Distributed Network: Received child depth 4 from c"));
}

// A length that is no count (0, negative) or beyond the bound ends the
// connection, whether it comes from a child or a would-be parent.
TEST_F(DNetTest, BadFrameLengthClosesTheConnection)
{
    const quint32 lengths[] = {0, 0xFFFFFFFF, 0x80000000, quint32(DNetManager::kMaxFrameLength) + 1};
    int i = 0;
    for (quint32 length : lengths) {
        for (bool asChild : {true, false}) {
            SCOPED_TRACE(QString("length %1, %2").arg(length).arg(asChild ? "child" : "candidate").toStdString());
            RawPeer& peer = Hand(QString("u%1").arg(i++), asChild);
            peer.Write(Bytes().u32(length).raw("0123456789"));
            EXPECT_TRUE(peer.WaitClosed());
            EXPECT_EQ(m_dnet->ChildCount(), 0);
            EXPECT_EQ(m_dnet->CandidateCount(), 0);
        }
    }
    // The largest allowed frame is still read.
    RawPeer& child = Child("big");
    QByteArray big = DepthBody(1);
    big.append(QByteArray(DNetManager::kMaxFrameLength - big.size(), 'x'));
    child.Write(PlainFrame(big));
    EXPECT_TRUE(WaitUntil([this] { return m_dnet->ChildDepth() == 2; }));
    EXPECT_FALSE(child.Closed());
}

// A long proposal list opens at most kMaxParentAttempts connections at once
// (attempts plus candidates); a slot that frees starts the next proposal.
TEST_F(DNetTest, CapsConcurrentParentAttempts)
{
    FakeListener listener;
    const int proposed = DNetManager::kMaxParentAttempts + 5;
    Bytes list;
    list.u32(SM_POSSIBLE_PARENTS).u32(proposed);
    for (int i = 0; i < proposed; ++i)
        list.str(QByteArray("p") + QByteArray::number(i)).u32(0x7F000001).u32(listener.Port());
    m_central.Write(PlainFrame(list));
    ASSERT_TRUE(WaitUntil([&] { return m_dnet->CandidateCount() == DNetManager::kMaxParentAttempts; }));
    // Each attempt also asks the server to relay it.
    SyncCentral();
    EXPECT_EQ(listener.Count(), DNetManager::kMaxParentAttempts);
    EXPECT_EQ(m_dnet->QueuedParents(), 5);
    EXPECT_EQ(m_central.BodiesOf(SM_CONNECT_TO_PEER).size(), DNetManager::kMaxParentAttempts);

    // A candidate going away lets the next proposal through.
    listener.Peer(0).Socket()->close();
    ASSERT_TRUE(WaitUntil([&] { return listener.Count() == DNetManager::kMaxParentAttempts + 1; }));
    ASSERT_TRUE(WaitUntil([&] { return m_dnet->CandidateCount() == DNetManager::kMaxParentAttempts; }));
    EXPECT_EQ(m_dnet->QueuedParents(), 4);

    // So does an attempt the peer layer gives up on.
    SyncCentral();
    const int before = m_central.BodiesOf(SM_CONNECT_TO_PEER).size();
    m_dnet->OnConnectionToUserFailed("p0", "D");  // not in flight: nothing
    m_dnet->OnConnectionToUserFailed("p11", "P"); // another kind: nothing
    SyncCentral();
    EXPECT_EQ(m_central.BodiesOf(SM_CONNECT_TO_PEER).size(), before);
}

// A child that stops reading: its unsent output hits the bound and it is
// dropped, while a child that reads gets every message.
TEST_F(DNetTest, DropsChildThatStopsReading)
{
    RawPeer& good = Child("good");

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const int stuck = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(stuck, 0);
    int small = 4096;
    ::setsockopt(stuck, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.serverPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(stuck, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }));
    QTcpSocket* toStuck = server.nextPendingConnection();
    toStuck->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    m_dnet->OnDNetConnectionRequested("stuck", toStuck);
    ASSERT_EQ(m_dnet->ChildCount(), 2);

    const qint64 limit = 64 * 1024;
    m_dnet->SetChildOutputLimit(limit);
    const QByteArray message = Bytes().u8(DNetManager::kDistributedMessage).u32(50).raw(QByteArray(1000, 'q'));
    int sent = 0;
    int received = 0;
    auto allReceived = [&] {
        for (QByteArray body = m_frames.Next(good.Received()); !body.isNull(); body = m_frames.Next(good.Received())) {
            EXPECT_EQ(body, message);
            ++received;
        }
        return received == sent;
    };
    // The reading child takes everything as it comes; the other's share
    // piles up.
    while (m_dnet->ChildCount() == 2 && sent < 1000) {
        m_dnet->SendToChildren(message.constData(), message.size());
        ++sent;
        if (sent % 8 == 0) {
            ASSERT_TRUE(WaitUntil(allReceived));
        }
    }
    EXPECT_EQ(m_dnet->ChildCount(), 1);
    EXPECT_LT(sent, 1000);
    EXPECT_TRUE(m_log.Contains("Distributed Network: Child socket closed"));
    EXPECT_TRUE(WaitUntil(allReceived));
    ::close(stuck);
}

// A child connection whose far end never reads, with small system buffers
// on both sides.
class StuckChildren {
public:
    StuckChildren() { EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0)); }
    ~StuckChildren()
    {
        for (int fd : m_fds)
            ::close(fd);
    }
    QTcpSocket* Add()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_GE(fd, 0);
        m_fds.push_back(fd);
        int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_server.serverPort());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_TRUE(WaitUntil([&] { return m_server.hasPendingConnections(); }));
        QTcpSocket* socket = m_server.nextPendingConnection();
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
        return socket;
    }
    // The far end of the child added i-th.
    int Fd(size_t i) const { return m_fds[i]; }

private:
    QTcpServer m_server;
    std::vector<int> m_fds;
};

// What waits for children that take nothing is bounded for each child and
// for all of them together; past the bound they lose messages, and then
// their connections.
TEST_F(DNetTest, ChildrenThatTakeNothingLoseMessagesAndThenTheirConnections)
{
    struct Case {
        int children;
        qint64 bound;
    };
    const Case cases[] = {{1, DNetManager::kDefaultChildOutputLimit}, {30, DNetManager::kAllChildrenOutputLimit}};
    for (const Case& c : cases) {
        StuckChildren stuck;
        for (int i = 0; i < c.children; ++i)
            m_dnet->OnDNetConnectionRequested(QStringLiteral("stuck%1").arg(i), stuck.Add());
        ASSERT_EQ(m_dnet->ChildCount(), c.children);
        const QByteArray message = DNetSearchBody("seeker", 7, QByteArray(1000, 'q'));
        const quint64 lostBefore = m_dnet->LostChildMessages();
        qint64 most = 0;
        int sent = 0;
        int firstLoss = -1;
        for (; sent < 5000 && m_dnet->ChildCount() > 0; ++sent) {
            m_dnet->SendToChildren(message.constData(), message.size());
            most = std::max(most, m_dnet->ChildOutput());
            if (firstLoss < 0 && m_dnet->LostChildMessages() > lostBefore)
                firstLoss = sent;
        }
        EXPECT_LE(most, c.bound) << c.children;
        EXPECT_GT(most, c.bound / 2) << c.children << ": the bound is not what holds them back";
        EXPECT_EQ(m_dnet->ChildCount(), 0) << c.children;
        ASSERT_GT(firstLoss, 0) << c.children;
        EXPECT_GE(sent - firstLoss, DNetManager::kMaxChildLostMessages) << c.children;
        qttest::DeletePending();
    }
}

// A child that is behind loses searches, but never a change of level or
// group leader: those are sent only when the value changes, so a child that
// lost one would keep a wrong value and pass it down. Once it reads again,
// it finds them behind the searches it did get, whether they came with the
// parent's adoption or from the parent later.
TEST_F(DNetTest, AChildThatIsBehindStillGetsLevelAndLeaderChanges)
{
    StuckChildren stuck;
    QTcpSocket* toStuck = stuck.Add();
    m_dnet->OnDNetConnectionRequested(QStringLiteral("slow"), toStuck);
    RawPeer& parent = Candidate("papa");
    const QByteArray search = DNetSearchBody("seeker", 7, QByteArray(1000, 'q'));
    const QByteArray tiny = Bytes().u8(DNetManager::kDistributedMessage).u32(50);
    ASSERT_LE(tiny.size(), LevelBody(0).size());
    struct Step {
        const char* name;
        QByteArray fromParent;
        int level;
        QByteArray leader;
    };
    const Step steps[] = {
        {"at the adoption", PlainFrame(LevelBody(2)) + PlainFrame(LeaderBody("chief")) + PlainFrame(search), 3,
         "chief"},
        {"from the parent", PlainFrame(LevelBody(5)) + PlainFrame(LeaderBody("boss")), 6, "boss"},
    };
    QByteArray received;
    const auto read = [&] {
        char buffer[65536];
        ssize_t n = 0;
        while ((n = ::recv(stuck.Fd(0), buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            received.append(buffer, int(n));
    };
    // Searches until the child, which does not read now, loses one; then
    // messages no larger than a change until it loses one of those too.
    const auto fillUp = [&] {
        for (const QByteArray& filler : {search, tiny}) {
            const quint64 lostBefore = m_dnet->LostChildMessages();
            for (int sent = 0; sent < 30000 && m_dnet->LostChildMessages() == lostBefore; ++sent)
                m_dnet->SendToChildren(filler.constData(), filler.size());
            ASSERT_EQ(m_dnet->LostChildMessages(), lostBefore + 1);
        }
    };
    int markers = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_NO_FATAL_FAILURE(fillUp());

        parent.Write(step.fromParent);
        ASSERT_TRUE(WaitUntil([&] { return m_dnet->Level() == step.level && m_dnet->GroupLeader() == step.leader; }));
        ASSERT_EQ(m_dnet->ChildCount(), 1) << "the child was dropped";

        // The child reads again, up to a message sent once it has caught up.
        ASSERT_TRUE(WaitUntil([&] {
            read();
            return toStuck->bytesToWrite() == 0;
        }));
        const QByteArray marker = RelayedBody("caught up " + QByteArray::number(++markers));
        m_dnet->SendToChildren(marker.constData(), marker.size());
        QList<QByteArray> bodies;
        ASSERT_TRUE(WaitUntil([&] {
            read();
            for (QByteArray body = m_frames.Next(received); !body.isNull(); body = m_frames.Next(received))
                bodies.append(body);
            return bodies.contains(marker);
        }));
        const int level = bodies.indexOf(LevelBody(quint32(step.level)));
        const int leader = bodies.indexOf(LeaderBody(step.leader));
        EXPECT_GE(level, 0);
        EXPECT_GT(leader, level);
    }

    // A parent that changes the level over and over cannot make us queue
    // without end for a child that takes nothing: once the system takes
    // none of it either, the child is dropped.
    ASSERT_NO_FATAL_FAILURE(fillUp());
    QByteArray changes;
    for (int i = 0; i < 20 * DNetManager::kMaxChildLostMessages; ++i)
        changes += PlainFrame(LevelBody(quint32(10 + i % 2)));
    parent.Write(changes);
    EXPECT_TRUE(WaitUntil([&] { return m_dnet->ChildCount() == 0; }));
}

// A parent that changes the level and the group leader over and over, while
// a child that is behind takes a little now and then: what waits for the
// child stays within its bound, since each change supersedes the one of its
// kind that waited, and once the child has caught up it holds the newest
// level and leader.
TEST_F(DNetTest, AChildThatReadsSlowlyWaitsOnlyForTheNewestLevelAndLeader)
{
    StuckChildren stuck;
    QTcpSocket* toSlow = stuck.Add();
    m_dnet->OnDNetConnectionRequested(QStringLiteral("slow"), toSlow);
    RawPeer& parent = Parent("papa");
    QByteArray received;
    const auto read = [&] {
        char buffer[65536];
        ssize_t n = 0;
        while ((n = ::recv(stuck.Fd(0), buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            received.append(buffer, int(n));
    };
    // Behind: the child has lost a search.
    const QByteArray search = DNetSearchBody("seeker", 7, QByteArray(1000, 'q'));
    for (int sent = 0; sent < 30000 && m_dnet->LostChildMessages() == 0; ++sent)
        m_dnet->SendToChildren(search.constData(), search.size());
    ASSERT_EQ(m_dnet->LostChildMessages(), 1u);

    const QByteArray longName(2000, 'n');
    qint64 most = 0;
    quint32 level = 0;
    QByteArray leader;
    for (int round = 0; round < 20; ++round) {
        QByteArray changes;
        for (int i = 0; i < 50; ++i) {
            level = quint32(10 + (round * 50 + i) % 2);
            leader = longName + QByteArray::number(round * 50 + i);
            changes += PlainFrame(LevelBody(level)) + PlainFrame(LeaderBody(leader));
        }
        parent.Write(changes);
        ASSERT_TRUE(WaitUntil([&] { return m_dnet->GroupLeader() == QString::fromLatin1(leader); })) << round;
        ASSERT_EQ(m_dnet->ChildCount(), 1) << round;
        most = std::max(most, toSlow->bytesToWrite());
        // The child takes what its system holds, and the node passes it more.
        const qint64 before = toSlow->bytesToWrite();
        read();
        ASSERT_TRUE(WaitUntil([&] {
            read();
            return before == 0 || toSlow->bytesToWrite() < before;
        })) << round;
    }
    EXPECT_LE(most, DNetManager::kDefaultChildOutputLimit + 4 + 4 + 4 + longName.size() + 16);
    EXPECT_LE(m_dnet->WaitingChanges(), 2);

    // It reads again, up to a message sent once it has caught up.
    ASSERT_TRUE(WaitUntil([&] {
        read();
        return toSlow->bytesToWrite() == 0 && m_dnet->WaitingChanges() == 0;
    }));
    const QByteArray marker = RelayedBody("caught up");
    m_dnet->SendToChildren(marker.constData(), marker.size());
    QList<QByteArray> levels;
    QList<QByteArray> leaders;
    ASSERT_TRUE(WaitUntil([&] {
        read();
        for (QByteArray body = m_frames.Next(received); !body.isNull(); body = m_frames.Next(received)) {
            if (body == marker)
                return true;
            if (body.startsWith(char(DNetManager::kLevelMessage)))
                levels.append(body);
            else if (body.startsWith(char(DNetManager::kGroupLeaderMessage)))
                leaders.append(body);
        }
        return false;
    }));
    ASSERT_FALSE(levels.isEmpty());
    ASSERT_FALSE(leaders.isEmpty());
    EXPECT_EQ(Hex(levels.last()), Hex(LevelBody(level + 1)));
    EXPECT_TRUE(leaders.last() == LeaderBody(leader)) << leaders.last().right(8).toStdString();
    EXPECT_EQ(m_dnet->ChildCount(), 1);
}

// Children that take nothing never hold up the parent: every search is read,
// answered and passed to the child that reads, while what waits for the
// other stays within its bound and it is dropped.
TEST_F(DNetTest, TheParentIsReadToTheEndWhileAChildTakesNothing)
{
    RawPeer& good = Child("good");
    StuckChildren stuck;
    m_dnet->OnDNetConnectionRequested("stuck", stuck.Add());
    RawPeer& parent = Parent("papa");
    DrainChildren({&good});
    qint64 most = 0;
    QObject::connect(m_dnet.get(), &DNetManager::DNetSearchRequest,
                     [&](QString, quint32, QString) { most = std::max(most, m_dnet->ChildOutput()); });

    const int kSearches = 3000;
    const QByteArray query(1000, 'q');
    int received = 0;
    for (int i = 0; i < kSearches; i += 100) {
        QByteArray frames;
        for (int j = i; j < i + 100; ++j)
            frames += PlainFrame(DNetSearchBody("seeker" + QByteArray::number(j), quint32(j), query));
        parent.Write(frames);
        ASSERT_TRUE(WaitUntil([&] {
            for (QByteArray body = m_frames.Next(good.Received()); !body.isNull();
                 body = m_frames.Next(good.Received()))
                ++received;
            return int(m_searches.size()) == i + 100 && received == i + 100;
        })) << m_searches.size()
            << " " << received;
    }
    EXPECT_LE(most, 2 * DNetManager::kDefaultChildOutputLimit);
    EXPECT_EQ(m_dnet->ChildCount(), 1);
    EXPECT_TRUE(m_dnet->HasParent());
}

// The capacity rule as reported to the server, including the values that
// would divide by zero or overflow 32 bits.
TEST_F(DNetTest, ReportsCanParentFromCapacityRule)
{
    struct Case {
        qint64 speed;
        int minSpeed;
        int ratio;
        bool canParent;
    };
    const Case cases[] = {
        {51200, 20, 2, true},            // capacity 250
        {20479, 20, 2, false},           // below the minimum
        {20480, 20, 201, false},         // capacity 0
        {51200, 20, 0, false},           // ratio 0: no capacity, no crash
        {51200, 20, -3, false},          // ratio below 0
        {2147483647, 20, 2, true},       // speed * 10 beyond 32 bits
        {2147483647, 2097152, 1, false}, // minimum * 1024 beyond 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.speed).arg(c.minSpeed).arg(c.ratio).toStdString());
        // Unknown parameters keep the rule from running; a log-in clears the
        // reported state. So only the last parameter decides.
        m_dnet->OnDNetParentMinSpeed(-1);
        m_dnet->OnDNetParentSpeedConnectionRatio(-1);
        m_dnet->OnConnected();
        SetGlobalSetting("upload_speed", c.speed);
        m_dnet->OnDNetParentMinSpeed(c.minSpeed);
        SyncCentral();
        m_central.Clear();
        m_dnet->OnDNetParentSpeedConnectionRatio(c.ratio);
        SyncCentral();
        EXPECT_EQ(m_dnet->CanParent(), c.canParent);
        const QList<QByteArray> reports = m_central.BodiesOf(SM_CAN_PARENT);
        ASSERT_EQ(reports.size(), c.canParent ? 1 : 0);
        if (c.canParent) {
            EXPECT_EQ(Hex(reports[0].mid(4)), "01");
        }
    }
    // A change of the own speed re-runs the rule, reporting only changes.
    SetGlobalSetting("upload_speed", 10240);
    m_dnet->OnDNetParentMinSpeed(20);
    m_dnet->OnDNetParentSpeedConnectionRatio(2);
    SyncCentral();
    m_central.Clear();
    SetGlobalSetting("upload_speed", 40960);
    SetGlobalSetting("upload_speed", 40961);
    SyncCentral();
    EXPECT_EQ(m_central.BodiesOf(SM_CAN_PARENT).size(), 1);
}

// A parent that sends no search for more than a minute is closed, and the
// server hears that the node is on its own again.
TEST_F(DNetTest, WatchdogClosesSilentParent)
{
    RawPeer& parent = Parent("up");
    parent.Write(PlainFrame(LevelBody(4)) + PlainFrame(LeaderBody("lead")));
    ASSERT_TRUE(WaitUntil([this] { return m_dnet->Level() == 5; }));
    SyncCentral();
    m_central.Clear();

    m_clock.Advance(60999);
    m_dnet->EveryHalfMinute();
    EXPECT_TRUE(m_dnet->HasParent());

    m_clock.Advance(1);
    m_dnet->EveryHalfMinute();
    EXPECT_FALSE(m_dnet->HasParent());
    EXPECT_EQ(m_dnet->Level(), 0);
    EXPECT_EQ(m_dnet->GroupLeader(), "");
    EXPECT_TRUE(parent.WaitClosed());
    SyncCentral();
    EXPECT_EQ(ServerCodes(), (QList<quint32>{SM_SEND_DISTRIBUTIONS, SM_DNET_GROUP_LEADER, SM_DNET_LEVEL}));
    EXPECT_EQ(Hex(ServerPayload(SM_SEND_DISTRIBUTIONS)), "01");
    EXPECT_EQ(Hex(ServerPayload(SM_DNET_GROUP_LEADER)), Hex(Bytes().str("me")));
    EXPECT_EQ(Hex(ServerPayload(SM_DNET_LEVEL)), Hex(Bytes().u32(0)));
}

// The same user connecting again as a child replaces the old connection,
// which is closed without running the child closing; only the new one hears
// the searches.
TEST_F(DNetTest, SecondConnectionOfAChildReplacesTheFirst)
{
    RawPeer& first = Child("c");
    RawPeer& second = Child("c");
    EXPECT_TRUE(first.WaitClosed());
    EXPECT_EQ(m_dnet->ChildCount(), 1);
    EXPECT_TRUE(m_log.Contains("Distributed Network:    Child connection already found, closing old connection."));
    EXPECT_FALSE(m_log.Contains("Distributed Network: Child socket closed"));
    const QByteArray search = DNetSearchBody("x", 9, "y");
    m_central.Write(PlainFrame(Bytes().u32(SM_DNET_MESSAGE).raw(search)));
    EXPECT_EQ(Hex(second.NextBody(m_frames)), Hex(search));
}

// A truncated search from a candidate closes it: no adoption, no answer.
TEST_F(DNetTest, TruncatedSearchFromCandidateClosesIt)
{
    RawPeer& candidate = Candidate("c");
    const QByteArray search = DNetSearchBody("x", 1, "query");
    candidate.Write(PlainFrame(search.left(search.size() - 2)));
    EXPECT_TRUE(candidate.WaitClosed());
    EXPECT_FALSE(m_dnet->HasParent());
    EXPECT_EQ(m_dnet->CandidateCount(), 0);
    EXPECT_TRUE(m_searches.empty());
}

} // namespace
