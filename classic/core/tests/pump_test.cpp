#include "classic/core/functor.h"
#include "classic/core/pumpapp.h"
#include "classic/core/thread.h"
#include "classic/core/threadpump.h"

#include "classic/platform/headlesseventsource.h"
#include "classic/platform/tick.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the calls made to it.
class Recorder : public Weakable {
public:
    explicit Recorder(std::vector<std::string> &log) : m_log(log) {}
    void Hit(std::string tag) { m_log.push_back(tag); }

private:
    std::vector<std::string> &m_log;
};

// A loop call that runs a script step at each pass and stops the pump after
// the last one. Loop calls keep the pump from ever waiting.
class Driver : public Weakable {
public:
    Driver(ThreadPump &pump, int passes, std::function<void(int)> step = nullptr)
        : m_pump(pump), m_passes(passes), m_step(std::move(step))
    {
        pump.AddLoopCall(new member_call0<Driver>(this, &Driver::OnPass));
    }
    void OnPass()
    {
        if (m_step)
            m_step(m_pass);
        if (++m_pass >= m_passes)
            m_pump.RequestStop();
    }

private:
    ThreadPump &m_pump;
    int m_passes;
    int m_pass = 0;
    std::function<void(int)> m_step;
};

void RunPasses(ThreadPump &pump, int passes, std::function<void(int)> step = nullptr)
{
    Driver driver(pump, passes, std::move(step));
    pump.Run(false);
}

func_call *Call(Recorder *target, const std::string &tag)
{
    return new member_call1<Recorder, std::string>(target, &Recorder::Hit, tag);
}

class Doomed : public ReferenceCounted, public Weakable {
public:
    explicit Doomed(bool &deleted) : m_deleted(deleted) {}
    ~Doomed() override { m_deleted = true; }

private:
    bool &m_deleted;
};

class PumpTest : public ::testing::Test {
protected:
    plat::FakeTickClock m_clock{1000};
    plat::ScopedTickClock m_useClock{&m_clock};
    std::vector<std::string> m_log;
};

TEST_F(PumpTest, PostedCallsRunInOrderAndCallsToDestroyedObjectsAreDropped)
{
    ThreadPump pump;
    Recorder alive(m_log);
    auto *gone = new Recorder(m_log);
    pump.Post(Call(&alive, "a1"));
    pump.Post(Call(gone, "gone"));
    pump.Post(Call(&alive, "a2"));
    bool deletedLive = false, deletedDead = false;
    auto *live = new Doomed(deletedLive);
    pump.Post(new delete_call<Doomed>(live));
    auto *dead = new Doomed(deletedDead);
    pump.Post(new delete_call<Doomed>(dead));
    delete dead;
    deletedDead = false;
    delete gone; // before the pass: its call must not run
    EXPECT_TRUE(pump.HasPendingCalls());

    RunPasses(pump, 1);

    EXPECT_EQ(m_log, (std::vector<std::string>{"a1", "a2"}));
    EXPECT_TRUE(deletedLive);
    EXPECT_FALSE(deletedDead); // its deletion was dropped, not run twice
    EXPECT_FALSE(pump.HasPendingCalls());
}

TEST_F(PumpTest, APassRunsPostedThenLoopThenTimedCalls)
{
    ThreadPump pump;
    Recorder target(m_log);
    pump.Schedule(Call(&target, "timed"), 0, false);
    m_clock.Advance(1);
    pump.Post(Call(&target, "posted"));
    RunPasses(pump, 1, [&](int) { m_log.push_back("loop"); });
    EXPECT_EQ(m_log, (std::vector<std::string>{"posted", "loop", "timed"}));
}

// A call that posts the next of a chain, as a socket's completions do
// while its peer keeps sending; each link takes stepMs of the clock.
class Chain : public Weakable {
public:
    Chain(ThreadPump &pump, std::vector<std::string> &log, int links, std::function<void()> step)
        : m_pump(pump), m_log(log), m_links(links), m_step(std::move(step))
    {}
    void Link()
    {
        m_log.push_back("link " + std::to_string(m_done));
        m_step();
        if (++m_done < m_links)
            m_pump.Post(new member_call0<Chain>(this, &Chain::Link));
    }

private:
    ThreadPump &m_pump;
    std::vector<std::string> &m_log;
    int m_links;
    int m_done = 0;
    std::function<void()> m_step;
};

// A pass runs the calls posted meanwhile too, for kPassMs at most: a chain
// of quick calls runs through in one pass, and one that keeps posting more
// never holds the window's events and the timed calls back for longer.
TEST_F(PumpTest, CallsPostedDuringAPassRunInItForAShortTimeAtMost)
{
    struct Case {
        const char *name;
        uint32_t stepMs;
        std::vector<std::string> log;
    };
    const uint32_t third = ThreadPump::kPassMs / 3 + 1;
    const Case cases[] = {
        {"quick links", 0, {"link 0", "posted", "link 1", "link 2", "link 3", "link 4", "loop 0", "timed", "loop 1"}},
        {"slow links",
         third,
         {"link 0", "posted", "link 1", "link 2", "loop 0", "timed", "link 3", "link 4", "loop 1"}},
        {"links past the pass each", ThreadPump::kPassMs, {"link 0", "loop 0", "timed", "posted", "link 1", "loop 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        ThreadPump pump;
        Recorder target(m_log);
        Chain chain(pump, m_log, 5, [&] { m_clock.Advance(c.stepMs); });
        pump.Post(new member_call0<Chain>(&chain, &Chain::Link));
        pump.Post(Call(&target, "posted"));
        pump.Schedule(Call(&target, "timed"), 0, false);
        m_clock.Advance(1);
        RunPasses(pump, 2, [&](int pass) { m_log.push_back("loop " + std::to_string(pass)); });
        EXPECT_EQ(m_log, c.log);
    }
}

struct TimedCase {
    const char *name;
    uint32_t interval;
    bool repeat;
    bool scheduleInFirstPass;        // scheduled by a call of pass 0, else before the run
    std::vector<uint32_t> passTicks; // the tick each pass reads
    std::vector<int> runsInPasses;
};

TEST_F(PumpTest, TimedCallsFallDueStrictlyAfterTheirInterval)
{
    const TimedCase cases[] = {
        {"one-shot 100", 100, false, false, {1000, 1050, 1100, 1101, 1200}, {3}},
        {"repeat 10000 from the pass tick", 10000, true, false, {0, 10000, 10001, 15000, 20001, 20002}, {2, 5}},
        {"wrap between schedule and due pass", 1000, false, false, {0xFFFFFF00u, 0x2E8, 0x2E9}, {2}},
        {"interval 0 never in the scheduling pass", 0, false, true, {500, 500, 501}, {2}},
        {"interval 0 scheduled before the run", 0, false, false, {500, 500, 501, 502}, {2}},
    };
    for (const TimedCase &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadPump pump;
        std::vector<int> ran;
        int currentPass = 0;
        class Counter : public Weakable {
        public:
            Counter(std::vector<int> &ran, int &pass) : m_ran(ran), m_pass(pass) {}
            void Hit() { m_ran.push_back(m_pass); }

        private:
            std::vector<int> &m_ran;
            int &m_pass;
        } counter(ran, currentPass);
        auto schedule = [&] {
            pump.Schedule(new member_call0<Counter>(&counter, &Counter::Hit), c.interval, c.repeat);
        };

        m_clock.Set(c.passTicks[0]);
        if (!c.scheduleInFirstPass)
            schedule();
        // The loop call of pass p sets the tick that pass p + 1 reads.
        RunPasses(pump, static_cast<int>(c.passTicks.size()), [&](int pass) {
            if (pass == 0 && c.scheduleInFirstPass)
                schedule();
            currentPass = pass; // this pass's timed calls follow its loop call
            if (pass + 1 < static_cast<int>(c.passTicks.size()))
                m_clock.Set(c.passTicks[pass + 1]);
        });
        EXPECT_EQ(ran, c.runsInPasses);
    }
}

TEST_F(PumpTest, TimedCallsOfDestroyedObjectsAreDroppedWhenDue)
{
    ThreadPump pump;
    auto *oneShot = new Recorder(m_log);
    auto *repeating = new Recorder(m_log);
    pump.Schedule(Call(oneShot, "one-shot"), 10, false);
    pump.Schedule(Call(repeating, "repeating"), 10, true);
    RunPasses(pump, 2, [&](int pass) {
        if (pass == 0) {
            m_clock.Advance(11);
            delete oneShot;
        }
    });
    EXPECT_EQ(m_log, (std::vector<std::string>{"repeating"}));
    delete repeating;
    m_clock.Advance(11);
    RunPasses(pump, 1);
    EXPECT_EQ(m_log.size(), 1u);
    EXPECT_EQ(pump.TimeUntilNextTimedCall(), UINT32_MAX); // the entry is gone
}

TEST_F(PumpTest, TimeUntilNextTimedCallIsTheEarliestDueTime)
{
    ThreadPump pump;
    Recorder target(m_log);
    EXPECT_EQ(pump.TimeUntilNextTimedCall(), UINT32_MAX);
    pump.Schedule(Call(&target, "slow"), 5000, false);
    pump.Schedule(Call(&target, "fast"), 100, true);
    struct {
        uint32_t advance;
        uint32_t expected;
    } steps[] = {{0, 101}, {30, 71}, {70, 1}, {1, 0}, {500, 0}};
    for (const auto &step : steps) {
        m_clock.Advance(step.advance);
        EXPECT_EQ(pump.TimeUntilNextTimedCall(), step.expected);
    }
}

TEST_F(PumpTest, StopRequestLeavesLaterPostedCallsQueued)
{
    for (bool runPending : {false, true}) {
        SCOPED_TRACE(runPending);
        m_log.clear();
        Recorder target(m_log);
        {
            ThreadPump pump;
            pump.SetRunPendingOnDestroy(runPending);
            class Stopper : public Weakable {
            public:
                explicit Stopper(ThreadPump &pump) : m_pump(pump) {}
                void Stop() { m_pump.RequestStop(); }

            private:
                ThreadPump &m_pump;
            } stopper(pump);
            pump.Post(Call(&target, "first"));
            pump.Post(new member_call0<Stopper>(&stopper, &Stopper::Stop));
            pump.Post(Call(&target, "left"));
            pump.Run(false);
            EXPECT_EQ(m_log, (std::vector<std::string>{"first"}));
            EXPECT_TRUE(pump.HasPendingCalls());
            EXPECT_FALSE(pump.IsRunning());
        }
        if (runPending)
            EXPECT_EQ(m_log, (std::vector<std::string>{"first", "left"}));
        else
            EXPECT_EQ(m_log, (std::vector<std::string>{"first"}));
    }
}

TEST_F(PumpTest, RunOnARunningPumpDoesNothingAndPumpThreadIsKnown)
{
    ThreadPump pump;
    bool otherThreadBefore = false;
    std::thread([&] { otherThreadBefore = pump.IsPumpThread(); }).join();
    EXPECT_TRUE(otherThreadBefore); // before any loop ran

    int started = 0, stopped = 0;
    class Watcher : public Weakable {
    public:
        Watcher(int &started, int &stopped) : m_started(started), m_stopped(stopped) {}
        void OnStarted(ThreadPump *) { ++m_started; }
        void OnStopped(ThreadPump *) { ++m_stopped; }

    private:
        int &m_started;
        int &m_stopped;
    } watcher(started, stopped);
    pump.Started.Connect(&watcher, &Watcher::OnStarted);
    pump.Stopped.Connect(&watcher, &Watcher::OnStopped);

    RunPasses(pump, 2, [&](int pass) {
        if (pass == 0)
            pump.Run(false); // already running: returns at once
    });
    EXPECT_EQ(started, 1);
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(pump.IsPumpThread());
    bool otherThreadAfter = true;
    std::thread([&] { otherThreadAfter = pump.IsPumpThread(); }).join();
    EXPECT_FALSE(otherThreadAfter);
}

// A target whose call sets a signal, for pumps running on their own thread.
class Signaller : public Weakable {
public:
    void Signal() { done.Set(true); }
    plat::ManualEvent done;
};

TEST_F(PumpTest, CallPostedFromAnotherThreadWakesAWaitingPump)
{
    ASSERT_EQ(GetApplicationPump(), nullptr);
    auto *pump = new ThreadPump;
    pump->Run(true);
    Signaller signaller;
    std::thread poster([&] { pump->Post(new member_call0<Signaller>(&signaller, &Signaller::Signal)); });
    EXPECT_TRUE(signaller.done.WaitFor(10000));
    poster.join();
    pump->Stop();
    EXPECT_FALSE(pump->IsRunning());
    delete pump;
}

TEST_F(PumpTest, AnIdlePumpWakesForItsTimedCallWithoutAnyPost)
{
    ASSERT_EQ(GetApplicationPump(), nullptr);
    auto *pump = new ThreadPump;
    pump->Run(true);
    Signaller signaller;
    pump->Schedule(new member_call0<Signaller>(&signaller, &Signaller::Signal), 50, false);
    // Nothing is posted: the loop's own wait must end when the call is due.
    m_clock.Advance(51);
    EXPECT_TRUE(signaller.done.WaitFor(10000));
    pump->Stop();
    delete pump;
}

// The window thread's events, scripted: each dispatch "waits" by moving the
// fake clock by the wait it was given, and the last one is the quit request.
class ScriptedEvents : public plat::EventSource {
public:
    ScriptedEvents(plat::FakeTickClock &clock, int dispatches) : m_clock(clock), m_left(dispatches) {}
    bool HasPendingEvent() override { return false; }
    bool DispatchOne(uint32_t maxWaitMs) override
    {
        waits.push_back(maxWaitMs);
        m_clock.Advance(maxWaitMs);
        return --m_left > 0;
    }
    bool Idle(int count) override
    {
        ++idleCalls;
        return count < 2; // some idle work, then none
    }
    void Wake() override { wakes.fetch_add(1); }

    std::vector<uint32_t> waits;
    int idleCalls = 0;
    std::atomic<int> wakes{0};

private:
    plat::FakeTickClock &m_clock;
    int m_left;
};

TEST_F(PumpTest, WindowThreadWaitIsBoundedByTheEarliestTimedCall)
{
    ScriptedEvents events(m_clock, 5);
    CPumpApp app(&events);
    SetApplicationPump(app.GetPump());
    Recorder target(m_log);
    app.GetPump()->Schedule(Call(&target, "5s"), 5000, false);
    app.GetPump()->Schedule(Call(&target, "every 40s"), 40000, true);

    EXPECT_EQ(app.Run(), 0); // ends at the scripted quit

    // Until the one-shot is due; no wait in the pass that runs it (its loop
    // call comes before its timed calls); the 30 s cap; what is left of the
    // 40 s; no wait again, and the quit: the due call still runs.
    EXPECT_EQ(events.waits, (std::vector<uint32_t>{5001, 0, 30000, 5000, 0}));
    EXPECT_EQ(m_log, (std::vector<std::string>{"5s", "every 40s"}));
    EXPECT_EQ(events.idleCalls, 5 * 3);
    SetApplicationPump(nullptr);
}

TEST_F(PumpTest, WorkersThatPostOrScheduleWakeTheWindowThread)
{
    ScriptedEvents events(m_clock, 1);
    CPumpApp app(&events);
    app.Run(); // one dispatch, then the scripted quit: this is the window thread
    const int before = events.wakes.load();
    Recorder target(m_log);
    app.GetPump()->Schedule(Call(&target, "own"), 10, false);
    EXPECT_EQ(events.wakes.load(), before); // the window thread itself: no wake needed
    std::thread([&] { app.GetPump()->Schedule(Call(&target, "worker"), 10, false); }).join();
    EXPECT_EQ(events.wakes.load(), before + 1); // its wait may have to end sooner
    std::thread([&] { app.GetPump()->Post(Call(&target, "posted")); }).join();
    EXPECT_EQ(events.wakes.load(), before + 2);
}

TEST_F(PumpTest, PostFromAWorkerWakesTheWindowThreadAndQuitEndsTheLoop)
{
    plat::HeadlessEventSource events;
    CPumpApp app(&events);
    SetApplicationPump(app.GetPump());
    class Quitter : public Weakable {
    public:
        explicit Quitter(CPumpApp &app) : m_app(app) {}
        void Quit() { m_app.RequestQuit(); }

    private:
        CPumpApp &m_app;
    } quitter(app);
    int stoppedFires = 0;
    class Watcher : public Weakable {
    public:
        explicit Watcher(int &count) : m_count(count) {}
        void OnStopped(ThreadPump *) { ++m_count; }

    private:
        int &m_count;
    } watcher(stoppedFires);
    app.GetPump()->Stopped.Connect(&watcher, &Watcher::OnStopped);

    // The worker posts once the window thread is waiting for an event.
    std::thread worker([&] {
        while (events.WaitCount() == 0)
            std::this_thread::yield();
        app.GetPump()->Post(new member_call0<Quitter>(&quitter, &Quitter::Quit));
    });
    app.Run();
    worker.join();
    EXPECT_EQ(stoppedFires, 1);
    EXPECT_TRUE(app.IsQuitRequested());
    EXPECT_LT(events.LastWaitMs(), CPumpApp::kMaxEventWaitMs + 1);

    // A call posted after the loop ended stays queued.
    Recorder target(m_log);
    app.GetPump()->Post(Call(&target, "late"));
    EXPECT_TRUE(app.GetPump()->HasPendingCalls());
    EXPECT_TRUE(m_log.empty());
    SetApplicationPump(nullptr);
}

TEST_F(PumpTest, QuitEventFromTheSourceStopsThePump)
{
    plat::HeadlessEventSource events;
    CPumpApp app(&events);
    Recorder target(m_log);
    events.PostTask([&] { m_log.push_back("event"); });
    events.PostQuit();
    app.GetPump()->Post(Call(&target, "posted"));
    app.Run();
    EXPECT_EQ(m_log, (std::vector<std::string>{"posted", "event"}));
    EXPECT_FALSE(app.GetPump()->IsRunning());
}

// ------------------------------------------------------------------ Thread

struct ThreadRecord {
    std::atomic<int> steps{0};
    bool finished = false;
    bool deleted = false;
    ThreadId finishThread = 0;
};

class CountingThread : public Thread {
public:
    explicit CountingThread(ThreadRecord &record) : m_record(record) {}
    ~CountingThread() override { m_record.deleted = true; }

protected:
    void OnFinish() override
    {
        m_record.finished = true;
        m_record.finishThread = plat::CurrentThreadId();
    }
    void Run() override
    {
        m_record.steps.fetch_add(1);
        std::this_thread::yield();
    }

private:
    ThreadRecord &m_record;
};

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override { SetApplicationPump(&m_pump); }
    void TearDown() override { SetApplicationPump(nullptr); }
    ThreadPump m_pump;
};

TEST_F(ThreadTest, StopOnANeverStartedThreadFinishesItOnThePump)
{
    ThreadRecord record;
    auto *thread = new CountingThread(record);
    EXPECT_FALSE(thread->IsRunning());
    thread->Stop();
    EXPECT_FALSE(record.deleted); // not where Stop was called
    RunPasses(m_pump, 1);
    EXPECT_TRUE(record.finished);
    EXPECT_TRUE(record.deleted);
    EXPECT_EQ(record.steps.load(), 0);
}

TEST_F(ThreadTest, StoppedThreadFinishesOnThePumpThreadOnce)
{
    ThreadRecord record;
    auto *thread = new CountingThread(record);
    ASSERT_TRUE(thread->Start());
    EXPECT_TRUE(thread->IsRunning());
    while (record.steps.load() < 3)
        std::this_thread::yield();
    thread->Stop(); // waits for the thread; its own finish and this one are posted
    EXPECT_FALSE(record.deleted);
    RunPasses(m_pump, 1);
    EXPECT_TRUE(record.finished);
    EXPECT_TRUE(record.deleted);
    EXPECT_EQ(record.finishThread, plat::CurrentThreadId());
}

} // namespace

namespace {

// A call that, like a modal dialog's loop, serves the calls posted while it
// runs before it returns.
class Modal : public Weakable {
public:
    Modal(ThreadPump &pump, Recorder &recorder) : m_pump(pump), m_recorder(recorder) {}
    void Run()
    {
        m_recorder.Hit("modal begins");
        m_pump.Post(Call(&m_recorder, "posted inside"));
        m_pump.Schedule(Call(&m_recorder, "timed"), 0, false);
        m_pump.RunPostedCalls();
        m_recorder.Hit("modal ends");
    }

private:
    ThreadPump &m_pump;
    Recorder &m_recorder;
};

TEST_F(PumpTest, PostedCallsRunInsideANestedLoopAndTimedOnesWaitForThePass)
{
    ThreadPump pump;
    Recorder recorder(m_log);
    Modal modal(pump, recorder);
    pump.Post(new member_call0<Modal>(&modal, &Modal::Run));
    pump.Post(Call(&recorder, "queued after"));
    RunPasses(pump, 1, [&](int) { m_clock.Advance(1); });
    RunPasses(pump, 1);
    EXPECT_EQ(m_log,
              (std::vector<std::string>{"modal begins", "queued after", "posted inside", "modal ends", "timed"}));
}

} // namespace
