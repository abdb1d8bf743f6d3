#include "classic/views/searchresultslist.h"

#include "classic/core/paths.h"
#include "classic/platform/uitext.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/uikit/popupmenu.h"
#include "classic/views/filesharinguimanager.h"
#include "classic/views/userlistctrl.h"
#include "classic/views/usermenu.h"

#include <QHeaderView>

#include <algorithm>

namespace {

// A row that knows its record.
class ResultItem : public QTreeWidgetItem {
public:
    explicit ResultItem(const CSearchResultsListCtrl::ResultData *data) : record(data) {}
    const CSearchResultsListCtrl::ResultData *record;
};

const CSearchResultsListCtrl::ResultData *RecordOf(QTreeWidgetItem *item)
{
    return item ? static_cast<ResultItem *>(item)->record : nullptr;
}

int CompareBytes(const std::string &a, const std::string &b)
{
    // std::string compares as unsigned bytes, a prefix first.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

template <class T>
int CompareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

CSearchResultsListCtrl::CSearchResultsListCtrl(QWidget *parent) : CListCtrlBase(parent)
{
    setObjectName(QStringLiteral("searchResults"));
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderItemClick(column); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { OnDblClk(indexOfTopLevelItem(item)); });
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowContextMenu(viewport()->mapToGlobal(point)); });
    if (LoginManager *login = LoginManager::GetInstance()) {
        m_loggedIn = login->GetState() == LS_LOGGED_IN;
        login->StateChanged.Connect(this, &CSearchResultsListCtrl::OnLoginStateChanged);
    }
}

CSearchResultsListCtrl::~CSearchResultsListCtrl()
{
    // The rows go before the records they point at.
    clear();
}

void CSearchResultsListCtrl::InsertColumns()
{
    setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Folder"), QStringLiteral("User"),
                     QStringLiteral("Size"), QStringLiteral("D/L Speed (Avg.)"), QStringLiteral("In queue"),
                     QStringLiteral("Attributes")});
    // Names get room to be read; no heading is cut.
    const int widths[kColumns] = {220, 170, 80, 80, 50, 60, 400};
    for (int i = 0; i < kColumns; ++i)
        setColumnWidth(i, std::max(widths[i], fontMetrics().horizontalAdvance(headerItem()->text(i)) + 24));
}

QString CSearchResultsListCtrl::FolderText(const std::string &path)
{
    return ui::Ui(ReversePathComponents(GetParentFolder(path)));
}

QString CSearchResultsListCtrl::SpeedText(int speed)
{
    return speed == 0 ? QString() : QString::number(speed / 1024.0, 'f', 1);
}

QString CSearchResultsListCtrl::QueueText(int queue)
{
    return queue == 0 ? QString() : QString::number(queue);
}

bool CSearchResultsListCtrl::AddResults(const std::string &user, const std::list<FileInfo> &files, bool freeSlot,
                                        int speed, int queue)
{
    if (!m_answered.insert(user).second)
        return false;
    UserStatusManager *statuses = UserStatusManager::GetInstance();
    if (statuses)
        m_tracked[user] = statuses->TrackUser(user);
    const QString speedText = SpeedText(speed);
    const QString queueText = QueueText(queue);
    for (const FileInfo &file : files) {
        auto record = std::make_unique<ResultData>();
        record->user = user;
        record->path = file.name;
        record->size = static_cast<uint64_t>(file.size);
        int32_t bitrate = 0;
        record->bitrate = file.attributes.GetAttribute(0, bitrate) ? bitrate : 0;
        record->freeSlot = freeSlot;
        record->speed = speed;
        record->online = true;
        record->queue = queue;
        auto *item = new ResultItem(record.get());
        item->setText(kFileName, ui::Ui(GetFileName(file.name)));
        item->setText(kFolder, FolderText(file.name));
        item->setText(kUser, ui::Ui(user));
        item->setText(kSize, CUserListCtrl::FormatWithCommas(record->size));
        item->setText(kSpeed, speedText);
        item->setText(kAttributes, ui::Ui(file.attributes.GetDescription()));
        item->setText(kQueue, queueText);
        item->setForeground(0, RowColour(*record));
        for (int column = 1; column < kColumns; ++column)
            item->setForeground(column, item->foreground(0));
        m_records.push_back(std::move(record));
        addTopLevelItem(item);
    }
    if (statuses) {
        statuses->UserStatusChanged.Connect(this, &CSearchResultsListCtrl::OnUserStatusChanged, user);
        statuses->QueuedDownloadsChanged.Connect(this, &CSearchResultsListCtrl::OnQueuedDownloadsChanged, user);
    }
    if (m_sortColumn != -1)
        Sort();
    return true;
}

void CSearchResultsListCtrl::Clear()
{
    clear();
    m_records.clear();
    if (UserStatusManager *statuses = UserStatusManager::GetInstance()) {
        for (const std::string &user : m_answered) {
            statuses->UserStatusChanged.Disconnect(this, user);
            statuses->QueuedDownloadsChanged.Disconnect(this, user);
        }
    }
    m_answered.clear();
    m_tracked.clear();
}

const CSearchResultsListCtrl::ResultData *CSearchResultsListCtrl::RowData(int row) const
{
    return RecordOf(topLevelItem(row));
}

int CSearchResultsListCtrl::CompareResults(const ResultData &a, const ResultData &b) const
{
    const int r = m_sortFlag ? 1 : -1;
    int order = 0; // the values' own order: -1 when a's is smaller
    switch (m_sortColumn) {
    case kFileName: order = CompareBytes(GetFileName(a.path), GetFileName(b.path)); break;
    case kFolder: order = CompareBytes(GetParentFolder(a.path), GetParentFolder(b.path)); break;
    case kUser: order = CompareBytes(a.user, b.user); break;
    case kSize: order = CompareValues(a.size, b.size); break;
    case kSpeed: order = CompareValues(a.speed, b.speed); break;
    case kQueue: {
        // Shortest queue first, offline users last.
        const int qa = a.online ? a.queue : 999999;
        const int qb = b.online ? b.queue : 999999;
        return CompareValues(qa, qb) * r;
    }
    case kAttributes: order = CompareValues(a.bitrate, b.bitrate); break;
    default: return 0;
    }
    // The largest value (or the last name) first on the first click.
    return -order * r;
}

void CSearchResultsListCtrl::OnHeaderItemClick(int column)
{
    if (column == m_sortColumn) {
        m_sortFlag = !m_sortFlag;
    } else {
        m_sortColumn = column;
        m_sortFlag = true;
    }
    if (m_sortColumn != -1)
        Sort();
}

void CSearchResultsListCtrl::Sort()
{
    QList<QTreeWidgetItem *> selected = selectedItems();
    QList<QTreeWidgetItem *> items;
    while (topLevelItemCount() > 0)
        items.append(takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [this](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return CompareResults(*RecordOf(a), *RecordOf(b)) < 0;
    });
    addTopLevelItems(items);
    for (QTreeWidgetItem *item : selected)
        item->setSelected(true);
}

QColor CSearchResultsListCtrl::RowColour(const ResultData &data)
{
    if (!data.online)
        return QColor(255, 0, 0);
    if (!data.freeSlot)
        return QColor(150, 150, 150);
    return QColor();
}

void CSearchResultsListCtrl::Recolour()
{
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = topLevelItem(row);
        const QColor colour = RowColour(*RecordOf(item));
        for (int column = 0; column < kColumns; ++column)
            item->setForeground(column, colour.isValid() ? QBrush(colour) : QBrush());
    }
}

void CSearchResultsListCtrl::OnUserStatusChanged(std::string user, UserStatus status)
{
    if (!m_loggedIn)
        return;
    for (auto &record : m_records) {
        if (record->user == user)
            record->online = status != 0;
    }
    Recolour();
}

void CSearchResultsListCtrl::OnQueuedDownloadsChanged(std::string, int)
{
    viewport()->update();
}

void CSearchResultsListCtrl::OnLoginStateChanged(LoginState state)
{
    const bool was = m_loggedIn;
    m_loggedIn = state == LS_LOGGED_IN;
    if (was && !m_loggedIn) {
        for (auto &record : m_records)
            record->online = false;
        Recolour();
    }
}

void CSearchResultsListCtrl::OnDblClk(int row)
{
    const ResultData *data = RowData(row);
    if (!data)
        return;
    if (FileTransferManager *transfers = FileTransferManager::GetInstance())
        transfers->CreateTransfer(TD_DOWNLOAD, data->user, data->path, std::string());
}

void CSearchResultsListCtrl::ShowContextMenu(const QPoint &screenPoint)
{
    auto *menu = new CPopupMenu;
    auto *files = new RemoteFileMenuOptions(menu);
    const ResultData *first = nullptr;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = topLevelItem(row);
        if (!item->isSelected())
            continue;
        const ResultData *data = RecordOf(item);
        files->AddFile(data->user, data->path);
        if (!first)
            first = data;
    }
    if (first)
        new UserMenuOptions(menu, first->user);
    menu->Track(screenPoint.x(), screenPoint.y());
}

RemoteFileMenuOptions::RemoteFileMenuOptions(CPopupMenu *menu) : m_menu(menu)
{
    if (menu->GetItemCount() > 0)
        menu->AddSeparator();
    menu->m_itemEvent.Connect(this, &RemoteFileMenuOptions::OnDownloadFile, menu->AddItem("&Download File"));
    menu->m_itemEvent.Connect(this, &RemoteFileMenuOptions::OnDownloadContainingFolder,
                              menu->AddItem("&Download Containing Folder"));
    menu->m_destroyedEvent.Connect(this, &RemoteFileMenuOptions::OnMenuDestroyed);
}

RemoteFileMenuOptions::~RemoteFileMenuOptions() = default;

void RemoteFileMenuOptions::AddFile(const std::string &user, const std::string &path)
{
    m_files.emplace_back(user, path);
}

void RemoteFileMenuOptions::OnDownloadFile(int)
{
    FileTransferManager *transfers = FileTransferManager::GetInstance();
    if (!transfers)
        return;
    for (const auto &file : m_files)
        transfers->CreateTransfer(TD_DOWNLOAD, file.first, file.second, std::string());
}

void RemoteFileMenuOptions::OnDownloadContainingFolder(int)
{
    if (m_files.empty())
        return;
    const std::string folder = GetParentFolder(m_files.front().second);
    if (!folder.empty())
        FileSharingUIManager::DownloadFolder(m_files.front().first, folder);
}

void RemoteFileMenuOptions::OnMenuDestroyed(CPopupMenu *)
{
    delete this;
}
