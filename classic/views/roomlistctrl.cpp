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
constexpr int kRoomRole = Qt::UserRole;
constexpr int kCountRole = Qt::UserRole + 1;

std::string RoomOf(const QTreeWidgetItem *item)
{
    return item->data(CRoomListCtrl::kRoomsColumn, kRoomRole).toByteArray().toStdString();
}

int CountOf(const QTreeWidgetItem *item)
{
    return item->data(CRoomListCtrl::kUsersColumn, kCountRole).toInt();
}

int CompareNoCase(const std::string &a, const std::string &b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
} // namespace

CRoomListCtrl::CRoomListCtrl(QWidget *parent) : CListCtrlBase(parent)
{
    setObjectName(QStringLiteral("roomList"));
    setHeaderLabels({QStringLiteral("Rooms"), QStringLiteral("Users")});
    setColumnWidth(kRoomsColumn, 100);
    setColumnWidth(kUsersColumn, 50);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderItemClick(column); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { OnDoubleClick(indexOfTopLevelItem(item)); });
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowContextMenu(viewport()->mapToGlobal(point)); });

    if (ChatroomManager *rooms = ChatroomManager::GetInstance()) {
        setUpdatesEnabled(false);
        for (const auto &entry : rooms->GetRoomList())
            AddRoom(entry.first, entry.second);
        setUpdatesEnabled(true);
        rooms->RoomAppeared.Connect(this, &CRoomListCtrl::OnRoomAppeared);
        rooms->RoomDisappeared.Connect(this, &CRoomListCtrl::RemoveRoom);
        rooms->RoomUserCountChanged.Connect(this, &CRoomListCtrl::OnRoomUserCountChanged);
    }
}

void CRoomListCtrl::OnRoomAppeared(std::string room)
{
    AddRoom(room, 1);
}

void CRoomListCtrl::AddRoom(std::string room, int count)
{
    auto *item = new QTreeWidgetItem;
    item->setText(kRoomsColumn, ui::Ui(room));
    item->setData(kRoomsColumn, kRoomRole, QByteArray::fromStdString(room));
    item->setText(kUsersColumn, QString::number(count));
    item->setData(kUsersColumn, kCountRole, count);
    insertTopLevelItem(0, item);
    Sort();
}

int CRoomListCtrl::FindRow(const std::string &room) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (RoomOf(topLevelItem(i)) == room)
            return i;
    }
    return -1;
}

void CRoomListCtrl::RemoveRoom(std::string room)
{
    int row = FindRow(room);
    if (row < 0)
        return;
    delete takeTopLevelItem(row);
    Sort();
}

void CRoomListCtrl::OnRoomUserCountChanged(std::string room, int count)
{
    int row = FindRow(room);
    if (row < 0)
        return;
    QTreeWidgetItem *item = topLevelItem(row);
    item->setData(kUsersColumn, kCountRole, count);
    item->setText(kUsersColumn, QString::number(count));
    Sort();
}

int CRoomListCtrl::CompareItems(const QTreeWidgetItem *first, const QTreeWidgetItem *second) const
{
    int d = m_sortFlag ? 1 : -1;
    if (m_sortColumn == kRoomsColumn)
        return CompareNoCase(RoomOf(first), RoomOf(second)) * d;
    if (m_sortColumn == kUsersColumn) {
        int a = CountOf(first);
        int b = CountOf(second);
        return a > b ? -d : (a == b ? 0 : d);
    }
    return 0;
}

void CRoomListCtrl::Sort()
{
    std::vector<QTreeWidgetItem *> items;
    while (topLevelItemCount() > 0)
        items.push_back(takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(),
                     [this](const QTreeWidgetItem *a, const QTreeWidgetItem *b) { return CompareItems(a, b) < 0; });
    for (QTreeWidgetItem *item : items)
        addTopLevelItem(item);
}

void CRoomListCtrl::OnHeaderItemClick(int column)
{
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
    if (row < 0 || row >= topLevelItemCount())
        return;
    std::string room = RoomOf(topLevelItem(row));
    ChatroomManager *rooms = ChatroomManager::GetInstance();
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
        m_contextRoom = RoomOf(first);
        ChatroomManager *rooms = ChatroomManager::GetInstance();
        if (rooms && rooms->IsInRoom(m_contextRoom))
            join->setEnabled(false);
        else
            leave->setEnabled(false);
    }
    int id = ui::TrackMenu(&menu, screenPoint);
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
    m_list->installEventFilter(this);
}

CRoomListBar::~CRoomListBar()
{
    if (FrameHost *commands = FrameHost::GetInstance()) {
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
    return QDockWidget::eventFilter(watched, event);
}

bool CRoomListBar::HandlesCommand(int) const
{
    // No button is registered for the bar; its list runs its own menu.
    return false;
}

void CRoomListBar::OnCommand(int) {}
