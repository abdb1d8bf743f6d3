// Outgoing peer connections (direct, then relayed through the server) and
// the connections made at the server's request.

#include "classic/network/tests/peertestsupport.h"

#include <set>

using namespace peertest;
using sockettest::ReadBytes;
using sockettest::ReadFrame;
using sockettest::WriteAll;

namespace {

class PeerConnectTest : public PeerTest {
protected:
    // Expects the client's relayed request for the user and type; returns
    // its token.
    uint32_t ExpectRelayedRequest(const std::string &user, const std::string &type)
    {
        uint32_t code = 0;
        std::string payload;
        EXPECT_TRUE(ReadServerMessage(code, payload));
        EXPECT_EQ(code, PeerConnector::SM_CONNECT_TO_PEER);
        EXPECT_EQ(payload.size(), 4 + 4 + user.size() + 4 + type.size());
        EXPECT_EQ(payload.substr(4), Str(user) + Str(type));
        return sockettest::ToU32(payload.substr(0, 4));
    }

    bool Finished() { return !recorder.finished.empty(); }
};

// The peer init of the Qt client for user "alice", type "P": length 19,
// code 1, "alice", "P", token 0.
const char kAlicePeerInitHex[] = "130000000105000000616c696365010000005000000000";

TEST_F(PeerConnectTest, DirectConnectionSendsThePeerInitByteForByte)
{
    StartListening();
    uint16_t port = 0;
    const plat::net::SOCKET listening = Keep(testnet::ListenAny(port));
    addresses->SetAddress("bob", kLoopback, port);

    StartConnect("bob", "P");
    ASSERT_TRUE(Pump([&] { return Finished(); }));
    ASSERT_EQ(recorder.finished, std::vector<bool>{true});
    EXPECT_EQ(recorder.tokens[0], 0u) << "no relayed request";

    const plat::net::SOCKET peer = Keep(plat::net::Accept(listening));
    ASSERT_NE(peer, plat::net::INVALID_SOCKET);
    EXPECT_EQ(Hex(ReadBytes(peer, 23)), kAlicePeerInitHex);

    const RCPtr<Socket> &socket = recorder.sockets[0];
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->GetAttribute("user").ToString(), "bob");
    EXPECT_EQ(socket->GetAttribute("type").ToString(), "P");
    EXPECT_EQ(socket->GetAttribute("outgoing").ToString(), "true");
    ASSERT_TRUE(socket->Write("hi", 2));
    EXPECT_EQ(ReadBytes(peer, 2), "hi");
    EXPECT_TRUE(AllProcessesGone());
}

TEST_F(PeerConnectTest, RefusedDirectConnectionGoesThroughTheServer)
{
    StartListening();
    AttachServer();
    addresses->SetAddress("bob", kLoopback, ClosedPort());

    StartConnect("bob", "F");
    const uint32_t token = ExpectRelayedRequest("bob", "F");
    UserAddress cached;
    EXPECT_FALSE(addresses->LookupAddress("bob", cached)) << "a refused address is forgotten";

    // Bob's client connects back with the token.
    const plat::net::SOCKET bob = ConnectToListener();
    WriteAll(bob, Frame(std::string(1, '\0') + U32(token)));
    ASSERT_TRUE(Pump([&] { return Finished() && AllProcessesGone(); }));
    ASSERT_EQ(recorder.finished, std::vector<bool>{true});
    EXPECT_EQ(recorder.tokens[0], token);
    const RCPtr<Socket> &socket = recorder.sockets[0];
    EXPECT_EQ(socket->GetAttribute("user").ToString(), "bob");
    EXPECT_EQ(socket->GetAttribute("type").ToString(), "F");
    EXPECT_EQ(socket->GetAttribute("outgoing").ToString(), "true");
    ASSERT_TRUE(socket->Write("z", 1));
    EXPECT_EQ(ReadBytes(bob, 1), "z");
}

// A token a stranger could work out from one it saw (the next of a
// counter, the tick count) would let anyone who reaches our port answer a
// pending request: every request draws its own.
TEST_F(PeerConnectTest, RelayedTokensAreDrawnAtRandom)
{
    StartListening();
    AttachServer();
    const int kRequests = 8;
    std::vector<std::string> users;
    for (int i = 0; i < kRequests; ++i) {
        users.push_back("user" + std::to_string(i));
        addresses->SetAddress(users.back(), 0, 0); // no listening port: relayed at once
        StartConnect(users.back(), "P");
    }
    std::vector<uint32_t> tokens;
    for (const std::string &user : users)
        tokens.push_back(ExpectRelayedRequest(user, "P"));
    int steps = 0;
    for (int i = 1; i < kRequests; ++i)
        steps += tokens[i] - tokens[i - 1] == 1u ? 1 : 0;
    EXPECT_LT(steps, 2) << "tokens follow one another";
    EXPECT_EQ(std::set<uint32_t>(tokens.begin(), tokens.end()).size(), size_t(kRequests));

    // The server's failure reports end each wait at once.
    for (int i = 0; i < kRequests; ++i)
        SendFromServer(PeerConnector::SE_CANT_CONNECT_TO_PEER, U32(tokens[i]) + Str(users[i]));
    ASSERT_TRUE(Pump([&] { return recorder.finished.size() == size_t(kRequests); }));
    EXPECT_EQ(recorder.finished, std::vector<bool>(kRequests, false));
    EXPECT_TRUE(AllProcessesGone());
}

constexpr uint32_t HostOrderIpv4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

// Where the server named the user's address, a connection that carries the
// token but comes from another public address is not the user's; one from
// the local network may be: a user behind the same router as us reaches us
// from there, not from the address the server knows.
TEST(PeerAnswerAddressTest, AnswerIsTheUsersFromItsGivenAddressOrTheLocalNetwork)
{
    const uint32_t given = HostOrderIpv4(198, 51, 100, 7);
    const struct {
        uint32_t from;
        uint32_t given;
        bool mayBeUsers;
    } cases[] = {
        {HostOrderIpv4(198, 51, 100, 7), 0, true},
        {HostOrderIpv4(198, 51, 100, 7), given, true},
        {HostOrderIpv4(198, 51, 100, 8), given, false},
        {HostOrderIpv4(203, 0, 113, 9), HostOrderIpv4(10, 0, 0, 1), false},
        {HostOrderIpv4(10, 0, 0, 1), given, true},
        {HostOrderIpv4(10, 255, 255, 255), given, true},
        {HostOrderIpv4(9, 255, 255, 255), given, false},
        {HostOrderIpv4(11, 0, 0, 0), given, false},
        {HostOrderIpv4(172, 16, 0, 1), given, true},
        {HostOrderIpv4(172, 31, 255, 255), given, true},
        {HostOrderIpv4(172, 15, 255, 255), given, false},
        {HostOrderIpv4(172, 32, 0, 0), given, false},
        {HostOrderIpv4(192, 168, 1, 20), given, true},
        {HostOrderIpv4(192, 167, 255, 255), given, false},
        {HostOrderIpv4(192, 169, 0, 0), given, false},
        {HostOrderIpv4(127, 0, 0, 1), given, true},
        {HostOrderIpv4(127, 255, 255, 254), given, true},
        {HostOrderIpv4(128, 0, 0, 1), given, false},
        {HostOrderIpv4(169, 254, 3, 4), given, true},
        {HostOrderIpv4(169, 253, 255, 255), given, false},
        {HostOrderIpv4(169, 255, 0, 0), given, false},
        {HostOrderIpv4(100, 64, 0, 1), given, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PeerConnectProcess::MayBeUsersAnswer(c.from, c.given), c.mayBeUsers)
            << std::hex << c.from << " for " << c.given;
}

// The user behind our own router: the server gave a public address, the
// connection comes from the local network with the token, and is taken.
TEST_F(PeerConnectTest, ARelayedConnectionFromTheLocalNetworkIsTaken)
{
    StartListening();
    AttachServer();
    addresses->SetAddress("bob", HostOrderIpv4(198, 51, 100, 7), 0); // known address, no listening port
    StartConnect("bob", "P");
    const uint32_t token = ExpectRelayedRequest("bob", "P");

    const plat::net::SOCKET bob = Keep(plat::net::CreateTcpSocket());
    ASSERT_TRUE(plat::net::Bind(bob, kLoopback + 1, 0)); // from 127.0.0.2
    ASSERT_TRUE(plat::net::Connect(bob, kLoopback, static_cast<uint16_t>(peers->GetListenPort()), 5000));
    WriteAll(bob, Frame(std::string(1, '\0') + U32(token)));
    ASSERT_TRUE(Pump([&] { return Finished() && AllProcessesGone(); }));
    ASSERT_EQ(recorder.finished, std::vector<bool>{true});
    ASSERT_TRUE(recorder.sockets[0]->Write("b", 1));
    EXPECT_EQ(ReadBytes(bob, 1), "b");
}

TEST_F(PeerConnectTest, RelayedWaitEndsOnlyForItsOwnToken)
{
    StartListening();
    AttachServer();
    addresses->SetAddress("bob", 0, 0);
    StartConnect("bob", "P");
    const uint32_t token = ExpectRelayedRequest("bob", "P");

    SendFromServer(PeerConnector::SE_CANT_CONNECT_TO_PEER, U32(token + 1) + Str("bob"));
    SendFromServer(PeerConnector::SE_CANT_CONNECT_TO_PEER, std::string(3, '\0')); // too short for a token
    // A stranger answers with another token: not taken, and closed.
    const plat::net::SOCKET stranger = ConnectToListener();
    WriteAll(stranger, Frame(std::string(1, '\0') + U32(token + 1)));
    ASSERT_TRUE(Pump([&] { return PeerClosed(stranger) && peers->GetAcceptProcesses().empty(); }));
    // The two failure reports have been handled once the server's marker is.
    ThroughServerMarker();
    EXPECT_FALSE(Finished());
    EXPECT_EQ(peers->GetConnectProcesses().size(), 1u);
    EXPECT_EQ(peers->Dump(), "PeerConnector:\n\n"
                             "IndirectConnectionFailed.subscriber_count () = 1\n"
                             "IndirectConnectionAccepted.subscriber_count () = 1\n"
                             "ConnectionAccepted.subscriber_count () = 3\n");

    SendFromServer(PeerConnector::SE_CANT_CONNECT_TO_PEER, U32(token) + Str("bob"));
    ASSERT_TRUE(Pump([&] { return Finished(); }));
    EXPECT_EQ(recorder.finished, std::vector<bool>{false});
    // The ended wait leaves no subscription behind.
    EXPECT_NE(peers->Dump().find("IndirectConnectionAccepted.subscriber_count () = 0\n"), std::string::npos);
}

TEST_F(PeerConnectTest, RelayedWaitTimesOutAndALateConnectionIsNotTaken)
{
    StartListening();
    AttachServer();
    addresses->SetAddress("bob", 0, 0);
    StartConnect("bob", "P");
    const uint32_t token = ExpectRelayedRequest("bob", "P");
    ASSERT_EQ(peers->GetConnectProcesses().size(), 1u);
    EXPECT_EQ((*peers->GetConnectProcesses().begin())->GetState(), "AwaitIndirectConnect");

    // The time-out is a timed call: when due, it runs in this pass.
    clock.Advance(PeerConnectProcess::kIndirectTimeoutMs);
    RunPostedAndDueCalls();
    EXPECT_FALSE(Finished()) << "not yet due";
    clock.Advance(1);
    ASSERT_TRUE(Pump([&] { return Finished(); }));
    EXPECT_EQ(recorder.finished, std::vector<bool>{false});
    EXPECT_TRUE(AllProcessesGone());

    const plat::net::SOCKET late = ConnectToListener();
    WriteAll(late, Frame(std::string(1, '\0') + U32(token)));
    ASSERT_TRUE(Pump([&] { return PeerClosed(late) && peers->GetAcceptProcesses().empty(); }));
    EXPECT_EQ(recorder.finished.size(), 1u);
}

TEST_F(PeerConnectTest, WithoutAListeningPortNothingGoesToTheServer)
{
    AttachServer();
    addresses->SetAddress("bob", 0, 0);
    // Ends inside Start.
    StartConnect("bob", "P");
    EXPECT_EQ(recorder.finished, std::vector<bool>{false});
    EXPECT_TRUE(AllProcessesGone());
    EXPECT_EQ(CodesBeforeClientMarker(), std::vector<uint32_t>{});
}

TEST_F(PeerConnectTest, WithoutAServerTheProcessFailsAtOnce)
{
    StartListening();
    struct Case {
        const char *what;
        bool cached; // the peer's address is cached as 0
    };
    const Case cases[] = {
        {"no server for the relayed request", true},
        {"no server to ask for the address", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.cached)
            addresses->SetAddress("bob", 0, 0);
        else
            addresses->ForgetAddress("bob");
        recorder.finished.clear();
        StartConnect("bob", "P");
        EXPECT_EQ(recorder.finished, std::vector<bool>{false});
        EXPECT_TRUE(AllProcessesGone());
    }
}

// ---------------------------------------------------------------- relayed
// requests from the server: we connect to the requester.

class PeerIndirectTest : public PeerTest {
protected:
    std::string ConnectToPeerRequest(const std::string &user, const std::string &type, uint32_t port, uint32_t token)
    {
        return Str(user) + Str(type) + U32(kLoopback) + U32(port) + U32(token) + std::string(1, '\1');
    }
};

TEST_F(PeerIndirectTest, ReachableRequesterGetsTheReplyAndTheConnectionIsPublished)
{
    StartListening();
    AttachServer();
    uint16_t port = 0;
    const plat::net::SOCKET listening = Keep(testnet::ListenAny(port));

    SendFromServer(PeerConnector::SM_CONNECT_TO_PEER, ConnectToPeerRequest("carol", "F", port, 0x01020304u));
    ASSERT_TRUE(Pump([&] { return !recorder.accepted.empty() && AllProcessesGone(); }));

    const plat::net::SOCKET carol = Keep(plat::net::Accept(listening));
    EXPECT_EQ(Hex(ReadBytes(carol, 9)), "050000000004030201");
    const Recorder::Accepted &got = recorder.accepted[0];
    EXPECT_EQ(got.user, "carol");
    EXPECT_EQ(got.socket->GetAttribute("user").ToString(), "carol");
    EXPECT_EQ(got.socket->GetAttribute("type").ToString(), "F");
    EXPECT_EQ(got.socket->GetAttribute("outgoing").ToString(), "false");
    UserAddress cached;
    ASSERT_TRUE(addresses->LookupAddress("carol", cached));
    EXPECT_EQ(cached, UserAddress(2130706433u, port));
}

TEST_F(PeerIndirectTest, UnreachableRequesterIsReportedToTheServerOnce)
{
    StartListening();
    AttachServer();
    const uint16_t port = ClosedPort();
    SendFromServer(PeerConnector::SM_CONNECT_TO_PEER, ConnectToPeerRequest("carol", "P", port, 42));

    uint32_t code = 0;
    std::string payload;
    ASSERT_TRUE(ReadServerMessage(code, payload));
    EXPECT_EQ(code, PeerConnector::SE_CANT_CONNECT_TO_PEER);
    EXPECT_EQ(payload, U32(42) + Str("carol"));
    ASSERT_TRUE(Pump([&] { return AllProcessesGone(); }));
    EXPECT_EQ(CodesBeforeClientMarker(), std::vector<uint32_t>{}) << "reported once";
    EXPECT_TRUE(recorder.accepted.empty());
    UserAddress cached;
    ASSERT_TRUE(addresses->LookupAddress("carol", cached)) << "stored before connecting";
    EXPECT_EQ(cached, UserAddress(kLoopback, port));
}

TEST_F(PeerIndirectTest, TruncatedRequestIsDropped)
{
    StartListening();
    AttachServer();
    // No token: nobody to connect to.
    SendFromServer(PeerConnector::SM_CONNECT_TO_PEER, Str("carol") + Str("P") + U32(kLoopback) + U32(1234));
    // A complete one behind it shows the first was handled (and dropped).
    SendFromServer(PeerConnector::SM_CONNECT_TO_PEER, ConnectToPeerRequest("dave", "P", ClosedPort(), 9));
    uint32_t code = 0;
    std::string payload;
    ASSERT_TRUE(ReadServerMessage(code, payload));
    EXPECT_EQ(payload, U32(9) + Str("dave"));
    UserAddress cached;
    EXPECT_FALSE(addresses->LookupAddress("carol", cached));
    ASSERT_TRUE(Pump([&] { return AllProcessesGone(); }));
}

} // namespace
