// The Qt thread race probe: a worker thread and the window thread share an
// int beside a signal of ours, with the test main and the environment of the
// Qt thread tests (tests/support/qtthreadsanitizer.cpp's hand-off model).
// Run under ThreadSanitizer one test at a time by
// tests/scripts/threadsanitizer_test.sh:
//
//   RaceProbe.AValueWrittenBeforeTheReportIsHandedOver  no race: passes
//   RaceProbe.AValueWrittenAfterTheReport               the worker writes after
//       emitting its report, which the window thread reads in the report's slot
//   RaceProbe.AValueReadInAnEventTheWorkerNeverSent      the worker writes and
//       emits a signal handled on its own thread; the window thread, told only
//       by a relaxed flag that the worker is past it, reads in a timer event
//
// The last two are races of ours the sanitizer must report however the
// model orders Qt's queued calls.
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// What the two threads share, alone in its memory: the sanitizer keeps a few
// accesses for each eight bytes, and the flag's loads beside it could push
// the worker's write out before the window thread's read is checked.
struct alignas(64) Shared {
    int value = 0;
};

__attribute__((noinline)) void WriteTheSharedValue(Shared* shared, int value)
{
    shared->value = value;
}

__attribute__((noinline)) int ReadTheSharedValue(const Shared* shared)
{
    return shared->value;
}

// A flag whose waits and wakes order nothing for the sanitizer (relaxed
// loads and stores, the futex called directly): only what the model gives
// orders the window thread after the worker.
class UnorderedFlag {
public:
    void Raise()
    {
        m_raised.store(1, std::memory_order_relaxed);
        syscall(SYS_futex, reinterpret_cast<int*>(&m_raised), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
    void Wait()
    {
        while (m_raised.load(std::memory_order_relaxed) == 0)
            syscall(SYS_futex, reinterpret_cast<int*>(&m_raised), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
    }

private:
    std::atomic<int> m_raised{0};
};
static_assert(sizeof(std::atomic<int>) == sizeof(int), "the futex waits on the flag's int");

// Lives on the worker thread.
class ProbeWorker : public QObject {
    Q_OBJECT
public:
    explicit ProbeWorker(Shared* shared) : m_shared(shared) {}

    void WriteThenReport()
    {
        WriteTheSharedValue(m_shared, 1);
        emit Report();
    }
    void ReportThenWrite()
    {
        emit Report();
        WriteTheSharedValue(m_shared, 2);
    }
    void WriteThenNoteAndRaise(UnorderedFlag* flag)
    {
        WriteTheSharedValue(m_shared, 3);
        emit Note();
        flag->Raise();
    }

signals:
    void Report();
    void Note();

private:
    Shared* m_shared;
};

class RaceProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_worker = new ProbeWorker(&m_shared);
        m_worker->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread.start();
    }
    void TearDown() override
    {
        m_thread.quit();
        m_thread.wait();
    }

    // Runs fn on the worker thread.
    template <class Fn>
    void OnTheWorker(Fn fn)
    {
        QMetaObject::invokeMethod(m_worker, fn, Qt::QueuedConnection);
    }

    // Made before the worker starts: what the window thread hands a worker
    // later is not seen by the sanitizer (qtthreadsanitizer.cpp).
    Shared m_shared;
    UnorderedFlag m_workerIsPastItsNote;
    QThread m_thread;
    ProbeWorker* m_worker = nullptr;
    QEventLoop m_loop;
};

TEST_F(RaceProbe, AValueWrittenBeforeTheReportIsHandedOver)
{
    int seen = 0;
    QObject::connect(m_worker, &ProbeWorker::Report, &m_loop, [&] {
        seen = ReadTheSharedValue(&m_shared);
        m_loop.quit();
    });
    OnTheWorker([this] { m_worker->WriteThenReport(); });
    m_loop.exec();
    EXPECT_EQ(seen, 1);
}

TEST_F(RaceProbe, AValueWrittenAfterTheReport)
{
    QObject::connect(m_worker, &ProbeWorker::Report, &m_loop, [&] {
        ReadTheSharedValue(&m_shared);
        m_loop.quit();
    });
    OnTheWorker([this] { m_worker->ReportThenWrite(); });
    m_loop.exec();
}

TEST_F(RaceProbe, AValueReadInAnEventTheWorkerNeverSent)
{
    // Handled on the worker's own thread: nothing reaches the window thread.
    QObject::connect(m_worker, &ProbeWorker::Note, m_worker, [] {});
    OnTheWorker([this] { m_worker->WriteThenNoteAndRaise(&m_workerIsPastItsNote); });
    m_workerIsPastItsNote.Wait();
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &m_loop, [&] {
        ReadTheSharedValue(&m_shared);
        m_loop.quit();
    });
    timer.start(0);
    m_loop.exec();
}

} // namespace

#include "qtthreadraceprobe.moc"
