// The router calls of the port forwarding worker, behind one interface: the
// worker keeps the decisions and the report lines, the backend only talks to
// the router (UPnP Internet Gateway Device and NAT-PMP). Tests give the
// worker a fake, so no test ever sends anything to a router.
#pragma once

#include <QByteArray>
#include <QList>

#include <memory>

class PortMappingBackend {
public:
    // One answer to the UPnP discovery.
    struct Device {
        QByteArray descriptionUrl;
        QByteArray searchTarget;  // the ST header of its answer
        unsigned int scopeId = 0; // IPv6 scope of the answer, for the fetch
    };

    virtual ~PortMappingBackend();

    // --- UPnP (all calls block; the worker thread makes them) ---
    // Forgets the chosen gateway: its description and its URLs.
    virtual void ResetGateway() = 0;
    // Discovers devices, waiting delayMs. False with the library's error
    // code when no device list came back.
    virtual bool Discover(int delayMs, QList<Device>* devices, int* error) = 0;
    // Fetches and parses the chosen device's description and builds its
    // URLs. False when the description could not be fetched.
    virtual bool LoadGatewayDescription(const Device& device) = 0;
    // The gateway's control URL; empty when no usable gateway is known.
    virtual QByteArray ControlUrl() const = 0;
    // A mapping of the same external and internal TCP port, without expiry.
    // Returns the library's result: 0 on success, else a UPnP or library
    // error code.
    virtual int AddPortMapping(const QByteArray& port, const QByteArray& internalClient,
                               const QByteArray& description) = 0;
    virtual int DeletePortMapping(const QByteArray& port) = 0;

    // --- NAT-PMP ---
    // Opens the NAT-PMP session and sends the request for a TCP mapping of
    // the port to itself with the lifetime given.
    virtual void BeginNatPmpMapping(int port, quint32 lifetimeSeconds) = 0;
    // One read of the answer: 0 done, kNatPmpTryAgain not yet, else an error.
    virtual int ReadNatPmpResponse() = 0;
    virtual void EndNatPmpMapping() = 0;

    // Waits between two reads of a NAT-PMP answer.
    virtual void Pause(int milliseconds) = 0;

    static constexpr int kNatPmpTryAgain = -100;
    // No descriptor number the library can wait on was free: the call was
    // not made.
    static constexpr int kNoLowDescriptor = -101;
    // UPnP error ConflictInMappingEntry.
    static constexpr int kConflictInMappingEntry = 718;
};

// The backend that talks to the router through miniupnpc and libnatpmp.
std::unique_ptr<PortMappingBackend> CreateRouterPortMappingBackend();
