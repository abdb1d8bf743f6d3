#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace plat {

// Overlapped socket I/O: operations that receive or send an exact number
// of bytes on a socket, carried out on one I/O thread and reported through
// a completion callback.
//
// The owner runs Poll(maxWaitMs) again and again on its I/O thread. Any
// thread may Submit operations and CancelFd. Per socket there are two
// FIFOs, one of receives and one of sends; only the head of each FIFO is
// worked on, so the bytes of queued sends go out in submission order and
// queued receives fill in submission order. Sockets stay in blocking mode:
// every transfer uses MSG_DONTWAIT.
//
// An operation completes exactly once: with success when all of its bytes
// were moved, with failure on a socket error, when the peer closed
// (receive), when its length is 0 or less, or when it is cancelled. The
// callback runs on the I/O thread (or on the thread of Submit / CancelFd
// for operations failed there) and must not block: it hands the result on
// (the core posts it to the window thread's pump).
class AsyncIo {
public:
    enum class Kind { Receive, Send };

    struct Completion {
        Kind kind;
        uint32_t id; // the submitter's identifier, returned untouched
        int fd;
        void *buffer;
        int length; // the length asked for, also on failure
        bool success;
    };
    using Callback = std::function<void(const Completion &)>;

    // The callback receives every completion, also those of operations
    // failed before Open succeeded.
    explicit AsyncIo(Callback callback);
    ~AsyncIo(); // drops pending operations without calling back
    AsyncIo(const AsyncIo &) = delete;
    AsyncIo &operator=(const AsyncIo &) = delete;

    // Creates the epoll set and the wake eventfd. False when the system
    // refuses them; operations submitted then fail at once.
    bool Open();
    bool IsOpen() const { return m_epoll >= 0; }

    // Queues an operation on fd with buffer[0..length). The buffer must
    // stay valid until the completion.
    void Submit(Kind kind, int fd, void *buffer, int length, uint32_t id);

    // Fails every operation pending on fd and forgets fd. When it returns,
    // the I/O thread no longer touches fd, so fd may be closed and its
    // number reused without the new connection ever seeing an old
    // operation. Call it before closing a socket.
    void CancelFd(int fd);
    // Fails every pending operation of every descriptor.
    void CancelAll();

    // One service step of the I/O thread: waits up to maxWaitMs for
    // readiness (or Interrupt) and moves what bytes it can.
    void Poll(int maxWaitMs);
    // Ends a Poll that waits; any thread.
    void Interrupt();

    // Number of operations not yet completed (diagnostics, tests).
    size_t PendingCount() const;

    // Waits until no send is pending on fd any more (each was carried out,
    // failed or cancelled), at most timeoutMs; true when none is left. Any
    // thread but the I/O thread, which does the sending.
    bool WaitForSends(int fd, int timeoutMs);

    // The sends still pending on a descriptor: their identifiers, oldest
    // first, and how many of their bytes the system has not taken yet.
    struct SendBacklog {
        std::vector<uint32_t> pending;
        uint64_t unwritten = 0;
    };
    // Carries out the sends pending on fd now, on the calling thread, as far
    // as the socket takes their bytes without waiting, instead of when the
    // I/O thread next gets to them; those finished are delivered as Poll
    // delivers them. Returns what is left. Any thread.
    SendBacklog FlushSends(int fd);

private:
    struct Op {
        Kind kind;
        uint32_t id;
        void *buffer;
        int length;
        int done;
    };
    struct FdState {
        std::deque<Op> receives;
        std::deque<Op> sends;
        uint32_t generation = 0;
        bool registered = false;
    };

    // The following run with m_mutex held.
    bool UpdateInterest(int fd, FdState &state);
    void FailAll(std::map<int, FdState>::iterator it, std::vector<Completion> &failed);
    void Work(int fd, std::deque<Op> &queue, bool hangup, std::vector<Completion> &finished);
    void Service(int fd, uint32_t generation, uint32_t events, std::vector<Completion> &finished);
    void Deliver(const std::vector<Completion> &finished);

    int m_epoll = -1;
    int m_wake = -1;
    Callback m_callback;
    mutable std::mutex m_mutex;          // guards m_fds and every transfer
    std::condition_variable m_sendsDone; // a send queue became empty
    std::map<int, FdState> m_fds;
    uint32_t m_nextGeneration = 1;
};

} // namespace plat
