// QRoomListItemWidget: one row of the room list. It sorts the local user's
// owned, operated and member rooms to the top and the user counts as numbers.
// The network lists tens of thousands of rooms, so a row keeps what its order
// reads (the name and count of its cells, and its room's standing, which the
// rooms window sets as the store changes it); a comparison looks nothing up.
#pragma once

#include "qtclient/forms/chat/foldedname.h"

#include <QString>
#include <QTreeWidgetItem>

class QRoomListItemWidget : public QTreeWidgetItem {
public:
    // The local user's standing in the room, in the order of the list.
    enum Standing { kOwned = 0, kOperated = 1, kMember = 2, kOther = 3 };

    explicit QRoomListItemWidget(QTreeWidget* parent);
    bool operator<(const QTreeWidgetItem& other) const override;
    // Keeps the name and count the order compares in step with the cells.
    void setData(int column, int role, const QVariant& value) override;

    Standing GetStanding() const { return m_standing; }
    // A new standing moves the row to its place when the list is sorted by
    // name.
    void SetStanding(Standing standing);

private:
    QString m_name;
    FoldedName m_foldedName;
    int m_count = 0;
    Standing m_standing = kOther;
};
