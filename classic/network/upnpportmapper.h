#pragma once

// Maps the client's TCP listening port on the Internet gateway devices of
// the local network (the home router) through UPnP, and removes the mapping
// at exit. A control point of the mapper's own runs on a thread of its own
// until the mapper goes: it searches the network again and again, so a
// gateway that appears later is found and asked too; it reads each new
// gateway's description, subscribes to the events of its services and asks
// it to forward the port; it tells which gateways went away; and it serves
// the gateways' event notifications on a small HTTP listener. The window
// thread only starts it, reads whether a mapping was requested and asks for
// the removal.
//
// The search itself goes through a UPnPDiscovery: the program's sends SSDP
// searches through miniupnpc; tests give loopback addresses of fake gateways.
// When the environment sets MARLPINE_NO_PORT_MAPPING and no discovery was
// installed, nothing is attempted.

#include "classic/platform/lowdescriptors.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class UPnPDiscovery {
public:
    virtual ~UPnPDiscovery() = default;
    // One search of the local network: the description address (URL) of
    // every gateway device that answered. Blocks for the search's time.
    virtual std::vector<std::string> Search() = 0;
};

// A gateway as its description tells it.
struct UPnPDevice {
    std::string name;        // its description address, the name the texts give
    std::string serviceType; // its WANIPConnection service; empty when it has none
    std::string controlUrl;  // where that service's actions go
    // Every service the device lists, with the address of its events.
    std::vector<std::pair<std::string, std::string>> eventServices; // (service type, event URL)
    std::string localAddress;                                       // this computer's address towards the device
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

class UPnPPortMapper {
public:
    static constexpr const char *kWanIpConnectionService = "urn:schemas-upnp-org:service:WANIPConnection:1";
    // Time between two searches of the network.
    static constexpr uint32_t kSearchIntervalMs = 60000;
    // A gateway that misses this many searches in a row has gone.
    static constexpr int kMissedSearchesBeforeRemoved = 2;
    // The event subscription asked for; renewed halfway.
    static constexpr uint32_t kSubscriptionSeconds = 1800;
    // Waits for a gateway's answers and for a notification's bytes.
    static constexpr uint32_t kHttpTimeoutMs = 3000;
    // Limits on what a gateway sends: one notification's head and body, the
    // variables read from it, and the length of a value printed.
    static constexpr size_t kMaxHeadBytes = 8 * 1024;
    static constexpr size_t kMaxBodyBytes = 64 * 1024;
    static constexpr size_t kMaxVariablesPerEvent = 64;
    static constexpr size_t kMaxValueBytes = 256;
    // The diagnostic texts kept (the oldest go first).
    static constexpr size_t kMaxTexts = 200;

    using DiscoveryFactory = std::function<std::unique_ptr<UPnPDiscovery>()>;

    // Takes its discovery from the installed factory; without one, SSDP
    // through miniupnpc unless MARLPINE_NO_PORT_MAPPING is set.
    UPnPPortMapper();
    UPnPPortMapper(std::unique_ptr<UPnPDiscovery> discovery, uint32_t searchIntervalMs);
    // Stops the control point's thread.
    virtual ~UPnPPortMapper();

    UPnPPortMapper(const UPnPPortMapper &) = delete;
    UPnPPortMapper &operator=(const UPnPPortMapper &) = delete;

    // Starts the control point; every gateway it finds is asked to forward
    // `port` (external and internal) to localAddress. Returns 0. Only the
    // first call acts.
    int Start(int port, const std::string &localAddress);
    // Asks the gateway kept last to remove the mapping; nothing when no
    // mapping was requested or that gateway has no WANIPConnection service.
    // No gateway is asked for a mapping afterwards.
    void RemoveMapping(int port, const std::string &localAddress);
    // True once a gateway was reported and asked (whatever it answered).
    bool IsActive() const { return m_mappingRequested.load(std::memory_order_acquire); }

    // Diagnostic lines of the handlers, the latest kMaxTexts, in order.
    std::vector<std::string> GetTexts() const;

    // The factory that mappers made with the default constructor use; an
    // empty function removes it.
    static void SetDiscoveryFactory(DiscoveryFactory factory);

    // The handlers of the control point, on its thread.
    void OnUPnPDeviceAdded(const UPnPDevice &device);
    void OnUPnPDeviceRemoved(const UPnPDevice &device);
    void OnAddPortMappingResponse(int errorCode);
    void OnDeletePortMappingResponse(int errorCode);
    void OnPossibleConnectionTypes(const std::string &device, const std::string &value);
    void OnPortMappingNumberOfEntries(const std::string &device, uint16_t value);
    void OnExternalIPAddress(const std::string &device, const std::string &value);
    void OnConnectionStatus(const std::string &device, const std::string &value);

private:
    struct Known {
        UPnPDevice device;
        int missed = 0;
    };
    struct Subscription {
        std::string device;
        std::string serviceType;
        std::string eventUrl;
        std::string callbackHost; // the listener's address, as the device reaches it
        std::chrono::steady_clock::time_point renewAt;
    };
    struct Listener {
        int fd = -1;
        uint16_t port = 0;
    };

    void RunChain();
    void SearchOnce();
    void Subscribe(const UPnPDevice &device);
    void RenewSubscriptions();
    // Serves event notifications until the next search is due or a stop.
    void ServeEvents(std::chrono::steady_clock::time_point until);
    void ServeNotification(int listener);
    void DispatchEvent(const Subscription &subscription, const std::string &body);
    // The listener on the address a device reaches this computer by.
    bool ListenerFor(const std::string &address, uint16_t &port);
    void Note(const std::string &text);

    std::unique_ptr<UPnPDiscovery> m_discovery;
    // Low descriptor numbers for the search (taken when the mapper is made,
    // early in the run); the control point's thread uses them.
    plat::LowDescriptorReserve m_lowDescriptors;
    const uint32_t m_searchIntervalMs;
    std::thread m_chain;
    bool m_started = false; // window thread only
    int m_port = 0;
    std::string m_localAddress;
    std::atomic<bool> m_mappingRequested{false};
    std::atomic<bool> m_stop{false};
    int m_wake[2] = {-1, -1};

    // The control point's thread only.
    std::map<std::string, Known> m_known;                // by description address
    std::map<std::string, Subscription> m_subscriptions; // by subscription id
    std::map<std::string, Listener> m_listeners;         // by local address

    mutable std::mutex m_mutex; // guards what follows
    bool m_removing = false;
    bool m_haveGateway = false; // a device was reported
    UPnPDevice m_gateway;       // the last one reported (its service may be empty)
    std::deque<std::string> m_texts;
};
