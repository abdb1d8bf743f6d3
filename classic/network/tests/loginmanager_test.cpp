/*
 * Tests the login manager against a scripted server on the loopback: the LoginTest fixture points
 * the server port variable at a FakeServer, builds a client environment, and hooks recorders onto
 * the manager's state signals, the server connect queue and the login replies. Each test starts a
 * login, plays server messages or closes, pumps the client environment until a condition holds,
 * then checks the recorded states, the failure code and the socket. Later groups cover the
 * persisted login file, the version page a LoginManager fetches over HTTP when it is constructed,
 * served by a one-shot server thread, the HTTP endpoint parser, and the instance marker lock file.
 */
#include "classic/network/loginmanager.h"

#include "classic/network/httpget.h"
#include "classic/network/instancemarker.h"

#include "classic/network/tests/networktestsupport.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace nettest;

namespace {

// Records StateChanged, GreetingReceived and KeyedStateChanged arguments in the order they arrive.
class StateRecorder : public Weakable {
public:
    void OnState(LoginState state) { states.push_back(state); }
    void OnGreeting(std::string greeting) { greetings.push_back(greeting); }
    void OnKeyed(LoginState state) { keyed.push_back(state); }
    std::vector<LoginState> states;
    std::vector<std::string> greetings;
    std::vector<LoginState> keyed;
};

// Sees every login reply the client receives (after the manager, or
// before it: both run in the same pass).
class ReplySeen : public Weakable {
public:
    // Tests read count before sending a reply and pump until it rises, which tells them the reply
    // has been handled.
    void OnReply(MemStream &) { ++count; }
    int count = 0;
};

// Counts the connect requests the login makes.
class ConnectCounter : public Weakable {
public:
    // One count per connect attempt the server connect queue starts; a refused port gives 4, a
    // normal login 1.
    void OnStarted(uint32_t, unsigned int, unsigned short) { ++count; }
    int count = 0;
};

// Told of a login state, waits as a shown message box does: the pump's
// work goes on in its loop, while the test makes things happen meanwhile.
class WaitingReader : public Weakable {
public:
    // meanwhile runs only once, at the first state equal to when; it is moved out and cleared
    // before it is called, so a state change reported from inside it cannot run it again, and
    // tests wait on an empty meanwhile to know it has run.
    void OnState(LoginState state)
    {
        if (state != when || !meanwhile)
            return;
        const std::function<void()> happen = std::move(meanwhile);
        meanwhile = nullptr;
        happen();
    }
    // The box's loop runs until the condition holds (or a while has passed).
    static bool ServeUntil(const std::function<bool()> &done)
    {
        // The deadline is twenty seconds of real time, not the client's test clock, so advancing
        // that clock never ends the loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            GetApplicationPump()->RunNestedPass();
            std::this_thread::yield();
        }
        // done() is checked once more, so a condition met just as the deadline passes still counts
        // as success.
        return done();
    }
    // With meanwhile empty, OnState does nothing until a test sets both fields.
    LoginState when = LS_OFFLINE;
    std::function<void()> meanwhile;
};

class LoginTest : public ::testing::Test {
protected:
    // m_server is declared before m_port, so its port is known when the variable is set, and
    // m_port comes before m_client, so the client environment is built with it.
    LoginTest() : m_port("MARLPINE_SERVER_PORT", std::to_string(m_server.Port()))
    {
        m_login.reset(new LoginManager);
        m_login->StateChanged.Connect(&m_recorder, &StateRecorder::OnState);
        m_login->GreetingReceived.Connect(&m_recorder, &StateRecorder::OnGreeting);
        m_client.connector.GetServerConnectQueue().Started().Connect(&m_connects, &ConnectCounter::OnStarted);
        // Connected only for SM_LOGIN messages, so ReplySeen counts login replies and nothing
        // else.
        m_client.messenger.MessageReceived.Connect(&m_replies, &ReplySeen::OnReply, LoginManager::SM_LOGIN);
    }
    // Destroys the manager first, while the server, the client environment and the recorders it is
    // connected to still exist.
    ~LoginTest() override { m_login.reset(); }

    // Starts a login and takes its message at the scripted server.
    std::string LoginAndRead(const std::string &user, const std::string &password)
    {
        m_login->SetUserName(user);
        m_login->SetPassword(password);
        m_login->Login();
        EXPECT_TRUE(PumpUntil(m_client.env, [&] { return m_login->GetServerSocket() != nullptr; }));
        EXPECT_TRUE(m_server.Accept());
        std::string payload;
        EXPECT_EQ(m_server.Read(&payload), LoginManager::SM_LOGIN);
        return payload;
    }

    // A closing socket lets the frames already handed over go out first, and
    // hears of their sending only on a later pass: the end of the stream
    // reaches the server some passes after the login has gone offline.
    bool PumpUntilServerSeesEnd()
    {
        return PumpUntil(m_client.env, [&] { return m_server.EndOfStreamArrived(); });
    }

    bool PumpUntilOffline()
    {
        return PumpUntil(m_client.env, [&] { return m_login->GetState() == LS_OFFLINE; });
    }

    FakeServer m_server;
    ScopedEnv m_port;
    ClientEnv m_client;
    StateRecorder m_recorder;
    ConnectCounter m_connects;
    ReplySeen m_replies;
    std::unique_ptr<LoginManager> m_login;
};

} // namespace

// The input built with length 3 keeps its embedded NUL, and the digest still has 32 hex
// characters.
TEST(LoginDigest, IsLowerCaseHexMd5)
{
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex(std::string("a\0b", 3)).size(), 32u);
}

// Each ScopedEnv restores the variable when it leaves scope; an empty, zero, above 65535 or
// non-numeric port falls back to kServerPort.
TEST(ServerEndpoint, ComesFromTheEnvironmentWithTheFixedPortAsDefault)
{
    {
        ScopedEnv host("MARLPINE_SERVER_HOST", "server.example");
        ScopedEnv port("MARLPINE_SERVER_PORT", "31337");
        EXPECT_EQ(GetServerHost(), "server.example");
        EXPECT_EQ(GetServerPort(), 31337);
    }
    for (const char *bad : {"", "0", "70000", "12ab"}) {
        ScopedEnv port("MARLPINE_SERVER_PORT", bad);
        EXPECT_EQ(GetServerPort(), LoginManager::kServerPort) << bad;
    }
}

// The fields are name, password, the number 156, a digest equal to Md5Hex("abc") from the test
// above, which is "ab" followed by "c", and the number 1.
TEST_F(LoginTest, LoginMessageCarriesNamePasswordVersionDigestAndMinor)
{
    const std::string payload = LoginAndRead("ab", "c");
    EXPECT_EQ(payload, Str("ab") + Str("c") + U32(156) + Str("900150983cd24fb0d6963f7d28e17f72") + U32(1));
    EXPECT_EQ(m_recorder.states, std::vector<LoginState>{LS_LOGGING_IN});
    EXPECT_EQ(m_login->GetServerAddress(), testnet::kLoopback);
}

// Every answer the server can give to the login message, and the states
// and failure code it leads to. An unknown reason and an empty reply decide
// nothing by themselves; the server's close then ends the login.
TEST_F(LoginTest, ReplyDecidesTheOutcome)
{
    // A failure reply is byte 0 and a reason text; a success reply is byte 1, the greeting, the
    // client's own address and an echo that must match the password digest case for case, as the
    // upper-case echo shows.
    struct Case {
        const char *name;
        std::string reply;
        bool serverCloses;
        int code; // -1: logged in
    };
    const std::vector<Case> cases = {
        {"INVALIDPASS", U8(0) + Str("INVALIDPASS"), false, LF_INVALID_PASS},
        {"INVALIDVERSION", U8(0) + Str("INVALIDVERSION"), false, LF_INVALID_VERSION},
        {"SVRPRIVATE", U8(0) + Str("SVRPRIVATE"), false, LF_SERVER_PRIVATE},
        {"SVRFULL", U8(0) + Str("SVRFULL"), false, LF_SERVER_FULL},
        {"INVALIDUSERNAME", U8(0) + Str("INVALIDUSERNAME"), false, LF_INVALID_USER_NAME},
        {"EMPTYPASSWORD", U8(0) + Str("EMPTYPASSWORD"), false, LF_EMPTY_PASSWORD},
        {"BANNED", U8(0) + Str("BANNED"), false, LF_BANNED},
        {"lower-case reason", U8(0) + Str("invalidpass"), true, LF_CONNECT_FAILED},
        {"no success byte", "", true, LF_CONNECT_FAILED},
        {"upper-case echo", U8(1) + Str("hi") + U32(1) + Str("4A8A08F09D37B73795649038408B5F33"), false,
         LF_BAD_PASSWORD_ECHO},
        {"good echo", U8(1) + Str("hi") + U32(0x0A000001) + Str("4a8a08f09d37b73795649038408b5f33"), false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_recorder.states.clear();
        LoginAndRead("ab", "c");
        // The count is taken before sending, so the pump below waits for this reply and not for an
        // earlier one.
        const int seen = m_replies.count;
        m_server.Send(LoginManager::SM_LOGIN, c.reply);
        ASSERT_TRUE(PumpUntil(m_client.env, [&] { return m_replies.count > seen; }));
        // On success the login is ended again, so the next case starts offline with no connection.
        if (c.code < 0) {
            ASSERT_TRUE(PumpUntil(m_client.env, [&] { return m_login->GetState() == LS_LOGGED_IN; }));
            EXPECT_EQ(m_recorder.states, (std::vector<LoginState>{LS_LOGGING_IN, LS_JUST_LOGGED_IN, LS_LOGGED_IN}));
            EXPECT_EQ(m_login->GetGreeting(), "hi");
            EXPECT_EQ(m_recorder.greetings.back(), "hi");
            EXPECT_EQ(m_login->GetOwnAddress(), 0x0A000001u);
            EXPECT_TRUE(m_login->IsLoggedIn());
            m_login->Logout();
            ASSERT_TRUE(PumpUntilOffline());
            EXPECT_TRUE(PumpUntilServerSeesEnd()) << "logout closes the connection";
            continue;
        }
        // Still LS_LOGGING_IN after the reply was handled shows the reply decided nothing; only
        // the server's close then fails the login with LF_CONNECT_FAILED.
        if (c.serverCloses) {
            EXPECT_EQ(m_login->GetState(), LS_LOGGING_IN);
            m_server.CloseConnection();
        }
        ASSERT_TRUE(PumpUntilOffline());
        EXPECT_EQ(m_recorder.states, (std::vector<LoginState>{LS_LOGGING_IN, LS_FAILED, LS_OFFLINE}));
        EXPECT_EQ(m_login->GetFailureReason(), c.code);
        EXPECT_FALSE(m_login->IsLoggedIn());
        // When the reply itself failed the login, the client closes its side without the server
        // closing first.
        if (!c.serverCloses) {
            EXPECT_TRUE(PumpUntilServerSeesEnd()) << "a failed login leaves no connection open";
        }
    }
}

// Login is called once while logging in and once while logged in, and SetState repeats the current
// state; none of them adds a state or a second connect.
TEST_F(LoginTest, LoginIsIgnoredUnlessOffline)
{
    LoginAndRead("ab", "c");
    m_login->Login(); // logging in
    m_server.Send(LoginManager::SM_LOGIN, U8(1) + Str("hi") + U32(1) + Str(Md5Hex("c")));
    ASSERT_TRUE(PumpUntil(m_client.env, [&] { return m_login->GetState() == LS_LOGGED_IN; }));
    m_login->Login(); // logged in
    m_login->SetState(LS_LOGGED_IN);
    EXPECT_EQ(m_recorder.states, (std::vector<LoginState>{LS_LOGGING_IN, LS_JUST_LOGGED_IN, LS_LOGGED_IN}));
    EXPECT_EQ(m_connects.count, 1);
}

// The failure comes before anything is pumped, so an empty name ends the login inside the Login
// call itself.
TEST_F(LoginTest, EmptyUserNameFailsWithoutConnecting)
{
    m_login->Login();
    EXPECT_EQ(m_recorder.states, (std::vector<LoginState>{LS_LOGGING_IN, LS_FAILED, LS_OFFLINE}));
    EXPECT_EQ(m_login->GetFailureReason(), LF_EMPTY_USER_NAME);
    EXPECT_EQ(m_connects.count, 0);
}

TEST_F(LoginTest, UnreachableServerIsTriedFourTimes)
{
    // A port nobody listens on: every attempt is refused at once.
    uint16_t closedPort = 0;
    // Listening on a free port and closing it at once leaves a port where connections are refused;
    // this ScopedEnv overrides the fixture's port for the rest of the test.
    plat::net::CloseSocket(testnet::ListenAny(closedPort));
    ScopedEnv port("MARLPINE_SERVER_PORT", std::to_string(closedPort));
    m_login->SetUserName("ab");
    m_login->Login();
    ASSERT_TRUE(PumpUntilOffline());
    EXPECT_EQ(m_connects.count, 4);
    EXPECT_EQ(m_recorder.states, (std::vector<LoginState>{LS_LOGGING_IN, LS_FAILED, LS_OFFLINE}));
    EXPECT_EQ(m_login->GetFailureReason(), LF_CONNECT_FAILED);
}

TEST_F(LoginTest, LoginWithoutReplyTimesOut)
{
    LoginAndRead("ab", "c");
    // One millisecond short of kLoginReplyTimeoutMs leaves the login waiting; two more,
    // kLoginReplyTimeoutMs + 1 in total, fail it.
    m_client.clock.Advance(LoginManager::kLoginReplyTimeoutMs - 1);
    m_client.env.RunPass();
    EXPECT_EQ(m_login->GetState(), LS_LOGGING_IN);
    m_client.clock.Advance(2);
    m_client.env.RunPass();
    EXPECT_EQ(m_recorder.states, (std::vector<LoginState>{LS_LOGGING_IN, LS_FAILED, LS_OFFLINE}));
    EXPECT_EQ(m_login->GetFailureReason(), LF_CONNECT_FAILED);
    EXPECT_TRUE(PumpUntilServerSeesEnd());

    // A new login starts cleanly and its own reply is not timed by the old one.
    m_recorder.states.clear();
    LoginAndRead("ab", "c");
    m_server.Send(LoginManager::SM_LOGIN, U8(1) + Str("hi") + U32(1) + Str(Md5Hex("c")));
    ASSERT_TRUE(PumpUntil(m_client.env, [&] { return m_login->GetState() == LS_LOGGED_IN; }));
    // Advancing past the whole timeout after this login has its reply leaves it logged in, so the
    // reply ended the waiting for this login and the old timeout no longer applies.
    m_client.clock.Advance(LoginManager::kLoginReplyTimeoutMs + 1);
    m_client.env.RunPass();
    EXPECT_EQ(m_login->GetState(), LS_LOGGED_IN);
}

// The server closes while the client sends nothing, and the loss must still be noticed:
// LS_CONNECTION_LOST, then LS_OFFLINE, with the socket released.
TEST_F(LoginTest, ServerDroppingAnIdleConnectionIsNoticed)
{
    m_login->SetUserName("ab");
    m_login->SetPassword("c");
    LoginThrough(m_server, m_client.env, *m_login);
    m_recorder.states.clear();
    m_server.CloseConnection(); // the client sends nothing meanwhile
    ASSERT_TRUE(PumpUntilOffline());
    EXPECT_EQ(m_recorder.states, (std::vector<LoginState>{LS_CONNECTION_LOST, LS_OFFLINE}));
    EXPECT_FALSE(m_login->IsLoggedIn());
    EXPECT_EQ(m_login->GetServerSocket(), nullptr);
}

TEST_F(LoginTest, ReloggedElsewhereLogsOut)
{
    m_login->SetUserName("ab");
    m_login->SetPassword("c");
    LoginThrough(m_server, m_client.env, *m_login);
    m_recorder.states.clear();
    // SM_RELOGGED with an empty payload is all it takes to end the login; the client then closes
    // the connection itself.
    m_server.Send(LoginManager::SM_RELOGGED, "");
    ASSERT_TRUE(PumpUntilOffline());
    EXPECT_EQ(m_recorder.states, (std::vector<LoginState>{LS_LOGGED_IN_ELSEWHERE, LS_DISCONNECTING, LS_OFFLINE}));
    EXPECT_TRUE(PumpUntilServerSeesEnd());
}

// While the failure or the login elsewhere is told, the server ends the
// connection (and, after a failure, a new login begins, as a retry does):
// the client ends offline, or in the new login, never in a state it left.
TEST_F(LoginTest, WhatHappensWhileAStateIsToldStands)
{
    WaitingReader reader;
    m_login->StateChanged.Connect(&reader, &WaitingReader::OnState);

    // Logged in elsewhere: the server closes while the user reads it.
    m_login->SetUserName("ab");
    m_login->SetPassword("c");
    LoginThrough(m_server, m_client.env, *m_login);
    m_recorder.states.clear();
    // While the handler for LS_LOGGED_IN_ELSEWHERE runs, the server closes and a nested loop runs
    // until the manager is offline; the expected states leave out LS_DISCONNECTING, the step this
    // close made unneeded.
    reader.when = LS_LOGGED_IN_ELSEWHERE;
    reader.meanwhile = [&] {
        m_server.CloseConnection();
        EXPECT_TRUE(WaitingReader::ServeUntil([&] { return m_login->GetState() == LS_OFFLINE; }));
    };
    m_server.Send(LoginManager::SM_RELOGGED, "");
    ASSERT_TRUE(PumpUntil(m_client.env, [&] { return !reader.meanwhile; }));
    // One more pass after the handler returns must not move the manager out of LS_OFFLINE or give
    // it a socket again.
    m_client.env.RunPass();
    EXPECT_EQ(m_login->GetState(), LS_OFFLINE);
    EXPECT_EQ(m_recorder.states, (std::vector<LoginState>{LS_LOGGED_IN_ELSEWHERE, LS_OFFLINE}));
    EXPECT_EQ(m_login->GetServerSocket(), nullptr);

    // A refused login: the server closes, and a new login begins.
    m_recorder.states.clear();
    LoginAndRead("ab", "c");
    reader.when = LS_FAILED;
    // Inside the LS_FAILED handler the server closes, the nested loop reaches LS_OFFLINE, and a
    // new Login starts before the handler returns.
    reader.meanwhile = [&] {
        m_server.CloseConnection();
        ASSERT_TRUE(WaitingReader::ServeUntil([&] { return m_login->GetState() == LS_OFFLINE; }));
        m_login->Login();
    };
    const int seen = m_replies.count;
    m_server.Send(LoginManager::SM_LOGIN, U8(0) + Str("INVALIDPASS"));
    ASSERT_TRUE(PumpUntil(m_client.env, [&] { return m_replies.count > seen; }));
    // The list ends in the new LS_LOGGING_IN, so the failure handling that resumes after the
    // handler did not overwrite it with a later state.
    EXPECT_EQ(m_recorder.states, (std::vector<LoginState>{LS_LOGGING_IN, LS_FAILED, LS_OFFLINE, LS_LOGGING_IN}));
    ASSERT_EQ(m_login->GetState(), LS_LOGGING_IN);
    // The new login's connection is made and kept.
    ASSERT_TRUE(PumpUntil(m_client.env, [&] { return m_login->GetServerSocket() != nullptr; }));
    EXPECT_TRUE(m_server.Accept());
    std::string payload;
    EXPECT_EQ(m_server.Read(&payload), LoginManager::SM_LOGIN);
}

TEST_F(LoginTest, JustLoggedInSubscribersRunBeforeLoggedInOnesAfterTheReply)
{
    StateRecorder keyed;
    // LS_LOGGED_IN is connected first, yet LS_JUST_LOGGED_IN subscribers are called first, in the
    // order the states occur.
    m_login->KeyedStateChanged.Connect(&keyed, &StateRecorder::OnKeyed, LS_LOGGED_IN);
    m_login->KeyedStateChanged.Connect(&keyed, &StateRecorder::OnKeyed, LS_JUST_LOGGED_IN);
    m_login->SetUserName("ab");
    m_login->SetPassword("c");
    LoginThrough(m_server, m_client.env, *m_login);
    EXPECT_EQ(keyed.keyed, (std::vector<LoginState>{LS_JUST_LOGGED_IN, LS_LOGGED_IN}));
}

// ------------------------------------------------------------ login file

namespace {

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    // Truncating makes each write replace the whole file, so the loader never sees bytes from an
    // earlier case.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace

TEST_F(LoginTest, LoginFileLayoutAndOwnerOnlyAccess)
{
    const std::string path = m_client.folder.Path() + "/login.cfg";
    // An older file without the final byte, with a stored value to keep.
    WriteFile(path, U32(7) + U32(8) + Str("") + Str("old") + U32(0xDEADBEEF) + Str("xyz"));
    m_client.persistence.LoadAll();
    EXPECT_TRUE(m_login->GetConnectOnStartup());
    EXPECT_EQ(m_login->GetPassword(), "old");
    // The loaded file holds no user name, so nothing connects even with connect on start-up set.
    EXPECT_EQ(m_connects.count, 0) << "no user name: no login at start-up";

    m_login->SetConnectOnStartup(false);
    m_login->SetUserName("ab");
    m_login->SetPassword("s3cret");
    // Each setter writes the file: it now holds the new name and password, keeps the loaded
    // 0xDEADBEEF word, and ends with the byte the old file lacked.
    EXPECT_EQ(ReadFile(path), U32(0) + U32(0) + Str("ab") + Str("s3cret") + U32(0xDEADBEEF) + Str("") + U8(0));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Only the owner's read and write bits may be set.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file holds the password";
}

TEST_F(LoginTest, UnreadableLoginFileKeepsDefaultsAndALoadedOneLogsIn)
{
    const std::string path = m_client.folder.Path() + "/login.cfg";
    // The declared password length runs past the end of the file, so the load fails and the name
    // and the start-up flag keep their defaults.
    WriteFile(path, U32(0) + U32(0) + Str("ab") + "\x02"); // cut inside the password
    m_client.persistence.LoadAll();
    EXPECT_EQ(m_login->GetUserName(), "");
    EXPECT_TRUE(m_login->GetConnectOnStartup());

    WriteFile(path, U32(0) + U32(0) + Str("ab") + Str("c") + U32(0) + Str("") + U8(1));
    // Loading just the login key, with a user name and connect on start-up set, starts the login
    // at once, before any pump.
    ASSERT_TRUE(m_client.persistence.Load(LoginManager::kPersistenceKey, m_login.get()));
    EXPECT_EQ(m_login->GetState(), LS_LOGGING_IN) << "connect on start-up with a user name logs in";
    ASSERT_TRUE(PumpUntil(m_client.env, [&] { return m_login->GetServerSocket() != nullptr; }));
    ASSERT_TRUE(m_server.Accept());
    EXPECT_EQ(m_server.Read(), LoginManager::SM_LOGIN);
}

// ------------------------------------------------------- version page

namespace {

// Answers one HTTP request with a canned response and keeps the request.
class OneShotHttpServer {
public:
    // Listens before the thread starts, so Port() is valid as soon as the constructor returns; the
    // thread serves one connection and ends.
    explicit OneShotHttpServer(std::string response) : m_response(std::move(response))
    {
        m_listen = testnet::ListenAny(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~OneShotHttpServer()
    {
        m_thread.join();
        plat::net::CloseSocket(m_listen);
    }
    uint16_t Port() const { return m_port; }
    // Joins the thread so the request is complete, then puts an empty thread in its place so the
    // destructor's join still has a thread to join.
    std::string Request()
    {
        m_thread.join();
        m_thread = std::thread([] {});
        return m_request;
    }

private:
    void Serve()
    {
        // If nothing connects in time, the thread ends without accepting, and the request stays
        // empty.
        if (!sockettest::WaitReadable(m_listen))
            return;
        const int conn = plat::net::Accept(m_listen);
        if (conn < 0)
            return;
        char buffer[1024];
        // Reads until the blank line that ends the request headers has arrived, since the canned
        // response needs nothing more.
        while (m_request.find("\r\n\r\n") == std::string::npos && sockettest::WaitReadable(conn)) {
            const int n = plat::net::Recv(conn, buffer, sizeof buffer);
            if (n <= 0)
                break;
            m_request.append(buffer, static_cast<size_t>(n));
        }
        size_t done = 0;
        // Send can take part of the buffer, so the loop resumes at the first byte not yet sent.
        while (done < m_response.size()) {
            const int n = plat::net::Send(conn, m_response.data() + done, m_response.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        plat::net::CloseSocket(conn);
    }

    std::string m_response;
    std::string m_request;
    plat::net::SOCKET m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

} // namespace

TEST(VersionPage, IsFetchedAtConstructionAndReadLineByLine)
{
    struct Case {
        const char *name;
        std::string response;
        int version;
        std::string location;
        std::string changes;
        int minor;
    };
    // The page lines are the version, the download location, the change text and the minor
    // version; anything after the fourth line is not read.
    const std::string page = "157\r\nupdates.example/varn-157.exe\r\nfaster searches\r\n3\r\nignored";
    // With Content-Length 11 the body is "158\r\nhost\r\n", so changes stay empty and the minor
    // stays 0 instead of 9; the chunked body joins to "160\r\nabc"; the page is cut at the NUL;
    // "abc" gives version 0 while " 7x" still gives 7; a 404 or no HTTP response leaves every
    // default.
    const std::vector<Case> cases = {
        {"plain", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + page, 157, "updates.example/varn-157.exe",
         "faster searches", 3},
        {"with length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n158\r\nhost\r\n\r\n9trailing", 158, "host", "",
         0},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n160\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 160,
         "abc", "", 0},
        {"cut at NUL", "HTTP/1.0 200 OK\r\n\r\n161\r\nho" + std::string(1, '\0') + "st\r\nx\r\n4", 161, "ho", "", 0},
        {"not a number", "HTTP/1.0 200 OK\r\n\r\nabc\r\n\r\n\r\n 7x", 0, "", "", 7},
        {"not found", "HTTP/1.0 404 Not Found\r\n\r\n157\r\nx\r\ny\r\n3", 0, "", "", 0},
        {"garbage", "hello", 0, "", "", 0},
    };
    sockettest::PumpEnv env;
    PersistenceManager persistence("/nonexistent-folder");
    ServerMessenger messenger;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OneShotHttpServer server(c.response);
        ScopedEnv web("MARLPINE_WEB_HOST", "127.0.0.1:" + std::to_string(server.Port()));
        // A new manager per case fetches the page while being constructed, so the values are
        // checked straight after construction without pumping.
        LoginManager login;
        EXPECT_EQ(login.GetNewestVersion(), c.version);
        EXPECT_EQ(login.GetNewestVersionLocation(), c.location);
        EXPECT_EQ(login.GetNewestVersionChanges(), c.changes);
        EXPECT_EQ(login.GetNewestMinorVersion(), c.minor);
        // The request is read only after the server thread has joined, so it is complete when
        // checked.
        const std::string request = server.Request();
        EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /mrpninfo HTTP/1.0");
        EXPECT_NE(request.find("\r\nUser-Agent: MarlPine/156.1\r\n"), std::string::npos);
        EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"), std::string::npos);
    }
}

TEST(VersionPage, NoWebSiteOrNoAnswerLeavesTheDefaults)
{
    uint16_t closedPort = 0;
    plat::net::CloseSocket(testnet::ListenAny(closedPort));
    // A closed port and a host text with no host name, which ParseHttpEndpoint refuses, must both
    // leave version 0 and an empty location.
    for (const std::string &host : {std::string("127.0.0.1:") + std::to_string(closedPort), std::string(":80")}) {
        ScopedEnv web("MARLPINE_WEB_HOST", host);
        LoginManager login;
        EXPECT_EQ(login.GetNewestVersion(), 0) << host;
        EXPECT_EQ(login.GetNewestVersionLocation(), "") << host;
    }
}

TEST(HttpEndpointText, HostAndOptionalPort)
{
    HttpEndpoint endpoint;
    ASSERT_TRUE(ParseHttpEndpoint("web.example", endpoint));
    EXPECT_EQ(endpoint.host, "web.example");
    EXPECT_EQ(endpoint.port, 80);
    ASSERT_TRUE(ParseHttpEndpoint("127.0.0.1:8080", endpoint));
    EXPECT_EQ(endpoint.port, 8080);
    // An empty host, a missing or zero port, a port above 65535 and trailing non-digits are all
    // refused.
    for (const char *bad : {"", ":80", "host:", "host:0", "host:65536", "host:8a"})
        EXPECT_FALSE(ParseHttpEndpoint(bad, endpoint)) << bad;
}

TEST(InstanceMarker, IsHeldByThisProcessUntilExit)
{
    // The counter gives each run of the test in the same process its own marker name, so a
    // repeated run does not meet the lock it already holds.
    static int run = 0;
    const std::string name = "ZODUROR-test-" + std::to_string(++run);
    TempFolder runtime;
    ScopedEnv folder("XDG_RUNTIME_DIR", runtime.Path());
    EXPECT_TRUE(HoldInstanceMarker(name));
    EXPECT_TRUE(HoldInstanceMarker(name)) << "asking again changes nothing";
    const std::string path = InstanceMarkerPath(name);
    EXPECT_EQ(path, runtime.Path() + "/" + name + ".lock");
    // Another holder (another open of the file) cannot take it.
    const int other = open(path.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
}
