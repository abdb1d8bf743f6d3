#include "classic/network/upnpportmapper.h"

#include "classic/core/logger.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::mutex g_factoryMutex;
UPnPPortMapper::ControlPointFactory g_factory;

// The control point of the program: SSDP discovery, the device
// description and the SOAP actions through miniupnpc.
class MiniupnpcControlPoint : public UPnPControlPoint {
public:
    void Discover(const std::function<void(const UPnPDevice &)> &deviceAdded) override
    {
        int error = 0;
        UPNPDev *devices = upnpDiscover(2000, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
        for (UPNPDev *dev = devices; dev; dev = dev->pNext) {
            if (!dev->st || !std::strstr(dev->st, "InternetGatewayDevice"))
                continue;
            UPnPDevice device;
            device.name = dev->descURL ? dev->descURL : "";
            UPNPUrls urls;
            IGDdatas data;
            std::memset(&urls, 0, sizeof urls);
            std::memset(&data, 0, sizeof data);
            char lanAddress[64] = {0};
            if (dev->descURL && UPNP_GetIGDFromUrl(dev->descURL, &urls, &data, lanAddress, sizeof lanAddress) == 1) {
                const IGDdatas_service *services[] = {&data.first, &data.second};
                for (const IGDdatas_service *service : services) {
                    if (std::strcmp(service->servicetype, UPnPPortMapper::kWanIpConnectionService) == 0) {
                        device.serviceType = service->servicetype;
                        device.controlUrl = service == &data.first ? (urls.controlURL ? urls.controlURL : "")
                                                                   : ControlUrl(data, *service);
                        break;
                    }
                }
                FreeUPNPUrls(&urls);
            }
            deviceAdded(device);
        }
        freeUPNPDevlist(devices);
    }

    int AddPortMapping(const UPnPDevice &device, const PortMappingRequest &request) override
    {
        const std::string external = std::to_string(request.externalPort);
        const std::string internal = std::to_string(request.internalPort);
        const std::string lease = std::to_string(request.leaseDuration);
        return UPNP_AddPortMapping(device.controlUrl.c_str(), device.serviceType.c_str(), external.c_str(),
                                   internal.c_str(), request.internalClient.c_str(), request.description.c_str(),
                                   request.protocol.c_str(), request.remoteHost.c_str(), lease.c_str());
    }

    int DeletePortMapping(const UPnPDevice &device, const std::string &remoteHost, uint16_t externalPort,
                          const std::string &protocol) override
    {
        const std::string external = std::to_string(externalPort);
        return UPNP_DeletePortMapping(device.controlUrl.c_str(), device.serviceType.c_str(), external.c_str(),
                                      protocol.c_str(), remoteHost.c_str());
    }

private:
    // The second service's control URL, resolved against the base URL the
    // description gave.
    static std::string ControlUrl(const IGDdatas &data, const IGDdatas_service &service)
    {
        const std::string relative = service.controlurl;
        if (relative.find("://") != std::string::npos)
            return relative;
        std::string base = data.urlbase;
        if (!base.empty() && base.back() == '/' && !relative.empty() && relative.front() == '/')
            base.pop_back();
        return base + relative;
    }
};

std::unique_ptr<UPnPControlPoint> DefaultControlPoint()
{
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        if (g_factory)
            return g_factory();
    }
    if (std::getenv("MARLPINE_NO_PORT_MAPPING"))
        return nullptr;
    return std::unique_ptr<UPnPControlPoint>(new MiniupnpcControlPoint);
}

} // namespace

void UPnPPortMapper::SetControlPointFactory(ControlPointFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory = std::move(factory);
}

UPnPPortMapper::UPnPPortMapper() : m_controlPoint(DefaultControlPoint()) {}

UPnPPortMapper::UPnPPortMapper(std::unique_ptr<UPnPControlPoint> controlPoint) : m_controlPoint(std::move(controlPoint))
{}

UPnPPortMapper::~UPnPPortMapper()
{
    WaitForDiscovery();
}

int UPnPPortMapper::Start(int port, const std::string &localAddress)
{
    if (m_started)
        return 0;
    m_started = true;
    m_port = port;
    m_localAddress = localAddress;
    if (!m_controlPoint)
        return 0; // no control point: nothing happens and the mapping stays inactive
    m_worker = std::thread(&UPnPPortMapper::RunDiscovery, this);
    return 0;
}

void UPnPPortMapper::WaitForDiscovery()
{
    if (m_worker.joinable())
        m_worker.join();
}

void UPnPPortMapper::RunDiscovery()
{
    m_controlPoint->Discover([this](const UPnPDevice &device) { OnDeviceAdded(device); });
}

void UPnPPortMapper::OnDeviceAdded(const UPnPDevice &device)
{
    if (device.serviceType != kWanIpConnectionService) {
        Note("UPnP Device without WANIPConnection: " + device.name + "\r\n");
        return;
    }
    PortMappingRequest request;
    request.externalPort = static_cast<uint16_t>(m_port);
    request.internalPort = static_cast<uint16_t>(m_port);
    request.internalClient = m_localAddress;
    const int code = m_controlPoint->AddPortMapping(device, request);
    Note("UPnP Invoke Response: WANIPConnection/AddPortMapping[ErrorCode:" + std::to_string(code) + "]()\r\n");
    // Only a gateway that accepted the mapping makes it active and is the
    // one asked to remove it at exit.
    if (code != 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateway = device;
        m_haveGateway = true;
    }
    m_mappingActive.store(true, std::memory_order_release);
}

void UPnPPortMapper::RemoveMapping(int, const std::string &)
{
    WaitForDiscovery();
    if (!IsActive())
        return;
    UPnPDevice gateway;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_haveGateway)
            return;
        gateway = m_gateway;
    }
    const int code = m_controlPoint->DeletePortMapping(gateway, "0.0.0.0", static_cast<uint16_t>(m_port), "TCP");
    Note("UPnP Invoke Response: WANIPConnection/DeletePortMapping[ErrorCode:" + std::to_string(code) + "]()\r\n");
}

void UPnPPortMapper::Note(const std::string &text)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_texts.push_back(text);
    }
    DebugLog("upnp", text);
}

std::vector<std::string> UPnPPortMapper::GetTexts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts;
}
