/*
 * Follows whether the user is active. Window activation changes stamp the time of last activity
 * and end an idle period. The half-minute check starts an idle period once kIdleSeconds have
 * passed with the window inactive. Separately, whenever data is about to be saved, the time since
 * counting started is added to a stored session total.
 */
#include "qtclient/shell/ui/activitytracker.h"

#include "qtclient/store/globalsettings.h"

ActivityTracker::ActivityTracker(QObject* parent)
    : QObject(parent), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    m_lastActivity = m_now();
    m_countingStart = m_lastActivity;
}

void ActivityTracker::SetClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    m_lastActivity = m_now();
    m_countingStart = m_lastActivity;
}

void ActivityTracker::OnWindowActivate()
{
    if (m_windowActive)
        return;
    m_windowActive = true;
    emit WindowActivated();
    RecordActivity();
}

void ActivityTracker::OnWindowDeactivate()
{
    if (!m_windowActive)
        return;
    m_windowActive = false;
    RecordActivity();
}

void ActivityTracker::RecordActivity()
{
    m_lastActivity = m_now();
    if (m_idle) {
        m_idle = false;
        emit UserActivityResumed();
    }
}

void ActivityTracker::EveryHalfMinute()
{
    if (m_idle || m_windowActive)
        return;
    if (m_lastActivity.secsTo(m_now()) >= kIdleSeconds) {
        m_idle = true;
        emit UserActivityIdle();
    }
}

void ActivityTracker::OnDataAboutToBeSaved()
{
    // Absent or not a number reads as 0.
    const qint64 total = GlobalSetting("total_session_seconds_elapsed").toLongLong();
    const QDateTime now = m_now();
    // Counting restarts at now, so saves in a row add spans that do not overlap. For example, a
    // stored 100 plus 30 seconds since the last save gives 130.
    SetGlobalSetting("total_session_seconds_elapsed", static_cast<long long>(total + m_countingStart.secsTo(now)));
    m_countingStart = now;
}
