#include "classic/network/upnpportmapper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A control point that reports the devices it is given and records every
// action as a line; gateways answer with the error code set for them.
class FakeControlPoint : public UPnPControlPoint {
public:
    struct Script {
        std::mutex mutex;
        std::vector<UPnPDevice> devices;
        std::map<std::string, int> answers; // device name -> error code (0 when absent)
        std::vector<std::string> calls;
        int discoveries = 0;
    };

    explicit FakeControlPoint(std::shared_ptr<Script> script) : m_script(std::move(script)) {}

    void Discover(const std::function<void(const UPnPDevice &)> &deviceAdded) override
    {
        std::vector<UPnPDevice> devices;
        {
            std::lock_guard<std::mutex> lock(m_script->mutex);
            ++m_script->discoveries;
            devices = m_script->devices;
        }
        for (const UPnPDevice &device : devices)
            deviceAdded(device);
    }
    int AddPortMapping(const UPnPDevice &device, const PortMappingRequest &r) override
    {
        std::lock_guard<std::mutex> lock(m_script->mutex);
        m_script->calls.push_back("add " + device.name + " " + r.remoteHost + " " + std::to_string(r.externalPort) +
                                  " " + r.protocol + " " + std::to_string(r.internalPort) + " " + r.internalClient +
                                  " " + std::to_string(r.enabled) + " " + r.description + " " +
                                  std::to_string(r.leaseDuration));
        return m_script->answers[device.name];
    }
    int DeletePortMapping(const UPnPDevice &device, const std::string &remoteHost, uint16_t port,
                          const std::string &protocol) override
    {
        std::lock_guard<std::mutex> lock(m_script->mutex);
        m_script->calls.push_back("delete " + device.name + " " + remoteHost + " " + std::to_string(port) + " " +
                                  protocol);
        return 0;
    }

private:
    std::shared_ptr<Script> m_script;
};

UPnPDevice Gateway(const std::string &name)
{
    return UPnPDevice{name, UPnPPortMapper::kWanIpConnectionService, "http://192.0.2.1/ctl"};
}

UPnPDevice Printer(const std::string &name)
{
    return UPnPDevice{name, "", ""};
}

std::string Add(const std::string &device)
{
    return "add " + device + " 0.0.0.0 2234 TCP 2234 10.0.0.5 1 MARLPINE 86400";
}

std::string Delete(const std::string &device)
{
    return "delete " + device + " 0.0.0.0 2234 TCP";
}

} // namespace

TEST(UPnPPortMapper, MapsOnGatewaysThatAcceptAndRemovesFromTheLastOne)
{
    struct Case {
        const char *name;
        std::vector<UPnPDevice> devices;
        std::map<std::string, int> answers;
        bool active;
        std::vector<std::string> calls; // after start and removal
    };
    const std::vector<Case> cases = {
        {"one gateway", {Gateway("gw")}, {}, true, {Add("gw"), Delete("gw")}},
        {"no gateway", {}, {}, false, {}},
        {"no WANIPConnection service", {Printer("printer")}, {}, false, {}},
        {"gateway refuses", {Gateway("gw")}, {{"gw", 718}}, false, {Add("gw")}},
        {"two gateways", {Gateway("a"), Gateway("b")}, {}, true, {Add("a"), Add("b"), Delete("b")}},
        {"second refuses", {Gateway("a"), Gateway("b")}, {{"b", 501}}, true, {Add("a"), Add("b"), Delete("a")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto script = std::make_shared<FakeControlPoint::Script>();
        script->devices = c.devices;
        script->answers = c.answers;
        UPnPPortMapper mapper(std::unique_ptr<UPnPControlPoint>(new FakeControlPoint(script)));
        EXPECT_FALSE(mapper.IsActive());
        EXPECT_EQ(mapper.Start(2234, "10.0.0.5"), 0);
        EXPECT_EQ(mapper.Start(2234, "10.0.0.5"), 0); // only the first start acts
        mapper.WaitForDiscovery();
        EXPECT_EQ(mapper.IsActive(), c.active);
        mapper.RemoveMapping(0, "ignored");
        std::lock_guard<std::mutex> lock(script->mutex);
        EXPECT_EQ(script->calls, c.calls);
        EXPECT_EQ(script->discoveries, 1);
    }
}

TEST(UPnPPortMapper, ResponsesAreNotedForDiagnostics)
{
    auto script = std::make_shared<FakeControlPoint::Script>();
    script->devices = {Gateway("gw")};
    script->answers = {{"gw", 718}};
    UPnPPortMapper mapper(std::unique_ptr<UPnPControlPoint>(new FakeControlPoint(script)));
    mapper.Start(2234, "10.0.0.5");
    mapper.WaitForDiscovery();
    EXPECT_EQ(mapper.GetTexts(),
              std::vector<std::string>{"UPnP Invoke Response: WANIPConnection/AddPortMapping[ErrorCode:718]()\r\n"});
}

// A mapper made the program's way takes the installed control point; with
// none installed and port mapping turned off by the environment, nothing
// is attempted at all.
TEST(UPnPPortMapper, DefaultControlPointHonoursTheEnvironment)
{
    ASSERT_NE(std::getenv("MARLPINE_NO_PORT_MAPPING"), nullptr) << "tests never map ports on a real router";
    {
        UPnPPortMapper mapper;
        mapper.Start(2234, "10.0.0.5");
        mapper.WaitForDiscovery();
        mapper.RemoveMapping(2234, "10.0.0.5");
        EXPECT_FALSE(mapper.IsActive());
    }
    auto script = std::make_shared<FakeControlPoint::Script>();
    script->devices = {Gateway("gw")};
    UPnPPortMapper::SetControlPointFactory(
        [script] { return std::unique_ptr<UPnPControlPoint>(new FakeControlPoint(script)); });
    {
        UPnPPortMapper mapper;
        mapper.Start(2234, "10.0.0.5");
        mapper.WaitForDiscovery();
        EXPECT_TRUE(mapper.IsActive());
    }
    UPnPPortMapper::SetControlPointFactory(nullptr);
    std::lock_guard<std::mutex> lock(script->mutex);
    EXPECT_EQ(script->calls, std::vector<std::string>{Add("gw")});
}
