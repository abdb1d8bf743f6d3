/*
 * Tests UserStatusManager against a FakeServer that the client reaches through the
 * MARLPINE_SERVER_PORT variable, with a LoginManager logged in as "me". An EventLog turns every
 * manager signal into a text line or a recorded value, in firing order. Two helpers bracket the
 * traffic with own-privileges messages used as markers. Sent makes the client send an empty query
 * and reads everything before it. Deliver sends server messages followed by a time message of
 * 777777 and pumps until that value arrives, so all the earlier messages have been handled. Status
 * values read as 0 offline, 1 away and 2 online.
 */
#include "classic/network/userstatusmanager.h"

#include "classic/network/tests/networktestsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace nettest;

namespace {

// Builds a 20-byte statistics record: the speed, the 64-bit second value as its low word then its
// high word, the file count and the fourth value; 1<<40 gives a low word of 0 and a high word of
// 256.
std::string Stats(uint32_t speed, uint64_t second, uint32_t files, uint32_t fourth)
{
    return U32(speed) + U32(static_cast<uint32_t>(second)) + U32(static_cast<uint32_t>(second >> 32)) + U32(files) +
           U32(fourth);
}

// Records the manager's events as lines, in firing order.
class EventLog : public Weakable {
public:
    // Holds the manager so OnChanging can read the status still stored, which gives the "(was N)"
    // part and shows that Changing fires before the store.
    explicit EventLog(UserStatusManager &manager) : m_manager(manager) {}
    void OnChanging(std::string user, UserStatus status)
    {
        lines.push_back("changing " + user + " " + std::to_string(status) + " (was " +
                        std::to_string(m_manager.GetUserStatus(user)) + ")");
    }
    void OnChanged(std::string user, UserStatus status)
    {
        lines.push_back("changed " + user + " " + std::to_string(status));
    }
    void OnCameOnline(std::string user) { lines.push_back("online " + user); }
    void OnWentOffline(std::string user) { lines.push_back("offline " + user); }
    void OnOwnChanged(UserStatus status) { lines.push_back("own " + std::to_string(status)); }
    void OnUntracked(std::string user) { lines.push_back("untracked " + user); }
    void OnStats(std::string user, UserStats stats)
    {
        lines.push_back("stats " + user + " " + std::to_string(stats.averageSpeed) + "/" +
                        std::to_string(stats.sharedFiles));
    }
    void OnQueued(std::string user, int count) { lines.push_back("queued " + user + " " + std::to_string(count)); }
    void OnGlobal(std::list<std::string> users) { lines.push_back("global " + std::to_string(users.size())); }
    void OnPrivilegesTime(int seconds) { times.push_back(seconds); }
    void OnStatus(uint32_t id, UserStatus status) { answers.emplace_back(id, status); }
    void OnPrivileges(uint32_t id, PrivilegesStatus status) { privileges.emplace_back(id, status); }

    std::vector<std::string> lines;
    std::vector<int> times;
    std::vector<std::pair<uint32_t, UserStatus>> answers;
    std::vector<std::pair<uint32_t, PrivilegesStatus>> privileges;

private:
    UserStatusManager &m_manager;
};

class UserStatusTest : public ::testing::Test {
protected:
    // m_server is declared first, so its port is known when m_port sets the variable; the login
    // and status managers are built afterwards, in the body.
    UserStatusTest() : m_port("MARLPINE_SERVER_PORT", std::to_string(m_server.Port()))
    {
        m_login.reset(new LoginManager);
        m_login->SetUserName("me");
        m_login->SetPassword("pw");
        m_status.reset(new UserStatusManager);
        m_log.reset(new EventLog(*m_status));
        m_status->AnyUserStatusChanging.Connect(m_log.get(), &EventLog::OnChanging);
        m_status->AnyUserStatusChanged.Connect(m_log.get(), &EventLog::OnChanged);
        m_status->UserCameOnline.Connect(m_log.get(), &EventLog::OnCameOnline);
        m_status->UserWentOffline.Connect(m_log.get(), &EventLog::OnWentOffline);
        m_status->OwnStatusChanged.Connect(m_log.get(), &EventLog::OnOwnChanged);
        m_status->UserUntracked.Connect(m_log.get(), &EventLog::OnUntracked);
        m_status->AnyUserStatsChanged.Connect(m_log.get(), &EventLog::OnStats);
        m_status->AnyQueuedDownloadsChanged.Connect(m_log.get(), &EventLog::OnQueued);
        m_status->GlobalUserListReceived.Connect(m_log.get(), &EventLog::OnGlobal);
        m_status->OwnPrivilegesTimeReceived.Connect(m_log.get(), &EventLog::OnPrivilegesTime);
    }
    ~UserStatusTest() override
    {
        // Destroys the manager, then the login manager, while the client environment and fake
        // server members still exist.
        m_status.reset();
        m_login.reset();
    }

    // Logs in; unless told otherwise, takes what the login made the client
    // send (the own statistics query and the like) off the wire.
    void LogIn(bool keepSent = false)
    {
        LoginThrough(m_server, m_client.env, *m_login);
        // Drops the events the login fired, so each test sees only its own.
        m_log->lines.clear();
        if (!keepSent)
            Sent();
    }

    // What the client sent since the last call: every message up to a
    // marker that this call makes the client send.
    std::vector<std::string> Sent()
    {
        // An empty own-privileges query marks the end of the client's sends; a test must not
        // itself leave such a message unread, or Sent would stop early.
        m_status->RequestOwnPrivilegesStatus(); // code 92, empty: the marker
        std::vector<std::string> sent;
        // The cap of 100 reads, and a Read result of 0 shown as "<nothing more>", keep a missing
        // marker from looping forever.
        for (int i = 0; i < 100; ++i) {
            std::string payload;
            const uint32_t code = m_server.Read(&payload);
            if (code == UserStatusManager::SM_GET_OWN_PRIVILEGES_STATUS && payload.empty())
                break;
            if (code == 0) {
                sent.push_back("<nothing more>");
                break;
            }
            sent.push_back(std::to_string(code) + ":" + Printable(payload));
        }
        return sent;
    }

    // Delivers server messages and waits until the client has handled them
    // all (a privileges-time message goes last as a marker).
    void Deliver(const std::vector<std::pair<uint32_t, std::string>> &messages)
    {
        for (const auto &message : messages)
            m_server.Send(message.first, message.second);
        // A privileges-time value no test delivers itself, so its arrival means every earlier
        // message has been handled.
        const int marker = 777777;
        m_server.Send(UserStatusManager::SM_GET_OWN_PRIVILEGES_STATUS, U32(marker));
        auto &times = m_log->times;
        ASSERT_TRUE(PumpUntil(m_client.env, [&] { return !times.empty() && times.back() == marker; }));
        // Removes the marker, so times keeps only values the test delivered.
        times.pop_back();
    }

    static std::string Printable(const std::string &bytes)
    {
        // Strings as text, other bytes as numbers: enough to compare sends.
        std::string text;
        // Bytes 32 through 126 stay as characters, and every other byte becomes '.' plus its
        // number, so byte 5 becomes ".5".
        for (unsigned char c : bytes)
            text += (c >= 32 && c < 127) ? std::string(1, static_cast<char>(c)) : "." + std::to_string(c);
        return text;
    }
    static std::string Name(const std::string &user) { return Printable(Str(user)); }

    std::string DumpText() const
    {
        std::ostringstream out;
        m_status->Dump(out);
        return out.str();
    }

    FakeServer m_server;
    ScopedEnv m_port;
    ClientEnv m_client;
    std::unique_ptr<LoginManager> m_login;
    std::unique_ptr<UserStatusManager> m_status;
    std::unique_ptr<EventLog> m_log;
};

// Expected Dump text: the sizes of the tracked set, status, statistics, queued-downloads and
// privileges maps, in that order.
std::string DumpOf(int tracked, int status, int stats, int queued, int privileges)
{
    return "gp_userStatusManager->m_trackedUserSet.size () = " + std::to_string(tracked) +
           "\ngp_userStatusManager->m_userStatusMap.size () = " + std::to_string(status) +
           "\ngp_userStatusManager->m_userStatsMap.size () = " + std::to_string(stats) +
           "\ngp_userStatusManager->m_userQueuedDownloadsMap.size () = " + std::to_string(queued) +
           "\ngp_userStatusManager->m_userPrivilegesStatusMap.size () = " + std::to_string(privileges) + "\n";
}

} // namespace

TEST_F(UserStatusTest, FreshManagerAndReadsOfUnknownUsers)
{
    // The own name has a status entry from the start, which is why the status count is 1.
    EXPECT_EQ(DumpText(), DumpOf(0, 1, 0, 0, 0)) << "only the own name's offline entry";
    EXPECT_EQ(m_status->GetUserStatus("nobody"), US_OFFLINE);
    EXPECT_EQ(m_status->GetQueuedDownloads("nobody"), -1);
    EXPECT_FALSE(m_status->IsPrivileged("nobody"));
    UserStats stats;
    stats.averageSpeed = 5;
    // The read resets the caller's stats to the default, clearing the 5 set above, and adds an
    // empty entry, as the next dump shows.
    m_status->GetUserStats("nobody", stats);
    EXPECT_EQ(stats, UserStats());
    EXPECT_EQ(DumpText(), DumpOf(0, 1, 1, 0, 0)) << "asking for statistics creates the entry";
}

TEST_F(UserStatusTest, TrackingAnnouncesOnceAndUntracksWithTheLastHandle)
{
    {
        TrackedUserRef zed = m_status->TrackUser("zed");
        TrackedUserRef amy = m_status->TrackUser("amy");
        LogIn(/*keepSent=*/true);
        // Users tracked while logged out are queried with code 5 at login, in name order, before
        // the own statistics query 36.
        EXPECT_EQ(Sent(), (std::vector<std::string>{"5:" + Name("amy"), "5:" + Name("zed"), "36:" + Name("me")}))
            << "tracked while offline: announced at login, in name order, then the own statistics";

        TrackedUserRef first = m_status->TrackUser("bob");
        // A second handle for a user already tracked sends nothing more, so bob gets a single code
        // 5.
        TrackedUserRef second = m_status->TrackUser("bob");
        TrackedUserRef copy = second;
        EXPECT_EQ(first.GetUserName(), "bob");
        EXPECT_EQ(Sent(), std::vector<std::string>{"5:" + Name("bob")});
        first = TrackedUserRef();
        second = TrackedUserRef();
        EXPECT_EQ(Sent(), std::vector<std::string>{}) << "a handle is still held";
        copy = TrackedUserRef();
        // Code 6 and the untracked event come only when the last of the three handles lets go.
        EXPECT_EQ(Sent(), std::vector<std::string>{"6:" + Name("bob")});
        EXPECT_EQ(m_log->lines, std::vector<std::string>{"untracked bob"});
        EXPECT_FALSE(m_status->IsTracked("bob"));
        EXPECT_TRUE(m_status->IsTracked("amy"));
    }
    // Leaving the block releases zed and amy, so tracking ends for them too.
    EXPECT_FALSE(m_status->IsTracked("amy"));
    // A handle that outlives the manager only lets go of its record.
    TrackedUserRef late = m_status->TrackUser("late");
    m_status.reset();
    // Releasing this handle after the manager is gone must not reach the manager.
    late = TrackedUserRef();
}

// Status reports of a watched user, one after the other, and the events
// each one fires.
TEST_F(UserStatusTest, StatusChangesOfAWatchedUser)
{
    LogIn();
    TrackedUserRef bob = m_status->TrackUser("bob");
    struct Step {
        uint32_t status;
        std::vector<std::string> events;
    };
    // The third value of each report is its privileged byte, 1 only for status 2; repeating the
    // same status fires nothing.
    const Step steps[] = {
        {0, {}}, // first report: offline, stored without a change
        {1, {"changing bob 1 (was 0)", "changed bob 1", "online bob"}},
        {2, {"changing bob 2 (was 1)", "changed bob 2"}},
        {2, {}},
        {0, {"changing bob 0 (was 2)", "changed bob 0", "offline bob"}},
        {2, {"changing bob 2 (was 0)", "changed bob 2", "online bob"}},
    };
    for (const Step &step : steps) {
        m_log->lines.clear();
        Deliver({{UserStatusManager::SM_GET_USER_STATUS, Str("bob") + U32(step.status) + U8(step.status == 2)}});
        EXPECT_EQ(m_log->lines, step.events) << "to " << step.status;
        EXPECT_EQ(m_status->GetUserStatus("bob"), static_cast<UserStatus>(step.status));
        EXPECT_EQ(m_status->IsPrivileged("bob"), step.status == 2) << "the status message sets privileges both ways";
    }
    // The server says the user exists: statistics first, then the status.
    Deliver({{UserStatusManager::SM_ADD_USER, Str("bob") + U8(1) + "ignored"},
             {UserStatusManager::SM_ADD_USER, Str("ghost") + U8(0)}});
    // The code 5 is left on the wire by TrackUser above; bob's exists byte of 1 makes the client
    // ask 36 and then 7, and ghost's 0 sends nothing.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"5:" + Name("bob"), "36:" + Name("bob"), "7:" + Name("bob")}));
}

TEST_F(UserStatusTest, StatusRequestsAreAnsweredOnceEvenForAUserFirstReportedOffline)
{
    // Logged out: answered with offline before Start returns.
    const uint32_t early = m_status->m_statusRequest.Start("x", m_log.get(), &EventLog::OnStatus);
    EXPECT_EQ(m_log->answers, (std::vector<std::pair<uint32_t, UserStatus>>{{early, US_OFFLINE}}));

    LogIn();
    Deliver({{UserStatusManager::SM_GET_USER_STATUS, Str("known") + U32(1) + U8(0)}});
    m_log->answers.clear();
    // A status already stored answers at once, while the unknown user is queried once per request.
    const uint32_t stored = m_status->m_statusRequest.Start("known", m_log.get(), &EventLog::OnStatus);
    const uint32_t a = m_status->m_statusRequest.Start("quiet", m_log.get(), &EventLog::OnStatus);
    const uint32_t b = m_status->m_statusRequest.Start("quiet", m_log.get(), &EventLog::OnStatus);
    EXPECT_EQ(m_log->answers, (std::vector<std::pair<uint32_t, UserStatus>>{{stored, US_AWAY}}));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"7:" + Name("quiet"), "7:" + Name("quiet")}))
        << "one query per request";

    // The answer is "offline", which changes nothing stored; the askers
    // still get it, once each.
    Deliver({{UserStatusManager::SM_GET_USER_STATUS, Str("quiet") + U32(0) + U8(0)},
             {UserStatusManager::SM_GET_USER_STATUS, Str("quiet") + U32(2) + U8(0)}});
    EXPECT_EQ(m_log->answers,
              (std::vector<std::pair<uint32_t, UserStatus>>{{stored, US_AWAY}, {a, US_OFFLINE}, {b, US_OFFLINE}}));
    EXPECT_EQ(m_status->m_statusRequest.GetPendingCount(), 0u);
}

TEST_F(UserStatusTest, LogoutTakesEveryoneOfflineAndKeepsTheRest)
{
    LogIn();
    Deliver({{UserStatusManager::SM_GET_USER_STATUS, Str("amy") + U32(2) + U8(1)},
             {UserStatusManager::SM_GET_USER_STATUS, Str("cat") + U32(0) + U8(0)},
             {UserStatusManager::SM_GET_USER_STATS, Str("amy") + Stats(2048, 1ull << 40, 12, 3)}});
    m_status->SetQueuedDownloads("amy", 4);
    m_log->lines.clear();
    // This request gets no answer while logged in and stays pending through the logout.
    m_status->m_statusRequest.Start("pending", m_log.get(), &EventLog::OnStatus);
    m_log->answers.clear();

    m_login->Logout();
    ASSERT_TRUE(PumpUntil(m_client.env, [&] { return m_login->GetState() == LS_OFFLINE; }));
    // amy and the own name go offline in turn; cat, already offline, fires nothing.
    EXPECT_EQ(m_log->lines, (std::vector<std::string>{"changing amy 0 (was 2)", "changed amy 0", "offline amy",
                                                      "changing me 0 (was 2)", "changed me 0", "offline me", "own 0"}));
    EXPECT_EQ(m_status->GetOwnStatus(), US_OFFLINE);
    EXPECT_EQ(DumpText(), DumpOf(0, 0, 1, 1, 2)) << "statistics, queue numbers and privileges stay";
    UserStats stats;
    m_status->GetUserStats("amy", stats);
    EXPECT_EQ(stats.secondValue, 1ull << 40);
    EXPECT_TRUE(m_status->IsPrivileged("amy"));
    EXPECT_EQ(m_status->m_statusRequest.GetPendingCount(), 1u) << "a user never stored does not change";

    // The next login asks again for the pending request.
    LogIn(/*keepSent=*/true);
    // After the own statistics query, the pending request is queried again.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"36:" + Name("me"), "7:" + Name("pending")}));
}

TEST_F(UserStatusTest, AwayToggleSurvivesALogin)
{
    // Toggling while logged out has no effect at all: no message, and no away state kept for the
    // login.
    m_status->ToggleAway();
    LogIn(/*keepSent=*/true);
    EXPECT_EQ(Sent(), std::vector<std::string>{"36:" + Name("me")}) << "toggling while logged out does nothing";

    m_status->ToggleAway();
    EXPECT_EQ(m_status->GetOwnStatus(), US_AWAY);
    EXPECT_TRUE(m_status->IsAwayByToggle());
    EXPECT_EQ(Sent(), std::vector<std::string>{"28:" + Printable(U32(1))});

    m_login->Logout();
    ASSERT_TRUE(PumpUntil(m_client.env, [&] { return m_login->GetState() == LS_OFFLINE; }));
    m_log->lines.clear();
    // The login first sets online (2), and the remembered toggle then sets away (1) again, sending
    // code 28 before the statistics query.
    LoginThrough(m_server, m_client.env, *m_login);
    std::vector<std::string> own;
    for (const std::string &line : m_log->lines)
        if (line.compare(0, 4, "own ") == 0)
            own.push_back(line);
    EXPECT_EQ(own, (std::vector<std::string>{"own 2", "own 1"}));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"28:" + Printable(U32(1)), "36:" + Name("me")}));
    EXPECT_TRUE(m_status->IsAwayByToggle());

    m_status->ToggleAway();
    EXPECT_EQ(m_status->GetOwnStatus(), US_ONLINE);
    EXPECT_FALSE(m_status->IsAwayByToggle());
    EXPECT_EQ(Sent(), std::vector<std::string>{"28:" + Printable(U32(2))});
}

TEST_F(UserStatusTest, GlobalUserListIsAppliedWholeOrNotAtAll)
{
    LogIn();
    const std::string two = U32(2) + Str("amy") + Str("bob");
    struct Case {
        const char *name;
        std::string body;
        std::vector<std::string> events;
    };
    // The body holds the names, then a status list, a statistics list and a queued list, each with
    // its own count; a list whose count differs from the name count, a short list or a count over
    // 0x20000 drops the whole message.
    const std::vector<Case> cases = {
        {"lengths differ",
         two + U32(1) + U32(2) + U32(2) + Stats(1, 0, 1, 0) + Stats(2, 0, 2, 0) + U32(2) + U32(0) + U32(5),
         {}},
        {"cut short", two + U32(2) + U32(2) + U32(1) + U32(2) + Stats(1, 0, 1, 0), {}},
        {"count too large", two + U32(0x20001), {}},
        {"good",
         two + U32(2) + U32(2) + U32(1) + U32(2) + Stats(1, 0, 10, 0) + Stats(2, 0, 20, 0) + U32(2) + U32(0) + U32(5),
         {"changing amy 2 (was 0)", "changed amy 2", "online amy", "stats amy 1/10", "queued amy 0",
          "changing bob 1 (was 0)", "changed bob 1", "online bob", "stats bob 2/20", "queued bob 5", "global 2"}},
    };
    for (const Case &c : cases) {
        m_log->lines.clear();
        Deliver({{UserStatusManager::SM_GLOBAL_USER_LIST, c.body}});
        EXPECT_EQ(m_log->lines, c.events) << c.name;
    }
}

TEST_F(UserStatusTest, PrivilegesMessages)
{
    LogIn();
    const uint32_t asked = m_status->m_privilegesRequest.Start("amy", m_log.get(), &EventLog::OnPrivileges);
    EXPECT_EQ(Sent(), std::vector<std::string>{"122:" + Name("amy")});
    Deliver({
        {UserStatusManager::SM_PRIVILEGED_LIST, U32(3) + Str("bob") + Str("bob") + "\x05"}, // cut after two
        {UserStatusManager::SM_ADD_PRIVILEGED_USER, Str("cat")},
        {UserStatusManager::SM_GET_USER_PRIVILEGES_STATUS, Str("amy") + U8(7)},
        {UserStatusManager::SM_GET_OWN_PRIVILEGES_STATUS, U32(0)},
        {UserStatusManager::SM_GET_OWN_PRIVILEGES_STATUS, U32(0xFFFFFFFF)},
    });
    EXPECT_TRUE(m_status->IsPrivileged("bob"));
    EXPECT_TRUE(m_status->IsPrivileged("cat"));
    // The byte 7 reply answers the pending request as PS_PRIVILEGED but changes no stored
    // privileges.
    EXPECT_FALSE(m_status->IsPrivileged("amy")) << "the privileges reply only answers requests";
    EXPECT_EQ(m_log->privileges, (std::vector<std::pair<uint32_t, PrivilegesStatus>>{{asked, PS_PRIVILEGED}}));
    EXPECT_EQ(m_log->times, (std::vector<int>{0, INT32_MAX}));
}

TEST_F(UserStatusTest, MalformedMessagesAreIgnoredAndShortStatisticsKeepZeros)
{
    LogIn();
    Deliver({
        {UserStatusManager::SM_GET_USER_STATUS, Str("amy") + U32(2)},           // no privileged byte
        {UserStatusManager::SM_GET_USER_STATUS, U32(0x20001) + "amy"},          // name too long
        {UserStatusManager::SM_ADD_USER, Str("amy")},                           // no exists byte
        {UserStatusManager::SM_GET_USER_STATS, U32(9)},                         // name cut short
        {UserStatusManager::SM_GET_USER_STATS, Str("bob") + U32(300) + "\x01"}, // record cut short
    });
    EXPECT_EQ(m_status->GetUserStatus("amy"), US_OFFLINE);
    EXPECT_EQ(m_log->lines, std::vector<std::string>{"stats bob 300/0"});
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}
