// Shared periodic timers and the delayed invoker. Timers are fired by handing
// them their timer event, never by waiting for them.
#include "qtclient/store/delayedinvoker.h"
#include "qtclient/store/periodictimers.h"
#include "tests/support/waituntil.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Delivers a timer's own timer event, as the event loop does when it is due.
void fire(QTimer* timer)
{
    // Only an active timer has a valid timerId. Sending the event runs the timeout synchronously
    // instead of waiting out the interval.
    ASSERT_TRUE(timer->isActive());
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}

void runDeferredDeletes()
{
    // Objects passed to deleteLater are destroyed only when DeferredDelete events are processed.
    // Tests call this to see spent timers actually removed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class Target : public QObject {
    Q_OBJECT
public:
    int sorts = 0;
    int refreshes = 0;
    bool again = false;

public slots:
    void Sort()
    {
        ++sorts;
        // again is cleared before rescheduling, so the self-scheduling happens once and the slot
        // runs twice in all.
        if (again) {
            again = false;
            DelayedInvoker::Instance()->Invoke(this, QString::fromLatin1(SLOT(Sort())), 500);
        }
    }
    void Refresh() { ++refreshes; }
};

namespace {

TEST(PeriodicTimersTest, OneInstanceWithFiveRunningRepeatingTimers)
{
    // Repeated calls to Instance return the same object, which has no parent, so deleting it is
    // left to the caller.
    PeriodicTimers* timers = PeriodicTimers::Instance();
    ASSERT_NE(timers, nullptr);
    EXPECT_EQ(PeriodicTimers::Instance(), timers);
    EXPECT_EQ(timers->parent(), nullptr);

    struct Case {
        QTimer* timer;
        int interval;
    };
    const Case cases[] = {{timers->FiveSecondTimer(), 5000},
                          {timers->ThirtySecondTimer(), 30000},
                          {timers->FiveMinuteTimer(), 300000},
                          {timers->TenMinuteTimer(), 600000},
                          {timers->HourTimer(), 3600000}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.timer->interval(), c.interval);
        EXPECT_TRUE(c.timer->isActive()) << c.interval;
        EXPECT_FALSE(c.timer->isSingleShot()) << c.interval;
    }

    // Once deleted, Instance builds a fresh object whose timers are running again.
    delete timers;
    PeriodicTimers* fresh = PeriodicTimers::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->HourTimer()->isActive());
    delete fresh;
}

TEST(PeriodicTimersTest, ConnectedWorkRunsOnEveryTickOfItsTimerOnly)
{
    PeriodicTimers* timers = PeriodicTimers::Instance();
    int halfMinutes = 0;
    int hours = 0;
    QObject::connect(timers->ThirtySecondTimer(), &QTimer::timeout, [&] { ++halfMinutes; });
    QObject::connect(timers->HourTimer(), &QTimer::timeout, [&] { ++hours; });

    // Two thirty-second ticks count twice. Firing an unconnected timer changes nothing. The timer
    // stays active after firing because it repeats.
    fire(timers->ThirtySecondTimer());
    fire(timers->ThirtySecondTimer());
    fire(timers->FiveSecondTimer());
    EXPECT_EQ(halfMinutes, 2);
    EXPECT_EQ(hours, 0);
    EXPECT_TRUE(timers->ThirtySecondTimer()->isActive()) << "repeating";
    fire(timers->HourTimer());
    EXPECT_EQ(hours, 1);
    delete timers;
}

class DelayedInvokerTest : public ::testing::Test {
protected:
    void SetUp() override { invoker = std::make_unique<DelayedInvoker>(); }
    // Destroys the invoker, then flushes deferred deletes so timers scheduled for deletion do not
    // carry over into the next test.
    void TearDown() override
    {
        invoker.reset();
        runDeferredDeletes();
    }

    // Each pending call is counted as one QTimer child of the invoker.
    QList<QTimer*> pendingTimers() const { return invoker->findChildren<QTimer*>(); }

    std::unique_ptr<DelayedInvoker> invoker;
    const QString sort = QString::fromLatin1(SLOT(Sort()));
    const QString refresh = QString::fromLatin1(SLOT(Refresh()));
};

TEST_F(DelayedInvokerTest, ProcessWidePointerFollowsTheInstance)
{
    // Instance returns the invoker that currently exists and becomes null once that invoker is
    // destroyed.
    EXPECT_EQ(DelayedInvoker::Instance(), invoker.get());
    invoker.reset();
    EXPECT_EQ(DelayedInvoker::Instance(), nullptr);
}

TEST_F(DelayedInvokerTest, RepeatedRequestsFoldIntoOneCallWithTheFirstDelay)
{
    Target target;
    // Ten requests for one target and slot give a single single-shot timer with the first delay,
    // 1000. The later delays are ignored.
    invoker->Invoke(&target, sort, 1000);
    for (int i = 0; i < 9; ++i)
        invoker->Invoke(&target, sort, 10 + i);
    ASSERT_EQ(pendingTimers().size(), 1);
    QTimer* timer = pendingTimers().front();
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(target.sorts, 0);

    fire(timer);
    EXPECT_EQ(target.sorts, 1);
    EXPECT_FALSE(invoker->IsPending(&target, sort));
    runDeferredDeletes();
    EXPECT_TRUE(pendingTimers().isEmpty()) << "the spent timer is deleted";

    invoker->Invoke(&target, sort, 1000);
    EXPECT_TRUE(invoker->IsPending(&target, sort)) << "a new request after the call is scheduled";
}

TEST_F(DelayedInvokerTest, TargetsAndSlotsAreScheduledIndependently)
{
    Target first;
    Target second;
    // Pending calls are keyed by target and slot together. Three distinct pairs give three timers,
    // and each one calls only its own slot on its own target.
    invoker->Invoke(&first, sort, 100);
    invoker->Invoke(&second, sort, 100);
    invoker->Invoke(&first, refresh, 100);
    ASSERT_EQ(pendingTimers().size(), 3);

    for (QTimer* timer : pendingTimers())
        fire(timer);
    EXPECT_EQ(first.sorts, 1);
    EXPECT_EQ(second.sorts, 1);
    EXPECT_EQ(first.refreshes, 1);
    EXPECT_EQ(second.refreshes, 0);
}

TEST_F(DelayedInvokerTest, ZeroDelayRunsFromTheEventLoop)
{
    Target target;
    // A zero delay does not call the slot synchronously; it runs only when the event loop
    // processes events, which WaitUntil drives.
    invoker->Invoke(&target, sort, 0);
    EXPECT_EQ(target.sorts, 0);
    ASSERT_TRUE(qttest::WaitUntil([&] { return target.sorts > 0; }));
    EXPECT_EQ(target.sorts, 1);
}

TEST_F(DelayedInvokerTest, SlotMayScheduleItselfAgain)
{
    Target target;
    target.again = true;
    // Sort requests itself again during its call. The fired request is already no longer pending,
    // so this becomes a new 500 ms timer, which shows up once the spent timer is deleted.
    invoker->Invoke(&target, sort, 100);
    fire(pendingTimers().front());
    EXPECT_EQ(target.sorts, 1);
    ASSERT_TRUE(invoker->IsPending(&target, sort));

    runDeferredDeletes();
    ASSERT_EQ(pendingTimers().size(), 1);
    EXPECT_EQ(pendingTimers().front()->interval(), 500);
    fire(pendingTimers().front());
    EXPECT_EQ(target.sorts, 2);
}

TEST_F(DelayedInvokerTest, DestroyedTargetTakesItsPendingCallsAlong)
{
    auto doomed = std::make_unique<Target>();
    Target other;
    invoker->Invoke(doomed.get(), sort, 100);
    invoker->Invoke(doomed.get(), refresh, 100);
    invoker->Invoke(&other, sort, 100);
    // The address is kept only for comparison after the target is destroyed, and it is never
    // dereferenced.
    QObject* const address = doomed.get();
    doomed.reset();

    // Destroying a target drops all of its pending calls, while other targets' calls stay.
    EXPECT_FALSE(invoker->IsPending(address, sort));
    EXPECT_FALSE(invoker->IsPending(address, refresh));
    EXPECT_TRUE(invoker->IsPending(&other, sort));
    runDeferredDeletes();
    ASSERT_EQ(pendingTimers().size(), 1);
    fire(pendingTimers().front());
    EXPECT_EQ(other.sorts, 1);
}

TEST_F(DelayedInvokerTest, DestroyingTheInvokerCancelsPendingCalls)
{
    Target target;
    // Destroying the invoker before the event loop runs stops even a zero-delay call.
    invoker->Invoke(&target, sort, 0);
    invoker.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(target.sorts, 0);
}

} // namespace

#include "timers_test.moc"
