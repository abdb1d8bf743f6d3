/*
 * Shows one peer's browsed share. The constructor hides the tree, file list and filter until
 * SetShare accepts the first share; BuildFolderTree then makes one row per folder and fills the
 * path maps that later lookups use. Selecting a row calls ListFolder, which lists that folder's
 * files through the filter, and typing a filter hides folders through ApplyFolderFilter and lists
 * the folder again. Downloads go to the transfer queue: single files through m_rowToFile, whole
 * folders walked through m_childPaths. Close drops the rows, maps and share and schedules
 * deletion, and SetShare refuses anything after it.
 */
#include "qtclient/forms/browse/shareform.h"

#include "qtclient/forms/browse/shareduserfolderwidgetitem.h"
#include "qtclient/forms/browse/shareexport.h"
#include "qtclient/forms/browse/shareformlayout.h"
#include "qtclient/forms/search/filterhelpdialog.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/decodetext.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/itemkey.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/transfers/transferqueuemanager.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/columnfit.h"
#include "qtclient/uikit/eventtoolbar.h"
#include "qtclient/uikit/sizemanager.h"
#include "qtclient/uikit/websitehost.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>

namespace {

// Lowercases each byte with std::tolower; the cast to unsigned char keeps bytes above 127 from
// reaching it as negative values, so bytes of other code pages pass through as they are.
std::string Lowered(const std::string& text)
{
    std::string lowered = text;
    for (char& c : lowered)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// Copies the file's attribute pairs, keys widened to quint32, into the map the filter and the
// attribute text take; it is built anew on every call, so callers build it only when needed.
AttributeMap ToAttributeMap(const BrowsedFile& file)
{
    AttributeMap map;
    for (const auto& attribute : file.attributes)
        map.m_attributes.emplace_back(quint32(attribute.first), attribute.second);
    return map;
}

} // namespace

// Builds the empty view: until a share arrives only the message area shows, with the request
// notice. The view registers a user_share_tab item related to the user's item, follows the
// double-click setting, and hands the splitter and file columns to the size manager when there is
// one.
ShareForm::ShareForm(const QString& user, TransferQueueManager* queue, QWidget* parent)
    : QWidget(parent), ui(new Ui_ShareForm), m_user(user), m_queue(queue)
{
    ui->setupUi(this);
    connect(ui->folderTree, &QTreeWidget::currentItemChanged, this, &ShareForm::OnCurrentItemChanged);
    connect(ui->filterEdit, &QLineEdit::textChanged, this, &ShareForm::OnFilterTextChanged);
    connect(ui->filterHelpButton, &QPushButton::clicked, this, &ShareForm::OnFilterHelpClicked);
    // Hidden until SetShare shows them; an empty share leaves them hidden for good, since no
    // second share is taken.
    for (QWidget* widget : {static_cast<QWidget*>(ui->folderTree), static_cast<QWidget*>(ui->fileList),
                            static_cast<QWidget*>(ui->filterEdit), static_cast<QWidget*>(ui->filterHelpButton)})
        widget->hide();
    ui->fileList->setSortingEnabled(true);
    ui->fileList->sortByColumn(0, Qt::AscendingOrder);
    ui->folderTree->setHeaderLabels({tr("Folder")});
    // The folder actions are attached to the view itself, which is the widget OnActionBarTriggered
    // checks for; the file actions are attached to the list.
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance()) {
        toolBar->AttachActionSet(this, QStringLiteral("share_folders"));
        toolBar->AttachActionSet(ui->fileList, QStringLiteral("share_files"));
    }
    ui->fileList->setHeaderLabels({tr("File"), tr("Size"), tr("Attributes")});
    ui->fileList->setColumnWidth(0, 200);
    ui->fileList->setColumnWidth(1, 70);
    ui->fileList->header()->setStretchLastSection(true);
    // File names and sizes get the width their texts need before the
    // attributes take the rest.
    m_fileColumnFit = new ColumnFit(ui->fileList, {1, 0});

    DataStore& store = DataStore::Instance();
    // Keyed by this object's address, so each open view has its own tab item; Close removes it.
    m_tabItem = store["user_share_tab"].GetItem(ItemKey::FromPointer(this));
    m_tabItem.Relate(store["user"].GetItem(user));
    ui->messageBrowser->append(tr("Requesting file list..."));
    if (PeerMessenger* messenger = PeerMessenger::Instance())
        connect(messenger, &PeerMessenger::ConnectionToUserFailed, this, &ShareForm::OnConnectionToUserFailed);
    ui->folderTree->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->fileList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->folderTree, &QWidget::customContextMenuRequested, this, &ShareForm::OnFolderContextMenuRequested);
    connect(ui->fileList, &QWidget::customContextMenuRequested, this, &ShareForm::OnFileContextMenuRequested);
    m_sortSettings.SetNumeric(1);
    m_sortSettings.SetNumeric(2);

    // The setting's item is watched along its global_value relation, so a change reaches
    // ApplyDoubleClickSetting; the direct call right after applies the current value.
    const Item setting = store["global"].GetItem("download_folders_on_double_click");
    EventPath* root = EventPath::FromItem(setting);
    EventPath::Step(root, "global_value", MaskRelated);
    store.Subscribe(root, new EventHandler<ShareForm, Item>(this, &ShareForm::ApplyDoubleClickSetting));
    ApplyDoubleClickSetting();

    // The file list gets the rest of the width, never nothing (the view is
    // narrow until its tab lays it out).
    QList<int> sizes = ui->splitter->sizes();
    // Only with the two panes the layout makes; the second gets at least 400 pixels. Example: a
    // width of 563 gives 400 and 400, a width of 1000 gives 400 and 600.
    if (sizes.size() == 2) {
        sizes[0] = 400;
        sizes[1] = std::max(400, width() - 400);
        ui->splitter->setSizes(sizes);
    }
    // Registered under fixed names, so every share view saves and restores under the same keys.
    if (SizeManager* manager = SizeManager::Instance()) {
        manager->ManageSplitter(QStringLiteral("share_form_splitter"), ui->splitter, ui->splitter->sizes());
        manager->ManageTree(QStringLiteral("share_form_file_list"), ui->fileList);
    }
}

// Saved splitter sizes win; without them the constructor's split of 400 and the rest is applied
// again, now with the panes visible.
void ShareForm::SizePanes()
{
    SizeManager* manager = SizeManager::Instance();
    if (manager && manager->RestoreSplitter(QStringLiteral("share_form_splitter"), ui->splitter))
        return;
    ui->splitter->setSizes({400, std::max(400, width() - 400)});
}

ShareForm::~ShareForm()
{
    // Rows first: the file rows point at the sort settings and the folder
    // rows at the share's records.
    ui->fileList->clear();
    ui->folderTree->clear();
    // The widgets are children of this widget and go with it; only the Ui holder is deleted here.
    delete ui;
}

void ShareForm::ApplyDoubleClickSetting(const Item&)
{
    // Expanding on double click is off while a double click downloads a folder, so one double
    // click does not do both.
    ui->folderTree->setExpandsOnDoubleClick(!GlobalSettingIs("download_folders_on_double_click", "yes"));
}

// --- the share arrives ------------------------------------------------------------

bool ShareForm::SetShare(const BrowsedSharePtr& share)
{
    // Only the answer to this view's request is shown; anything later (an
    // unasked share, one asked for by another component) leaves the view as
    // the user sees it.
    if (m_shareReceived || m_closed || !share)
        return false;
    // Set before the empty check, so an empty answer also counts as the one share this view takes.
    m_shareReceived = true;
    m_share = share;
    if (m_share->empty()) {
        ui->messageBrowser->append(tr("No files returned. The user is either not sharing any files, or is sharing "
                                      "all of their files privately."));
        RaiseBrowseEvent(ui->messageBrowser);
        return true;
    }
    BuildFolderTree();
    if (GlobalSettingIs("expand_new_shares", "yes"))
        ui->folderTree->expandAll();
    // BuildFolderTree turned updates off for the bulk insert; from here the rows are drawn.
    ui->folderTree->setUpdatesEnabled(true);
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        connect(toolBar, &ActionSetToolBar::actionTriggered, this, &ShareForm::OnActionBarTriggered,
                Qt::UniqueConnection);
    // A new tree starts the level counter at zero, whatever expandAll above did.
    m_expandLevel = 0;
    ui->messageBrowser->hide();
    for (QWidget* widget : {static_cast<QWidget*>(ui->folderTree), static_cast<QWidget*>(ui->fileList),
                            static_cast<QWidget*>(ui->filterEdit), static_cast<QWidget*>(ui->filterHelpButton)})
        widget->show();
    // The panes were hidden when the splitter got its sizes, which a
    // splitter does not keep for them: without this the first pane shown
    // takes the whole width and the file list none.
    SizePanes();
    RaiseBrowseEvent(ui->folderTree);
    connect(ui->folderTree, &QTreeWidget::itemDoubleClicked, this, &ShareForm::OnFolderDoubleClicked,
            Qt::UniqueConnection);
    connect(ui->fileList, &QTreeWidget::itemDoubleClicked, this, &ShareForm::OnFileDoubleClicked, Qt::UniqueConnection);
    // A folder asked for before the share arrived is selected now that its row exists; a path not
    // in the share selects nothing.
    if (!m_pendingFolder.isEmpty())
        SelectFolder(m_pendingFolder);
    ui->folderTree->sortByColumn(0, Qt::AscendingOrder);
    return true;
}

// Makes one row per share folder in case-insensitive path order and records path to row, row to
// path and parent to children. A folder hangs under its parent's row only if that row was made
// earlier in this pass and is shallower than kMaxFolderDepth; otherwise it becomes a top-level row
// and is not listed in m_childPaths.
void ShareForm::BuildFolderTree()
{
    // The lowered key is computed once per path instead of in every comparison; the pointers refer
    // into the share held by m_share.
    struct Path {
        std::string lowered;
        const std::string* path;
        BrowsedFolder* folder;
    };
    std::vector<Path> paths;
    paths.reserve(m_share->size());
    for (auto& entry : *m_share)
        paths.push_back({Lowered(entry.first), &entry.first, &entry.second});
    // stable_sort keeps the share's own order for paths that differ only in case.
    std::stable_sort(paths.begin(), paths.end(), [](const Path& a, const Path& b) { return a.lowered < b.lowered; });

    // m_deepest ends as the largest depth given to any row, the limit ExpandLevelOnce stops at.
    m_deepest = 0;
    ui->folderTree->setUpdatesEnabled(false);
    m_pathToItem.clear();
    m_itemToPath.clear();
    m_childPaths.clear();
    // A row's depth is its parent's plus one, never counted by walking up.
    QHash<QTreeWidgetItem*, int> depth;
    const QIcon lock(QStringLiteral(":/icons/lock_icon"));
    for (const Path& each : paths) {
        const std::string& path = *each.path;
        const std::string parent = ParentFolder(path);
        QTreeWidgetItem* parentItem = nullptr;
        // ParentFolder giving back the path itself means there is no parent to look for.
        if (parent != path) {
            const auto found = m_pathToItem.find(parent);
            // Example: a parent row at depth 63 takes the child at 64; a parent at depth 64 does
            // not, and the child starts a new top-level row at depth 0.
            if (found != m_pathToItem.end() && depth.value(found->second) < kMaxFolderDepth)
                parentItem = found->second;
        }
        SharedUserFolderWidgetItem* item;
        if (parentItem) {
            m_childPaths[parent].push_back(path);
            item = new SharedUserFolderWidgetItem(parentItem, each.folder);
            const int level = depth.value(parentItem) + 1;
            depth.insert(item, level);
            m_deepest = std::max(m_deepest, level);
        } else {
            item = new SharedUserFolderWidgetItem(ui->folderTree, each.folder);
            depth.insert(item, 0);
        }
        // Only the last part of the path is shown, decoded for display; the maps keep the raw
        // bytes.
        item->setText(0, DecodeText(NamePart(path)));
        if (each.folder->isPrivate)
            item->setIcon(0, lock);
        m_pathToItem[path] = item;
        m_itemToPath.insert(item, path);
    }
}

void ShareForm::RaiseBrowseEvent(QWidget* widget)
{
    if (EventToolBar* events = EventToolBar::Instance())
        events->AddEvent(m_user, QStringLiteral(":/icons/browse_icon"), widget, QString(), QStringLiteral("browse"),
                         false);
}

void ShareForm::showEvent(QShowEvent* event)
{
    // Showing the tab clears the notices filed against the folder tree.
    QWidget::showEvent(event);
    if (EventToolBar* events = EventToolBar::Instance())
        events->ClearEvents(ui->folderTree);
}

std::string ShareForm::PathOf(QTreeWidgetItem* item) const
{
    // A row not made by BuildFolderTree gives an empty string, QHash's default value.
    return m_itemToPath.value(item);
}

QTreeWidgetItem* ShareForm::ItemOf(const std::string& path) const
{
    const auto found = m_pathToItem.find(path);
    return found == m_pathToItem.end() ? nullptr : found->second;
}

// Goes from row to path to share folder; nullptr before a share, after Close, or for a row not in
// the maps.
const BrowsedFolder* ShareForm::FolderOf(QTreeWidgetItem* item) const
{
    if (!m_share || !m_itemToPath.contains(item))
        return nullptr;
    const auto found = m_share->find(m_itemToPath.value(item));
    return found == m_share->end() ? nullptr : &found->second;
}

void ShareForm::SelectFolder(const QByteArray& folder)
{
    // Before the share arrives the path is only remembered, a later call replacing an earlier one;
    // SetShare selects it.
    if (!m_shareReceived) {
        m_pendingFolder = folder;
        return;
    }
    // The path's bytes as the peer sent them: a name in another code page
    // than UTF-8 is found as well.
    if (QTreeWidgetItem* item = ItemOf(folder.toStdString())) {
        ui->folderTree->scrollToItem(item, QAbstractItemView::PositionAtTop);
        // Making it current fires currentItemChanged, which lists the folder's files.
        ui->folderTree->setCurrentItem(item);
    }
}

// --- listing and filtering -----------------------------------------------------------

void ShareForm::OnCurrentItemChanged(QTreeWidgetItem* ip_current, QTreeWidgetItem*)
{
    ListFolder(ip_current);
}

// Empties the file list and its row maps first, so no pointer to a deleted row survives, then
// lists the folder's files that pass the filter. A null row, or one without a share folder, leaves
// the list empty and m_currentFolder unchanged.
void ShareForm::ListFolder(QTreeWidgetItem* item)
{
    ui->fileList->clear();
    m_nameToRow.clear();
    m_rowToFile.clear();
    const BrowsedFolder* folder = FolderOf(item);
    if (!folder)
        return;
    m_currentFolder = m_itemToPath.value(item);
    // The words the folders on the way up already hold are left out.
    ResultFilter filter;
    filter.Parse(ui->filterEdit->text());
    // Starts at the listed folder itself and goes up to its top-level row; at each step the filter
    // becomes what that folder's name left unmatched.
    for (QTreeWidgetItem* chain = item; chain; chain = chain->parent()) {
        ResultFilter remainder;
        filter.MatchFile(chain->text(0), 0, &remainder, nullptr);
        filter = remainder;
    }
    // Sorting is off while rows go in and on again afterwards, so the list sorts once rather than
    // at each insertion.
    ui->fileList->setSortingEnabled(false);
    for (const BrowsedFile& file : folder->files) {
        const QString name = DecodeText(file.name);
        if (!FilePasses(filter, name, file))
            continue;
        auto* row = new TreeWidgetItem(ui->fileList);
        row->setText(0, name);
        row->setText(1, FormatThousands(qint64(file.size)));
        row->setText(2, SharedFoldersManager::AudioAttributesText(ToAttributeMap(file)));
        row->SetSortSettings(&m_sortSettings);
        // Keyed by the raw name bytes; of two files with the same name the later row wins here,
        // while both rows stay in m_rowToFile.
        m_nameToRow[file.name] = row;
        m_rowToFile.insert(row, file);
    }
    ui->fileList->setSortingEnabled(true);
    // Column widths are fitted again to the new names and sizes.
    m_fileColumnFit->Fit();
}

bool ShareForm::FilePasses(const ResultFilter& filter, const QString& name, const BrowsedFile& file)
{
    // The attributes are looked at only when a condition needs them.
    if (!filter.HasAttributeConditions())
        return filter.MatchFile(name, qint64(file.size), nullptr, nullptr) == FilterPass;
    const AttributeMap attributes = ToAttributeMap(file);
    return filter.MatchFile(name, qint64(file.size), nullptr, &attributes) == FilterPass;
}

// Filters every top-level folder tree again, then lists the current folder again, or empties the
// list when that folder or any folder above it is now hidden.
void ShareForm::OnFilterTextChanged(QString i_text)
{
    ResultFilter filter;
    filter.Parse(i_text);
    for (int i = 0; i < ui->folderTree->topLevelItemCount(); ++i)
        ApplyFolderFilter(ui->folderTree->topLevelItem(i), filter);
    QTreeWidgetItem* current = ui->folderTree->currentItem();
    for (QTreeWidgetItem* chain = current; chain; chain = chain->parent()) {
        if (chain->isHidden()) {
            ui->fileList->clear();
            m_nameToRow.clear();
            m_rowToFile.clear();
            return;
        }
    }
    ListFolder(current);
}

bool ShareForm::ApplyFolderFilter(QTreeWidgetItem* root, const ResultFilter& filter)
{
    // Post-order with an explicit stack: each folder is visible by its name
    // (when the filter asks nothing of its files), by enough files of its
    // own that pass, or by a visible subfolder.
    struct Frame {
        QTreeWidgetItem* item;
        ResultFilter remainder;
        bool visible;
        int nextChild;
    };
    std::vector<Frame> stack;
    bool rootVisible = false;
    // Judges one row against its parent's remainder: a rejected name hides the row, and its
    // children are never visited; any other outcome pushes a frame.
    auto enter = [&](QTreeWidgetItem* item, const ResultFilter& parentFilter) -> bool {
        ResultFilter remainder;
        const FilterOutcome outcome = parentFilter.MatchFile(item->text(0), 0, &remainder, nullptr);
        bool visible =
            outcome == FilterPass && !remainder.HasAttributeConditions() && remainder.MinFilesInFolder() == 0;
        if (!visible && outcome == FilterRejected) {
            item->setHidden(true);
            return false;
        }
        if (!visible) {
            if (const BrowsedFolder* folder = FolderOf(item)) {
                // Example: a MinFilesInFolder of 0 still needs one passing file; 3 needs three,
                // and the loop stops at the third.
                const int needed = std::max(1, remainder.MinFilesInFolder());
                int passing = 0;
                for (const BrowsedFile& file : folder->files) {
                    if (FilePasses(remainder, DecodeText(file.name), file) && ++passing >= needed) {
                        visible = true;
                        break;
                    }
                }
            }
        }
        stack.push_back({item, remainder, visible, 0});
        return true;
    };
    if (!enter(root, filter))
        return false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.nextChild < frame.item->childCount()) {
            QTreeWidgetItem* child = frame.item->child(frame.nextChild++);
            // Copied before enter, since enter's push_back may reallocate the stack and leave
            // frame pointing at freed memory.
            const ResultFilter remainder = frame.remainder;
            enter(child, remainder);
            continue;
        }
        // Read before pop_back destroys the frame; a visible child makes its parent visible,
        // whatever the parent's own files gave.
        const bool visible = frame.visible;
        frame.item->setHidden(!visible);
        stack.pop_back();
        // The last frame popped is the root's, whose visibility is returned.
        if (stack.empty())
            rootVisible = visible;
        else if (visible)
            stack.back().visible = true;
    }
    return rootVisible;
}

// --- downloading ------------------------------------------------------------------------

void ShareForm::DownloadFile(QTreeWidgetItem* row)
{
    // Rows not listed from the share, and views without a queue, do nothing.
    if (!m_rowToFile.contains(row) || !m_queue)
        return;
    const BrowsedFile file = m_rowToFile.value(row);
    m_queue->AddDownload(m_user, file.name, m_currentFolder, qint64(file.size), true, 0, std::string(), false);
    // The download icon marks the row as queued.
    row->setIcon(0, QIcon(QStringLiteral(":/icons/download_icon")));
}

void ShareForm::OnFileDoubleClicked(QTreeWidgetItem* ip_item, int)
{
    DownloadFile(ip_item);
}

void ShareForm::OnDownloadFile()
{
    for (QTreeWidgetItem* row : ui->fileList->selectedItems())
        DownloadFile(row);
}

void ShareForm::OnDownloadFolder()
{
    // Each selected folder is queued with its subfolders, starting at level 0.
    for (QTreeWidgetItem* item : ui->folderTree->selectedItems())
        if (m_itemToPath.contains(item))
            DownloadFolder(m_itemToPath.value(item), 0, false);
}

void ShareForm::OnQueueFolderPaused()
{
    for (QTreeWidgetItem* item : ui->folderTree->selectedItems())
        if (m_itemToPath.contains(item))
            DownloadFolder(m_itemToPath.value(item), 0, true);
}

void ShareForm::OnFolderDoubleClicked(QTreeWidgetItem* ip_item, int)
{
    // Downloads only when the setting is on; otherwise the tree's own expand on double click
    // applies.
    if (GlobalSettingIs("download_folders_on_double_click", "yes") && m_itemToPath.contains(ip_item))
        DownloadFolder(m_itemToPath.value(ip_item), 0, false);
}

// Queues every file of the folder and, through m_childPaths, of the subfolders that got rows under
// it, each one level below its parent: a folder at level 0 gives its children level 1 and theirs
// 2. Folders moved to the top level by the depth limit are not reached from their parent.
void ShareForm::DownloadFolder(const std::string& path, int level, bool paused)
{
    if (!m_share || !m_queue)
        return;
    // Depth first with an explicit stack: a folder's files in name order,
    // then its subfolders, the most recently added first.
    std::vector<std::pair<std::string, int>> stack{{path, level}};
    const QIcon icon(QStringLiteral(":/icons/download_icon"));
    while (!stack.empty()) {
        const std::pair<std::string, int> next = stack.back();
        stack.pop_back();
        const auto found = m_share->find(next.first);
        if (found != m_share->end()) {
            std::vector<const BrowsedFile*> files;
            files.reserve(found->second.files.size());
            for (const BrowsedFile& file : found->second.files)
                files.push_back(&file);
            std::stable_sort(files.begin(), files.end(),
                             [](const BrowsedFile* a, const BrowsedFile* b) { return a->name < b->name; });
            for (const BrowsedFile* file : files) {
                // Files with an excluded extension are skipped.
                if (TransferQueueManager::IsExcludedDownloadExtension(DecodeText(file->name)))
                    continue;
                m_queue->AddDownload(m_user, file->name, next.first, qint64(file->size), false, next.second,
                                     std::string(), paused);
                const auto row = m_nameToRow.find(file->name);
                // Only rows of the folder listed now get the icon, not a file of the same name
                // listed from elsewhere.
                if (row != m_nameToRow.end() && next.first == m_currentFolder)
                    row->second->setIcon(0, icon);
            }
        }
        const auto children = m_childPaths.find(next.first);
        if (children != m_childPaths.end())
            for (const std::string& child : children->second)
                stack.emplace_back(child, next.second + 1);
    }
}

// --- menus ---------------------------------------------------------------------------------

void ShareForm::OnFolderContextMenuRequested(QPoint i_point)
{
    // No menu over empty space; the actions then act on the whole selection, not only the row
    // clicked.
    if (!ui->folderTree->itemAt(i_point))
        return;
    QMenu menu;
    menu.addAction(QIcon(QStringLiteral(":/icons/transfer_icon")), tr("Download Folder"), this,
                   &ShareForm::OnDownloadFolder);
    menu.addAction(QIcon(QStringLiteral(":/icons/pause_icon")), tr("Queue Folder Paused"), this,
                   &ShareForm::OnQueueFolderPaused);
    menu.exec(ui->folderTree->viewport()->mapToGlobal(i_point));
}

void ShareForm::OnFileContextMenuRequested(QPoint i_point)
{
    // Shown anywhere in the list; with nothing selected the action queues nothing.
    QMenu menu;
    menu.addAction(QIcon(QStringLiteral(":/icons/transfer_icon")), tr("Download File(s)"), this,
                   &ShareForm::OnDownloadFile);
    menu.exec(ui->fileList->viewport()->mapToGlobal(i_point));
}

// --- the action bar ----------------------------------------------------------------------

void ShareForm::ResetExpandCaption()
{
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        toolBar->SetActionText(this, QStringLiteral("expand_level"), tr("Expand Level"));
}

void ShareForm::ExpandLevelOnce()
{
    // Stops at the deepest level: with m_deepest 2, the first press expands depth 0 and shows 1,
    // the second expands depth 1 and shows 2, and a third does nothing.
    if (m_expandLevel == m_deepest)
        return;
    ++m_expandLevel;
    ui->folderTree->expandToDepth(m_expandLevel - 1);
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        toolBar->SetActionText(this, QStringLiteral("expand_level"), tr("Expand Level [%1]").arg(m_expandLevel));
}

void ShareForm::OnActionBarTriggered(QWidget* ip_widget, QString i_action)
{
    // Every view receives the toolbar's signal; only actions aimed at this view are handled.
    if (ip_widget != this)
        return;
    if (i_action == QLatin1String("expand_level")) {
        ExpandLevelOnce();
    } else if (i_action == QLatin1String("collapse_all")) {
        ui->folderTree->collapseAll();
        // Both collapse and expand all reset the counter, so the next Expand Level starts again
        // from the top.
        m_expandLevel = 0;
        ResetExpandCaption();
    } else if (i_action == QLatin1String("expand_all")) {
        ui->folderTree->expandAll();
        m_expandLevel = 0;
        ResetExpandCaption();
    } else if (i_action == QLatin1String("save_to_file")) {
        SaveToFile();
    } else if (i_action == QLatin1String("rebrowse_user")) {
        emit RebrowseRequested(m_user);
    }
}

void ShareForm::SaveToFile()
{
    // Nothing to export before a share arrives; a cancelled dialog gives an empty path.
    if (!m_shareReceived)
        return;
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export Share To File"), ShareExport::SuggestedFileName(m_user), QStringLiteral("XML files (*.xml)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!ExportToFile(path, &error))
        QMessageBox::warning(this, tr("Export Share To File"),
                             tr("The share could not be written to %1: %2").arg(path, error));
}

bool ShareForm::ExportToFile(const QString& path, QString* error)
{
    // The export walks the folder tree and maps each row back to its share folder through
    // FolderOf.
    return ShareExport::WriteFile(
        path, m_user, *ui->folderTree, [this](QTreeWidgetItem* item) { return FolderOf(item); }, error);
}

void ShareForm::OnFilterHelpClicked()
{
    FilterHelpDialog::ShowFor(this);
}

// --- a failed connection --------------------------------------------------------------------

void ShareForm::OnConnectionToUserFailed(QString i_user, QString i_connectionType)
{
    // Shown at most once per view, only while no share has arrived, and only for this user and the
    // P connection type.
    if (m_shareReceived || m_failureShown || i_user != m_user || i_connectionType != QLatin1String("P"))
        return;
    m_failureShown = true;
    const QString port = QString::number(GlobalSetting("listening_port").toInt());
    // The listening port goes in as the page's port parameter; the encoded URL is HTML-escaped
    // inside the href.
    const QUrl page = WebSitePage(QStringLiteral("porttest.php"), {{QStringLiteral("port"), port}});
    ui->messageBrowser->append(
        tr("A connection could not be successfully formed to the user. If this is happening to you a lot, ") +
        QStringLiteral("<a href=\"%1\">").arg(page.toString(QUrl::FullyEncoded).toHtmlEscaped()) + tr("Check here") +
        QStringLiteral("</a>") + tr(" to make sure that your port is open."));
    RaiseBrowseEvent(ui->messageBrowser);
}

// --- closing -------------------------------------------------------------------------------------

void ShareForm::Close()
{
    // Runs once: removes the tab's store item, drops the rows before the maps that point at them,
    // releases the share and leaves deletion to the event loop.
    if (m_closed)
        return;
    m_closed = true;
    m_tabItem.Remove();
    m_tabItem = Item();
    ui->fileList->clear();
    ui->folderTree->clear();
    m_itemToPath.clear();
    m_pathToItem.clear();
    m_share.reset();
    deleteLater();
}
