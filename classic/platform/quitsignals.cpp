/*
 * Turns the asynchronous quit signals into a call on the owning thread through a self-pipe.
 * OnSignal, the only code run in signal context, writes one byte to the write end it finds in
 * g_writeEnd. A QSocketNotifier on the read end calls OnReadable, which drains the pipe and calls
 * the quit function once. The constructor publishes the write end before installing handlers. The
 * destructor resets the handlers, then clears the write end, then closes the pipe.
 */
#include "classic/platform/quitsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Atomic, so the handler can read it without a lock; -1 makes the handler write nothing.
std::atomic<int> g_writeEnd{-1};

void OnSignal(int)
{
    // The write may change errno; restoring it keeps the interrupted code's errno intact.
    const int saved = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a quit that has not been read.
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : m_quit(std::move(quit))
{
    // Non-blocking, so the handler's write never blocks and the drain loop ends once the pipe is
    // empty; on failure no handler is installed and the signals keep their earlier handling.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    g_writeEnd.store(m_pipe[1]);
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted by a signal are restarted instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
    g_writeEnd.store(-1);
    delete m_notifier;
    for (int fd : m_pipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

void QuitSignals::OnReadable()
{
    // Reads in chunks of 64 until read returns 0 or -1; three signals leave three bytes, read in
    // one pass, and quit still runs once.
    char bytes[64];
    int received = 0;
    for (;;) {
        const ssize_t n = ::read(m_pipe[0], bytes, sizeof bytes);
        if (n <= 0)
            break;
        received += static_cast<int>(n);
    }
    if (received > 0 && m_quit)
        m_quit();
}

} // namespace ui
