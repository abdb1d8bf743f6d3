// ActionSetToolBar: the main window's tool bar, whose buttons follow the
// keyboard focus.
//
// Windows declare named action sets in the item store (AddAction) and attach
// their widgets to a set (AttachActionSet). When the focus enters an attached
// widget, or any widget inside it, the tool bar shows that widget's set; a
// press emits actionTriggered with the attached widget and the action id.
// Keys whose current value follows the focus (AddKeyValuePair) or the
// selected row of a list (AddKeyColumnPair) tell a handler what an action is
// meant for (GetActiveActionValue).
//
// The tool bar reads, from left to right: the status button (available /
// away), a one-space label, the shown set's actions, an expanding spacer and
// the supporter button.
//
// Widgets are known in the store by their full 64-bit address; everything a
// widget declared is dropped when it is destroyed, so a later widget at the
// same address starts clean.
#pragma once

#include <QPointer>
#include <QString>
#include <QToolBar>
#include <QUrl>

#include "qtclient/store/item.h"

class AwayManager;
#include <QPushButton>
#include <QTreeWidget>
class QTreeWidgetItem;
class Server;
class UiHost;

class ActionSetToolBar : public QToolBar {
    Q_OBJECT
public:
    // Publishes the instance, declares the item types and shows the supporter
    // button. One per store.
    explicit ActionSetToolBar(QWidget* parent = nullptr);
    ~ActionSetToolBar() override;

    static ActionSetToolBar* Instance();

    // The second stage, run by the main window before it declares its own
    // sets: connects the privileges and away signals and starts following
    // the focus. Any of the three may be null (no icon changes, no
    // privileges updates, never away).
    void Initialize(UiHost* host, Server* server, AwayManager* awayManager);
    bool IsReady() const { return m_ready; }

    // Declares one action at the end of a set. Captions come translated.
    void AddAction(const QString& setName, const QString& actionId, const QString& caption, const QString& iconPath,
                   bool needsListSelection = false);
    // Attaches the widget to the set (moving it from any other set).
    void AttachActionSet(QWidget* widget, const QString& setName);
    // Each focus change into the widget makes value the key's current value.
    void AddKeyValuePair(QWidget* widget, const QString& key, const QString& value);
    // Each trigger with a selected row makes the row's text in the column the
    // key's current value.
    void AddKeyColumnPair(QWidget* widget, const QString& key, int column);
    // The key's current value, or empty.
    QString GetActiveActionValue(const QString& key);
    // The caption the action id has for this widget.
    void SetActionText(QWidget* widget, const QString& actionId, const QString& caption);
    // Hides (or shows again) the action id for this widget.
    void SetActionHidden(QWidget* widget, const QString& actionId, bool hidden = true);

    // What the tool bar shows now (tests and windows that need to know).
    QString CurrentSetName() const { return m_currentSetName; }
    QWidget* ShownWidget() const { return m_shownWidget; }
    QTreeWidget* ListWidget() const { return m_listWidget; }
    QPushButton* StatusButton() const { return m_statusButton; }
    QPushButton* SupporterButton() const { return m_supporterButton; }

    // Whole days of privileges left for a number of seconds, half a day
    // counting up; 0 for none.
    static qint64 SupporterDaysLeft(qint64 seconds);
    // The network web site's support page for the user (the user name
    // percent-encoded); invalid when no web site host is configured.
    static QUrl SupportPageUrl(const QString& userName);

signals:
    // ip_widget is the attached widget whose set is shown.
    void actionTriggered(QWidget* ip_widget, QString i_actionId);

public slots:
    void onApplicationFocusChanged(QWidget* ip_old, QWidget* ip_new);
    void onActionTriggered(bool i_checked = false);
    void onWidgetDestroyed(QObject* ip_object);
    void onStatusButtonClicked();
    void onAwaySet(bool i_away);
    void onReceivedOwnPrivilegesStatus(int i_seconds);
    void onSupportMarlpineButtonClicked();

public:
    // Shows the set for the widget (nothing when it is shown already).
    void ShowActionSet(QWidget* widget, const QString& setName);
    // Leaves the status button and its label only.
    void ClearActions();
    // Adds the spacer and a new supporter button at the end.
    void AddSupportButton();

private:
    void DeclareItemTypes();
    void AddStatusButton();
    void ApplyStatus(bool away);
    void ApplyKeyValuePairs(const Item& widgetItem);
    void ApplyKeyColumnPairs(const Item& widgetItem, QTreeWidgetItem* row);
    // Every QAction on the tool bar that shows an action with the id.
    QList<QAction*> ShownActionsWithId(const Item& idItem) const;
    Item FindWidgetItem(const QObject* widget) const;

    UiHost* m_host = nullptr;
    QPointer<Server> m_server;
    QPointer<AwayManager> m_awayManager;

    QString m_currentSetName;
    Item m_activeWidgetItem;
    QPointer<QTreeWidget> m_listWidget;
    QPointer<QWidget> m_shownWidget;
    // The shown widget's address, for comparisons once it is being destroyed.
    const QObject* m_shownWidgetAddress = nullptr;
    qint64 m_orderCounter = 0;
    bool m_busy = false;
    QPointer<QPushButton> m_supporterButton;
    QPointer<QPushButton> m_statusButton;
    bool m_ready = false;
};
