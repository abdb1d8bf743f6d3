#pragma once

// A thread of its own for the share index's heavy work that needs no field
// of the index: writing the attribute cache to disk and compressing built
// share lists. Jobs run one at a time, in the order they were given; their
// results go back to the window thread by posting to its pump. At
// destruction the jobs already given still run (a write of the attribute
// cache is never dropped), then the thread ends.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class SharingWorker {
public:
    SharingWorker();
    ~SharingWorker();
    SharingWorker(const SharingWorker &) = delete;
    SharingWorker &operator=(const SharingWorker &) = delete;

    // Any thread.
    void Post(std::function<void()> job);
    // Waits until every job given so far has run.
    void WaitIdle();

private:
    void Loop();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};
