#pragma once

// Worker threads of the classic client. A worker never calls a component:
// it posts bound calls to a thread pump. A Thread, once finished, has its own
// deletion run on the application pump's thread.

#include "classic/core/weakref.h"

#include "classic/platform/manualevent.h"
#include "classic/platform/threads.h"

#include <atomic>
#include <cstdint>

// A two-state signal: waiters return while it is set.
using ManualEvent = plat::ManualEvent;
using ThreadId = plat::ThreadId;

class Thread : public Weakable {
public:
    Thread();
    ~Thread() override;

    // Starts the thread (waiting first for a previous run to finish). False
    // when no thread could be created; the Thread then stays not running,
    // so Stop does not wait.
    bool Start();
    // Asks the thread to stop after its current Run step; no wait.
    void RequestStop();
    // Stops the running thread and waits for it to end; then, in every case,
    // posts Finish to the application pump, which calls OnFinish and deletes
    // this Thread. A Thread that is a member of another object is stopped
    // only from its owner's destructor: the owner is gone by the time the
    // posted Finish runs, so the weakly bound call does nothing.
    void Stop();
    bool IsRunning() const;
    bool IsStopRequested() const;
    // The identifier of the thread of the last Start (0 before).
    ThreadId GetHandle() const { return m_handle.load(std::memory_order_acquire); }

protected:
    // On the pump thread after the thread ended, just before deletion.
    virtual void OnFinish() = 0;
    // On the starting thread, just before the new thread is created.
    virtual void OnStart() {}
    // One step of the thread's work, called until a stop is requested.
    virtual void Run() = 0;

private:
    static void ThreadEntry(void *self);
    void RunLoop();
    void Finish();

    std::atomic<ThreadId> m_handle{0};
    ManualEvent m_stop{false};
    ManualEvent m_finished{true};
};
