// The signals that end a desktop program reach the window thread's loop as
// one call each time, made there and not in the handler.
#include "classic/platform/quitsignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

namespace {

// Serves the loop until the condition holds; false when ten seconds pass.
bool ServeUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

TEST(QuitSignalsTest, EachSignalEndsUpAsACallOnTheLoopsThread)
{
    const std::thread::id loopThread = std::this_thread::get_id();
    int calls = 0;
    bool onLoopThread = true;
    ui::QuitSignals handlers([&] {
        ++calls;
        onLoopThread = onLoopThread && std::this_thread::get_id() == loopThread;
    });
    int expected = 0;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        ASSERT_EQ(std::raise(number), 0);
        ++expected;
        EXPECT_TRUE(ServeUntil([&] { return calls == expected; }));
    }
    // Sent from another thread, as a kill reaches any thread of the process.
    std::thread([] { std::raise(SIGTERM); }).join();
    EXPECT_TRUE(ServeUntil([&] { return calls == expected + 1; }));
    EXPECT_TRUE(onLoopThread);
}

} // namespace
