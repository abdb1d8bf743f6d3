// Relayed peer connections through the local central server: both
// directions, with a second user played by raw frames on its own thread.

#include "classic/network/tests/peertestsupport.h"

#include <string>
#include <thread>

using namespace peertest;

namespace {

struct RelayedRequest {
    std::string user;
    std::string type;
    uint32_t address = 0;
    uint32_t port = 0;
    uint32_t token = 0;
};

bool ParseRelayedRequest(const std::string &payload, RelayedRequest &out)
{
    size_t pos = 0;
    if (!nettest::TakeStr(payload, pos, out.user) || !nettest::TakeStr(payload, pos, out.type) ||
        payload.size() < pos + 12)
        return false;
    out.address = sockettest::ToU32(payload.substr(pos, 4));
    out.port = sockettest::ToU32(payload.substr(pos + 4, 4));
    out.token = sockettest::ToU32(payload.substr(pos + 8, 4));
    return true;
}

class PeerLocalServerTest : public PeerTest {};

TEST_F(PeerLocalServerTest, RelayedConnectionsInBothDirections)
{
    nettest::LocalServer server;
    ASSERT_NE(server.Port(), 0) << "the local server did not start";
    nettest::ScopedEnv serverPort("MARLPINE_SERVER_PORT", std::to_string(server.Port()));
    StartListening();

    // Bob announces a listening port that refuses every connection.
    nettest::RawClient bob;
    ASSERT_TRUE(bob.Connect(server.Port()));
    ASSERT_TRUE(bob.Login("bob", "bobpass"));
    bob.Send(PeerConnector::SM_SET_WAIT_PORT, U32(ClosedPort()));

    login->SetPassword("alicepass");
    login->Login();
    ASSERT_TRUE(Pump([&] { return login->GetState() == LS_LOGGED_IN; }));

    // Alice wants a "P" connection to bob: the direct way is refused, the
    // server relays the request, bob's client connects back with the token.
    RelayedRequest relayed;
    bool relayedOk = false;
    plat::net::SOCKET bobToAlice = -1;
    std::thread bobSide([&] {
        relayedOk = ParseRelayedRequest(bob.ReadUntil(PeerConnector::SM_CONNECT_TO_PEER), relayed);
        if (!relayedOk)
            return;
        bobToAlice = plat::net::CreateTcpSocket();
        if (plat::net::Connect(bobToAlice, relayed.address, static_cast<uint16_t>(relayed.port), 5000))
            sockettest::WriteAll(bobToAlice, Frame(std::string(1, '\0') + U32(relayed.token)));
    });
    StartConnect("bob", "P");
    const bool finished = Pump([&] { return !recorder.finished.empty(); });
    bobSide.join();
    Keep(bobToAlice);
    ASSERT_TRUE(finished);
    ASSERT_TRUE(relayedOk);
    EXPECT_EQ(relayed.user, "alice");
    EXPECT_EQ(relayed.type, "P");
    EXPECT_EQ(relayed.address, 2130706433u);
    EXPECT_EQ(relayed.port, static_cast<uint32_t>(peers->GetListenPort()));
    ASSERT_EQ(recorder.finished, std::vector<bool>{true});
    EXPECT_EQ(recorder.tokens[0], relayed.token);
    const RCPtr<Socket> socket = recorder.sockets[0];
    EXPECT_EQ(socket->GetAttribute("user").ToString(), "bob");
    EXPECT_EQ(socket->GetAttribute("outgoing").ToString(), "true");
    ASSERT_TRUE(socket->Write("hi", 2));
    EXPECT_EQ(sockettest::ReadBytes(bobToAlice, 2), "hi");
    ASSERT_TRUE(Pump([&] { return AllProcessesGone(); }));

    // The other way: bob cannot reach alice and has the server ask her to
    // connect to him for an "F" connection.
    uint16_t bobPort = 0;
    const plat::net::SOCKET bobListening = Keep(testnet::ListenAny(bobPort));
    bob.Send(PeerConnector::SM_SET_WAIT_PORT, U32(bobPort));
    bob.Send(PeerConnector::SM_CONNECT_TO_PEER, U32(0xABCDEF01u) + Str("alice") + Str("F"));
    ASSERT_TRUE(Pump([&] { return !recorder.accepted.empty() && AllProcessesGone(); }));
    EXPECT_EQ(recorder.accepted[0].user, "bob");
    EXPECT_EQ(recorder.accepted[0].socket->GetAttribute("type").ToString(), "F");
    EXPECT_EQ(recorder.accepted[0].socket->GetAttribute("outgoing").ToString(), "false");
    const plat::net::SOCKET aliceToBob = Keep(plat::net::Accept(bobListening));
    EXPECT_EQ(Hex(sockettest::ReadBytes(aliceToBob, 9)), "0500000000"
                                                         "01efcdab");
}

} // namespace
