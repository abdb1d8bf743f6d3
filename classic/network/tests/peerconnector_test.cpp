// The peer connector: choosing the listening port, the "port" record, the
// login announcement, the server's connection messages, the diagnostic
// texts and the UPnP start.

#include "classic/network/tests/fakegateway.h"
#include "classic/network/tests/peertestsupport.h"

#include "classic/network/upnpportmapper.h"
#include "classic/network/userstatusmanager.h"

#include "classic/platform/crtrand.h"

#include "classic/core/peeradmission.h"
#include "classic/core/tests/sockettestsupport.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

using namespace peertest;

namespace {

// Hands the Connector's accepted event a connection, as its listener does:
// whether the peer connector took it (it starts reading the peer's init).
bool TakesAConnection(PeerConnector &peers)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return false;
    const size_t before = peers.GetAcceptProcesses().size();
    auto *handle = new SocketHandle(fds[0]);
    Connector::GetInstance()->Accepted.Fire(handle);
    const bool taken = peers.GetAcceptProcesses().size() > before;
    if (!taken)
        delete handle;
    plat::net::CloseSocket(fds[1]);
    return taken;
}

// Records the connector's port events, and whether peers were already
// taken when each came: its subscriber tells the user, and may wait for
// the user to read it.
class PortEvents : public Weakable {
public:
    void OnChosen(int port)
    {
        chosen.push_back(port);
        takenWhenTold.push_back(takesConnections && takesConnections());
    }
    void OnUnavailable(int stored, int used)
    {
        unavailable.push_back({stored, used});
        takenWhenTold.push_back(takesConnections && takesConnections());
    }
    void OnConfiguredChanged(int oldPort, int newPort) { configured.push_back({oldPort, newPort}); }

    std::vector<int> chosen;
    std::vector<std::pair<int, int>> unavailable;
    std::vector<std::pair<int, int>> configured;
    std::vector<bool> takenWhenTold;
    std::function<bool()> takesConnections;
};

class PeerConnectorTest : public PeerTest {
protected:
    PeerConnectorTest()
    {
        peers->ListenPortChosen.Connect(&events, &PortEvents::OnChosen);
        peers->ListenPortUnavailable.Connect(&events, &PortEvents::OnUnavailable);
        peers->ConfiguredListenPortChanged.Connect(&events, &PortEvents::OnConfiguredChanged);
    }

    // Loads a "port" record with the port and the UPnP flag.
    void LoadRecord(uint32_t port, bool upnp)
    {
        MemStream record;
        WriteValue(record, port);
        WriteValue<uint8_t>(record, upnp ? 1 : 0);
        ASSERT_TRUE(peers->ReadFrom(record));
    }

    std::string Record()
    {
        MemStream out;
        EXPECT_TRUE(peers->WriteTo(out));
        return std::string(reinterpret_cast<const char *>(out.GetData()), out.GetSize());
    }

    PortEvents events;
};

// The candidate search, over a listener that refuses the ports the case
// calls taken and hands out 40000 for "any free port".
TEST_F(PeerConnectorTest, ListeningPortChoice)
{
    struct Case {
        const char *what;
        uint32_t stored; // 0: no record
        std::string user;
        std::set<int> taken;
        bool nothingBinds;
        int bound;
        std::vector<int> chosen;
        std::vector<std::pair<int, int>> unavailable;
        int configured;
    };
    const Case cases[] = {
        {"stored port free", 3000, "alice", {}, false, 3000, {}, {}, 3000},
        {"stored port taken moves to the next", 2234, "alice", {2234}, false, 2235, {}, {{2234, 2235}}, 2234},
        {"several taken", 5000, "alice", {5000, 5001, 5002}, false, 5003, {}, {{5000, 5003}}, 5000},
        {"65535 taken asks the system", 65535, "alice", {65535}, false, 40000, {}, {{65535, 40000}}, 65535},
        {"first run with a user name", 0, "alice", {}, false, 2234, {2234}, {}, 2234},
        {"first run, 2234 taken", 0, "alice", {2234, 2235}, false, 2236, {2236}, {}, 2236},
        {"a record above 65535 uses its low 16 bits", 70000, "alice", {4464}, false, 4465, {}, {{70000, 4465}}, 70000},
        {"nothing can be bound", 2234, "alice", {}, true, 0, {}, {}, 2234},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        peers.reset();
        login->SetUserName(c.user);
        peers.reset(new PeerConnector);
        events = PortEvents();
        events.takesConnections = [this] { return TakesAConnection(*peers); };
        peers->ListenPortChosen.Connect(&events, &PortEvents::OnChosen);
        peers->ListenPortUnavailable.Connect(&events, &PortEvents::OnUnavailable);
        std::vector<int> tried;
        peers->SetListenFunction([&](uint16_t port) -> uint16_t {
            tried.push_back(port);
            if (c.nothingBinds || c.taken.count(port))
                return 0;
            return port == 0 ? 40000 : port;
        });
        if (c.stored)
            LoadRecord(c.stored, false);
        EXPECT_EQ(peers->GetListenPort(), static_cast<int>(c.stored)) << "before the start";

        peers->Start();
        EXPECT_EQ(peers->GetListenPort(), c.bound);
        EXPECT_EQ(events.chosen, c.chosen);
        EXPECT_EQ(events.unavailable, c.unavailable);
        EXPECT_EQ(events.takenWhenTold, std::vector<bool>(c.chosen.size() + c.unavailable.size(), true));
        EXPECT_EQ(peers->GetConfiguredListenPort(), c.configured);
        EXPECT_EQ(Record(), U32(c.configured) + std::string(1, '\0'));
        // The search is bounded: it ends with the request for any port.
        ASSERT_FALSE(tried.empty());
        EXPECT_LE(tried.size(), 65536u);
        if (c.nothingBinds) {
            EXPECT_EQ(tried.back(), 0);
        }
    }
}

TEST_F(PeerConnectorTest, FirstRunWithoutAUserNameDrawsFromTheFifteenBitRange)
{
    EXPECT_EQ(PeerConnector::RandomCandidatePort(0), 1025);
    EXPECT_EQ(PeerConnector::RandomCandidatePort(plat::kRandMax), 33792);
    login->SetUserName("");
    for (uint32_t tick : {0u, 1u, 123456u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(tick);
        peers.reset();
        peers.reset(new PeerConnector);
        std::vector<int> tried;
        peers->SetListenFunction([&](uint16_t port) -> uint16_t {
            tried.push_back(port);
            return port;
        });
        clock.Set(tick);
        peers->Start();
        // The generator is seeded with the tick count: its first value
        // decides the port.
        plat::Rand15 generator(tick);
        const int expected = 1025 + generator.Next() % 58975;
        ASSERT_EQ(tried.size(), 1u);
        EXPECT_EQ(tried[0], expected);
        EXPECT_GE(expected, 1025);
        EXPECT_LE(expected, 33792);
        EXPECT_EQ(peers->GetListenPort(), expected);
    }
}

TEST_F(PeerConnectorTest, PortTakenByAnotherSocketMovesToTheNextOne)
{
    // A real listener on the loopback holds the stored port.
    uint16_t taken = 0;
    Keep(testnet::ListenAny(taken));
    peers->SetListenFunction(nullptr); // the Connector's own bind
    LoadRecord(taken, false);
    peers->Start();
    EXPECT_GT(peers->GetListenPort(), static_cast<int>(taken));
    ASSERT_EQ(events.unavailable.size(), 1u);
    EXPECT_EQ(events.unavailable[0], std::make_pair(static_cast<int>(taken), peers->GetListenPort()));
    EXPECT_EQ(peers->GetConfiguredListenPort(), static_cast<int>(taken));
    EXPECT_TRUE(connector->IsListening());
}

TEST_F(PeerConnectorTest, PortRecord)
{
    // A short record keeps what it had.
    MemStream shortRecord;
    WriteValue<uint32_t>(shortRecord, 4321);
    EXPECT_FALSE(peers->ReadFrom(shortRecord));
    EXPECT_EQ(peers->GetListenPort(), 4321);
    EXPECT_FALSE(peers->IsUPnPEnabled());

    LoadRecord(2500, true);
    EXPECT_TRUE(peers->IsUPnPEnabled());
    EXPECT_EQ(peers->GetListenPort(), 2500);

    peers->SetConfiguredListenPort(2600);
    peers->SetConfiguredListenPort(2600);
    EXPECT_EQ(events.configured, (std::vector<std::pair<int, int>>{{0, 2600}}));
    EXPECT_EQ(Record(), U32(2600) + std::string(1, '\1'));
    EXPECT_EQ(peers->GetListenPort(), 2500) << "the listener keeps its port";
    EXPECT_FALSE(peers->IsFirewalled());
}

TEST_F(PeerConnectorTest, LoginAnnouncesThePortAndOurLoopbackAddress)
{
    StartListening();
    AttachServer();
    login->SetState(LS_JUST_LOGGED_IN);

    uint32_t code = 0;
    std::string payload;
    ASSERT_TRUE(ReadServerMessage(code, payload));
    EXPECT_EQ(code, PeerConnector::SM_SET_WAIT_PORT);
    EXPECT_EQ(payload, U32(static_cast<uint32_t>(peers->GetListenPort())));
    UserAddress own;
    ASSERT_TRUE(addresses->LookupAddress("alice", own));
    EXPECT_EQ(own, UserAddress(2130706433u, peers->GetListenPort()));
}

TEST_F(PeerConnectorTest, ConnectToPeerRecordsAddressAndPrivilegeOfTheRequester)
{
    UserStatusManager status;
    StartListening();
    AttachServer();
    const uint16_t port = ClosedPort();
    SendFromServer(PeerConnector::SM_CONNECT_TO_PEER,
                   Str("carol") + Str("F") + U32(kLoopback) + U32(port) + U32(5) + std::string(1, '\1'));
    ASSERT_TRUE(Pump([&] { return status.IsPrivileged("carol"); }));
    UserAddress cached;
    ASSERT_TRUE(addresses->LookupAddress("carol", cached));
    EXPECT_EQ(cached, UserAddress(kLoopback, port));
    // Carol's port refuses: the server hears of it.
    uint32_t code = 0;
    std::string payload;
    ASSERT_TRUE(ReadServerMessage(code, payload));
    EXPECT_EQ(code, PeerConnector::SE_CANT_CONNECT_TO_PEER);
    EXPECT_EQ(payload, U32(5) + Str("carol"));
    ASSERT_TRUE(Pump([&] { return AllProcessesGone(); }));
}

// The user's own connect requests, as a browse, a download or a message
// asks for them: each result, once it came.
class OwnConnects : public Weakable {
public:
    ~OwnConnects() override
    {
        for (auto &result : results)
            delete result.second;
    }
    uint32_t Start(Connector &connector, uint16_t port)
    {
        return connector.GetConnectQueue().Start(kLoopback, port, this, &OwnConnects::OnDone);
    }
    void OnDone(uint32_t id, SocketHandle *handle) { results[id] = handle; }

    std::map<uint32_t, SocketHandle *> results;
};

// The server's relayed request that we connect to the user at 127.0.0.1 on
// the port, framed.
std::string ConnectToPeer(const std::string &user, uint16_t port, uint32_t token)
{
    return Frame(U32(PeerConnector::SM_CONNECT_TO_PEER) + Str(user) + Str("P") + U32(kLoopback) + U32(port) +
                 U32(token) + std::string(1, '\0'));
}

TEST_F(PeerConnectorTest, RelayedRequestsLeaveTheUsersOwnConnectsHalfThePlaces)
{
    StartListening();
    AttachServer();
    sockettest::DeadEndListener deadEnd;
    ASSERT_TRUE(deadEnd.Full()) << "the accept queue never filled";
    uint16_t livePort = 0;
    Keep(testnet::ListenAny(livePort));
    // No connect to the address that never answers gives up within the test.
    connector->SetConnectTimeout(120000);
    const size_t bound = connector->GetConnectBound();
    ASSERT_GE(bound, 4u);

    // The server asks for twice as many relayed connections as the
    // connector has places, all to peers that never answer.
    std::string requests;
    for (size_t i = 0; i < 2 * bound; ++i)
        requests += ConnectToPeer("hidden" + std::to_string(i), deadEnd.Port(), static_cast<uint32_t>(1000 + i));
    sockettest::WriteAll(server, requests);
    // Each is under way, or the server hears that it failed.
    size_t failed = 0;
    uint32_t code = 0;
    std::string payload;
    while (failed + connector->GetRelayedConnectQueue().GetPendingCount() < 2 * bound) {
        ASSERT_TRUE(ReadServerMessage(code, payload)) << failed << " failed";
        failed += code == PeerConnector::SE_CANT_CONNECT_TO_PEER ? 1 : 0;
    }

    // Half the places are still the user's: as many of the user's own
    // connects are under way at once, and a reachable peer among them is
    // reached.
    OwnConnects own;
    std::set<uint32_t> unanswered;
    for (size_t i = 0; i + 1 < bound / 2; ++i)
        unanswered.insert(own.Start(*connector, deadEnd.Port()));
    const uint32_t reachable = own.Start(*connector, livePort);
    ASSERT_TRUE(Pump([&] { return own.results.count(reachable) != 0; }));
    EXPECT_NE(own.results[reachable], nullptr) << "the relayed requests took the user's place";
    RunPostedAndDueCalls();
    size_t ended = 0;
    for (uint32_t id : unanswered)
        ended += own.results.count(id);
    EXPECT_EQ(ended, 0u) << "connects of the user's own found no place";
}

std::string Bytes(const MemStream &stream)
{
    return std::string(reinterpret_cast<const char *>(stream.GetData()), stream.GetSize());
}

// With every relayed place held by a connect to a peer that never answers,
// each new request takes the place of the one waiting longest, whose peer
// hears at once that we cannot connect: a live peer asking behind them is
// reached, and those asking after it find the place it left.
TEST_F(PeerConnectorTest, PastTheRelayedPlacesTheRequestWaitingLongestGivesWayToTheNewest)
{
    StartListening();
    AttachServer();
    sockettest::DeadEndListener deadEnd;
    ASSERT_TRUE(deadEnd.Full()) << "the accept queue never filled";
    uint16_t livePort = 0;
    const plat::net::SOCKET live = Keep(testnet::ListenAny(livePort, 16));
    connector->SetConnectTimeout(120000);
    const size_t places = connector->GetRelayedConnectBound();
    ASSERT_GE(places, 4u);

    constexpr size_t kBeyond = 20;
    std::string requests;
    for (size_t i = 0; i < places + kBeyond; ++i)
        requests += ConnectToPeer("hidden" + std::to_string(i), deadEnd.Port(), static_cast<uint32_t>(1000 + i));
    requests += ConnectToPeer("reachable", livePort, 77);
    sockettest::WriteAll(server, requests);

    // The live peer is reached with its token: the oldest waiting made way
    // for it, and heard at once that we cannot connect. Once connected it
    // holds no place, and the next live peers find it free.
    for (uint32_t token = 77; token < 80; ++token) {
        if (token > 77)
            sockettest::WriteAll(server, ConnectToPeer("reachable" + std::to_string(token), livePort, token));
        ASSERT_TRUE(Pump([&] { return sockettest::WaitReadable(live, 0); })) << "live peer " << token << " not reached";
        const plat::net::SOCKET peer = Keep(plat::net::Accept(live));
        ASSERT_TRUE(Pump([&] { return sockettest::WaitReadable(peer, 0); }));
        EXPECT_EQ(Hex(sockettest::ReadBytes(peer, 9)),
                  Hex(Bytes(PeerIndirectConnectProcess::BuildRelayedReply(token))));
        RunPostedAndDueCalls();
        EXPECT_EQ(peers->GetWaitingIndirectCount(), places - 1);
        EXPECT_EQ(connector->GetRelayedConnectQueue().GetPendingCount(), places - 1);
    }
    for (uint32_t token = 1000; token <= 1000 + kBeyond; ++token) {
        uint32_t code = 0;
        std::string payload;
        ASSERT_TRUE(ReadServerMessage(code, payload));
        EXPECT_EQ(code, PeerConnector::SE_CANT_CONNECT_TO_PEER);
        EXPECT_EQ(payload, U32(token) + Str("hidden" + std::to_string(token - 1000)));
    }
    // The last connection reaches its owner once the send of its reply has
    // completed, which may come after the peer has the reply.
    EXPECT_TRUE(Pump([&] { return recorder.accepted.size() >= 3; }));
    EXPECT_EQ(recorder.accepted.size(), 3u);
    EXPECT_EQ(CodesBeforeClientMarker(), std::vector<uint32_t>{}) << "more gave way than the live peer needed";
}

// A connection made on a peer's behalf counts as an admitted peer's, as an
// accepted one does: with the table full of idle ones, the oldest is closed
// to make room; once too many are on their way out, the newcomer is closed
// and its peer hears that we cannot connect.
TEST_F(PeerConnectorTest, RelayedConnectionsMadeAreAdmittedAsAcceptedOnesAre)
{
    PeerAdmission::Limits limits;
    limits.admitted = 3;
    limits.closing = 2;
    limits.connects = 8;
    limits.relayed = 4;
    limits.acceptRestMs = 1;
    auto *small = new sockettest::TestConnector(limits);
    connector.reset(small);
    StartListening();
    AttachServer();
    // Takes every connection and never says a word.
    uint16_t port = 0;
    const plat::net::SOCKET silent = Keep(testnet::ListenAny(port, 64));

    std::vector<uint32_t> refused;
    for (uint32_t token = 100; token < 108; ++token) {
        const size_t published = recorder.accepted.size();
        sockettest::WriteAll(server, ConnectToPeer("mute" + std::to_string(token), port, token));
        ASSERT_TRUE(Pump([&] { return recorder.accepted.size() > published || sockettest::WaitReadable(server, 0); }));
        if (recorder.accepted.size() > published)
            continue;
        uint32_t code = 0;
        std::string payload;
        ASSERT_TRUE(ReadServerMessage(code, payload));
        EXPECT_EQ(code, PeerConnector::SE_CANT_CONNECT_TO_PEER);
        refused.push_back(sockettest::ToU32(payload.substr(0, 4)));
    }
    // Three admitted, two closed to make room for two more, three refused.
    EXPECT_EQ(recorder.accepted.size(), 5u);
    EXPECT_EQ(refused, (std::vector<uint32_t>{105, 106, 107}));
    const PeerAdmission::Counts counts = small->Admission().GetCounts();
    EXPECT_EQ(counts.admitted, 5u);
    EXPECT_EQ(counts.closing, 2u);
    EXPECT_EQ(counts.closedForRoom, 2u);
    EXPECT_EQ(counts.refused, 3u);
    // The peers see it: the two oldest connections end after our reply.
    for (uint32_t token = 100; token < 108; ++token) {
        const plat::net::SOCKET peer = Keep(plat::net::Accept(silent));
        ASSERT_NE(peer, plat::net::INVALID_SOCKET);
        const std::string reply = sockettest::ReadBytes(peer, 9);
        if (token >= 105) {
            EXPECT_TRUE(reply.empty()) << token << " was not refused";
            continue;
        }
        EXPECT_EQ(Hex(reply), Hex(Bytes(PeerIndirectConnectProcess::BuildRelayedReply(token))));
        EXPECT_EQ(sockettest::WaitReadable(peer, 0) && PeerClosed(peer), token < 102) << token;
    }
    // Once their owners let go, nothing is counted.
    recorder.accepted.clear();
    ASSERT_TRUE(Pump([&] { return small->Admission().GetCounts().admitted == 0; }));
}

TEST_F(PeerConnectorTest, DumpAndStatusTexts)
{
    Recorder other;
    peers->ConnectionAccepted.Connect(&recorder, &Recorder::OnAccepted, std::string("P"));
    peers->ConnectionAccepted.Connect(&recorder, &Recorder::OnAccepted, std::string("D"));
    peers->ConnectionAccepted.Connect(&other, &Recorder::OnAccepted, std::string("P"));
    EXPECT_EQ(peers->Dump(), "PeerConnector:\n\n"
                             "IndirectConnectionFailed.subscriber_count () = 0\n"
                             "IndirectConnectionAccepted.subscriber_count () = 0\n"
                             "ConnectionAccepted.subscriber_count () = 3\n");

    EXPECT_EQ(peers->GetUPnPStatusText(), "UPnP Manager has been disabled by user.\n");
    peers->Start();
    peers->SetUPnPEnabled(true); // takes effect at the next start
    EXPECT_EQ(peers->GetUPnPStatusText(), "UPnP Manager is inactive. No router found or portmapping already active.\n");
    EXPECT_EQ(PeerConnector::GetPortMapper(), nullptr);
}

TEST_F(PeerConnectorTest, UPnPMapsTheBoundPortAndRemovesItAtExit)
{
    upnptest::FakeGateway gateway("gateway");
    auto network = std::make_shared<upnptest::FakeDiscovery::Network>();
    network->devices = {gateway.Url()};
    UPnPPortMapper::SetDiscoveryFactory(
        [network] { return std::unique_ptr<UPnPDiscovery>(new upnptest::FakeDiscovery(network)); });
    LoadRecord(0, true);
    StartListening();
    UPnPPortMapper::SetDiscoveryFactory(nullptr);

    ASSERT_NE(PeerConnector::GetPortMapper(), nullptr);
    const std::string port = std::to_string(peers->GetListenPort());
    ASSERT_TRUE(upnptest::WaitUntil([&] {
        for (const std::string &call : gateway.Calls())
            if (call.rfind("add ", 0) == 0)
                return true;
        return false;
    }));
    EXPECT_EQ(peers->GetUPnPStatusText(), "UPnP Manager is active and managing your router.\n");
    // The bound port both ways, to this computer's address.
    std::vector<std::string> mappings;
    for (const std::string &call : gateway.Calls())
        if (call.rfind("subscribe", 0) != 0)
            mappings.push_back(call);
    ASSERT_EQ(mappings.size(), 1u);
    const std::string head = "add gateway 0.0.0.0 " + port + " TCP " + port + " ";
    const std::string tail = " 1 MARLPINE 86400";
    EXPECT_EQ(mappings[0].rfind(head, 0), 0u) << mappings[0];
    EXPECT_EQ(mappings[0].substr(mappings[0].size() - tail.size()), tail) << mappings[0];
    peers.reset();
    EXPECT_EQ(PeerConnector::GetPortMapper(), nullptr);
    const std::vector<std::string> calls = gateway.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "delete gateway 0.0.0.0 " + port + " TCP");
}

} // namespace
