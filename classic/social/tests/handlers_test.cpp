/*
 * Tests how the social managers handle server messages and the user's own requests. Receive feeds
 * a message code and body to the shared messenger; SentMessages records what would go to the
 * server as code and body pairs. Log turns each announced signal into one text line, and TakeLines
 * drains those lines so each check sees only events since the last one. Bodies are built from U8,
 * U32 and Str pieces, and several cases cut a body short or give an oversized length to check how
 * far a handler reads before it stops.
 */
#include "classic/social/chatroommanager.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/messagingmanager.h"
#include "classic/social/recommendmanager.h"
#include "classic/social/roomtickermanager.h"
#include "classic/social/userinfomanager.h"

#include "classic/network/loginmanager.h"
#include "classic/network/userstatusmanager.h"

#include "classic/social/tests/socialtestsupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace socialtest;

namespace {

// What the managers announce, one line per event in firing order.
struct Log : Weakable {
    // Lines in the order the signals fired.
    std::vector<std::string> lines;
    void Add(const std::string &line) { lines.push_back(line); }

    void OnPrivate(std::string user, std::string text, bool isNew)
    {
        // A false isNew is shown as " (offline)", so each case's expected line also encodes that
        // flag.
        Add("private " + user + ": " + text + (isNew ? "" : " (offline)"));
    }
    void OnAdmin(std::string text) { Add("admin " + text); }
    void OnJoinRequested(std::string room) { Add("join requested " + room); }
    void OnWithdrawn(std::string room) { Add("withdrawn " + room); }
    void OnLeft(std::string room) { Add("left " + room); }
    void OnChat(std::string user, std::string text) { Add("chat " + user + ": " + text); }
    void OnUserJoined(std::string user) { Add("joined " + user); }
    void OnUserLeft(std::string user) { Add("user left " + user); }
    void OnAppeared(std::string room) { Add("appeared " + room); }
    void OnCount(std::string room, int count) { Add("count " + room + " " + std::to_string(count)); }
    void OnDisappeared(std::string room) { Add("disappeared " + room); }
    void OnListBatch(bool starting) { Add(starting ? "list begins" : "list ends"); }
    void OnTickerAdded(std::string room, std::string user, std::string text)
    {
        Add("ticker " + room + " " + user + ": " + text);
    }
    void OnTickerRemoved(std::string room, std::string user) { Add("ticker gone " + room + " " + user); }
    void OnLike(std::string item) { Add("like " + item); }
    void OnScores(const RecommendManager::Scores &scores)
    {
        std::string line = "scores";
        for (const auto &entry : scores)
            line += " " + entry.first + "=" + std::to_string(entry.second);
        Add(line);
    }
    void OnTwoScores(const RecommendManager::Scores &first, const RecommendManager::Scores &second)
    {
        OnScores(first);
        OnScores(second);
    }
    void OnInterests(const RecommendManager::Items &likes, const RecommendManager::Items &dislikes)
    {
        std::string line = "interests";
        for (const auto &item : likes)
            line += " +" + item;
        for (const auto &item : dislikes)
            line += " -" + item;
        Add(line);
    }
    // Keeps only the info object; a null one marks a request that ended without a reply.
    void OnInfo(uint32_t, RCPtr<UserInfo> info) { infos.push_back(info); }
    std::vector<RCPtr<UserInfo>> infos;
};

class HandlersTest : public ::testing::Test {
protected:
    HandlersTest()
    {
        // Signals that are not about one room are connected once, for the whole test.
        messaging.PrivateMessageReceived.Connect(&log, &Log::OnPrivate);
        messaging.AdminMessageReceived.Connect(&log, &Log::OnAdmin);
        rooms.JoinRequested.Connect(&log, &Log::OnJoinRequested);
        rooms.RoomAppeared.Connect(&log, &Log::OnAppeared);
        rooms.RoomUserCountChanged.Connect(&log, &Log::OnCount);
        rooms.RoomDisappeared.Connect(&log, &Log::OnDisappeared);
        rooms.RoomListBatch.Connect(&log, &Log::OnListBatch);
        tickers.TickerAdded.Connect(&log, &Log::OnTickerAdded);
        tickers.TickerRemoved.Connect(&log, &Log::OnTickerRemoved);
    }
    void FollowRoom(const std::string &room)
    {
        // Room-bound signals take the room as an extra argument and are connected only for rooms a
        // test follows.
        rooms.JoinWithdrawn.Connect(&log, &Log::OnWithdrawn, room);
        rooms.LeftRoom.Connect(&log, &Log::OnLeft, room);
        rooms.ChatReceived.Connect(&log, &Log::OnChat, room);
        rooms.UserJoined.Connect(&log, &Log::OnUserJoined, room);
        rooms.UserLeft.Connect(&log, &Log::OnUserLeft, room);
    }
    void Receive(uint32_t code, const std::string &body) { socialtest::Receive(messenger, code, body); }
    std::vector<std::string> TakeLines()
    {
        std::vector<std::string> lines;
        // Swapping leaves the log empty, so the next TakeLines returns only newer events.
        lines.swap(log.lines);
        return lines;
    }

    // One fixed stats block of five 32-bit fields, used for every member in these replies.
    static std::string Stats() { return U32(1000) + U32(0) + U32(0) + U32(7) + U32(0); }
    static std::string JoinReply(const std::string &room, const std::vector<std::string> &names)
    {
        // A join reply holds four parallel lists, each led by its count: names, statuses (all
        // online here), stats blocks and one zero per name. For {"me", "ann"} that is the room, 2
        // and both names, then 2 and two statuses, 2 and two stats blocks, 2 and two zeros.
        std::string body = Str(room) + U32(static_cast<uint32_t>(names.size()));
        for (const auto &name : names)
            body += Str(name);
        body += U32(static_cast<uint32_t>(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            body += U32(US_ONLINE);
        body += U32(static_cast<uint32_t>(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            body += Stats();
        body += U32(static_cast<uint32_t>(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            body += U32(0);
        return body;
    }

    // Declared before the messenger so outgoing messages are captured from the start.
    SentMessages sent;
    ServerMessenger messenger;
    UserStatusManager statuses;
    MessagingManager messaging;
    IgnoreManager ignores;
    ChatroomManager rooms;
    RecommendManager interests;
    RoomTickerManager tickers;
    Log log;
};

TEST_F(HandlersTest, PrivateMessagesFromIgnoredUsersAreDroppedAndEveryOneIsAcknowledged)
{
    ignores.Ignore("bob");
    const struct {
        std::string body;
        std::vector<std::string> lines;
        uint32_t ackedId;
    } cases[] = {
        {U32(7) + U32(1) + Str("bob") + Str("hi") + U8(1), {}, 7},
        {U32(8) + U32(1) + Str("Bob") + Str("hi") + U8(1), {"private Bob: hi"}, 8},
        {U32(8) + U32(1) + Str("Bob") + Str("again") + U8(0), {"private Bob: again (offline)"}, 8},
        {U32(9) + U32(1) + Str("ann") + Str("two\r\nlines") + U8(1), {"private ann: two\r\nlines"}, 9},
        // Cut short: still handled, the missing parts empty.
        {U32(10) + U32(1) + Str("ann"), {"private ann:  (offline)"}, 10},
        // A sender name too long to be one: empty, and the text still read.
        {U32(11) + U32(1) + U32(0x20001) + Str("text") + U8(1), {"private : text"}, 11},
        {"", {"private :  (offline)"}, 0},
    };
    for (const auto &c : cases) {
        // The body size tells the cases apart in failure output.
        SCOPED_TRACE(c.body.size());
        sent.messages.clear();
        Receive(MessagingManager::SM_MESSAGE_USER, c.body);
        EXPECT_EQ(TakeLines(), c.lines);
        // Exactly one acknowledgement per received message, even when the body is empty; then the
        // acknowledged id is 0.
        ASSERT_EQ(sent.messages.size(), 1u);
        EXPECT_EQ(sent.messages[0].first, MessagingManager::SM_MESSAGE_ACKED);
        EXPECT_EQ(sent.messages[0].second, U32(c.ackedId));
    }

    Receive(MessagingManager::SM_ADMIN_MESSAGE, Str(""));
    Receive(MessagingManager::SM_ADMIN_MESSAGE, U32(0x20001));
    // An empty admin text is still announced, while an oversized length yields no line at all.
    EXPECT_EQ(TakeLines(), std::vector<std::string>{"admin "});
    // Not logged in: nothing goes out.
    sent.messages.clear();
    EXPECT_FALSE(messaging.SendPrivateMessage("ann", "hello"));
    EXPECT_TRUE(sent.messages.empty());
}

TEST_F(HandlersTest, RoomsFollowTheUsersRequestsAndTheServersReplies)
{
    FollowRoom("lobby");
    rooms.JoinRoom("lobby");
    rooms.JoinRoom("lobby");
    // A second request for the same room is sent again but announced only once.
    EXPECT_EQ(TakeLines(), std::vector<std::string>{"join requested lobby"});
    EXPECT_EQ(sent.Codes(), (std::vector<uint32_t>{14, 14}));

    Receive(ChatroomManager::SM_JOIN_ROOM, JoinReply("lobby", {"me", "ann"}));
    EXPECT_TRUE(rooms.IsInRoom("lobby"));
    // Members named in the join reply are recorded as online in the shared status manager.
    EXPECT_EQ(statuses.GetUserStatus("ann"), US_ONLINE);
    Receive(ChatroomManager::SM_USER_JOINED_ROOM, Str("lobby") + Str("bob") + U32(US_AWAY) + Stats() + U32(3));
    // The trailing field of a user-joined message is stored as that user's queued downloads.
    EXPECT_EQ(statuses.GetQueuedDownloads("bob"), 3);
    Receive(ChatroomManager::SM_SAY_CHATROOM, Str("lobby") + Str("bob") + Str("hi"));
    ignores.Ignore("bob");
    // Ignoring takes effect at once: bob's next line in the room is dropped.
    Receive(ChatroomManager::SM_SAY_CHATROOM, Str("lobby") + Str("bob") + Str("dropped"));
    Receive(ChatroomManager::SM_USER_LEFT_ROOM, Str("lobby") + Str("ann"));
    // Malformed: ignored as a whole.
    Receive(ChatroomManager::SM_USER_JOINED_ROOM, Str("lobby") + Str("eve") + U32(US_ONLINE));
    Receive(ChatroomManager::SM_JOIN_ROOM, Str("lobby") + U32(0x20001));
    // Each member change is followed by the room's new count: 2 after the join, 3 with bob, 2
    // after ann leaves.
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"appeared lobby", "count lobby 2", "joined bob", "count lobby 3",
                                                     "chat bob: hi", "user left ann", "count lobby 2"}));
    EXPECT_EQ(rooms.GetMembers("lobby"), (std::set<std::string>{"bob", "me"}));

    // Leaving: withdrawn at once, joined until the server confirms.
    sent.messages.clear();
    rooms.LeaveRoom("lobby");
    // Leaving only withdraws the request; membership ends with the server's reply.
    EXPECT_TRUE(rooms.IsInRoom("lobby"));
    Receive(ChatroomManager::SM_LEAVE_ROOM, Str("lobby"));
    EXPECT_FALSE(rooms.IsInRoom("lobby"));
    rooms.LeaveRoom("lobby");
    // The second LeaveRoom, made when no longer in the room, sends nothing, so only one leave went
    // out.
    EXPECT_EQ(sent.Codes(), std::vector<uint32_t>{15});
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"withdrawn lobby", "left lobby"}));
}

TEST_F(HandlersTest, TheRoomListDropsRoomsNoLongerListedAndLogoutForgetsTheRest)
{
    auto list = [](const std::vector<std::pair<std::string, uint32_t>> &entries) {
        // Both blocks start with the same count, so counts is seeded from the names block.
        std::string names = U32(static_cast<uint32_t>(entries.size())), counts = names;
        for (const auto &entry : entries) {
            names += Str(entry.first);
            counts += U32(entry.second);
        }
        return names + counts;
    };
    Receive(ChatroomManager::SM_ROOM_LIST, list({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}));
    TakeLines();
    // Each list, and the logout, is one run of changes that a window showing
    // the list can put in order once.
    Receive(ChatroomManager::SM_ROOM_LIST, list({{"a", 5}, {"c", 3}, {"d", 4}}));
    // Every listed room reports its count, even when unchanged, as c and d do; rooms missing from
    // the list then disappear, all inside one begin/end pair.
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"list begins", "count a 5", "count c 3", "count d 4",
                                                     "disappeared b", "list ends"}));
    // Cut short in the counts: applied as far as it goes.
    Receive(ChatroomManager::SM_ROOM_LIST, U32(2) + Str("a") + Str("c") + U32(2) + U32(9));
    // Two names but one count: only a gets a count (9); c, lacking one, is dropped like the
    // unlisted d.
    EXPECT_EQ(TakeLines(),
              (std::vector<std::string>{"list begins", "count a 9", "disappeared c", "disappeared d", "list ends"}));

    FollowRoom("lobby");
    rooms.AddAutojoinRoom("lobby");
    rooms.JoinRoom("jazz");
    Receive(ChatroomManager::SM_JOIN_ROOM, JoinReply("lobby", {"me"}));
    TakeLines();
    // Logging out leaves the joined room, then clears the whole room list, including the room that
    // appeared through the join, in one batch.
    rooms.OnLoggedOut(LS_OFFLINE);
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"left lobby", "list begins", "disappeared a", "disappeared lobby",
                                                     "list ends"}));
    EXPECT_TRUE(rooms.GetRoomList().empty());

    sent.messages.clear();
    rooms.OnLoggedIn(LS_JUST_LOGGED_IN);
    // The autojoin room twice (it was not wanted), the wanted room once.
    std::vector<std::string> joins;
    for (const auto &message : sent.messages) {
        EXPECT_EQ(message.first, ChatroomManager::SM_JOIN_ROOM);
        joins.push_back(message.second);
    }
    // Only the autojoin room had been joined; the wanted room, never joined, is asked for once.
    EXPECT_EQ(joins, (std::vector<std::string>{Str("lobby"), Str("jazz"), Str("lobby")}));
    EXPECT_EQ(TakeLines(), std::vector<std::string>{"join requested lobby"});

    Receive(ChatroomManager::SE_CANT_CREATE_ROOM, Str("lobby"));
    // The server refusing the autojoin room removes it from the autojoin rooms and withdraws the
    // request.
    EXPECT_FALSE(rooms.IsAutojoinRoom("lobby"));
    EXPECT_EQ(TakeLines(), std::vector<std::string>{"withdrawn lobby"});
}

TEST_F(HandlersTest, TickersHideIgnoredUsersAndTheOwnTickerFollowsTheJoin)
{
    // The bulk ticker list for b room announces nothing; only the single added and removed
    // messages produce lines.
    Receive(RoomTickerManager::SM_GET_ROOM_TICKER, Str("b room") + U32(1) + Str("bob") + Str("one"));
    Receive(RoomTickerManager::SM_ROOM_TICKER_USER_ADDED, Str("a room") + Str("bob") + Str("first"));
    Receive(RoomTickerManager::SM_ROOM_TICKER_USER_ADDED, Str("a room") + Str("bob") + Str("second"));
    Receive(RoomTickerManager::SM_ROOM_TICKER_USER_REMOVED, Str("a room") + Str("bob"));
    RoomTickerManager::TickerList shown;
    tickers.GetTickers("a room", shown);
    // The second addition from bob replaced his first text in a room.
    EXPECT_EQ(shown, (RoomTickerManager::TickerList{{"bob", "second"}}));

    ignores.Ignore("bob");
    // Once bob is ignored, his tickers are left out of what GetTickers returns.
    tickers.GetTickers("b room", shown);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"ticker a room bob: first", "ticker a room bob: second",
                                                     "ticker gone a room bob", "ticker gone a room bob"}));
    // A ticker from an ignored user produces no line.
    Receive(RoomTickerManager::SM_ROOM_TICKER_USER_ADDED, Str("a room") + Str("bob") + Str("hidden"));
    EXPECT_TRUE(TakeLines().empty());

    // Joining sends the room's own ticker, else the default one.
    tickers.SetDefaultTicker("default");
    tickers.SetTicker("quiet", "", true);
    tickers.SetTicker("jazz", "blue", true);
    // Tickers set for rooms not joined are only stored.
    EXPECT_TRUE(sent.messages.empty()) << "not in those rooms";
    sent.messages.clear();
    Receive(ChatroomManager::SM_JOIN_ROOM, JoinReply("jazz", {"me"}));
    Receive(ChatroomManager::SM_JOIN_ROOM, JoinReply("other", {"me"}));
    tickers.SetTicker("other", "once", false);
    // Joining jazz sends its own ticker, joining other sends the default, and setting other's
    // ticker while in it sends at once, though the last argument is false.
    ASSERT_EQ(sent.messages.size(), 3u);
    EXPECT_EQ(sent.messages[0], std::make_pair(RoomTickerManager::SM_SET_TICKER, Str("jazz") + Str("blue")));
    EXPECT_EQ(sent.messages[1], std::make_pair(RoomTickerManager::SM_SET_TICKER, Str("other") + Str("default")));
    EXPECT_EQ(sent.messages[2], std::make_pair(RoomTickerManager::SM_SET_TICKER, Str("other") + Str("once")));
}

TEST_F(HandlersTest, InterestsAreLowerCasedSentAndRepeatedAtLogin)
{
    interests.LikeAdded.Connect(&log, &Log::OnLike);
    interests.AddLike("Rock");
    // The repeated like, differing only in case, is announced once.
    interests.AddLike("rock");
    interests.RemoveLike("Rock");
    interests.AddLike("b\xc3\x89");
    interests.AddDislike("Z");
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"like rock", "like b\xc3\x89"}));
    EXPECT_EQ(sent.messages.front(), std::make_pair(RecommendManager::SM_ADD_LIKE_TERM, Str("rock")));

    sent.messages.clear();
    interests.OnLoggedIn(LS_JUST_LOGGED_IN);
    // At login the likes go out in sorted order, then the dislikes, all lower-cased.
    EXPECT_EQ(sent.messages, (std::vector<std::pair<uint32_t, std::string>>{
                                 {51, Str("b\xc3\x89")}, {51, Str("rock")}, {117, Str("z")}}));
}

TEST_F(HandlersTest, RepliesAreReadAsFarAsTheyGo)
{
    interests.SimilarUsersReceived.Connect(&log, &Log::OnScores);
    interests.RecommendationsReceived.Connect(&log, &Log::OnTwoScores);
    interests.UserInterestsReceived.Connect(&log, &Log::OnInterests, std::string("ann"));
    const struct {
        uint32_t code;
        std::string body;
        std::vector<std::string> lines;
    } cases[] = {
        {110, U32(2) + Str("bob") + U32(5) + Str("bob") + U32(7), {"scores bob=7"}},
        {110, U32(131073), {"scores"}},
        {110, U32(3) + Str("a") + U32(1) + Str("b"), {"scores a=1"}},
        {54, U32(0) + U32(1) + Str("x") + U32(static_cast<uint32_t>(-3)), {"scores", "scores x=-3"}},
        {57,
         Str("ann") + U32(2) + Str("jazz") + Str("blues") + U32(1) + Str("noise"),
         {"interests +blues +jazz -noise"}},
        {57, Str("nobody") + U32(1) + Str("x") + U32(0), {}},
        // A name too long for the reader: empty, the lists read after it.
        {57, U32(0x20001) + U32(0) + U32(0), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.body.size()));
        Receive(c.code, c.body);
        EXPECT_EQ(TakeLines(), c.lines);
    }
}

// The queue as the answer reads it.
struct FakeQueue : UploadQueueInfo {
    // Fixed answers: two upload slots, five queued, a free slot only for "friend", and a
    // changeable accept setting.
    uint32_t GetMaxUploads() override { return 2; }
    uint32_t GetQueuedUploadCount() override { return 5; }
    bool HasFreeUploadSlot(const std::string &user) override { return user == "friend"; }
    int GetAcceptUploadsFrom() override { return accept; }
    int accept = 3;
};

TEST(UserInfoTest, TheAnswerCarriesTheQueueAsTheAskerSeesIt)
{
    FakeQueue queue;
    UserInfoManager info(queue);
    info.SetDescription("hi");
    const struct {
        int accept;
        uint32_t permission;
    } permissions[] = {{0, 0}, {1, 3}, {2, 2}, {3, 1}};
    for (const auto &c : permissions) {
        queue.accept = c.accept;
        // Reply layout: description, a zero byte (no picture), slots, queued count, the asker's
        // free-slot flag, then the permission.
        EXPECT_EQ(Bytes(info.BuildReply("friend")), Str("hi") + U8(0) + U32(2) + U32(5) + U8(1) + U32(c.permission));
        EXPECT_EQ(Bytes(info.BuildReply("other")), Str("hi") + U8(0) + U32(2) + U32(5) + U8(0) + U32(c.permission));
    }
}

TEST(UserInfoTest, RepliesAreBoundedAndMissingTailFieldsTakeDefaults)
{
    const struct {
        const char *name;
        std::string body;
        bool readable;
        std::string description;
        std::string picture;
        uint32_t slots, queued;
        bool free;
        uint32_t permission;
    } cases[] = {
        {"whole", Str("desc") + U8(1) + U32(3) + "pic" + U32(4) + U32(1) + U8(1) + U32(2), true, "desc", "pic", 4, 1,
         true, 2},
        {"ends after the flag", Str("d") + U8(0), true, "d", "", UINT32_MAX, UINT32_MAX, false, 0},
        {"ends after the picture", Str("d") + U8(1) + U32(1) + "p", true, "d", "p", UINT32_MAX, UINT32_MAX, false, 0},
        {"ends after the slots", Str("d") + U8(0) + U32(3), true, "d", "", 3, UINT32_MAX, false, 0},
        {"longest description", Str(std::string(0x20000, 'd')) + U8(0), true, std::string(0x20000, 'd'), "", UINT32_MAX,
         UINT32_MAX, false, 0},
        {"description too long", Str(std::string(0x20001, 'd')) + U8(0), false, "", "", 0, 0, false, 0},
        {"picture larger than the message", Str("d") + U8(1) + U32(1000) + "short", false, "", "", 0, 0, false, 0},
        {"picture size beyond any message", Str("d") + U8(1) + U32(0xFFFFFFFF), false, "", "", 0, 0, false, 0},
        {"no flag", Str("d"), false, "", "", 0, 0, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemStream body = Body(c.body);
        RCPtr<UserInfo> info = UserInfoManager::ParseReply("ann", body);
        ASSERT_EQ(static_cast<bool>(info), c.readable);
        if (!info)
            continue;
        EXPECT_EQ(info->user, "ann");
        EXPECT_EQ(info->description, c.description);
        EXPECT_EQ(info->hasPicture, !c.picture.empty());
        EXPECT_EQ(std::string(info->picture.begin(), info->picture.end()), c.picture);
        EXPECT_EQ(info->totalUploads, c.slots);
        EXPECT_EQ(info->queuedUploads, c.queued);
        EXPECT_EQ(info->slotAvailable, c.free);
        EXPECT_EQ(info->uploadPermission, c.permission);
    }
}

TEST(UserInfoTest, OneReplyCompletesEveryRequestForItsUserOnceAndLateOnesChangeNothing)
{
    Pump pump;
    FakeQueue queue;
    UserInfoManager info(queue);
    // The requests stay pending: no peer layer sends them here.
    info.InfoRequests.Started().Disconnect(WeakRef(static_cast<Weakable *>(&info)));
    Log first, second, other;
    const uint32_t a = info.InfoRequests.Start("ann", &first, &Log::OnInfo);
    info.InfoRequests.Start("ann", &second, &Log::OnInfo);
    const uint32_t b = info.InfoRequests.Start("bob", &other, &Log::OnInfo);

    MemStream reply = Body(Str("hello") + U8(0));
    info.OnUserInfoReply("ann", reply);
    ASSERT_EQ(first.infos.size(), 1u);
    ASSERT_EQ(second.infos.size(), 1u);
    // Both requests for ann receive the same info object from the single reply.
    EXPECT_EQ(first.infos[0], second.infos[0]);
    EXPECT_EQ(first.infos[0]->description, "hello");
    EXPECT_TRUE(other.infos.empty());

    // The time-out completes bob's request with a null info; the one for ann, already answered,
    // changes nothing.
    info.OnRequestTimeout(b);
    info.OnRequestTimeout(a);
    MemStream late = Body(Str("late") + U8(0));
    // The late reply for bob adds no second completion.
    info.OnUserInfoReply("bob", late);
    ASSERT_EQ(other.infos.size(), 1u);
    EXPECT_FALSE(other.infos[0]) << "the time-out came first";
    EXPECT_EQ(first.infos.size(), 1u);
}

} // namespace

namespace {

// Length is checked first: 1025 brackets report too long rather than a bracket. 1024 characters
// are accepted, and an empty text has its own result.
TEST(TickerTextTest, TheDialogsRulesForATickerText)
{
    const struct {
        std::string text;
        RoomTickerManager::TickerCheck check;
    } cases[] = {
        {"now playing", RoomTickerManager::TickerAccepted},
        {std::string(1024, 'x'), RoomTickerManager::TickerAccepted},
        {std::string(1025, 'x'), RoomTickerManager::TickerTooLong},
        {std::string(1025, '['), RoomTickerManager::TickerTooLong},
        {"a [link]", RoomTickerManager::TickerHasBracket},
        {"]", RoomTickerManager::TickerHasBracket},
        {"caf\xc3\xa9", RoomTickerManager::TickerAccepted},
        {"", RoomTickerManager::TickerEmpty},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(RoomTickerManager::CheckTickerText(c.text), c.check);
    }
    EXPECT_STREQ(RoomTickerManager::TickerCheckText(RoomTickerManager::TickerHasBracket),
                 "Ticker may not contain the characters '[' or ']'.");
}

} // namespace
