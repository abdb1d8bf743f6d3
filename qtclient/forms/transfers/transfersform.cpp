// The transfers window's structure: its lists, node items and rows, how rows
// are built, regrouped, expanded, collapsed and removed, the double click,
// the Delete key and the one-tab mode.
#include "qtclient/forms/transfers/transfersform.h"

#include "qtclient/forms/transfers/entrywalk.h"
#include "qtclient/forms/transfers/transfersformlayout.h"
#include "qtclient/forms/transfers/transfertexts.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/decodetext.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/itemkey.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/transfers/transferqueuemanager.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/sizemanager.h"
#include "qtclient/uikit/tabwidget.h"
#include "qtclient/uikit/treewidget.h"
#include "qtclient/uikit/widgetchain.h"

#include <algorithm>

#include <QCheckBox>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressBar>
#include <QSpinBox>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The form returned by Instance(). The constructor sets it, and the destructor clears it only if
// it still points at the form being destroyed.
TransfersForm* g_transfersForm = nullptr;

// The node item of a row (null when the row has none of that type).
Item NodeOf(QTreeWidgetItem* row, const char* nodeType)
{
    if (!row)
        return Item();
    // The row's own address is the item key, so a row and its node item find each other without
    // any side table.
    Type* type = DataStore::Instance().FindType(nodeType);
    return type ? type->FindItem(ItemKey::FromPointer(row)) : Item();
}

QTreeWidgetItem* RowOfNode(const Item& node)
{
    // This turns the node's key back into the row pointer; an empty node gives null.
    return node ? node.toPointer<QTreeWidgetItem>() : nullptr;
}

Item NewNode(QTreeWidgetItem* row, const char* nodeType)
{
    // The new node is keyed by the row's address, the same key that NodeOf looks up.
    return DataStore::Instance()[nodeType].GetItem(ItemKey::FromPointer(row));
}

QIcon UserIcon(const Item& user)
{
    // The user's online state is read from whether the user item has is_online.
    return QIcon(user.Has("is_online") ? QStringLiteral(":/icons/online_icon")
                                       : QStringLiteral(":/icons/offline_icon"));
}

} // namespace

TransfersForm::TransfersForm(QWidget* parent) : QWidget(parent), ui(new Ui_TransfersForm)
{
    ui->setupUi(this);
    g_transfersForm = this;
    // Completions reach the alerts through the event queue.
    qRegisterMetaType<Item>("Item");
    // Each side bundles its list, its user, folder and file node types, its entry and status
    // types, pointers to its two expansion flags and whether it is the download side. The flags
    // are held by address so SetExpand changes the members themselves.
    m_downloads = {ui->downloadsList,      "download_list_user_node", "download_list_folder_node",
                   "download_list_node",   "download_entry",          "download_entry_status",
                   &m_expandDownloadUsers, &m_expandDownloadFolders,  true};
    m_uploads = {ui->uploadsList,      "upload_list_user_node", "upload_list_folder_node",
                 "upload_list_node",   "upload_entry",          "upload_entry_status",
                 &m_expandUploadUsers, &m_expandUploadFolders,  false};

    const QStringList headers = {tr("User"), tr("Folder"), tr("File"), tr("Status"), tr("Progress"),
                                 tr("ETA"),  tr("Kbs"),    tr("Size"), tr("Place")};
    // The rate column fits a rate of five digits and a decimal in any font.
    const int rateWidth =
        std::max(40, ui->downloadsList->fontMetrics().horizontalAdvance(QStringLiteral("00000.0")) + 12);
    // There is one width per header: User, Folder, File, Status, Progress, ETA, Kbs, Size, Place.
    const QList<int> widths = {100, 125, 125, 100, 140, 80, rateWidth, 90, 40};
    ui->downloadsList->setColumnCount(7);
    // setHeaderLabels raises the column count to the number of labels, so downloads ends with nine
    // columns, Place included, and uploads with eight, ending at Size.
    ui->downloadsList->setHeaderLabels(headers);
    for (int column = 0; column < widths.size(); ++column)
        ui->downloadsList->setColumnWidth(column, widths.at(column));
    ui->uploadsList->setColumnCount(7);
    ui->uploadsList->setHeaderLabels(headers.mid(0, 8));
    for (int column = 0; column < 8; ++column)
        ui->uploadsList->setColumnWidth(column, widths.at(column));
    // The upload list does not stretch its last column, so Size keeps its set width.
    ui->uploadsList->header()->setStretchLastSection(false);
    // Headers cannot be dragged into another order in either list.
    ui->downloadsList->header()->setSectionsMovable(false);
    ui->uploadsList->header()->setSectionsMovable(false);

    connect(ui->downloadsList, &QTreeWidget::itemDoubleClicked, this, &TransfersForm::onDownloadListItemDoubleClicked);
    connect(ui->downloadsList, &TreeWidget::KeyPressed, this, &TransfersForm::onKeyPressedInDownloadList);
    connect(ui->uploadsList, &TreeWidget::KeyPressed, this, &TransfersForm::onKeyPressedInUploadList);
    connect(ui->downloadsList, &QWidget::customContextMenuRequested, this,
            &TransfersForm::onDownloadsContextMenuRequested);
    connect(ui->uploadsList, &QWidget::customContextMenuRequested, this, &TransfersForm::onUploadsContextMenuRequested);
    layout()->setContentsMargins(0, 0, 0, 0);
}

TransfersForm::~TransfersForm()
{
    if (g_transfersForm == this)
        g_transfersForm = nullptr;
    delete ui;
}

TransfersForm* TransfersForm::Instance()
{
    return g_transfersForm;
}

TreeWidget* TransfersForm::downloadsList() const
{
    return ui->downloadsList;
}

TreeWidget* TransfersForm::uploadsList() const
{
    return ui->uploadsList;
}

QDateTime TransfersForm::Now() const
{
    // m_clock, when set, replaces the system time, so the time used by the form can be fixed.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// --- initialisation ------------------------------------------------------------

void TransfersForm::DeclareNodeTypes(const char* userNode, const char* folderNode, const char* fileNode,
                                     const char* entryType, const char* folderValue)
{
    DataStore& store = DataStore::Instance();
    // Each list gets three entity types, one per tree level.
    Type& users = store.CreateType(userNode, TypeKind::Entity, true);
    Type& folders = store.CreateType(folderNode, TypeKind::Entity, true);
    Type& files = store.CreateType(fileNode, TypeKind::Entity, true);
    // The user node is tied to the user type, the folder node to the user node and to the folder
    // value type, and the file node to the folder node, the entry type and the user. AddFlatRow
    // relates file nodes to users directly.
    users.RelateByName("user", 0, 0);
    folders.Relate(users, 1, 0);
    folders.RelateByName(folderValue, 1, 0);
    files.Relate(folders, 1, 0);
    files.RelateByName(entryType, 0, 0);
    files.RelateByName("user", 1, 0);
}

void TransfersForm::initialize(TransferQueueManager* queue)
{
    m_queue = queue;
    DataStore& store = DataStore::Instance();
    // Download node types are declared before the status subscription below, which refers to
    // download_entry.
    DeclareNodeTypes("download_list_user_node", "download_list_folder_node", "download_list_node", "download_entry",
                     "remote_folder");

    EventPath* downloadStatus = EventPath::FromType(store, "download_entry");
    EventPath::Step(downloadStatus, "download_entry_status", MaskRelatedOnly);
    store.Subscribe(downloadStatus,
                    new EventHandler<TransfersForm, Item>(this, &TransfersForm::onDownloadStatusChanged));
    EventPath* uploadStatus = EventPath::FromType(store, "upload_entry");
    EventPath::Step(uploadStatus, "upload_entry_status", MaskRelatedOnly);
    store.Subscribe(uploadStatus, new EventHandler<TransfersForm, Item>(this, &TransfersForm::onUploadStatusChanged));

    // Without a queue, progress signals are never connected, and RemoveSelected removes nothing.
    if (queue) {
        connect(queue, &TransferQueueManager::DownloadProgressed, this, &TransfersForm::onDownloadProgress);
        connect(queue, &TransferQueueManager::UploadProgressed, this, &TransfersForm::onUploadProgress);
    }

    // An upload entry counts as ready for a row once it is related to both a user and a shared
    // file.
    EventPath* uploadReady = EventPath::FromType(store, "upload_entry");
    EventPath::Step(uploadReady, "user", MaskRelated);
    EventPath::Step(uploadReady, "shared_file", MaskRelated);
    store.Subscribe(uploadReady,
                    new EventHandler<TransfersForm, Item>(this, &TransfersForm::onUploadEntryReadyHandler));

    // shared_file_folder is created as a link type only if it does not exist, before the upload
    // node types relate to it by name.
    if (!store.FindType("shared_file_folder"))
        store.CreateType("shared_file_folder", TypeKind::Link, true);
    DeclareNodeTypes("upload_list_user_node", "upload_list_folder_node", "upload_list_node", "upload_entry",
                     "shared_file_folder");

    // Until this is set, onDownloadEntryReady builds no download rows; uploads do not wait for it.
    m_loaded = false;
    if (queue)
        connect(queue, &TransferQueueManager::TransfersLoaded, this, &TransfersForm::onTransfersLoaded);

    // Removal handlers on the entry types let rows and node items go with the entries they show.
    store["download_entry"].itemRemovedHandlers.Insert(
        new EventHandler<TransfersForm, Item>(this, &TransfersForm::onDownloadEntryRemoved));
    store["upload_entry"].itemRemovedHandlers.Insert(
        new EventHandler<TransfersForm, Item>(this, &TransfersForm::onUploadEntryRemoved));

    DeclareActions();

    // Two paths on is_online split into gaining it (online) and losing it (offline).
    EventPath* online = EventPath::FromType(store, "user");
    EventPath::Step(online, "is_online", MaskRelatedOnly);
    store.Subscribe(online, new EventHandler<TransfersForm, Item>(this, &TransfersForm::onUserOnline));
    EventPath* offline = EventPath::FromType(store, "user");
    EventPath::Step(offline, "is_online", MaskUnrelatedOnly);
    store.Subscribe(offline, new EventHandler<TransfersForm, Item>(this, &TransfersForm::onUserOffline));

    EventPath* place = EventPath::FromType(store, "download_entry");
    EventPath::Step(place, "place_in_line", MaskRelated);
    store.Subscribe(place, new EventHandler<TransfersForm, Item>(this, &TransfersForm::onPlaceInLineChanged));

    if (DataSaver* saver = DataSaver::Instance())
        connect(saver, &DataSaver::dataLoaded, this, &TransfersForm::onDataLoaded);
    // Both lists share these handlers, which tell the sides apart through IsGroupRow.
    for (QTreeWidget* list :
         {static_cast<QTreeWidget*>(ui->downloadsList), static_cast<QTreeWidget*>(ui->uploadsList)}) {
        connect(list, &QTreeWidget::itemExpanded, this, &TransfersForm::onItemExpanded);
        connect(list, &QTreeWidget::itemCollapsed, this, &TransfersForm::onItemCollapsed);
    }
    ui->downloadsList->setFocus(Qt::OtherFocusReason);
    if (PeriodicTimers* timers = PeriodicTimers::Instance())
        connect(timers->ThirtySecondTimer(), &QTimer::timeout, this, &TransfersForm::everyHalfMinute);
    // The connection is queued, so onDownloadComplete runs later from the event loop, not inside
    // whatever emitted the signal.
    connect(this, &TransfersForm::downloadComplete, this, &TransfersForm::onDownloadComplete, Qt::QueuedConnection);
    SetFocusPriority(ui->downloadsList, 1);
    SetFocusPriority(ui->uploadsList, 1);

    Type& alert = store.CreateType("complete_download_alert", TypeKind::Entity, true);
    alert.RelateByName("download_entry", 0, 0);
    alert.RelateByName("user", 1, 0);
    alert.RelateByName("remote_folder", 1, 0);

    updateActiveTransferCounts();
    // All four expand settings are written as "yes" here; onDataLoaded reads them back into the
    // flags.
    for (const char* key :
         {"expand_download_users", "expand_download_folders", "expand_upload_users", "expand_upload_folders"})
        SetGlobalSetting(key, "yes");
}

void TransfersForm::onDataLoaded()
{
    // Controls get their saved values before their signals are connected below, so restoring them
    // does not run the change handlers or write the settings back.
    ui->uploadLimitSpinBox->setValue(GlobalSetting("upload_speed_limit").toInt());
    ui->uploadSlotsSpinBox->setValue(GlobalSetting("upload_slots").toInt());
    ui->uploadLimitCheckBox->setChecked(GlobalSettingIs("upload_speed_limit_enabled", "yes"));
    ui->downloadLimitSpinBox->setValue(GlobalSetting("download_speed_limit").toInt());
    ui->downloadLimitCheckBox->setChecked(GlobalSettingIs("download_speed_limit_enabled", "yes"));
    ui->clearDownloadsCheckBox->setChecked(GlobalSettingIs("clear_complete_downloads", "yes"));
    ui->clearUploadsCheckBox->setChecked(GlobalSettingIs("clear_complete_aborted_uploads", "yes"));
    using SpinChanged = void (QSpinBox::*)(int);
    connect(ui->uploadLimitSpinBox, static_cast<SpinChanged>(&QSpinBox::valueChanged), this,
            &TransfersForm::onUploadSpeedLimitSpinValueChanged);
    connect(ui->downloadLimitSpinBox, static_cast<SpinChanged>(&QSpinBox::valueChanged), this,
            &TransfersForm::onDownloadSpeedLimitSpinValueChanged);
    connect(ui->uploadSlotsSpinBox, static_cast<SpinChanged>(&QSpinBox::valueChanged), this,
            &TransfersForm::onUploadSlotsSpinValueChanged);
    connect(ui->uploadLimitCheckBox, &QCheckBox::stateChanged, this,
            &TransfersForm::onUploadSpeedLimitCheckStateChanged);
    connect(ui->downloadLimitCheckBox, &QCheckBox::stateChanged, this,
            &TransfersForm::onDownloadSpeedLimitCheckStateChanged);
    connect(ui->clearDownloadsCheckBox, &QCheckBox::stateChanged, this,
            &TransfersForm::onClearDownloadsCheckStateChanged);
    connect(ui->clearUploadsCheckBox, &QCheckBox::stateChanged, this, &TransfersForm::onClearUploadsCheckStateChanged);

    const Item sameTab = DataStore::Instance()["global"].GetItem("show_downloads_and_uploads_in_same_tab");
    // The current value is applied at once, and the subscription below follows later changes.
    applySameTabSetting(sameTab);
    EventPath* root = EventPath::FromItem(sameTab);
    EventPath::Step(root, "global_value", MaskRelatedOnly);
    DataStore::Instance().Subscribe(root,
                                    new EventHandler<TransfersForm, Item>(this, &TransfersForm::onSameTabValueChanged));

    // Each setter returns early when its flag already matches, so only a real change saves the
    // setting and expands or collapses rows.
    setExpandDownloadUsers(GlobalSettingIs("expand_download_users", "yes"));
    setExpandDownloadFolders(GlobalSettingIs("expand_download_folders", "yes"));
    setExpandUploadUsers(GlobalSettingIs("expand_upload_users", "yes"));
    setExpandUploadFolders(GlobalSettingIs("expand_upload_folders", "yes"));

    // Download readiness is followed only from here on, and needs user, file name, file size and
    // remote folder all related.
    EventPath* ready = EventPath::FromType(DataStore::Instance(), "download_entry");
    for (const char* step : {"user", "file_name", "file_size", "remote_folder"})
        EventPath::Step(ready, step, MaskRelated);
    DataStore::Instance().Subscribe(
        ready, new EventHandler<TransfersForm, Item>(this, &TransfersForm::onDownloadEntryReadyHandler));
}

// --- entry texts ---------------------------------------------------------------

Item TransfersForm::FolderValueOf(const Item& entry, bool downloads)
{
    // A download's folder value sits on the entry, while an upload's is reached through its shared
    // file.
    return downloads ? entry.Get("remote_folder") : entry.Get("shared_file").Get("shared_file_folder");
}

QString TransfersForm::FileNameOf(const Item& entry, bool downloads)
{
    if (downloads)
        return entry.Get("file_name").toQString();
    // The upload name is the name part of the shared file's stored name, run through DecodeText.
    return DecodeText(NamePart(entry.Get("shared_file").Get("shared_file_name").toStdString()));
}

qint64 TransfersForm::SizeOf(const Item& entry, bool downloads)
{
    return downloads ? entry.Get("file_size").toLongLong()
                     : entry.Get("shared_file").Get("shared_file_size").toLongLong();
}

QString TransfersForm::FolderTextOf(const Item& entry, bool downloads)
{
    const Item folder = FolderValueOf(entry, downloads);
    // Download folders go through FolderDisplayText, which drops a leading lower case "@@"
    // component and lists the last part first; upload folders go through LeafFirstPath.
    return downloads ? TransferTexts::FolderDisplayText(folder.toQString()) : LeafFirstPath(folder.toQString());
}

QString TransfersForm::StatusOf(const Item& entry, bool downloads)
{
    return entry.Get(downloads ? "download_entry_status" : "upload_entry_status").toQString();
}

// --- building rows ------------------------------------------------------------------

void TransfersForm::onDownloadEntryReady(const Item& entry)
{
    // Skipped before transfers are loaded and when the entry already has a row, so repeated ready
    // events add nothing.
    if (!m_loaded || RowOf(entry, "download_list_node"))
        return;
    // m_flat selects one top-level row per entry instead of the user, folder and file tree.
    if (m_flat)
        AddFlatRow(m_downloads, entry);
    else
        AddTreeRow(m_downloads, entry);
}

void TransfersForm::onUploadEntryReady(const Item& entry)
{
    // Upload rows are built at any time; only the existing-row check applies.
    if (RowOf(entry, "upload_list_node"))
        return;
    if (m_flat)
        AddFlatRow(m_uploads, entry);
    else
        AddTreeRow(m_uploads, entry);
}

void TransfersForm::SetUserCell(QTreeWidgetItem* row, const Item& user)
{
    row->setText(0, user.toQString());
    row->setIcon(0, UserIcon(user));
}

void TransfersForm::AddTreeRow(const Side& side, const Item& entry)
{
    const Item user = entry.Get("user");
    const Item folder = FolderValueOf(entry, side.downloads);
    // The user row is reused when the user already has a node of this side's type.
    Item userNode = user.Get(side.userNode);
    QTreeWidgetItem* userRow = RowOfNode(userNode);
    if (!userRow) {
        userRow = new QTreeWidgetItem(side.list);
        userNode = NewNode(userRow, side.userNode);
        userNode.Relate(user);
        SetUserCell(userRow, user);
        // A new user row follows the side's expand setting; existing rows keep their state.
        if (*side.expandUsers)
            userRow->setExpanded(true);
    }
    // The folder row is the node related to both this user node and this folder value, so one
    // folder under two users gets two rows. An entry with no folder value always gets a new folder
    // row.
    Item folderNode =
        folder ? DataStore::Instance().FirstCommonRelatedOfPair(userNode, folder, side.folderNode) : Item();
    QTreeWidgetItem* folderRow = RowOfNode(folderNode);
    if (!folderRow) {
        folderRow = new QTreeWidgetItem(userRow);
        folderNode = NewNode(folderRow, side.folderNode);
        folderNode.Relate(userNode);
        if (folder)
            folderNode.Relate(folder);
        // The folder text comes from the entry that created the row.
        folderRow->setText(1, FolderTextOf(entry, side.downloads));
        if (*side.expandFolders)
            folderRow->setExpanded(true);
    }
    auto* row = new QTreeWidgetItem(folderRow);
    row->setText(2, FileNameOf(entry, side.downloads));
    row->setText(7, FormatThousands(SizeOf(entry, side.downloads)));
    // The file node links the row to its entry and its folder node; EntriesUnder and
    // OnEntryRemoved walk these links.
    const Item node = NewNode(row, side.fileNode);
    node.Relate(entry);
    node.Relate(folderNode);
    // A download that already has a status gets it painted now rather than on the next status
    // change.
    if (side.downloads && entry.Get(side.statusType))
        onDownloadStatusChanged(entry);
}

void TransfersForm::AddFlatRow(const Side& side, const Item& entry)
{
    // In flat mode, user, folder, file and size all go into one top-level row.
    const Item user = entry.Get("user");
    auto* row = new QTreeWidgetItem(side.list);
    SetUserCell(row, user);
    row->setText(1, FolderTextOf(entry, side.downloads));
    row->setText(2, FileNameOf(entry, side.downloads));
    row->setText(7, FormatThousands(SizeOf(entry, side.downloads)));
    const Item node = NewNode(row, side.fileNode);
    node.Relate(entry);
    // The file node is related to the user here, which setUserFileRowIcons uses to find flat rows.
    node.Relate(user);
    if (side.downloads && entry.Get(side.statusType))
        onDownloadStatusChanged(entry);
}

void TransfersForm::onPlaceInLineChanged(const Item& entry)
{
    // Place in line is shown only for downloads, in column 8.
    if (QTreeWidgetItem* row = RowOf(entry, "download_list_node"))
        row->setText(8, entry.Get("place_in_line").toQString());
}

// --- looking rows up -------------------------------------------------------------

QTreeWidgetItem* TransfersForm::RowOf(const Item& entry, const char* nodeType)
{
    return RowOfNode(entry.Get(nodeType));
}

ItemSet TransfersForm::EntriesUnder(const Side& side, QTreeWidgetItem* row) const
{
    ItemSet entries;
    // A file row yields only its own entry.
    if (const Item file = NodeOf(row, side.fileNode)) {
        if (const Item entry = file.Get(side.entryType))
            entries.Insert(entry);
        return entries;
    }
    ItemSet folders;
    // A folder row yields the entries of its file nodes, and a user row those of all its folder
    // nodes. Any other row yields nothing.
    if (const Item folder = NodeOf(row, side.folderNode))
        folders.Insert(folder);
    else if (const Item user = NodeOf(row, side.userNode))
        folders = user.Related(side.folderNode);
    else
        return entries;
    // Two hops: folder nodes to their file nodes, then file nodes to their entries.
    return ItemSet::Related(ItemSet::Related(folders, side.fileNode), side.entryType);
}

ItemSet TransfersForm::downloadEntriesUnder(QTreeWidgetItem* row) const
{
    return EntriesUnder(m_downloads, row);
}

ItemSet TransfersForm::uploadEntriesUnder(QTreeWidgetItem* row) const
{
    return EntriesUnder(m_uploads, row);
}

QTreeWidgetItem* TransfersForm::UserRowOf(const Side& side, QTreeWidgetItem* row) const
{
    // Flat lists have no user rows, so null is returned for every row.
    if (m_flat || !row)
        return nullptr;
    if (NodeOf(row, side.userNode))
        return row;
    if (NodeOf(row, side.folderNode))
        return row->parent();
    // A file row's user row is its grandparent, reached through the folder row.
    if (NodeOf(row, side.fileNode) && row->parent())
        return row->parent()->parent();
    return nullptr;
}

QTreeWidgetItem* TransfersForm::downloadUserRowOf(QTreeWidgetItem* row) const
{
    return UserRowOf(m_downloads, row);
}

QTreeWidgetItem* TransfersForm::uploadUserRowOf(QTreeWidgetItem* row) const
{
    return UserRowOf(m_uploads, row);
}

bool TransfersForm::IsGroupRow(const Side& side, QTreeWidgetItem* row) const
{
    // Only user and folder rows count as groups; file rows do not.
    return NodeOf(row, side.userNode) || NodeOf(row, side.folderNode);
}

// --- removing rows -------------------------------------------------------------------

void TransfersForm::RemoveProgressBar(QTreeWidget* list, QTreeWidgetItem* row)
{
    // Column 4 holds the progress bar widget, which is taken off the row and deleted through the
    // event loop.
    if (QWidget* bar = list->itemWidget(row, 4)) {
        list->removeItemWidget(row, 4);
        bar->deleteLater();
    }
}

void TransfersForm::OnEntryRemoved(const Side& side, const Item& entry)
{
    const Item node = entry.Get(side.fileNode);
    QTreeWidgetItem* row = RowOfNode(node);
    if (row) {
        if (m_flat) {
            delete row;
            node.Remove();
        } else {
            // The parents are read before the row is deleted, since they are needed afterwards.
            QTreeWidgetItem* folderRow = row->parent();
            QTreeWidgetItem* userRow = folderRow ? folderRow->parent() : nullptr;
            // Each row is deleted before its node item is removed.
            delete row;
            node.Remove();
            // The groups left behind show the totals of what they still hold.
            auto cleanUser = [&] {
                if (!userRow)
                    return;
                // When one folder is left under an expanded user row, its bar and ETA text are
                // cleared.
                if (userRow->childCount() == 1 && userRow->isExpanded()) {
                    RemoveProgressBar(side.list, userRow);
                    userRow->setText(5, QString());
                }
                RefreshGroupTotals(side, userRow);
            };
            // A folder that still has files keeps its row and refreshes its totals. An emptied
            // folder is deleted, and so is its user row if that leaves it empty.
            if (folderRow && folderRow->childCount() > 0) {
                RefreshGroupTotals(side, folderRow);
                cleanUser();
            } else if (folderRow) {
                const Item folderNode = NodeOf(folderRow, side.folderNode);
                delete folderRow;
                folderNode.Remove();
                if (userRow && userRow->childCount() > 0) {
                    cleanUser();
                } else if (userRow) {
                    const Item userNode = NodeOf(userRow, side.userNode);
                    delete userRow;
                    userNode.Remove();
                }
            }
        }
    }
    // The counts are updated through the event loop once the removal has finished.
    QMetaObject::invokeMethod(this, "updateActiveTransferCounts", Qt::QueuedConnection);
}

void TransfersForm::onDownloadEntryRemoved(const Item& entry)
{
    // A removed download is taken out of m_pendingComplete, keyed by its record.
    m_pendingComplete.remove(entry.record());
    OnEntryRemoved(m_downloads, entry);
}

void TransfersForm::onUploadEntryRemoved(const Item& entry)
{
    OnEntryRemoved(m_uploads, entry);
}

// --- icons and expansion ------------------------------------------------------------

// Every user's online change comes here, mostly for users without a
// transfer: the icon, whose making looks its file up, is made only for a
// user with rows.
void TransfersForm::setUserRowIcons(const Item& user, bool online)
{
    QIcon icon;
    // Only the user's group rows in both lists are touched, which exist only in tree mode.
    for (const char* type : {"download_list_user_node", "upload_list_user_node"})
        if (QTreeWidgetItem* row = RowOfNode(user.Get(type))) {
            if (icon.isNull())
                icon = QIcon(online ? QStringLiteral(":/icons/online_icon") : QStringLiteral(":/icons/offline_icon"));
            row->setIcon(0, icon);
        }
}

void TransfersForm::setUserFileRowIcons(const Item& user, bool online)
{
    QIcon icon;
    // File nodes are related to a user only when AddFlatRow made them, so this reaches flat rows.
    for (const char* type : {"download_list_node", "upload_list_node"})
        for (const Item& node : user.Related(type))
            if (QTreeWidgetItem* row = RowOfNode(node)) {
                if (icon.isNull())
                    icon =
                        QIcon(online ? QStringLiteral(":/icons/online_icon") : QStringLiteral(":/icons/offline_icon"));
                row->setIcon(0, icon);
            }
}

void TransfersForm::SetExpand(const Side& side, bool* flag, bool on, const char* setting, const char* action,
                              const char* onText, const char* offText, bool users)
{
    // Does nothing when the flag already has the asked value; otherwise the flag, the setting and
    // the toolbar text change together.
    if (*flag == on)
        return;
    *flag = on;
    SetGlobalSetting(setting, on ? "yes" : "no");
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        toolBar->SetActionText(side.list, QString::fromLatin1(action), tr(on ? onText : offText));
    for (int i = 0; i < side.list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = side.list->topLevelItem(i);
        // User expansion acts on top-level rows; folder expansion acts on their children.
        if (users) {
            top->setExpanded(on);
            continue;
        }
        for (int j = 0; j < top->childCount(); ++j)
            top->child(j)->setExpanded(on);
    }
}

void TransfersForm::setExpandDownloadFolders(bool on)
{
    SetExpand(m_downloads, &m_expandDownloadFolders, on, "expand_download_folders", "expand_download_folders",
              QT_TR_NOOP("Expand Folders [on]"), QT_TR_NOOP("Expand Folders [off]"), false);
}

void TransfersForm::setExpandDownloadUsers(bool on)
{
    SetExpand(m_downloads, &m_expandDownloadUsers, on, "expand_download_users", "expand_download_users",
              QT_TR_NOOP("Expand Users [on]"), QT_TR_NOOP("Expand Users [off]"), true);
}

void TransfersForm::setExpandUploadFolders(bool on)
{
    SetExpand(m_uploads, &m_expandUploadFolders, on, "expand_upload_folders", "expand_upload_folders",
              QT_TR_NOOP("Expand Folders [on]"), QT_TR_NOOP("Expand Folders [off]"), false);
}

void TransfersForm::setExpandUploadUsers(bool on)
{
    SetExpand(m_uploads, &m_expandUploadUsers, on, "expand_upload_users", "expand_upload_users",
              QT_TR_NOOP("Expand Users [on]"), QT_TR_NOOP("Expand Users [off]"), true);
}

void TransfersForm::onItemExpanded(QTreeWidgetItem* item)
{
    for (const Side* side : {&m_downloads, &m_uploads}) {
        if (!IsGroupRow(*side, item))
            continue;
        // An expanded group clears its status, ETA and rate texts and its bar, leaving its
        // children to show their own.
        for (int column : {3, 5, 6})
            item->setText(column, QString());
        RemoveProgressBar(side->list, item);
    }
}

void TransfersForm::onItemCollapsed(QTreeWidgetItem* item)
{
    // A collapsed group shows one status summed up from every entry under it.
    if (IsGroupRow(m_downloads, item))
        item->setText(3, TransferTexts::StatusDisplayText(summaryDownloadStatus(downloadEntriesUnder(item))));
    else if (IsGroupRow(m_uploads, item))
        item->setText(3, TransferTexts::StatusDisplayText(summaryUploadStatus(uploadEntriesUnder(item))));
}

// --- double click, Delete ------------------------------------------------------------

void TransfersForm::onDownloadListItemDoubleClicked(QTreeWidgetItem* item, int)
{
    const Item node = NodeOf(item, "download_list_node");
    // Only download file rows have an entry, so group rows do nothing when double clicked.
    const Item entry = node.Get("download_entry");
    if (!entry)
        return;
    // DownloadFilePath is called with true, and the path is opened with the desktop's default
    // handler.
    QDesktopServices::openUrl(QUrl::fromLocalFile(TransferQueueManager::DownloadFilePath(entry, true)));
}

void TransfersForm::RemoveSelected(const Side& side)
{
    // Rows are looked up through their node items only: removing an entry
    // deletes its rows at once, and a deleted row has no node any more.
    std::vector<QTreeWidgetItem*> selected;
    for (QTreeWidgetItem* row : side.list->selectedItems())
        selected.push_back(row);
    std::vector<const void*> addresses(selected.begin(), selected.end());
    for (const void* address : addresses) {
        auto* row = static_cast<QTreeWidgetItem*>(const_cast<void*>(address));
        if (!NodeOf(row, side.userNode) && !NodeOf(row, side.folderNode) && !NodeOf(row, side.fileNode))
            continue;
        // A user row and one of its file rows selected together give the same entry more than
        // once.
        EachStillPresent(side.entryType, EntriesUnder(side, row), [&](const Item& entry) {
            if (!m_queue)
                return;
            if (side.downloads)
                m_queue->RemoveDownload(entry);
            else
                m_queue->RemoveUpload(entry);
        });
    }
}

void TransfersForm::onKeyPressedInDownloadList(QKeyEvent* event)
{
    // Only the Delete key removes; other keys are ignored.
    if (event->key() == Qt::Key_Delete)
        RemoveSelected(m_downloads);
}

void TransfersForm::onKeyPressedInUploadList(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete)
        RemoveSelected(m_uploads);
}

// --- one tab or two --------------------------------------------------------------------

void TransfersForm::onSameTabValueChanged(const Item& setting)
{
    applySameTabSetting(setting);
}

void TransfersForm::applySameTabSetting(const Item& setting)
{
    const bool same = setting.Get("global_value").toQString() == QLatin1String("yes");
    // m_sameTab guards both branches, so applying the same value twice changes nothing.
    if (same && !m_sameTab) {
        // Both list widgets move into a vertical splitter that takes the tab control's place in
        // the layout.
        m_splitter = new QSplitter(Qt::Vertical);
        m_splitter->addWidget(ui->downloadsWidget);
        m_splitter->addWidget(ui->uploadsWidget);
        // Both panes start at equal sizes; SizeManager keeps the splitter sizes under the name
        // transfers_splitter.
        m_splitter->setSizes({10, 10});
        if (SizeManager* sizes = SizeManager::Instance())
            sizes->ManageSplitter(QStringLiteral("transfers_splitter"), m_splitter, {10, 10});
        layout()->removeWidget(ui->transfersTabControl);
        ui->transfersTabControl->hide();
        layout()->addWidget(m_splitter);
        m_sameTab = true;
    } else if (!same && m_sameTab) {
        layout()->removeWidget(m_splitter);
        layout()->addWidget(ui->transfersTabControl);
        // The widgets are moved back into their tab layouts before the splitter is deleted, so
        // they do not go with it.
        ui->downloadsTabLayout->addWidget(ui->downloadsWidget);
        ui->uploadsTabLayout->addWidget(ui->uploadsWidget);
        ui->transfersTabControl->show();
        m_splitter->deleteLater();
        m_splitter = nullptr;
        m_sameTab = false;
    }
}
