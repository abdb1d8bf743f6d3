// The local central server, driven over loopback sockets by small scripted
// clients that speak the wire format byte by byte.
#include "tests/localserver/centralserver.h"
#include "tests/localserver/messagecodes.h"
#include "tests/localserver/wire.h"

#include "tests/support/qttestsupport.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

using namespace localserver;

namespace {

using qttest::WaitUntil;

// One received frame: code holds the first four bytes of the frame body read as little-endian, and
// body holds the rest. Each call to reader() starts a new WireReader at the start of body.
struct Message {
    uint32_t code = 0;
    QByteArray body; // after the code
    WireReader reader() const { return WireReader(body); }
};

// A scripted client. The server runs in this same thread, so each WaitUntil or processEvents turn
// drives both the server and this client's onRead, which cuts frames into m_inbox for next() to
// pick out by code.
class TestClient {
public:
    explicit TestClient(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { onRead(); });
        // Blocks by spinning the event loop until the socket reports ConnectedState or WaitUntil
        // gives up.
        WaitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    }

    void sendRaw(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // Wraps the writer's bytes with frame(), the length-prefixed form that onRead on the other
    // side cuts apart again.
    void send(const WireWriter& w) { sendRaw(frame(w.body())); }

    // Fields go out as user, password, version, the hex MD5 of user and password joined (e.g.
    // md5Hex("alicesecret")), then the minor version. The version pair 156 and 1 is accepted as
    // well as the defaults.
    void login(const QString& user, const QString& password, uint32_t version = 157, uint32_t minor = 100)
    {
        send(WireWriter(SM_LOGIN)
                 .str(user)
                 .str(password)
                 .u32(version)
                 .str(md5Hex((user + password).toUtf8()))
                 .u32(minor));
    }
    // Logs in and consumes the reply; true on success.
    bool loginOk(const QString& user, const QString& password)
    {
        login(user, password);
        Message m;
        // Only the SM_LOGIN reply is consumed, and its first byte is 1 on success. Whatever else
        // followed, such as the room list or a stored private message, stays in the inbox for
        // later next() calls.
        return next(SM_LOGIN, &m) && m.reader().u8() == 1;
    }

    // The next message of that code, skipping others; false on time-out.
    bool next(uint32_t code, Message* out = nullptr, int deadlineMs = 3000)
    {
        // The predicate rescans the inbox on every poll, so frames that arrive during the wait are
        // seen. The earliest match is removed and returned, and other codes stay queued in order.
        // The erase is followed at once by return, so the erased iterator is never advanced.
        bool found = false;
        WaitUntil(
            [&] {
                for (auto it = m_inbox.begin(); it != m_inbox.end(); ++it) {
                    if (it->code == code) {
                        if (out)
                            *out = *it;
                        m_inbox.erase(it);
                        found = true;
                        return true;
                    }
                }
                return false;
            },
            deadlineMs);
        return found;
    }
    // Whether a message of that code arrives within a short while.
    bool receives(uint32_t code) { return next(code, nullptr, 300); }

    // Uses WaitUntil's default deadline, whereas receives() waits only 300 ms, so each negative
    // check there costs that long.
    bool disconnected()
    {
        return WaitUntil([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; });
    }
    void close() { m_socket.disconnectFromHost(); }

private:
    // A frame is a four-byte little-endian length followed by that many bytes. A partial frame
    // stays in m_pending until more data arrives, and a frame under four bytes carries no code and
    // is dropped. E.g. 05 00 00 00 | 1a 00 00 00 | ff yields code 26 with a one-byte body.
    void onRead()
    {
        m_pending.append(m_socket.readAll());
        while (m_pending.size() >= 4) {
            const quint32 length = qFromLittleEndian<quint32>(m_pending.constData());
            if (m_pending.size() < 4 + int(length))
                return;
            const QByteArray body = m_pending.mid(4, int(length));
            m_pending.remove(0, 4 + int(length));
            if (body.size() >= 4)
                m_inbox.push_back({qFromLittleEndian<quint32>(body.constData()), body.mid(4)});
        }
    }

    QTcpSocket m_socket;
    QByteArray m_pending;
    std::deque<Message> m_inbox;
};

// Each test gets a fresh server with default options on a free loopback port. start() may be
// called again to restart with other options; this destroys every earlier TestClient, so
// references taken before it must not be used after.
class CentralServerTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }

    void start(const ServerOptions& options)
    {
        // The old clients are destroyed before the server is replaced. The log is emptied so
        // checks see only the new server's lines.
        m_clients.clear();
        m_log.clear();
        m_server = std::make_unique<CentralServer>(options);
        m_server->setLogSink([this](const QString& line) { m_log.append(line); });
        // Port 0 lets the server pick a free port; a returned 0 means listening failed.
        m_port = m_server->listen(0);
        ASSERT_NE(m_port, 0);
    }

    TestClient& client()
    {
        // Clients are held by unique_ptr, so the returned reference stays valid as the vector
        // grows.
        m_clients.push_back(std::make_unique<TestClient>(m_port));
        return *m_clients.back();
    }
    TestClient& loggedIn(const QString& user)
    {
        // The password is always the user name plus "-pw". A test that logs the same user in again
        // by hand must use that form, as the drop and private-message tests do.
        TestClient& c = client();
        EXPECT_TRUE(c.loginOk(user, user + "-pw"));
        // Consumes the room list, so a later next(SM_ROOM_LIST) waits for a fresh one. Other
        // follow-ups, such as the parent settings, are left queued.
        EXPECT_TRUE(c.next(SM_ROOM_LIST)); // sent after every log-in
        return c;
    }

    std::unique_ptr<CentralServer> m_server;
    std::vector<std::unique_ptr<TestClient>> m_clients;
    QStringList m_log;
    quint16 m_port = 0;
};

TEST_F(CentralServerTest, LogInCreatesTheAccountAndRefusesAWrongPasswordLater)
{
    // The first log-in of an unknown name creates the account with that password.
    TestClient& first = client();
    first.login("alice", "secret");
    Message reply;
    ASSERT_TRUE(first.next(SM_LOGIN, &reply));
    WireReader r = reply.reader();
    EXPECT_EQ(r.u8(), 1);
    EXPECT_FALSE(r.str().isEmpty());      // greeting
    EXPECT_EQ(r.u32(), 0x7F000001u);      // the address the client came from
    // The digest is of the password alone, not of user plus password as the request carries.
    EXPECT_EQ(r.str(), md5Hex("secret")); // digest of the password
    EXPECT_EQ(r.u8(), 0);                 // not privileged
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(first.receives(SM_ROOM_LIST));
    EXPECT_TRUE(first.receives(SM_SET_PARENT_MIN_SPEED));
    EXPECT_TRUE(first.receives(SM_SET_PARENT_SPEED_CONNECTION_RATIO));
    first.close();
    // Waiting until the server sees alice offline makes the wrong-password attempt meet an account
    // with no live session.
    ASSERT_TRUE(WaitUntil([this] { return !m_server->isOnline("alice"); }));

    TestClient& wrong = client();
    wrong.login("alice", "guess");
    ASSERT_TRUE(wrong.next(SM_LOGIN, &reply));
    r = reply.reader();
    EXPECT_EQ(r.u8(), 0);
    EXPECT_EQ(r.str(), "INVALIDPASS");
    EXPECT_TRUE(wrong.disconnected());

    // The classic client's version numbers are accepted as well.
    TestClient& right = client();
    right.login("alice", "secret", 156, 1);
    ASSERT_TRUE(right.next(SM_LOGIN, &reply));
    EXPECT_EQ(reply.reader().u8(), 1);
    // The log must not hold the password text after any of these log-ins.
    EXPECT_FALSE(m_log.join('\n').contains("secret"));

    // A server may be told to give another address as the client's own.
    ServerOptions options;
    options.loginAddress = 0x7F0000FAu;
    // Restarting destroys first, wrong and right; only reply is reused after this.
    start(options);
    TestClient& elsewhere = client();
    elsewhere.login("carol", "pw");
    ASSERT_TRUE(elsewhere.next(SM_LOGIN, &reply));
    r = reply.reader();
    EXPECT_EQ(r.u8(), 1);
    // Skips the greeting to reach the address field.
    r.str();
    EXPECT_EQ(r.u32(), 0x7F0000FAu);
}

TEST_F(CentralServerTest, RefusedLogInsNameTheirReason)
{
    const struct {
        const char* user;
        const char* password;
        const char* reason;
    } cases[] = {{"", "pw", "INVALIDUSERNAME"}, {"bob", "", "EMPTYPASSWORD"}};
    // An empty user name and an empty password are each refused with their own reason text, and
    // the connection is closed.
    for (const auto& c : cases) {
        TestClient& t = client();
        t.login(c.user, c.password);
        Message reply;
        ASSERT_TRUE(t.next(SM_LOGIN, &reply)) << c.reason;
        WireReader r = reply.reader();
        EXPECT_EQ(r.u8(), 0);
        EXPECT_EQ(r.str(), c.reason);
        EXPECT_TRUE(t.disconnected());
    }
    // A refused log-in leaves no account behind.
    EXPECT_FALSE(m_server->hasAccount("bob"));
}

TEST_F(CentralServerTest, ASecondLogInClosesTheFirstWithRelogged)
{
    // Both log-ins succeed. The second takes over, and the first gets SM_RELOGGED before being
    // closed.
    TestClient& first = loggedIn("carol");
    TestClient& second = loggedIn("carol");
    EXPECT_TRUE(first.next(SM_RELOGGED));
    EXPECT_TRUE(first.disconnected());
    second.send(WireWriter(SM_GET_USER_STATUS).str("carol"));
    Message status;
    ASSERT_TRUE(second.next(SM_GET_USER_STATUS, &status));
    WireReader r = status.reader();
    r.str();
    // 2 is what the server reports for a user just logged in, as WatchersFollowStatusChanges also
    // shows; here it proves carol stayed online through the takeover.
    EXPECT_EQ(r.u32(), 2u);
}

TEST_F(CentralServerTest, AnAdminMessageReachesEveryUserLoggedIn)
{
    // sendAdminMessage goes to each connection logged in at the time, and both clients read the
    // same text.
    TestClient& dan = loggedIn("dan");
    TestClient& eve = loggedIn("eve");
    m_server->sendAdminMessage(QStringLiteral("maintenance at noon"));
    for (TestClient* client : {&dan, &eve}) {
        Message message;
        ASSERT_TRUE(client->next(SM_ADMIN_MESSAGE, &message));
        EXPECT_EQ(message.reader().str(), "maintenance at noon");
    }
}

// A user dropped is logged out, as one whose connection broke, and each of
// his log-ins is closed unanswered until he is let in again.
TEST_F(CentralServerTest, ADroppedUserIsKeptOutUntilLetIn)
{
    TestClient& watcher = loggedIn("watcher");
    TestClient& dan = loggedIn("dan");
    // Watching dan makes the server push his status changes to watcher. The SM_ADD_USER reply
    // confirms the watch is set before the drop.
    watcher.send(WireWriter(SM_ADD_USER).str("dan"));
    ASSERT_TRUE(watcher.next(SM_ADD_USER));
    EXPECT_TRUE(m_server->dropUser("dan"));
    EXPECT_TRUE(dan.disconnected());
    Message status;
    // The drop shows to watchers as status 0.
    ASSERT_TRUE(watcher.next(SM_GET_USER_STATUS, &status));
    WireReader r = status.reader();
    EXPECT_EQ(r.str(), "dan");
    EXPECT_EQ(r.u32(), 0u);

    TestClient& again = client();
    again.login("dan", "dan-pw");
    EXPECT_TRUE(again.disconnected());
    // The barred connection is closed without any SM_LOGIN reply, so this check only waits out the
    // short time-out.
    EXPECT_FALSE(again.receives(SM_LOGIN));
    EXPECT_FALSE(m_server->isOnline("dan"));
    // dropUser() returns false when the user is not online, even while he is still barred.
    EXPECT_FALSE(m_server->dropUser("dan"));

    // letIn() lifts the bar; the next log-in is answered and the room list follows as usual.
    m_server->letIn("dan");
    loggedIn("dan");
    EXPECT_TRUE(m_server->isOnline("dan"));
}

TEST_F(CentralServerTest, MessagesBeforeLogInAreIgnoredButLogged)
{
    // Sent before any log-in, so the server answers nothing.
    TestClient& t = client();
    t.send(WireWriter(SM_ROOM_LIST));
    EXPECT_FALSE(t.receives(SM_ROOM_LIST));
    // The log names the message by its code name, as codeName() gives it.
    EXPECT_TRUE(m_log.join('\n').contains("SM_ROOM_LIST"));
}

TEST_F(CentralServerTest, FramesAreCutWhateverTheirChunksAndOverlongOnesClose)
{
    TestClient& t = loggedIn("dave");
    // A zero-length frame and a 3-byte frame carry no code; the frame after
    // them is served, even when its length arrives in two chunks.
    QByteArray bytes = frame(QByteArray()) + frame(QByteArray("abc"));
    // This request is served only if the two frames before it were consumed whole.
    const QByteArray request = frame(WireWriter(SM_GET_USER_STATS).str("dave").body());
    // The first chunk ends two bytes into the length field of the request.
    t.sendRaw(bytes + request.left(2));
    // The server runs in this thread, so this turn lets it read the partial length before the rest
    // is sent.
    QCoreApplication::processEvents();
    t.sendRaw(request.mid(2));
    EXPECT_TRUE(t.next(SM_GET_USER_STATS));

    QByteArray huge(4, '\0');
    // Only the length header is sent. A length above kMaxFrameLength makes the server close
    // without waiting for the body, and dave goes offline.
    qToLittleEndian<quint32>(kMaxFrameLength + 1, huge.data());
    t.sendRaw(huge);
    EXPECT_TRUE(t.disconnected());
    EXPECT_TRUE(WaitUntil([this] { return !m_server->isOnline("dave"); }));
}

TEST_F(CentralServerTest, PeerAddressCarriesBothPortsAsEachClientAnnouncedThem)
{
    TestClient& qt = loggedIn("qtuser");
    // This layout carries the port, a flag and a second port; the other client sends only the
    // port.
    qt.send(WireWriter(SM_SET_WAIT_PORT).u32(2234).u32(1).u32(2235));
    TestClient& classic = loggedIn("classicuser");
    classic.send(WireWriter(SM_SET_WAIT_PORT).u32(2240));
    TestClient& asker = loggedIn("asker");

    // Each case lists the fields expected back. For a user the server does not know, every field
    // is zero.
    const struct {
        const char* user;
        uint32_t port, flag;
        uint16_t obfuscated;
    } cases[] = {{"qtuser", 2234, 1, 2235}, {"classicuser", 2240, 0, 0}, {"nobody", 0, 0, 0}};
    for (const auto& c : cases) {
        asker.send(WireWriter(SM_GET_PEER_ADDRESS).str(c.user));
        Message reply;
        ASSERT_TRUE(asker.next(SM_GET_PEER_ADDRESS, &reply)) << c.user;
        WireReader r = reply.reader();
        EXPECT_EQ(r.str(), c.user);
        // The address is the loopback address only when a port is known, otherwise 0.
        EXPECT_EQ(r.u32(), c.port ? 0x7F000001u : 0u) << c.user;
        EXPECT_EQ(r.u32(), c.port) << c.user;
        EXPECT_EQ(r.u32(), c.flag) << c.user;
        // The second port goes back as 16 bits, though it was announced as 32. A client that
        // announced none gets 0, with flag 0.
        EXPECT_EQ(r.u16(), c.obfuscated) << c.user;
        EXPECT_TRUE(r.ok() && r.atEnd()) << c.user;
    }
}

TEST_F(CentralServerTest, RelayedConnectionRequestReachesThePeerWithTheRequestersAddress)
{
    // The requester's announced ports are what the peer must be told.
    TestClient& requester = loggedIn("req");
    requester.send(WireWriter(SM_SET_WAIT_PORT).u32(3000).u32(1).u32(3001));
    TestClient& peer = loggedIn("peer");
    // Sends token 77, target "peer", connection type "P".
    requester.send(WireWriter(SM_CONNECT_TO_PEER).u32(77).str("peer").str("P"));
    Message m;
    // The peer's copy names the requester and the type, then gives the requester's address and
    // port and the token, a zero byte, and the flag and second port as announced.
    ASSERT_TRUE(peer.next(SM_CONNECT_TO_PEER, &m));
    WireReader r = m.reader();
    EXPECT_EQ(r.str(), "req");
    EXPECT_EQ(r.str(), "P");
    EXPECT_EQ(r.u32(), 0x7F000001u);
    EXPECT_EQ(r.u32(), 3000u);
    EXPECT_EQ(r.u32(), 77u);
    EXPECT_EQ(r.u8(), 0);
    EXPECT_EQ(r.u32(), 1u);
    EXPECT_EQ(r.u32(), 3001u);
    EXPECT_TRUE(r.ok() && r.atEnd());

    // The peer cannot connect: the requester learns it by its token.
    peer.send(WireWriter(SE_CANT_CONNECT_TO_PEER).u32(77).str("req"));
    // The peer's refusal names the requester; the server passes just the token back to it.
    ASSERT_TRUE(requester.next(SE_CANT_CONNECT_TO_PEER, &m));
    EXPECT_EQ(m.reader().u32(), 77u);

    // A request for a user who is not online fails at once.
    requester.send(WireWriter(SM_CONNECT_TO_PEER).u32(78).str("ghost").str("F"));
    // The server answers this itself, since there is no session to forward it to.
    ASSERT_TRUE(requester.next(SE_CANT_CONNECT_TO_PEER, &m));
    EXPECT_EQ(m.reader().u32(), 78u);
}

TEST_F(CentralServerTest, WatchersFollowStatusChanges)
{
    TestClient& watcher = loggedIn("watcher");
    TestClient& other = loggedIn("other");
    // other logs out, so the first SM_ADD_USER for it meets an account that exists but is offline.
    other.close();
    ASSERT_TRUE(WaitUntil([this] { return !m_server->isOnline("other"); }));

    watcher.send(WireWriter(SM_ADD_USER).str("unknown"));
    Message m;
    ASSERT_TRUE(watcher.next(SM_ADD_USER, &m));
    WireReader r = m.reader();
    EXPECT_EQ(r.str(), "unknown");
    EXPECT_EQ(r.u8(), 0);
    // An unknown user gets only the name and a zero flag.
    EXPECT_TRUE(r.atEnd());

    watcher.send(WireWriter(SM_ADD_USER).str("other"));
    ASSERT_TRUE(watcher.next(SM_ADD_USER, &m));
    r = m.reader();
    EXPECT_EQ(r.str(), "other");
    EXPECT_EQ(r.u8(), 1);
    // After the existence flag come the status and four statistics fields, skipped here; the check
    // is that nothing follows them.
    EXPECT_EQ(r.u32(), 0u); // offline: statistics follow, no country code
    r.u32();
    r.u64();
    r.u32();
    r.u32();
    EXPECT_TRUE(r.ok() && r.atEnd());

    // Watching other since the SM_ADD_USER above makes each change of its status arrive as
    // SM_GET_USER_STATUS.
    TestClient& back = loggedIn("other");
    auto nextStatus = [&watcher]() {
        Message s;
        if (!watcher.next(SM_GET_USER_STATUS, &s))
            return -1;
        WireReader sr = s.reader();
        sr.str();
        return int(sr.u32());
    };
    // The status is 2 after log-in, 1 after other sets status 1, and 0 once its connection closes.
    EXPECT_EQ(nextStatus(), 2);
    back.send(WireWriter(SM_SET_STATUS).u32(1));
    EXPECT_EQ(nextStatus(), 1);
    back.close();
    EXPECT_EQ(nextStatus(), 0);

    // After SM_REMOVE_USER, the log-in brings no status message within the short wait.
    watcher.send(WireWriter(SM_REMOVE_USER).str("other"));
    loggedIn("other");
    EXPECT_FALSE(watcher.receives(SM_GET_USER_STATUS));
}

TEST_F(CentralServerTest, RoomsCarryMembersChatTickersAndLeaving)
{
    TestClient& a = loggedIn("a");
    TestClient& b = loggedIn("b");
    // The trailing u32 0 is the private flag, here public; the room is created on the first join.
    a.send(WireWriter(SM_JOIN_ROOM).str("lobby").u32(0));
    ASSERT_TRUE(a.next(SM_JOIN_ROOM));
    b.send(WireWriter(SM_JOIN_ROOM).str("lobby")); // the classic layout: no private flag

    Message m;
    // Members already inside are told of the newcomer, by room and user name.
    ASSERT_TRUE(a.next(SM_USER_JOINED_ROOM, &m));
    WireReader r = m.reader();
    EXPECT_EQ(r.str(), "lobby");
    EXPECT_EQ(r.str(), "b");
    ASSERT_TRUE(b.next(SM_JOIN_ROOM, &m));
    r = m.reader();
    EXPECT_EQ(r.str(), "lobby");
    // The newcomer's reply lists the members, here a before b.
    EXPECT_EQ(r.strList(), (QStringList{"a", "b"}));
    // The joiner also receives the room's tickers.
    EXPECT_TRUE(b.next(SM_GET_ROOM_TICKER));

    b.send(WireWriter(SM_SAY_CHATROOM).str("lobby").str("hello"));
    // Chat reaches every member, the speaker included.
    for (TestClient* c : {&a, &b}) {
        ASSERT_TRUE(c->next(SM_SAY_CHATROOM, &m));
        r = m.reader();
        EXPECT_EQ(r.str(), "lobby");
        EXPECT_EQ(r.str(), "b");
        EXPECT_EQ(r.str(), "hello");
    }

    // A ticker change goes to the other members as SM_ROOM_TICKER_USER_ADDED.
    b.send(WireWriter(SM_SET_TICKER).str("lobby").str("tick"));
    ASSERT_TRUE(a.next(SM_ROOM_TICKER_USER_ADDED, &m));
    r = m.reader();
    EXPECT_EQ(r.str(), "lobby");
    EXPECT_EQ(r.str(), "b");
    EXPECT_EQ(r.str(), "tick");

    a.send(WireWriter(SM_ROOM_LIST));
    ASSERT_TRUE(a.next(SM_ROOM_LIST, &m));
    r = m.reader();
    EXPECT_EQ(r.strList(), QStringList{"lobby"});
    // After the names come two numbers, which the test pins at 1 and 2 for one room of two
    // members.
    EXPECT_EQ(r.u32(), 1u);
    EXPECT_EQ(r.u32(), 2u);

    // Leaving is confirmed to the leaver and announced to those who stay.
    b.send(WireWriter(SM_LEAVE_ROOM).str("lobby"));
    EXPECT_TRUE(b.next(SM_LEAVE_ROOM));
    ASSERT_TRUE(a.next(SM_USER_LEFT_ROOM, &m));
    r = m.reader();
    EXPECT_EQ(r.str(), "lobby");
    EXPECT_EQ(r.str(), "b");
    EXPECT_EQ(m_server->roomMembers("lobby"), QStringList{"a"});
    // b is no longer a member, so its chat is not passed on.
    b.send(WireWriter(SM_SAY_CHATROOM).str("lobby").str("not in it"));
    EXPECT_FALSE(a.receives(SM_SAY_CHATROOM));
}

TEST_F(CentralServerTest, PrivateRoomsAdmitOnlyTheirMembers)
{
    TestClient& owner = loggedIn("owner");
    TestClient& guest = loggedIn("guest");
    // A private flag of 1 makes owner the owner of a new private room.
    owner.send(WireWriter(SM_JOIN_ROOM).str("den").u32(1));
    Message m;
    ASSERT_TRUE(owner.next(SM_JOIN_ROOM, &m));
    WireReader r = m.reader();
    // Reads and drops the room name and member list. The loops below walk the remaining per-member
    // lists, each led by its count, to reach the private tail.
    r.str(), r.strList();
    for (uint32_t i = 0, n = r.u32(); i < n; ++i) // statuses
        r.u32();
    for (uint32_t i = 0, n = r.u32(); i < n; ++i) { // statistics
        r.u32();
        r.u64();
        r.u32();
        r.u32();
    }
    for (uint32_t i = 0, n = r.u32(); i < n; ++i)
        r.u32();
    for (uint32_t i = 0, n = r.u32(); i < n; ++i) // country codes
        r.str();
    // The owner's name comes first; the list after it is empty for a new room.
    EXPECT_EQ(r.str(), "owner"); // the private tail
    EXPECT_TRUE(r.strList().isEmpty());

    // Asking to join another's private room without membership is refused as SE_CANT_CREATE_ROOM.
    guest.send(WireWriter(SM_JOIN_ROOM).str("den").u32(1));
    EXPECT_TRUE(guest.next(SE_CANT_CREATE_ROOM));
    owner.send(WireWriter(SM_ADD_ROOM_MEMBER).str("den").str("guest"));
    // Adding a member tells the added user, by room name.
    ASSERT_TRUE(guest.next(SM_ADD_ROOM_MEMBERSHIP, &m));
    EXPECT_EQ(m.reader().str(), "den");
    // Once a member, a join with the public flag succeeds, and the member list of the private room
    // follows.
    guest.send(WireWriter(SM_JOIN_ROOM).str("den").u32(0));
    EXPECT_TRUE(guest.next(SM_JOIN_ROOM));
    EXPECT_TRUE(guest.next(SM_ROOM_MEMBERS));
}

TEST_F(CentralServerTest, PrivateMessagesWaitForTheirAcknowledgement)
{
    // receiver exists but is offline when the message is sent.
    loggedIn("receiver").close();
    ASSERT_TRUE(WaitUntil([this] { return !m_server->isOnline("receiver"); }));
    TestClient& sender = loggedIn("sender");
    sender.send(WireWriter(SM_MESSAGE_USER).str("receiver").str("hi there"));
    // A round trip on the same connection: the message has been taken in.
    sender.send(WireWriter(SM_GET_USER_STATUS).str("receiver"));
    ASSERT_TRUE(sender.next(SM_GET_USER_STATUS));

    // Returns the message id, or 0 when none arrives, which is why the first id is checked against
    // 0.
    auto expectMessage = [](TestClient& c, uint8_t spontaneous) {
        Message m;
        if (!c.next(SM_MESSAGE_USER, &m))
            return 0u;
        WireReader r = m.reader();
        const uint32_t id = r.u32();
        r.u32(); // time
        EXPECT_EQ(r.str(), "sender");
        EXPECT_EQ(r.str(), "hi there");
        EXPECT_EQ(r.u8(), spontaneous);
        return id;
    };
    TestClient& first = client();
    ASSERT_TRUE(first.loginOk("receiver", "receiver-pw"));
    // loginOk leaves this message queued behind the SM_LOGIN reply. Its last byte is 0 for a
    // message handed over at log-in.
    const uint32_t id = expectMessage(first, 0);
    ASSERT_NE(id, 0u);
    first.close();
    ASSERT_TRUE(WaitUntil([this] { return !m_server->isOnline("receiver"); }));

    // Not acknowledged: offered again.
    TestClient& second = client();
    ASSERT_TRUE(second.loginOk("receiver", "receiver-pw"));
    EXPECT_EQ(expectMessage(second, 0), id);
    // Acknowledging by id removes the stored message, so the third log-in gets nothing.
    second.send(WireWriter(SM_MESSAGE_ACKED).u32(id));
    second.close();
    ASSERT_TRUE(WaitUntil([this] { return !m_server->isOnline("receiver"); }));

    TestClient& third = client();
    ASSERT_TRUE(third.loginOk("receiver", "receiver-pw"));
    EXPECT_FALSE(third.receives(SM_MESSAGE_USER));

    // Online: delivered at once, marked spontaneous.
    sender.send(WireWriter(SM_MESSAGE_USERS).strList({"receiver"}).str("hi there"));
    // Sent to a list of users, it still arrives as one SM_MESSAGE_USER with a new id.
    EXPECT_NE(expectMessage(third, 1), 0u);
}

TEST_F(CentralServerTest, FileSearchesGoToTheRootsOfTheTree)
{
    TestClient& searcher = loggedIn("searcher");
    TestClient& root = loggedIn("root");
    TestClient& child = loggedIn("child");
    // u8(0) reports that child has a parent. searcher and root never report, so they stay without
    // one.
    child.send(WireWriter(SM_SEND_DISTRIBUTIONS).u8(0)); // it has a parent now
    // One event-loop turn for the server to take in child's report, which comes on a different
    // connection from the search.
    QCoreApplication::processEvents();
    searcher.send(WireWriter(SM_FILE_SEARCH).u32(5).str("blue song"));

    // Every user without a parent gets the search wrapped in SM_DNET_MESSAGE, the searcher
    // included. After the leading byte and number come the searcher, the token and the query.
    for (TestClient* c : {&searcher, &root}) {
        Message m;
        ASSERT_TRUE(c->next(SM_DNET_MESSAGE, &m));
        WireReader r = m.reader();
        EXPECT_EQ(r.u8(), 3);
        EXPECT_EQ(r.u32(), 49u);
        EXPECT_EQ(r.str(), "searcher");
        EXPECT_EQ(r.u32(), 5u);
        EXPECT_EQ(r.str(), "blue song");
    }
    // A user that reported a parent gets nothing directly from the server.
    EXPECT_FALSE(child.receives(SM_DNET_MESSAGE));
}

TEST_F(CentralServerTest, DirectSearchesReachEveryOtherUser)
{
    // With directSearch, the server relays searches to users itself.
    ServerOptions options;
    options.directSearch = true;
    start(options);
    TestClient& searcher = loggedIn("searcher");
    TestClient& other = loggedIn("other");
    TestClient& third = loggedIn("third");
    // A low-priority search is relayed as a plain SM_FILE_SEARCH carrying searcher, token and
    // query.
    searcher.send(WireWriter(SM_LOW_PRIORITY_FILE_SEARCH).u32(9).str("wish"));
    for (TestClient* c : {&other, &third}) {
        Message m;
        ASSERT_TRUE(c->next(SM_FILE_SEARCH, &m));
        WireReader r = m.reader();
        EXPECT_EQ(r.str(), "searcher");
        EXPECT_EQ(r.u32(), 9u);
        EXPECT_EQ(r.str(), "wish");
    }
    // The searcher is left out of its own search.
    EXPECT_FALSE(searcher.receives(SM_FILE_SEARCH));

    // A user search goes to that user alone, a room search to the room.
    searcher.send(WireWriter(SM_SEARCH_USER_FILES).str("third").u32(10).str("x y"));
    // A user search goes only to the named user.
    EXPECT_TRUE(third.next(SM_FILE_SEARCH));
    EXPECT_FALSE(other.receives(SM_FILE_SEARCH));
    // Both join room "r"; third stays outside.
    for (TestClient* c : {&searcher, &other}) {
        c->send(WireWriter(SM_JOIN_ROOM).str("r").u32(0));
        ASSERT_TRUE(c->next(SM_JOIN_ROOM));
    }
    // Only the room's members receive it: other does, third does not.
    searcher.send(WireWriter(SM_SEARCH_ROOM).str("r").u32(11).str("zz"));
    EXPECT_TRUE(other.next(SM_FILE_SEARCH));
    EXPECT_FALSE(third.receives(SM_FILE_SEARCH));
}

TEST_F(CentralServerTest, ParentlessClientsAreOfferedEarlierClientsThatCanParent)
{
    TestClient& parent = loggedIn("parent");
    // parent announces a port, and that it can parent, before orphan logs in.
    parent.send(WireWriter(SM_SET_WAIT_PORT).u32(4000));
    parent.send(WireWriter(SM_CAN_PARENT).u8(1));
    TestClient& orphan = loggedIn("orphan");
    orphan.send(WireWriter(SM_SET_WAIT_PORT).u32(4100));
    // u8(1) asks for parents. The answer lists the earlier clients that can parent.
    orphan.send(WireWriter(SM_SEND_DISTRIBUTIONS).u8(1));

    Message m;
    ASSERT_TRUE(orphan.next(SM_POSSIBLE_PARENTS, &m));
    WireReader r = m.reader();
    // One candidate, with its name, the loopback address and its announced port 4000.
    EXPECT_EQ(r.u32(), 1u);
    EXPECT_EQ(r.str(), "parent");
    EXPECT_EQ(r.u32(), 0x7F000001u);
    EXPECT_EQ(r.u32(), 4000u);
    EXPECT_TRUE(r.ok() && r.atEnd());

    // The later client may parent too, but is never offered to the earlier
    // one, so no loop can form.
    orphan.send(WireWriter(SM_CAN_PARENT).u8(1));
    // parent now asks for parents while orphan can parent. orphan logged in later, so it is not
    // offered and no list arrives.
    parent.send(WireWriter(SM_SEND_DISTRIBUTIONS).u8(1));
    EXPECT_FALSE(parent.receives(SM_POSSIBLE_PARENTS));
}

TEST_F(CentralServerTest, PrivilegesGivenAreReportedToTheirHolder)
{
    TestClient& giver = loggedIn("giver");
    TestClient& holder = loggedIn("holder");
    // A user without privileges reads 0.
    holder.send(WireWriter(SM_GET_OWN_PRIVILEGES_STATUS));
    Message m;
    ASSERT_TRUE(holder.next(SM_GET_OWN_PRIVILEGES_STATUS, &m));
    EXPECT_EQ(m.reader().u32(), 0u);
    // The u32 2 is a number of days; the holder is told its new remaining time in seconds.
    giver.send(WireWriter(SM_GIVE_PRIVILEGE).str("holder").u32(2));
    ASSERT_TRUE(holder.next(SM_GET_OWN_PRIVILEGES_STATUS, &m));
    // Two days are 172800 seconds; the minute of slack covers time passing before the reply is
    // built.
    EXPECT_GT(m.reader().u32(), 2u * 86400 - 60);
    giver.send(WireWriter(SM_GET_USER_PRIVILEGES_STATUS).str("holder"));
    ASSERT_TRUE(giver.next(SM_GET_USER_PRIVILEGES_STATUS, &m));
    WireReader r = m.reader();
    EXPECT_EQ(r.str(), "holder");
    // The giver's query about holder returns the name and a flag of 1.
    EXPECT_EQ(r.u8(), 1);
}

} // namespace

TEST_F(CentralServerTest, InterestsGiveRecommendationsSimilarUsersAndRelatedItems)
{
    // After the sends below, ann likes jazz and blues; bob likes jazz and swing and hates noise;
    // cid likes polka and hates swing.
    TestClient& ann = loggedIn("ann");
    TestClient& bob = loggedIn("bob");
    TestClient& cid = loggedIn("cid");
    for (const char* item : {"jazz", "blues"})
        ann.send(WireWriter(SM_ADD_LIKE_TERM).str(item));
    for (const char* item : {"jazz", "swing", "dub"})
        bob.send(WireWriter(SM_ADD_LIKE_TERM).str(item));
    // Removing a like takes it out entirely; dub appears in no list below.
    bob.send(WireWriter(SM_REMOVE_LIKE_TERM).str("dub"));
    bob.send(WireWriter(SM_ADD_HATE_TERM).str("noise"));
    cid.send(WireWriter(SM_ADD_LIKE_TERM).str("polka"));
    cid.send(WireWriter(SM_ADD_HATE_TERM).str("swing"));

    // Asked after the likes on the same connections, so they are in.
    bob.send(WireWriter(SM_GET_USER_RECOMMENDATIONS).str("bob"));
    Message m;
    ASSERT_TRUE(bob.next(SM_GET_USER_RECOMMENDATIONS, &m));
    WireReader interests = m.reader();
    EXPECT_EQ(interests.str(), "bob");
    // Likes come back in the order added, followed by the list of hates.
    EXPECT_EQ(interests.strList(), (QStringList{"jazz", "swing"}));
    EXPECT_EQ(interests.strList(), QStringList{"noise"});
    // cid's items travel on its own connection, so this round trip makes sure they are in before
    // ann asks.
    cid.send(WireWriter(SM_GET_USER_STATUS).str("cid"));
    ASSERT_TRUE(cid.next(SM_GET_USER_STATUS));

    ann.send(WireWriter(SM_GET_RECOMMENDATIONS));
    ASSERT_TRUE(ann.next(SM_GET_RECOMMENDATIONS, &m));
    WireReader recommended = m.reader();
    // Only bob shares a like with ann (jazz), so only his other items count. swing scores 1 from
    // his like; cid's hate of swing is not counted, since cid shares no like with ann.
    EXPECT_EQ(recommended.u32(), 1u);
    EXPECT_EQ(recommended.str(), "swing");
    EXPECT_EQ(recommended.u32(), 1u);
    EXPECT_EQ(recommended.u32(), 1u);
    EXPECT_EQ(recommended.str(), "noise");
    // The second list holds items to avoid: noise scores -1 from bob's hate. ann's own likes
    // appear in neither list.
    EXPECT_EQ(static_cast<int32_t>(recommended.u32()), -1);
    EXPECT_TRUE(recommended.ok() && recommended.atEnd());

    ann.send(WireWriter(SM_GET_GLOBAL_RECOMMENDATIONS));
    ASSERT_TRUE(ann.next(SM_GET_GLOBAL_RECOMMENDATIONS, &m));
    WireReader global = m.reader();
    // swing, liked by bob and hated by cid, is not among the three; dub was removed.
    EXPECT_EQ(global.u32(), 3u); // blues 1, jazz 2, polka 1
    EXPECT_EQ(global.str(), "blues");
    EXPECT_EQ(global.u32(), 1u);
    EXPECT_EQ(global.str(), "jazz");
    EXPECT_EQ(global.u32(), 2u);

    ann.send(WireWriter(SM_GET_RECOMMENDED_USERS));
    ASSERT_TRUE(ann.next(SM_GET_RECOMMENDED_USERS, &m));
    WireReader similar = m.reader();
    // bob is the one similar user, scored 1, matching their one shared like.
    EXPECT_EQ(similar.u32(), 1u);
    EXPECT_EQ(similar.str(), "bob");
    EXPECT_EQ(similar.u32(), 1u);

    ann.send(WireWriter(SM_GET_TERM_RECOMMENDATIONS).str("jazz"));
    ASSERT_TRUE(ann.next(SM_GET_TERM_RECOMMENDATIONS, &m));
    WireReader related = m.reader();
    EXPECT_EQ(related.str(), "jazz");
    // Items liked by users who like jazz, counted once per user: jazz by ann and bob, blues by
    // ann, swing by bob.
    EXPECT_EQ(related.u32(), 2u);
    EXPECT_EQ(related.str(), "blues");
    EXPECT_EQ(related.u32(), 1u);
    EXPECT_EQ(related.str(), "swing");
    EXPECT_EQ(related.u32(), 1u);

    ann.send(WireWriter(SM_GET_RECOMMENDATION_USERS).str("jazz"));
    ASSERT_TRUE(ann.next(SM_GET_RECOMMENDATION_USERS, &m));
    WireReader users = m.reader();
    EXPECT_EQ(users.str(), "jazz");
    // The users who like jazz, here in name order.
    EXPECT_EQ(users.strList(), (QStringList{"ann", "bob"}));
}
