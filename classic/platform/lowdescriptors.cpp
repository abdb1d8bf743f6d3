/*
 * Holds placeholder descriptors on /dev/null so low numbers stay taken; Run frees them just for
 * its work, and Refill then takes the lowest free numbers again.
 */
#include "classic/platform/lowdescriptors.h"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

namespace plat {

LowDescriptorReserve::LowDescriptorReserve(int count) : m_count(count)
{
    Refill();
}

LowDescriptorReserve::~LowDescriptorReserve()
{
    for (int fd : m_held)
        close(fd);
}

void LowDescriptorReserve::Refill()
{
    while (static_cast<int>(m_held.size()) < m_count) {
        // A placeholder that opens anywhere: the system gives the lowest
        // free number.
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        // Since open returns the lowest free number, one at FD_SETSIZE or above means none lower
        // is free, so filling stops there.
        if (fd >= FD_SETSIZE) {
            close(fd);
            return;
        }
        m_held.push_back(fd);
    }
}

bool LowDescriptorReserve::Run(const std::function<void()> &work)
{
    if (m_held.empty())
        Refill();
    if (m_held.empty())
        return false;
    for (int fd : m_held)
        close(fd);
    m_held.clear();
    work();
    Refill();
    return true;
}

} // namespace plat
