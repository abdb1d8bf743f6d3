#pragma once

// Descriptor numbers below FD_SETSIZE kept for code that waits with
// select(), which cannot take a higher one (and aborts on it where the C
// library checks): the port mapping library does. The client may hold far
// more descriptors than that (its open-file limit is raised), so the lowest
// free number can be 1024 or more by the time such code opens a socket.
// A reserve takes a few low numbers early, while they are free, and lets
// them go just before that code runs, so that the sockets it opens get
// them; it takes them back afterwards.
//
// One thread uses a reserve at a time.

#include <functional>
#include <vector>

namespace plat {

class LowDescriptorReserve {
public:
    static constexpr int kDefaultCount = 16;

    // Takes up to count free numbers below FD_SETSIZE now.
    explicit LowDescriptorReserve(int count = kDefaultCount);
    ~LowDescriptorReserve();
    LowDescriptorReserve(const LowDescriptorReserve &) = delete;
    LowDescriptorReserve &operator=(const LowDescriptorReserve &) = delete;

    // Runs work with the reserved numbers free, then takes back as many low
    // numbers as are free again. False, without running work, when the
    // reserve holds none and no number below FD_SETSIZE is free.
    bool Run(const std::function<void()> &work);

    // The numbers held now (all below FD_SETSIZE).
    int Held() const { return static_cast<int>(m_held.size()); }

private:
    void Refill();

    const int m_count;
    std::vector<int> m_held;
};

} // namespace plat
