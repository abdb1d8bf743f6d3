// The messages the client sends: their exact bytes, the tokens they draw and
// the items they record.
#include "qtclient/shell/tests/servertestsupport.h"

#include "qtclient/store/quitting.h"

#include <set>

using namespace servertest;

namespace {

// Every test starts logged in over the scripted server, so the sends below reach the wire and
// m_scripted records their bytes and codes.
class ServerMessagesTest : public ServerFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the scripted server is chosen, and only then does
        // LogIn connect, so the log-in goes to the scripted server.
        ServerFixture::SetUp();
        UseScripted();
        LogIn();
    }
};

// The digest column is the hexadecimal MD5 of the user name followed by the password, the value
// RawClient::LogIn computes the same way. The second case shows that the digest is taken over the
// UTF-8 bytes, not over the characters.
TEST_F(ServerMessagesTest, LogInCarriesTheDigestOfUserNameAndPasswordJoined)
{
    const struct {
        const char* user;
        const char* password;
        const char* digest;
    } cases[] = {
        {"ab", "cd", "e2fc714c4727ee9395f324cd2e7f331f"},         // the four bytes abcd
        {"zo\xc3\xab", "pw", "46871300628ba0f1287f636dd0e2ad6c"}, // UTF-8 bytes count
    };
    for (const auto& c : cases) {
        // Each round starts disconnected, so the next Connect reads the settings just written and
        // sends a fresh log-in as its first message.
        m_server->Disconnect();
        SetGlobalSetting("username", c.user);
        SetGlobalSetting("password", c.password);
        // Cleared before Connect, so Received holds the log-in frame alone and can be compared
        // whole.
        m_scripted.ClearReceived();
        m_server->Connect();
        ASSERT_TRUE(WaitUntil([this] { return !m_scripted.Codes().isEmpty(); })) << c.user;
        // Built with the same field writers the client uses: each str is a length-prefixed string,
        // and frame puts the leading length word in front.
        const QByteArray expected = Body(SM_LOGIN).str(c.user).str(c.password).u32(157).str(c.digest).u32(100).frame();
        EXPECT_EQ(Hex(m_scripted.Received()), Hex(expected)) << c.user;
        // The log-in is accepted and awaited, so the next round's Disconnect again starts from a
        // logged-in connection, as in the first round.
        m_scripted.AcceptLogIn();
        ASSERT_TRUE(WaitUntil([this] { return m_server->IsLoggedIn(); }));
    }
}

// Each case sends one message and compares the whole frame, length word included. Two layouts do
// not carry the plain value. The distribution flag goes out inverted, so true is sent as 00. The
// child depth travels as a single byte, so 0x101 shows only its low byte 01.
TEST_F(ServerMessagesTest, FixedLayoutsMatchTheirBytes)
{
    const struct {
        const char* what;
        std::function<void(Server&)> send;
        const char* hex; // the whole frame
    } cases[] = {
        {"heartbeat", [](Server& s) { s.EveryFiveMinutes(); }, "04000000 20000000"},
        {"wait port", [](Server& s) { s.SendSetWaitPort(2234, 2235); }, "10000000 02000000 ba080000 01000000 bb080000"},
        {"away", [](Server& s) { s.SendSetStatus(false); }, "08000000 1c000000 01000000"},
        {"online", [](Server& s) { s.SendSetStatus(true); }, "08000000 1c000000 02000000"},
        {"no parent", [](Server& s) { s.SendSendDistributions(false); }, "05000000 47000000 01"},
        {"has parent", [](Server& s) { s.SendSendDistributions(true); }, "05000000 47000000 00"},
        {"can parent", [](Server& s) { s.SendCanParent(true); }, "05000000 64000000 01"},
        {"child depth", [](Server& s) { s.SendDNetChildDepth(0x101); }, "05000000 81000000 01"},
        {"level", [](Server& s) { s.SendDNetLevel(3); }, "08000000 7e000000 03000000"},
        {"private room", [](Server& s) { s.SendJoinRoom("r", true); }, "0d000000 0e000000 01000000 72 01000000"},
        {"public room", [](Server& s) { s.SendJoinRoom("r", false); }, "0d000000 0e000000 01000000 72 00000000"},
        {"message to nobody", [](Server& s) { s.SendMessageUsers({}, "t"); }, "0d000000 95000000 00000000 01000000 74"},
        {"message to two",
         [](Server& s) {
             s.SendMessageUsers({"a", "b"}, "t");
         },
         "17000000 95000000 02000000 01000000 61 01000000 62 01000000 74"},
        {"cannot connect", [](Server& s) { s.SendCantConnectToPeer(7, "u"); },
         "0d000000 e9030000 07000000 01000000 75"},
        {"own privileges", [](Server& s) { s.SendGetOwnPrivilegesStatus(); }, "04000000 5c000000"},
        {"upload speed", [](Server& s) { s.SendUploadSpeed(1000); }, "08000000 79000000 e8030000"},
        {"shared counts", [](Server& s) { s.SendSharedFoldersFiles(2, 30); }, "0c000000 23000000 02000000 1e000000"},
        {"ticker", [](Server& s) { s.SendSetTicker("r", "x"); }, "0e000000 74000000 01000000 72 01000000 78"},
    };
    for (const auto& c : cases) {
        // Sent runs the call and returns the bytes written while it ran.
        const QByteArray sent = Sent([&] { c.send(*m_server); });
        // The spaces in the table only group the fields; they are removed before comparing.
        EXPECT_EQ(sent.toHex().toStdString(), QByteArray(c.hex).replace(" ", "").toStdString()) << c.what;
    }
}

// File, wish-list, room and user-list searches draw their tokens from one counter, 1 to 4 in call
// order, and each token gets a search_request item.
TEST_F(ServerMessagesTest, SearchesDrawTokensFromOneCounterAndRecordTheirItems)
{
    QStringList requested;
    // Only the first two searches emit this signal, as the check further down shows; room and
    // user-list searches do not.
    QObject::connect(m_server.get(), &Server::SearchRequested, [&](uint token, const QString& text, bool wish) {
        requested << QString("%1 %2 %3").arg(token).arg(text).arg(wish);
    });

    QString text = "  blue  song ";
    // StartFileSearch takes the text by reference and leaves the normalised form in it.
    QByteArray sent = Sent([&] { EXPECT_EQ(m_server->StartFileSearch(text), 1u); });
    EXPECT_EQ(text, "blue song");
    EXPECT_EQ(Hex(sent), Hex(Body(SM_FILE_SEARCH).u32(1).str("blue song").frame()));

    QString wish = "red";
    // A second argument names a wish-list entry. The search then goes out with the low-priority
    // code, and the entry is stored on its request.
    sent = Sent([&] { EXPECT_EQ(m_server->StartFileSearch(wish, "red entry"), 2u); });
    EXPECT_EQ(Hex(sent), Hex(Body(SM_LOW_PRIORITY_FILE_SEARCH).u32(2).str("red").frame()));

    QString inRoom = "\"jazz\"";
    // The surrounding quotes are dropped from the text that is sent.
    sent = Sent([&] { EXPECT_EQ(m_server->StartRoomSearch("lobby", inRoom), 3u); });
    EXPECT_EQ(Hex(sent), Hex(Body(SM_SEARCH_ROOM).str("lobby").u32(3).str("jazz").frame()));

    // A user-list search goes to every listed user who is online, one
    // message each.
    Type& users = m_store["user"];
    // Three users cover the combinations. Only the one that is both listed and online gets a
    // message, so exactly one frame is expected.
    for (const char* name : {"listed-online", "listed-offline", "unlisted-online"}) {
        Item user = users[name];
        if (QByteArray(name).startsWith("listed"))
            user.Ensure("in_user_list");
        if (QByteArray(name).endsWith("-online"))
            user.Ensure("is_online");
    }
    QString listText = "abc";
    sent = Sent([&] { EXPECT_EQ(m_server->StartUserListSearch(listText), 4u); });
    EXPECT_EQ(Hex(sent), Hex(Body(SM_SEARCH_USER_FILES).str("listed-online").u32(4).str("abc").frame()));

    EXPECT_EQ(requested, (QStringList{"1 blue song 0", "2 red 1"}));
    const struct {
        int token;
        const char* text;
    } recorded[] = {{1, "blue song"}, {2, "red"}, {3, "jazz"}, {4, "abc"}};
    // Every search, whichever message it sent, is recorded under its token with its normalised
    // text.
    for (const auto& r : recorded) {
        const Item request = m_store["search_request"].FindItem(r.token);
        ASSERT_FALSE(request.IsNull()) << r.token;
        EXPECT_EQ(request.Get("search_request_text").toQString(), r.text) << r.token;
    }
    EXPECT_EQ(m_store["search_request"].FindItem(2).Get("wish_list_item").toQString(), "red entry");
    // A plain file search stores no wish-list entry.
    EXPECT_TRUE(m_store["search_request"].FindItem(1).Get("wish_list_item").IsNull());
}

// The cases fit this rule. The text is trimmed and inner runs of blanks become one. A text of two
// characters or fewer is kept as it is. Otherwise single-character words are dropped, and a pair
// of quotes around the whole text is removed. So a b c becomes empty, a quoted x does too, and a
// lone leading quote stays.
TEST_F(ServerMessagesTest, SearchTextIsNormalised)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  word  ", "word"},
        {"x", "x"},
        {" \"a ", "\"a"}, // two characters or fewer after trimming stay as they are
        {"a b", ""},
        {"a b c", ""},
        {"\"ab  cd\"", "ab cd"},
        {"\"x\"", ""},
        {"\"xy\"", "xy"},
        {"a bb c dd", "bb dd"},
        {"\"ab", "\"ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Server::NormalizeSearchText(c.in), c.out) << c.in;

    // An empty normalised text is still searched for, and recorded.
    QString text = "a b c";
    // A text whose words were all dropped still goes out, as an empty string under the next token.
    const QByteArray sent = Sent([&] { m_server->StartFileSearch(text); });
    EXPECT_EQ(Hex(sent), Hex(Body(SM_FILE_SEARCH).u32(1).str("").frame()));
    // The empty text gets its own search_request_text item.
    EXPECT_FALSE(m_store["search_request_text"].FindItem("").IsNull());
}

// Each CR and each LF becomes one blank, so a CRLF pair turns into two blanks. The cleaned text is
// written back into the argument, and it is what the signal carries.
TEST_F(ServerMessagesTest, PrivateMessageLineBreaksBecomeBlanks)
{
    QString sentText;
    QObject::connect(m_server.get(), &Server::PrivateChatSent,
                     [&](const QString& user, const QString& chat) { sentText = user + ":" + chat; });
    QString text = "a\r\nb";
    const QByteArray sent = Sent([&] { m_server->SendMessageUser("bob", text); });
    EXPECT_EQ(text, "a  b");
    EXPECT_EQ(sentText, "bob:a  b");
    EXPECT_EQ(Hex(sent), Hex(Body(SM_MESSAGE_USER).str("bob").str("a  b").frame()));
}

// SendMessageUser reports in its return value whether the message went out. Only the send made
// while logged in emits PrivateChatSent.
TEST_F(ServerMessagesTest, PrivateMessageWhileLoggedOutIsNotReportedAsSent)
{
    int reported = 0;
    QObject::connect(m_server.get(), &Server::PrivateChatSent, [&] { ++reported; });
    QString text = "hello";
    EXPECT_TRUE(m_server->SendMessageUser("bob", text));
    m_server->Disconnect();
    ASSERT_FALSE(m_server->IsLoggedIn());
    EXPECT_FALSE(m_server->SendMessageUser("bob", text));
    EXPECT_EQ(reported, 1);
}

// The markers make repeats no-ops. The second TrackUser, the second address request and the second
// UntrackUser send nothing, and leaving a room that was never joined sends nothing either.
TEST_F(ServerMessagesTest, MarkersKeepRepeatedRequestsFromGoingOut)
{
    EXPECT_EQ(m_scripted.Codes().size(), 0);
    Sent(
        [&] {
            m_server->TrackUser("ann");
            m_server->TrackUser("ann");
            m_server->RequestPeerAddress("ann");
            m_server->RequestPeerAddress("ann");
            m_server->LeaveRoom("nowhere");
            m_server->UntrackUser("ann");
            m_server->UntrackUser("ann");
        },
        3);
    // Seven calls yield just these three frames.
    EXPECT_EQ(m_scripted.Codes(), (QList<quint32>{SM_ADD_USER, SM_GET_PEER_ADDRESS, SM_REMOVE_USER}));
    // LeaveRoom still creates the room item, even though no leave was sent.
    EXPECT_FALSE(m_store["room"].FindItem("nowhere").IsNull());
    // The address request stays marked until an answer arrives; that marker is what held back the
    // repeat.
    EXPECT_TRUE(m_store["user"].FindItem("ann").Has("user_address_request"));
    EXPECT_FALSE(m_store["user"].FindItem("ann").Has("is_tracked"));

    // With in_room set, the same call does send.
    m_store["room"]["here"].Ensure("in_room");
    const QByteArray sent = Sent([&] { m_server->LeaveRoom("here"); });
    EXPECT_EQ(Hex(sent), Hex(Body(SM_LEAVE_ROOM).str("here").frame()));
}

// Offline, the server already took the user out of every room: a room left
// then is left here (so that the next log-in does not join it again).
TEST_F(ServerMessagesTest, ARoomLeftWhileOfflineIsLeftHere)
{
    // Both rooms hold ann, so the checks below can show that leaving one room unlinks its users
    // and leaves the other room untouched.
    for (const char* room : {"kept", "closed"}) {
        m_store["room"][room].Ensure("in_room");
        m_store["room"][room].Relate(m_store["user"]["ann"]);
    }
    m_server->Disconnect();
    EXPECT_TRUE(NothingSent([&] { m_server->LeaveRoom("closed"); }));
    // The change is waited for rather than checked at once.
    ASSERT_TRUE(WaitUntil([this] { return !m_store["room"]["closed"].Has("in_room"); }));
    EXPECT_FALSE(m_store["room"]["closed"].IsRelatedTo(m_store["user"]["ann"]));
    EXPECT_TRUE(m_store["room"]["kept"].Has("in_room"));
}

// Whoever answers a relayed request with its token is taken for the user it
// went to, so the tokens cannot be guessed from the ones seen before.
TEST_F(ServerMessagesTest, RelayedConnectionRequestsDrawTheirTokensAtRandom)
{
    // A search comes first, so that tokens drawn from a shared counter would show up as small
    // consecutive numbers.
    QString text = "abc";
    Sent([&] { m_server->StartFileSearch(text); });
    quint32 token = 0;
    const QByteArray sent = Sent([&] { token = m_server->SendConnectToPeer("bob", "P"); });
    EXPECT_EQ(Hex(sent), Hex(Body(SM_CONNECT_TO_PEER).u32(token).str("bob").str("P").frame()));

    std::set<quint32> tokens{token};
    int steps = 0;
    quint32 previous = token;
    for (int i = 0; i < 64; ++i) {
        const quint32 next = m_server->SendConnectToPeer("bob", "D");
        EXPECT_NE(next, 0u);
        tokens.insert(next);
        // Unsigned subtraction: a step counts only when the next token lies 0 to 16 above the
        // previous one. A smaller next token wraps to a huge difference and does not count.
        steps += next - previous <= 16 ? 1 : 0;
        previous = next;
    }
    // 65 distinct values from 65 requests: no token repeats.
    EXPECT_EQ(tokens.size(), 65u);
    // A few close steps can happen by chance; four or more would mean the tokens come from a
    // counter.
    EXPECT_LT(steps, 4) << "the tokens follow each other";
}

TEST_F(ServerMessagesTest, RoomListRequestAcceptsTheNextList)
{
    // Set to no first, so a yes afterwards can only come from the request.
    SetGlobalSetting("accept_room_list", "no");
    const QByteArray sent = Sent([&] { m_server->RequestRoomList(); });
    EXPECT_EQ(Hex(sent), Hex(Body(SM_ROOM_LIST).frame()));
    EXPECT_EQ(GlobalSetting("accept_room_list"), "yes");
}

TEST_F(ServerMessagesTest, DistributedNetworkSendsAreLogged)
{
    // LogCapture collects the log lines written while it exists.
    LogCapture log;
    Sent(
        [&] {
            m_server->SendDNetLevel(2);
            m_server->SendSendDistributions(true);
            m_server->SendDNetGroupLeader("boss");
        },
        3);
    ASSERT_EQ(log.lines.size(), 3);
    EXPECT_TRUE(log.lines[0].startsWith("DNet Server Messages: ["));
    EXPECT_TRUE(log.lines[0].endsWith("] SM_DNET_LEVEL 2"));
    // Logged with the value actually sent, which is the inverted flag: true appears as 0.
    EXPECT_TRUE(log.lines[1].endsWith("] SM_SEND_DISTRIBUTIONS 0"));
    EXPECT_TRUE(log.lines[2].endsWith("] SM_DNET_GROUP_LEADER boss"));
}

// The hourly call sends the query only when the time left reads as a positive number. Zero, empty,
// negative and non-numeric values send nothing.
TEST_F(ServerMessagesTest, HourlyPrivilegesQueryNeedsTimeLeft)
{
    const struct {
        const char* left;
        bool sent;
    } cases[] = {{"0", false}, {"", false}, {"-5", false}, {"x", false}, {"10", true}};
    for (const auto& c : cases) {
        SetGlobalSetting("privileges_time_left", c.left);
        if (c.sent) {
            EXPECT_EQ(Hex(Sent([&] { m_server->EveryHour(); })), Hex(Body(SM_GET_OWN_PRIVILEGES_STATUS).frame()));
        } else {
            EXPECT_TRUE(NothingSent([&] { m_server->EveryHour(); })) << c.left;
        }
    }
}

TEST_F(ServerMessagesTest, NothingGoesOutWhileQuittingOrNotLoggedIn)
{
    // The global quitting flag blocks even the heartbeat. It is reset at once so that later code
    // does not see it set.
    g_quitting = true;
    EXPECT_TRUE(NothingSent([&] { m_server->EveryFiveMinutes(); }));
    g_quitting = false;

    // Once disconnected, sends are dropped silently, yet the store still gains the search request
    // and the address marker, as checked below.
    m_server->Disconnect();
    m_events.clear();
    QString text = "abc";
    // Dropped, but the store still records the search and the marker.
    EXPECT_TRUE(NothingSent([&] {
        m_server->StartFileSearch(text);
        m_server->RequestPeerAddress("carl");
        m_server->EveryFiveMinutes();
    }));
    EXPECT_FALSE(m_store["search_request"].FindItem(1).IsNull());
    EXPECT_TRUE(m_store["user"].FindItem("carl").Has("user_address_request"));
}

} // namespace
