#pragma once

// A reference-counted blocking byte stream over one connection, with the
// attributes that say whose connection it is. Held through RCPtr<Socket>;
// always destroyed on the window thread.

#include "classic/core/hasattributes.h"
#include "classic/core/mutex.h"
#include "classic/core/referencecounted.h"
#include "classic/core/sockethandle.h"
#include "classic/core/stream.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>

class Socket : public object, public Stream, public HasAttributes {
public:
    // Takes over the handle and puts its socket in blocking mode.
    explicit Socket(SocketHandle *handle);
    ~Socket() override;

    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    // Move exactly n bytes (blocking); any thread. A failure or a peer that
    // closed closes the socket (Close) and returns false. Not open: false.
    bool Read(void *data, unsigned n) override;
    // One receive: what has arrived, up to n bytes, waiting for at least
    // one. A failure or a peer that closed closes the socket and gives 0.
    unsigned ReadSome(void *data, unsigned n) override;
    bool Write(const void *data, unsigned n) override;

    // Closes from any thread: on the pump thread at once (CloseNow); on
    // another thread the socket is shut down at once, which ends blocked
    // reads and writes, and CloseNow is posted to the pump.
    void Close();
    // Sends the end of the stream and lets unsent data drain for up to 30
    // seconds, then closes; the caller (a transfer thread) uses the socket
    // no more. A Close from another thread meanwhile ends the wait at once.
    void CloseWithLinger();
    // The window-thread part of a close: frees the handle. A read or write
    // still running on another thread is ended by a shutdown first, and the
    // socket number is freed only when it has returned, so it can never be
    // reused under that read or write.
    void CloseNow();
    // shutdown (plat::net::SD_*) while open.
    void Shutdown(int how);
    // Bytes written that the peer has not yet acknowledged, sent or not;
    // -1 when closed or unknown. A reader that takes its bytes slowly
    // makes this fall although a large write still waits.
    int64_t GetUnacknowledgedBytes() const;
    // Takes the handle out without closing its socket; the Socket then
    // reports closed. Null when already closed or detached.
    SocketHandle *DetachHandle();
    bool IsOpen() const;
    // The peer's IPv4 address and port (host order); false when closed or
    // when the system cannot say.
    bool GetPeerAddress(uint32_t &address, uint16_t &port) const;

    // "open, "/"closed, ", "has socket handle, "/"doesn't have socket
    // handle, ", then the attributes.
    std::string Describe() const;

    // Every live Socket (window thread only).
    static std::set<Socket *> &GetRegistry();

    // Given at creation from one process-wide counter (the first socket is
    // 1): names the connection in the transfers' diagnostics.
    uint32_t GetSerial() const { return m_serial; }

private:
    // Fetches the socket for a blocking call and counts the call; false when
    // closed. EndIo uncounts it and frees a handle whose close waited for it.
    bool BeginIo(plat::net::SOCKET &sock);
    void EndIo();
    // After the first bytes read: the connection has done something, and
    // the admission no longer takes it for an idle one. Inside BeginIo.
    void NoteData();

    const uint32_t m_serial;
    mutable Mutex m_lock;
    SocketHandle *m_handle;
    bool m_open = true;
    int m_busy = 0;                         // blocking calls under way
    SocketHandle *m_closedHandle = nullptr; // closed while busy, freed by the last call
    std::atomic<bool> m_dataNoted{false};
};
