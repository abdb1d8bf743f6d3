// The application object of MarlpineQt: one running instance per user, the
// data saver and the setting types (made before anything else touches the
// store), idle and activity tracking, and the running-time total.
#pragma once

#include <QApplication>
#include <QString>

#include <memory>

class ActivityEventFilter;
class ActivityTracker;
class QSessionManager;
class SingleInstanceGuard;

class Application : public QApplication {
    Q_OBJECT
public:
    // id names the single instance ("MarlpineQt").
    Application(const QString& id, int& argc, char** argv);
    ~Application() override;

    static Application* Instance();

    // True when another instance with the same id already runs; this process
    // should then end at once without touching anything.
    bool isRunning() const;

    // Marks a moment of activity (brings the user back when idle).
    void RecordActivity();
    ActivityTracker* activityTracker() const { return m_tracker; }

signals:
    // A window of the application became active after none was.
    void WindowActivated();
    // The user has been declared idle.
    void UserActivityIdle();
    // The user is active again after having been idle.
    void UserActivityResumed();

public slots:
    // The idle check; connected to the 30-second periodic timer.
    void EveryHalfMinute();
    // Adds the running time to total_session_seconds_elapsed; connected to
    // the data saver's dataAboutToBeSaved.
    void OnDataAboutToBeSaved();
    // The desktop session asks us to save before it ends.
    virtual void SaveOnSessionEnd();

private:
    std::unique_ptr<SingleInstanceGuard> m_guard;
    ActivityTracker* m_tracker = nullptr;
    std::unique_ptr<ActivityEventFilter> m_activityFilter;
};
