// QRoomUserListItemWidget: one user in a room tab's user list. Its only
// behaviour of its own is the sort order, which reads the users' current
// values from the store rather than the cells.
#pragma once

#include <QTreeWidgetItem>

class Item;

class QRoomUserListItemWidget : public QTreeWidgetItem {
public:
    enum Column {
        kNoneColumn = 0,
        kCountryColumn = 1,
        kNameColumn = 2,
        kNoteColumn = 3,
        kFilesColumn = 4,
        kSpeedColumn = 5
    };

    explicit QRoomUserListItemWidget(QTreeWidget* parent);
    bool operator<(const QTreeWidgetItem& other) const override;

    // Sets up the user list's six columns, widths and first sort.
    static void SetUpList(QTreeWidget* list);
    // A new entry for the user in the room, filled from the store.
    static QRoomUserListItemWidget* Create(QTreeWidget* list, const Item& user, const Item& room);
    // The cells' texts for the values the server reported.
    static QString FilesText(int files);
    static QString SpeedText(int bytesPerSecond);
    static QString FlagIconPath(const QString& countryCode);
};
