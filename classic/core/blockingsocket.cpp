/*
 * Provides a blocking byte stream over a SocketHandle whose socket the constructor switches to
 * blocking mode. Read and Write loop until all n bytes have moved, fetching the socket again
 * through UseSocket on every pass, so a cleared handle or a socket no longer owned ends them.
 * Finished traffic stamps m_lastActivity. SetInactivityTimeout arms a CheckInactivity chain on the
 * application pump that reschedules itself and posts Close once idle time passes the limit.
 */
#include "classic/core/blockingsocket.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"

#include "classic/platform/net.h"
#include "classic/platform/tick.h"

namespace {

// Period of the inactivity check for a limit: half the limit, in whole
// seconds (a limit of 1 second checks at every pass).
uint32_t CheckPeriodMs(int32_t limitSeconds)
{
    // Integer division: a limit of 5 gives 2 * 1000 = 2000 ms, and a limit of 1 gives 0 ms.
    return static_cast<uint32_t>(limitSeconds / 2) * 1000u;
}

} // namespace

BlockingSocket::BlockingSocket(SocketHandle *handle) : m_handle(handle), m_lastActivity(plat::TickCount())
{
    if (m_handle)
        m_handle->UseSocket([](plat::net::SOCKET s) { plat::net::SetNonBlocking(s, false); });
}

BlockingSocket::~BlockingSocket() = default;

void BlockingSocket::Close()
{
    DestroyHandle();
}

void BlockingSocket::DestroyHandle()
{
    SocketHandle *handle = m_handle;
    // Cleared before the delete so a later Read or Write finds null and fails instead of using the
    // freed handle.
    m_handle = nullptr;
    delete handle;
}

void BlockingSocket::NoteActivity()
{
    m_lastActivity.store(plat::TickCount(), std::memory_order_release);
}

bool BlockingSocket::Read(void *data, unsigned n)
{
    unsigned total = 0;
    while (total < n) {
        if (!m_handle)
            return false;
        // A socket closed meanwhile (its number may already name another
        // connection) is never read.
        plat::net::SOCKET s = plat::net::INVALID_SOCKET;
        if (!m_handle->UseSocket([&s](plat::net::SOCKET sock) { s = sock; }))
            return false;
        const int got = plat::net::Recv(s, static_cast<char *>(data) + total, n - total);
        if (got < 0) {
            // The error code is stored before the end state.
            m_lastError.store(plat::net::LastError(), std::memory_order_release);
            m_endState.store(kError, std::memory_order_release);
            return false;
        }
        // Recv returning 0 means the peer closed the connection in order.
        if (got == 0) {
            m_endState.store(kClosedByPeer, std::memory_order_release);
            return false;
        }
        total += static_cast<unsigned>(got);
    }
    // Activity counts only once all n bytes have arrived; a read that fails partway records none.
    NoteActivity();
    return true;
}

bool BlockingSocket::Write(const void *data, unsigned n)
{
    unsigned total = 0;
    while (total < n) {
        if (!m_handle)
            return false;
        plat::net::SOCKET s = plat::net::INVALID_SOCKET;
        if (!m_handle->UseSocket([&s](plat::net::SOCKET sock) { s = sock; }))
            return false;
        const int sent = plat::net::Send(s, static_cast<const char *>(data) + total, n - total);
        if (sent < 0)
            return false;
        total += static_cast<unsigned>(sent);
        // Each chunk sent counts as activity, even if a later chunk fails.
        NoteActivity();
    }
    return true;
}

void BlockingSocket::SetInactivityTimeout(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    m_limit = seconds;
    // Only the first nonzero limit arms the chain; later calls just change m_limit, which the next
    // check reads.
    if (m_checkArmed || seconds == 0)
        return;
    ThreadPump *pump = GetApplicationPump();
    if (!pump)
        return;
    m_checkArmed = true;
    pump->Schedule(new member_call0<BlockingSocket>(this, &BlockingSocket::CheckInactivity), CheckPeriodMs(seconds),
                   false);
}

void BlockingSocket::CheckInactivity()
{
    // A limit set to 0 ends the chain because nothing is rescheduled.
    if (m_limit == 0)
        return;
    ThreadPump *pump = GetApplicationPump();
    if (!pump)
        return;
    // Unsigned differences: the tick counter's wrap is harmless.
    uint32_t idle = plat::TickCount() - m_lastActivity.load(std::memory_order_acquire);
    // Example: the tick reads 1000 and activity then stamps 1005; idle wraps to 0xFFFFFFFB, which
    // is negative as int32, so it becomes 0.
    if (static_cast<int32_t>(idle) < 0)
        idle = 0; // activity recorded after this check read the tick
    // Widened to 64 bits so limit * 1000 cannot overflow; a limit of 30 closes once idle exceeds
    // 30000 ms.
    if (static_cast<uint64_t>(idle) > static_cast<uint64_t>(m_limit) * 1000u) {
        pump->Post(new member_call0<BlockingSocket>(this, &BlockingSocket::Close));
        return;
    }
    // Reads m_limit again, so a changed limit also changes the period.
    pump->Schedule(new member_call0<BlockingSocket>(this, &BlockingSocket::CheckInactivity), CheckPeriodMs(m_limit),
                   false);
}
