/*
 * Runs the shared repeating timers: the object itself fires every five seconds and four members
 * fire at 30 seconds, 5 minutes, 10 minutes and one hour, all started when it is constructed.
 */
#include "qtclient/store/periodictimers.h"

PeriodicTimers* PeriodicTimers::s_instance = nullptr;

PeriodicTimers::PeriodicTimers()
{
    setSingleShot(false);
    m_thirtySecondTimer.setSingleShot(false);
    m_fiveMinuteTimer.setSingleShot(false);
    m_tenMinuteTimer.setSingleShot(false);
    m_hourTimer.setSingleShot(false);

    start(kFiveSeconds);
    m_thirtySecondTimer.start(kThirtySeconds);
    m_fiveMinuteTimer.start(kFiveMinutes);
    m_tenMinuteTimer.start(kTenMinutes);
    m_hourTimer.start(kOneHour);

    s_instance = this;
}

PeriodicTimers::~PeriodicTimers()
{
    // A later instance may have replaced the pointer, and only the current one clears it.
    if (s_instance == this)
        s_instance = nullptr;
}

PeriodicTimers* PeriodicTimers::Instance()
{
    if (!s_instance)
        new PeriodicTimers;
    return s_instance;
}
