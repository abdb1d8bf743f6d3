#pragma once

// A thread of its own for the share index's heavy work that needs no field
// of the index: writing the attribute cache to disk and compressing built
// share lists. Jobs run one at a time, in the order they were given; their
// results go back to the window thread by posting to its pump. At
// destruction the jobs already given still run (a write of the attribute
// cache is never dropped), then the thread ends. The queue has no bound of
// its own: whoever gives jobs keeps how many are pending bounded (the share
// index gives at most one list build per visible set at a time).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class ThreadPump;
class func_call;

class SharingWorker {
public:
    SharingWorker();
    ~SharingWorker();
    SharingWorker(const SharingWorker &) = delete;
    SharingWorker &operator=(const SharingWorker &) = delete;

    // Any thread.
    void Post(std::function<void()> job);
    // As Post, for a job whose result goes back to a pump: the call the job
    // returns (null: none) is posted there once the job counts as done, so
    // that whoever the call reaches, and whoever gives the next job in
    // answer, finds this one gone from GetPendingJobs; WaitIdle returns
    // only once the call is posted.
    void PostWithResult(std::function<func_call *()> job, ThreadPump *resultsTo);
    // Waits until every job given so far has run.
    void WaitIdle();
    // Jobs given and not done yet (the one running included).
    size_t GetPendingJobs() const;

private:
    void Loop();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    struct Job {
        std::function<func_call *()> run;
        ThreadPump *resultsTo = nullptr;
    };
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};
