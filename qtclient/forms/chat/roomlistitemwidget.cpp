#include "qtclient/forms/chat/roomlistitemwidget.h"

#include <typeinfo>

QRoomListItemWidget::QRoomListItemWidget(QTreeWidget* parent) : QTreeWidgetItem(parent)
{
    // A room has no rows under it: the list's layout then looks for none.
    setFlags(flags() | Qt::ItemNeverHasChildren);
}

void QRoomListItemWidget::setData(int column, int role, const QVariant& value)
{
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (column == 0) {
            m_name = value.toString();
            m_foldedName = FoldedName(m_name);
        } else if (column == 1)
            m_count = value.toString().toInt(); // an empty or other text reads as 0
    }
    QTreeWidgetItem::setData(column, role, value);
}

void QRoomListItemWidget::SetStanding(Standing standing)
{
    if (standing == m_standing)
        return;
    m_standing = standing;
    // A sorting list puts a changed row back in order, by comparisons with
    // its neighbours only.
    emitDataChanged();
}

bool QRoomListItemWidget::operator<(const QTreeWidgetItem& item) const
{
    // An entry about to be put in its place is in no list yet: the other's
    // list sorts.
    const QTreeWidget* tree = treeWidget() ? treeWidget() : item.treeWidget();
    const int column = tree ? tree->sortColumn() : 0;
    // Every row of the room list is one of these: the test of the type is a
    // comparison of two addresses.
    if (typeid(item) != typeid(QRoomListItemWidget)) {
        if (column != 0)
            return m_count < item.text(1).toInt();
        return QString::compare(m_name, item.text(0), Qt::CaseInsensitive) < 0;
    }
    const auto* other = static_cast<const QRoomListItemWidget*>(&item);
    if (column != 0)
        return m_count < other->m_count;
    if (m_standing != other->m_standing)
        return m_standing < other->m_standing;
    return m_foldedName < other->m_foldedName;
}
