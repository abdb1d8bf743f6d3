// Waiting on the event loop until a condition holds: Qt Core only, so the
// tests of libraries without Qt Network use the same wait as the rest.
#pragma once

#include "tests/support/waitdeadline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace qttest {

// Deletes the objects given to deleteLater so far, as the program's loop
// does on its next turn; for a test's end, where no later event is awaited.
inline void DeletePending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lets the event loop run until the condition holds; objects given to
// deleteLater go as they would in the program's loop. The deadline only ends a
// failing test (generous, for exchanges of many round trips on a loaded
// machine); a passing one returns as soon as the bytes have travelled. A
// deadline that passes says so (testsupport::WaitRanOut).
inline bool WaitUntil(const std::function<bool()>& condition, int deadlineMs = 20000)
{
    testsupport::WaitStarts();
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > deadlineMs)
            return testsupport::WaitRanOut("a condition awaited (WaitUntil)", deadlineMs);
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
        DeletePending();
    }
    return true;
}

} // namespace qttest
