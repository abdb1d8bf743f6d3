// The receive dispatcher: what every message from the server does to the
// store, which signals it emits and what it sends back; messages cut short
// are applied with what they hold, while unknown codes and messages while
// disconnected leave everything as it was.
#include "qtclient/shell/tests/serverincomingtestsupport.h"

#include "qtclient/shell/parentcapacityrule.h"

using namespace servertest;

namespace {

// The old value that shows whether a status change was recorded anew.
const char kOldChange[] = "long ago";

using ServerIncomingTest = IncomingFixture;

// One well-formed message per handled code, with what it is expected to
// leave behind once complete.
struct Sample {
    // Label printed with every failure for this sample.
    const char* what;
    // The message without its frame length: the code first, then the fields.
    Body body;
};

// The samples are complete, so every cut of one of them is a shorter prefix of a valid message.
std::vector<Sample> CompleteSamples()
{
    // Appends a statistics block of five 32-bit words; the statistics test further down shows how
    // these words are read.
    auto withStats = [](Body b) { return b.u32(100).u32(0).u32(0).u32(7).u32(0); };
    // Every sample that names a room or a user names room r and user u, so PrepareRoom has given
    // each of them something to change.
    return {
        {"add user", withStats(Body(SM_ADD_USER).str("u").u8(1).u32(2)).str("DE")},
        {"add unknown user", Body(SM_ADD_USER).str("nobody").u8(0)},
        {"user status", Body(SM_GET_USER_STATUS).str("u").u32(1).u8(1)},
        {"user stats", withStats(Body(SM_GET_USER_STATS).str("u"))},
        {"privileged list", Body(SM_PRIVILEGED_LIST).u32(2).str("p").str("q")},
        {"own privileges", Body(SM_GET_OWN_PRIVILEGES_STATUS).u32(60)},
        {"change password", Body(SM_CHANGE_PASSWORD).str("new")},
        {"room chat", Body(SM_SAY_CHATROOM).str("r").str("u").str("hello")},
        {"join public room",
         withStats(Body(SM_JOIN_ROOM).str("r").u32(1).str("u").u32(1).u32(2).u32(1)).u32(1).u32(0).u32(1).str("FR")},
        {"leave room", Body(SM_LEAVE_ROOM).str("r")},
        {"user joined room", withStats(Body(SM_USER_JOINED_ROOM).str("r").str("v").u32(2)).u32(0).str("IT")},
        {"user left room", Body(SM_USER_LEFT_ROOM).str("r").str("u")},
        {"room list", Body(SM_ROOM_LIST)
                          .u32(1)
                          .str("pub")
                          .u32(1)
                          .u32(5)
                          .u32(1)
                          .str("mine")
                          .u32(1)
                          .u32(2)
                          .u32(1)
                          .str("theirs")
                          .u32(1)
                          .u32(3)
                          .u32(1)
                          .str("theirs")},
        {"room ticker", Body(SM_GET_ROOM_TICKER).str("r").u32(1).str("u").str("tick")},
        {"ticker added", Body(SM_ROOM_TICKER_USER_ADDED).str("r").str("u").str("tock")},
        {"room members", Body(SM_ROOM_MEMBERS).str("r").u32(1).str("w")},
        {"add member", Body(SM_ADD_ROOM_MEMBER).str("r").str("x")},
        {"remove member", Body(SM_REMOVE_ROOM_MEMBER).str("r").str("u")},
        {"membership", Body(SM_ADD_ROOM_MEMBERSHIP).str("s")},
        {"membership removed", Body(SM_REMOVE_ROOM_MEMBERSHIP).str("r")},
        {"private room add", Body(SM_ENABLE_PRIVATE_ROOM_ADD).u8(1)},
        {"operator", Body(SM_ADD_ROOM_OPERATOR).str("r").str("x")},
        {"operator removed", Body(SM_REMOVE_ROOM_OPERATOR).str("r").str("u")},
        {"operatorship", Body(SM_ADD_ROOM_OPERATORSHIP).str("s")},
        {"operatorship removed", Body(SM_REMOVE_ROOM_OPERATORSHIP).str("r")},
        {"room operators", Body(SM_ROOM_OPERATORS).str("r").u32(1).str("w")},
        {"stop autojoin", Body(SE_STOP_ROOM_AUTOJOIN).str("r")},
        {"admin message", Body(SM_ADMIN_MESSAGE).str("notice")},
        {"file search", Body(SM_FILE_SEARCH).str("u").u32(9).str("song")},
        {"wish list wait", Body(SM_WISHLIST_WAIT).u32(720)},
        {"correlations", Body(SM_SEARCH_CORRELATIONS).str("song").u32(1).str("songs").u32(3)},
        {"peer address", Body(SM_GET_PEER_ADDRESS).str("u").u32(0x7F000001).u32(2234).u32(1).u8(0xBB).u8(0x08)},
        {"connect to peer",
         Body(SM_CONNECT_TO_PEER).str("u").str("P").u32(0x7F000001).u32(2234).u32(5).u8(1).u32(1).u32(2235)},
        {"cannot connect", Body(SE_CANT_CONNECT_TO_PEER).u32(5)},
        {"parent min speed", Body(SM_SET_PARENT_MIN_SPEED).u32(20)},
        {"parent ratio", Body(SM_SET_PARENT_SPEED_CONNECTION_RATIO).u32(2)},
        {"possible parents", Body(SM_POSSIBLE_PARENTS).u32(1).str("p").u32(0x7F000001).u32(2234)},
        {"delivery report", Body(SM_DNET_DELIVERY_REPORT).u32(3)},
    };
}

// A room the client is in, with a user present, that user a member and an
// operator of it, and the own user a member and operator with autojoin: so
// that every sample above has something to change.
void PrepareRoom(DataStore& store)
{
    const Item room = store["room"]["r"];
    const Item user = store["user"]["u"];
    // In-room, member, operator and autojoin flags are all set, so the leave, removal and
    // stop-autojoin samples each find their flag to clear.
    room.Ensure("in_room");
    room.Relate(user);
    room.Ensure("room_members").Relate(user);
    room.Ensure("room_operators").Relate(user);
    room.Ensure("is_member");
    room.Ensure("is_operator");
    room.Ensure("room_autojoin");
    // A pending address request for u, which the peer-address sample ends.
    store["user"]["u"].Relate(store["user_address_request"].NewItem());
}

// The signal each message of the samples emits, whole or cut anywhere after
// its code; empty for messages that only change the store.
QString SignalOf(quint32 code)
{
    // Both address answers and relayed connection requests end in PeerAddressReceived.
    switch (code) {
    case SM_ADD_USER: return "AddUserResponse";
    case SM_GET_USER_STATS: return "ReceivedUserStats";
    case SM_GET_OWN_PRIVILEGES_STATUS: return "ReceivedOwnPrivilegesStatus";
    case SM_SAY_CHATROOM: return "RoomChat";
    case SM_ENABLE_PRIVATE_ROOM_ADD: return "PrivateRoomAddEnabled";
    case SM_ADMIN_MESSAGE: return "AdminMessage";
    case SM_FILE_SEARCH: return "DirectFileSearch";
    case SM_WISHLIST_WAIT: return "WishListWait";
    case SM_SEARCH_CORRELATIONS: return "SearchCorrelations";
    case SM_GET_PEER_ADDRESS:
    case SM_CONNECT_TO_PEER: return "PeerAddressReceived";
    case SE_CANT_CONNECT_TO_PEER: return "IndirectPeerConnectionFailure";
    case SM_SET_PARENT_MIN_SPEED: return "DNetParentMinSpeed";
    case SM_SET_PARENT_SPEED_CONNECTION_RATIO: return "DNetParentSpeedConnectionRatio";
    case SM_POSSIBLE_PARENTS: return "DNetPossibleParents";
    case SM_DNET_DELIVERY_REPORT: return "DNetDeliveryReport";
    // For store-only messages, the cut test checks no signal.
    default: return QString();
    }
}

// Every sample is fed at each length, from its bare code (cut = 4) up to the whole message. A
// message that emits a signal must emit exactly one signal of its kind at every length.
TEST_F(ServerIncomingTest, AMessageCutShortAnywhereIsStillAppliedWithWhatItHolds)
{
    for (const Sample& sample : CompleteSamples()) {
        const QByteArray whole = sample.body.bytes();
        // The first four bytes hold the code, little-endian.
        const quint32 code = qFromLittleEndian<quint32>(whole.constData());
        const QString expected = SignalOf(code);
        for (int cut = 4; cut <= whole.size(); ++cut) {
            // Prepared again before each cut, since the previous cut may have cleared the flags
            // and relations the next one needs.
            PrepareRoom(m_store);
            m_signals.clear();
            Feed(whole.left(cut));
            if (!expected.isEmpty()) {
                ASSERT_EQ(m_signals.size(), 1) << sample.what << " cut at " << cut;
                // Only the signal's name is checked; its values depend on where the cut fell.
                EXPECT_TRUE(m_signals.first().startsWith(expected + " ")) << sample.what << " cut at " << cut;
            }
        }
    }
}

// Each field past the end of a message reads as 0 or empty, and a field is used only when it was
// read whole.
TEST_F(ServerIncomingTest, FieldsPastTheEndReadAsZeroOrEmpty)
{
    SetGlobalSetting("username", "me");
    // Each case: the message cut short, then the signals and the attributes
    // ("item/attribute=value") it leaves.
    const struct {
        const char* what;
        Body message;
        QStringList signalsExpected;
        QStringList values;
    } cases[] = {
        {"statistics with only the user: both counts 0",
         Body(SM_GET_USER_STATS).str("s1"),
         {"ReceivedUserStats s1 0 0 0 0"},
         {"s1/average_download_speed=0", "s1/shared_file_count=0"}},
        {"statistics cut after the speed: the speed stands",
         Body(SM_GET_USER_STATS).str("s2").u32(70).u8(1),
         {"ReceivedUserStats s2 70 0 0 0"},
         {"s2/average_download_speed=70", "s2/shared_file_count=0"}},
        {"add user cut before the status: offline",
         Body(SM_ADD_USER).str("s3").u8(1),
         {"AddUserResponse s3 1"},
         {"s3/is_online=-"}},
        {"a joined room's user without statistics or country",
         Body(SM_USER_JOINED_ROOM).str("r").str("s4"),
         {},
         {"s4/average_download_speed=0", "s4/country_code="}},
        {"own privileges without the seconds",
         Body(SM_GET_OWN_PRIVILEGES_STATUS),
         {"ReceivedOwnPrivilegesStatus 0"},
         {"privileges_time_left=0"}},
        {"possible parents: the entries read whole",
         Body(SM_POSSIBLE_PARENTS).u32(3).str("p1").u32(1).u32(2).str("p2").u32(3),
         {"DNetPossibleParents p1@1:2"},
         {}},
        {"a relayed request without its token or flags",
         Body(SM_CONNECT_TO_PEER).str("s5").str("P").u32(0x7F000001),
         {"PeerAddressReceived s5 7f000001 0 0"},
         {}},
        {"related searches: the pairs read whole",
         Body(SM_SEARCH_CORRELATIONS).str("jazz").u32(2).str("bebop").u32(4).str("swing"),
         {"SearchCorrelations jazz"},
         {}},
    };
    // Signals are compared per case, so each case starts with an empty list.
    for (const auto& c : cases) {
        m_signals.clear();
        // In the possible-parents case the count says 3, but only p1 has its name, address and
        // port whole. p2 lacks its port and is dropped, and the address 1 prints in hex as 1.
        Feed(c.message);
        EXPECT_EQ(m_signals, c.signalsExpected) << c.what;
        for (const QString& value : c.values) {
            // A value with a slash names user/attribute; one without a slash is a global setting,
            // as in privileges_time_left=0.
            const QString where = value.section('=', 0, 0);
            const QString expected = value.section('=', 1);
            const QString actual = where.contains('/') ? Value(User(where.section('/', 0, 0).toUtf8().constData()),
                                                               where.section('/', 1).toUtf8().constData())
                                                       : GlobalSetting(where);
            EXPECT_EQ(actual, expected) << c.what << ": " << value.toStdString();
        }
    }
    // The relayed request cut before its token is still recorded, with id 0 and its type.
    const Item request = m_store["peer_connection_request"].FirstItem();
    EXPECT_EQ(Value(request, "peer_connection_request_id"), "0");
    EXPECT_EQ(Value(request, "peer_connection_type"), "P");
    // A pair whose rank is missing is not stored: swing has no rank, so only bebop=4 remains.
    QStringList related;
    for (const Item& c : m_store["search_request_text"].FindItem("jazz").Related("search_correlation"))
        related << Value(c, "correlation_text") + "=" + Value(c, "correlation_rank");
    EXPECT_EQ(related, QStringList{"bebop=4"});

    // A password change whose password cannot be read keeps the stored one.
    SetGlobalSetting("password", "kept");
    m_signals.clear();
    // Here the word 9 is read as a string length, but only five bytes follow, so the string is
    // refused. The next body has no field at all. Neither changes the password or emits a signal.
    Feed(Body(SM_CHANGE_PASSWORD).u32(9).str("x"));
    Feed(Body(SM_CHANGE_PASSWORD));
    EXPECT_EQ(GlobalSetting("password"), "kept");
    EXPECT_EQ(m_signals, QStringList());
}

// A count or string length above kStreamMaxCount is refused and read as empty, and nothing after
// it in the message is read.
TEST_F(ServerIncomingTest, StringsAndListsAboveTheStreamLimitReadAsEmpty)
{
    const quint32 over = kStreamMaxCount + 1;
    // A stale user in r shows whether the join below replaces the room's users.
    m_store["room"]["r"].Relate(m_store["user"]["stale"]);
    SetGlobalSetting("accept_room_list", "yes");
    // Counted beforehand, to show that none of the refused lists creates users.
    const int users = m_store["user"].ItemCount();
    Feed(Body(SM_PRIVILEGED_LIST).u32(over).str("p"));
    Feed(Body(SM_ROOM_LIST).u32(over).str("pub"));
    Feed(Body(SM_POSSIBLE_PARENTS).u32(over).str("p").u32(1).u32(2));
    Feed(Body(SM_JOIN_ROOM).str("r").u32(over).str("u"));
    Feed(Body(SM_ADMIN_MESSAGE).u32(over).str("x"));
    // Nothing after a refused field is read either.
    Feed(Body(SM_FILE_SEARCH).u32(over).u32(7).str("q"));
    // In the file search the user name is refused, so the token and text after it read as 0 and
    // empty.
    EXPECT_EQ(m_signals, (QStringList{"DNetPossibleParents ", "AdminMessage ", "DirectFileSearch |0|"}));
    EXPECT_EQ(m_store["user"].ItemCount(), users);
    // Only r exists: the refused room list added none of its rooms.
    EXPECT_EQ(m_store["room"].ItemCount(), 1);
    // Even a refused room list uses up the acceptance set above.
    EXPECT_EQ(GlobalSetting("accept_room_list"), "no");
    // The join still applies: r is joined, and its users, the stale one included, are replaced by
    // the empty list.
    EXPECT_TRUE(Room("r").Has("in_room"));
    EXPECT_FALSE(Room("r").Has("user"));
    // None of these messages is answered.
    EXPECT_TRUE(TakeSent().isEmpty());
}

// Codes the dispatcher does not serve are dropped, and once disconnected every message is dropped.
TEST_F(ServerIncomingTest, UnservedAndUnknownCodesAndEverythingWhileDisconnectedAreDropped)
{
    // Prepared so that any handler run by mistake would find something to change.
    PrepareRoom(m_store);
    // The codes of the table this client does not serve, and codes of none.
    const std::vector<quint32> codes = {
        2,   6,   10,  11,  12,  23,  28,  32,  33,   34,  35,  42,  50,  51,  52,   54,        55,  56,  57,
        58,  59,  60,  61,  62,  63,  65,  67,  68,   70,  71,  73,  82,  86,  87,   88,        90,  91,  100,
        103, 110, 111, 112, 115, 116, 117, 118, 120,  121, 122, 123, 124, 125, 126,  127,       129, 131, 132,
        136, 137, 138, 147, 149, 150, 151, 152, 1002, 0,   4,   8,   154, 999, 1004, 0xFFFFFFFF};
    const QStringList before = Snapshot();
    for (quint32 code : codes)
        Feed(Body(code).str("r").str("u").u32(1).u8(1));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(m_signals, QStringList());
    EXPECT_TRUE(TakeSent().isEmpty());

    // After Disconnect, even complete known messages, the relog notice and a private message leave
    // no trace.
    m_server->Disconnect();
    m_signals.clear();
    const QStringList offline = Snapshot();
    for (const Sample& sample : CompleteSamples())
        Feed(sample.body);
    Feed(Body(SM_RELOGGED));
    Feed(Body(SM_MESSAGE_USER).u32(1).u32(2).str("u").str("hi").u8(1));
    EXPECT_EQ(Snapshot(), offline);
    EXPECT_EQ(m_signals, QStringList());
}

// --- log-in reply, user state, statistics, privileges -------------------------

using ServerLogInReplyTest = ServerFixture;

// The supporter flag comes from the byte after the log-in reply's other fields. A 1 sets
// is_supporter to yes; a 0, or a reply cut before that byte, leaves the setting empty.
TEST_F(ServerLogInReplyTest, SupporterStandingFollowsTheLogInReply)
{
    const struct {
        const char* what;
        QByteArray reply;
        const char* supporterAfter; // "-" for no value
    } cases[] = {
        {"supporter", Body(SM_LOGIN).u8(1).str("hi").u32(1).str("d").u8(1).bytes(), "yes"},
        {"not a supporter", Body(SM_LOGIN).u8(1).str("hi").u32(1).str("d").u8(0).bytes(), "-"},
        {"cut short: no supporter flag", Body(SM_LOGIN).u8(1).str("hi").bytes(), "-"},
    };
    UseScripted();
    for (const auto& c : cases) {
        // A stale value goes in first, so that both clearing and setting are visible.
        SetGlobalSetting("is_supporter", "old");
        m_scripted.ClearReceived();
        m_server->Connect();
        ASSERT_TRUE(m_scripted.WaitForClient()) << c.what;
        // The reply is written only after the client's log-in request has arrived, so it answers
        // that request.
        ASSERT_TRUE(WaitUntil([&] { return !m_scripted.Codes().isEmpty(); })) << c.what;
        // Frame puts the length word in front of the reply bytes.
        m_scripted.Write(Frame(c.reply));
        ASSERT_TRUE(WaitUntil([&] { return m_server->IsLoggedIn(); })) << c.what;
        const QString supporter = GlobalSetting("is_supporter");
        // An empty setting is shown as -, to match the table.
        EXPECT_EQ(supporter.isEmpty() ? QString("-") : supporter, c.supporterAfter) << c.what;
        m_server->Disconnect();
    }
}

// The steps run in order on one user. Read from the steps: status 0 means offline, 1 away and 2
// online, and a set top bit means offline. A privileged byte of 1 sets the flag, and a 0 never
// clears it. A change is recorded on every add, and on each flip between online and offline after
// the first status. The country is read only for a user who is online.
TEST_F(ServerIncomingTest, StatusMessagesFollowOnlineAwayAndPrivileges)
{
    // Each step: the message, then the user's online, offline (as the
    // server said), away and privileged flags, whether the status change was
    // recorded anew, and the country.
    const struct {
        const char* what;
        Body message;
        bool online, offline, away, privileged, changeRecorded;
        const char* country;
    } steps[] = {
        {"status 0 first: known offline, no change recorded", Body(SM_GET_USER_STATUS).str("u").u32(0).u8(0), false,
         true, false, false, false, "-"},
        {"add: online", Body(SM_ADD_USER).str("u").u8(1).u32(2).u32(1).u32(0).u32(0).u32(0).u32(0).str("DE"), true,
         false, false, false, true, "DE"},
        {"add again: still online, recorded anyway",
         Body(SM_ADD_USER).str("u").u8(1).u32(2).u32(1).u32(0).u32(0).u32(0).u32(0).str("DE"), true, false, false,
         false, true, "DE"},
        {"status 1: away", Body(SM_GET_USER_STATUS).str("u").u32(1).u8(0), true, false, true, false, false, "DE"},
        {"status 2: back, no change recorded", Body(SM_GET_USER_STATUS).str("u").u32(2).u8(1), true, false, false, true,
         false, "DE"},
        {"privileged 0 keeps the flag", Body(SM_GET_USER_STATUS).str("u").u32(2).u8(0), true, false, false, true, false,
         "DE"},
        {"top bit set: offline", Body(SM_GET_USER_STATUS).str("u").u32(0x80000000u).u8(0), false, true, false, true,
         true, "DE"},
        {"status 0 while offline: nothing recorded", Body(SM_GET_USER_STATUS).str("u").u32(0).u8(0), false, true, false,
         true, false, "DE"},
        {"add while offline: recorded, no country read",
         Body(SM_ADD_USER).str("u").u8(1).u32(0).u32(1).u32(0).u32(0).u32(0).u32(0), false, true, false, true, true,
         "DE"},
        {"status 1 while offline: online and away", Body(SM_GET_USER_STATUS).str("u").u32(1).u8(0), true, false, true,
         true, true, "DE"},
    };
    for (const auto& step : steps) {
        // Each step relates the user to the old marker again, so a different value afterwards
        // shows that the step recorded a new change.
        const Item before = m_store["user"]["u"];
        before.Relate(m_store["last_online_status_change"][kOldChange]);
        Feed(step.message);
        const Item user = User("u");
        EXPECT_EQ(user.Has("is_online"), step.online) << step.what;
        EXPECT_EQ(user.Has("is_offline"), step.offline) << step.what;
        EXPECT_EQ(user.Has("is_away"), step.away) << step.what;
        EXPECT_EQ(user.Has("is_privileged"), step.privileged) << step.what;
        EXPECT_EQ(Value(user, "last_online_status_change") != kOldChange, step.changeRecorded) << step.what;
        EXPECT_EQ(Value(user, "country_code"), step.country) << step.what;
    }
    // The recorded change is a date and time in Qt's text format.
    const QString recorded = Value(User("u"), "last_online_status_change");
    EXPECT_TRUE(QDateTime::fromString(recorded, Qt::TextDate).isValid()) << recorded.toStdString();
    // All three adds are answered, including the one for an offline user.
    EXPECT_EQ(m_signals.count("AddUserResponse u 1"), 3);
}

// An unknown user is answered with 0, but no item is created for it.
TEST_F(ServerIncomingTest, AnUnknownUserIsAnsweredWithoutCreatingAnItem)
{
    Feed(Body(SM_ADD_USER).str("ghost").u8(0).u32(2));
    EXPECT_EQ(m_signals, QStringList{"AddUserResponse ghost 0"});
    EXPECT_TRUE(User("ghost").IsNull());

    // A name this client holds (a peer's, say) that nobody has: known to be
    // offline.
    m_store["user"]["made-up"];
    // For an item that already exists, the same answer marks it offline.
    Feed(Body(SM_ADD_USER).str("made-up").u8(0));
    EXPECT_TRUE(User("made-up").Has("is_offline"));
    EXPECT_FALSE(User("made-up").Has("is_online"));
}

TEST_F(ServerIncomingTest, StatisticsPrivilegesAndPasswordAreStoredAndAnnounced)
{
    // Worked example. The speed word 0xFFFFFFFF is stored as signed -1. The next two words, 1 and
    // 2, form one 64-bit value: 1 + 2 × 4294967296 = 8589934593. The file count 3000000000 is
    // stored as 3000000000 − 4294967296 = −1294967296. The signal keeps the unsigned values.
    Feed(Body(SM_GET_USER_STATS).str("u").u32(0xFFFFFFFFu).u32(1).u32(2).u32(3000000000u).u32(4));
    // Stored as signed 32-bit decimal text; the signal carries the record.
    EXPECT_EQ(Value(User("u"), "average_download_speed"), "-1");
    EXPECT_EQ(Value(User("u"), "shared_file_count"), "-1294967296");

    // A duplicate in the list does no harm, and a later list only adds: b, marked before, stays
    // privileged.
    Feed(Body(SM_PRIVILEGED_LIST).u32(2).str("a").str("a"));
    m_store["user"]["b"].Ensure("is_privileged");
    Feed(Body(SM_PRIVILEGED_LIST).u32(1).str("c"));
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(User(name).Has("is_privileged")) << name;

    // The time left is stored as signed text. Only a positive time sets is_supporter to yes; 0 and
    // -1 leave the stale value.
    SetGlobalSetting("is_supporter", "kept");
    Feed(Body(SM_GET_OWN_PRIVILEGES_STATUS).u32(0));
    EXPECT_EQ(GlobalSetting("privileges_time_left"), "0");
    EXPECT_EQ(GlobalSetting("is_supporter"), "kept");
    Feed(Body(SM_GET_OWN_PRIVILEGES_STATUS).u32(0xFFFFFFFFu));
    EXPECT_EQ(GlobalSetting("privileges_time_left"), "-1");
    EXPECT_EQ(GlobalSetting("is_supporter"), "kept");
    Feed(Body(SM_GET_OWN_PRIVILEGES_STATUS).u32(3600));
    EXPECT_EQ(GlobalSetting("privileges_time_left"), "3600");
    EXPECT_EQ(GlobalSetting("is_supporter"), "yes");

    Feed(Body(SM_CHANGE_PASSWORD).str("s3cret"));
    EXPECT_EQ(GlobalSetting("password"), "s3cret");
    // A relog notice turns auto-reconnect off and emits LoggedInElsewhere.
    Feed(Body(SM_RELOGGED));
    EXPECT_FALSE(m_server->IsAutoReconnectEnabled());

    EXPECT_EQ(m_signals,
              (QStringList{"ReceivedUserStats u 4294967295 8589934593 3000000000 4", "ReceivedOwnPrivilegesStatus 0",
                           "ReceivedOwnPrivilegesStatus -1", "ReceivedOwnPrivilegesStatus 3600",
                           "PasswordChanged s3cret", "LoggedInElsewhere"}));
}

// --- private, administrator and search messages -------------------------------

TEST_F(ServerIncomingTest, EveryPrivateMessageIsAcknowledgedAndShownUnlessIgnoredOrFromNobody)
{
    // Every message is acknowledged with its id, even when it is dropped; a message cut inside the
    // id is acknowledged as 0. Signals read sender|text|time|flag. A readable text containing the
    // lower-case word privileges also sends the privileges query, even from an ignored sender. A
    // capital P does not, and neither does an unreadable text.
    m_store["user"]["pest"].Ensure("is_ignored");
    const struct {
        const char* what;
        QByteArray body;
        QStringList signalsExpected;
        QList<quint32> sentCodes;
        quint32 ackedId;
    } cases[] = {
        {"unknown sender",
         Body(SM_MESSAGE_USER).u32(7).u32(1600000000).str("stranger").str("hi").u8(1).bytes(),
         {"PrivateChat stranger|hi|1600000000|1"},
         {SM_MESSAGE_ACKED},
         7},
        {"ignored sender",
         Body(SM_MESSAGE_USER).u32(8).u32(5).str("pest").str("buy").u8(0).bytes(),
         {},
         {SM_MESSAGE_ACKED},
         8},
        {"mentions privileges",
         Body(SM_MESSAGE_USER).u32(9).u32(5).str("pest").str("got underprivileges?").u8(0).bytes(),
         {},
         {SM_MESSAGE_ACKED, SM_GET_OWN_PRIVILEGES_STATUS},
         9},
        {"capital P",
         Body(SM_MESSAGE_USER).u32(10).u32(5).str("x").str("Privileges").u8(0).bytes(),
         {"PrivateChat x|Privileges|5|0"},
         {SM_MESSAGE_ACKED},
         10},
        {"cut after the sender: shown without text",
         Body(SM_MESSAGE_USER).u32(11).u32(5).str("x").bytes(),
         {"PrivateChat x||5|0"},
         {SM_MESSAGE_ACKED},
         11},
        {"cut inside the id: dropped, acknowledged as 0",
         Body(SM_MESSAGE_USER).bytes() + QByteArray(3, '\x01'),
         {},
         {SM_MESSAGE_ACKED},
         0},
        {"cut after the id: dropped, acknowledged", Body(SM_MESSAGE_USER).u32(13).bytes(), {}, {SM_MESSAGE_ACKED}, 13},
        {"empty sender: dropped, acknowledged",
         Body(SM_MESSAGE_USER).u32(14).u32(5).str("").str("hi").u8(1).bytes(),
         {},
         {SM_MESSAGE_ACKED},
         14},
        {"cut inside the text, which mentions privileges: its text is empty",
         Body(SM_MESSAGE_USER).u32(12).u32(5).str("x").bytes() + Body(0).str("privileges").bytes().mid(4, 9),
         {"PrivateChat x||5|0"},
         {SM_MESSAGE_ACKED},
         12},
    };
    for (const auto& c : cases) {
        Feed(c.body);
        EXPECT_EQ(m_signals, c.signalsExpected) << c.what;
        // Takes the frames the case expects, for comparison by code.
        const QList<QByteArray> sent = TakeSentAtLeast(c.sentCodes.size());
        QList<quint32> codes;
        for (const QByteArray& b : sent)
            codes << qFromLittleEndian<quint32>(b.constData());
        EXPECT_EQ(codes, c.sentCodes) << c.what;
        // The acknowledgement always comes first and carries the message id.
        if (!sent.isEmpty())
            EXPECT_EQ(Hex(sent.first()), Hex(Body(SM_MESSAGE_ACKED).u32(c.ackedId).bytes())) << c.what;
        m_signals.clear();
    }
    // Private messages create no user items for their senders.
    EXPECT_TRUE(User("stranger").IsNull());
    EXPECT_TRUE(User("x").IsNull());
    EXPECT_TRUE(User("").IsNull());
}

// These messages are passed on untouched: markup stays, the token is shown unsigned and the search
// text is not normalised.
TEST_F(ServerIncomingTest, AdministratorSearchAndWishListMessagesBecomeSignals)
{
    Feed(Body(SM_ADMIN_MESSAGE).str("<b>maintenance</b>"));
    Feed(Body(SM_FILE_SEARCH).str("bob").u32(0xFFFFFFFEu).str("a b"));
    Feed(Body(SM_WISHLIST_WAIT).u32(720));
    EXPECT_EQ(m_signals, (QStringList{"AdminMessage <b>maintenance</b>", "DirectFileSearch bob|4294967294|a b",
                                      "WishListWait 720"}));
}

TEST_F(ServerIncomingTest, RelatedSearchesReplaceTheEarlierAnswer)
{
    // Lists the correlations stored for a text, as text=rank.
    auto correlations = [this](const char* text) {
        QStringList result;
        for (const Item& c : m_store["search_request_text"].FindItem(text).Related("search_correlation"))
            result << Value(c, "correlation_text") + "=" + Value(c, "correlation_rank");
        return result;
    };
    // The rank word 0xFFFFFFFF is stored as -1.
    Feed(Body(SM_SEARCH_CORRELATIONS).str("jazz").u32(2).str("jazz piano").u32(5).str("free jazz").u32(0xFFFFFFFFu));
    EXPECT_EQ(correlations("jazz"), (QStringList{"jazz piano=5", "free jazz=-1"}));
    Feed(Body(SM_SEARCH_CORRELATIONS).str("jazz").u32(1).str("bebop").u32(1));
    EXPECT_EQ(correlations("jazz"), QStringList{"bebop=1"});
    // A count of 0 empties the list.
    Feed(Body(SM_SEARCH_CORRELATIONS).str("jazz").u32(0));
    EXPECT_EQ(correlations("jazz"), QStringList());
    // The replaced correlations are deleted, not just unlinked.
    EXPECT_EQ(m_store["search_correlation"].ItemCount(), 0);
    EXPECT_EQ(m_signals,
              QStringList({"SearchCorrelations jazz", "SearchCorrelations jazz", "SearchCorrelations jazz"}));
}

// --- peer addresses, relayed connections, distributed network ---------------------

TEST_F(ServerIncomingTest, AddressAnswersReachThePeerLayerAndEndThePendingRequest)
{
    // Two requests mark u and me as pending. Their frames are taken off, so later checks see only
    // new sends.
    m_server->RequestPeerAddress("u");
    m_server->RequestPeerAddress("me");
    TakeSentAtLeast(2);
    const struct {
        const char* what;
        Body answer;
        const char* announced; // nullptr: nothing
    } cases[] = {
        {"own user", Body(SM_GET_PEER_ADDRESS).str("me").u32(0x7F000001).u32(1).u32(1).u8(1).u8(0), nullptr},
        {"flag 0 ignores the port",
         Body(SM_GET_PEER_ADDRESS).str("u").u32(0x0A000001).u32(2234).u32(0).u8(0x50).u8(0xC3),
         "PeerAddressReceived u a000001 2234 0"},
        {"flag 1", Body(SM_GET_PEER_ADDRESS).str("u").u32(0x0A000001).u32(2234).u32(1).u8(0x50).u8(0xC3),
         "PeerAddressReceived u a000001 2234 50000"},
    };
    // The own user's answer is not announced and does not clear its marker. The second port is
    // used only when the flag word is 1. Its two bytes 0x50 and 0xC3, read little-endian, give
    // 0xC350 = 50000; with flag 0 the port reads as 0. Addresses print in hex without leading
    // zeros, as in a000001.
    for (const auto& c : cases) {
        Feed(c.answer);
        EXPECT_EQ(m_signals, c.announced ? QStringList{c.announced} : QStringList()) << c.what;
        m_signals.clear();
    }
    EXPECT_TRUE(User("me").Has("user_address_request"));
    EXPECT_FALSE(User("u").Has("user_address_request"));
    // The marker is gone, so a new request goes out.
    m_server->RequestPeerAddress("u");
    // Exactly one frame: the request goes out again now that the marker is gone.
    EXPECT_EQ(TakeSentAtLeast(1).size(), 1);
}

TEST_F(ServerIncomingTest, ARelayedRequestIsRecordedBeforeTheAddressAndMarksPrivilege)
{
    // The slot lists the requests present at each signal, which shows that each request is stored
    // before its address is announced.
    QStringList requestsSeenAtAddress;
    QObject::connect(m_server.get(), &Server::PeerAddressReceived, [&](const QString& user) {
        for (const Item& r : m_store["peer_connection_request"].AllItems())
            requestsSeenAtAddress << user + ":" + Value(r, "peer_connection_request_id") + ":" +
                                         Value(r, "peer_connection_type") + ":" + Value(r, "user");
    });
    m_store["user"]["old"].Ensure("is_privileged");
    Feed(Body(SM_CONNECT_TO_PEER).str("old").str("F").u32(0x7F000001).u32(2234).u32(0xFFFFFFFFu).u8(0).u32(0).u32(777));
    Feed(Body(SM_CONNECT_TO_PEER).str("new").str("D").u32(0x7F000002).u32(3000).u32(2).u8(1).u32(1).u32(3001));
    // The second signal sees both requests, so the first is kept. Its token 0xFFFFFFFF prints
    // unsigned.
    EXPECT_EQ(requestsSeenAtAddress, (QStringList{"old:4294967295:F:old", "new:4294967295:F:old", "new:2:D:new"}));
    // The second port is reported only when the word before it is 1: 777 is dropped and 3001 kept.
    EXPECT_EQ(m_signals,
              (QStringList{"PeerAddressReceived old 7f000001 2234 0", "PeerAddressReceived new 7f000002 3000 3001"}));
    // The privilege byte 1 marks new, and a 0 does not clear old's flag.
    EXPECT_TRUE(User("old").Has("is_privileged"));
    EXPECT_TRUE(User("new").Has("is_privileged"));

    m_signals.clear();
    // Only the token reaches the signal; the name after it is not used.
    Feed(Body(SE_CANT_CONNECT_TO_PEER).u32(0xFFFFFFFFu).str("someone"));
    EXPECT_EQ(m_signals, QStringList{"IndirectPeerConnectionFailure 4294967295"});
}

// Distributed-network messages become signals with their values. The ratio is signed, so
// 0xFFFFFFFF shows as -1. DNetMessage reports the bytes after the code: 1 + 4 + (4 + 3) + 4 + (4 +
// 1) = 21.
TEST_F(ServerIncomingTest, DistributedNetworkMessagesArePassedOnAsTheyCame)
{
    Feed(Body(SM_SET_PARENT_MIN_SPEED).u32(20));
    Feed(Body(SM_SET_PARENT_SPEED_CONNECTION_RATIO).u32(0));
    Feed(Body(SM_SET_PARENT_SPEED_CONNECTION_RATIO).u32(0xFFFFFFFFu));
    Feed(Body(SM_DNET_MESSAGE).u8(3).u32(49).str("bob").u32(1).str("q"));
    Feed(Body(SM_POSSIBLE_PARENTS).u32(2).str("p1").u32(0x7F000001).u32(2234).str("p2").u32(0x7F000002).u32(2240));
    // A count of 0 gives an empty list.
    Feed(Body(SM_POSSIBLE_PARENTS).u32(0));
    Feed(Body(SM_DNET_DELIVERY_REPORT).u32(12));
    Feed(Body(SM_DNET_RESET));
    EXPECT_EQ(m_signals, (QStringList{"DNetParentMinSpeed 20", "DNetParentSpeedConnectionRatio 0",
                                      "DNetParentSpeedConnectionRatio -1", "DNetMessage 21 bytes left",
                                      "DNetPossibleParents p1@7f000001:2234,p2@7f000002:2240", "DNetPossibleParents ",
                                      "DNetDeliveryReport 12", "DNetReset"}));
}

// The expected values fit this rule. A speed is below the minimum when speed < min × 1024. The
// capacity is speed × 10 / 1024 / ratio, rounded down, and 0 when the speed is below the minimum
// or the ratio is 0 or less. A user can be a parent when children < capacity. Worked: 51200 × 10 /
// 1024 = 500, and 500 / 2 = 250. 20479 < 20 × 1024 = 20480, so it is below the minimum.
TEST(ParentCapacityRuleTest, ServerParametersNeverDivideByZeroOrOverflow)
{
    const struct {
        qint64 speed, minSpeed, ratio, children;
        bool below;
        qint64 capacity;
        bool canParent;
    } cases[] = {
        {51200, 20, 2, 0, false, 250, true},
        {51200, 20, 2, 250, false, 250, false},
        {20479, 20, 2, 0, true, 0, false},
        {20480, 20, 2, 0, false, 100, true},
        {51200, 20, 0, 0, false, 0, false},             // a ratio of 0: no capacity
        {51200, 20, -1, 0, false, 0, false},            // 0xFFFFFFFF as a signed ratio
        {2147483647, 20, 1, 0, false, 20971519, true},  // S * 10 beyond 32 bits
        {2147483647, 2147483647, 1, 0, true, 0, false}, // M * 1024 beyond 32 bits
        {-1, -1, 2, 0, false, 0, false},
    };
    for (const auto& c : cases) {
        // The inputs are 64-bit values, so the cases can pass numbers whose products go past 32
        // bits.
        const ParentCapacity r = ParentCapacityRule::Evaluate(c.speed, c.minSpeed, c.ratio, c.children);
        EXPECT_EQ(r.belowMinimumSpeed, c.below) << c.speed << " " << c.minSpeed << " " << c.ratio;
        EXPECT_EQ(r.capacity, c.capacity) << c.speed << " " << c.minSpeed << " " << c.ratio;
        EXPECT_EQ(r.canParent, c.canParent) << c.speed << " " << c.minSpeed << " " << c.ratio;
    }
}

} // namespace
