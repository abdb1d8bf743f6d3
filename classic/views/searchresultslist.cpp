/*
 * Shows search results as rows over records held in m_records. Each row keeps a pointer to its
 * record and builds its texts and colour from it when drawn. AddResults appends one user's files
 * as records, capped by kMaxRows counted together with answers that had no files. OnSliceDue turns
 * pending records into rows kRowsPerSlice at a time, merged into sorted order when a sort column
 * is set. Status and login signals update the records' online flags and repaint, and the context
 * menu gathers the selected files into a RemoteFileMenuOptions that deletes itself with its menu.
 */
#include "classic/views/searchresultslist.h"

#include "classic/core/paths.h"
#include "classic/core/threadpump.h"
#include "classic/platform/uitext.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/uikit/popupmenu.h"
#include "classic/views/filesharinguimanager.h"
#include "classic/views/userlistctrl.h"
#include "classic/views/usermenu.h"

#include <QHeaderView>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// A row that knows its record and makes its texts and colour from it when
// the list draws it.
class SearchResultRow : public CListRow {
public:
    explicit SearchResultRow(const CSearchResultsListCtrl::ResultData *data) : record(data)
    {
        // Readers of a row ask it for its number of columns, which a row
        // counts by the columns it holds data for.
        setData(CSearchResultsListCtrl::kColumns - 1, Qt::UserRole, true);
    }
    // Display and foreground come from the record on each call, so a changed record shows after a
    // repaint without touching the row.
    QVariant data(int column, int role) const override
    {
        if (role == Qt::DisplayRole)
            return CSearchResultsListCtrl::CellText(*record, column);
        if (role == Qt::ForegroundRole) {
            const QColor colour = CSearchResultsListCtrl::RowColour(*record);
            // An invalid colour from RowColour gives an empty variant, leaving the default text
            // colour.
            return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
        }
        return CListRow::data(column, role);
    }
    const CSearchResultsListCtrl::ResultData *record;
};

const CSearchResultsListCtrl::ResultData *RecordOf(QTreeWidgetItem *item)
{
    // The cast relies on every item being a SearchResultRow; a null item gives null.
    return item ? static_cast<SearchResultRow *>(item)->record : nullptr;
}

// The path's file name and folder as GetFileName and GetParentFolder give
// them, without copies: sorting compares them many times.
std::string_view PathWithoutTrailingBackslash(const std::string &path)
{
    std::string_view view(path);
    if (!view.empty() && view.back() == '\\')
        view.remove_suffix(1);
    return view;
}

std::string_view FileNameOf(const std::string &path)
{
    const std::string_view view = PathWithoutTrailingBackslash(path);
    const size_t cut = view.rfind('\\');
    // With no backslash, FileNameOf and FolderOf both return the whole path.
    return cut == std::string_view::npos ? view : view.substr(cut + 1);
}

std::string_view FolderOf(const std::string &path)
{
    const std::string_view view = PathWithoutTrailingBackslash(path);
    const size_t cut = view.rfind('\\');
    return cut == std::string_view::npos ? view : view.substr(0, cut);
}

int CompareBytes(std::string_view a, std::string_view b)
{
    // Compares as unsigned bytes, a prefix first.
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

template <class T>
int CompareValues(const T &a, const T &b)
{
    // Only operator< is used, so any type ordered by < gives -1, 0 or 1.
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
        // m_loggedIn starts from the current login state and then follows the signal. Without a
        // login manager it keeps its default.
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

QString CSearchResultsListCtrl::CellText(const ResultData &data, int column)
{
    switch (column) {
    case kFileName: return ui::Ui(GetFileName(data.path));
    case kFolder: return FolderText(data.path);
    case kUser: return ui::Ui(data.user);
    case kSize: return CUserListCtrl::FormatWithCommas(data.size);
    case kSpeed: return SpeedText(data.speed);
    case kQueue: return QueueText(data.queue);
    case kAttributes: return ui::Ui(data.attributes.GetDescription());
    // Any column outside the seven gives an empty text.
    default: return QString();
    }
}

QString CSearchResultsListCtrl::FolderText(const std::string &path)
{
    return ui::Ui(ReversePathComponents(GetParentFolder(path)));
}

QString CSearchResultsListCtrl::SpeedText(int speed)
{
    // 0 shows as blank; otherwise the value is divided by 1024 with one decimal, so 5120 shows
    // "5.0".
    return speed == 0 ? QString() : QString::number(speed / 1024.0, 'f', 1);
}

QString CSearchResultsListCtrl::QueueText(int queue)
{
    return queue == 0 ? QString() : QString::number(queue);
}

bool CSearchResultsListCtrl::AddResults(const std::string &user, const std::list<FileInfo> &files, bool freeSlot,
                                        int speed, int queue)
{
    // A user who already answered in this search is refused with false.
    if (m_answered.count(user))
        return false;
    // Each user answered is tracked (a message to the server) and followed,
    // rows or not: an answer without files takes a row's place.
    const size_t places = m_records.size() + m_answeredWithoutRows;
    // places counts records plus answers without files. With, say, 10 places left, a user with 25
    // files gets 10 records, and a full list refuses with false.
    const size_t room = places < kMaxRows ? kMaxRows - places : 0;
    if (room == 0)
        return false;
    m_answered.insert(user);
    if (files.empty())
        ++m_answeredWithoutRows;
    UserStatusManager *statuses = UserStatusManager::GetInstance();
    if (statuses)
        m_tracked[user] = statuses->TrackUser(user);
    size_t taken = 0;
    for (auto file = files.begin(); file != files.end() && taken < room; ++file, ++taken) {
        ResultData &record = m_records.emplace_back();
        record.user = user;
        record.path = file->name;
        record.size = static_cast<uint64_t>(file->size);
        int32_t bitrate = 0;
        // Attribute 0 is read as the bitrate used by the Attributes sort; it is 0 when the
        // attribute is absent.
        record.bitrate = file->attributes.GetAttribute(0, bitrate) ? bitrate : 0;
        record.freeSlot = freeSlot;
        record.speed = speed;
        record.online = true;
        record.queue = queue;
        record.attributes = file->attributes;
    }
    if (statuses) {
        // The connections are keyed by user, so Clear can disconnect each answered user.
        statuses->UserStatusChanged.Connect(this, &CSearchResultsListCtrl::OnUserStatusChanged, user);
        statuses->QueuedDownloadsChanged.Connect(this, &CSearchResultsListCtrl::OnQueuedDownloadsChanged, user);
    }
    // When no slice is pending, the first slice shows at once; otherwise the scheduled call picks
    // up the new records.
    if (!m_sliceScheduled)
        OnSliceDue();
    return true;
}

void CSearchResultsListCtrl::OnSliceDue()
{
    m_sliceScheduled = false;
    ThreadPump *pump = GetApplicationPump();
    // Without an application pump, this loops until every pending record has a row. With a pump,
    // it shows one slice and reschedules itself.
    do {
        ShowSlice();
    } while (PendingRows() > 0 && !pump);
    if (PendingRows() > 0) {
        m_sliceScheduled = true;
        // A timed call: the pump serves the calls posted meanwhile and the
        // window's own events before it comes round.
        pump->Schedule(new member_call0<CSearchResultsListCtrl>(this, &CSearchResultsListCtrl::OnSliceDue), 0, false);
    }
}

void CSearchResultsListCtrl::ShowSlice()
{
    const size_t count = std::min(kRowsPerSlice, PendingRows());
    if (count == 0)
        return;
    std::vector<CListRow *> added;
    added.reserve(count);
    for (size_t i = 0; i < count; ++i)
        added.push_back(new SearchResultRow(&m_records[m_shown++]));
    // With no sort column, new rows are appended at the bottom in arrival order.
    if (m_sortColumn == -1) {
        QList<QTreeWidgetItem *> rows;
        rows.reserve(static_cast<int>(count));
        for (CListRow *row : added)
            rows.append(row);
        addTopLevelItems(rows);
        return;
    }
    // The new rows in their sorted places: sorted among themselves, then
    // merged with the rows shown, which stay before new rows they equal.
    const auto before = [this](CListRow *a, CListRow *b) { return CompareResults(*RecordOf(a), *RecordOf(b)) < 0; };
    std::stable_sort(added.begin(), added.end(), before);
    std::vector<CListRow *> shown;
    shown.reserve(static_cast<size_t>(topLevelItemCount()));
    for (int row = 0; row < topLevelItemCount(); ++row)
        shown.push_back(static_cast<CListRow *>(topLevelItem(row)));
    std::vector<CListRow *> order;
    order.reserve(shown.size() + added.size());
    std::merge(shown.begin(), shown.end(), added.begin(), added.end(), std::back_inserter(order), before);
    ArrangeRows(order);
}

void CSearchResultsListCtrl::Clear()
{
    // The rows are cleared before their records, then each answered user is disconnected, and the
    // place count is reset so a new search has every place again.
    clear();
    m_records.clear();
    m_shown = 0;
    if (UserStatusManager *statuses = UserStatusManager::GetInstance()) {
        for (const std::string &user : m_answered) {
            statuses->UserStatusChanged.Disconnect(this, user);
            statuses->QueuedDownloadsChanged.Disconnect(this, user);
        }
    }
    m_answered.clear();
    m_answeredWithoutRows = 0;
    m_tracked.clear();
}

const CSearchResultsListCtrl::ResultData *CSearchResultsListCtrl::RowData(int row) const
{
    // topLevelItem gives null for an index out of range, so this returns null there.
    return RecordOf(topLevelItem(row));
}

int CSearchResultsListCtrl::CompareResults(const ResultData &a, const ResultData &b) const
{
    const int r = m_sortFlag ? 1 : -1;
    int order = 0; // the values' own order: -1 when a's is smaller
    switch (m_sortColumn) {
    // Names are compared byte by byte, so case matters.
    case kFileName: order = CompareBytes(FileNameOf(a.path), FileNameOf(b.path)); break;
    case kFolder: order = CompareBytes(FolderOf(a.path), FolderOf(b.path)); break;
    case kUser: order = CompareBytes(a.user, b.user); break;
    case kSize: order = CompareValues(a.size, b.size); break;
    case kSpeed: order = CompareValues(a.speed, b.speed); break;
    case kQueue: {
        // Shortest queue first, offline users last.
        const int qa = a.online ? a.queue : 999999;
        const int qb = b.online ? b.queue : 999999;
        // The queue result is not negated, so on the first click the shortest queue comes first.
        // Offline users count as 999999 and sort last.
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
    // An m_sortColumn of -1 means unsorted. A header click gives a real column, so Sort runs.
    if (m_sortColumn != -1)
        Sort();
}

void CSearchResultsListCtrl::Sort()
{
    std::vector<CListRow *> order;
    order.reserve(static_cast<size_t>(topLevelItemCount()));
    for (int row = 0; row < topLevelItemCount(); ++row)
        order.push_back(static_cast<CListRow *>(topLevelItem(row)));
    // The sort is stable, so rows with equal keys keep their current order.
    std::stable_sort(order.begin(), order.end(),
                     [this](CListRow *a, CListRow *b) { return CompareResults(*RecordOf(a), *RecordOf(b)) < 0; });
    // The selected rows stay selected.
    ArrangeRows(order);
}

QColor CSearchResultsListCtrl::RowColour(const ResultData &data)
{
    // Offline red takes precedence over the grey for no free slot; an invalid colour means the
    // default.
    if (!data.online)
        return QColor(255, 0, 0);
    if (!data.freeSlot)
        return QColor(150, 150, 150);
    return QColor();
}

void CSearchResultsListCtrl::OnUserStatusChanged(std::string user, UserStatus status)
{
    // Status signals are ignored while logged out. Any nonzero status counts as online.
    if (!m_loggedIn)
        return;
    for (ResultData &record : m_records) {
        if (record.user == user)
            record.online = status != 0;
    }
    // The rows take their colour from their records when drawn.
    viewport()->update();
}

void CSearchResultsListCtrl::OnQueuedDownloadsChanged(std::string, int)
{
    // Only repaints; the queue values in the records are not changed here.
    viewport()->update();
}

void CSearchResultsListCtrl::OnLoginStateChanged(LoginState state)
{
    const bool was = m_loggedIn;
    m_loggedIn = state == LS_LOGGED_IN;
    // Only the step from logged in to logged out marks every record offline. Logging back in
    // leaves them offline until status signals arrive.
    if (was && !m_loggedIn) {
        for (ResultData &record : m_records)
            record.online = false;
        viewport()->update();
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
    // Every selected row's file is added in list order. The user options name only the first
    // selected row's user. With no selection, the download items still show but have no files.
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
    menu->Track(screenPoint.x(), screenPoint.y(), this);
}

RemoteFileMenuOptions::RemoteFileMenuOptions(CPopupMenu *menu) : m_menu(menu)
{
    // A separator is added only when the menu already has items. Each handler is connected to the
    // id of the item added for it.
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
    // Only the first file's folder is downloaded, and only from that file's user; a path with no
    // parent folder does nothing.
    const std::string folder = GetParentFolder(m_files.front().second);
    if (!folder.empty())
        FileSharingUIManager::DownloadFolder(m_files.front().first, folder);
}

void RemoteFileMenuOptions::OnMenuDestroyed(CPopupMenu *)
{
    // The options object lives exactly as long as its menu and deletes itself when the menu is
    // destroyed.
    delete this;
}
