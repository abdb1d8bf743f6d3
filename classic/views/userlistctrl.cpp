#include "classic/views/userlistctrl.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/platform/uitext.h"
#include "classic/social/usernotemanager.h"
#include "classic/uikit/resources.h"
#include "classic/views/usermenu.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace {

constexpr int kToolTipMs = 30000;

// The name as the name order compares it: letter case aside, byte by byte,
// a shorter name before a longer one that starts with it.
std::string FoldName(const std::string &name)
{
    std::string folded(name);
    for (char &c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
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

// A row knows its user, so that neither finding a user's row nor comparing
// two rows reads the row's texts back.
class CUserListCtrl::UserRow : public CListRow {
public:
    explicit UserRow(const std::string &user) : name(user), folded(FoldName(user)) {}

    const std::string name;
    const std::string folded;
    // The figures the row shows, as signed 32-bit values like the order
    // takes them.
    int32_t files = 0;
    int32_t speed = 0;
    // Its figure texts are in the list's count of figure widths.
    bool counted = false;
    // It is in the list's rows whose figures changed since the last sort.
    bool refigured = false;
};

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
    // Drawn once per list, not once per row.
    for (UserStatus status : {US_OFFLINE, US_AWAY, US_ONLINE})
        m_statusIcons[status] = QIcon(res::Bitmap(StatusBitmap(status)));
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
    std::map<std::string, UserRow *> waiting;
    waiting.swap(m_users);
    std::vector<const std::string *> names;
    for (const auto &entry : waiting)
        names.push_back(&entry.first);
    setUpdatesEnabled(false);
    AddUserList(names);
    setUpdatesEnabled(true);
    viewport()->update();
}

CUserListCtrl::UserRow *CUserListCtrl::MakeRow(const std::string &name)
{
    auto *row = new UserRow(name);
    FillRow(row);
    return row;
}

void CUserListCtrl::FillRow(UserRow *row)
{
    const std::string &name = row->name;
    row->setData(kUserColumn, kNameRole, QByteArray(name.data(), static_cast<int>(name.size())));
    row->setText(kUserColumn, ui::Ui(name));
    SetRowStatus(row, StatusOf(name));
    FillStats(row, StatsOf(name));
}

void CUserListCtrl::Subscribe(const std::string &name)
{
    if (UserStatusManager *statuses = UserStatusManager::GetInstance()) {
        statuses->UserStatusChanged.Connect(this, &CUserListCtrl::OnUserStatusChanged, name);
        statuses->UserStatsChanged.Connect(this, &CUserListCtrl::OnUserStatsChanged, name);
        statuses->QueuedDownloadsChanged.Connect(this, &CUserListCtrl::OnQueuedDownloadsChanged, name);
    }
}

void CUserListCtrl::AddUser(const std::string &name)
{
    const auto added = m_users.emplace(name, nullptr);
    if (!added.second || !m_ready)
        return;
    UserRow *row = MakeRow(name);
    added.first->second = row;
    Subscribe(name);
    if (m_sortColumn == -1 || m_unsorted) {
        // Rows stand wherever they were put: the new one goes on top, and a
        // sort takes them all as they stand.
        insertTopLevelItem(0, row);
        if (m_sortColumn != -1)
            Sort();
        return;
    }
    // On top and sorted in, the stable sort puts a row before the rows that
    // compare equal to it.
    insertTopLevelItem(LowerBound(KeyOf(row)), row);
}

void CUserListCtrl::AddUserList(const std::vector<const std::string *> &names)
{
    std::vector<UserRow *> added;
    for (const std::string *name : names) {
        const auto inserted = m_users.emplace(*name, nullptr);
        if (!inserted.second || !m_ready)
            continue;
        // The rows first, close together in memory, and only then what
        // they hold: a layout of the list walks the rows, not their texts.
        inserted.first->second = new UserRow(*name);
        added.push_back(inserted.first->second);
    }
    for (UserRow *row : added) {
        FillRow(row);
        Subscribe(row->name);
    }
    if (!added.empty())
        SortWithNewRows(added);
}

void CUserListCtrl::RemoveUser(const std::string &name)
{
    const auto found = m_users.find(name);
    if (found == m_users.end())
        return;
    if (UserRow *row = found->second) {
        CountFigures(row, -1);
        if (row->refigured)
            m_refigured.erase(std::find(m_refigured.begin(), m_refigured.end(), row));
        delete takeTopLevelItem(RowOf(row));
    }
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
    // The list subscribes to these three events per user and to nothing
    // else of the status manager.
    if (UserStatusManager *statuses = UserStatusManager::GetInstance()) {
        const WeakRef self(static_cast<Weakable *>(this));
        statuses->UserStatusChanged.DisconnectAll(self);
        statuses->UserStatsChanged.DisconnectAll(self);
        statuses->QueuedDownloadsChanged.DisconnectAll(self);
    }
    m_users.clear();
    m_refigured.clear();
    m_onlyRefigured = false;
    clear();
    for (FigureTexts &texts : m_figureTexts)
        texts.byWidth.clear();
    m_unsorted = false;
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
    return row < 0 ? std::string() : RowAt(row)->name;
}

std::vector<std::string> CUserListCtrl::RowNames() const
{
    std::vector<std::string> names;
    for (int row = 0; row < topLevelItemCount(); ++row)
        names.push_back(RowAt(row)->name);
    return names;
}

int CUserListCtrl::FindRow(const std::string &name) const
{
    UserRow *row = RowOfUser(name);
    return row ? RowOf(row) : -1;
}

QTreeWidgetItem *CUserListCtrl::RowItem(const std::string &name) const
{
    return RowOfUser(name);
}

CUserListCtrl::UserRow *CUserListCtrl::RowOfUser(const std::string &name) const
{
    const auto found = m_users.find(name);
    return found == m_users.end() ? nullptr : found->second;
}

CUserListCtrl::UserRow *CUserListCtrl::RowAt(int row) const
{
    return static_cast<UserRow *>(topLevelItem(row));
}

QString CUserListCtrl::NoteForRow(int row) const
{
    if (row < 0 || row >= topLevelItemCount())
        return QString();
    UserNoteManager *notes = UserNoteManager::GetInstance();
    return notes ? ui::Ui(notes->GetNote(RowAt(row)->name)) : QString();
}

void CUserListCtrl::ShowContextMenu(const QPoint &screenPoint)
{
    const int row = SelectedRow();
    if (row >= 0) {
        if (CUserContextMenu *menu = CUserContextMenu::GetInstance())
            menu->ShowForUser(screenPoint.x(), screenPoint.y(), RowAt(row)->name, this);
        return;
    }
    EmptyAreaMenu.Fire(this, screenPoint.x(), screenPoint.y());
}

void CUserListCtrl::OnDoubleClick(int row)
{
    if (row < 0 || row >= topLevelItemCount())
        return;
    UserActions::OpenChat(RowAt(row)->name);
}

void CUserListCtrl::OnUserStatusChanged(std::string name, UserStatus status)
{
    UserRow *row = RowOfUser(name);
    if (!row)
        return;
    SetRowStatus(row, status);
    if (m_sortColumn == -1)
        return;
    if (m_unsorted && m_onlyRefigured)
        SortRefigured();
    else if (m_unsorted)
        Sort();
    else if (m_sortColumn == kStatusColumn)
        Reposition(row);
}

void CUserListCtrl::OnUserStatsChanged(std::string name, UserStats stats)
{
    UserRow *row = RowOfUser(name);
    if (!row)
        return;
    const int32_t files = row->files;
    const int32_t speed = row->speed;
    FillStats(row, stats);
    // The rows are not sorted again for new figures; the next sort takes
    // the rows as they stand.
    if ((m_sortColumn == kFilesColumn && row->files != files) ||
        (m_sortColumn == kSpeedColumn && row->speed != speed)) {
        if (!m_unsorted)
            m_onlyRefigured = true;
        m_unsorted = true;
        if (m_onlyRefigured && !row->refigured) {
            row->refigured = true;
            m_refigured.push_back(row);
        }
    }
}

void CUserListCtrl::OnQueuedDownloadsChanged(std::string name, int)
{
    if (UserRow *row = RowOfUser(name))
        viewport()->update(visualItemRect(row));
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

void CUserListCtrl::SetRowStatus(UserRow *row, UserStatus status)
{
    // Any status but online and away shows as offline.
    const bool known = status == US_ONLINE || status == US_AWAY;
    row->setIcon(kStatusColumn, m_statusIcons[known ? status : US_OFFLINE]);
    row->setData(kStatusColumn, kStatusRole, static_cast<int>(status));
}

void CUserListCtrl::FillStats(UserRow *row, const UserStats &stats)
{
    if (row->counted)
        CountFigures(row, -1);
    row->files = static_cast<int32_t>(stats.sharedFiles);
    row->speed = static_cast<int32_t>(stats.averageSpeed);
    row->setText(kFilesColumn, stats.sharedFiles == 0 ? QString() : FormatWithCommas(stats.sharedFiles));
    row->setText(kSpeedColumn, row->speed == 0 ? QString() : QString::number(row->speed / 1024.0, 'f', 1));
    CountFigures(row, 1);
    row->counted = true;
}

int CUserListCtrl::Advance(const QString &text) const
{
    // Figures are digits, separators and a sign, whose advances add up
    // without shaping.
    int width = 0;
    for (const QChar c : text) {
        auto found = m_advances.find(c.unicode());
        if (found == m_advances.end())
            found = m_advances.emplace(c.unicode(), QFontMetrics(font()).horizontalAdvance(c)).first;
        width += found->second;
    }
    return width;
}

void CUserListCtrl::CountFigures(UserRow *row, int change)
{
    const int columns[2] = {kFilesColumn, kSpeedColumn};
    for (int figure = 0; figure < 2; ++figure) {
        const QString text = row->text(columns[figure]);
        auto &byWidth = m_figureTexts[figure].byWidth;
        const int width = Advance(text);
        if (change > 0) {
            auto &texts = byWidth[width];
            if (texts.first++ == 0)
                texts.second = text;
        } else {
            const auto found = byWidth.find(width);
            if (found != byWidth.end() && --found->second.first <= 0)
                byWidth.erase(found);
        }
    }
}

int CUserListCtrl::sizeHintForColumn(int column) const
{
    const int figure = column == kFilesColumn ? 0 : column == kSpeedColumn ? 1 : -1;
    if (figure < 0 || m_figureTexts[figure].byWidth.empty())
        return CListCtrlBase::sizeHintForColumn(column);
    // What the item delegate answers for the widest text of the column.
    const QString &text = m_figureTexts[figure].byWidth.rbegin()->second.second;
    QStyleOptionViewItem option = viewOptions();
    if (!text.isEmpty()) {
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = text;
    }
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width();
}

void CUserListCtrl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_advances.clear();
        for (FigureTexts &texts : m_figureTexts)
            texts.byWidth.clear();
        for (int row = 0; row < topLevelItemCount(); ++row)
            CountFigures(RowAt(row), 1);
    }
    CListCtrlBase::changeEvent(event);
}

CUserListCtrl::Keyed CUserListCtrl::KeyOf(UserRow *row) const
{
    // The status and the statistics are the status manager's at this
    // moment, as the rows are compared.
    switch (m_sortColumn) {
    case kStatusColumn: return {StatusOf(row->name), row};
    case kFilesColumn: return {static_cast<int32_t>(StatsOf(row->name).sharedFiles), row};
    case kSpeedColumn: return {static_cast<int32_t>(StatsOf(row->name).averageSpeed), row};
    default: return {0, row};
    }
}

int CUserListCtrl::Compare(const Keyed &a, const Keyed &b) const
{
    const int d = m_ascending ? 1 : -1;
    switch (m_sortColumn) {
    case kStatusColumn:
        // Online first when ascending; within a status, names A to Z
        // either way.
        if (a.figure != b.figure)
            return a.figure > b.figure ? -d : d;
        return Sign(a.row->folded.compare(b.row->folded));
    case kUserColumn: return d * Sign(a.row->folded.compare(b.row->folded));
    case kFilesColumn:
    case kSpeedColumn:
        if (a.figure == b.figure)
            return 0;
        return a.figure > b.figure ? -d : d;
    default: return 0;
    }
}

int CUserListCtrl::LowerBound(const Keyed &key) const
{
    int low = 0;
    int high = topLevelItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (Compare(KeyOf(RowAt(middle)), key) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int CUserListCtrl::UpperBound(const Keyed &key) const
{
    int low = 0;
    int high = topLevelItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (Compare(key, KeyOf(RowAt(middle))) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void CUserListCtrl::Sort()
{
    if (!m_ready || m_sortColumn == -1)
        return;
    SortWithNewRows({});
}

void CUserListCtrl::SortWithNewRows(const std::vector<UserRow *> &added)
{
    // Added one by one, each new row would go on top before its sort: the
    // last one added first, all of them before the rows already shown.
    std::vector<Keyed> rows;
    rows.reserve(added.size() + static_cast<size_t>(topLevelItemCount()));
    for (auto row = added.rbegin(); row != added.rend(); ++row)
        rows.push_back(KeyOf(*row));
    for (int row = 0; row < topLevelItemCount(); ++row)
        rows.push_back(KeyOf(RowAt(row)));
    if (m_sortColumn != -1) {
        std::stable_sort(rows.begin(), rows.end(),
                         [this](const Keyed &a, const Keyed &b) { return Compare(a, b) < 0; });
        m_unsorted = false;
        ForgetRefigured();
    }
    std::vector<CListRow *> order;
    order.reserve(rows.size());
    for (const Keyed &row : rows)
        order.push_back(row.row);
    ArrangeRows(order);
}

void CUserListCtrl::ForgetRefigured()
{
    for (UserRow *row : m_refigured)
        row->refigured = false;
    m_refigured.clear();
    m_onlyRefigured = false;
}

void CUserListCtrl::SortRefigured()
{
    // Beyond a few rows the whole sort is as quick.
    if (m_refigured.size() > kRefiguredRowsMovedOneByOne) {
        Sort();
        return;
    }
    // The rows that changed, by where they stand now.
    struct Moving {
        int from;
        Keyed key;
        bool selected;
        int to = 0;
    };
    std::vector<Moving> moving;
    for (UserRow *row : m_refigured)
        moving.push_back({RowOf(row), KeyOf(row), row->isSelected()});
    ForgetRefigured();
    m_unsorted = false;
    std::sort(moving.begin(), moving.end(), [](const Moving &a, const Moving &b) { return a.from < b.from; });
    // The stable sort orders by the figure and, between equal ones, by where
    // the rows stood. The others are in that order already; taken out, they
    // stay in it, and the place the row at index i of them stood is i plus
    // the changed rows that stood before it.
    for (auto m = moving.rbegin(); m != moving.rend(); ++m)
        takeTopLevelItem(m->from);
    auto stoodAt = [&moving](int i) {
        int at = i;
        for (const Moving &m : moving) {
            if (m.from > at)
                break;
            ++at;
        }
        return at;
    };
    auto before = [this](const Keyed &a, int aStood, const Keyed &b, int bStood) {
        const int order = Compare(a, b);
        return order < 0 || (order == 0 && aStood < bStood);
    };
    // Each changed row's place: the other rows before it, and the changed
    // rows before it.
    for (Moving &m : moving) {
        int low = 0;
        int high = topLevelItemCount();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (before(KeyOf(RowAt(middle)), stoodAt(middle), m.key, m.from))
                low = middle + 1;
            else
                high = middle;
        }
        m.to = low;
        for (const Moving &other : moving)
            if (before(other.key, other.from, m.key, m.from))
                ++m.to;
    }
    std::sort(moving.begin(), moving.end(), [](const Moving &a, const Moving &b) { return a.to < b.to; });
    for (const Moving &m : moving) {
        insertTopLevelItem(m.to, m.key.row);
        // Taking the row out forgot its selection.
        if (m.selected)
            m.key.row->setSelected(true);
    }
}

void CUserListCtrl::Reposition(UserRow *row)
{
    // The other rows are in order: the stable sort keeps the row where it
    // is among the rows that compare equal to it, and moves it past the
    // others.
    const int at = RowOf(row);
    const int last = topLevelItemCount() - 1;
    const Keyed key = KeyOf(row);
    if ((at == 0 || Compare(KeyOf(RowAt(at - 1)), key) <= 0) && (at == last || Compare(key, KeyOf(RowAt(at + 1))) <= 0))
        return;
    const bool selected = row->isSelected();
    takeTopLevelItem(at);
    const int to = std::clamp(at, LowerBound(key), UpperBound(key));
    insertTopLevelItem(to, row);
    // Taking the row out forgot its selection.
    if (selected)
        row->setSelected(true);
}
