// The program's shared repeating timers. Components connect their periodic
// work here instead of keeping timers of their own. The object itself is the
// 5-second timer; the others are members.
#pragma once

#include <QTimer>

class PeriodicTimers : public QTimer {
    Q_OBJECT
public:
    // Creates, starts and sets the process-wide pointer.
    PeriodicTimers();
    ~PeriodicTimers() override;

    // The one instance, created and started at the first call.
    static PeriodicTimers* Instance();

    static constexpr int kFiveSeconds = 5000;
    static constexpr int kThirtySeconds = 30000;
    static constexpr int kFiveMinutes = 300000;
    static constexpr int kTenMinutes = 600000;
    static constexpr int kOneHour = 3600000;

    QTimer* FiveSecondTimer() { return this; }
    QTimer* ThirtySecondTimer() { return &m_thirtySecondTimer; }
    QTimer* FiveMinuteTimer() { return &m_fiveMinuteTimer; }
    QTimer* TenMinuteTimer() { return &m_tenMinuteTimer; }
    QTimer* HourTimer() { return &m_hourTimer; }

private:
    QTimer m_thirtySecondTimer;
    QTimer m_fiveMinuteTimer;
    QTimer m_tenMinuteTimer;
    QTimer m_hourTimer;

    static PeriodicTimers* s_instance;
};
