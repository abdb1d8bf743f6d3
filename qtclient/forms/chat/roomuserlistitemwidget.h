// QRoomUserListItemWidget: one user in a room tab's user list. Its behaviour
// of its own is the sort order, by the user's values in the store rather than
// the cells. A room holds thousands of users and a sort compares each entry
// many times, so the entry keeps the values the order reads (its sort keys),
// which the room tab renews whenever the store reports a change of them;
// a comparison never looks anything up.
#pragma once

#include "qtclient/forms/chat/foldedname.h"

#include <QHash>
#include <QIcon>
#include <QString>
#include <QTreeWidgetItem>

class Item;

// The icons the room lists' entries show, one per picture: an icon made from
// a file reads the file, and a room of thousands of users shows a few dozen
// flags. A flag's path is made of the country code the server sends, so only
// the pictures the program holds are kept: any other path gives an empty icon
// and no entry.
class RoomUserIcons {
public:
    QIcon Icon(const QString& path);
    int Size() const { return m_icons.size(); }

private:
    QHash<QString, QIcon> m_icons;
};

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

    // The user's values the order reads, as the store has them.
    struct SortKeys {
        QString countryCode;
        bool hasNote = false;
        int files = 0;
        int speed = 0;
        bool operator==(const SortKeys& o) const
        {
            return countryCode == o.countryCode && hasNote == o.hasNote && files == o.files && speed == o.speed;
        }
    };

    explicit QRoomUserListItemWidget(QTreeWidget* parent);
    bool operator<(const QTreeWidgetItem& other) const override;
    // Keeps the name the order compares in step with the name cell.
    void setData(int column, int role, const QVariant& value) override;

    // The user's current values; the entry is not moved (the next sort of
    // the list uses them), and its cells keep what they show.
    void SetSortKeys(const SortKeys& keys) { m_keys = keys; }
    const SortKeys& Keys() const { return m_keys; }
    const QString& Name() const { return m_name; }
    // The store's values of the user.
    static SortKeys KeysOf(const Item& user);

    // Sets up the user list's six columns, widths and first sort.
    static void SetUpList(QTreeWidget* list);
    // A new entry for the user in the room, filled from the store; not yet in
    // a list.
    static QRoomUserListItemWidget* Create(const Item& user, const Item& room);
    // The cells' texts for the values the server reported.
    static QString FilesText(int files);
    static QString SpeedText(int bytesPerSecond);
    static QString FlagIconPath(const QString& countryCode);

private:
    QString m_name;
    FoldedName m_foldedName;
    SortKeys m_keys;
};
