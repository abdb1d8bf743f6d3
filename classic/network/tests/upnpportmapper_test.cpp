// The port mapper's control point against fake gateways on 127.0.0.1: each
// fake serves its device description, answers the AddPortMapping and
// DeletePortMapping actions, takes event subscriptions and sends its first
// event notification to the mapper's listener, as a router on the local
// network does. Only the search of the network is faked (its answers are
// the fakes' addresses); no test sends anything to a real router.
#include "classic/network/tests/fakegateway.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace upnptest;

namespace {

constexpr uint32_t kFastSearchMs = 20;

std::unique_ptr<UPnPPortMapper> Mapper(std::shared_ptr<FakeDiscovery::Network> network)
{
    return std::unique_ptr<UPnPPortMapper>(
        new UPnPPortMapper(std::unique_ptr<UPnPDiscovery>(new FakeDiscovery(network)), kFastSearchMs));
}

int Searches(FakeDiscovery::Network &network)
{
    std::lock_guard<std::mutex> lock(network.mutex);
    return network.searches;
}

std::string Add(const std::string &gateway)
{
    return "add " + gateway + " 0.0.0.0 2234 TCP 2234 127.0.0.1 1 MARLPINE 86400";
}

std::string Delete(const std::string &gateway)
{
    return "delete " + gateway + " 0.0.0.0 2234 TCP";
}

std::vector<std::string> Mappings(const FakeGateway &gateway)
{
    std::vector<std::string> calls;
    for (const std::string &call : gateway.Calls())
        if (call.rfind("subscribe", 0) != 0)
            calls.push_back(call);
    return calls;
}

bool HasText(const UPnPPortMapper &mapper, const std::string &text)
{
    const std::vector<std::string> texts = mapper.GetTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Descriptors of the test's own, held until the lowest free number is
// past a bound, as a client with many transfers and connections holds them.
class HeldDescriptors {
public:
    ~HeldDescriptors()
    {
        for (int fd : m_fds)
            close(fd);
    }
    // False when the open-file limit does not allow it.
    bool HoldUntilLowestFreeIsAbove(int bound)
    {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return false;
        const rlim_t wanted = static_cast<rlim_t>(bound) + 256;
        if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
            if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
                return false;
            limit.rlim_cur = wanted;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                return false;
        }
        for (;;) {
            const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            m_fds.push_back(fd);
            if (fd > bound)
                return true;
        }
    }

private:
    std::vector<int> m_fds;
};

// A search that opens a socket as the search library does, and notes the
// highest number it got.
class SocketNotingDiscovery : public FakeDiscovery {
public:
    SocketNotingDiscovery(std::shared_ptr<Network> network, std::shared_ptr<std::atomic<int>> highest)
        : FakeDiscovery(std::move(network)), m_highest(std::move(highest))
    {}
    std::vector<std::string> Search() override
    {
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s > m_highest->load())
            m_highest->store(s);
        if (s >= 0)
            close(s);
        return FakeDiscovery::Search();
    }

private:
    std::shared_ptr<std::atomic<int>> m_highest;
};

} // namespace

// Every gateway reported gets the request and is kept for the removal;
// "active" follows the request, not the answer: a gateway that refuses the
// mapping or has no WANIPConnection service to ask still leaves it set.
TEST(UPnPPortMapper, AsksEveryGatewayAndRemovesTheMappingFromTheLastOne)
{
    struct Case {
        const char *name;
        std::vector<FakeGateway::Options> gateways; // reported in this order
        bool active;
        std::vector<std::vector<std::string>> calls; // per gateway, after start and removal
    };
    FakeGateway::Options accepts;
    FakeGateway::Options refuses;
    refuses.addAnswer = 718;
    FakeGateway::Options ppp;
    ppp.connectionService = "urn:schemas-upnp-org:service:WANPPPConnection:1";
    const std::vector<Case> cases = {
        {"no gateway", {}, false, {}},
        {"one gateway", {accepts}, true, {{Add("g0"), Delete("g0")}}},
        {"it refuses", {refuses}, true, {{Add("g0"), Delete("g0")}}},
        {"no WANIPConnection service", {ppp}, true, {{}}},
        {"two gateways", {accepts, accepts}, true, {{Add("g0")}, {Add("g1"), Delete("g1")}}},
        {"the last has no service", {accepts, ppp}, true, {{Add("g0")}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto network = std::make_shared<FakeDiscovery::Network>();
        std::vector<std::unique_ptr<FakeGateway>> gateways;
        for (size_t i = 0; i < c.gateways.size(); ++i)
            gateways.emplace_back(new FakeGateway("g" + std::to_string(i), c.gateways[i]));
        std::unique_ptr<UPnPPortMapper> mapper = Mapper(network);
        EXPECT_FALSE(mapper->IsActive());
        EXPECT_EQ(mapper->Start(2234, "127.0.0.1"), 0);
        EXPECT_EQ(mapper->Start(2234, "127.0.0.1"), 0); // only the first start acts
        // The gateways appear one after the other, each once the one before
        // was asked.
        for (auto &gateway : gateways) {
            {
                std::lock_guard<std::mutex> lock(network->mutex);
                network->devices.push_back(gateway->Url());
            }
            ASSERT_TRUE(WaitUntil([&] { return gateway->Calls().size() >= 2; })) << "both services subscribed";
            ASSERT_TRUE(WaitUntil([&] { return mapper->IsActive(); }));
        }
        const int seen = Searches(*network);
        ASSERT_TRUE(WaitUntil([&] { return Searches(*network) > seen + 1; }));
        EXPECT_EQ(mapper->IsActive(), c.active);
        mapper->RemoveMapping(0, "ignored");
        mapper.reset();
        for (size_t i = 0; i < gateways.size(); ++i)
            EXPECT_EQ(Mappings(*gateways[i]), c.calls[i]) << "gateway " << i;
    }
}

// The network is searched again and again: a router that appears later is
// mapped, one that stops answering is reported gone, and one that comes
// back is asked again.
TEST(UPnPPortMapper, KeepsSearchingForGatewaysThatComeAndGo)
{
    auto network = std::make_shared<FakeDiscovery::Network>();
    FakeGateway gateway("late");
    std::unique_ptr<UPnPPortMapper> mapper = Mapper(network);
    mapper->Start(2234, "127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return Searches(*network) >= 3; }));
    EXPECT_FALSE(mapper->IsActive()) << "no gateway yet";

    {
        std::lock_guard<std::mutex> lock(network->mutex);
        network->devices = {gateway.Url()};
    }
    ASSERT_TRUE(WaitUntil([&] { return Mappings(gateway).size() == 1; }));
    EXPECT_EQ(Mappings(gateway), std::vector<std::string>{Add("late")});
    EXPECT_TRUE(mapper->IsActive());
    ASSERT_TRUE(WaitUntil(
        [&] { return HasText(*mapper, "UPnP Invoke Response: WANIPConnection/AddPortMapping[ErrorCode:0]()\r\n"); }));

    {
        std::lock_guard<std::mutex> lock(network->mutex);
        network->devices.clear();
    }
    ASSERT_TRUE(WaitUntil([&] { return HasText(*mapper, "UPnP Device Removed: " + gateway.Url() + "\r\n"); }));
    EXPECT_TRUE(mapper->IsActive()) << "the flag never goes back";

    {
        std::lock_guard<std::mutex> lock(network->mutex);
        network->devices = {gateway.Url()};
    }
    ASSERT_TRUE(WaitUntil([&] { return Mappings(gateway).size() == 2; }));
    mapper->RemoveMapping(0, "");
    mapper.reset();
    EXPECT_EQ(Mappings(gateway), (std::vector<std::string>{Add("late"), Add("late"), Delete("late")}));
}

// Each gateway's services are subscribed to, and the WANIPConnection
// variables its notifications carry are written by their handlers; the
// other services' variables are read and left alone. A notification for a
// subscription the mapper never made is refused.
TEST(UPnPPortMapper, SubscribesToTheGatewaysEventsAndWritesTheirVariables)
{
    auto network = std::make_shared<FakeDiscovery::Network>();
    FakeGateway::Options options;
    options.entries = "70001"; // shown as a 16-bit number
    FakeGateway gateway("events", options);
    {
        std::lock_guard<std::mutex> lock(network->mutex);
        network->devices = {gateway.Url()};
    }
    std::unique_ptr<UPnPPortMapper> mapper = Mapper(network);
    mapper->Start(2234, "127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return gateway.NotifyAnswers().size() == 2; }));
    EXPECT_EQ(gateway.NotifyAnswers(), (std::vector<std::string>{"HTTP/1.1 200 OK", "HTTP/1.1 200 OK"}));
    const std::vector<std::string> subscribed = {"subscribe events /cif-events upnp:event Second-1800",
                                                 "subscribe events /connection-events upnp:event Second-1800"};
    std::vector<std::string> calls = gateway.Calls();
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [](const std::string &call) { return call.rfind("subscribe", 0) != 0; }),
                calls.end());
    EXPECT_EQ(calls, subscribed);
    EXPECT_EQ(gateway.Callback().rfind("<http://127.0.0.1:", 0), 0u) << gateway.Callback();

    const std::string from = "UPnP Event from " + gateway.Url() + "/WANIPConnection/";
    const std::vector<std::string> events = {
        from + "PossibleConnectionTypes: IP_Routed\r\n", from + "ConnectionStatus: Connected\r\n",
        from + "ExternalIPAddress: 203.0.113.7\r\n", from + "PortMappingNumberOfEntries: 4465\r\n"};
    ASSERT_TRUE(WaitUntil([&] { return HasText(*mapper, events.back()); }));
    std::vector<std::string> written;
    for (const std::string &text : mapper->GetTexts())
        if (text.rfind("UPnP Event", 0) == 0)
            written.push_back(text);
    EXPECT_EQ(written, events);

    // A notification that no subscription of the mapper's asked for.
    gateway.SendNotification("uuid:somebody-else", FakeGateway::PropertySet({{"ConnectionStatus", "Disconnected"}}));
    ASSERT_TRUE(WaitUntil([&] { return gateway.NotifyAnswers().size() == 3; }));
    EXPECT_EQ(gateway.NotifyAnswers().back(), "HTTP/1.1 412 Precondition Failed");
    // A value with markup and control bytes is written as plain text.
    gateway.SendNotification("uuid:events-2", FakeGateway::PropertySet({{"ExternalIPAddress", "&lt;b&gt;\x01x"}}));
    ASSERT_TRUE(WaitUntil([&] { return gateway.NotifyAnswers().size() == 4; }));
    EXPECT_EQ(gateway.NotifyAnswers().back(), "HTTP/1.1 200 OK");
    ASSERT_TRUE(WaitUntil([&] { return HasText(*mapper, from + "ExternalIPAddress: <b>?x\r\n"); }));
    EXPECT_FALSE(HasText(*mapper, from + "ConnectionStatus: Disconnected\r\n"));
}

// A mapper made the program's way takes the installed discovery; with none
// installed and port mapping turned off by the environment, nothing is
// attempted at all.
TEST(UPnPPortMapper, DefaultDiscoveryHonoursTheEnvironment)
{
    ASSERT_NE(std::getenv("MARLPINE_NO_PORT_MAPPING"), nullptr) << "tests never map ports on a real router";
    {
        UPnPPortMapper mapper;
        mapper.Start(2234, "127.0.0.1");
        mapper.RemoveMapping(2234, "127.0.0.1");
        EXPECT_FALSE(mapper.IsActive());
    }
    auto network = std::make_shared<FakeDiscovery::Network>();
    FakeGateway gateway("installed");
    network->devices = {gateway.Url()};
    UPnPPortMapper::SetDiscoveryFactory(
        [network] { return std::unique_ptr<UPnPDiscovery>(new FakeDiscovery(network)); });
    {
        UPnPPortMapper mapper;
        mapper.Start(2234, "127.0.0.1");
        EXPECT_TRUE(WaitUntil([&] { return Mappings(gateway).size() == 1; }));
        EXPECT_TRUE(mapper.IsActive());
    }
    UPnPPortMapper::SetDiscoveryFactory(nullptr);
    EXPECT_EQ(Mappings(gateway), std::vector<std::string>{Add("installed")});
}

// The search waits with select(): however many descriptors the client holds,
// the search's socket gets a number select() takes, search after search,
// and the gateway is asked as usual.
TEST(UPnPPortMapper, TheSearchGetsALowDescriptorHoweverManyTheClientHolds)
{
    auto network = std::make_shared<FakeDiscovery::Network>();
    FakeGateway gateway("g0", FakeGateway::Options());
    network->devices.push_back(gateway.Url());
    auto highest = std::make_shared<std::atomic<int>>(-1);
    UPnPPortMapper mapper(std::unique_ptr<UPnPDiscovery>(new SocketNotingDiscovery(network, highest)), kFastSearchMs);
    HeldDescriptors held;
    if (!held.HoldUntilLowestFreeIsAbove(1100))
        GTEST_SKIP() << "the open-file limit does not allow 1,100 descriptors";
    EXPECT_EQ(mapper.Start(2234, "127.0.0.1"), 0);
    ASSERT_TRUE(WaitUntil([&] { return Searches(*network) >= 3; }));
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> calls = Mappings(gateway);
        return std::find(calls.begin(), calls.end(), Add("g0")) != calls.end();
    }));
    EXPECT_GE(highest->load(), 0);
    EXPECT_LT(highest->load(), FD_SETSIZE);
}

// A mapper made when no low number is free any more searches nothing (the
// library would abort) and says so.
TEST(UPnPPortMapper, WithoutALowDescriptorTheSearchIsSkipped)
{
    auto network = std::make_shared<FakeDiscovery::Network>();
    auto highest = std::make_shared<std::atomic<int>>(-1);
    HeldDescriptors held;
    if (!held.HoldUntilLowestFreeIsAbove(1100))
        GTEST_SKIP() << "the open-file limit does not allow 1,100 descriptors";
    UPnPPortMapper mapper(std::unique_ptr<UPnPDiscovery>(new SocketNotingDiscovery(network, highest)), kFastSearchMs);
    EXPECT_EQ(mapper.Start(2234, "127.0.0.1"), 0);
    ASSERT_TRUE(
        WaitUntil([&] { return HasText(mapper, "UPnP search skipped: no descriptor below 1024 is free\r\n"); }));
    EXPECT_EQ(Searches(*network), 0);
    EXPECT_FALSE(mapper.IsActive());
}
