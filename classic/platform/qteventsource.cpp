#include "classic/platform/qteventsource.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace ui {

namespace {
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

QtEventSource::QtEventSource()
{
    m_timeout.setSingleShot(true);
}

QtEventSource::~QtEventSource() = default;

bool QtEventSource::HasPendingEvent()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread());
    return m_wakePosted.load() || (dispatcher && dispatcher->hasPendingEvents());
}

bool QtEventSource::DispatchOne(uint32_t maxWaitMs)
{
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
    // Inside a modal loop the pump's own pass cannot come round: serve the
    // posted calls here. Otherwise the dispatch returns and the pump runs.
    if (thread()->loopLevel() > 0 && m_nestedWork)
        m_nestedWork();
    return true;
}

} // namespace ui
