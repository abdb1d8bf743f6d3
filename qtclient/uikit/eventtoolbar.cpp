/*
 * Reports events from windows the user is not looking at, through a tool bar of buttons, a
 * blinking application icon, tray messages and sounds. AddEvent picks which of these apply. Each
 * button is recorded in the store as an event_toolbar_action item, keyed by its action's address
 * and related to an event_toolbar_widget item keyed by the widget's address. Pressing a button,
 * clearing a widget or destroying it removes the buttons and items together; an empty tool bar
 * gets an invisible placeholder action back and hides. Any focus change in the application stops
 * the blinking.
 */
#include "qtclient/uikit/eventtoolbar.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/quitting.h"
#include "qtclient/uikit/soundplayer.h"
#include "qtclient/uikit/storetypes.h"
#include "qtclient/uikit/uihost.h"
#include "qtclient/uikit/uikitresources.h"
#include "qtclient/uikit/widgetchain.h"

#include <QAction>
#include <QApplication>
#include <QIcon>

namespace {

EventToolBar* s_eventToolBar = nullptr;

} // namespace

EventToolBar::EventToolBar(UiHost* host, QWidget* parent)
    : QToolBar(parent), m_host(host), m_soundPlayer(std::make_unique<SystemSoundPlayer>())
{
    InitUiKitResources();
    s_eventToolBar = this;
    setMovable(false);

    DataStore& store = DataStore::Instance();
    uikit::EnsureType(store, "event_toolbar_action", TypeKind::Entity);
    uikit::EnsureType(store, "event_toolbar_widget", TypeKind::Entity);
    uikit::EnsureRelation(store, "event_toolbar_action", "event_toolbar_widget", false, true);

    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The empty action keeps the tool bar from being empty; placeholderOnly marks that it is the
    // only action, so the first real button clears it away.
    placeholderOnly = true;
    addAction(QString());
    connect(&alertTimer, &QTimer::timeout, this, &EventToolBar::OnIconAlertTimeout);
    connect(qApp, &QApplication::focusChanged, this, &EventToolBar::onApplicationFocusChanged);
    hide();

    uikit::EnsureType(store, "event_sound", TypeKind::Entity);
    uikit::EnsureType(store, "event_sound_file", TypeKind::Value);
    uikit::EnsureRelation(store, "event_sound", "event_sound_file", false, true);
    uikit::MarkPersistent("event_sound");
    uikit::MarkPersistent("event_sound_file");
}

EventToolBar::~EventToolBar()
{
    // The button records name this tool bar's actions; none may outlive them.
    if (!g_quitting) {
        DataStore& store = DataStore::Instance();
        store["event_toolbar_action"].RemoveAllItems();
        store["event_toolbar_widget"].RemoveAllItems();
    }
    if (s_eventToolBar == this)
        s_eventToolBar = nullptr;
}

EventToolBar* EventToolBar::Instance()
{
    return s_eventToolBar;
}

void EventToolBar::SetSoundPlayer(std::unique_ptr<SoundPlayer> player)
{
    m_soundPlayer = std::move(player);
}

QStringList EventToolBar::AlertIcons() const
{
    return QStringList(alertIcons.begin(), alertIcons.end());
}

QString EventToolBar::SoundFileFor(const QString& soundKind)
{
    Type& sounds = DataStore::Instance()["event_sound"];
    QString file = sounds[soundKind].Get("event_sound_file").toQString();
    if (file.isEmpty())
        file = sounds["default"].Get("event_sound_file").toQString();
    return file;
}

void EventToolBar::AddEvent(const QString& buttonText, const QString& iconPath, QWidget* widget,
                            const QString& trayMessage, const QString& soundKind, bool alwaysAddButton)
{
    // Events raised while the client is still starting are dropped.
    if (!m_host || !m_host->IsInitialized() || !widget)
        return;
    HighlightEnclosingTabs(widget);

    const bool mainWindowActive = m_host->IsMainWindowActive();
    // The timer starts only with the first icon; the set holds each icon path once, so repeated
    // events of one kind do not lengthen the cycle.
    if (!mainWindowActive) {
        if (alertIcons.empty()) {
            alertIndex = 0;
            alertTimer.setInterval(kIconAlertIntervalMs);
            alertTimer.setSingleShot(false);
            alertTimer.start();
        }
        alertIcons.insert(iconPath);
    }

    const bool widgetVisible = widget->isVisible();
    if (mainWindowActive && widgetVisible)
        return;

    if (!trayMessage.isEmpty())
        m_host->ShowTrayMessage(trayMessage);
    if (!soundKind.isEmpty()) {
        const QString file = SoundFileFor(soundKind);
        if (!file.isEmpty() && m_soundPlayer)
            m_soundPlayer->Play(file);
    }

    // Only hidden widgets get past this point, whether the main window is active or not, and only
    // they get a button.
    if (widgetVisible)
        return;

    DataStore& store = DataStore::Instance();
    // A lookup that creates would make every widget look as if it had a button.
    const ItemKey widgetKey = ItemKey::FromPointer(widget);
    // Without alwaysAddButton, a widget that already has a button gets no second one.
    if (!alwaysAddButton && store["event_toolbar_widget"].FindItem(widgetKey))
        return;
    if (placeholderOnly) {
        clear();
        placeholderOnly = false;
    }
    if (!GlobalSettingIs("show_event_buttons", "yes"))
        return;

    QAction* button = addAction(QIcon(iconPath), buttonText);
    connect(button, &QAction::triggered, this, &EventToolBar::onActionTriggered);
    const Item actionItem = store["event_toolbar_action"][ItemKey::FromPointer(button)];
    actionItem.Relate(store["event_toolbar_widget"][widgetKey]);
    // UniqueConnection keeps a widget with several buttons from being connected more than once, so
    // its destruction clears them all in one call.
    connect(widget, &QObject::destroyed, this, &EventToolBar::onWidgetDestroyed, Qt::UniqueConnection);
    show();
}

// Each tick shows the next event icon in the set's sorted order; one tick past the last shows the
// status icon and starts over. With icons A and B the icon reads A, B, status, A, and so on, one
// step per kIconAlertIntervalMs.
void EventToolBar::OnIconAlertTimeout()
{
    if (alertIcons.empty() || !m_host)
        return;
    if (alertIndex >= static_cast<int>(alertIcons.size())) {
        m_host->UpdateStatusIcon();
        alertIndex = 0;
        return;
    }
    auto icon = alertIcons.begin();
    std::advance(icon, alertIndex);
    m_host->SetApplicationIcon(*icon);
    ++alertIndex;
}

void EventToolBar::onApplicationFocusChanged(QWidget* ip_old, QWidget* ip_new)
{
    Q_UNUSED(ip_old);
    Q_UNUSED(ip_new);
    if (g_quitting)
        return;
    // The status icon is restored only when something was blinking, so ordinary focus changes do
    // not touch it.
    const bool wasRunning = !alertIcons.empty() || alertTimer.isActive();
    alertIcons.clear();
    alertTimer.stop();
    if (wasRunning && m_host)
        m_host->UpdateStatusIcon();
}

void EventToolBar::AddPlaceholderIfEmpty()
{
    if (!actions().isEmpty())
        return;
    // Once the last button is gone, the placeholder comes back and the tool bar hides until the
    // next button.
    addAction(QString());
    placeholderOnly = true;
    hide();
}

void EventToolBar::onActionTriggered()
{
    if (g_quitting)
        return;
    auto* button = qobject_cast<QAction*>(sender());
    if (!button)
        return;
    const Item actionItem = DataStore::Instance()["event_toolbar_action"].FindItem(ItemKey::FromPointer(button));
    const Item widgetItem = actionItem.Get("event_toolbar_widget");
    QWidget* widget = widgetItem ? widgetItem.toPointer<QWidget>() : nullptr;

    // The button is taken off the tool bar at once but deleted later, since this slot runs inside
    // the button's own triggered signal.
    removeAction(button);
    button->deleteLater();
    AddPlaceholderIfEmpty();

    actionItem.Remove();
    // The widget item stays while other buttons of the same widget still relate to it.
    if (widgetItem && !widgetItem.Has("event_toolbar_action"))
        widgetItem.Remove();
    BringWidgetToFront(widget);
}

void EventToolBar::ClearEvents(QWidget* widget)
{
    ClearEventsOf(widget);
}

// Takes a QObject so the destroyed signal can call it once the widget part of the object is
// already gone; only the address is used, to find the items.
void EventToolBar::ClearEventsOf(const QObject* widget)
{
    if (!widget)
        return;
    const Item widgetItem = DataStore::Instance()["event_toolbar_widget"].FindItem(ItemKey::FromPointer(widget));
    if (!widgetItem)
        return;
    for (const Item& actionItem : widgetItem.Related("event_toolbar_action")) {
        if (auto* button = actionItem.toPointer<QAction>()) {
            removeAction(button);
            button->deleteLater();
        }
        actionItem.Remove();
    }
    AddPlaceholderIfEmpty();
    widgetItem.Remove();
}

void EventToolBar::onWidgetDestroyed(QObject* ip_object)
{
    if (g_quitting)
        return;
    ClearEventsOf(ip_object);
}
