#include "classic/core/threadpump.h"

#include "classic/platform/threads.h"
#include "classic/platform/tick.h"

#include <cstdint>

namespace {
std::atomic<ThreadPump *> g_applicationPump{nullptr};
}

ThreadPump *GetApplicationPump()
{
    return g_applicationPump.load(std::memory_order_acquire);
}

void SetApplicationPump(ThreadPump *pump)
{
    g_applicationPump.store(pump, std::memory_order_release);
}

ThreadPump::ThreadPump() = default;

ThreadPump::~ThreadPump()
{
    Stop();

    // Posted calls still queued: run them first when asked to (their
    // targets permitting), then delete them. Calls they post are taken too.
    // A pending deletion of this very pump is dropped: it is being deleted.
    // Deletions of objects nobody refers to any more always run: dropping
    // them would only lose the objects' memory.
    for (;;) {
        func_call *call;
        bool deletion;
        {
            MutexLock lock(m_lock);
            deletion = !m_deletions.empty();
            call = TakeNextLocked();
            if (!call)
                break;
        }
        const bool selfDeletion =
            dynamic_cast<delete_call_base *>(call) && call->GetTarget().Get() == static_cast<Weakable *>(this);
        if ((m_runPendingOnDestroy.load() || deletion) && !selfDeletion && call->IsTargetAlive())
            call->Invoke();
        delete call;
    }

    MutexLock lock(m_lock);
    for (TimedCall &entry : m_timed)
        delete entry.call;
    m_timed.clear();
    for (func_call *call : m_loopCalls)
        delete call;
    m_loopCalls.clear();
    ThreadPump *self = this;
    g_applicationPump.compare_exchange_strong(self, nullptr);
}

void ThreadPump::Post(func_call *call)
{
    MutexLock lock(m_lock);
    m_posted.push_back(call);
    Posted.Fire(this, call);
    m_work.Set(true);
}

void ThreadPump::PostDeletion(func_call *call)
{
    MutexLock lock(m_lock);
    m_deletions.push_back(call);
    Posted.Fire(this, call);
    m_work.Set(true);
}

func_call *ThreadPump::TakeNextLocked()
{
    std::list<func_call *> &from = m_deletions.empty() ? m_posted : m_deletions;
    if (from.empty())
        return nullptr;
    func_call *call = from.front();
    from.pop_front();
    return call;
}

func_call *ThreadPump::TakeOfPassLocked(uint32_t passStart, bool first)
{
    if (!first && plat::TickCount() - passStart >= kPassMs)
        return nullptr;
    return TakeNextLocked();
}

void ThreadPump::Schedule(func_call *call, uint32_t intervalMs, bool repeat)
{
    MutexLock lock(m_lock);
    m_timed.push_back(TimedCall{call, intervalMs, plat::TickCount(), repeat});
    // A loop waiting for work recomputes its wait bound, which may now be
    // shorter: a timed call never waits for an unrelated post to run.
    Scheduled.Fire(this);
    m_work.Set(true);
}

void ThreadPump::AddLoopCall(func_call *call)
{
    MutexLock lock(m_lock);
    m_loopCalls.push_back(call);
    m_work.Set(true);
}

void ThreadPump::Run(bool inNewThread)
{
    {
        MutexLock lock(m_lock);
        if (m_state.load() != kStopped || m_loopActive.load())
            return;
        m_stopRequested.store(false);
        m_state.store(kRunning);
        m_loopActive.store(true);
        m_stoppedSignal.Set(false);
    }
    if (!inNewThread) {
        RunLoop();
        return;
    }
    if (!plat::StartDetachedThread(&ThreadPump::ThreadEntry, this)) {
        MutexLock lock(m_lock);
        m_state.store(kStopped);
        m_loopActive.store(false);
        m_stoppedSignal.Set(true);
    }
}

void ThreadPump::ThreadEntry(void *self)
{
    static_cast<ThreadPump *>(self)->RunLoop();
}

void ThreadPump::RequestStop()
{
    m_stopRequested.store(true);
    m_work.Set(true);
}

void ThreadPump::Stop()
{
    {
        MutexLock lock(m_lock);
        if (!m_loopActive.load()) {
            m_state.store(kStopped);
            return;
        }
        m_stopRequested.store(true);
        m_work.Set(true);
    }
    if (m_pumpThread.load() == plat::CurrentThreadId())
        return; // from inside the loop: waiting would wait for ourselves
    m_stoppedSignal.Wait();
    m_state.store(kStopped);
}

void ThreadPump::RunPostedCalls()
{
    if (!IsPumpThread())
        return;
    const uint32_t start = plat::TickCount();
    for (bool first = true;; first = false) {
        func_call *call;
        {
            MutexLock lock(m_lock);
            if (m_stopRequested.load())
                return;
            call = TakeOfPassLocked(start, first);
            if (!call)
                return;
        }
        if (call->IsTargetAlive())
            call->Invoke();
        delete call;
    }
}

void ThreadPump::RunNestedPass()
{
    if (!IsPumpThread())
        return;
    RunPostedCalls();
    MutexLock lock(m_lock);
    if (m_stopRequested.load())
        return;
    RunDueTimedCallsLocked(plat::TickCount());
}

uint32_t ThreadPump::TimeUntilNestedWork()
{
    MutexLock lock(m_lock);
    if (m_stopRequested.load())
        return UINT32_MAX;
    if (!m_posted.empty() || !m_deletions.empty())
        return 0;
    return TimeUntilNextTimedCallLocked(plat::TickCount());
}

bool ThreadPump::HasPendingCalls()
{
    MutexLock lock(m_lock);
    return !m_posted.empty() || !m_deletions.empty();
}

bool ThreadPump::IsPumpThread() const
{
    const ThreadId id = m_pumpThread.load(std::memory_order_acquire);
    return id == 0 || id == plat::CurrentThreadId();
}

uint32_t ThreadPump::TimeUntilNextTimedCall()
{
    MutexLock lock(m_lock);
    return TimeUntilNextTimedCallLocked(plat::TickCount());
}

// An entry falls due once (now - base), as a signed number, exceeds its
// interval; an entry scheduled after `now` was read counts from its base.
uint32_t ThreadPump::TimeUntilNextTimedCallLocked(uint32_t now) const
{
    int64_t best = INT64_MAX;
    for (const TimedCall &entry : m_timed) {
        // One that runs now is out of reach of every wait until it returns.
        if (!entry.call || entry.running)
            continue;
        const int64_t elapsed = static_cast<int32_t>(now - entry.baseTick);
        const int64_t remaining = static_cast<int64_t>(entry.interval) + 1 - elapsed;
        if (remaining < best)
            best = remaining;
    }
    if (best == INT64_MAX)
        return UINT32_MAX;
    if (best <= 0)
        return 0;
    return best >= UINT32_MAX ? UINT32_MAX - 1 : static_cast<uint32_t>(best);
}

// Tick differences are taken in unsigned 32-bit arithmetic, so the
// counter's wrap is harmless. A call may open a nested loop whose passes run
// other entries and remove them: the list keeps every other iterator valid,
// and the entry being run is marked so that no nested pass touches it.
void ThreadPump::RunDueTimedCallsLocked(uint32_t now)
{
    for (auto it = m_timed.begin(); it != m_timed.end();) {
        func_call *call = it->call;
        if (it->running) {
            ++it;
            continue;
        }
        if (!call) {
            it = m_timed.erase(it);
            continue;
        }
        const uint32_t elapsed = now - it->baseTick;
        if (static_cast<int32_t>(elapsed) < 0 || elapsed <= it->interval) {
            ++it;
            continue;
        }
        const bool alive = call->IsTargetAlive();
        if (alive) {
            it->running = true;
            m_lock.Unlock();
            call->Invoke();
            m_lock.Lock();
            it->running = false;
        }
        if (alive && it->repeat) {
            it->baseTick = now;
            ++it;
        } else {
            delete call;
            it = m_timed.erase(it);
        }
    }
}

void ThreadPump::DeleteObject(ReferenceCounted *object)
{
    delete object;
}

void ThreadPump::RunLoop()
{
    m_pumpThread.store(plat::CurrentThreadId(), std::memory_order_release);
    m_lock.Lock();
    Started.Fire(this);

    for (;;) {
        const uint32_t now = plat::TickCount();

        // Posted calls, oldest first, those posted meanwhile too, for kPassMs
        // at most: calls that keep posting more (the completions of sockets
        // whose peers keep sending) never hold back the loop calls (the
        // window's events) and the timed calls for longer, while a chain of
        // quick calls (a frame's header, then its body) still runs through
        // in one pass. Waiting deletions go first, before every call.
        for (bool first = true; !m_stopRequested.load(); first = false) {
            func_call *call = TakeOfPassLocked(now, first);
            if (!call)
                break;
            if (call->IsTargetAlive()) {
                m_lock.Unlock();
                call->Invoke();
                m_lock.Lock();
            }
            delete call;
        }

        // Loop calls, in order; the list only grows while the loop runs.
        for (auto it = m_loopCalls.begin(); it != m_loopCalls.end(); ++it) {
            if (m_stopRequested.load())
                break;
            func_call *call = *it;
            m_lock.Unlock();
            if (call->IsTargetAlive())
                call->Invoke();
            m_lock.Lock();
        }

        RunDueTimedCallsLocked(now);

        if (m_stopRequested.load())
            break;

        // Sleep until there is work, but never past the earliest timed call.
        const bool work = !m_posted.empty() || !m_deletions.empty() || !m_loopCalls.empty();
        m_work.Set(work);
        const uint32_t wait = work ? 0 : TimeUntilNextTimedCallLocked(plat::TickCount());
        m_lock.Unlock();
        if (!work) {
            if (wait == UINT32_MAX)
                m_work.Wait();
            else if (wait > 0)
                m_work.WaitFor(wait);
        }
        m_lock.Lock();
    }

    for (func_call *call : m_loopCalls)
        delete call;
    m_loopCalls.clear();
    m_lock.Unlock();

    Stopped.Fire(this);

    m_lock.Lock();
    // A pump whose loop ended is deleted by the application pump (the
    // application pump itself is deleted by its owner).
    ThreadPump *application = GetApplicationPump();
    if (application && application != this)
        application->Post(new delete_call<ThreadPump>(this));
    m_state.store(kStopped);
    m_loopActive.store(false);
    // Whoever waits in Stop may delete this pump once the lock is free.
    m_stoppedSignal.Set(true);
    m_lock.Unlock();
}
