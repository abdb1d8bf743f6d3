// The diagnostics window: one page per log area, the tracked users with their
// online state, and the "Dump Data" action that writes the whole store to a
// file. Shown by the main window as its tab "Diagnostics" while the setting
// show_diagnostics is "yes"; it receives lines whether or not it is shown.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/store/log.h"
#include "qtclient/store/ui/datadialog.h"
#include "qtclient/store/ui/typenavigatordialog.h"

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

class DiagnosticsForm : public QWidget, public DataHandler, public LogSink {
    Q_OBJECT
public:
    // Builds the window, declares the types log and log_widget and becomes the
    // window through which Log shows its lines.
    explicit DiagnosticsForm(QWidget* parent = nullptr);
    ~DiagnosticsForm() override;

    static DiagnosticsForm* Instance();

    // The tracked-users subscriptions, the item_log types and the order
    // counter. Run once, before the client data file is loaded.
    void Initialize();
    // Items of the named type may carry item_log records.
    void AllowItemLogs(const QString& typeName);

    // The tool-bar actions of the window's action set "diagnostics", in
    // their order: "Dump Data", then the store browser and the type
    // navigator. Whoever owns the tool bar offers them for this window and
    // connects its actionTriggered to onActionTriggered.
    struct ToolBarAction {
        QString id;
        QString caption;
        QString icon;
    };
    static QVector<ToolBarAction> ToolBarActions();
    // The sink of Log: the same as calling Log.
    void AddLogLine(const QString& area, int level, const QString& text, const Item& item);

    // LogSink: appends the line to the area's page, made on its first line.
    void ShowLogLine(const QString& area, const QString& line) override;

    QTabWidget* logTabWidget() const { return m_logTabWidget; }
    QTreeWidget* trackedUsersTree() const { return m_trackedUsersTree; }
    DataDialog* dataDialog() const { return m_dataDialog; }
    TypeNavigatorDialog* typeNavigator() const { return m_typeNavigator; }

    void OnUserTracked(const Item& user);
    void OnUserUntracked(const Item& user);
    void OnTrackedUserOnline(const Item& user);
    void OnTrackedUserOffline(const Item& user);

public slots:
    // The tool-bar actions of this window: "dump_data", and the two store
    // browsers "show_data" and "type_navigator". Ignored for other widgets.
    void onActionTriggered(QWidget* widget, const QString& action);

private:
    QTreeWidgetItem* RowOf(const Item& user) const;

    QTabWidget* m_tabWidget = nullptr;
    QTreeWidget* m_trackedUsersTree = nullptr;
    QTabWidget* m_logTabWidget = nullptr;
    QPointer<DataDialog> m_dataDialog;
    QPointer<TypeNavigatorDialog> m_typeNavigator;
};
