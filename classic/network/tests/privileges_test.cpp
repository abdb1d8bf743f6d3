// Privileges notices: each request process is woken only by the
// acknowledgement carrying its own token and reports exactly once; a notice
// from the server marks the user privileged and is acknowledged verbatim.

#include "classic/network/userprivilegesinformer.h"
#include "classic/network/userstatusmanager.h"

#include "classic/network/tests/peertestsupport.h"

using namespace peertest;

namespace {

// The fixture gives the server messenger a loopback connection whose far end the test reads and
// writes raw, then adds a status manager and a privileges informer on top of PeerTest's world.
// Request processes come from the informer and report to Reports, which keeps each user name and
// result in the order the reports arrive. LogIn hands a login reply straight to the login manager,
// and during that login the informer already sends a request for our own name.
class Reports : public Weakable {
public:
    void OnFinished(InformUserOfPrivilegesProcess *process, bool success)
    {
        got.emplace_back(process->GetUserName(), success);
    }
    std::vector<std::pair<std::string, bool>> got;
};

class PrivilegesTest : public PeerTest {
protected:
    PrivilegesTest()
    {
        AttachServer();
        status.reset(new UserStatusManager);
        informer.reset(new UserPrivilegesInformer);
    }
    // Both go before PeerTest's destructor runs, which closes the server connection and pumps the
    // remaining calls.
    ~PrivilegesTest() override
    {
        informer.reset();
        status.reset();
    }

    void LogIn()
    {
        login->SetPassword("pw");
        login->SetState(LS_LOGGING_IN);
        // A reply built by hand: a 1 byte, a greeting string, our loopback address and the MD5 hex
        // of the password just set.
        const std::string reply = std::string(1, '\1') + Str("hi") + U32(kLoopback) + Str(Md5Hex("pw"));
        MemStream body(reply.data(), static_cast<unsigned>(reply.size()));
        login->OnLoginReply(body);
        ASSERT_TRUE(Pump([&] { return login->GetState() == LS_LOGGED_IN; }));
    }

    // The next message with this code that the client sent to the server.
    std::string NextSent(uint32_t wanted)
    {
        uint32_t code = 0;
        std::string payload;
        // The loop ends when the pump times out with nothing readable or a frame is too short;
        // messages with other codes are read and dropped.
        while (Pump([&] { return sockettest::WaitReadable(server, 0); }) && ReadServerMessage(code, payload))
            if (code == wanted)
                return payload;
        ADD_FAILURE() << "no message " << wanted;
        return std::string();
    }

    InformUserOfPrivilegesProcess *Started(const std::string &user)
    {
        InformUserOfPrivilegesProcess *process = informer->CreateProcess(user);
        process->Finished.Connect(&reports, &Reports::OnFinished);
        process->Start();
        return process;
    }

    std::unique_ptr<UserStatusManager> status;
    std::unique_ptr<UserPrivilegesInformer> informer;
    Reports reports;
};

using Report = std::pair<std::string, bool>;

TEST_F(PrivilegesTest, ProcessStartedLoggedOutFailsInsideStart)
{
    // A process started while logged out still takes a token: the counter moves from 1 to 2
    // although nothing is sent.
    EXPECT_EQ(informer->PeekNextToken(), 1u);
    Started("bob");
    EXPECT_EQ(reports.got, (std::vector<Report>{{"bob", false}}));
    EXPECT_EQ(informer->PeekNextToken(), 2u);
}

TEST_F(PrivilegesTest, AcknowledgementsWakeOnlyTheirTokenAndLogoutFailsTheRestOnce)
{
    LogIn();
    // The login itself asks for our own name, with the first token.
    EXPECT_EQ(NextSent(UserPrivilegesInformer::SM_INFORM_USER_OF_PRIVILEGES), U32(1) + Str("alice"));

    Started("bob");   // token 2
    Started("carol"); // token 3
    EXPECT_EQ(NextSent(UserPrivilegesInformer::SM_INFORM_USER_OF_PRIVILEGES), U32(2) + Str("bob"));
    EXPECT_EQ(NextSent(UserPrivilegesInformer::SM_INFORM_USER_OF_PRIVILEGES), U32(3) + Str("carol"));
    EXPECT_TRUE(reports.got.empty());

    // The acknowledgement carries token 3 followed by bytes that are ignored, so only carol's
    // process wakes and bob's keeps waiting.
    SendFromServer(UserPrivilegesInformer::SM_INFORM_USER_OF_PRIVILEGES_ACK, U32(3) + "extra");
    ASSERT_TRUE(Pump([&] { return !reports.got.empty(); }));
    EXPECT_EQ(reports.got, (std::vector<Report>{{"carol", true}}));

    login->SetState(LS_OFFLINE);
    // The logout fails bob's process right away, with no pump pass in between.
    EXPECT_EQ(reports.got, (std::vector<Report>{{"carol", true}, {"bob", false}}));
    // A late acknowledgement finds nobody waiting.
    MemStream late(U32(2).data(), 4);
    informer->OnInformUserOfPrivilegesAck(late);
    EXPECT_EQ(reports.got.size(), 2u);
}

TEST_F(PrivilegesTest, NoticeFromTheServerMarksTheUserAndIsAcknowledged)
{
    struct Case {
        const char *what;
        std::string body;
        std::string user;
    };
    // The length prefix claims 0x20001 (131073) bytes of name, over the limit, so the name is read
    // as empty.
    const std::string tooLong = U32(0x20001) + std::string(0x20001, 'z');
    const Case cases[] = {
        {"a named user", U32(9) + Str("dave"), "dave"},
        {"bytes after the name are not read", U32(10) + Str("erin") + "junk", "erin"},
        {"a name over the limit is taken as empty", U32(11) + tooLong, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SendFromServer(UserPrivilegesInformer::SM_INFORM_USER_OF_PRIVILEGES, c.body);
        // The acknowledgement repeats the notice's four-byte token and then the name as it was
        // read.
        EXPECT_EQ(NextSent(UserPrivilegesInformer::SM_INFORM_USER_OF_PRIVILEGES_ACK),
                  c.body.substr(0, 4) + Str(c.user));
        EXPECT_TRUE(status->IsPrivileged(c.user));
    }
}

} // namespace
