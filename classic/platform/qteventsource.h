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
// call keeps serving the pump through the nested work, as a Windows modal
// loop keeps dispatching posted messages and timers: calls posted while it
// runs, calls that were already waiting when it began (their wake-up may
// have been taken by the loop further out), and timed calls as they fall
// due.
class QtEventSource : public QObject, public plat::EventSource {
public:
    QtEventSource();
    ~QtEventSource() override;

    bool HasPendingEvent() override;
    bool DispatchOne(uint32_t maxWaitMs) override;
    bool Idle(int count) override;
    void Wake() override;

    // work runs on the window thread inside a nested event loop: when woken,
    // and when the wait that due gives (before each time the loop would
    // sleep: 0 for work waiting now, UINT32_MAX for nothing to wait for)
    // has passed.
    void SetNestedWork(std::function<void()> work, std::function<uint32_t()> due);

protected:
    bool event(QEvent *e) override;

private:
    void HookDispatcher();
    bool InNestedLoop() const;
    void OnAboutToBlock();
    void RunNestedWork();

    QTimer m_timeout;
    QTimer m_nestedTimer;
    std::atomic<bool> m_wakePosted{false};
    std::function<void()> m_nestedWork;
    std::function<uint32_t()> m_nestedDue;
    int m_dispatchDepth = 0;
    bool m_hooked = false;
};

} // namespace ui
