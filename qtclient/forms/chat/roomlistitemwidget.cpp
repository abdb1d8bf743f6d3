#include "qtclient/forms/chat/roomlistitemwidget.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/type.h"

namespace {

// 0 owned, 1 operated, 2 member, 3 any other room.
int Standing(const QString& name)
{
    Type* rooms = DataStore::Instance().FindType("room");
    const Item room = rooms ? rooms->FindItem(name) : Item();
    if (!room)
        return 3;
    if (room.Has("is_owner"))
        return 0;
    if (room.Has("is_operator"))
        return 1;
    if (room.Has("is_member"))
        return 2;
    return 3;
}

} // namespace

QRoomListItemWidget::QRoomListItemWidget(QTreeWidget* parent) : QTreeWidgetItem(parent) {}

bool QRoomListItemWidget::operator<(const QTreeWidgetItem& other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column != 0)
        return text(1).toInt() < other.text(1).toInt();
    const int mine = Standing(text(0));
    const int theirs = Standing(other.text(0));
    if (mine != theirs)
        return mine < theirs;
    return QString::compare(text(0), other.text(0), Qt::CaseInsensitive) < 0;
}
