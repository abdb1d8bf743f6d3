#include "qtclient/forms/chat/roomuserlistitemwidget.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/type.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QIcon>

namespace {

Item UserNamed(const QString& name)
{
    Type* users = DataStore::Instance().FindType("user");
    return users ? users->FindItem(name) : Item();
}

int Number(const Item& user, const char* attribute)
{
    return user ? user.Get(attribute).toQString().toInt() : 0;
}

} // namespace

QRoomUserListItemWidget::QRoomUserListItemWidget(QTreeWidget* parent) : QTreeWidgetItem(parent) {}

bool QRoomUserListItemWidget::operator<(const QTreeWidgetItem& other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : kNameColumn;
    const Item a = UserNamed(text(kNameColumn));
    const Item b = UserNamed(other.text(kNameColumn));
    switch (column) {
    case kCountryColumn:
        return QString::compare(a ? a.Get("country_code").toQString() : QString(),
                                b ? b.Get("country_code").toQString() : QString(), Qt::CaseInsensitive) < 0;
    case kNoteColumn: return (a && a.Has("user_note")) && !(b && b.Has("user_note"));
    case kFilesColumn: return Number(a, "shared_file_count") > Number(b, "shared_file_count");
    case kSpeedColumn: return Number(a, "average_download_speed") > Number(b, "average_download_speed");
    default: return QString::compare(text(kNameColumn), other.text(kNameColumn), Qt::CaseInsensitive) < 0;
    }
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

QRoomUserListItemWidget* QRoomUserListItemWidget::Create(QTreeWidget* list, const Item& user, const Item& room)
{
    // Sorting while the entry is filled would move it under our hands.
    const bool sorting = list->isSortingEnabled();
    list->setSortingEnabled(false);
    auto* entry = new QRoomUserListItemWidget(list);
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
    entry->setIcon(kCountryColumn, QIcon(FlagIconPath(user.Get("country_code").toQString())));
    entry->setText(kFilesColumn, FilesText(Number(user, "shared_file_count")));
    entry->setText(kSpeedColumn, SpeedText(Number(user, "average_download_speed")));
    if (user.Has("user_note"))
        entry->setIcon(kNoteColumn, QIcon(QStringLiteral(":/icons/note_icon")));
    list->setSortingEnabled(sorting);
    return entry;
}
