/*
 * The diagnostics window: a Tracked Users tab and a Logs tab with one page per log area. The
 * window becomes the log sink when built. ShowLogLine finds an area's page through store items, a
 * "log" item named by the area related to a "log_widget" item named by the page pointer, and makes
 * the page on the area's first line. Initialize subscribes to users gaining or losing the
 * is_tracked and is_online flags. Each tracked user's row is tied to the user through a
 * track_user_node item named by the row pointer. The toolbar actions dump the store or open the
 * two browsers, and guarded pointers reuse a browser that is still open.
 */
#include "qtclient/store/ui/diagnosticsform.h"

#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/ui/datadialog.h"
#include "qtclient/store/ui/textpages.h"
#include "qtclient/store/ui/typenavigatordialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>

namespace {

// Holds the form most recently built; the destructor clears it only if it still points at that
// one.
DiagnosticsForm* s_diagnosticsForm = nullptr;

} // namespace

DiagnosticsForm::DiagnosticsForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DiagnosticsForm"));
    setWindowTitle(tr("Form"));
    resize(437, 331);

    auto* layout = new QHBoxLayout(this);
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabWidget);

    auto* usersPage = new QWidget;
    auto* usersLayout = new QHBoxLayout(usersPage);
    m_trackedUsersTree = new QTreeWidget(usersPage);
    m_trackedUsersTree->setObjectName(QStringLiteral("trackedUsersTree"));
    m_trackedUsersTree->setColumnCount(2);
    m_trackedUsersTree->setHeaderLabels({tr("User"), QString()});
    m_trackedUsersTree->setColumnWidth(0, 300);
    m_trackedUsersTree->setColumnWidth(1, 100);
    usersLayout->addWidget(m_trackedUsersTree);
    m_tabWidget->addTab(usersPage, tr("Tracked Users"));

    auto* logsPage = new QWidget;
    auto* logsLayout = new QHBoxLayout(logsPage);
    m_logTabWidget = new QTabWidget(logsPage);
    m_logTabWidget->setObjectName(QStringLiteral("logTabWidget"));
    logsLayout->addWidget(m_logTabWidget);
    m_tabWidget->addTab(logsPage, tr("Logs"));
    // The Logs tab is the one shown first.
    m_tabWidget->setCurrentWidget(logsPage);

    DeclareLogPageTypes();
    s_diagnosticsForm = this;
    // The destructor unregisters only while this form is still the sink, so it leaves a sink set
    // later by another form in place.
    SetLogSink(this);
}

DiagnosticsForm::~DiagnosticsForm()
{
    if (GetLogSink() == this)
        SetLogSink(nullptr);
    if (s_diagnosticsForm == this)
        s_diagnosticsForm = nullptr;
}

DiagnosticsForm* DiagnosticsForm::Instance()
{
    return s_diagnosticsForm;
}

void DiagnosticsForm::Initialize()
{
    DataStore& store = DataStore::Instance();
    // The server connection declares users and their presence flags; without
    // it there is nobody to track.
    if (store.FindType("user") && store.FindType("is_tracked") && store.FindType("is_online")) {
        struct Subscription {
            const char* step;
            EventMask mask;
            void (DiagnosticsForm::*handler)(const Item&);
        };
        // Gaining and losing each flag gets its own handler: two masks times two flags.
        const Subscription subscriptions[] = {
            {"is_tracked", MaskRelatedOnly, &DiagnosticsForm::OnUserTracked},
            {"is_tracked", MaskUnrelatedOnly, &DiagnosticsForm::OnUserUntracked},
            {"is_online", MaskRelatedOnly, &DiagnosticsForm::OnTrackedUserOnline},
            {"is_online", MaskUnrelatedOnly, &DiagnosticsForm::OnTrackedUserOffline},
        };
        for (const Subscription& subscription : subscriptions) {
            // Each subscription gets a fresh path: from type user, one step to the flag type,
            // filtered by the mask.
            EventPath* root = EventPath::FromType(store, "user");
            EventPath::Step(root, subscription.step, subscription.mask);
            store.Subscribe(root, new EventHandler<DiagnosticsForm, Item>(this, subscription.handler));
        }
        // autoCreate makes the node items on demand. With cardinality (0, 0), a user holds at most
        // one node, and relating a new one replaces the old.
        store.CreateType("track_user_node", TypeKind::Entity, true).RelateByName("user", 0, 0);
    }
    DeclareItemLogTypes();
}

QVector<DiagnosticsForm::ToolBarAction> DiagnosticsForm::ToolBarActions()
{
    const QString icon = QStringLiteral(":/icons/info_icon");
    return {{QStringLiteral("dump_data"), tr("Dump Data"), icon},
            {QStringLiteral("show_data"), tr("Show Data"), icon},
            {QStringLiteral("type_navigator"), tr("Type Navigator"), icon}};
}

// The leading `::` calls the free function of that name rather than this member, which would call
// itself.
void DiagnosticsForm::AllowItemLogs(const QString& typeName)
{
    ::AllowItemLogs(typeName);
}

void DiagnosticsForm::AddLogLine(const QString& area, int level, const QString& text, const Item& item)
{
    Log(area, level, text, item);
}

void DiagnosticsForm::ShowLogLine(const QString& area, const QString& line)
{
    DataStore& store = DataStore::Instance();
    // CreateItem finds or makes the area's item, so each area has one item.
    const Item areaItem = store.GetType("log").CreateItem(area);
    QTextBrowser* page = nullptr;
    if (const Item pageItem = areaItem.Get("log_widget"))
        page = pageItem.toPointer<QTextBrowser>();
    if (!page) {
        page = new QTextBrowser;
        m_logTabWidget->addTab(page, area);
        // The page pointer becomes the log_widget item's name, so later lines of this area find
        // the same page.
        areaItem.Relate(store.GetType("log_widget").CreateItem(ItemKey::FromPointer(page)));
    }
    AppendParagraph(page, line);
}

QTreeWidgetItem* DiagnosticsForm::RowOf(const Item& user) const
{
    // The node type exists only if Initialize found the user types, so without it there is no row
    // to find.
    Type* rows = DataStore::Instance().FindType("track_user_node");
    if (!rows)
        return nullptr;
    return user.Get("track_user_node").toPointer<QTreeWidgetItem>();
}

void DiagnosticsForm::OnUserTracked(const Item& user)
{
    auto* row = new QTreeWidgetItem(m_trackedUsersTree);
    row->setText(0, user.toQString());
    // The online column starts from the user's current flag; the online and offline handlers keep
    // it up to date afterwards.
    row->setText(1, user.Has("is_online") ? tr("Online") : tr("Offline"));
    // Because the relation's cardinality is (0, 0), this node replaces any earlier one the user
    // held.
    user.Relate(DataStore::Instance().GetType("track_user_node").CreateItem(ItemKey::FromPointer(row)));
}

void DiagnosticsForm::OnUserUntracked(const Item& user)
{
    QTreeWidgetItem* row = RowOf(user);
    if (!row)
        return;
    // The row's item goes with the row, so a later change of the user's
    // online state finds no row to touch.
    user.Get("track_user_node").Remove();
    // Deleting the tree item also takes it out of the tree.
    delete row;
}

void DiagnosticsForm::OnTrackedUserOnline(const Item& user)
{
    if (QTreeWidgetItem* row = RowOf(user))
        row->setText(1, tr("Online"));
}

void DiagnosticsForm::OnTrackedUserOffline(const Item& user)
{
    if (QTreeWidgetItem* row = RowOf(user))
        row->setText(1, tr("Offline"));
}

void DiagnosticsForm::onActionTriggered(QWidget* widget, const QString& action)
{
    // One slot may be connected for many windows, so actions meant for other widgets are ignored.
    if (widget != this)
        return;
    if (action == QLatin1String("dump_data")) {
        const QString fileName = QFileDialog::getSaveFileName(this, QString(), QString(), QString());
        // An empty name means the save dialog was cancelled.
        if (fileName.isEmpty())
            return;
        DataSaver* saver = DataSaver::Instance();
        // A missing saver is reported the same way as a failed dump.
        if (saver && saver->DumpAll(fileName))
            QMessageBox::information(this, tr("Data Dump Succeeded"), tr("Client data successfully dumped to file."),
                                     QMessageBox::Ok);
        else
            QMessageBox::information(this, tr("Data Dump Failed"), tr("Error dumping client data to file."),
                                     QMessageBox::Ok);
    } else if (action == QLatin1String("show_data")) {
        // DataDialog deletes itself on close, which nulls this QPointer, so reopening builds a
        // fresh snapshot of the store.
        if (!m_dataDialog)
            m_dataDialog = new DataDialog(DataStore::Instance(), this);
        m_dataDialog->show();
    } else if (action == QLatin1String("type_navigator")) {
        if (!m_typeNavigator) {
            m_typeNavigator = new TypeNavigatorDialog(this);
            // FillFromTypes runs only when the navigator is made; reopening a navigator that still
            // exists shows it without filling it again.
            m_typeNavigator->FillFromTypes();
        }
        m_typeNavigator->show();
    }
}
