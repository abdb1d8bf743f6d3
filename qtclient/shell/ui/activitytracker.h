// When the user has gone idle and when the user is back, and how long the
// client has been running.
//
// The user counts as idle only while no window of the client is active: five
// minutes after the last window was deactivated, noticed at the next
// half-minute tick. Activating a window brings the user back at once. Keyboard
// and mouse input are not looked at.
#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

class ActivityTracker : public QObject {
    Q_OBJECT
public:
    // Idle after this many whole seconds without activity.
    static constexpr qint64 kIdleSeconds = 300;

    explicit ActivityTracker(QObject* parent = nullptr);

    // The clock (replaceable for tests); the state restarts from its now.
    void SetClock(std::function<QDateTime()> now);

    bool IsIdle() const { return m_idle; }
    bool IsWindowActive() const { return m_windowActive; }

    // A window of the application was activated / deactivated.
    void OnWindowActivate();
    void OnWindowDeactivate();
    // Marks a moment of activity; brings the user back when idle.
    void RecordActivity();

public slots:
    // The idle check, every 30 seconds.
    void EveryHalfMinute();
    // Adds the seconds run since the last addition to the setting
    // total_session_seconds_elapsed; run just before every save.
    void OnDataAboutToBeSaved();

signals:
    void WindowActivated();
    void UserActivityIdle();
    void UserActivityResumed();

private:
    std::function<QDateTime()> m_now;
    QDateTime m_lastActivity;
    bool m_idle = false;
    // True at start, before any window exists: the user is not idle until a
    // window has been deactivated.
    bool m_windowActive = true;
    QDateTime m_countingStart;
};
