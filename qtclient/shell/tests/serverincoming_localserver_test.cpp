// The incoming messages in a real run: the connection logged in to the local
// central server program, with a second user played by a raw client that
// speaks the wire format itself.
#include "qtclient/shell/tests/serverincomingtestsupport.h"

#include <QCryptographicHash>

using namespace servertest;

namespace {

// A second user of the local server, message by message.
class RawClient {
public:
    explicit RawClient(quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { OnRead(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }

    void Send(const Body& body)
    {
        m_socket.write(body.frame());
        m_socket.flush();
    }

    bool LogIn(const QByteArray& user, const QByteArray& password)
    {
        if (!WaitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }))
            return false;
        const QByteArray digest = QCryptographicHash::hash(user + password, QCryptographicHash::Md5).toHex();
        Send(Body(SM_LOGIN).str(user).str(password).u32(157).str(digest).u32(100));
        QByteArray reply;
        return Next(SM_LOGIN, &reply) && reply.size() > 4 && reply.at(4) == 1;
    }

    // Returns once the server has handled everything sent so far (it
    // answers each connection's messages in order).
    bool Sync()
    {
        Send(Body(SM_GET_USER_STATS).str("sync"));
        return Next(SM_GET_USER_STATS);
    }

    // Waits for the next message of the code and takes it (and the messages
    // before it) out of the inbox; the body includes the code.
    bool Next(quint32 code, QByteArray* body = nullptr)
    {
        int at = -1;
        const bool found = WaitUntil([&] {
            for (int i = 0; i < m_inbox.size(); ++i) {
                if (qFromLittleEndian<quint32>(m_inbox[i].constData()) == code) {
                    at = i;
                    return true;
                }
            }
            return false;
        });
        if (!found)
            return false;
        if (body)
            *body = m_inbox[at];
        m_inbox.erase(m_inbox.begin(), m_inbox.begin() + at + 1);
        return true;
    }

private:
    void OnRead()
    {
        m_buffer.append(m_socket.readAll());
        while (m_buffer.size() >= 4) {
            const quint32 length = qFromLittleEndian<quint32>(m_buffer.constData());
            if (m_buffer.size() < 4 + int(length))
                break;
            m_inbox.append(m_buffer.mid(4, int(length)));
            m_buffer.remove(0, 4 + int(length));
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QList<QByteArray> m_inbox;
};

class LocalServerIncomingTest : public IncomingFixture {
protected:
    void Start() override
    {
        m_port = m_local.Start(0);
        ASSERT_NE(m_port, 0);
        SetGlobalSetting("server_port", QString::number(m_port));
        SetGlobalSetting("username", "alice");
        SetGlobalSetting("password", "pw");
    }

    bool WaitForSignal(const QString& prefix)
    {
        return WaitUntil([&] {
            for (const QString& line : m_signals) {
                if (line.startsWith(prefix))
                    return true;
            }
            return false;
        });
    }
    QStringList UsersIn(const char* room)
    {
        QStringList names;
        for (const Item& user : Room(room).Related("user"))
            names << user.toQString();
        names.sort();
        return names;
    }

    LocalServerProcess m_local;
    quint16 m_port = 0;
};

TEST_F(LocalServerIncomingTest, RoomsPrivateMessagesAndPeerRequestsArriveFromTheLocalServer)
{
    RawClient bob(m_port);
    ASSERT_TRUE(bob.LogIn("bob", "pw"));
    bob.Send(Body(SM_JOIN_ROOM).str("lobby").u32(0));
    ASSERT_TRUE(bob.Next(SM_JOIN_ROOM));

    // The log-in and what the server sends after it.
    m_server->Connect();
    ASSERT_TRUE(WaitUntil([this] { return m_server->IsLoggedIn(); }));
    ASSERT_TRUE(WaitForSignal("WishListWait"));
    EXPECT_TRUE(m_signals.contains("DNetParentMinSpeed 20"));
    EXPECT_TRUE(m_signals.contains("DNetParentSpeedConnectionRatio 2"));
    EXPECT_TRUE(m_signals.contains("WishListWait 720"));
    EXPECT_EQ(Value(Room("lobby"), "user_count"), "1");
    EXPECT_EQ(GlobalSetting("accept_room_list"), "no");

    // A watched user's status.
    m_server->TrackUser("bob");
    ASSERT_TRUE(WaitForSignal("AddUserResponse bob 1"));
    EXPECT_TRUE(User("bob").Has("is_online"));

    // Joining a room brings its users and their statistics; the other user's
    // ticker and chat follow, then the user leaves.
    m_server->SendJoinRoom("lobby", false);
    ASSERT_TRUE(WaitUntil([this] { return Room("lobby").Has("in_room"); }));
    EXPECT_EQ(UsersIn("lobby"), (QStringList{"alice", "bob"}));
    EXPECT_EQ(Value(User("bob"), "average_download_speed"), "51200");
    ASSERT_TRUE(bob.Next(SM_USER_JOINED_ROOM));
    bob.Send(Body(SM_SET_TICKER).str("lobby").str("now playing"));
    bob.Send(Body(SM_SAY_CHATROOM).str("lobby").str("hello all"));
    ASSERT_TRUE(WaitForSignal("RoomChat lobby|bob|hello all"));
    const ItemSet tickers = Room("lobby").Related("room_ticker");
    ASSERT_EQ(tickers.Size(), 1);
    EXPECT_EQ(Value(tickers.First(), "room_ticker_text"), "now playing");
    EXPECT_EQ(Value(tickers.First(), "user"), "bob");
    bob.Send(Body(SM_LEAVE_ROOM).str("lobby"));
    ASSERT_TRUE(WaitUntil([this] { return UsersIn("lobby") == QStringList{"alice"}; }));

    // A private message, shown and acknowledged: after a new log-in the
    // server has nothing left to offer again.
    bob.Send(Body(SM_MESSAGE_USER).str("alice").str("hi alice"));
    ASSERT_TRUE(WaitForSignal("PrivateChat bob|hi alice|"));
    ASSERT_TRUE(WaitUntil([&] { return m_local.Received().contains("SM_MESSAGE_ACKED"); }));
    m_server->Disconnect();
    m_signals.clear();
    m_server->Connect();
    ASSERT_TRUE(WaitUntil([this] { return m_server->IsLoggedIn(); }));
    // The server offers waiting messages right after the log-in; by the
    // time the answer to a later request arrives, any would have come.
    m_server->SendGetUserStats("bob");
    ASSERT_TRUE(WaitForSignal("ReceivedUserStats bob"));
    EXPECT_EQ(m_signals.filter("PrivateChat"), QStringList());

    // Addresses and relayed requests carry both ports; a request for a user
    // who is not there comes back as a failure. Once the other user may be
    // a parent, it is offered as one.
    bob.Send(Body(SM_SET_WAIT_PORT).u32(2234).u32(1).u32(2235));
    ASSERT_TRUE(bob.Sync());
    m_server->RequestPeerAddress("bob");
    ASSERT_TRUE(WaitForSignal("PeerAddressReceived bob"));
    EXPECT_TRUE(m_signals.contains("PeerAddressReceived bob 7f000001 2234 2235"));
    EXPECT_FALSE(User("bob").Has("user_address_request"));
    m_signals.clear();
    bob.Send(Body(SM_CONNECT_TO_PEER).u32(42).str("alice").str("P"));
    ASSERT_TRUE(WaitForSignal("PeerAddressReceived bob"));
    const ItemSet requests = m_store["peer_connection_request"].AllItems();
    ASSERT_EQ(requests.Size(), 1);
    EXPECT_EQ(Value(requests.First(), "peer_connection_request_id") + Value(requests.First(), "peer_connection_type") +
                  Value(requests.First(), "user"),
              "42Pbob");
    const quint32 token = m_server->SendConnectToPeer("nobody", "P");
    ASSERT_TRUE(WaitForSignal(QString("IndirectPeerConnectionFailure %1").arg(token)));
    bob.Send(Body(SM_CAN_PARENT).u8(1));
    ASSERT_TRUE(WaitForSignal("DNetPossibleParents bob@7f000001:2234"));

    // A search from the other user reaches this client through the
    // distributed network's message.
    bob.Send(Body(SM_FILE_SEARCH).u32(7).str("song"));
    ASSERT_TRUE(WaitForSignal("DNetMessage"));

    // A private room of our own, and a member added to it.
    m_server->SendJoinRoom("club", true);
    ASSERT_TRUE(WaitUntil([this] { return Room("club") && Room("club").Has("in_room"); }));
    EXPECT_EQ(Value(Room("club").Get("room_owner"), "user"), "alice");
    m_server->SendAddRoomMember("club", "bob");
    ASSERT_TRUE(bob.Next(SM_ADD_ROOM_MEMBERSHIP));
    ASSERT_TRUE(WaitUntil([this] { return Room("club").Get("room_members").Has("user"); }));
    EXPECT_EQ(Value(Room("club").Get("room_members"), "user"), "bob");

    // Logged in elsewhere: no reconnection.
    RawClient again(m_port);
    ASSERT_TRUE(again.LogIn("alice", "pw"));
    ASSERT_TRUE(WaitForSignal("LoggedInElsewhere"));
    ASSERT_TRUE(WaitUntil([this] { return !m_server->IsLoggedIn(); }));
    EXPECT_FALSE(m_server->IsAutoReconnectEnabled());
}

} // namespace
