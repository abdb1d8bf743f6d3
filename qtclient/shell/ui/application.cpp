#include "qtclient/shell/ui/application.h"

#include "qtclient/shell/ui/activityeventfilter.h"
#include "qtclient/shell/ui/activitytracker.h"
#include "qtclient/shell/ui/singleinstanceguard.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/periodictimers.h"

#include <QSessionManager>

namespace {

Application* s_application = nullptr;

} // namespace

Application::Application(const QString& id, int& argc, char** argv) : QApplication(argc, argv)
{
    // Fixed names, so the data location and the platform settings do not
    // depend on what the binary is called.
    setOrganizationName(QStringLiteral("MarlpineQt"));
    setApplicationName(QStringLiteral("MarlpineQt"));
    // The program ends through its main window only (its close, or "Quit" in
    // the tray): while the window sits in the tray, a notice or dialog that
    // closes is the last visible window, and must not end the client.
    setQuitOnLastWindowClosed(false);
    m_guard = std::make_unique<SingleInstanceGuard>(id);

    s_application = this;
    m_tracker = new ActivityTracker(this);
    connect(m_tracker, &ActivityTracker::WindowActivated, this, &Application::WindowActivated);
    connect(m_tracker, &ActivityTracker::UserActivityIdle, this, &Application::UserActivityIdle);
    connect(m_tracker, &ActivityTracker::UserActivityResumed, this, &Application::UserActivityResumed);
    m_activityFilter = std::make_unique<ActivityEventFilter>(m_tracker);
    installEventFilter(m_activityFilter.get());

    connect(PeriodicTimers::Instance()->ThirtySecondTimer(), &QTimer::timeout, this, &Application::EveryHalfMinute);

    DataSaver* saver = new DataSaver(1);
    DeclareSettingTypes(DataStore::Instance());
    saver->AddPersistentType("global");
    saver->AddPersistentRelation("global_value", "global");
    connect(saver, &DataSaver::dataAboutToBeSaved, this, &Application::OnDataAboutToBeSaved);

    SetGlobalSetting("total_session_seconds_elapsed", "0");

    connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SaveOnSessionEnd(); });
}

Application::~Application()
{
    removeEventFilter(m_activityFilter.get());
    // The main window deletes the data saver at its end; a process that never
    // got that far (a second instance) still frees it.
    delete DataSaver::Instance();
    if (s_application == this)
        s_application = nullptr;
}

Application* Application::Instance()
{
    return s_application;
}

bool Application::isRunning() const
{
    return m_guard->isRunning();
}

void Application::RecordActivity()
{
    m_tracker->RecordActivity();
}

void Application::EveryHalfMinute()
{
    m_tracker->EveryHalfMinute();
}

void Application::OnDataAboutToBeSaved()
{
    m_tracker->OnDataAboutToBeSaved();
}

void Application::SaveOnSessionEnd()
{
    SaveClientData();
}
