#pragma once

// All non-blocking socket traffic: requests to receive or send an exact
// number of bytes on a socket are carried out by one I/O thread and their
// results come back to the requester on the window thread, through the
// application pump.
//
// Use: post on GetReceiveQueue() or GetSendQueue() with
//   Start(socket, buffer, length, requester, &Requester::OnDone)
// where socket is SocketHandle::GetSocket() of an owned handle, buffer comes
// from AllocateBuffer(length) and belongs to the manager from then on, and
// OnDone(uint32_t id, OverlappedResult *result) runs once on the window
// thread (unless the requester was destroyed). Buffer and result are freed
// right after OnDone returns: copy what you need. Closing a socket through
// its SocketHandle fails the operations still pending on it.

#include "classic/core/request.h"
#include "classic/core/thread.h"
#include "classic/core/weakref.h"

#include "classic/platform/asyncio.h"
#include "classic/platform/net.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct OverlappedResult {
    bool success = false; // every requested byte was moved
    void *buffer = nullptr;
    int32_t length = 0; // the requested length, also on failure
};

// Arguments: socket, buffer, length; result: the OverlappedResult.
class OverlappedQueue : public Request3<unsigned int, void *, int, OverlappedResult *> {
public:
    // The identifier the next request gets (diagnostics and tests); 0 is
    // never used and becomes 1.
    void SetNextId(uint32_t id) { m_nextId = id == 0 ? 1 : id; }
};

class OverlappedSocketManager : public Weakable {
public:
    // Builds the queues and the (stopped) I/O thread; becomes the instance.
    OverlappedSocketManager();
    // Stops the I/O thread (waiting for it briefly) and drops what is
    // pending, freeing its buffers; no callback runs.
    ~OverlappedSocketManager() override;

    OverlappedSocketManager(const OverlappedSocketManager &) = delete;
    OverlappedSocketManager &operator=(const OverlappedSocketManager &) = delete;

    // Starts the I/O engine and thread; false when the system refuses them
    // (the application then reports that it cannot run).
    bool Initialize();
    bool IsActive() const { return m_active.load(std::memory_order_acquire); }
    // "Overlapped socket manager is active." / "... is inactive."
    std::string GetStateText() const;

    OverlappedQueue &GetReceiveQueue() { return m_receiveQueue; }
    OverlappedQueue &GetSendQueue() { return m_sendQueue; }

    // Operations not yet carried out (diagnostics, tests).
    size_t GetPendingOperationCount() const { return m_io.PendingCount(); }
    // Waits until the sends pending on the socket have been carried out (or
    // failed), at most timeoutMs; true when none is left. Not on the I/O
    // thread.
    bool WaitForSends(plat::net::SOCKET sock, int timeoutMs) { return m_io.WaitForSends(sock, timeoutMs); }
    // Carries out the sends pending on the socket now, on the calling
    // thread, as far as the system takes them without waiting; their
    // completions come as usual. Returns the sends still pending (by their
    // request identifiers) and their bytes not yet taken.
    plat::AsyncIo::SendBacklog FlushSends(plat::net::SOCKET sock) { return m_io.FlushSends(sock); }

    // The one instance, or null.
    static OverlappedSocketManager *GetInstance();
    // Fails every operation pending on the socket, so that none of them
    // touches it once it is closed (its number may be reused at once).
    // SocketHandle calls this before every close; any thread.
    static void CancelSocket(plat::net::SOCKET sock);

    // Request buffers: the manager frees them with FreeBuffer.
    static void *AllocateBuffer(size_t length);
    static void FreeBuffer(void *buffer);

    // The I/O thread: each Run step waits up to a second for the sockets.
    class OverlappedThread : public Thread {
    public:
        explicit OverlappedThread(plat::AsyncIo &io) : m_io(io) {}

    protected:
        void OnFinish() override {}
        void Run() override;

    private:
        plat::AsyncIo &m_io;
    };

private:
    class DoneCall;

    void OnReceiveRequested(uint32_t id, unsigned int sock, void *buffer, int length);
    void OnSendRequested(uint32_t id, unsigned int sock, void *buffer, int length);
    // From the I/O engine, on the I/O thread (or the cancelling thread).
    void OnOperationDone(const plat::AsyncIo::Completion &completion);
    // On the window thread: completes the request, then frees buffer and result.
    void OnReceiveDone(uint32_t id, OverlappedResult *result);
    void OnSendDone(uint32_t id, OverlappedResult *result);

    OverlappedQueue m_receiveQueue;
    OverlappedQueue m_sendQueue;
    plat::AsyncIo m_io;
    OverlappedThread m_thread;
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_closing{false};
};
