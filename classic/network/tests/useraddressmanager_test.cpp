/*
 * Tests the user-address cache and the GetAddressProcess requests that fill it, using a fake tick
 * clock, a pump environment and a connected socket pair in which the test plays the server. A test
 * can hand the messenger one end of the pair through ConnectServer and start requests whose
 * Finished signal feeds a Waiter. It then reads the frames the client wrote from the far end,
 * writes replies back and pumps until the waiters or the store recorder see the outcome. Replies
 * can also be fed straight to OnPeerAddress through a MemStream, with no socket at all.
 */
#include "classic/network/useraddressmanager.h"

#include "classic/core/messagesocket.h"
#include "classic/core/servermessenger.h"
#include "classic/core/sockethandle.h"

#include "classic/network/tests/networktestsupport.h"
#include "classic/platform/tick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sockettest;

namespace {

using nettest::Str;

// The same layout ReadRequest parses on requests: code 3 first, then the Str name field, then
// address and port as 32-bit words.
std::string AddressReply(const std::string &user, uint32_t address, uint32_t port)
{
    return U32(3) + Str(user) + U32(address) + U32(port);
}

// Keeps one entry per Finished callback in each vector, so results[i] and pairs[i] always belong
// to the same finish.
class Waiter : public Weakable {
public:
    void OnFinished(bool success, Process *process)
    {
        results.push_back(success);
        // The cast holds only because StartRequest connects this handler to GetAddressProcess
        // signals and nothing else.
        auto *request = static_cast<GetAddressProcess *>(process);
        pairs.push_back(request->GetResult());
    }
    std::vector<bool> results;
    std::vector<UserAddress> pairs;
};

// stored gets the manager-wide AddressStored events with the name; keyed gets only the
// UserAddressStored events connected for one user, which carry no name.
class StoreRecorder : public Weakable {
public:
    void OnStored(std::string user, UserAddress pair) { stored.emplace_back(user, pair); }
    void OnUserStored(UserAddress pair) { keyed.push_back(pair); }
    std::vector<std::pair<std::string, UserAddress>> stored;
    std::vector<UserAddress> keyed;
};

class UserAddressTest : public ::testing::Test {
protected:
    UserAddressTest() : m_clockScope(&m_clock)
    {
        m_manager.AddressStored.Connect(&m_recorder, &StoreRecorder::OnStored);
    }
    ~UserAddressTest() override
    {
        testnet::Close(m_pair);
        nettest::CloseAllMessageSockets(m_env);
    }

    // Gives the messenger a server connection; the test plays the server.
    void ConnectServer()
    {
        m_pair = testnet::Connected();
        m_socket = new MessageSocket(new SocketHandle(m_pair.near));
        // The SocketHandle now holds the descriptor; clearing near keeps testnet::Close in the
        // destructor from closing it a second time.
        m_pair.near = -1;
        m_messenger.SetSocket(m_socket);
    }

    RCPtr<GetAddressProcess> StartRequest(const std::string &user, Waiter &waiter)
    {
        RCPtr<GetAddressProcess> request = m_manager.GetAddress(user);
        // Connecting before Start matters: a cached or unsendable request finishes inside Start,
        // so a later connection would miss its only callback.
        request->Finished.Connect(&waiter, &Waiter::OnFinished);
        request->Start();
        return request;
    }

    // The next request the server received: the user name asked about.
    std::string ReadRequest()
    {
        const std::string body = ReadFrame(m_pair.far);
        // Anything shorter than the code and length words, or with another code, comes back as a
        // marker string, so the test fails on the comparison instead of reading past the body.
        if (body.size() < 8 || ToU32(body.substr(0, 4)) != 3)
            return "<bad request>";
        return body.substr(8, ToU32(body.substr(4, 4)));
    }

    // Declared before m_clockScope, so the clock exists when the scope takes its address; the time
    // starts at 1000 ticks.
    plat::FakeTickClock m_clock{1000};
    plat::ScopedTickClock m_clockScope;
    PumpEnv m_env;
    ServerMessenger m_messenger;
    UserAddressManager m_manager;
    StoreRecorder m_recorder;
    testnet::Pair m_pair;
    MessageSocket *m_socket = nullptr;
};

} // namespace

TEST_F(UserAddressTest, CachedOrUnsendableRequestsFinishInsideStart)
{
    // A cached pair of 0 and 0 still counts as a hit, so the request for "zero" succeeds without
    // asking.
    m_manager.SetAddress("cached", 0x0A000001, 2234);
    m_manager.SetAddress("zero", 0, 0); // an offline user: cached like any other
    struct Case {
        const char *user;
        bool success;
        UserAddress pair;
        const char *state;
    };
    const Case cases[] = {
        {"cached", true, {0x0A000001, 2234}, "Success"},
        {"zero", true, {0, 0}, "Success"},
        {"unknown", false, {0, 0}, "Failure"}, // no server connection
    };
    for (const Case &c : cases) {
        Waiter waiter;
        RCPtr<GetAddressProcess> request = StartRequest(c.user, waiter);
        ASSERT_EQ(waiter.results.size(), 1u) << c.user;
        EXPECT_EQ(waiter.results[0], c.success) << c.user;
        EXPECT_EQ(request->GetResult(), c.pair) << c.user;
        EXPECT_EQ(request->GetState(), c.state) << c.user;
    }
}

TEST_F(UserAddressTest, OneReplyCompletesEveryRequestWaitingForTheUser)
{
    ConnectServer();
    Waiter first, second, other;
    RCPtr<GetAddressProcess> a = StartRequest("alice", first);
    RCPtr<GetAddressProcess> b = StartRequest("alice", second);
    RCPtr<GetAddressProcess> c = StartRequest("bob", other);
    EXPECT_EQ(a->GetState(), "AwaitingAddress");
    EXPECT_EQ(ReadRequest(), "alice");
    // Both alice requests are still completed by the single reply below.
    EXPECT_EQ(ReadRequest(), "alice") << "requests are not shared: each asks the server";
    EXPECT_EQ(ReadRequest(), "bob");

    WriteAll(m_pair.far, Frame(AddressReply("alice", 0x7F000001, 2240)));
    ASSERT_TRUE(nettest::PumpUntil(m_env, [&] { return second.results.size() == 1; }));
    EXPECT_EQ(first.results, std::vector<bool>{true});
    EXPECT_EQ(first.pairs[0], UserAddress(0x7F000001, 2240));
    EXPECT_EQ(second.pairs[0], UserAddress(0x7F000001, 2240));
    EXPECT_TRUE(other.results.empty()) << "another user's reply completes nothing";

    // A second, different reply refreshes the cache only.
    WriteAll(m_pair.far, Frame(AddressReply("alice", 0x7F000001, 5000)));
    // stored reaches 2 because the first alice reply was stored as well; the new port replaces the
    // cache, but finished requests keep their result.
    ASSERT_TRUE(nettest::PumpUntil(m_env, [&] { return m_recorder.stored.size() == 2; }));
    EXPECT_EQ(first.results.size(), 1u);
    EXPECT_EQ(a->GetResult(), UserAddress(0x7F000001, 2240));
    UserAddress cached;
    ASSERT_TRUE(m_manager.LookupAddress("alice", cached));
    EXPECT_EQ(cached, UserAddress(0x7F000001, 5000));

    // Now the cache answers without asking.
    Waiter later;
    StartRequest("alice", later);
    EXPECT_EQ(later.pairs, std::vector<UserAddress>{UserAddress(0x7F000001, 5000)});
}

TEST_F(UserAddressTest, RequestTimesOutAfterThirtySecondsAndALateReplyIsOnlyCached)
{
    ConnectServer();
    Waiter waiter;
    RCPtr<GetAddressProcess> request = StartRequest("carol", waiter);
    EXPECT_EQ(ReadRequest(), "carol");

    // One tick short of the timeout leaves the request waiting; two more ticks put it one past the
    // limit, where the pass fails it.
    m_clock.Advance(UserAddressManager::kAddressTimeoutMs - 1);
    m_env.RunPass();
    EXPECT_TRUE(waiter.results.empty()) << "still within the 30 s";
    m_clock.Advance(2);
    m_env.RunPass();
    EXPECT_EQ(waiter.results, std::vector<bool>{false});
    EXPECT_EQ(request->GetState(), "Failure");

    // Skips the 4-byte code and takes the 17 bytes after it: the 4+5-byte field for "carol", then
    // the address and port.
    MemStream late(AddressReply("carol", 0x01020304, 99).data() + 4, 4 + 5 + 8);
    m_manager.OnPeerAddress(late);
    EXPECT_EQ(waiter.results.size(), 1u);
    EXPECT_EQ(request->GetState(), "Failure");
    UserAddress cached;
    EXPECT_TRUE(m_manager.LookupAddress("carol", cached));
}

TEST_F(UserAddressTest, SetAddressFiresOnlyOnChangeAndForgetMakesTheNextRequestAsk)
{
    StoreRecorder keyed;
    m_manager.UserAddressStored.Connect(&keyed, &StoreRecorder::OnUserStored, std::string("dave"));
    // Of the four calls, the 100 and 101 pairs for "dave" reach the keyed recorder, and "Dave" is
    // a separate entry, which gives 3 AddressStored events in all.
    m_manager.SetAddress("dave", 0x0A000002, 100);
    m_manager.SetAddress("dave", 0x0A000002, 100); // same pair: nothing
    m_manager.SetAddress("dave", 0x0A000002, 101); // new port only
    m_manager.SetAddress("Dave", 0x0A000002, 101); // names are case-sensitive
    EXPECT_EQ(keyed.keyed, (std::vector<UserAddress>{{0x0A000002, 100}, {0x0A000002, 101}}));
    EXPECT_EQ(m_recorder.stored.size(), 3u);

    ConnectServer();
    m_manager.ForgetAddress("dave");
    Waiter waiter;
    RCPtr<GetAddressProcess> request = StartRequest("dave", waiter);
    EXPECT_EQ(request->GetState(), "AwaitingAddress");
    EXPECT_EQ(ReadRequest(), "dave");
    // SetAddress finishes a request still awaiting the server, with no reply on the wire.
    m_manager.SetAddress("dave", 0x0A000003, 7); // a component learned it meanwhile
    EXPECT_EQ(waiter.pairs, std::vector<UserAddress>{UserAddress(0x0A000003, 7)});
}

TEST_F(UserAddressTest, FindUserByIpTakesTheFirstNameByteOrder)
{
    m_manager.SetAddress("zed", 0x0A0A0A0A, 1);
    // "Zed" wins because 'Z' (0x5A) comes before 'z' (0x7A) in byte order.
    m_manager.SetAddress("Zed", 0x0A0A0A0A, 2); // 'Z' sorts before 'z'
    m_manager.SetAddress("amy", 0x0B0B0B0B, 3);
    EXPECT_EQ(m_manager.FindUserByIp(0x0A0A0A0A), "Zed");
    EXPECT_EQ(m_manager.FindUserByIp(0x0B0B0B0B), "amy");
    EXPECT_EQ(m_manager.FindUserByIp(0x0C0C0C0C), "");
}

TEST_F(UserAddressTest, MalformedRepliesAreDroppedAndUnchangedRepliesStillFire)
{
    // A name of 0x20000 bytes is accepted, while the 0x20001-byte case below is dropped.
    const std::string longName(0x20000, 'n');
    struct Case {
        std::string body; // after the code
        bool stored;
    };
    const Case cases[] = {
        {Str("eve") + U32(0x01010101) + U32(10), true},
        {Str("eve") + U32(0x01010101) + U32(10) + "trailing", true}, // unchanged: fires again
        {Str("eve") + U32(0x01010101), false},                       // no port
        {Str("eve") + U32(0x01010101) + "\x01\x02", false},          // short port
        {U32(0x20001) + std::string(0x20001, 'x') + U32(1) + U32(2), false},
        {Str(longName) + U32(0x02020202) + U32(20), true}, // exactly the limit
    };
    size_t expectedFires = 0;
    for (const Case &c : cases) {
        // Each body starts after the code word, as OnPeerAddress expects.
        MemStream body(c.body.data(), static_cast<unsigned>(c.body.size()));
        m_manager.OnPeerAddress(body);
        expectedFires += c.stored ? 1 : 0;
        EXPECT_EQ(m_recorder.stored.size(), expectedFires) << c.body.size();
    }
    UserAddress cached;
    EXPECT_TRUE(m_manager.LookupAddress(longName, cached));
    EXPECT_EQ(cached, UserAddress(0x02020202, 20));
}
