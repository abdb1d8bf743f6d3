#pragma once

// The signals that ask a desktop program to end (SIGTERM when the session
// ends or a kill, SIGINT for Ctrl+C, SIGHUP when the terminal goes): the
// handler only writes a byte into a pipe, and the window thread's loop reads
// it and calls the quit function there, where any work may be done.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace ui {

class QuitSignals : public QObject {
public:
    // Installs the handlers; the quit function runs on the thread that made
    // the object, once for the signals that came since it last ran. One
    // instance at a time.
    explicit QuitSignals(std::function<void()> quit);
    // Restores the default handling.
    ~QuitSignals() override;

    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

private:
    void OnReadable();

    std::function<void()> m_quit;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace ui
