// Descriptor numbers below FD_SETSIZE kept for the router library, which
// waits with select() and cannot take a higher one (it aborts where the C
// library checks). The client may hold far more descriptors than that (its
// open-file limit is raised for its peers and transfers), so the lowest free
// number can be 1024 or more by the time a router call opens a socket.
#pragma once

#include "qtclient/shell/portmappingbackend.h"

#include <functional>
#include <memory>
#include <vector>

// A few low numbers taken early, while they are free, and let go just
// before a call that opens sockets, so that its sockets get them; taken
// back afterwards. One thread uses a reserve at a time.
class LowDescriptorReserve {
public:
    static constexpr int kDefaultCount = 16;

    // Takes up to count free numbers below FD_SETSIZE now.
    explicit LowDescriptorReserve(int count = kDefaultCount);
    ~LowDescriptorReserve();
    LowDescriptorReserve(const LowDescriptorReserve&) = delete;
    LowDescriptorReserve& operator=(const LowDescriptorReserve&) = delete;

    // Runs work with the reserved numbers free, then takes back as many low
    // numbers as are free again. False, without running work, when the
    // reserve holds none and no number below FD_SETSIZE is free.
    bool Run(const std::function<void()>& work);

    // The numbers held now (all below FD_SETSIZE).
    int Held() const { return int(m_held.size()); }

private:
    void Refill();

    const int m_count;
    std::vector<int> m_held;
};

// The backend with every router call made on the reserve's low numbers. A
// call that cannot have one fails as the library fails: no device list, no
// description, kNoLowDescriptor as the result.
std::unique_ptr<PortMappingBackend> OnLowDescriptors(std::unique_ptr<PortMappingBackend> backend);
