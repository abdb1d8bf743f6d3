#pragma once

// The bare operating-system socket of a connection, with a flag that says
// whether it still owns an open socket. Every read of the socket number,
// every close and every change of the process-wide handle count happens
// under one process-wide lock, the handle lock.

#include "classic/core/mutex.h"

#include "classic/platform/net.h"

#include <cstdint>

class FrameBudget;
class PeerAdmission;

class SocketHandle {
public:
    // Takes over an open socket (owned); handle count + 1.
    explicit SocketHandle(plat::net::SOCKET sock);
    // Handle count - 1; closes the socket when still owned.
    ~SocketHandle();

    SocketHandle(const SocketHandle &) = delete;
    SocketHandle &operator=(const SocketHandle &) = delete;

    // The socket number (also after a close: test IsOwned, or use
    // UseSocket, before handing it to the system).
    plat::net::SOCKET GetSocket() const;
    bool IsOwned() const;
    // Closes the socket when still owned; the count does not change.
    void CloseSocket();
    // Gives the still-owned socket to the caller, who closes it (for a close
    // that may block, which must not hold the handle lock); the handle no
    // longer owns it. INVALID_SOCKET when it was not owned.
    plat::net::SOCKET TakeSocket();

    // Runs f(socket) under the handle lock when the handle still owns its
    // socket; false (f not run) otherwise. The number of a closed socket may
    // already name a newer connection, so calls on a socket that may have
    // been closed meanwhile go through here.
    template <class F>
    bool UseSocket(F &&f) const
    {
        MutexLock lock(GetLock());
        if (!m_owned)
            return false;
        f(m_sock);
        return true;
    }

    // The budget the frames still arriving on this connection draw on, or
    // null for none. The Connector sets it on every handle it makes, before
    // the handle is handed on.
    void SetFrameBudget(FrameBudget *budget) { m_frameBudget = budget; }
    FrameBudget *GetFrameBudget() const { return m_frameBudget; }

    // Live SocketHandle records in the process.
    static int GetCount();
    // The handle lock. Taken inside a Socket's lock, never the other way.
    static Mutex &GetLock();

private:
    // Fails the overlapped operations still pending on the socket, then
    // closes it; handle lock held.
    void CloseOwnedLocked();

    friend class PeerAdmission;

    plat::net::SOCKET m_sock;
    bool m_owned = true;
    FrameBudget *m_frameBudget = nullptr;
    // The admission that counts this accepted connection until its socket
    // is closed; null for the others. Handle lock.
    PeerAdmission *m_admission = nullptr;
};
