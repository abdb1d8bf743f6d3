/*
 * Passes window activation and deactivation events to the tracker, then hands every event to the
 * base filter, so no event is stopped.
 */
#include "qtclient/shell/ui/activityeventfilter.h"

#include "qtclient/shell/ui/activitytracker.h"

#include <QEvent>

ActivityEventFilter::ActivityEventFilter(ActivityTracker* tracker) : m_tracker(tracker) {}

bool ActivityEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        m_tracker->OnWindowActivate();
    else if (event->type() == QEvent::WindowDeactivate)
        m_tracker->OnWindowDeactivate();
    return QObject::eventFilter(watched, event);
}
