// Room messages from the server: the room list, joining and leaving, the
// users present, private rooms' owners, members and operators, the own
// standing, tickers and room chat.
#include "qtclient/shell/tests/serverincomingtestsupport.h"

using namespace servertest;

namespace {

class ServerRoomsTest : public IncomingFixture {
protected:
    // The names of the items, sorted.
    static QStringList Names(const ItemSet& items)
    {
        QStringList names;
        for (const Item& item : items)
            names << item.toQString();
        names.sort();
        return names;
    }
    QStringList UsersIn(const char* room) { return Names(Room(room).Related("user")); }
    QStringList RecordUsers(const char* room, const char* record)
    {
        return Names(Room(room).Get(record).Related("user"));
    }
    // The rooms that have the flag.
    QStringList RoomsWith(const char* flag) { return Names(ItemSet::HavingRelated(m_store["room"].AllItems(), flag)); }
    // "user:text:order" of each ticker of the room, by order.
    QStringList Tickers(const char* room)
    {
        QStringList result;
        for (const Item& t : ItemSet::SortedByNumber(Room(room).Related("room_ticker"), "room_ticker_order", true))
            result << Value(t, "user") + ":" + Value(t, "room_ticker_text") + ":" + Value(t, "room_ticker_order");
        return result;
    }
    static Body Stats(Body body, quint32 speed, quint32 files)
    {
        return body.u32(speed).u32(0).u32(0).u32(files).u32(0);
    }
};

TEST_F(ServerRoomsTest, JoiningARoomReplacesItsUsersAndPrivateRoomsTheirOwnerAndOperators)
{
    // Earlier state: a stale user in the room, an owner and an operator.
    const Item lobby = m_store["room"]["lobby"];
    lobby.Relate(m_store["user"]["stale"]);
    lobby.Ensure("room_owner").Relate(m_store["user"]["boss"]);
    lobby.Ensure("room_operators").Relate(m_store["user"]["op"]);
    m_store["user"]["carol"].Relate(m_store["country_code"]["NL"]);

    // Public: three users, statistics for two of them, a country for one.
    Body pub(SM_JOIN_ROOM);
    pub.str("lobby").u32(3).str("alice").str("bob").str("carol").u32(3).u32(2).u32(1).u32(2).u32(2);
    pub = Stats(Stats(pub, 100, 10), 200, 20);
    pub.u32(0).u32(1).str("SE");
    Feed(pub);
    EXPECT_TRUE(Room("lobby").Has("in_room"));
    EXPECT_EQ(UsersIn("lobby"), (QStringList{"alice", "bob", "carol"}));
    EXPECT_EQ(Value(User("alice"), "average_download_speed") + " " + Value(User("alice"), "shared_file_count") + " " +
                  Value(User("alice"), "country_code"),
              "100 10 SE");
    EXPECT_EQ(Value(User("bob"), "average_download_speed") + " " + Value(User("bob"), "country_code"), "200 -");
    EXPECT_EQ(Value(User("carol"), "average_download_speed") + " " + Value(User("carol"), "country_code"), "- NL");
    // No tail: the owner and operator records stay as they were.
    EXPECT_EQ(RecordUsers("lobby", "room_owner"), QStringList{"boss"});
    EXPECT_EQ(RecordUsers("lobby", "room_operators"), QStringList{"op"});

    // Private with an empty owner name and two operators.
    Body priv(SM_JOIN_ROOM);
    priv.str("lobby").u32(1).str("dave").u32(0).u32(0).u32(0).u32(0);
    priv.str("").u32(2).str("x").str("alice");
    Feed(priv);
    EXPECT_EQ(UsersIn("lobby"), QStringList{"dave"});
    EXPECT_EQ(RecordUsers("lobby", "room_owner"), QStringList{""});
    EXPECT_EQ(RecordUsers("lobby", "room_operators"), (QStringList{"alice", "x"}));
    EXPECT_EQ(m_store["room_owner"].ItemCount(), 1);

    // A tail cut inside: private only when the owner's name could be read,
    // with the operators the cut left whole (none here).
    for (int cut = 1; cut < 9; ++cut) {
        Body cutTail(SM_JOIN_ROOM);
        cutTail.str("lobby").u32(1).str("eve").u32(0).u32(0).u32(0).u32(0);
        Feed(cutTail.bytes() + Body(0).str("o").u32(1).str("p").bytes().mid(4).left(cut));
        const bool ownerRead = cut >= 5;
        EXPECT_EQ(UsersIn("lobby"), QStringList{"eve"}) << cut;
        EXPECT_EQ(RecordUsers("lobby", "room_owner"), QStringList{ownerRead ? "o" : ""}) << cut;
        EXPECT_EQ(RecordUsers("lobby", "room_operators"), ownerRead ? QStringList() : (QStringList{"alice", "x"}))
            << cut;
        if (ownerRead) {
            // Back to the state before the cut tails.
            Feed(priv);
            const Item owner = Room("lobby").Get("room_owner");
            if (owner.IsRelatedTo(User("o")))
                owner.Unrelate(User("o"));
        }
    }
}

TEST_F(ServerRoomsTest, UsersComeAndGoWhileTheClientIsInTheRoom)
{
    Feed(Body(SM_LEAVE_ROOM).str("elsewhere"));
    EXPECT_TRUE(Room("elsewhere").IsNull());

    Feed(Body(SM_JOIN_ROOM).str("r").u32(1).str("me").u32(0).u32(0).u32(0).u32(0));
    Feed(Stats(Body(SM_USER_JOINED_ROOM).str("r").str("ann").u32(2), 300, 30).u32(0).str("FI"));
    EXPECT_EQ(UsersIn("r"), (QStringList{"ann", "me"}));
    EXPECT_EQ(Value(User("ann"), "average_download_speed") + " " + Value(User("ann"), "shared_file_count") + " " +
                  Value(User("ann"), "country_code"),
              "300 30 FI");

    Feed(Body(SM_USER_LEFT_ROOM).str("r").str("ann"));
    Feed(Body(SM_USER_LEFT_ROOM).str("r").str("never-seen"));
    EXPECT_EQ(UsersIn("r"), QStringList{"me"});
    EXPECT_EQ(Value(User("ann"), "country_code"), "FI");
    EXPECT_TRUE(User("never-seen").IsNull());

    Feed(Body(SM_LEAVE_ROOM).str("r"));
    EXPECT_FALSE(Room("r").Has("in_room"));
    EXPECT_EQ(UsersIn("r"), QStringList());
}

TEST_F(ServerRoomsTest, TheRoomListCreatesRoomsOnlyWhenAskedAndKeepsOwnStandingInStep)
{
    auto roomList = [](const QStringList& pub, const QList<quint32>& pubCounts, const QStringList& owned,
                       const QStringList& member, const QStringList& operatorOf) {
        Body b(SM_ROOM_LIST);
        b.u32(pub.size());
        for (const QString& n : pub)
            b.str(n.toUtf8());
        b.u32(pubCounts.size());
        for (quint32 c : pubCounts)
            b.u32(c);
        for (const QStringList* list : {&owned, &member}) {
            b.u32(list->size());
            for (const QString& n : *list)
                b.str(n.toUtf8());
            b.u32(list->size());
            for (int i = 0; i < list->size(); ++i)
                b.u32(7);
        }
        b.u32(operatorOf.size());
        for (const QString& n : operatorOf)
            b.str(n.toUtf8());
        return b;
    };

    // The log-in accepted the first list: every room is created. The counts
    // list is one short, so the last name is skipped.
    ASSERT_EQ(GlobalSetting("accept_room_list"), "yes");
    Feed(roomList({"a", "b", "c"}, {5, 3000000000u}, {"own"}, {"mem", "opr"}, {"opr"}));
    EXPECT_EQ(GlobalSetting("accept_room_list"), "no");
    EXPECT_EQ(Value(Room("a"), "user_count"), "5");
    EXPECT_EQ(Value(Room("b"), "user_count"), "3000000000");
    EXPECT_TRUE(Room("c").IsNull());
    EXPECT_EQ(RoomsWith("is_owner"), QStringList{"own"});
    EXPECT_EQ(RoomsWith("is_member"), (QStringList{"mem", "opr", "own"}));
    EXPECT_EQ(RoomsWith("is_private"), (QStringList{"mem", "opr", "own"}));
    EXPECT_EQ(RoomsWith("is_operator"), QStringList{"opr"});

    // Not asked for: known rooms get their counts, new ones are not made.
    Feed(roomList({"a", "new"}, {6, 1}, {}, {}, {}));
    EXPECT_EQ(Value(Room("a"), "user_count"), "6");
    EXPECT_TRUE(Room("new").IsNull());
    // Out of every private room: ownership and membership go, privacy and
    // operatorship stay.
    EXPECT_EQ(RoomsWith("is_owner"), QStringList());
    EXPECT_EQ(RoomsWith("is_member"), QStringList());
    EXPECT_EQ(RoomsWith("is_private"), (QStringList{"mem", "opr", "own"}));
    EXPECT_EQ(RoomsWith("is_operator"), QStringList{"opr"});

    // Asked for again: the new room is made.
    m_server->RequestRoomList();
    Feed(roomList({"new"}, {1}, {}, {}, {}));
    EXPECT_EQ(Value(Room("new"), "user_count"), "1");
}

TEST_F(ServerRoomsTest, TickersAreReplacedWholeOrOneUserAtATime)
{
    Feed(Body(SM_GET_ROOM_TICKER).str("r").u32(2).str("ann").str("one").str("bob").str("two"));
    EXPECT_EQ(Tickers("r"), (QStringList{"ann:one:1", "bob:two:2"}));

    Feed(Body(SM_ROOM_TICKER_USER_ADDED).str("r").str("ann").str("three"));
    Feed(Body(SM_ROOM_TICKER_USER_ADDED).str("r").str("ann").str("four"));
    Feed(Body(SM_ROOM_TICKER_USER_ADDED).str("other").str("ann").str("elsewhere"));
    EXPECT_EQ(Tickers("r"), (QStringList{"bob:two:2", "ann:four:4"}));
    EXPECT_EQ(Tickers("other"), QStringList{"ann:elsewhere:5"});

    // A full list replaces the room's entries; the replaced ones are gone
    // from the store, and the other room keeps its own.
    m_store["room"]["r"].Relate(m_store["ticker_order_counter"]["9"]);
    Feed(Body(SM_GET_ROOM_TICKER).str("r").u32(1).str("cid").str("five"));
    EXPECT_EQ(Tickers("r"), QStringList{"cid:five:6"});
    EXPECT_FALSE(Room("r").Has("ticker_order_counter"));
    EXPECT_EQ(m_store["room_ticker"].ItemCount(), 2);
    EXPECT_EQ(User("ann").Related("room_ticker").Size(), 1);

    Feed(Body(SM_GET_ROOM_TICKER).str("r").u32(0));
    EXPECT_EQ(Tickers("r"), QStringList());
}

TEST_F(ServerRoomsTest, PrivateRoomMembersAndOperatorsFollowListsAndSingleChanges)
{
    for (const auto& kind :
         {std::make_pair(SM_ROOM_MEMBERS, "room_members"), std::make_pair(SM_ROOM_OPERATORS, "room_operators")}) {
        const bool members = kind.first == SM_ROOM_MEMBERS;
        const ServerCode add = members ? SM_ADD_ROOM_MEMBER : SM_ADD_ROOM_OPERATOR;
        const ServerCode remove = members ? SM_REMOVE_ROOM_MEMBER : SM_REMOVE_ROOM_OPERATOR;
        Feed(Body(kind.first).str("p").u32(3).str("b").str("a").str("b"));
        EXPECT_EQ(RecordUsers("p", kind.second), (QStringList{"a", "b"})) << kind.second;
        Feed(Body(add).str("p").str("c"));
        Feed(Body(remove).str("p").str("b"));
        EXPECT_EQ(RecordUsers("p", kind.second), (QStringList{"a", "c"})) << kind.second;
        Feed(Body(kind.first).str("p").u32(1).str("d"));
        EXPECT_EQ(RecordUsers("p", kind.second), QStringList{"d"}) << kind.second;
        EXPECT_EQ(m_store[kind.second].ItemCount(), 1) << kind.second;
    }
    // Removing from a room or user nobody knows makes neither.
    Feed(Body(SM_REMOVE_ROOM_MEMBER).str("unknown-room").str("d"));
    Feed(Body(SM_REMOVE_ROOM_OPERATOR).str("p").str("unknown-user"));
    EXPECT_TRUE(Room("unknown-room").IsNull());
    EXPECT_TRUE(User("unknown-user").IsNull());
}

TEST_F(ServerRoomsTest, OwnStandingFlagsAndTheJoinThatFollowsAMembership)
{
    Feed(Body(SM_ADD_ROOM_MEMBERSHIP).str("club"));
    EXPECT_TRUE(Room("club").Has("is_private"));
    EXPECT_TRUE(Room("club").Has("is_member"));
    const QList<QByteArray> sent = TakeSentAtLeast(1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(Hex(sent.first()), Hex(Body(SM_JOIN_ROOM).str("club").u32(0).bytes()));

    Feed(Body(SM_ADD_ROOM_OPERATORSHIP).str("club"));
    EXPECT_TRUE(Room("club").Has("is_operator"));
    Feed(Body(SM_REMOVE_ROOM_OPERATORSHIP).str("club"));
    EXPECT_FALSE(Room("club").Has("is_operator"));

    Room("club").Ensure("is_owner");
    Room("club").Ensure("is_operator");
    Room("club").Ensure("room_autojoin");
    Feed(Body(SM_REMOVE_ROOM_MEMBERSHIP).str("club"));
    for (const char* flag : {"is_member", "is_operator", "is_owner"})
        EXPECT_FALSE(Room("club").Has(flag)) << flag;
    EXPECT_TRUE(Room("club").Has("is_private"));
    Feed(Body(SE_STOP_ROOM_AUTOJOIN).str("club"));
    EXPECT_FALSE(Room("club").Has("room_autojoin"));
    // Clearing a standing in a room nobody knows makes no room.
    Feed(Body(SM_REMOVE_ROOM_MEMBERSHIP).str("nowhere"));
    Feed(Body(SE_STOP_ROOM_AUTOJOIN).str("nowhere"));
    EXPECT_TRUE(Room("nowhere").IsNull());

    Feed(Body(SM_ENABLE_PRIVATE_ROOM_ADD).u8(2));
    EXPECT_EQ(GlobalSetting("accept_private_room_add"), "yes");
    Feed(Body(SM_ENABLE_PRIVATE_ROOM_ADD).u8(0));
    EXPECT_EQ(GlobalSetting("accept_private_room_add"), "no");
    EXPECT_EQ(m_signals, (QStringList{"PrivateRoomAddEnabled 1", "PrivateRoomAddEnabled 0"}));
}

TEST_F(ServerRoomsTest, RoomChatIsDeliveredUnlessTheSpeakerIsIgnored)
{
    m_store["user"]["pest"].Ensure("is_ignored");
    m_store["user"]["friend"];
    Feed(Body(SM_SAY_CHATROOM).str("r").str("pest").str("spam"));
    Feed(Body(SM_SAY_CHATROOM).str("r").str("friend").str("hello"));
    Feed(Body(SM_SAY_CHATROOM).str("r").str("newcomer").str("hi all"));
    EXPECT_EQ(m_signals, (QStringList{"RoomChat r|friend|hello", "RoomChat r|newcomer|hi all"}));
    EXPECT_TRUE(User("newcomer").IsNull());
    EXPECT_TRUE(Room("r").IsNull());
}

} // namespace
