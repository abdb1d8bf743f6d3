#pragma once

#include "classic/platform/eventsource.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>

namespace ui {

// The window thread's events when the program has windows: the pump's loop
// waits in Qt's event dispatcher and dispatches Qt's events. A modal loop
// (a dialog's or a menu's exec) started from inside a dispatch or a pump
// call keeps serving the calls posted to the pump through the nested-work
// callback, as a Windows modal loop keeps dispatching posted messages.
class QtEventSource : public QObject, public plat::EventSource {
public:
    QtEventSource();
    ~QtEventSource() override;

    bool HasPendingEvent() override;
    bool DispatchOne(uint32_t maxWaitMs) override;
    bool Idle(int count) override;
    void Wake() override;

    // Called on the window thread when woken inside a nested event loop.
    void SetNestedWork(std::function<void()> work) { m_nestedWork = std::move(work); }

protected:
    bool event(QEvent *e) override;

private:
    QTimer m_timeout;
    std::atomic<bool> m_wakePosted{false};
    std::function<void()> m_nestedWork;
    int m_dispatchDepth = 0;
};

} // namespace ui
