// The parts of the application object that can run inside a test process:
// the single-instance guard, idle and activity tracking, the running-time
// total and the termination signals.
#include "qtclient/shell/ui/activityeventfilter.h"
#include "qtclient/shell/ui/activitytracker.h"
#include "qtclient/shell/ui/singleinstanceguard.h"
#include "qtclient/shell/ui/terminationsignalwatcher.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "tests/support/qttestsupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// A quit asked for outside the application's own loop stays pending for
// every loop started later; the application's loop takes it, so that the
// cases after this one run their loops again.
void EndQuit()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

TEST(SingleInstanceGuardTest, SecondHolderSeesTheFirstUntilItEnds)
{
    QTemporaryDir folder;
    auto first = std::make_unique<SingleInstanceGuard>("MarlpineQt", folder.path());
    EXPECT_FALSE(first->isRunning());
    {
        SingleInstanceGuard second("MarlpineQt", folder.path());
        EXPECT_TRUE(second.isRunning());
    }
    // The refused second attempt did not disturb the first.
    SingleInstanceGuard third("MarlpineQt", folder.path());
    EXPECT_TRUE(third.isRunning());
    SingleInstanceGuard otherId("SomethingElse", folder.path());
    EXPECT_FALSE(otherId.isRunning());

    first.reset();
    EXPECT_FALSE(QFile::exists(folder.path() + "/MarlpineQt.lock"));
    SingleInstanceGuard fourth("MarlpineQt", folder.path());
    EXPECT_FALSE(fourth.isRunning());
}

TEST(SingleInstanceGuardTest, LockOfACrashedInstanceIsTakenOver)
{
    QTemporaryDir folder;
    // A process that has ended leaves its lock behind.
    QProcess gone;
    gone.start("true", QStringList());
    ASSERT_TRUE(gone.waitForStarted(30000));
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(30000));
    QFile lock(folder.path() + "/MarlpineQt.lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(pid) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();

    SingleInstanceGuard guard("MarlpineQt", folder.path());
    EXPECT_FALSE(guard.isRunning());
}

class ActivityTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tracker.SetClock([this] { return m_now; });
        QObject::connect(&m_tracker, &ActivityTracker::WindowActivated, [this] { m_events.append("activated"); });
        QObject::connect(&m_tracker, &ActivityTracker::UserActivityIdle, [this] { m_events.append("idle"); });
        QObject::connect(&m_tracker, &ActivityTracker::UserActivityResumed, [this] { m_events.append("resumed"); });
    }
    void Advance(int seconds) { m_now = m_now.addSecs(seconds); }

    QDateTime m_now = QDateTime(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);
    ActivityTracker m_tracker;
    QStringList m_events;
};

TEST_F(ActivityTrackerTest, NeverIdleWhileAWindowIsActive)
{
    for (int tick = 0; tick < 100; ++tick) {
        Advance(30);
        m_tracker.EveryHalfMinute();
    }
    EXPECT_TRUE(m_events.isEmpty());
}

TEST_F(ActivityTrackerTest, IdleFiveMinutesAfterTheLastWindowWentAndBackOnActivation)
{
    ActivityEventFilter filter(&m_tracker);
    QObject window;
    QEvent deactivate(QEvent::WindowDeactivate);
    QEvent activate(QEvent::WindowActivate);

    EXPECT_FALSE(filter.eventFilter(&window, &deactivate));
    Advance(299);
    m_tracker.EveryHalfMinute();
    EXPECT_TRUE(m_events.isEmpty());
    Advance(1);
    m_tracker.EveryHalfMinute();
    Advance(30);
    m_tracker.EveryHalfMinute();
    EXPECT_EQ(m_events, QStringList({"idle"}));

    EXPECT_FALSE(filter.eventFilter(&window, &activate));
    // A second activation while one window is active changes nothing.
    filter.eventFilter(&window, &activate);
    EXPECT_EQ(m_events, QStringList({"idle", "activated", "resumed"}));
    EXPECT_FALSE(m_tracker.IsIdle());
}

TEST_F(ActivityTrackerTest, RunningTimeIsCountedOncePerSecond)
{
    ScopedDataStore store;
    DeclareSettingTypes(store);
    SetGlobalSetting("total_session_seconds_elapsed", "not a number");

    Advance(600);
    m_tracker.OnDataAboutToBeSaved();
    EXPECT_EQ(GlobalSetting("total_session_seconds_elapsed"), "600");
    Advance(60);
    m_tracker.OnDataAboutToBeSaved();
    EXPECT_EQ(GlobalSetting("total_session_seconds_elapsed"), "660");
}

TEST(TerminationSignalWatcherTest, SigtermBecomesAQuitOnTheEventLoop)
{
    TerminationSignalWatcher watcher;
    ASSERT_TRUE(watcher.isWatching());
    QList<int> received;
    QObject::connect(&watcher, &TerminationSignalWatcher::terminationRequested,
                     [&received](int signalNumber) { received.append(signalNumber); });

    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(received.isEmpty()); // nothing happens inside the handler
    ASSERT_TRUE(qttest::WaitUntil([&received] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<int>({SIGTERM}));
    EXPECT_TRUE(watcher.IsTerminationRequested());
    EndQuit();
}

// A signal while modal dialogs wait (one opened from another, as the first
// start's questions are): each is declined and closed, every loop ends, and a
// dialog opened afterwards returns at once instead of waiting for the user.
TEST(TerminationSignalWatcherTest, SignalDeclinesTheOpenModalDialogsAndEndsTheirLoops)
{
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        TerminationSignalWatcher watcher;
        ASSERT_TRUE(watcher.isWatching());
        QDialog outer;
        outer.setModal(true);
        int innerResult = -2;
        bool innerShown = false;
        QTimer::singleShot(0, &outer, [&] {
            QMessageBox inner(QMessageBox::Question, "Share a folder?", "Now?", QMessageBox::Yes | QMessageBox::No);
            inner.setDefaultButton(QMessageBox::Yes);
            QTimer::singleShot(0, &inner, [&] {
                innerShown = inner.isVisible();
                ::raise(signalNumber);
            });
            innerResult = inner.exec();
        });
        EXPECT_EQ(outer.exec(), QDialog::Rejected) << signalNumber;
        EXPECT_TRUE(innerShown);
        EXPECT_NE(innerResult, int(QMessageBox::Yes));
        EXPECT_FALSE(outer.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(watcher.IsTerminationRequested());

        QDialog later;
        EXPECT_NE(later.exec(), QDialog::Accepted) << "a later dialog must not wait";
        EndQuit();
    }
}

} // namespace
