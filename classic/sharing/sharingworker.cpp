#include "classic/sharing/sharingworker.h"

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
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_jobs.push_back(std::move(job));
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
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        job();
        job = nullptr; // what it held goes before the next wait
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
