#pragma once

// Maps the client's TCP listening port on the Internet gateway device of the
// local network (the home router) through UPnP, and removes the mapping at
// exit. Discovery and the mapping request run on a worker thread of the
// mapper's own; the window thread only starts it, reads whether a mapping is
// in place and asks for the removal.
//
// The UPnP work itself goes through a UPnPControlPoint. The program's is
// built on miniupnpc; tests install a fake one. When the environment sets
// MARLPINE_NO_PORT_MAPPING and no control point was installed, nothing is
// attempted.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A gateway device as the control point reports it.
struct UPnPDevice {
    std::string name;        // how the control point names the device
    std::string serviceType; // its WAN connection service; empty when it has none
    std::string controlUrl;  // where that service's actions go
};

// The AddPortMapping action's arguments.
struct PortMappingRequest {
    std::string remoteHost = "0.0.0.0";
    uint16_t externalPort = 0;
    std::string protocol = "TCP";
    uint16_t internalPort = 0;
    std::string internalClient;
    int enabled = 1;
    std::string description = "MARLPINE";
    uint32_t leaseDuration = 86400; // one day; not renewed
};

class UPnPControlPoint {
public:
    virtual ~UPnPControlPoint() = default;
    // Finds the gateway devices of the local network and reports each one,
    // in turn, to deviceAdded. Blocks; runs on the mapper's worker thread.
    virtual void Discover(const std::function<void(const UPnPDevice &)> &deviceAdded) = 0;
    // The gateway's answer: 0 for success, else its error code.
    virtual int AddPortMapping(const UPnPDevice &device, const PortMappingRequest &request) = 0;
    virtual int DeletePortMapping(const UPnPDevice &device, const std::string &remoteHost, uint16_t externalPort,
                                  const std::string &protocol) = 0;
};

class UPnPPortMapper {
public:
    static constexpr const char *kWanIpConnectionService = "urn:schemas-upnp-org:service:WANIPConnection:1";

    using ControlPointFactory = std::function<std::unique_ptr<UPnPControlPoint>()>;

    // Takes its control point from the installed factory; without one, the
    // miniupnpc control point unless MARLPINE_NO_PORT_MAPPING is set.
    UPnPPortMapper();
    explicit UPnPPortMapper(std::unique_ptr<UPnPControlPoint> controlPoint);
    // Waits for the worker thread.
    virtual ~UPnPPortMapper();

    UPnPPortMapper(const UPnPPortMapper &) = delete;
    UPnPPortMapper &operator=(const UPnPPortMapper &) = delete;

    // Starts discovery on the worker thread; every gateway with a
    // WANIPConnection service is asked to forward `port` (external and
    // internal) to localAddress. Returns 0. Only the first call acts.
    int Start(int port, const std::string &localAddress);
    // Removes the mapping from the gateway that last accepted it; nothing
    // when no gateway accepted one. Waits for a discovery still running
    // first, so a mapping made meanwhile is not left behind.
    void RemoveMapping(int port, const std::string &localAddress);
    // True once a gateway has accepted the mapping.
    bool IsActive() const { return m_mappingActive.load(std::memory_order_acquire); }

    // Waits until the worker thread has finished its discovery.
    void WaitForDiscovery();

    // Diagnostic lines written by the device and response handlers.
    std::vector<std::string> GetTexts() const;

    // The factory that mappers made with the default constructor use
    // (tests); an empty function removes it.
    static void SetControlPointFactory(ControlPointFactory factory);

private:
    void RunDiscovery();
    void OnDeviceAdded(const UPnPDevice &device);
    void Note(const std::string &text);

    std::unique_ptr<UPnPControlPoint> m_controlPoint;
    std::thread m_worker;
    bool m_started = false; // window thread only
    int m_port = 0;
    std::string m_localAddress;
    std::atomic<bool> m_mappingActive{false};

    mutable std::mutex m_mutex; // guards what follows
    bool m_haveGateway = false;
    UPnPDevice m_gateway; // the last gateway that accepted the mapping
    std::vector<std::string> m_texts;
};
