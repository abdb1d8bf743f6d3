// Runs the classic client's window-thread pump in a benchmark until what it
// waits for has happened, and posts a benchmark's own steps to it.
#pragma once

#include "bench/loopbacksupport.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/core/weakref.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace bench {

// Ends a run of the pump once the condition holds or the time is up.
class PumpUntilCheck : public Weakable {
public:
    PumpUntilCheck(ThreadPump &pump, std::function<bool()> done, double limitS)
        : m_pump(pump), m_done(std::move(done)), m_deadline(SteadySeconds() + limitS)
    {}
    void Check()
    {
        if (m_done() || SteadySeconds() > m_deadline)
            m_pump.RequestStop();
        else
            std::this_thread::yield();
    }

private:
    ThreadPump &m_pump;
    std::function<bool()> m_done;
    double m_deadline;
};

// Runs the pump until done() holds, for at most limitS seconds: done().
inline bool PumpUntil(ThreadPump &pump, const std::function<bool()> &done, double limitS)
{
    if (done())
        return true;
    PumpUntilCheck check(pump, done, limitS);
    pump.AddLoopCall(new member_call0<PumpUntilCheck>(&check, &PumpUntilCheck::Check));
    pump.Run(false);
    return done();
}

// Runs the pump until done(), tested on another thread every `poll`, holds.
inline void RunPumpWhileWatching(ThreadPump &pump, const std::function<bool()> &done, std::chrono::milliseconds poll)
{
    std::atomic<bool> finished{false};
    // A stop asked for before the loop has started is forgotten when it
    // starts, so the watcher asks again until the run is over.
    std::thread watcher([&] {
        while (!finished.load()) {
            if (done())
                pump.RequestStop();
            std::this_thread::sleep_for(poll);
        }
    });
    pump.Run(false);
    finished = true;
    watcher.join();
}

// A step of a benchmark posted to the pump, as the program's own work
// arrives there; it runs unless this has gone by then.
class PostedStep : public Weakable {
public:
    explicit PostedStep(std::function<void()> run) : m_run(std::move(run)) {}
    void PostTo(ThreadPump &pump) { pump.Post(new member_call0<PostedStep>(this, &PostedStep::Run)); }

private:
    void Run() { m_run(); }
    std::function<void()> m_run;
};

} // namespace bench
