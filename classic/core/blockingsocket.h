#pragma once

// A weakly referenceable byte stream over one socket handle, with blocking
// Read and Write, a record of how the stream ended, and an optional
// inactivity limit after which the socket closes itself through its virtual
// Close. The base of the framed MessageSocket.

#include "classic/core/sockethandle.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <atomic>
#include <cstdint>

class BlockingSocket : public Weakable, public Stream, public Chartable {
public:
    enum EndState : int32_t {
        kOpen = 0,
        kClosedByPeer = 1,
        kError = 2,
    };

    // Takes ownership of the handle and puts its socket in blocking mode.
    explicit BlockingSocket(SocketHandle *handle);
    // Does not close the handle: Close does, or the derived class.
    ~BlockingSocket() override;

    BlockingSocket(const BlockingSocket &) = delete;
    BlockingSocket &operator=(const BlockingSocket &) = delete;

    // Frees the handle (closing its socket when still owned).
    virtual void Close();

    // Move exactly n bytes, blocking the calling thread. Read records how
    // the stream ended when it fails (GetEndState, GetLastError). Both fail
    // at once, touching no socket, after Close or once the handle no longer
    // owns its socket.
    bool Read(void *data, unsigned n) override;
    bool Write(const void *data, unsigned n) override;

    // Seconds without activity after which the socket closes itself; 0 for
    // no limit. The check runs on the application pump every limit / 2
    // seconds; once it has found the limit 0 it does not start again.
    void SetInactivityTimeout(int seconds);
    int GetInactivityTimeout() const { return m_limit; }

    SocketHandle *GetSocketHandle() const { return m_handle; }
    int32_t GetEndState() const { return m_endState.load(std::memory_order_acquire); }
    int32_t GetLastError() const { return m_lastError.load(std::memory_order_acquire); }
    // Tick (milliseconds) of the last recorded activity.
    uint32_t GetLastActivity() const { return m_lastActivity.load(std::memory_order_acquire); }

protected:
    // Records traffic now: the inactivity limit counts from here.
    void NoteActivity();
    // Deletes the handle (closing its socket when still owned).
    void DestroyHandle();

private:
    void CheckInactivity();

    SocketHandle *m_handle;
    bool m_checkArmed = false;
    int32_t m_limit = 0; // seconds; window thread only
    std::atomic<uint32_t> m_lastActivity;
    std::atomic<int32_t> m_endState{kOpen};
    std::atomic<int32_t> m_lastError{0};
};
