/*
 * Schedules the support prompt from global settings: "show_dialog_after" holds the epoch second
 * from which it is due, and a "yes" in either of two flags stops it. The constructor registers the
 * instance, seeds a due time when none is stored, checks once, and then rechecks on every window
 * activation the application reports. Each prompt shown moves the due time 14 days past the clock,
 * which tests replace through SetClock.
 */
#include "qtclient/forms/account/supportmarlpinepopupmanager.h"

#include "qtclient/forms/account/supportmarlpinedialog.h"
#include "qtclient/shell/ui/application.h"
#include "qtclient/store/globalsettings.h"

SupportMarlpinePopupManager* SupportMarlpinePopupManager::s_instance = nullptr;

namespace {

SupportMarlpinePopupManager::Clock& CurrentClock()
{
    static SupportMarlpinePopupManager::Clock clock;
    return clock;
}

QDateTime Now()
{
    // An empty Clock falls back to the system time.
    return CurrentClock() ? CurrentClock()() : QDateTime::currentDateTime();
}

} // namespace

void SupportMarlpinePopupManager::SetClock(Clock clock)
{
    CurrentClock() = std::move(clock);
}

SupportMarlpinePopupManager::SupportMarlpinePopupManager(QObject* parent) : QObject(parent)
{
    s_instance = this;
    if (GlobalSetting("show_dialog_after").toLongLong() == 0)
        PostponePopup();
    if (Application* application = Application::Instance())
        connect(application, &Application::WindowActivated, this,
                &SupportMarlpinePopupManager::onApplicationWindowActivated);
    ShowPopupIfDue();
}

SupportMarlpinePopupManager::~SupportMarlpinePopupManager()
{
    // Cleared only while still registered, so a newer manager stays the instance.
    if (s_instance == this)
        s_instance = nullptr;
}

SupportMarlpinePopupManager* SupportMarlpinePopupManager::Instance()
{
    return s_instance;
}

void SupportMarlpinePopupManager::onApplicationWindowActivated()
{
    ShowPopupIfDue();
}

void SupportMarlpinePopupManager::ShowPopupIfDue()
{
    if (GlobalSettingIs("support_marlpine_dialog_disabled_v2", "yes") || GlobalSettingIs("is_supporter", "yes"))
        return;
    if (Now().toSecsSinceEpoch() < GlobalSetting("show_dialog_after").toLongLong())
        return;
    auto* dialog = new SupportMarlpineDialog(nullptr);
    dialog->show();
    PostponePopup();
}

void SupportMarlpinePopupManager::PostponePopup()
{
    SetGlobalSetting("show_dialog_after", Now().addDays(14).toSecsSinceEpoch());
}

void SupportMarlpinePopupManager::DisablePopup()
{
    SetGlobalSetting("support_marlpine_dialog_disabled_v2", "yes");
}
