#pragma once

// The thread pump: runs calls posted from any thread, calls scheduled after
// a delay (once or repeating) and loop calls, all on the one thread that
// runs its loop. A call bound to an object that has been destroyed is never
// run. The application pump runs on the window thread; every reference-
// counted object is deleted there.

#include "classic/core/event.h"
#include "classic/core/functor.h"
#include "classic/core/mutex.h"
#include "classic/core/referencecounted.h"
#include "classic/core/thread.h"
#include "classic/core/weakref.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>

class ThreadPump : public Weakable {
public:
    ThreadPump();
    ~ThreadPump() override;

    ThreadPump(const ThreadPump &) = delete;
    ThreadPump &operator=(const ThreadPump &) = delete;

    // Takes the call over and runs it at the next pass. Any thread.
    void Post(func_call *call);
    // Takes over a call that frees memory (the deletion of a reference-
    // counted object) and runs it as soon as the call running now returns,
    // ahead of the posted calls waiting: a long queue of posted calls never
    // holds on to the memory of objects nobody refers to any more. Never
    // runs inside the call that posted it. Any thread.
    void PostDeletion(func_call *call);
    // Takes the call over and runs it at the first pass whose tick is more
    // than intervalMs after now; a repeating call again every intervalMs,
    // measured from the tick of the pass in which it last ran. Any thread.
    void Schedule(func_call *call, uint32_t intervalMs, bool repeat);
    // Takes the call over and runs it at every pass. Any thread.
    void AddLoopCall(func_call *call);

    // Runs the loop in a new thread or in the calling thread (returning when
    // the loop ends). Does nothing when the loop already runs. When the loop
    // ends, the pump posts its own deletion to the application pump (unless
    // it is the application pump): a second pump is not deleted by hand
    // once its loop has run while an application pump exists.
    void Run(bool inNewThread);
    // Asks the loop to end after its current pass; no wait. Any thread,
    // including the pump's own.
    void RequestStop();
    // Ends the loop and waits for it. Never from the pump's own thread.
    void Stop();

    // Runs the posted calls waiting now, oldest first, on the pump's thread
    // while one of its calls is inside a nested loop (a modal dialog or menu
    // of the window thread): calls posted meanwhile are not held up until
    // the modal loop ends. Like a pass, it runs for kPassMs at most, and the
    // rest waits for the loop's next turn: the loop's events are not held
    // up either.
    void RunPostedCalls();
    // What a nested loop of the pump's thread serves: the posted calls
    // waiting now, then the timed calls that have fallen due, so that time
    // limits keep running while a question waits for the user. A timed
    // call that is running further out (the one that opened the loop) is
    // left to its own pass; loop calls are not run.
    void RunNestedPass();
    // For a nested loop's wait: 0 when RunNestedPass has work now,
    // milliseconds until the earliest timed call that is not running falls
    // due, or UINT32_MAX when there is nothing to wait for (also once the
    // loop has been asked to stop).
    uint32_t TimeUntilNestedWork();
    // True when posted calls or deletions wait (timed and loop calls do not
    // count).
    bool HasPendingCalls();
    // True before any loop has run, or on the thread that ran it last.
    bool IsPumpThread() const;
    bool IsRunning() const { return m_state.load(std::memory_order_acquire) == kRunning; }
    // Milliseconds until the earliest timed call falls due (0 when one is
    // due now), or UINT32_MAX when there is none. Bounds the waits of the
    // loop and of the window-thread loop.
    uint32_t TimeUntilNextTimedCall();

    // At destruction, run the posted calls still queued (their targets
    // permitting) instead of dropping them.
    void SetRunPendingOnDestroy(bool run) { m_runPendingOnDestroy.store(run); }
    // Deletes the object through its virtual destructor (null: nothing).
    void DeleteObject(ReferenceCounted *object);

    // Fired once when a run of the loop begins, on the pump thread.
    event1<ThreadPump *> Started;
    // Fired once when a run of the loop has ended, on the pump thread.
    event1<ThreadPump *> Stopped;
    // Fired by every Post, under the pump's lock, on the posting thread.
    // Subscribers must not block.
    event2<ThreadPump *, func_call *> Posted;
    // Fired by every Schedule, under the pump's lock, on the scheduling
    // thread: a loop that waits elsewhere (the window thread's wait for an
    // event) learns that its wait bound may have shrunk. Must not block.
    event1<ThreadPump *> Scheduled;

    // How long a pass runs posted calls at most before the loop calls and
    // the timed calls have their turn (a pass runs one call at least).
    static constexpr uint32_t kPassMs = 20;

private:
    struct TimedCall {
        func_call *call;
        uint32_t interval;
        uint32_t baseTick;
        bool repeat;
        // Invoked by a pass further out on the stack: a nested pass neither
        // runs it again nor removes it.
        bool running = false;
    };

    static constexpr int kRunning = 0;
    static constexpr int kStopped = 1;

    static void ThreadEntry(void *self);
    void RunLoop();
    uint32_t TimeUntilNextTimedCallLocked(uint32_t now) const;
    // Runs the timed calls due at now, in scheduling order (lock held on
    // entry and exit, released around each call).
    void RunDueTimedCallsLocked(uint32_t now);
    // Takes the oldest waiting deletion, else the oldest posted call, else
    // null. Under m_lock.
    func_call *TakeNextLocked();
    // The same for a pass that began at passStart: null once it has run
    // for kPassMs, unless it is the pass's first call. Under m_lock.
    func_call *TakeOfPassLocked(uint32_t passStart, bool first);

    std::list<TimedCall> m_timed;
    std::list<func_call *> m_posted;
    std::list<func_call *> m_deletions;
    std::list<func_call *> m_loopCalls;
    std::atomic<int> m_state{kStopped};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_loopActive{false}; // from Run until the loop's last step
    ManualEvent m_stoppedSignal{false};
    std::atomic<ThreadId> m_pumpThread{0};
    Mutex m_lock;
    ManualEvent m_work{true};
    std::atomic<bool> m_runPendingOnDestroy{false};
};

// The pump of the window thread. Set by the application before any
// component exists; Thread and DeleteOnPumpThread post to it.
ThreadPump *GetApplicationPump();
void SetApplicationPump(ThreadPump *pump);
