/*
 * Reserves low descriptor numbers by holding /dev/null placeholders on them. Run closes every
 * placeholder, runs the work so the sockets it opens take the freed numbers, then refills from
 * whatever is still free. LowDescriptorBackend wraps another PortMappingBackend and sends each
 * call that may open sockets through one shared reserve. Gateway reset, ControlUrl and Pause
 * bypass it. m_natPmpOpen ties the NAT-PMP read and end calls to a begin that actually ran.
 */
#include "qtclient/shell/lowdescriptors.h"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

LowDescriptorReserve::LowDescriptorReserve(int count) : m_count(count)
{
    Refill();
}

LowDescriptorReserve::~LowDescriptorReserve()
{
    for (int fd : m_held)
        ::close(fd);
}

void LowDescriptorReserve::Refill()
{
    // Stops at the first failed or too-high open. Because open returns the lowest free number, a
    // result at or above FD_SETSIZE means none below is free. For example, with only eight low
    // numbers free, the ninth open lands high, is closed, and eight are kept.
    while (int(m_held.size()) < m_count) {
        // A placeholder: the system gives the lowest free number.
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        if (fd >= FD_SETSIZE) {
            ::close(fd);
            return;
        }
        m_held.push_back(fd);
    }
}

bool LowDescriptorReserve::Run(const std::function<void()>& work)
{
    // Numbers freed since the last refill are taken now, before deciding the call cannot run.
    if (m_held.empty())
        Refill();
    if (m_held.empty())
        return false;
    for (int fd : m_held)
        ::close(fd);
    m_held.clear();
    // Descriptors the work leaves open keep their low numbers; Refill then takes others.
    work();
    Refill();
    return true;
}

namespace {

class LowDescriptorBackend : public PortMappingBackend {
public:
    explicit LowDescriptorBackend(std::unique_ptr<PortMappingBackend> backend) : m_backend(std::move(backend)) {}

    void ResetGateway() override { m_backend->ResetGateway(); }

    bool Discover(int delayMs, QList<Device>* devices, int* error) override
    {
        bool found = false;
        if (!m_reserve.Run([&] { found = m_backend->Discover(delayMs, devices, error); }))
            *error = kNoLowDescriptor;
        return found;
    }

    bool LoadGatewayDescription(const Device& device) override
    {
        bool loaded = false;
        m_reserve.Run([&] { loaded = m_backend->LoadGatewayDescription(device); });
        return loaded;
    }

    QByteArray ControlUrl() const override { return m_backend->ControlUrl(); }

    int AddPortMapping(const QByteArray& port, const QByteArray& internalClient, const QByteArray& description) override
    {
        // The default stands when Run declines, giving the library's failure result.
        int result = kNoLowDescriptor;
        m_reserve.Run([&] { result = m_backend->AddPortMapping(port, internalClient, description); });
        return result;
    }

    int DeletePortMapping(const QByteArray& port) override
    {
        int result = kNoLowDescriptor;
        m_reserve.Run([&] { result = m_backend->DeletePortMapping(port); });
        return result;
    }

    void BeginNatPmpMapping(int port, quint32 lifetimeSeconds) override
    {
        // The flag records whether begin ran, so read and end reach the backend only after it did.
        m_natPmpOpen = m_reserve.Run([&] { m_backend->BeginNatPmpMapping(port, lifetimeSeconds); });
    }

    int ReadNatPmpResponse() override { return m_natPmpOpen ? m_backend->ReadNatPmpResponse() : kNoLowDescriptor; }

    void EndNatPmpMapping() override
    {
        if (m_natPmpOpen)
            m_backend->EndNatPmpMapping();
        // Cleared either way so the next begin starts unopened.
        m_natPmpOpen = false;
    }

    void Pause(int milliseconds) override { m_backend->Pause(milliseconds); }

private:
    std::unique_ptr<PortMappingBackend> m_backend;
    LowDescriptorReserve m_reserve;
    bool m_natPmpOpen = false;
};

} // namespace

std::unique_ptr<PortMappingBackend> OnLowDescriptors(std::unique_ptr<PortMappingBackend> backend)
{
    return std::make_unique<LowDescriptorBackend>(std::move(backend));
}
