// The peer message layer: every send request completes exactly once, with
// the connection's result or with false when no connection could carry it;
// messages are written in order, dispatched by code, and a closed connection
// never stays in the table.

#include "classic/network/peerproxy.h"

#include "classic/network/tests/peertestsupport.h"

#include <map>

using namespace peertest;
using sockettest::ReadFrame;
using sockettest::WriteAll;

namespace {

class Completions : public Weakable {
public:
    void OnDone(uint32_t id, bool sent) { results[id].push_back(sent); }
    // Every id completed exactly once with the expected result.
    void ExpectOnce(const std::vector<uint32_t> &ids, bool sent)
    {
        for (uint32_t id : ids) {
            SCOPED_TRACE(id);
            ASSERT_EQ(results[id].size(), 1u);
            EXPECT_EQ(results[id][0], sent);
        }
    }
    bool AllDone(const std::vector<uint32_t> &ids)
    {
        for (uint32_t id : ids)
            if (results[id].empty())
                return false;
        return true;
    }
    std::map<uint32_t, std::vector<bool>> results;
};

class Receiver : public Weakable {
public:
    void OnMessage(std::string user, MemStream &body)
    {
        std::string bytes(body.GetRemaining(), '\0');
        if (!bytes.empty())
            body.Read(&bytes[0], static_cast<unsigned>(bytes.size()));
        received.emplace_back(user, bytes);
    }
    std::vector<std::pair<std::string, std::string>> received;
};

MemStream Body(const std::string &bytes)
{
    return MemStream(bytes.data(), static_cast<unsigned>(bytes.size()));
}

std::string PeerInit(const std::string &user, const std::string &type)
{
    return Frame(std::string(1, '\1') + Str(user) + Str(type) + U32(0));
}

class PeerProxyTest : public PeerTest {
protected:
    PeerProxyTest() { proxy.reset(new PeerProxy); }
    ~PeerProxyTest() override
    {
        proxy.reset();
        // Connections own themselves: close those still open so that they
        // are freed before the pump goes.
        const std::set<MessageSocket *> open = MessageSocket::GetRegistry();
        for (MessageSocket *socket : open)
            if (socket != messenger->GetSocket())
                socket->Close();
        env.RunPass();
    }

    uint32_t Send(const std::string &user, int code, const std::string &body)
    {
        return proxy->SendToUser.Start(user, code, Body(body), &completions, &Completions::OnDone, 7);
    }

    // A peer connects to our listening port as `user` with a "P" init; the
    // proxy holds the connection once this returns.
    plat::net::SOCKET IncomingPeer(const std::string &user)
    {
        const plat::net::SOCKET peer = ConnectToListener();
        WriteAll(peer, PeerInit(user, "P"));
        EXPECT_TRUE(Pump([&] { return proxy->GetConnection(user) != nullptr; }));
        return peer;
    }

    std::unique_ptr<PeerProxy> proxy;
    Completions completions;
};

TEST_F(PeerProxyTest, MessagesToAnUnreachableUserFailOnceAndALaterSendTriesAgain)
{
    // No address is known and no server connection exists: every attempt
    // fails at its address request.
    std::vector<uint32_t> ids{Send("bob", 15, "a"), Send("bob", 16, "b"), Send("bob", 4, "")};
    EXPECT_EQ(proxy->GetQueuedCount("bob"), 3u);
    ASSERT_TRUE(Pump([&] { return completions.AllDone(ids); }));
    EXPECT_EQ(proxy->GetQueuedCount("bob"), 0u);
    EXPECT_FALSE(proxy->IsConnecting("bob"));
    EXPECT_EQ(proxy->SendToUser.GetPendingCount(), 0u);

    // The later attempt's work is posted behind whatever the earlier ones
    // left: once it has completed, a second completion would have come.
    const uint32_t later = Send("bob", 15, "again");
    ASSERT_TRUE(Pump([&] { return completions.AllDone({later}); }));
    completions.ExpectOnce(ids, false);
    completions.ExpectOnce({later}, false);
    EXPECT_FALSE(proxy->IsConnecting("bob"));
}

// Messages for users without a connection wait while one is made: what
// they hold is bounded for each user and for all, and a send past either
// bound fails at once. The bodies share one buffer here, as the answers of
// one shared-file list do; each send still counts whole.
TEST_F(PeerProxyTest, MessagesWaitingForAConnectionAreBoundedPerUserAndInAll)
{
    const MemStream body = Body(std::string(1u << 20, 'l'));
    const uint64_t cost = body.GetSize() + PeerProxy::kQueuedMessageCost;
    const size_t fitOneUser = size_t(PeerProxy::kMaxQueuedBytesPerUser / cost);
    const size_t fitAll = size_t(PeerProxy::kMaxQueuedBytes / cost);
    std::vector<uint32_t> waiting, refused;
    size_t queuedInAll = 0;
    for (int user = 0; user < 6; ++user) {
        const std::string name = "left" + std::to_string(user);
        for (size_t i = 0; i < fitOneUser + 10; ++i) {
            const uint32_t id = proxy->SendToUser.Start(name, 5, body, &completions, &Completions::OnDone, 7);
            const bool fits = i < fitOneUser && queuedInAll < fitAll;
            (fits ? waiting : refused).push_back(id);
            queuedInAll += fits ? 1 : 0;
        }
        EXPECT_LE(proxy->GetQueuedBytes(name), PeerProxy::kMaxQueuedBytesPerUser) << name;
    }
    // Refused at once, before any attempt to connect has run.
    completions.ExpectOnce(refused, false);
    for (uint32_t id : waiting)
        EXPECT_TRUE(completions.results[id].empty()) << id;
    EXPECT_EQ(proxy->GetQueuedBytes(), queuedInAll * cost);
    EXPECT_LE(proxy->GetQueuedBytes(), PeerProxy::kMaxQueuedBytes);

    // The attempts fail (no address is known): what waited is let go, and
    // a user's next message waits again.
    ASSERT_TRUE(Pump([&] { return completions.AllDone(waiting); }));
    completions.ExpectOnce(waiting, false);
    EXPECT_EQ(proxy->GetQueuedBytes(), 0u);
    const uint32_t later = Send("left0", 15, "again");
    EXPECT_EQ(proxy->GetQueuedCount("left0"), 1u);
    ASSERT_TRUE(Pump([&] { return completions.AllDone({later}); }));
}

TEST_F(PeerProxyTest, QueuedMessagesAreWrittenInOrderOverOneNewConnection)
{
    uint16_t port = 0;
    const plat::net::SOCKET listening = Keep(testnet::ListenAny(port));
    addresses->SetAddress("bob", kLoopback, port);

    std::vector<uint32_t> ids{Send("bob", 15, "one"), Send("bob", 16, "two"), Send("bob", 9, "three")};
    plat::net::SOCKET peer = -1;
    ASSERT_TRUE(Pump([&] {
        if (peer < 0 && sockettest::WaitReadable(listening, 0))
            peer = Keep(plat::net::Accept(listening));
        return completions.AllDone(ids);
    }));
    completions.ExpectOnce(ids, true);
    EXPECT_EQ(ReadFrame(peer), std::string(1, '\1') + Str("alice") + Str("P") + U32(0));
    EXPECT_EQ(ReadFrame(peer), U32(15) + "one");
    EXPECT_EQ(ReadFrame(peer), U32(16) + "two");
    EXPECT_EQ(ReadFrame(peer), U32(9) + "three");
    EXPECT_NE(proxy->GetConnection("bob"), nullptr);
    // No second connection was opened.
    EXPECT_FALSE(sockettest::WaitReadable(listening, 0));
}

TEST_F(PeerProxyTest, IncomingConnectionCarriesMessagesBothWays)
{
    peers->Start();
    Receiver receiver;
    proxy->MessageReceived.Connect(&receiver, &Receiver::OnMessage, 16);
    const plat::net::SOCKET peer = IncomingPeer("carol");

    // Handed to the incoming connection at once: no attempt of our own.
    const uint32_t id = Send("carol", 15, "hello");
    EXPECT_FALSE(proxy->IsConnecting("carol"));
    EXPECT_EQ(ReadFrame(peer), U32(15) + "hello");
    ASSERT_TRUE(Pump([&] { return completions.AllDone({id}); }));
    completions.ExpectOnce({id}, true);

    // Dispatch by code: 16 reaches the subscriber (also with an empty
    // body), 99 nobody; a message too short for its code drops the entry
    // but the connection still delivers.
    WriteAll(peer,
             Frame(U32(16) + "reply") + Frame(U32(99) + "x") + Frame(U32(16)) + Frame("ab") + Frame(U32(16) + "later"));
    // The peer's last message arrives after all the others were handled.
    ASSERT_TRUE(Pump([&] { return !receiver.received.empty() && receiver.received.back().second == "later"; }));
    using Got = std::pair<std::string, std::string>;
    EXPECT_EQ(receiver.received, (std::vector<Got>{{"carol", "reply"}, {"carol", ""}, {"carol", "later"}}));
    EXPECT_EQ(proxy->GetConnection("carol"), nullptr);
}

TEST_F(PeerProxyTest, DestroyingTheProxyClosesItsConnectionsSoTheyAreFreed)
{
    peers->Start();
    const plat::net::SOCKET peer = IncomingPeer("carol");
    MessageSocket *connection = proxy->GetConnection("carol");
    ASSERT_NE(connection, nullptr);
    proxy.reset();
    // The connection goes, and the peer sees the end of the stream.
    ASSERT_TRUE(Pump([&] { return MessageSocket::GetRegistry().count(connection) == 0; }));
    EXPECT_TRUE(sockettest::ReadFrame(peer).empty());
}

TEST_F(PeerProxyTest, ConnectionClosedDuringTheFlushFailsTheRestOnceAndLeavesTheTable)
{
    std::vector<uint32_t> ids{Send("bob", 15, "one"), Send("bob", 16, "two"), Send("bob", 17, "three")};
    testnet::Pair pair = testnet::Connected();
    Keep(pair.far);
    auto *connection = new MessageSocket(new SocketHandle(pair.near));
    (*connection)["user"] = "bob";
    // The first write finds the socket gone, fails and closes the
    // connection in the middle of the flush.
    connection->GetSocketHandle()->CloseSocket();
    proxy->FlushQueuedSends("bob", connection, WeakRef(connection));
    completions.ExpectOnce(ids, false);
    EXPECT_EQ(proxy->GetQueuedCount("bob"), 0u);
    EXPECT_EQ(proxy->GetConnection("bob"), nullptr);
    // The posted attempts run in this pass and find nothing left to send.
    RunPostedAndDueCalls();
    completions.ExpectOnce(ids, false);
    EXPECT_FALSE(proxy->IsConnecting("bob"));
    EXPECT_TRUE(MessageSocket::GetRegistry().empty());
}

TEST_F(PeerProxyTest, IdleCloseLetsTheWriteInFlightFinish)
{
    peers->Start();
    const plat::net::SOCKET peer = IncomingPeer("carol");
    MessageSocket *connection = proxy->GetConnection("carol");
    EXPECT_EQ(connection->GetInactivityTimeout(), PeerProxy::kInactivitySeconds);

    // A large reply the peer does not read yet, then the idle check runs.
    const std::string big = sockettest::Pattern(4 * 1024 * 1024);
    const uint32_t id = Send("carol", 5, big);
    clock.Advance(200000);
    ASSERT_TRUE(Pump([&] { return proxy->GetConnection("carol") == nullptr; }));
    EXPECT_TRUE(completions.results[id].empty());

    std::string frame;
    std::thread reader([&] { frame = ReadFrame(peer); });
    ASSERT_TRUE(Pump([&] { return completions.AllDone({id}); }));
    reader.join();
    completions.ExpectOnce({id}, true);
    EXPECT_TRUE(frame == U32(5) + big);
}

} // namespace
