// The router backend of PortMappingBackend: miniupnpc and libnatpmp.
#include "qtclient/shell/portmappingbackend.h"

#include <QThread>

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/miniwget.h>
#include <miniupnpc/upnpcommands.h>
#include <natpmp.h>

#include <cstdlib>
#include <cstring>

PortMappingBackend::~PortMappingBackend() = default;

namespace {

class RouterPortMappingBackend : public PortMappingBackend {
public:
    RouterPortMappingBackend()
    {
        // The structures are zeroed so that FreeUrls and the control URL checks find null pointers
        // before any gateway has been loaded.
        std::memset(&m_data, 0, sizeof m_data);
        std::memset(&m_urls, 0, sizeof m_urls);
        std::memset(&m_natpmp, 0, sizeof m_natpmp);
    }
    ~RouterPortMappingBackend() override { FreeUrls(); }

    // The URLs are freed first because they were built from m_data. Zeroing the description then
    // leaves servicetype empty until another description is loaded.
    void ResetGateway() override
    {
        FreeUrls();
        std::memset(&m_data, 0, sizeof m_data);
    }

    bool Discover(int delayMs, QList<Device>* devices, int* error) override
    {
        int code = 0;
        // Discovery uses IPv4 only (the ipv6 argument is 0), a multicast TTL of 2 and any local
        // port. The error code is passed out whether or not a list came back.
        UPNPDev* list = upnpDiscover(delayMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &code);
        *error = code;
        if (!list)
            return false;
        // Each device's fields are copied into QByteArrays that own their bytes, because the
        // library's list is freed right after.
        for (UPNPDev* dev = list; dev; dev = dev->pNext)
            devices->append({QByteArray(dev->descURL), QByteArray(dev->st), dev->scope_id});
        freeUPNPDevlist(list);
        return true;
    }

    bool LoadGatewayDescription(const Device& device) override
    {
        const unsigned int scopeId = device.scopeId;
        int size = 0;
        int status = 0;
        char* xml = static_cast<char*>(miniwget(device.descriptionUrl.constData(), &size, scopeId, &status));
        if (!xml)
            return false;
        // miniwget returns a malloc'd buffer, which is released with free once parserootdesc has
        // read it into m_data.
        parserootdesc(xml, size, &m_data);
        std::free(xml);
        FreeUrls();
        // The URLs are rebuilt from the new description. m_haveUrls records that FreeUPNPUrls has
        // something to release.
        GetUPNPUrls(&m_urls, &m_data, device.descriptionUrl.constData(), scopeId);
        m_haveUrls = true;
        return true;
    }

    QByteArray ControlUrl() const override
    {
        return m_haveUrls && m_urls.controlURL ? QByteArray(m_urls.controlURL) : QByteArray();
    }

    int AddPortMapping(const QByteArray& port, const QByteArray& internalClient, const QByteArray& description) override
    {
        // The same port is used as the external and the internal port, with no remote host and no
        // lease. ControlUrlOrEmpty passes "" rather than a null pointer when no gateway is known.
        return UPNP_AddPortMapping(ControlUrlOrEmpty(), m_data.first.servicetype, port.constData(), port.constData(),
                                   internalClient.constData(), description.constData(), "TCP", nullptr, nullptr);
    }

    int DeletePortMapping(const QByteArray& port) override
    {
        return UPNP_DeletePortMapping(ControlUrlOrEmpty(), m_data.first.servicetype, port.constData(), "TCP", nullptr);
    }

    void BeginNatPmpMapping(int port, quint32 lifetimeSeconds) override
    {
        // With forcegw 0 the library finds the default gateway itself. Each mapping opens a fresh
        // session, and EndNatPmpMapping closes it.
        initnatpmp(&m_natpmp, 0, 0);
        sendnewportmappingrequest(&m_natpmp, NATPMP_PROTOCOL_TCP, static_cast<uint16_t>(port),
                                  static_cast<uint16_t>(port), lifetimeSeconds);
    }

    int ReadNatPmpResponse() override
    {
        natpmpresp_t response;
        // The parsed response is discarded; only the result code reaches the worker.
        return readnatpmpresponseorretry(&m_natpmp, &response);
    }

    void EndNatPmpMapping() override { closenatpmp(&m_natpmp); }

    void Pause(int milliseconds) override { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

private:
    const char* ControlUrlOrEmpty() const { return m_haveUrls && m_urls.controlURL ? m_urls.controlURL : ""; }

    void FreeUrls()
    {
        // FreeUPNPUrls runs only on URLs that were built. Zeroing afterwards lets the reset, the
        // reload and the destructor each call this without freeing twice.
        if (m_haveUrls)
            FreeUPNPUrls(&m_urls);
        std::memset(&m_urls, 0, sizeof m_urls);
        m_haveUrls = false;
    }

    IGDdatas m_data;
    UPNPUrls m_urls;
    bool m_haveUrls = false;
    natpmp_t m_natpmp;
};

} // namespace

std::unique_ptr<PortMappingBackend> CreateRouterPortMappingBackend()
{
    return std::make_unique<RouterPortMappingBackend>();
}
