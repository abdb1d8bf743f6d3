// The login, the status of watched users and address requests against the
// local central server program.
#include "classic/network/loginmanager.h"
#include "classic/network/useraddressmanager.h"
#include "classic/network/userstatusmanager.h"

#include "classic/network/tests/networktestsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace nettest;

namespace {

// Collects each signal's arguments in arrival order, flattened to text where needed, so a test can
// compare a whole sequence with one EXPECT_EQ.
class Observer : public Weakable {
public:
    void OnState(LoginState state) { states.push_back(state); }
    void OnGreeting(std::string text) { greetings.push_back(text); }
    // The status is written as its integer value through std::to_string, so user bob with status
    // value 1 is recorded as "bob=1".
    void OnStatus(std::string user, UserStatus status) { statuses.push_back(user + "=" + std::to_string(status)); }
    void OnStats(std::string user, UserStats stats)
    {
        stats_.push_back(user + ":" + std::to_string(stats.averageSpeed));
    }
    void OnOffline(std::string user) { offline.push_back(user); }
    void OnAddress(bool success, Process *process)
    {
        auto *request = static_cast<GetAddressProcess *>(process);
        addresses.push_back(std::string(success ? "ok " : "failed ") +
                            plat::net::AddressToText(request->GetResult().first) + ":" +
                            std::to_string(request->GetResult().second));
    }
    std::vector<LoginState> states;
    std::vector<std::string> greetings;
    std::vector<std::string> statuses;
    std::vector<std::string> stats_;
    std::vector<std::string> offline;
    std::vector<std::string> addresses;
};

// Runs every test against one real local server shared by the suite, while each test gets its own
// client environment and managers.
class LocalServerTest : public ::testing::Test {
protected:
    // The server is created once for the suite and deleted after the last test, so every test
    // talks to the same instance; each test therefore logs in with its own user names.
    static void SetUpTestSuite() { s_server = new LocalServer; }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    // m_port is declared before m_client and the managers, so the server port variable is already
    // set when the client environment and the managers are built.
    LocalServerTest() : m_port("MARLPINE_SERVER_PORT", std::to_string(s_server->Port()))
    {
        m_login.reset(new LoginManager);
        m_status.reset(new UserStatusManager);
        m_addresses.reset(new UserAddressManager);
        // The observer is connected before any login, so the first LS_LOGGING_IN of every test is
        // recorded.
        m_login->StateChanged.Connect(&m_seen, &Observer::OnState);
        m_login->GreetingReceived.Connect(&m_seen, &Observer::OnGreeting);
        m_status->AnyUserStatusChanged.Connect(&m_seen, &Observer::OnStatus);
        m_status->AnyUserStatsChanged.Connect(&m_seen, &Observer::OnStats);
        m_status->UserWentOffline.Connect(&m_seen, &Observer::OnOffline);
    }
    // Releases the managers in the reverse order of their creation, while the client environment
    // and the observer they are connected to still exist.
    ~LocalServerTest() override
    {
        m_addresses.reset();
        m_status.reset();
        m_login.reset();
    }

    // A port of zero means the shared server failed to start; asserting here stops the test before
    // it tries to connect.
    void SetUp() override { ASSERT_NE(s_server->Port(), 0) << "the local server did not start"; }

    // A failed login ends in LS_OFFLINE, so the pump waits for either end state; true is returned
    // only when the login succeeded, and false also when the pump gives up waiting.
    bool LogInAs(const std::string &user, const std::string &password)
    {
        m_login->SetUserName(user);
        m_login->SetPassword(password);
        m_login->Login();
        return nettest::PumpUntil(
                   m_client.env,
                   [&] { return m_login->GetState() == LS_LOGGED_IN || m_login->GetState() == LS_OFFLINE; }) &&
               m_login->GetState() == LS_LOGGED_IN;
    }

    bool PumpUntil(const std::function<bool()> &done) { return nettest::PumpUntil(m_client.env, done); }

    static LocalServer *s_server;
    ScopedEnv m_port;
    ClientEnv m_client;
    Observer m_seen;
    std::unique_ptr<LoginManager> m_login;
    std::unique_ptr<UserStatusManager> m_status;
    std::unique_ptr<UserAddressManager> m_addresses;
};

LocalServer *LocalServerTest::s_server = nullptr;

} // namespace

TEST_F(LocalServerTest, LoginAndTheMessagesAfterIt)
{
    ASSERT_TRUE(LogInAs("alice", "pw"));
    EXPECT_EQ(m_seen.states, (std::vector<LoginState>{LS_LOGGING_IN, LS_JUST_LOGGED_IN, LS_LOGGED_IN}));
    EXPECT_EQ(m_seen.greetings, std::vector<std::string>{"Welcome to the local Marlpine server."});
    EXPECT_EQ(m_login->GetOwnAddress(), testnet::kLoopback);
    EXPECT_EQ(m_status->GetOwnStatus(), US_ONLINE);
    // After the login the client asks for its own statistics.
    ASSERT_TRUE(PumpUntil([&] { return !m_seen.stats_.empty(); }));
    // The figure is the average speed the server reports for alice, read from the statistics
    // signal.
    EXPECT_EQ(m_seen.stats_.front(), "alice:51200");

    m_login->Logout();
    ASSERT_TRUE(PumpUntil([&] { return m_login->GetState() == LS_OFFLINE; }));
    EXPECT_EQ(m_status->GetOwnStatus(), US_OFFLINE);
}

TEST_F(LocalServerTest, RefusedLogins)
{
    // carol is first logged in over a raw connection with "right"; the first case then expects
    // "wrong" for the same name to be refused with LF_INVALID_PASS.
    RawClient owner;
    ASSERT_TRUE(owner.Connect(s_server->Port()));
    ASSERT_TRUE(owner.Login("carol", "right"));
    struct Case {
        const char *user;
        const char *password;
        int code;
    };
    const Case cases[] = {
        {"carol", "wrong", LF_INVALID_PASS},
        {"dave", "", LF_EMPTY_PASSWORD},
    };
    for (const Case &c : cases) {
        // The manager is reused, so each case starts from the LS_OFFLINE the last failure left,
        // and clearing the states keeps only this case's transitions.
        m_seen.states.clear();
        EXPECT_FALSE(LogInAs(c.user, c.password)) << c.user;
        EXPECT_EQ(m_login->GetFailureReason(), c.code) << c.user;
        EXPECT_EQ(m_seen.states, (std::vector<LoginState>{LS_LOGGING_IN, LS_FAILED, LS_OFFLINE})) << c.user;
    }
}

TEST_F(LocalServerTest, WatchedUserStatusAndAddressRequests)
{
    // bob is a raw client that tells the server its listening port, and that port is what the
    // address requests below get back.
    RawClient bob;
    ASSERT_TRUE(bob.Connect(s_server->Port()));
    ASSERT_TRUE(bob.Login("bob", "pw"));
    bob.Send(2, U32(4321)); // bob's listening port

    // bob is tracked before erin logs in, and the returned reference is kept in a local for the
    // rest of the test.
    TrackedUserRef watched = m_status->TrackUser("bob");
    ASSERT_TRUE(LogInAs("erin", "pw"));
    ASSERT_TRUE(PumpUntil([&] { return m_status->GetUserStatus("bob") == US_ONLINE; }));

    // Several askers, one answer each, all from the server's reply.
    std::vector<RCPtr<GetAddressProcess>> requests;
    // Each request has Finished connected before Start is called, so no finish can pass
    // unrecorded.
    for (int i = 0; i < 3; ++i) {
        requests.push_back(m_addresses->GetAddress("bob"));
        requests.back()->Finished.Connect(&m_seen, &Observer::OnAddress);
        requests.back()->Start();
    }
    ASSERT_TRUE(PumpUntil([&] { return m_seen.addresses.size() >= 3; }));
    EXPECT_EQ(m_seen.addresses, std::vector<std::string>(3, "ok 127.0.0.1:4321"));

    // Clearing here leaves only the away and offline changes for the check at the end.
    m_seen.statuses.clear();
    bob.Send(28, U32(1)); // away
    ASSERT_TRUE(PumpUntil([&] { return m_status->GetUserStatus("bob") == US_AWAY; }));
    // Shutting down both directions of bob's socket is how the test makes bob leave; the server
    // then reports him offline to erin.
    plat::net::Shutdown(bob.Socket(), plat::net::SD_BOTH); // bob leaves
    ASSERT_TRUE(PumpUntil([&] { return m_status->GetUserStatus("bob") == US_OFFLINE; }));
    EXPECT_EQ(m_seen.statuses, (std::vector<std::string>{"bob=1", "bob=0"}));
    EXPECT_EQ(m_seen.offline, std::vector<std::string>{"bob"});
}

// frank logs in a second time from a raw client while the manager holds his first login; the
// manager is expected to report the login elsewhere, disconnect and go offline.
TEST_F(LocalServerTest, LoggingInElsewhereEndsThisLogin)
{
    ASSERT_TRUE(LogInAs("frank", "pw"));
    m_seen.states.clear();
    RawClient elsewhere;
    ASSERT_TRUE(elsewhere.Connect(s_server->Port()));
    ASSERT_TRUE(elsewhere.Login("frank", "pw"));
    ASSERT_TRUE(PumpUntil([&] { return m_login->GetState() == LS_OFFLINE; }));
    EXPECT_EQ(m_seen.states, (std::vector<LoginState>{LS_LOGGED_IN_ELSEWHERE, LS_DISCONNECTING, LS_OFFLINE}));
}
