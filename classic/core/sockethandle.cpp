#include "classic/core/sockethandle.h"

#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/peeradmission.h"

namespace {
int g_handleCount = 0; // guarded by the handle lock
}

Mutex &SocketHandle::GetLock()
{
    // Never freed: sockets may still be closed while static objects go.
    static Mutex *lock = new Mutex(false);
    return *lock;
}

int SocketHandle::GetCount()
{
    MutexLock lock(GetLock());
    return g_handleCount;
}

SocketHandle::SocketHandle(plat::net::SOCKET sock) : m_sock(sock)
{
    MutexLock lock(GetLock());
    ++g_handleCount;
}

SocketHandle::~SocketHandle()
{
    MutexLock lock(GetLock());
    --g_handleCount;
    if (m_owned)
        CloseOwnedLocked();
    // A socket given away (TakeSocket) is closed by its taker, which ends
    // by destroying the handle: only then is its descriptor free.
    if (m_admission)
        m_admission->OnReleased(this);
}

plat::net::SOCKET SocketHandle::GetSocket() const
{
    MutexLock lock(GetLock());
    return m_sock;
}

bool SocketHandle::IsOwned() const
{
    MutexLock lock(GetLock());
    return m_owned;
}

void SocketHandle::CloseSocket()
{
    MutexLock lock(GetLock());
    if (m_owned)
        CloseOwnedLocked();
}

plat::net::SOCKET SocketHandle::TakeSocket()
{
    MutexLock lock(GetLock());
    if (!m_owned)
        return plat::net::INVALID_SOCKET;
    OverlappedSocketManager::CancelSocket(m_sock);
    m_owned = false;
    return m_sock;
}

void SocketHandle::CloseOwnedLocked()
{
    // Pending overlapped operations fail before the number is freed: once
    // closed it may name a new connection at once, which must never see an
    // operation of this one.
    OverlappedSocketManager::CancelSocket(m_sock);
    plat::net::CloseSocket(m_sock);
    m_owned = false;
    if (m_admission)
        m_admission->OnReleased(this);
}
