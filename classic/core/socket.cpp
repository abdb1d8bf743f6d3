#include "classic/core/socket.h"

#include "classic/core/functor.h"
#include "classic/core/peeradmission.h"
#include "classic/core/threadpump.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <sys/socket.h>

using plat::net::INVALID_SOCKET;
using plat::net::SOCKET;

namespace {
// Seconds a lingering close lets unsent data drain, looking this often
// whether it has.
constexpr uint32_t kLingerSeconds = 30;
constexpr uint32_t kLingerStepMs = 10;

// Sockets are made on the window thread and on test threads alike.
std::atomic<uint32_t> g_nextSerial{1};
} // namespace

std::set<Socket *> &Socket::GetRegistry()
{
    static std::set<Socket *> *registry = new std::set<Socket *>;
    return *registry;
}

Socket::Socket(SocketHandle *handle) : m_serial(g_nextSerial.fetch_add(1)), m_handle(handle)
{
    if (m_handle)
        m_handle->UseSocket([](SOCKET s) { plat::net::SetNonBlocking(s, false); });
    GetRegistry().insert(this);
}

Socket::~Socket()
{
    GetRegistry().erase(this);
    CloseNow();
    // No blocking call can be under way: it would hold a reference.
    delete m_closedHandle;
    m_closedHandle = nullptr;
}

bool Socket::BeginIo(SOCKET &sock)
{
    MutexLock lock(m_lock);
    if (!m_open || !m_handle)
        return false;
    // After a lingering close the handle no longer owns its number, which
    // may already name another connection.
    if (!m_handle->UseSocket([&sock](SOCKET s) { sock = s; }))
        return false;
    ++m_busy;
    return true;
}

void Socket::EndIo()
{
    SocketHandle *release = nullptr;
    {
        MutexLock lock(m_lock);
        if (--m_busy == 0) {
            release = m_closedHandle;
            m_closedHandle = nullptr;
        }
    }
    delete release;
}

bool Socket::Read(void *data, unsigned n)
{
    SOCKET sock;
    if (!BeginIo(sock))
        return false;
    bool ok = true;
    unsigned total = 0;
    while (total < n) {
        const int got = plat::net::Recv(sock, static_cast<char *>(data) + total, n - total);
        if (got <= 0) {
            ok = false;
            break;
        }
        total += static_cast<unsigned>(got);
    }
    if (ok && n > 0)
        NoteData();
    EndIo();
    if (!ok)
        Close();
    return ok;
}

void Socket::NoteData()
{
    if (m_dataNoted.exchange(true))
        return;
    // The handle stays until EndIo, if not here then as the closed one.
    MutexLock lock(m_lock);
    PeerAdmission::NoteMessage(m_handle ? m_handle : m_closedHandle);
}

unsigned Socket::ReadSome(void *data, unsigned n)
{
    if (n == 0)
        return 0;
    SOCKET sock;
    if (!BeginIo(sock))
        return 0;
    const int got = plat::net::Recv(sock, data, n);
    if (got > 0)
        NoteData();
    EndIo();
    if (got <= 0) {
        Close();
        return 0;
    }
    return static_cast<unsigned>(got);
}

bool Socket::Write(const void *data, unsigned n)
{
    SOCKET sock;
    if (!BeginIo(sock))
        return false;
    bool ok = true;
    unsigned total = 0;
    while (total < n) {
        const int sent = plat::net::Send(sock, static_cast<const char *>(data) + total, n - total);
        if (sent < 0) {
            ok = false;
            break;
        }
        total += static_cast<unsigned>(sent);
    }
    EndIo();
    if (!ok)
        Close();
    return ok;
}

void Socket::Close()
{
    {
        MutexLock lock(m_lock);
        if (!m_open)
            return;
    }
    ThreadPump *pump = GetApplicationPump();
    if (!pump || pump->IsPumpThread()) {
        CloseNow();
        return;
    }
    Shutdown(plat::net::SD_BOTH);
    pump->Post(new member_call0<Socket>(this, &Socket::CloseNow));
}

void Socket::CloseWithLinger()
{
    SOCKET sock = INVALID_SOCKET;
    if (!BeginIo(sock))
        return;
    // The end of the stream follows what is still unsent, and the peer gets
    // up to kLingerSeconds to take it all. The socket counts as busy
    // meanwhile, so a Close from the window thread shuts it down, which
    // ends this wait at once: nobody waits out a peer that stopped reading.
    plat::net::Shutdown(sock, plat::net::SD_SEND);
    // Real time, as the system's own linger would count it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLingerSeconds);
    for (;;) {
        if (plat::net::UnacknowledgedBytes(sock) <= 0 || std::chrono::steady_clock::now() >= deadline)
            break;
        const int ready = plat::net::PollReadable(sock, static_cast<int>(kLingerStepMs));
        if (ready < 0)
            break;
        if (ready > 0) {
            // What the peer still sends is of no use; its end, or our own
            // shutdown, ends the wait.
            char discard[512];
            const int got = plat::net::Recv(sock, discard, sizeof discard, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && plat::net::LastError() != EAGAIN))
                break;
        }
    }
    EndIo();
    {
        MutexLock lock(m_lock);
        sock = m_open && m_handle ? m_handle->TakeSocket() : INVALID_SOCKET;
    }
    if (sock != INVALID_SOCKET)
        plat::net::CloseSocket(sock);
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new member_call0<Socket>(this, &Socket::CloseNow));
}

void Socket::CloseNow()
{
    SocketHandle *release = nullptr;
    {
        MutexLock lock(m_lock);
        if (!m_open)
            return;
        m_open = false;
        if (m_handle && m_busy > 0) {
            // A read or write blocks on another thread: the shutdown ends it,
            // and it frees the handle on its way out.
            m_handle->UseSocket([](SOCKET s) { plat::net::Shutdown(s, plat::net::SD_BOTH); });
            m_closedHandle = m_handle;
        } else {
            release = m_handle;
        }
        m_handle = nullptr;
    }
    delete release;
}

void Socket::Shutdown(int how)
{
    MutexLock lock(m_lock);
    if (m_open && m_handle)
        m_handle->UseSocket([how](SOCKET s) { plat::net::Shutdown(s, how); });
}

int64_t Socket::GetUnacknowledgedBytes() const
{
    int64_t bytes = -1;
    MutexLock lock(m_lock);
    if (m_open && m_handle)
        m_handle->UseSocket([&bytes](SOCKET s) { bytes = plat::net::UnacknowledgedBytes(s); });
    return bytes;
}

SocketHandle *Socket::DetachHandle()
{
    MutexLock lock(m_lock);
    SocketHandle *handle = m_open ? m_handle : nullptr;
    m_open = false;
    m_handle = nullptr;
    return handle;
}

bool Socket::IsOpen() const
{
    MutexLock lock(m_lock);
    return m_open;
}

bool Socket::GetPeerAddress(uint32_t &address, uint16_t &port) const
{
    MutexLock lock(m_lock);
    bool known = false;
    if (m_open && m_handle)
        m_handle->UseSocket([&](SOCKET s) { known = plat::net::GetPeerName(s, address, port); });
    return known;
}

std::string Socket::Describe() const
{
    std::string text;
    {
        MutexLock lock(m_lock);
        text = m_open ? "open, " : "closed, ";
        text += m_handle ? "has socket handle, " : "doesn't have socket handle, ";
    }
    return text + HasAttributes::ToString();
}
