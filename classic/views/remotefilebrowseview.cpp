/*
 * Shows one peer's shared files and queues their download. Initialize subscribes to the
 * file-sharing manager's share-list signals; a good list turns the peer's folder names into a Tree
 * and then tree rows, while a failure shows an error row. Choosing a tree row fills the file list
 * from the copied listing. Menu commands and double clicks pass remote paths to the transfer
 * manager. m_received gates nearly every handler: until a list or an error arrives, no folder is
 * shown, no sorting happens and no command runs.
 */
#include "classic/views/remotefilebrowseview.h"

#include "classic/core/paths.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/folderdownload.h"
#include "classic/uikit/splitterbar.h"
#include "classic/views/filesharinguimanager.h"
#include "classic/views/userlistctrl.h"

#include <QHeaderView>
#include <QMenu>
#include <QStyle>

#include <algorithm>
#include <cctype>
#include <set>

namespace {
// The path role is read only on folder-tree rows and the name role only on file-list rows, so
// sharing one value causes no clash.
constexpr int kRemotePathRole = Qt::UserRole;
constexpr int kRemoteNameRole = Qt::UserRole;
constexpr int kRemoteSizeRole = Qt::UserRole + 1;

// Uppercases byte by byte through unsigned char, so bytes above 127 are never passed to toupper as
// negative values.
std::string Upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string NameOf(const QTreeWidgetItem *row)
{
    return row->data(0, kRemoteNameRole).toByteArray().toStdString();
}

qulonglong SizeOf(const QTreeWidgetItem *row)
{
    return row->data(0, kRemoteSizeRole).toULongLong();
}

// The files of one folder as rows, each in ascending name order.
void InsertFileRow(CListCtrlBase *list, const FileInfo &file)
{
    // Column 0 shows the display form of the name, while the role keeps the raw bytes. RowPath and
    // sorting use the raw bytes, so remote paths are rebuilt exactly.
    auto *row = new QTreeWidgetItem;
    row->setText(0, ui::Ui(file.name));
    row->setText(1, CUserListCtrl::FormatWithCommas(static_cast<uint64_t>(file.size)));
    row->setText(2, ui::Ui(file.attributes.GetDescription()));
    row->setData(0, kRemoteNameRole, QByteArray::fromStdString(file.name));
    row->setData(0, kRemoteSizeRole, static_cast<qulonglong>(file.size));
    // This linear scan places the row after every row whose name compares less or equal, ignoring
    // case. Rows with equal names keep their arrival order.
    int at = 0;
    while (at < list->topLevelItemCount() &&
           list->topLevelItem(at)->text(0).compare(row->text(0), Qt::CaseInsensitive) <= 0)
        ++at;
    list->insertTopLevelItem(at, row);
}
} // namespace

void FillFolderTree(QTreeWidget *widget, const Tree<std::string> &tree, int pathRole)
{
    const QIcon icon = widget->style()->standardIcon(QStyle::SP_DirIcon);
    struct Step {
        Tree<std::string>::Node *node;
        QTreeWidgetItem *parent;
    };
    // An explicit stack replaces recursion, so a deep tree sent by a peer cannot exhaust the call
    // stack. The root itself never gets a row: its children become top-level items because the
    // root's step has no parent.
    std::vector<Step> pending{{tree.GetRoot(), nullptr}};
    while (!pending.empty()) {
        Step step = pending.back();
        pending.pop_back();
        for (Tree<std::string>::Node *child : step.node->children) {
            auto *item = new QTreeWidgetItem;
            item->setText(0, ui::Ui(GetFileName(child->value)));
            item->setIcon(0, icon);
            item->setData(0, pathRole, QByteArray::fromStdString(child->value));
            if (step.parent)
                step.parent->addChild(item);
            else
                widget->addTopLevelItem(item);
            pending.push_back({child, item});
        }
        // Each parent's children are sorted once all of them are added. Top-level rows have no
        // parent item, so the sortItems call below orders them.
        if (step.parent)
            step.parent->sortChildren(0, Qt::AscendingOrder);
    }
    widget->sortItems(0, Qt::AscendingOrder);
}

FolderPairs CollectFolderPairs(const Tree<std::string> &tree, const std::string &folder, const std::string &localName)
{
    FolderPairs pairs;
    Tree<std::string>::Node *start = tree.Find(folder);
    if (!start)
        return pairs;
    // Post-order without recursion: a node is appended after all of its
    // children, the children in their order.
    struct Step {
        Tree<std::string>::Node *node;
        std::string local;
        bool expanded;
    };
    // Example: folder "A" with children "A\B" and "A\C", and local name "A". The children are
    // pushed in reverse, so B is expanded and emitted first. The result is (A\B, A\B), (A\C, A\C),
    // then (A, A).
    std::vector<Step> stack{{start, localName, false}};
    while (!stack.empty()) {
        if (stack.back().expanded) {
            Step done = std::move(stack.back());
            stack.pop_back();
            // A peer's folder name never leads out of the save folder.
            if (IsSafeRelativePath(done.local))
                pairs.emplace_back(done.node->value, done.local);
            continue;
        }
        stack.back().expanded = true;
        // This copies the step rather than keeping a reference, because the pushes below can
        // reallocate the vector.
        Step parent = stack.back();
        for (auto child = parent.node->children.rbegin(); child != parent.node->children.rend(); ++child)
            stack.push_back({*child, parent.local + "\\" + GetFileName((*child)->value), false});
    }
    return pairs;
}

CRemoteFileBrowseView::CRemoteFileBrowseView()
    : CFormViewBase(kKind), m_tree(new CTreeCtrlBase(this)), m_list(new CListCtrlBase(this)),
      m_splitter(new CSplitterBar(this, false))
{
    setObjectName(QStringLiteral("remoteBrowseView"));
    m_tree->setObjectName(QStringLiteral("folderTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setObjectName(QStringLiteral("fileList"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->header()->setSectionsClickable(true);
    m_tree->resize(400, 390);
    m_splitter->resize(5, 390);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) { ShowFolder(current); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { OnDblClk(m_list->indexOfTopLevelItem(item)); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderItemClick(column); });
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowContextMenu(m_tree->viewport()->mapToGlobal(point)); });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowContextMenu(m_list->viewport()->mapToGlobal(point)); });
    resize(960, 420);
}

CRemoteFileBrowseView::~CRemoteFileBrowseView()
{
    if (FileSharingUIManager *manager = FileSharingUIManager::GetInstance()) {
        // Forgets only when the manager still maps this user to this window, so a newer window for
        // the same user stays registered.
        if (manager->BrowseView(m_user) == this)
            manager->ForgetBrowseView(m_user);
    }
}

void CRemoteFileBrowseView::Initialize(const std::string &user, uint32_t request)
{
    m_user = user;
    m_request = request;
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Attributes")});
    m_list->setColumnWidth(0, 240);
    m_list->setColumnWidth(1, 80);
    m_list->setColumnWidth(2, 400);
    m_tree->setGeometry(5, 5, 400, height() - 10);
    m_list->setGeometry(410, 5, std::max(10, width() - 415), height() - 10);
    SetTitle(user);
    m_splitter->SetPanes(m_tree, m_list);
    if (FileSharingManager *shares = FileSharingManager::GetInstance()) {
        shares->ShareListReceived.Connect(this, &CRemoteFileBrowseView::OnFileListArrived, user);
        shares->ShareListFailed.Connect(this, &CRemoteFileBrowseView::OnFileListFailed, user);
        // Completion is wired to this request id. Restart must disconnect by that same id before
        // replacing it.
        shares->m_shareListRequest.Completed().Connect(this, &CRemoteFileBrowseView::OnFileListRequestDone, request);
    }
    ShowRootText(QStringLiteral("Waiting for file list..."));
    // A null event lays out the child widgets without calling the base handler.
    resizeEvent(nullptr);
}

void CRemoteFileBrowseView::Restart(uint32_t request)
{
    m_received = false;
    m_listing.clear();
    m_folders.Clear();
    m_list->clear();
    m_currentItem = nullptr;
    m_folderItem = nullptr;
    m_currentFolder.clear();
    ShowRootText(QStringLiteral("Waiting for file list..."));
    if (FileSharingManager *shares = FileSharingManager::GetInstance()) {
        // The old handler is disconnected using m_request before m_request takes the new id at the
        // end.
        shares->m_shareListRequest.Completed().Disconnect(WeakRef(this), m_request);
        shares->m_shareListRequest.Completed().Connect(this, &CRemoteFileBrowseView::OnFileListRequestDone, request);
    }
    m_request = request;
}

void CRemoteFileBrowseView::ShowRootText(const QString &text)
{
    // Blocking signals keeps clear from firing currentItemChanged into ShowFolder. The saved item
    // pointers are reset because clear deletes those items.
    QSignalBlocker block(m_tree);
    m_tree->clear();
    m_currentItem = nullptr;
    m_folderItem = nullptr;
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    m_tree->addTopLevelItem(item);
}

void CRemoteFileBrowseView::OnFileListArrived(std::string)
{
    // Only the first list, or an earlier error, is taken. Restart clears the flag so a new list
    // can be accepted.
    if (m_received)
        return;
    FileSharingManager *shares = FileSharingManager::GetInstance();
    const FolderListing *listing = shares ? shares->GetReceivedFileList() : nullptr;
    if (!listing)
        return;
    m_received = true;
    {
        QSignalBlocker block(m_tree);
        m_tree->clear();
    }
    if (listing->empty()) {
        ShowRootText(QStringLiteral("No files shared."));
        return;
    }
    // The std::set removes duplicate folder names and sorts them before BuildFolderTree builds
    // m_folders.
    std::set<std::string> folders;
    for (const auto &folder : *listing)
        folders.insert(folder.first);
    m_folders.Clear();
    BuildFolderTree(folders, m_folders);
    m_listing = *listing;
    InsertFolderItems();
    m_attentionEvent.Fire(this);
}

void CRemoteFileBrowseView::InsertFolderItems()
{
    QSignalBlocker block(m_tree);
    FillFolderTree(m_tree, m_folders, kRemotePathRole);
}

void CRemoteFileBrowseView::OnFileListRequestDone(uint32_t, bool success)
{
    // A successful request is ignored here, because the list itself comes through
    // ShareListReceived. Setting m_received after a failure blocks any late list and enables
    // Refresh.
    if (success)
        return;
    {
        QSignalBlocker block(m_tree);
        m_tree->clear();
    }
    ShowRootText(QStringLiteral("Error trying to get file list."));
    m_received = true;
}

void CRemoteFileBrowseView::OnFileListFailed(std::string)
{
    if (!m_received)
        OnFileListRequestDone(m_request, false);
}

QTreeWidgetItem *CRemoteFileBrowseView::FolderItem(const std::string &folder) const
{
    // Walks every tree row in pre-order and returns the first one whose stored path matches; this
    // is linear in the number of rows.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, kRemotePathRole).toByteArray().toStdString() == folder)
            return *it;
    }
    return nullptr;
}

void CRemoteFileBrowseView::ShowFolder(QTreeWidgetItem *item)
{
    // Reselecting the shown row is a no-op. Status rows such as "No files shared." have no path,
    // so they leave the list empty and m_currentFolder cleared.
    if (!m_received || item == m_currentItem)
        return;
    m_currentItem = item;
    m_list->clear();
    m_currentFolder.clear();
    if (!item)
        return;
    const std::string path = item->data(0, kRemotePathRole).toByteArray().toStdString();
    if (path.empty())
        return;
    auto found = m_listing.find(path);
    if (found != m_listing.end()) {
        for (const FileInfo &file : found->second)
            InsertFileRow(m_list, file);
    }
    m_currentFolder = path;
}

void CRemoteFileBrowseView::OnHeaderItemClick(int column)
{
    if (!m_received)
        return;
    // A new column starts ascending, and each further click on the same column flips the
    // direction. For example, clicking Size twice gives ascending, then descending.
    m_sortFlag = column != m_sortColumn ? true : !m_sortFlag;
    m_sortColumn = column;
    SortRows();
}

void CRemoteFileBrowseView::SortRows()
{
    // Multiplying the comparison by r reverses it for a descending sort, and equal rows still
    // compare false, so the comparator stays a strict weak order. Column 0 compares uppercased raw
    // names; every other column, Attributes included, compares sizes.
    const int r = m_sortFlag ? 1 : -1;
    const int column = m_sortColumn;
    auto compare = [r, column](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        int order = 0;
        if (column == 0) {
            const std::string x = Upper(NameOf(a));
            const std::string y = Upper(NameOf(b));
            order = x < y ? -1 : (y < x ? 1 : 0);
        } else {
            order = SizeOf(a) < SizeOf(b) ? -1 : (SizeOf(b) < SizeOf(a) ? 1 : 0);
        }
        return order * r < 0;
    };
    QList<QTreeWidgetItem *> rows;
    while (m_list->topLevelItemCount() > 0)
        rows.append(m_list->takeTopLevelItem(0));
    // A stable sort keeps rows that tie in their current order. The rows are taken out and
    // reinserted because a QTreeWidget cannot be sorted in place with a custom comparator.
    std::stable_sort(rows.begin(), rows.end(), compare);
    m_list->addTopLevelItems(rows);
}

std::string CRemoteFileBrowseView::RowPath(int row) const
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    // An out-of-range row yields an empty string.
    return item ? m_currentFolder + "\\" + NameOf(item) : std::string();
}

void CRemoteFileBrowseView::KeepSelection()
{
    // This snapshot is what OnDownloadFile later downloads, so the download acts on the selection
    // as it was when the menu opened.
    m_keptFiles.clear();
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        if (m_list->topLevelItem(row)->isSelected())
            m_keptFiles.push_back(RowPath(row));
    }
}

void CRemoteFileBrowseView::ShowContextMenu(const QPoint &screenPoint)
{
    if (!m_received)
        return;
    QMenu menu(QStringLiteral("Remote File"), this);
    QAction *file = menu.addAction(QStringLiteral("&Download File"));
    file->setData(static_cast<int>(ID_DOWNLOAD_FILE));
    QAction *folder = menu.addAction(QStringLiteral("Download &Folder"));
    folder->setData(static_cast<int>(ID_DOWNLOAD_FOLDER));
    folder->setEnabled(false);
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Refresh"))->setData(static_cast<int>(ID_REFRESH));
    // KeepSelection runs before setCurrentItem below. Right-clicking a different folder therefore
    // keeps the files selected in the list as it stood, even though the list then refills with
    // that folder's files.
    KeepSelection();
    file->setEnabled(!m_keptFiles.empty());
    const QRect treeRect(m_tree->mapToGlobal(QPoint(0, 0)), m_tree->size());
    // Folder download is enabled only for a right click over a tree row that carries a path.
    if (treeRect.contains(screenPoint)) {
        QTreeWidgetItem *item = m_tree->itemAt(m_tree->viewport()->mapFromGlobal(screenPoint));
        if (item && !item->data(0, kRemotePathRole).toByteArray().isEmpty()) {
            m_folderItem = item;
            m_tree->setCurrentItem(item);
            folder->setEnabled(true);
        }
    }
    // Zero means the menu closed without a command.
    const int id = ui::TrackMenu(&menu, screenPoint);
    if (id != 0)
        OnCommand(id);
}

void CRemoteFileBrowseView::OnCommand(int id)
{
    switch (id) {
    case ID_DOWNLOAD_FILE: OnDownloadFile(); break;
    case ID_DOWNLOAD_FOLDER: OnDownloadFolder(); break;
    case ID_REFRESH: OnRefresh(); break;
    default: break;
    }
}

void CRemoteFileBrowseView::OnDownloadFile()
{
    if (!m_received)
        return;
    FileTransferManager *transfers = FileTransferManager::GetInstance();
    if (!transfers)
        return;
    // Files are queued with an empty local name.
    for (const std::string &path : m_keptFiles)
        transfers->CreateTransfer(TD_DOWNLOAD, m_user, path, std::string());
}

void CRemoteFileBrowseView::OnDblClk(int row)
{
    if (!m_received || !m_list->topLevelItem(row))
        return;
    if (FileTransferManager *transfers = FileTransferManager::GetInstance())
        transfers->CreateTransfer(TD_DOWNLOAD, m_user, RowPath(row), std::string());
}

void CRemoteFileBrowseView::OnDownloadFolder()
{
    if (!m_received || !m_folderItem)
        return;
    const std::string folder = m_folderItem->data(0, kRemotePathRole).toByteArray().toStdString();
    const std::string localName = GetFileName(folder);
    m_pairs = CollectFolderPairs(m_folders, folder, localName);
    // The count covers every file in the folder and its subfolders, including files skipped below.
    // With kAskAbove at 30, a total of 31 files prompts the user and 30 does not.
    int count = 0;
    for (const auto &pair : m_pairs) {
        auto found = m_listing.find(pair.first);
        if (found != m_listing.end())
            count += static_cast<int>(found->second.size());
    }
    if (count > kAskAbove &&
        !ui::MsgYesNo(
            QStringLiteral("There are %1 files in the folder you are trying to download. Proceed?").arg(count), this))
        return;
    FileTransferManager *transfers = FileTransferManager::GetInstance();
    if (!transfers)
        return;
    for (const auto &pair : m_pairs) {
        auto found = m_listing.find(pair.first);
        if (found == m_listing.end())
            continue;
        for (const FileInfo &file : found->second) {
            // A file name is one plain component, or it is not fetched.
            if (file.name.find('\\') != std::string::npos || !IsSafeRelativePath(file.name))
                continue;
            // The remote path is the folder plus the raw name, and the file goes under the pair's
            // local folder, so the subfolders are rebuilt beneath the chosen folder's own name.
            transfers->CreateTransfer(TD_DOWNLOAD, m_user, pair.first + "\\" + file.name, pair.second);
        }
    }
}

void CRemoteFileBrowseView::OnRefresh()
{
    if (!m_received)
        return;
    // Starts a new list request for the same peer. It is ignored until the previous list or error
    // has arrived.
    if (FileSharingManager *shares = FileSharingManager::GetInstance())
        shares->m_shareListRequest.Start(m_user);
}

void CRemoteFileBrowseView::resizeEvent(QResizeEvent *event)
{
    if (event)
        CFormViewBase::resizeEvent(event);
    const int h = height();
    // The tree keeps its current width, which the splitter adjusts. The list takes the remaining
    // width, with a floor of 10 pixels.
    m_tree->setGeometry(0, 0, m_tree->width(), h);
    m_splitter->setGeometry(m_tree->width(), 0, m_splitter->width(), h);
    const int x = m_tree->width() + m_splitter->width();
    m_list->setGeometry(x, 0, std::max(10, width() - x), h);
}
