// Qt under ThreadSanitizer. The distribution's Qt is not built with it: the
// sanitizer sees neither Qt's own memory accesses nor most of the locks Qt
// takes (a QMutex waits on a futex, inside Qt), so the event queue that carries
// a queued call from one thread to another looks like no order at all, and a
// hand-off between our threads can be reported as a race. So, in the Qt test
// executables of the ThreadSanitizer build:
// - only the accesses our own (instrumented) code makes are checked; what Qt,
//   GLib and the other uninstrumented libraries do still counts by the C
//   library calls it makes (a thread's start, a QWaitCondition, the write that
//   wakes a thread's event loop);
// - a signal one of our objects emits on a worker thread (any thread but the
//   window thread) hands over what that thread did before it to the queued
//   calls the window thread runs after it (the emission releases one shared
//   clock, each such call acquires it). A worker's signals are its reports to
//   the window thread, which reach it as queued calls. Nothing else is
//   ordered after them: not the window thread's timers, socket notices and
//   other events, nor what another worker runs, none of which a report
//   sends; a clock acquired there would hide a race of ours
//   (tests/support/qtthreadraceprobe.cpp). The window thread's emissions
//   hand over nothing: it emits our signals all the time, and counting them
//   would order what it does after posting work to a worker before the
//   worker's run of that work, hiding the very races these tests look for.
//   What it hands a worker is seen by the wake-up of the worker's loop and
//   the reference counts of the values handed over;
// - the copies Qt's queue makes of what a call carries are Qt's
//   (MARLPINE_QT_QUEUE_TSAN_SUPPRESSIONS in qtthreadsanitizer.h).
// A lock of our code shared by two threads is a std::mutex or a std::atomic:
// a QMutex that has to wait does so inside Qt, unseen.
// Without ThreadSanitizer this is empty.
#include "tests/support/qtthreadsanitizer.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MARLPINE_UNDER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define MARLPINE_UNDER_TSAN 1
#endif

#ifdef MARLPINE_UNDER_TSAN

#include <QEvent>
#include <QObject>

#include <sanitizer/tsan_interface.h>

#include <link.h>
#include <pthread.h>

#include <cstdint>

// Qt's hooks on signal emission (Qt's private qobject_p.h, which the
// distribution does not install; Qt's test library registers the same set).
struct QSignalSpyCallbackSet {
    typedef void (*BeginCallback)(QObject* caller, int signal_or_method_index, void** argv);
    typedef void (*EndCallback)(QObject* caller, int signal_or_method_index);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
void Q_DECL_IMPORT qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callback_set);

// The sanitizer's own: the accesses between the two are not checked.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}

namespace {

// The clock every emission releases and every delivery acquires.
char g_handOff;

// The thread that made the application: the window thread.
pthread_t g_mainThread;

// Where the test executable (our code) is loaded.
uintptr_t g_ownStart = 0;
uintptr_t g_ownEnd = 0;

int FindOwnCode(dl_phdr_info* info, size_t, void*)
{
    // The executable comes first.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        const uintptr_t end = start + segment.p_memsz;
        if (g_ownStart == 0 || start < g_ownStart)
            g_ownStart = start;
        if (end > g_ownEnd)
            g_ownEnd = end;
    }
    return 1;
}

// On the emitting thread, before Qt queues the call for the receivers. Only
// the signals of our own classes: Qt's objects emit all the time (an event
// loop signals each time it wakes and before it waits), which would order
// everything a worker did before its loop went back to wait.
void SignalEmitted(QObject* caller, int, void**)
{
    if (pthread_equal(pthread_self(), g_mainThread))
        return;
    // Asking the sender its class reads it: not an access of the program's
    // (a QThread emits its last signals from its own thread just before its
    // owner may free it, in an order the sanitizer does not see).
    __tsan_ignore_thread_begin();
    const auto metaObject = reinterpret_cast<uintptr_t>(caller->metaObject());
    __tsan_ignore_thread_end();
    if (metaObject >= g_ownStart && metaObject < g_ownEnd)
        __tsan_release(&g_handOff);
}

// On the receiving thread, before the event reaches its receiver: the
// receiver and the event.
bool EventDelivered(void** data)
{
    const auto* event = static_cast<const QEvent*>(data[1]);
    if (event->type() == QEvent::MetaCall && pthread_equal(pthread_self(), g_mainThread))
        __tsan_acquire(&g_handOff);
    return false; // the event goes on to its receiver
}

QSignalSpyCallbackSet g_callbacks = {SignalEmitted, nullptr, nullptr, nullptr};

} // namespace

namespace testsupport {

void PrepareQtForThreadSanitizer()
{
    g_mainThread = pthread_self();
    dl_iterate_phdr(&FindOwnCode, nullptr);
    qt_register_signal_spy_callbacks(&g_callbacks);
    QInternal::registerCallback(QInternal::EventNotifyCallback, &EventDelivered);
}

} // namespace testsupport

#else

namespace testsupport {

void PrepareQtForThreadSanitizer() {}

} // namespace testsupport

#endif
