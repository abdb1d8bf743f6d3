/*
 * Runs a worker thread's lifecycle: Start clears both events and launches a detached thread that
 * repeats Run until a stop is requested. The thread then posts Finish to the application pump and
 * sets m_finished last, so Finish (OnFinish, then deletion) always runs on the pump thread after
 * the worker has ended.
 */
#include "classic/core/thread.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"

Thread::Thread() = default;

Thread::~Thread() = default;

bool Thread::Start()
{
    if (!m_finished.IsSet())
        m_finished.Wait();
    m_stop.Set(false);
    m_finished.Set(false);
    OnStart();
    if (!plat::StartDetachedThread(&Thread::ThreadEntry, this)) {
        // Restoring the finished state keeps IsRunning false, so a later Stop does not wait.
        m_finished.Set(true);
        return false;
    }
    return true;
}

void Thread::RequestStop()
{
    m_stop.Set(true);
}

void Thread::Stop()
{
    if (IsRunning()) {
        m_stop.Set(true);
        m_finished.Wait();
    }
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new member_call0<Thread>(this, &Thread::Finish));
}

bool Thread::IsRunning() const
{
    return !m_finished.IsSet();
}

bool Thread::IsStopRequested() const
{
    return m_stop.IsSet();
}

void Thread::ThreadEntry(void *self)
{
    static_cast<Thread *>(self)->RunLoop();
}

void Thread::RunLoop()
{
    m_handle.store(plat::CurrentThreadId(), std::memory_order_release);
    // A do-while gives at least one Run step, even when a stop was requested before the thread
    // began.
    do {
        Run();
    } while (!m_stop.IsSet());
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new member_call0<Thread>(this, &Thread::Finish));
    // The Thread may be deleted as soon as this is set: touch nothing after.
    m_finished.Set(true);
}

void Thread::Finish()
{
    // Finish is posted just before m_finished is set, so it can run first; this wait closes that
    // gap.
    if (!m_finished.IsSet())
        m_finished.Wait();
    OnFinish();
    delete this;
}
