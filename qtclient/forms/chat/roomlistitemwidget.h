// QRoomListItemWidget: one row of the room list. It sorts the local user's
// owned, operated and member rooms to the top and the user counts as numbers.
#pragma once

#include <QTreeWidgetItem>

class QRoomListItemWidget : public QTreeWidgetItem {
public:
    explicit QRoomListItemWidget(QTreeWidget* parent);
    bool operator<(const QTreeWidgetItem& other) const override;
};
