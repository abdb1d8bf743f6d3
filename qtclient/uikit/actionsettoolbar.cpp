/*
 * Shows, in a tool bar, the buttons of the action set attached to whichever widget holds the
 * focus, keeping every declaration as related records in the data store rather than in members.
 * Callers declare actions per named set, attach sets to widgets, and give each widget key/value
 * and key/column pairs. On a focus change the bar walks from the focused widget up its parents to
 * the first attached one, rebuilds its buttons in declaration order, and publishes that widget's
 * pairs as active values. A press also publishes the selected tree row's columns and then emits
 * the action's id with the shown widget. Initialize must run before focus changes are followed.
 */
#include "qtclient/uikit/actionsettoolbar.h"

#include "qtclient/shell/awaymanager.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/quitting.h"
#include "qtclient/uikit/storetypes.h"
#include "qtclient/uikit/uihost.h"
#include "qtclient/uikit/uikitresources.h"
#include "qtclient/uikit/websitehost.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Set by each constructor, so the newest tool bar is the one Instance returns; the destructor
// clears it only while it still points at that tool bar.
ActionSetToolBar* s_actionSetToolBar = nullptr;

// Paths used both for the status button and by onAwaySet for the application icon.
const char* const kOnlineIcon = ":/icons/online_icon";
const char* const kAwayIcon = ":/icons/away_icon";
const char* const kGoldStarIcon = ":/icons/gold_star_icon";

// A missing or non-numeric setting counts as 0 seconds, which every caller treats as no time left.
qint64 PrivilegesSecondsLeft()
{
    bool ok = false;
    const qint64 seconds = GlobalSetting("privileges_time_left").toLongLong(&ok);
    return ok ? seconds : 0;
}

} // namespace

// The types are declared before AddSupportButton, which looks for the global type and leaves the
// button without text or icon when it is not there yet.
ActionSetToolBar::ActionSetToolBar(QWidget* parent) : QToolBar(parent)
{
    InitUiKitResources();
    s_actionSetToolBar = this;
    connect(qApp, &QApplication::focusChanged, this, &ActionSetToolBar::onApplicationFocusChanged);
    DeclareItemTypes();
    AddSupportButton();
}

ActionSetToolBar::~ActionSetToolBar()
{
    // The records of the buttons name this tool bar's actions.
    if (!g_quitting)
        DataStore::Instance()["toolbar_action_object"].RemoveAllItems();
    // A newer tool bar may have replaced this one as the instance; that pointer is left alone.
    if (s_actionSetToolBar == this)
        s_actionSetToolBar = nullptr;
}

ActionSetToolBar* ActionSetToolBar::Instance()
{
    return s_actionSetToolBar;
}

// Declares the record types and links that the rest of the file walks with Get and Related.
void ActionSetToolBar::DeclareItemTypes()
{
    DataStore& store = DataStore::Instance();
    using uikit::EnsureRelation;
    using uikit::EnsureType;
    EnsureType(store, "toolbar_action_set", TypeKind::Entity);
    EnsureType(store, "toolbar_action", TypeKind::Entity);
    EnsureType(store, "toolbar_action_id", TypeKind::Entity);
    EnsureType(store, "toolbar_action_order", TypeKind::Value);
    EnsureType(store, "toolbar_action_widget", TypeKind::Entity);
    EnsureType(store, "action_key_value_pair", TypeKind::Entity);
    EnsureType(store, "action_key", TypeKind::Link);
    EnsureType(store, "action_value", TypeKind::Value);
    EnsureType(store, "action_key_column_pair", TypeKind::Entity);
    EnsureType(store, "action_column", TypeKind::Value);
    EnsureType(store, "active_action_key", TypeKind::Entity);
    EnsureType(store, "active_action_value", TypeKind::Value);
    EnsureType(store, "widget_action_text", TypeKind::Value);
    EnsureType(store, "widget_action_hidden", TypeKind::Value);
    EnsureType(store, "toolbar_action_object", TypeKind::Link);
    EnsureType(store, "toolbar_action_icon", TypeKind::Value);
    EnsureType(store, "toolbar_action_text", TypeKind::Value);
    EnsureType(store, "needs_list_selection", TypeKind::Value);

    // A set links to its actions and to the widgets it is attached to; an action links to its id,
    // order, icon, caption, selection mark and shown button records; per-widget pairs, captions
    // and hidden marks link to a widget and, for captions and marks, to an id.
    EnsureRelation(store, "toolbar_action_set", "toolbar_action", true, false);
    EnsureRelation(store, "toolbar_action", "toolbar_action_id", false, true);
    EnsureRelation(store, "toolbar_action", "toolbar_action_order", false, true);
    EnsureRelation(store, "toolbar_action", "toolbar_action_icon", false, true);
    EnsureRelation(store, "toolbar_action", "toolbar_action_text", false, true);
    EnsureRelation(store, "toolbar_action", "needs_list_selection", false, true);
    EnsureRelation(store, "toolbar_action_set", "toolbar_action_widget", true, false);
    EnsureRelation(store, "action_key_value_pair", "toolbar_action_widget", false, true);
    EnsureRelation(store, "action_key_value_pair", "action_key", false, true);
    EnsureRelation(store, "action_key_value_pair", "action_value", false, true);
    EnsureRelation(store, "action_key_column_pair", "toolbar_action_widget", false, true);
    EnsureRelation(store, "action_key_column_pair", "action_key", false, true);
    EnsureRelation(store, "action_key_column_pair", "action_column", false, true);
    EnsureRelation(store, "active_action_key", "active_action_value", false, true);
    EnsureRelation(store, "widget_action_text", "toolbar_action_widget", true, true);
    EnsureRelation(store, "widget_action_text", "toolbar_action_id", true, true);
    EnsureRelation(store, "widget_action_hidden", "toolbar_action_widget", false, true);
    EnsureRelation(store, "widget_action_hidden", "toolbar_action_id", false, true);
    EnsureRelation(store, "toolbar_action", "toolbar_action_object", false, false);
}

// UniqueConnection keeps a second call from doubling the handlers; a null server or away manager
// leaves those reactions off.
void ActionSetToolBar::Initialize(UiHost* host, Server* server, AwayManager* awayManager)
{
    m_host = host;
    m_server = server;
    m_awayManager = awayManager;
    if (server) {
        connect(server, &Server::ReceivedOwnPrivilegesStatus, this, &ActionSetToolBar::onReceivedOwnPrivilegesStatus,
                Qt::UniqueConnection);
    }
    if (awayManager)
        connect(awayManager, &AwayManager::AwaySet, this, &ActionSetToolBar::onAwaySet, Qt::UniqueConnection);
    // Until this is set, onApplicationFocusChanged ignores every focus change.
    m_ready = true;
}

// The widget's address is the key, so a later widget at the same address would match;
// onWidgetDestroyed removes the record to prevent that.
Item ActionSetToolBar::FindWidgetItem(const QObject* widget) const
{
    if (!widget)
        return Item();
    return DataStore::Instance()["toolbar_action_widget"].FindItem(ItemKey::FromPointer(widget));
}

// --- declarations ------------------------------------------------------------

void ActionSetToolBar::AddAction(const QString& setName, const QString& actionId, const QString& caption,
                                 const QString& iconPath, bool needsListSelection)
{
    DataStore& store = DataStore::Instance();
    const Item set = store["toolbar_action_set"][setName];
    // Each call makes a new action record, even for an id already declared in the set.
    const Item action = store["toolbar_action"].NewItem();
    set.Relate(action);
    action.Relate(store["toolbar_action_id"][actionId]);
    action.Relate(store["toolbar_action_icon"][iconPath]);
    action.Relate(store["toolbar_action_text"][caption]);
    // One counter across all sets gives declaration order: the first action declared gets 0, the
    // next 1, and ShowActionSet sorts by it.
    action.Relate(store["toolbar_action_order"][ItemKey(static_cast<long long>(m_orderCounter))]);
    ++m_orderCounter;
    if (needsListSelection)
        action.Relate(store["needs_list_selection"].FirstItem());
}

void ActionSetToolBar::AttachActionSet(QWidget* widget, const QString& setName)
{
    if (!widget)
        return;
    DataStore& store = DataStore::Instance();
    const Item set = store["toolbar_action_set"][setName];
    const Item widgetItem = store["toolbar_action_widget"][ItemKey::FromPointer(widget)];
    set.Relate(widgetItem);
    // The destroyed handler removes the widget's records; UniqueConnection keeps repeated
    // attaching from connecting it twice.
    connect(widget, &QObject::destroyed, this, &ActionSetToolBar::onWidgetDestroyed, Qt::UniqueConnection);
}

void ActionSetToolBar::AddKeyValuePair(QWidget* widget, const QString& key, const QString& value)
{
    // Pairs are recorded only for a widget already attached with AttachActionSet; otherwise the
    // call does nothing.
    const Item widgetItem = FindWidgetItem(widget);
    if (!widgetItem)
        return;
    DataStore& store = DataStore::Instance();
    const Item pair = store["action_key_value_pair"].NewItem();
    pair.Relate(store["action_key"][key]);
    pair.Relate(store["action_value"][value]);
    pair.Relate(widgetItem);
}

void ActionSetToolBar::AddKeyColumnPair(QWidget* widget, const QString& key, int column)
{
    const Item widgetItem = FindWidgetItem(widget);
    if (!widgetItem)
        return;
    DataStore& store = DataStore::Instance();
    const Item pair = store["action_key_column_pair"].NewItem();
    pair.Relate(store["action_key"][key]);
    pair.Relate(store["action_column"][ItemKey(column)]);
    pair.Relate(widgetItem);
}

QString ActionSetToolBar::GetActiveActionValue(const QString& key)
{
    // Reads what the last focus change or press published for this key.
    return DataStore::Instance()["active_action_key"][key].Get("active_action_value").toQString();
}

QList<QAction*> ActionSetToolBar::ShownActionsWithId(const Item& idItem) const
{
    // Button records exist only for the shown set, because ClearActions removes all of them before
    // each rebuild.
    QList<QAction*> result;
    for (const Item& object : DataStore::Instance()["toolbar_action_object"].AllItems()) {
        const Item action = object.Get("toolbar_action");
        if (action && action.Get("toolbar_action_id") == idItem)
            result.append(object.toPointer<QAction>());
    }
    return result;
}

void ActionSetToolBar::SetActionText(QWidget* widget, const QString& actionId, const QString& caption)
{
    if (g_quitting)
        return;
    DataStore& store = DataStore::Instance();
    const Item widgetItem = FindWidgetItem(widget);
    const Item idItem = store["toolbar_action_id"].FindItem(actionId);
    if (!widgetItem || !idItem)
        return;
    // The old caption stays with the id and with other widgets of the same text.
    if (const Item old = store.FirstCommonRelatedOfPair(widgetItem, idItem, "widget_action_text"))
        widgetItem.Unrelate(old);
    const Item text = store["widget_action_text"][caption];
    text.Relate(widgetItem);
    text.Relate(idItem);
    // Buttons are updated only while this widget is shown; otherwise ShowActionSet picks up the
    // caption at the next rebuild.
    if (widget == m_shownWidget) {
        for (QAction* action : ShownActionsWithId(idItem))
            action->setText(caption);
    }
}

void ActionSetToolBar::SetActionHidden(QWidget* widget, const QString& actionId, bool hidden)
{
    DataStore& store = DataStore::Instance();
    const Item widgetItem = FindWidgetItem(widget);
    const Item idItem = store["toolbar_action_id"].FindItem(actionId);
    if (!widgetItem || !idItem)
        return;
    const Item mark = store.FirstCommonRelatedOfPair(widgetItem, idItem, "widget_action_hidden");
    // The mark's presence is the hidden state, so asking for the current state changes nothing and
    // no second mark is made.
    if (hidden == static_cast<bool>(mark))
        return;
    if (hidden) {
        const Item newMark = store["widget_action_hidden"].NewItem();
        newMark.Relate(widgetItem);
        newMark.Relate(idItem);
    } else {
        mark.Remove();
    }
    if (widget == m_shownWidget) {
        for (QAction* action : ShownActionsWithId(idItem))
            action->setVisible(!hidden);
    }
}

// --- following the focus -----------------------------------------------------

void ActionSetToolBar::onApplicationFocusChanged(QWidget* ip_old, QWidget* ip_new)
{
    Q_UNUSED(ip_old);
    // m_busy keeps a focus change raised while this one is handled from starting a second rebuild.
    if (!m_ready || g_quitting || m_busy || !ip_new)
        return;
    m_busy = true;

    // Focus on a tab widget, or on its tab bar, stands for its current page.
    QWidget* start = ip_new;
    // Descends nested tab widgets: focus on a tab bar whose page is itself a tab widget ends at
    // the inner widget's current page.
    for (;;) {
        QTabWidget* tabs = qobject_cast<QTabWidget*>(start);
        if (!tabs) {
            if (auto* bar = qobject_cast<QTabBar*>(start))
                tabs = qobject_cast<QTabWidget*>(bar->parent());
        }
        if (!tabs || !tabs->currentWidget())
            break;
        start = tabs->currentWidget();
    }

    m_listWidget = nullptr;
    // The first tree widget met on the way up becomes the list a press reads its selection from,
    // even if it lies below the attached widget.
    for (QWidget* widget = start; widget; widget = widget->parentWidget()) {
        const Item widgetItem = FindWidgetItem(widget);
        if (!m_listWidget) {
            if (auto* tree = qobject_cast<QTreeWidget*>(widget))
                m_listWidget = tree;
        }
        if (widgetItem) {
            m_activeWidgetItem = widgetItem;
            ShowActionSet(widget, widgetItem.Get("toolbar_action_set").toQString());
            ApplyKeyValuePairs(widgetItem);
            m_busy = false;
            return;
        }
    }

    // No attached widget anywhere above the focus: the bar keeps only the status and supporter
    // buttons.
    ClearActions();
    AddSupportButton();
    m_busy = false;
}

void ActionSetToolBar::ApplyKeyValuePairs(const Item& widgetItem)
{
    DataStore& store = DataStore::Instance();
    for (const Item& pair : widgetItem.Related("action_key_value_pair")) {
        // Each pair is published under its key, where GetActiveActionValue reads it.
        const Item key = store["active_action_key"][pair.Get("action_key").toByteArray()];
        key.Relate(store["active_action_value"][pair.Get("action_value").toByteArray()]);
    }
}

void ActionSetToolBar::ApplyKeyColumnPairs(const Item& widgetItem, QTreeWidgetItem* row)
{
    if (!widgetItem || !row)
        return;
    DataStore& store = DataStore::Instance();
    for (const Item& pair : widgetItem.Related("action_key_column_pair")) {
        const int column = pair.Get("action_column").toInt();
        // The key takes the display text of the row's column, e.g. a pair with column 0 publishes
        // the row's first column.
        const QString value = row->data(column, Qt::DisplayRole).toString();
        const Item key = store["active_action_key"][pair.Get("action_key").toByteArray()];
        key.Relate(store["active_action_value"][value]);
    }
}

void ActionSetToolBar::ShowActionSet(QWidget* widget, const QString& setName)
{
    // The same set on the same widget keeps its buttons; the caller still republishes the
    // key/value pairs.
    if (setName == m_currentSetName && widget == m_shownWidget)
        return;
    ClearActions();
    m_currentSetName = setName;
    m_shownWidget = widget;
    // Kept beside m_shownWidget so that onWidgetDestroyed can compare it with the address of the
    // object being destroyed.
    m_shownWidgetAddress = widget;

    DataStore& store = DataStore::Instance();
    const Item set = store["toolbar_action_set"][setName];
    const Item widgetItem = FindWidgetItem(widget);
    // Ascending by order number, so buttons appear in declaration order; a caption or hidden mark
    // set for this widget overrides the declared one.
    const ItemList ordered = ItemSet::SortedByNumber(set.Related("toolbar_action"), "toolbar_action_order", true);
    for (const Item& action : ordered) {
        const Item idItem = action.Get("toolbar_action_id");
        QString caption = action.Get("toolbar_action_text").toQString();
        bool hidden = false;
        if (widgetItem && idItem) {
            if (const Item own = store.FirstCommonRelatedOfPair(widgetItem, idItem, "widget_action_text"))
                caption = own.toQString();
            hidden = static_cast<bool>(store.FirstCommonRelatedOfPair(widgetItem, idItem, "widget_action_hidden"));
        }
        QAction* button = addAction(QIcon(action.Get("toolbar_action_icon").toQString()), caption);
        if (hidden)
            button->setVisible(false);
        connect(button, &QAction::triggered, this, &ActionSetToolBar::onActionTriggered);
        // Records the button so a press and ShownActionsWithId can find its declared action.
        action.Relate(store["toolbar_action_object"][ItemKey::FromPointer(button)]);
    }
    AddSupportButton();
}

void ActionSetToolBar::ClearActions()
{
    m_currentSetName.clear();
    DataStore::Instance()["toolbar_action_object"].RemoveAllItems();
    // Deleted later: the press being handled may come from one of them.
    const QList<QAction*> all = actions();
    for (QAction* action : all) {
        removeAction(action);
        action->deleteLater();
    }
    // Re-added after every clearing, so the status button leads the rebuilt buttons.
    AddStatusButton();
}

void ActionSetToolBar::onActionTriggered(bool i_checked)
{
    Q_UNUSED(i_checked);
    auto* button = qobject_cast<QAction*>(sender());
    if (!button)
        return;
    const Item object = DataStore::Instance()["toolbar_action_object"].FindItem(ItemKey::FromPointer(button));
    const Item action = object.Get("toolbar_action");
    if (m_listWidget) {
        const QList<QTreeWidgetItem*> selected = m_listWidget->selectedItems();
        // An action that needs a selection does nothing while the list has none selected.
        if (selected.isEmpty() && action.Has("needs_list_selection"))
            return;
        // Only the first selected row is published, before the signal, so handlers can read its
        // columns with GetActiveActionValue.
        if (!selected.isEmpty())
            ApplyKeyColumnPairs(m_activeWidgetItem, selected.first());
    }
    emit actionTriggered(m_shownWidget, action.Get("toolbar_action_id").toQString());
}

void ActionSetToolBar::onWidgetDestroyed(QObject* ip_object)
{
    if (g_quitting || !ip_object)
        return;
    // Everything the widget declared goes with it, so that a widget made later
    // at the same address starts with nothing attached.
    if (const Item widgetItem = FindWidgetItem(ip_object)) {
        // Dropped so a later press does not publish columns for a removed widget.
        if (widgetItem == m_activeWidgetItem)
            m_activeWidgetItem = Item();
        ItemSet::RemoveItems(widgetItem.Related("action_key_value_pair"));
        ItemSet::RemoveItems(widgetItem.Related("action_key_column_pair"));
        ItemSet::RemoveItems(widgetItem.Related("widget_action_hidden"));
        widgetItem.Remove();
    }
    // When the shown widget goes, its buttons go with it.
    if (ip_object == m_shownWidgetAddress) {
        m_shownWidget = nullptr;
        m_shownWidgetAddress = nullptr;
        ClearActions();
        AddSupportButton();
    }
}

// --- status and supporter buttons --------------------------------------------

qint64 ActionSetToolBar::SupporterDaysLeft(qint64 seconds)
{
    if (seconds <= 0)
        return 0;
    // Rounds to the nearest day: 129600 seconds (a day and a half) gives (129600 + 43200) / 86400
    // = 2, and 100000 seconds gives 1.
    return (seconds + 43200) / 86400;
}

QUrl ActionSetToolBar::SupportPageUrl(const QString& userName)
{
    // Builds the page address with the user name as its username parameter.
    return WebSitePage(QStringLiteral("qtlogin.php"), {{QStringLiteral("username"), userName}});
}

void ActionSetToolBar::ApplyStatus(bool away)
{
    // Nothing to update before the first status button exists.
    if (!m_statusButton)
        return;
    if (away) {
        m_statusButton->setIcon(QIcon(kAwayIcon));
        m_statusButton->setText(tr("Away"));
    } else {
        m_statusButton->setIcon(QIcon(kOnlineIcon));
        m_statusButton->setText(tr("Available"));
    }
}

void ActionSetToolBar::AddStatusButton()
{
    // A new button comes with each clearing; m_statusButton always points at the newest.
    auto* button = new QPushButton(this);
    button->setObjectName(QStringLiteral("statusButton"));
    button->setFocusPolicy(Qt::NoFocus);
    m_statusButton = button;
    ApplyStatus(m_awayManager && m_awayManager->IsAway());
    addWidget(button);
    addWidget(new QLabel(QStringLiteral(" "), this));
    connect(button, &QPushButton::clicked, this, &ActionSetToolBar::onStatusButtonClicked);
}

void ActionSetToolBar::AddSupportButton()
{
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* button = new QPushButton(this);
    button->setObjectName(QStringLiteral("supporterButton"));
    button->setFocusPolicy(Qt::NoFocus);
    // Without the global type the button keeps no text or icon.
    if (DataStore::Instance().FindType("global")) {
        const qint64 seconds = PrivilegesSecondsLeft();
        if (GlobalSettingIs("is_supporter", "yes")) {
            button->setIcon(QIcon(kGoldStarIcon));
            button->setToolTip(tr("Thank you for supporting Marlpine!"));
        }
        button->setText(tr("Support Marlpine!"));
        // Time left replaces the plain text with the day count.
        if (seconds > 0)
            button->setText(tr("%1 Days Left").arg(SupporterDaysLeft(seconds)));
    }
    addWidget(spacer);
    addWidget(button);
    m_supporterButton = button;
    connect(button, &QPushButton::clicked, this, &ActionSetToolBar::onSupportMarlpineButtonClicked);
}

void ActionSetToolBar::onStatusButtonClicked()
{
    if (m_awayManager)
        m_awayManager->ApplyAvailabilityStatus(!m_awayManager->IsAway());
}

void ActionSetToolBar::onAwaySet(bool i_away)
{
    ApplyStatus(i_away);
    // The application icon changes only while logged in: coming back always sets the online icon,
    // going away sets the away icon only when the setting asks for it.
    if (!m_host || !m_server || !m_server->IsLoggedIn())
        return;
    if (!i_away)
        m_host->SetApplicationIcon(kOnlineIcon);
    else if (GlobalSettingIs("show_away_status_in_application_icon", "yes"))
        m_host->SetApplicationIcon(kAwayIcon);
}

void ActionSetToolBar::onReceivedOwnPrivilegesStatus(int i_seconds)
{
    Q_UNUSED(i_seconds); // the server stored the settings before it emitted
    if (!m_supporterButton)
        return;
    const qint64 seconds = PrivilegesSecondsLeft();
    // The button ends as a rebuild would make it: a count that ran out, or a
    // star of a former supporter, does not linger.
    if (GlobalSettingIs("is_supporter", "yes")) {
        m_supporterButton->setIcon(QIcon(kGoldStarIcon));
        m_supporterButton->setToolTip(tr("Thank you for supporting Marlpine!"));
    } else {
        m_supporterButton->setIcon(QIcon());
        m_supporterButton->setToolTip(QString());
    }
    // The plain text is set first, so with no time left a day count from before does not remain.
    m_supporterButton->setText(tr("Support Marlpine!"));
    if (seconds > 0)
        m_supporterButton->setText(tr("%1 Days Left").arg(SupporterDaysLeft(seconds)));
}

void ActionSetToolBar::onSupportMarlpineButtonClicked()
{
    const QUrl url = SupportPageUrl(GlobalSetting("username"));
    // A URL that is not valid opens nothing.
    if (url.isValid())
        QDesktopServices::openUrl(url);
}
