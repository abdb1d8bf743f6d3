#include "classic/platform/qteventsource.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <cstdint>

namespace ui {

namespace {
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

QtEventSource::QtEventSource()
{
    m_timeout.setSingleShot(true);
    m_nestedTimer.setSingleShot(true);
    m_nestedTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_nestedTimer, &QTimer::timeout, this, [this] {
        if (InNestedLoop())
            RunNestedWork();
    });
    HookDispatcher();
}

void QtEventSource::HookDispatcher()
{
    if (m_hooked)
        return;
    // The one moment every nested loop passes before it sleeps, whoever
    // started it: there it learns of the pump's work.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { OnAboutToBlock(); });
        m_hooked = true;
    }
}

void QtEventSource::SetNestedWork(std::function<void()> work, std::function<uint32_t()> due)
{
    m_nestedWork = std::move(work);
    m_nestedDue = std::move(due);
    HookDispatcher();
}

bool QtEventSource::InNestedLoop() const
{
    return thread()->loopLevel() > 0 && m_nestedWork;
}

void QtEventSource::OnAboutToBlock()
{
    if (!InNestedLoop() || !m_nestedDue) {
        m_nestedTimer.stop();
        return;
    }
    const uint32_t due = m_nestedDue();
    if (due == 0) {
        m_nestedTimer.stop();
        Wake();
    } else if (due == UINT32_MAX) {
        m_nestedTimer.stop();
    } else {
        m_nestedTimer.start(static_cast<int>(std::min<uint32_t>(due, 0x7fffffff)));
    }
}

void QtEventSource::RunNestedWork()
{
    // A loop that the work itself opens serves the rest of the work: the
    // work is written to be entered again.
    m_nestedWork();
}

QtEventSource::~QtEventSource() = default;

bool QtEventSource::HasPendingEvent()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread());
    return m_wakePosted.load() || (dispatcher && dispatcher->hasPendingEvents());
}

bool QtEventSource::DispatchOne(uint32_t maxWaitMs)
{
    HookDispatcher();
    ++m_dispatchDepth;
    if (maxWaitMs == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
        // The timer only ends the wait; its timeout itself does nothing.
        m_timeout.start(static_cast<int>(std::min<uint32_t>(maxWaitMs, 0x7fffffff)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        m_timeout.stop();
    }
    // This loop is the outermost one: objects deleted later go here, also
    // those a pump call asked for outside any of Qt's events (a window
    // closed from a login-state reaction), which Qt would otherwise keep
    // for an outer loop that never comes.
    if (m_dispatchDepth == 1 && thread()->loopLevel() == 0)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    --m_dispatchDepth;
    return true;
}

bool QtEventSource::Idle(int)
{
    return false;
}

void QtEventSource::Wake()
{
    // One wake event in the queue at a time is enough.
    if (!m_wakePosted.exchange(true))
        QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
}

bool QtEventSource::event(QEvent *e)
{
    if (e->type() != kWakeEvent)
        return QObject::event(e);
    m_wakePosted.store(false);
    // Inside a modal loop the pump's own pass cannot come round: serve its
    // work here. Otherwise the dispatch returns and the pump runs.
    if (InNestedLoop())
        RunNestedWork();
    return true;
}

} // namespace ui
