#include "classic/views/userlistctrl.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/platform/uitext.h"
#include "classic/social/usernotemanager.h"
#include "classic/uikit/resources.h"
#include "classic/views/usermenu.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace {

constexpr int kToolTipMs = 30000;

int CompareNoCase(const std::string &a, const std::string &b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string NameOf(const QTreeWidgetItem *item)
{
    const QByteArray bytes = item->data(CUserListCtrl::kUserColumn, CUserListCtrl::kNameRole).toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

UserStats StatsOf(const std::string &name)
{
    UserStats stats;
    if (UserStatusManager *statuses = UserStatusManager::GetInstance())
        statuses->GetUserStats(name, stats);
    return stats;
}

UserStatus StatusOf(const std::string &name)
{
    UserStatusManager *statuses = UserStatusManager::GetInstance();
    return statuses ? statuses->GetUserStatus(name) : US_OFFLINE;
}

} // namespace

CUserListCtrl::CUserListCtrl(QWidget *parent, bool deferred) : CListCtrlBase(parent), m_created(!deferred)
{
    setObjectName(QStringLiteral("userList"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderItemClick(column); });
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowContextMenu(viewport()->mapToGlobal(point)); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { OnDoubleClick(indexOfTopLevelItem(item)); });
    if (m_created) {
        InitColumns();
    } else if (ThreadPump *pump = GetApplicationPump()) {
        pump->Post(new member_call0<CUserListCtrl>(this, &CUserListCtrl::InitColumns));
    }
}

CUserListCtrl::~CUserListCtrl() = default;

void CUserListCtrl::InitColumns()
{
    if (m_ready)
        return;
    setColumnCount(kColumnCount);
    setHeaderLabels({QString(), QStringLiteral("user"), QStringLiteral("files"), QStringLiteral("K/sec")});
    const int widths[kColumnCount] = {20, 100, 50, 40};
    for (int column = 0; column < kColumnCount; ++column)
        setColumnWidth(column, widths[column]);
    setIconSize(QSize(16, 16));
    m_ready = true;
    std::set<std::string> waiting;
    waiting.swap(m_users);
    setUpdatesEnabled(false);
    for (const std::string &name : waiting)
        AddUser(name);
    setUpdatesEnabled(true);
    viewport()->update();
}

void CUserListCtrl::AddUser(const std::string &name)
{
    if (!m_users.insert(name).second || !m_ready)
        return;
    auto *item = new QTreeWidgetItem;
    insertTopLevelItem(0, item);
    item->setData(kUserColumn, kNameRole, QByteArray(name.data(), static_cast<int>(name.size())));
    item->setText(kUserColumn, ui::Ui(name));
    SetRowStatus(item, StatusOf(name));
    FillStats(item, StatsOf(name));
    if (UserStatusManager *statuses = UserStatusManager::GetInstance()) {
        statuses->UserStatusChanged.Connect(this, &CUserListCtrl::OnUserStatusChanged, name);
        statuses->UserStatsChanged.Connect(this, &CUserListCtrl::OnUserStatsChanged, name);
        statuses->QueuedDownloadsChanged.Connect(this, &CUserListCtrl::OnQueuedDownloadsChanged, name);
    }
    if (m_sortColumn != -1)
        Sort();
}

void CUserListCtrl::RemoveUser(const std::string &name)
{
    if (!m_users.count(name))
        return;
    const int row = FindRow(name);
    if (row >= 0)
        delete takeTopLevelItem(row);
    if (UserStatusManager *statuses = UserStatusManager::GetInstance()) {
        const WeakRef self(static_cast<Weakable *>(this));
        statuses->UserStatusChanged.Disconnect(self, name);
        statuses->UserStatsChanged.Disconnect(self, name);
        statuses->QueuedDownloadsChanged.Disconnect(self, name);
    }
    m_users.erase(name);
}

void CUserListCtrl::RemoveAllUsers()
{
    setUpdatesEnabled(false);
    const std::set<std::string> names = m_users;
    for (const std::string &name : names)
        RemoveUser(name);
    setUpdatesEnabled(true);
    viewport()->update();
}

void CUserListCtrl::SetSortColumn(int column)
{
    m_sortColumn = column;
    if (column != -1)
        Sort();
}

void CUserListCtrl::OnHeaderItemClick(int column)
{
    if (column == m_sortColumn) {
        m_ascending = !m_ascending;
    } else {
        m_sortColumn = column;
        m_ascending = true;
    }
    Sort();
}

int CUserListCtrl::SelectedRow() const
{
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (topLevelItem(row)->isSelected())
            return row;
    }
    return -1;
}

std::string CUserListCtrl::GetSelectedUser() const
{
    const int row = SelectedRow();
    return row < 0 ? std::string() : NameOf(topLevelItem(row));
}

std::vector<std::string> CUserListCtrl::RowNames() const
{
    std::vector<std::string> names;
    for (int row = 0; row < topLevelItemCount(); ++row)
        names.push_back(NameOf(topLevelItem(row)));
    return names;
}

int CUserListCtrl::FindRow(const std::string &name) const
{
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (NameOf(topLevelItem(row)) == name)
            return row;
    }
    return -1;
}

QString CUserListCtrl::NoteForRow(int row) const
{
    if (row < 0 || row >= topLevelItemCount())
        return QString();
    UserNoteManager *notes = UserNoteManager::GetInstance();
    return notes ? ui::Ui(notes->GetNote(NameOf(topLevelItem(row)))) : QString();
}

void CUserListCtrl::ShowContextMenu(const QPoint &screenPoint)
{
    const int row = SelectedRow();
    if (row >= 0) {
        if (CUserContextMenu *menu = CUserContextMenu::GetInstance())
            menu->ShowForUser(screenPoint.x(), screenPoint.y(), NameOf(topLevelItem(row)));
        return;
    }
    EmptyAreaMenu.Fire(this, screenPoint.x(), screenPoint.y());
}

void CUserListCtrl::OnDoubleClick(int row)
{
    if (row < 0 || row >= topLevelItemCount())
        return;
    UserActions::OpenChat(NameOf(topLevelItem(row)));
}

void CUserListCtrl::OnUserStatusChanged(std::string name, UserStatus status)
{
    if (!m_users.count(name))
        return;
    const int row = FindRow(name);
    if (row < 0)
        return;
    SetRowStatus(topLevelItem(row), status);
    if (m_sortColumn != -1)
        Sort();
}

void CUserListCtrl::OnUserStatsChanged(std::string name, UserStats stats)
{
    if (!m_users.count(name))
        return;
    const int row = FindRow(name);
    if (row >= 0)
        FillStats(topLevelItem(row), stats);
}

void CUserListCtrl::OnQueuedDownloadsChanged(std::string name, int)
{
    if (!m_users.count(name))
        return;
    const int row = FindRow(name);
    if (row >= 0)
        viewport()->update(visualItemRect(topLevelItem(row)));
}

QString CUserListCtrl::FormatWithCommas(uint64_t value)
{
    QString digits = QString::number(value);
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

bool CUserListCtrl::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QTreeWidgetItem *item = itemAt(help->pos());
        const QString note = item ? NoteForRow(indexOfTopLevelItem(item)) : QString();
        if (note.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // Escaped and wrapped by the tool tip's rich text, at about 300 pixels.
        const QString text =
            QStringLiteral("<p style='white-space:pre-wrap; width:300px'>%1</p>").arg(note.toHtmlEscaped());
        QRect rect = visualItemRect(item);
        rect.setLeft(0);
        rect.setRight(viewport()->width());
        QToolTip::showText(help->globalPos(), text, viewport(), rect, kToolTipMs);
        return true;
    }
    return CListCtrlBase::viewportEvent(event);
}

void CUserListCtrl::SetRowStatus(QTreeWidgetItem *item, UserStatus status)
{
    // The status icons: online, away, offline.
    const int icon = status == US_ONLINE ? 220 : status == US_AWAY ? 219 : 218;
    item->setIcon(kStatusColumn, res::Icon(icon));
    item->setData(kStatusColumn, kStatusRole, static_cast<int>(status));
}

void CUserListCtrl::FillStats(QTreeWidgetItem *item, const UserStats &stats)
{
    item->setText(kFilesColumn, stats.sharedFiles == 0 ? QString() : FormatWithCommas(stats.sharedFiles));
    const int32_t speed = static_cast<int32_t>(stats.averageSpeed);
    item->setText(kSpeedColumn, speed == 0 ? QString() : QString::number(speed / 1024.0, 'f', 1));
}

int CUserListCtrl::Compare(const std::string &a, const std::string &b) const
{
    const int d = m_ascending ? 1 : -1;
    switch (m_sortColumn) {
    case kStatusColumn: {
        const UserStatus sa = StatusOf(a);
        const UserStatus sb = StatusOf(b);
        if (sa != sb)
            return sa > sb ? -d : d;
        return CompareNoCase(a, b);
    }
    case kUserColumn: return d * CompareNoCase(a, b);
    case kFilesColumn:
    case kSpeedColumn: {
        const UserStats ua = StatsOf(a);
        const UserStats ub = StatsOf(b);
        const int32_t va = static_cast<int32_t>(m_sortColumn == kFilesColumn ? ua.sharedFiles : ua.averageSpeed);
        const int32_t vb = static_cast<int32_t>(m_sortColumn == kFilesColumn ? ub.sharedFiles : ub.averageSpeed);
        if (va == vb)
            return 0;
        return va > vb ? -d : d;
    }
    default: return 0;
    }
}

void CUserListCtrl::Sort()
{
    if (!m_ready || m_sortColumn == -1 || topLevelItemCount() < 2)
        return;
    QList<QTreeWidgetItem *> items;
    while (topLevelItemCount() > 0)
        items.append(takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(),
                     [this](QTreeWidgetItem *x, QTreeWidgetItem *y) { return Compare(NameOf(x), NameOf(y)) < 0; });
    std::vector<bool> selected;
    for (QTreeWidgetItem *item : items)
        selected.push_back(item->isSelected());
    addTopLevelItems(items);
    // Taking the rows out forgets their selection.
    for (int row = 0; row < items.size(); ++row)
        items[row]->setSelected(selected[static_cast<size_t>(row)]);
}
