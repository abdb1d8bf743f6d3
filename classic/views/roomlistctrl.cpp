/*
 * Keeps a tree of chat rooms and their user counts in step with the chat room manager's signals.
 * Each row is also held in an unordered map keyed by room name. Rows are ordered by the sort
 * column and direction, and a per-row tie rank orders rows with equal keys, so a single changed
 * row can be placed by binary search instead of a full sort. Between a batch's start and end
 * signals, additions, removals and count changes touch only the map and the rows, and the batch's
 * end arranges every row at once. The dock bar around the list makes itself the command target
 * whenever the list gains focus.
 */
#include "classic/views/roomlistctrl.h"

#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/social/chatroommanager.h"
#include "classic/uikit/framehost.h"
#include "classic/views/createchatroomdialog.h"

#include <QEvent>
#include <QHeaderView>
#include <QMenu>

#include <algorithm>
#include <vector>

namespace {
// Holds the room's name as raw bytes, apart from its display text, which goes through ui::Ui.
constexpr int kRoomRole = Qt::UserRole;
// RoomRow::data answers this role from its count field rather than from stored data.
constexpr int kCountRole = Qt::UserRole + 1;

std::string RoomOf(const QTreeWidgetItem *item)
{
    return item->data(CRoomListCtrl::kRoomsColumn, kRoomRole).toByteArray().toStdString();
}

// For a RoomRow this is the row's live count; for an item with no such data, QVariant::toInt gives
// 0.
int CountOf(const QTreeWidgetItem *item)
{
    return item->data(CRoomListCtrl::kUsersColumn, kCountRole).toInt();
}

// The room name as the Rooms order compares it: only A to Z folded.
std::string FoldRoomName(const std::string &room)
{
    // Bytes outside 'A' to 'Z', non-ASCII ones included, stay as they are; for example "Lobby"
    // folds to "lobby".
    std::string folded(room);
    for (char &c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

int CompareFolded(const std::string &a, const std::string &b)
{
    // The sign of std::string::compare is clamped to -1, 0 or 1, so multiplying by the direction
    // gives exactly -1 or 1.
    const int result = a.compare(b);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}
} // namespace

// A row knows its room, its count and its place among rows of equal keys,
// so that neither finding nor ordering rows reads their texts back.
class CRoomListCtrl::RoomRow : public CListRow {
public:
    // The folded name is computed once here so that Before and Sort compare without folding each
    // time. room and folded are const, so a row's name key stays fixed while the row is in m_rows.
    RoomRow(const std::string &name, int users) : room(name), folded(FoldRoomName(name)), count(users)
    {
        setText(kRoomsColumn, ui::Ui(room));
        setData(kRoomsColumn, kRoomRole, QByteArray::fromStdString(room));
        // The users column's display and edit roles are answered by the data override from count,
        // not from this stored text.
        setText(kUsersColumn, QString::number(count));
    }

    // The count is shown from the row itself, so that a room list reply
    // changing thousands of counts signals no change row by row.
    QVariant data(int column, int role) const override
    {
        // The rooms column and all other roles fall through to stored data, which includes the
        // kRoomRole bytes set in the constructor.
        if (column == kUsersColumn) {
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return QString::number(count);
            if (role == kCountRole)
                return count;
        }
        return CListRow::data(column, role);
    }
    // Tells the view to redraw the row after its count changed. OnRoomUserCountChanged skips it
    // inside a batch, where the batch end repaints the viewport.
    void ShowChange() { emitDataChanged(); }

    const std::string room;
    const std::string folded;
    int count;
    // Rank among rows with equal keys: the lower rank comes first. AddRoom, count changes and Sort
    // set it.
    int64_t tie = 0;
};

CRoomListCtrl::CRoomListCtrl(QWidget *parent) : CListCtrlBase(parent)
{
    setObjectName(QStringLiteral("roomList"));
    setHeaderLabels({QStringLiteral("Rooms"), QStringLiteral("Users")});
    setColumnWidth(kRoomsColumn, 100);
    setColumnWidth(kUsersColumn, 50);
    // Rows start ordered by users, most first, because m_sortColumn defaults to the users column
    // and m_sortFlag to true.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderItemClick(column); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { OnDoubleClick(indexOfTopLevelItem(item)); });
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowContextMenu(viewport()->mapToGlobal(point)); });

    // Rooms the manager already lists are loaded inside a batch, so each AddRoom only fills the
    // map, and the single ArrangeAll at the batch's end orders them. Repaints are off meanwhile.
    // Without a manager, the list stays empty and nothing is connected.
    if (ChatroomManager *rooms = ChatroomManager::GetInstance()) {
        setUpdatesEnabled(false);
        OnRoomListBatch(true);
        for (const auto &entry : rooms->GetRoomList())
            AddRoom(entry.first, entry.second);
        OnRoomListBatch(false);
        setUpdatesEnabled(true);
        rooms->RoomAppeared.Connect(this, &CRoomListCtrl::OnRoomAppeared);
        rooms->RoomDisappeared.Connect(this, &CRoomListCtrl::RemoveRoom);
        rooms->RoomUserCountChanged.Connect(this, &CRoomListCtrl::OnRoomUserCountChanged);
        rooms->RoomListBatch.Connect(this, &CRoomListCtrl::OnRoomListBatch);
    }
}

CRoomListCtrl::~CRoomListCtrl()
{
    // Rows added in a batch that never ended are not the tree's yet.
    for (const auto &entry : m_rows) {
        // Rows in the tree belong to the QTreeWidget, which deletes them itself.
        if (!entry.second->treeWidget())
            delete entry.second;
    }
}

// A room seen appearing is counted at one user. If its row already exists, AddRoom turns this into
// a count change to 1.
void CRoomListCtrl::OnRoomAppeared(std::string room)
{
    AddRoom(room, 1);
}

void CRoomListCtrl::AddRoom(std::string room, int count)
{
    // The manager announces a room once while it lists it; a second
    // announcement only brings the count.
    if (FindRow(room)) {
        OnRoomUserCountChanged(room, count);
        return;
    }
    // Inside a batch, Place returns at once, so the row stays outside the tree until ArrangeAll at
    // the batch's end.
    auto *row = new RoomRow(room, count);
    // Put on top and sorted, a new row goes before the rows it equals.
    row->tie = --m_lowestTie;
    m_rows.emplace(room, row);
    Place(row);
}

// Lookup is by exact name, so names differing only in case are separate rooms.
CRoomListCtrl::RoomRow *CRoomListCtrl::FindRow(const std::string &room) const
{
    const auto found = m_rows.find(room);
    return found == m_rows.end() ? nullptr : found->second;
}

CRoomListCtrl::RoomRow *CRoomListCtrl::RowAt(int row) const
{
    // The cast relies on every top-level item being a RoomRow, as rows enter the tree only through
    // Place and ArrangeRows here.
    return static_cast<RoomRow *>(topLevelItem(row));
}

void CRoomListCtrl::RemoveRoom(std::string room)
{
    const auto found = m_rows.find(room);
    if (found == m_rows.end())
        return;
    RoomRow *row = found->second;
    // The map entry goes first, so the batch's ArrangeAll, which reads m_rows, no longer includes
    // the room.
    m_rows.erase(found);
    if (!row->treeWidget())
        delete row; // added in this batch, never shown
    else if (m_batchDepth == 0)
        delete takeTopLevelItem(RowOf(row));
    // Within a batch, its end takes the row out with the others.
}

void CRoomListCtrl::OnRoomUserCountChanged(std::string room, int count)
{
    RoomRow *row = FindRow(room);
    if (!row)
        return;
    // Only the users order depends on the count. Under the rooms order a changed count moves
    // nothing and keeps its tie rank.
    const bool moves = m_sortColumn == kUsersColumn && count != row->count;
    if (moves) {
        // The stable sort moves a row towards the top past its new equals,
        // and towards the bottom before them.
        const bool up = m_sortFlag ? count > row->count : count < row->count;
        row->tie = up ? ++m_highestTie : --m_lowestTie;
    }
    row->count = count;
    // Inside a batch, or for a row not yet in the tree, only the field changes; the batch end's
    // arrangement and repaint show it.
    if (m_batchDepth > 0 || !row->treeWidget())
        return;
    row->ShowChange();
    if (moves)
        Place(row);
}

void CRoomListCtrl::OnRoomListBatch(bool starting)
{
    if (starting) {
        ++m_batchDepth;
        return;
    }
    // Batches nest by depth, and only the outermost end arranges. An end with no matching start is
    // ignored, because the depth never drops below zero.
    if (m_batchDepth > 0 && --m_batchDepth == 0) {
        ArrangeAll();
        viewport()->update();
    }
}

int CRoomListCtrl::CompareItems(const QTreeWidgetItem *first, const QTreeWidgetItem *second) const
{
    // Unlike Before, this reads names and counts back from the items and uses no tie rank, so
    // equal keys give 0. Any column other than the two gives 0.
    int d = m_sortFlag ? 1 : -1;
    if (m_sortColumn == kRoomsColumn)
        return CompareFolded(FoldRoomName(RoomOf(first)), FoldRoomName(RoomOf(second))) * d;
    if (m_sortColumn == kUsersColumn) {
        int a = CountOf(first);
        int b = CountOf(second);
        return a > b ? -d : (a == b ? 0 : d);
    }
    return 0;
}

bool CRoomListCtrl::Before(const RoomRow *first, const RoomRow *second) const
{
    const int d = m_sortFlag ? 1 : -1;
    int result = 0;
    if (m_sortColumn == kRoomsColumn)
        result = CompareFolded(first->folded, second->folded) * d;
    else if (m_sortColumn == kUsersColumn)
        result = first->count > second->count ? -d : (first->count == second->count ? 0 : d);
    // For example, sorting by users with m_sortFlag true: counts 5 and 3 give -1, so the 5 row
    // comes first. Two rows at 5 with ranks -2 and 4 put the -2 row first.
    return result != 0 ? result < 0 : first->tie < second->tie;
}

int CRoomListCtrl::LowerBound(const RoomRow *row) const
{
    // This binary search needs the tree's rows to be in Before order already. For counts 9, 5, 5,
    // 2 and a new 5 holding the lowest rank, it returns 1.
    int low = 0;
    int high = topLevelItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (Before(RowAt(middle), row))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void CRoomListCtrl::Place(RoomRow *row)
{
    if (m_batchDepth > 0)
        return;
    bool selected = false;
    if (row->treeWidget()) {
        const int at = RowOf(row);
        // If the row already stands after a row that comes before it and before a row it comes
        // before, nothing moves.
        if ((at == 0 || Before(RowAt(at - 1), row)) && (at == topLevelItemCount() - 1 || Before(row, RowAt(at + 1))))
            return;
        selected = row->isSelected();
        // The row is taken out before the search, so LowerBound never compares the row with
        // itself.
        takeTopLevelItem(at);
    }
    insertTopLevelItem(LowerBound(row), row);
    // Taking the row out forgot its selection.
    if (selected)
        row->setSelected(true);
}

void CRoomListCtrl::Sort()
{
    if (m_batchDepth > 0)
        return; // the batch's end puts the rows in the new order
    std::vector<RoomRow *> rows;
    rows.reserve(static_cast<size_t>(topLevelItemCount()));
    for (int row = 0; row < topLevelItemCount(); ++row)
        rows.push_back(RowAt(row));
    // The comparator uses keys only, and the sort is stable, so rows with equal keys keep their
    // current on-screen order. The ranks given just after make Before agree with that order.
    std::stable_sort(rows.begin(), rows.end(), [this](const RoomRow *a, const RoomRow *b) {
        const int d = m_sortFlag ? 1 : -1;
        if (m_sortColumn == kRoomsColumn)
            return CompareFolded(a->folded, b->folded) * d < 0;
        if (m_sortColumn == kUsersColumn)
            return (a->count > b->count ? -d : (a->count == b->count ? 0 : d)) < 0;
        return false;
    });
    // From now on rows of equal keys keep the order this sort gave them.
    for (size_t rank = 0; rank < rows.size(); ++rank)
        rows[rank]->tie = static_cast<int64_t>(rank);
    // Resetting both ends keeps later ranks outside 0..n-1: the next added row gets -1, and the
    // next row moved forward gets n.
    m_lowestTie = 0;
    m_highestTie = static_cast<int64_t>(rows.size()) - 1;
    ArrangeRows(std::vector<CListRow *>(rows.begin(), rows.end()));
}

void CRoomListCtrl::ArrangeAll()
{
    std::vector<RoomRow *> rows;
    rows.reserve(m_rows.size());
    for (const auto &entry : m_rows)
        rows.push_back(entry.second);
    // A plain std::sort is enough because Before breaks equal keys by tie rank. Rows come from the
    // map in no set order.
    std::sort(rows.begin(), rows.end(), [this](const RoomRow *a, const RoomRow *b) { return Before(a, b); });
    ArrangeRows(std::vector<CListRow *>(rows.begin(), rows.end()));
}

void CRoomListCtrl::OnHeaderItemClick(int column)
{
    // Clicking the current column flips its direction. A new column starts with m_sortFlag true:
    // names A to Z, or users most first.
    if (column == m_sortColumn) {
        m_sortFlag = !m_sortFlag;
    } else {
        m_sortColumn = column;
        m_sortFlag = true;
    }
    Sort();
}

void CRoomListCtrl::OnDoubleClick(int row)
{
    // indexOfTopLevelItem gives -1 for an item not at top level, and this check rejects it.
    if (row < 0 || row >= topLevelItemCount())
        return;
    std::string room = RoomOf(topLevelItem(row));
    ChatroomManager *rooms = ChatroomManager::GetInstance();
    // Joining happens only for a room not already joined; with no manager, a double click does
    // nothing.
    if (rooms && !rooms->IsInRoom(room))
        rooms->JoinRoom(room);
}

void CRoomListCtrl::ShowContextMenu(const QPoint &screenPoint)
{
    QMenu menu(QStringLiteral("Rooms"), this);
    QAction *join = menu.addAction(QStringLiteral("&Join Room"));
    join->setData(ID_JOIN_ROOM);
    menu.addAction(QStringLiteral("&Create Room"))->setData(ID_CREATE_ROOM);
    menu.addSeparator();
    QAction *leave = menu.addAction(QStringLiteral("&Leave Room"));
    leave->setData(ID_LEAVE_ROOM);
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Refresh Room List"))->setData(ID_REFRESH);

    // The first selected row in list order names the room.
    QTreeWidgetItem *first = nullptr;
    for (int i = 0; i < topLevelItemCount() && !first; ++i) {
        if (topLevelItem(i)->isSelected())
            first = topLevelItem(i);
    }
    if (!first) {
        join->setEnabled(false);
        leave->setEnabled(false);
    } else {
        // The room is kept so that RunCommand, which runs after the menu closes, knows which room
        // to act on. With nothing selected it keeps its old value, but Join and Leave are then
        // both disabled.
        m_contextRoom = RoomOf(first);
        ChatroomManager *rooms = ChatroomManager::GetInstance();
        // Exactly one of Join and Leave stays enabled. With no manager, Leave is disabled and Join
        // stays enabled.
        if (rooms && rooms->IsInRoom(m_contextRoom))
            join->setEnabled(false);
        else
            leave->setEnabled(false);
    }
    int id = ui::TrackMenu(&menu, screenPoint);
    // An id of 0 is taken as no choice.
    if (id != 0)
        RunCommand(id);
}

void CRoomListCtrl::RunCommand(int id)
{
    ChatroomManager *rooms = ChatroomManager::GetInstance();
    if (!rooms)
        return;
    switch (id) {
    case ID_JOIN_ROOM: rooms->JoinRoom(m_contextRoom); break;
    case ID_CREATE_ROOM: {
        CCreateChatroomDialog dialog(this);
        // A cancelled dialog or an empty name does nothing; otherwise the entered name is joined.
        if (ui::ExecDialog(&dialog) == QDialog::Accepted && !dialog.GetName().empty())
            rooms->JoinRoom(dialog.GetName());
        break;
    }
    case ID_LEAVE_ROOM: rooms->LeaveRoom(m_contextRoom); break;
    case ID_REFRESH: rooms->RequestRoomList(); break;
    default: break;
    }
}

CRoomListBar::CRoomListBar(QWidget *parent)
    : QDockWidget(QStringLiteral("Room list"), parent), m_list(new CRoomListCtrl(this))
{
    setObjectName(QStringLiteral("roomListBar"));
    setWidget(m_list);
    // The filter on the list is how the bar learns that the list took the focus; see eventFilter.
    m_list->installEventFilter(this);
}

CRoomListBar::~CRoomListBar()
{
    if (FrameHost *commands = FrameHost::GetInstance()) {
        // The target is cleared only if it is still this bar, so a target already handed to
        // another window is left alone.
        if (commands->CommandTarget() == this)
            commands->SetCommandTarget(nullptr, kWindowClass);
    }
}

void CRoomListBar::OnListFocus()
{
    if (FrameHost *commands = FrameHost::GetInstance())
        commands->SetCommandTarget(this, kWindowClass);
}

bool CRoomListBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::FocusIn)
        OnListFocus();
    // The base class's answer is returned, so focus events still reach the list.
    return QDockWidget::eventFilter(watched, event);
}

bool CRoomListBar::HandlesCommand(int) const
{
    // No button is registered for the bar; its list runs its own menu.
    return false;
}

// Does nothing for any id.
void CRoomListBar::OnCommand(int) {}
