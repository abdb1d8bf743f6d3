#include "qtclient/forms/chat/roomuserlistitemwidget.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/type.h"

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>

#include <typeinfo>

namespace {

int RoomUserNumber(const Item& user, const char* attribute)
{
    return user ? user.Get(attribute).toQString().toInt() : 0;
}

QIcon RoomUserIcon(const QString& path)
{
    static RoomUserIcons icons;
    return icons.Icon(path);
}

} // namespace

QIcon RoomUserIcons::Icon(const QString& path)
{
    auto it = m_icons.find(path);
    if (it == m_icons.end()) {
        if (!QFile::exists(path))
            return QIcon();
        it = m_icons.insert(path, QIcon(path));
    }
    return it.value();
}

QRoomUserListItemWidget::QRoomUserListItemWidget(QTreeWidget* parent) : QTreeWidgetItem(parent)
{
    // A user has no rows under him: the list's layout, which visits every
    // row whenever a user comes or goes, then looks for none.
    setFlags(flags() | Qt::ItemNeverHasChildren);
}

void QRoomUserListItemWidget::setData(int column, int role, const QVariant& value)
{
    if (column == kNameColumn && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        m_name = value.toString();
        m_foldedName = FoldedName(m_name);
    }
    QTreeWidgetItem::setData(column, role, value);
}

bool QRoomUserListItemWidget::operator<(const QTreeWidgetItem& item) const
{
    // An entry about to be put in its place is in no list yet: the other's
    // list sorts.
    const QTreeWidget* tree = treeWidget() ? treeWidget() : item.treeWidget();
    const int column = tree ? tree->sortColumn() : kNameColumn;
    // Every row of a room's list is an entry; the test of the type is a
    // comparison of two addresses, a cast that searches would cost more than
    // the rest of the comparison.
    if (typeid(item) != typeid(QRoomUserListItemWidget))
        return QString::compare(m_name, item.text(kNameColumn), Qt::CaseInsensitive) < 0;
    const auto* other = static_cast<const QRoomUserListItemWidget*>(&item);
    const SortKeys& a = m_keys;
    const SortKeys& b = other->m_keys;
    switch (column) {
    case kCountryColumn: return QString::compare(a.countryCode, b.countryCode, Qt::CaseInsensitive) < 0;
    case kNoteColumn: return a.hasNote && !b.hasNote;
    case kFilesColumn: return a.files > b.files;
    case kSpeedColumn: return a.speed > b.speed;
    default: return m_foldedName < other->m_foldedName;
    }
}

QRoomUserListItemWidget::SortKeys QRoomUserListItemWidget::KeysOf(const Item& user)
{
    SortKeys keys;
    if (!user)
        return keys;
    keys.countryCode = user.Get("country_code").toQString();
    keys.hasNote = user.Has("user_note");
    keys.files = RoomUserNumber(user, "shared_file_count");
    keys.speed = RoomUserNumber(user, "average_download_speed");
    return keys;
}

void QRoomUserListItemWidget::SetUpList(QTreeWidget* list)
{
    list->setColumnCount(6);
    list->setHeaderLabels({QString(), QString(), QCoreApplication::translate("RoomForm", "User"), QString(),
                           QCoreApplication::translate("RoomForm", "Files"),
                           QCoreApplication::translate("RoomForm", "K/s")});
    list->headerItem()->setIcon(kNoteColumn, QIcon(QStringLiteral(":/icons/note_icon")));
    const int widths[] = {20, 25, 90, 25, 50, 40};
    for (int i = 0; i < 6; ++i)
        list->setColumnWidth(i, widths[i]);
    list->header()->setStretchLastSection(true);
    // Every entry is one line high: the view then needs no height of each of
    // thousands of rows whenever a user comes or goes.
    list->setUniformRowHeights(true);
    list->sortByColumn(kNameColumn, Qt::AscendingOrder);
}

QString QRoomUserListItemWidget::FilesText(int files)
{
    return FormatThousands(files);
}

QString QRoomUserListItemWidget::SpeedText(int bytesPerSecond)
{
    const double kilobytes = bytesPerSecond / 1024.0;
    return kilobytes != 0 ? QStringLiteral("%1").arg(kilobytes, 0, 'f', 1) : QString();
}

QString QRoomUserListItemWidget::FlagIconPath(const QString& countryCode)
{
    return countryCode.isEmpty()
               ? QStringLiteral(":/icons/cat_icon")
               : QStringLiteral(":/resources/flags/") + countryCode.toLower() + QStringLiteral(".png");
}

QRoomUserListItemWidget* QRoomUserListItemWidget::Create(const Item& user, const Item& room)
{
    // Filled before it joins a list, so the list never sees it half made.
    auto* entry = new QRoomUserListItemWidget(nullptr);
    entry->SetSortKeys(KeysOf(user));
    entry->setText(kNameColumn, user.toQString());
    DataStore& store = DataStore::Instance();
    const bool owner = !store.FirstCommonRelatedOfPair(user, room, "room_owner").IsNull();
    const bool op = !store.FirstCommonRelatedOfPair(user, room, "room_operators").IsNull();
    if (owner || op) {
        QFont font = entry->font(kNameColumn);
        font.setWeight(75);
        if (owner)
            font.setUnderline(true);
        entry->setFont(kNameColumn, font);
    }
    const SortKeys& keys = entry->Keys();
    entry->setIcon(kCountryColumn, RoomUserIcon(FlagIconPath(keys.countryCode)));
    entry->setText(kFilesColumn, FilesText(keys.files));
    entry->setText(kSpeedColumn, SpeedText(keys.speed));
    if (keys.hasNote)
        entry->setIcon(kNoteColumn, RoomUserIcon(QStringLiteral(":/icons/note_icon")));
    return entry;
}
