/*
 * Tests the thread helpers: a manual-reset event that releases every waiter and stays set until
 * cleared, detached thread start with per-thread ids, and the headless event source's queue. The
 * event source must run posted tasks in the order they were posted. It must report a posted quit
 * only after those tasks, even when the quit was posted first, and it must end an unbounded wait
 * when another thread calls Wake.
 */
#include "classic/platform/headlesseventsource.h"
#include "classic/platform/manualevent.h"
#include "classic/platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(PlatformThreads, ManualEventReleasesWaitersAndStaysSet)
{
    plat::ManualEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitFor(0));
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            event.Wait();
            released.fetch_add(1);
        });
    event.Set(true);
    for (std::thread &t : waiters)
        t.join();
    EXPECT_EQ(released.load(), 3);
    EXPECT_TRUE(event.WaitFor(0)); // a manual event stays set
    event.Set(false);
    EXPECT_FALSE(event.IsSet());
}

struct StartRecord {
    plat::ManualEvent done;
    std::atomic<plat::ThreadId> id{0};
};

// Runs on the detached thread: it stores its own id and then sets done, which is the only way the
// test learns the thread has run, since nobody joins it.
void RecordThread(void *arg)
{
    auto *record = static_cast<StartRecord *>(arg);
    record->id.store(plat::CurrentThreadId());
    record->done.Set(true);
}

TEST(PlatformThreads, DetachedThreadRunsWithItsOwnNonZeroId)
{
    // record lives on this stack; waiting on done before returning keeps it alive for as long as
    // the thread uses it.
    StartRecord record;
    ASSERT_TRUE(plat::StartDetachedThread(&RecordThread, &record));
    record.done.Wait();
    const plat::ThreadId mine = plat::CurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(plat::CurrentThreadId(), mine);
    EXPECT_NE(record.id.load(), 0u);
    EXPECT_NE(record.id.load(), mine);
}

TEST(PlatformEventSource, TasksComeInOrderThenWakeThenQuit)
{
    plat::HeadlessEventSource events;
    EXPECT_FALSE(events.HasPendingEvent());
    std::vector<int> ran;
    events.PostQuit();
    events.PostTask([&] { ran.push_back(1); });
    events.PostTask([&] { ran.push_back(2); });
    EXPECT_TRUE(events.HasPendingEvent());
    EXPECT_TRUE(events.DispatchOne(0));
    EXPECT_TRUE(events.DispatchOne(0));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_FALSE(events.DispatchOne(0)); // the quit request, after everything else
    EXPECT_FALSE(events.HasPendingEvent());
    EXPECT_TRUE(events.DispatchOne(0)); // nothing waits: the wait just ends
    EXPECT_FALSE(events.Idle(0));
}

TEST(PlatformEventSource, WakeFromAnotherThreadEndsAnUnboundedWait)
{
    plat::HeadlessEventSource events;
    std::thread waker([&] { events.Wake(); });
    // Without the wake-up this would wait for ever (the test would time out).
    EXPECT_TRUE(events.DispatchOne(0xFFFFFFFFu));
    waker.join();
    EXPECT_FALSE(events.HasPendingEvent());
}

} // namespace
