/*
 * Two windows live here. CUploadFileBrowseView lets the user pick folders and files from the
 * shared folders and send them to one user. Open makes the view, hosts it and starts it:
 * StartForUser asks PeerProxy for a connection, and OnConnectResult then either builds the folder
 * tree from the shared-folder index or shows a failure line. Choosing a folder fills the file
 * list, and the context menu or a double-click turns choices into upload transfers through
 * FileTransferManager. CUploadAllowedListDialog mirrors the queue manager's permitted-uploader set
 * through its add and remove events. Each class keeps its latest instance in a file-scope pointer
 * that its destructor clears.
 */
#include "classic/views/uploadbrowseview.h"

#include "classic/core/memstream.h"
#include "classic/core/paths.h"
#include "classic/network/peerproxy.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/queuemanager.h"
#include "classic/uikit/splitterbar.h"
#include "classic/views/userlistctrl.h"
#include "classic/views/usermenu.h"
#include "classic/views/viewhost.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>

#include <algorithm>
#include <cctype>

namespace {
// Set by every constructor, and cleared only when that same view is destroyed: if the newest view
// closes while older ones stay open, this becomes null rather than pointing back to an older view.
CUploadFileBrowseView *g_newestUploadBrowseView = nullptr;
CUploadAllowedListDialog *s_allowed = nullptr;
// kPathRole and kNameRole share one role without clashing, because kPathRole is only read on tree
// items (folder path) and kNameRole and kSizeRole only on file-list rows.
constexpr int kPathRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole;
constexpr int kSizeRole = Qt::UserRole + 1;

// The cast to unsigned char keeps bytes above 127 from reaching std::toupper as negative values,
// which is undefined; the result is a byte-wise key for case-blind name sorting.
std::string Upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Returns empty for a null item and for the placeholder row from ShowRootText, which carries no
// path; callers take empty to mean "not a folder".
std::string PathOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kPathRole).toByteArray().toStdString() : std::string();
}
} // namespace

CUploadFileBrowseView::CUploadFileBrowseView()
    : CFormViewBase(kKind), m_tree(new CTreeCtrlBase(this)), m_list(new CListCtrlBase(this)),
      m_splitter(new CSplitterBar(this, false))
{
    setObjectName(QStringLiteral("uploadBrowseView"));
    m_tree->setObjectName(QStringLiteral("uploadFolderTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setObjectName(QStringLiteral("uploadFileList"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->header()->setSectionsClickable(true);
    // Only these starting widths matter: resizeEvent keeps the tree's and splitter's widths and
    // only stretches heights, giving the rest to the list.
    m_tree->resize(400, 390);
    m_splitter->resize(5, 390);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { ShowFolderFiles(current); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { OnDblClk(m_list->indexOfTopLevelItem(item)); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderItemClick(column); });
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowContextMenu(m_tree->viewport()->mapToGlobal(point)); });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowContextMenu(m_list->viewport()->mapToGlobal(point)); });
    g_newestUploadBrowseView = this;
    resize(960, 420);
}

CUploadFileBrowseView::~CUploadFileBrowseView()
{
    if (g_newestUploadBrowseView == this)
        g_newestUploadBrowseView = nullptr;
}

CUploadFileBrowseView *CUploadFileBrowseView::GetNewest()
{
    return g_newestUploadBrowseView;
}

CUploadFileBrowseView *CUploadFileBrowseView::Open(const std::string &user)
{
    auto *view = new CUploadFileBrowseView;
    // The view is hosted before StartForUser runs, so the title and placeholder text are set on a
    // window that is already open.
    ViewHost::Open(view);
    view->StartForUser(user);
    return view;
}

void CUploadFileBrowseView::StartForUser(const std::string &user)
{
    m_user = user;
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Attributes")});
    m_list->setColumnWidth(0, 240);
    m_list->setColumnWidth(1, 80);
    m_list->setColumnWidth(2, 400);
    SetTitle("Send files to " + user);
    m_splitter->SetPanes(m_tree, m_list);
    ShowRootText(QStringLiteral("Attempting upload connection..."));
    // A null event lays the panes out without calling the base handler; see resizeEvent.
    resizeEvent(nullptr);
    // With no proxy, no result ever comes back: the placeholder stays, m_ready stays false, and
    // menus, double-clicks and header sorting do nothing.
    if (PeerProxy *proxy = PeerProxy::GetInstance())
        proxy->SendToUser.Start(user, PM_NOTHING, MemStream(), this, &CUploadFileBrowseView::OnConnectResult);
}

void CUploadFileBrowseView::ShowRootText(const QString &text)
{
    // Blocked so that clearing the tree does not emit currentItemChanged into ShowFolderFiles.
    // Both item pointers are reset because clear deletes the items they point to.
    QSignalBlocker block(m_tree);
    m_tree->clear();
    m_shownItem = nullptr;
    m_clickedItem = nullptr;
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    m_tree->addTopLevelItem(item);
}

void CUploadFileBrowseView::OnConnectResult(uint32_t, bool success)
{
    if (success)
        FillFolderTree();
    else
        ShowRootText(QStringLiteral("Could not create a connection to user, sorry..."));
}

void CUploadFileBrowseView::FillFolderTree()
{
    // From here on, menus, double-clicks and header clicks are handled.
    m_ready = true;
    m_index.clear();
    if (FileSharingManager *shares = FileSharingManager::GetInstance())
        shares->GetSharedFolderInfos(m_index);
    // The case-insensitive set merges folder names that differ only in case and orders the tree,
    // for example "music" and "Music" give one node.
    std::set<std::string, CaseInsensitiveLess> folders;
    for (const auto &folder : m_index)
        folders.insert(folder.first);
    m_folders.Clear();
    BuildFolderTree(folders, m_folders);
    QSignalBlocker block(m_tree);
    m_tree->clear();
    ::FillFolderTree(m_tree, m_folders, kPathRole);
    m_attentionEvent.Fire(this);
}

QTreeWidgetItem *CUploadFileBrowseView::FolderItem(const std::string &folder) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (PathOf(*it) == folder)
            return *it;
    }
    return nullptr;
}

void CUploadFileBrowseView::ShowFolderFiles(QTreeWidgetItem *item)
{
    // Choosing the already shown item again does nothing, so a header sort survives re-clicks on
    // the same folder.
    if (item == m_shownItem)
        return;
    m_shownItem = item;
    m_list->clear();
    m_currentFolder.clear();
    const std::string path = PathOf(item);
    if (path.empty())
        return;
    // The list is rebuilt from the index captured in FillFolderTree, not re-read from the sharing
    // manager.
    for (const FileInfo &file : m_index[path].files) {
        auto *row = new QTreeWidgetItem;
        row->setText(0, ui::Ui(file.name));
        row->setText(1, CUserListCtrl::FormatWithCommas(static_cast<uint64_t>(file.size)));
        row->setText(2, ui::Ui(file.attributes.GetDescription()));
        row->setData(0, kNameRole, QByteArray::fromStdString(file.name));
        row->setData(0, kSizeRole, static_cast<qulonglong>(file.size));
        // This is an insertion sort by case-blind display name, and ties go after existing rows.
        // With "a.txt" and "C.txt" listed, a new "b.txt" passes "a.txt", stops at "C.txt" and
        // lands at position 1.
        int at = 0;
        while (at < m_list->topLevelItemCount() &&
               m_list->topLevelItem(at)->text(0).compare(row->text(0), Qt::CaseInsensitive) <= 0)
            ++at;
        m_list->insertTopLevelItem(at, row);
    }
    m_currentFolder = path;
}

// Joins the shown folder and the row's raw name with a backslash, so "Music" and "song.mp3" give
// "Music\song.mp3". A row out of range gives an empty string.
std::string CUploadFileBrowseView::RowPath(int row) const
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    return item ? m_currentFolder + "\\" + item->data(0, kNameRole).toByteArray().toStdString() : std::string();
}

// Selected paths are copied before the menu opens. Choosing a tree folder below clears and refills
// the list, but OnUploadFile still sends what was selected when the user right-clicked.
void CUploadFileBrowseView::KeepSelection()
{
    m_pending.clear();
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        if (m_list->topLevelItem(row)->isSelected())
            m_pending.push_back(RowPath(row));
    }
}

void CUploadFileBrowseView::ShowContextMenu(const QPoint &screenPoint)
{
    if (!m_ready)
        return;
    QMenu menu(QStringLiteral("Upload"), this);
    QAction *folder = menu.addAction(QStringLiteral("&Upload Folder"));
    folder->setData(static_cast<int>(ID_UPLOAD_FOLDER));
    QAction *file = menu.addAction(QStringLiteral("U&pload File"));
    file->setData(static_cast<int>(ID_UPLOAD_FILE));
    KeepSelection();
    file->setEnabled(!m_pending.empty());
    // The tree's rectangle in screen coordinates decides where the click came from. A right-click
    // on a real folder makes it both the clicked and the current item, which refills the list. A
    // click on blank tree space leaves the previous m_clickedItem in place.
    const QRect treeRect(m_tree->mapToGlobal(QPoint(0, 0)), m_tree->size());
    if (treeRect.contains(screenPoint)) {
        QTreeWidgetItem *item = m_tree->itemAt(m_tree->viewport()->mapFromGlobal(screenPoint));
        if (item && !PathOf(item).empty()) {
            m_clickedItem = item;
            m_tree->setCurrentItem(item);
        }
    } else {
        // Right-clicking in the file list offers only "Upload File".
        folder->setEnabled(false);
    }
    switch (ui::TrackMenu(&menu, screenPoint)) {
    case ID_UPLOAD_FOLDER: OnUploadFolder(); break;
    case ID_UPLOAD_FILE: OnUploadFile(); break;
    default: break;
    }
}

// Each snapshot path becomes one upload with an empty destination string.
void CUploadFileBrowseView::OnUploadFile()
{
    FileTransferManager *transfers = FileTransferManager::GetInstance();
    if (!transfers)
        return;
    for (const std::string &path : m_pending)
        transfers->CreateTransfer(TD_UPLOAD, m_user, path, std::string());
}

void CUploadFileBrowseView::OnUploadFolder()
{
    if (!m_ready || !m_clickedItem)
        return;
    const std::string folder = PathOf(m_clickedItem);
    // Each pair gives a shared folder path (first) and the string passed as the transfer's
    // destination (second), starting from the clicked folder's own name.
    const FolderPairs pairs = CollectFolderPairs(m_folders, folder, GetFileName(folder));
    int count = 0;
    for (const auto &pair : pairs)
        count += static_cast<int>(m_index[pair.first].files.size());
    // Files are counted across every pair first, and the user is asked only above kAskAbove.
    // Declining creates no transfers at all.
    if (count > kAskAbove &&
        !ui::MsgYesNo(QStringLiteral("There are %1 files in the folder you are trying to upload. Proceed?").arg(count),
                      this))
        return;
    FileTransferManager *transfers = FileTransferManager::GetInstance();
    if (!transfers)
        return;
    for (const auto &pair : pairs) {
        for (const FileInfo &file : m_index[pair.first].files)
            transfers->CreateTransfer(TD_UPLOAD, m_user, pair.first + "\\" + file.name, pair.second);
    }
}

void CUploadFileBrowseView::OnDblClk(int row)
{
    // A double-click outside any row gives no item and is ignored.
    if (!m_ready || !m_list->topLevelItem(row))
        return;
    if (FileTransferManager *transfers = FileTransferManager::GetInstance())
        transfers->CreateTransfer(TD_UPLOAD, m_user, RowPath(row), std::string());
}

void CUploadFileBrowseView::OnHeaderItemClick(int column)
{
    if (!m_ready)
        return;
    // Clicking the same column again flips the order, and a new column always starts ascending.
    m_sortAscending = column == m_sortColumn ? !m_sortAscending : true;
    m_sortColumn = column;
    const bool ascending = m_sortAscending;
    auto less = [column, ascending](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        int order = 0;
        // Column 0 compares uppercased name bytes. Every other column, the attributes column
        // included, compares by stored size.
        if (column == 0) {
            const std::string x = Upper(a->data(0, kNameRole).toByteArray().toStdString());
            const std::string y = Upper(b->data(0, kNameRole).toByteArray().toStdString());
            order = x < y ? -1 : (y < x ? 1 : 0);
        } else {
            const qulonglong x = a->data(0, kSizeRole).toULongLong();
            const qulonglong y = b->data(0, kSizeRole).toULongLong();
            order = x < y ? -1 : (y < x ? 1 : 0);
        }
        // Descending order comes from flipping the comparison, not from reversing the sorted list,
        // so rows with equal keys keep their current order either way.
        return ascending ? order < 0 : order > 0;
    };
    QList<QTreeWidgetItem *> rows;
    // Rows are taken out, stable-sorted and put back, because the list itself has Qt sorting off.
    while (m_list->topLevelItemCount() > 0)
        rows.append(m_list->takeTopLevelItem(0));
    std::stable_sort(rows.begin(), rows.end(), less);
    m_list->addTopLevelItems(rows);
}

void CUploadFileBrowseView::resizeEvent(QResizeEvent *event)
{
    if (event)
        CFormViewBase::resizeEvent(event);
    const int h = height();
    m_tree->setGeometry(0, 0, m_tree->width(), h);
    m_splitter->setGeometry(m_tree->width(), 0, m_splitter->width(), h);
    const int x = m_tree->width() + m_splitter->width();
    // The list gets whatever width remains, but never less than 10 pixels, even when the window is
    // narrower than tree plus splitter.
    m_list->setGeometry(x, 0, std::max(10, width() - x), h);
}

CUploadAllowedListDialog::CUploadAllowedListDialog(QWidget *parent) : QDialog(parent), m_list(new CListCtrlBase(this))
{
    setObjectName(QStringLiteral("uploadsPermittedDialog"));
    setWindowTitle(QStringLiteral("Uploads Permitted List"));
    m_list->setObjectName(QStringLiteral("uploadsPermitted"));
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(true);
    // With sorting on, users added in any order show alphabetically by name.
    m_list->sortByColumn(0, Qt::AscendingOrder);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowContextMenu(m_list->viewport()->mapToGlobal(point)); });
    s_allowed = this;
}

CUploadAllowedListDialog::~CUploadAllowedListDialog()
{
    if (s_allowed == this)
        s_allowed = nullptr;
}

CUploadAllowedListDialog *CUploadAllowedListDialog::GetInstance()
{
    return s_allowed;
}

void CUploadAllowedListDialog::Initialize()
{
    m_list->setHeaderLabels({QStringLiteral("Name")});
    m_list->setColumnWidth(0, 150);
    FitListToWindow();
    // Subscribing before replaying the current users means a user reported both by an event and by
    // the list gets only one row, since m_users drops duplicates.
    if (QueueManager *queue = QueueManager::GetInstance()) {
        queue->UploadPermittedUserAddedEvent.Connect(this, &CUploadAllowedListDialog::OnUserAdded);
        queue->UploadPermittedUserRemovedEvent.Connect(this, &CUploadAllowedListDialog::OnUserRemoved);
        for (const std::string &user : queue->GetUploadPermittedUsers())
            OnUserAdded(user);
    }
    setGeometry(200, 200, 200, 400);
}

void CUploadAllowedListDialog::OnUserAdded(std::string user)
{
    // A user already shown adds no second row.
    if (!m_users.insert(user).second)
        return;
    auto *row = new QTreeWidgetItem;
    row->setText(0, ui::Ui(user));
    row->setData(0, Qt::UserRole, QByteArray::fromStdString(user));
    m_list->addTopLevelItem(row);
}

void CUploadAllowedListDialog::OnUserRemoved(std::string user)
{
    // Removing an unknown user does nothing. Otherwise the first row whose stored name matches
    // exactly is taken out and deleted.
    if (!m_users.erase(user))
        return;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        if (m_list->topLevelItem(row)->data(0, Qt::UserRole).toByteArray().toStdString() == user) {
            delete m_list->takeTopLevelItem(row);
            return;
        }
    }
}

void CUploadAllowedListDialog::ShowContextMenu(const QPoint &screenPoint)
{
    // The first selected row from the top names the user.
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = m_list->topLevelItem(row);
        if (!item->isSelected())
            continue;
        // Nothing is shown when no row is selected or no user menu exists.
        if (CUserContextMenu *menu = CUserContextMenu::GetInstance())
            menu->ShowForUser(screenPoint.x(), screenPoint.y(), item->data(0, Qt::UserRole).toByteArray().toStdString(),
                              this);
        return;
    }
}

void CUploadAllowedListDialog::closeEvent(QCloseEvent *event)
{
    // Only hidden: the window lives as long as the main frame.
    event->ignore();
    hide();
}

void CUploadAllowedListDialog::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first, then the list is stretched to the new size.
    QDialog::resizeEvent(event);
    FitListToWindow();
}

void CUploadAllowedListDialog::FitListToWindow()
{
    // The list is the whole window: no margins, no buttons.
    m_list->setGeometry(0, 0, width(), height());
}
