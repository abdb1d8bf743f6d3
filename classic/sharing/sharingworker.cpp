#include "classic/sharing/sharingworker.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"

SharingWorker::SharingWorker() : m_thread(&SharingWorker::Loop, this) {}

SharingWorker::~SharingWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SharingWorker::Post(std::function<void()> job)
{
    PostWithResult(
        [job = std::move(job)]() -> func_call * {
            job();
            return nullptr;
        },
        nullptr);
}

void SharingWorker::PostWithResult(std::function<func_call *()> job, ThreadPump *resultsTo)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_jobs.push_back(Job{std::move(job), resultsTo});
    }
    m_changed.notify_all();
}

void SharingWorker::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

size_t SharingWorker::GetPendingJobs() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_jobs.size() + (m_busy ? 1 : 0);
}

void SharingWorker::Loop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
        if (m_jobs.empty())
            return; // stopping, and every job has run
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        func_call *result = job.run();
        job.run = nullptr; // what it held goes before the next wait
        lock.lock();
        m_busy = false;
        // Posted under the lock: nobody sees the job pending once its result
        // can have been run, nor idle before the result is posted. The pump
        // takes no lock of ours.
        if (result && job.resultsTo)
            job.resultsTo->Post(result);
        else
            delete result;
        m_changed.notify_all();
    }
}
