// The user list window: its rows follow the store (order, icons, files,
// speed, groups, notes), the user info tabs, and the picture checks behind
// them.
#include "userstestsupport.h"

#include "qtclient/forms/users/userinfoform.h"
#include "qtclient/forms/users/userinforeply.h"
#include "qtclient/forms/users/userlistform.h"
#include "qtclient/forms/users/userlistimport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTreeWidget>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

using namespace userstest;

namespace {

class UserListFormTest : public UsersFixture {
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        // Parentless, so the base TearDown deletes it among the top-level windows, before the
        // store it reads is torn down.
        m_form = new UserListForm();
        m_form->RegisterUserOnlineAlerts();
    }
    // Reads each top-level row, in shown order, as its name, a colon and its accessible
    // description, e.g. "carl:online"; a row with no description gives "gus:".
    static QStringList Names(QTreeWidget* tree)
    {
        QStringList names;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names.append(tree->topLevelItem(i)->text(0) + QLatin1Char(':') +
                         tree->topLevelItem(i)->data(0, Qt::AccessibleDescriptionRole).toString());
        return names;
    }
    // Names in no order, of mixed case.
    static QStringList ShuffledMembers(int count)
    {
        QStringList names;
        std::mt19937 random(9);
        for (int i = 0; i < count; ++i) {
            QString name = QStringLiteral("u%1_%2").arg(random() % 100000).arg(i);
            names.append(random() % 2 ? name.toUpper() : name);
        }
        return names;
    }
    // Offline members in the user list's order.
    static QStringList Offline(QStringList names)
    {
        std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        for (QString& name : names)
            name += QStringLiteral(":offline");
        return names;
    }
    // Returns the first exact match in column 0, or null when no row has that name, since
    // QList::value yields a default pointer past the end.
    QTreeWidgetItem* RowOf(const QString& user) const
    {
        const QList<QTreeWidgetItem*> rows = m_form->userList()->findItems(user, Qt::MatchExactly);
        return rows.value(0);
    }
    UserListForm* m_form = nullptr;
};

// A solid red image encoded in memory as PNG; only its dimensions matter to the picture checks.
QByteArray Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Bitwise CRC-32 as PNG chunks use it: all-ones start and final inversion, reflected polynomial
// 0xedb88320.
quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// A small PNG whose header announces other dimensions (checksum mended).
QByteArray PngAnnouncing(quint32 width, quint32 height)
{
    // In a PNG the 8-byte signature is followed by the IHDR chunk: length at 8, type at 12, width
    // at 16, height at 20, 13 data bytes ending at 29, then the chunk's CRC.
    QByteArray png = Png(4, 4);
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    // The CRC covers type plus data, 4 + 13 = 17 bytes from offset 12; rewriting it means a
    // decoder reads the announced size instead of rejecting the chunk.
    qToBigEndian(Crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

// Walks every fragment of every block and returns the size of the first image resource; an empty
// QSize means no picture is shown.
QSize ShownImageSize(QTextBrowser* browser)
{
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                const QVariant image =
                    browser->document()->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
                return image.value<QImage>().size();
            }
        }
    return QSize();
}

} // namespace

TEST_F(UserListFormTest, MembersAreOrderedOnlineFirstThenByNameIgnoringCase)
{
    for (const char* name : {"bob", "Alice", "carl"})
        User(name).Ensure("in_user_list");
    // Carl is online before the data loads: he sorts first although, per the message below, his
    // row still shows offline.
    SetOnline("carl", true);
    m_form->OnDataLoaded();
    EXPECT_EQ(Names(m_form->userList()), QStringList({"carl:offline", "Alice:offline", "bob:offline"}))
        << "the stored members load offline, in order of the online state the store has";
    // Going offline and online again brings the change to carl's row.
    SetOnline("carl", false);
    SetOnline("carl", true);
    EXPECT_EQ(Names(m_form->userList()), QStringList({"carl:online", "Alice:offline", "bob:offline"}));
    SetOnline("bob", true);
    EXPECT_EQ(Names(m_form->userList()), QStringList({"bob:online", "carl:online", "Alice:offline"}));
    User("dave").Ensure("in_user_list");
    // Carl joins the offline rows at his case-insensitive place between Alice and dave.
    SetOnline("carl", false);
    EXPECT_EQ(Names(m_form->userList()), QStringList({"bob:online", "Alice:offline", "carl:offline", "dave:offline"}));
    // Leaving the user list removes the row entirely.
    User("Alice").ClearRelated("in_user_list");
    EXPECT_EQ(Names(m_form->userList()), QStringList({"bob:online", "carl:offline", "dave:offline"}));

    // Each row's node carries the row's whole 64-bit address.
    for (const char* name : {"bob", "carl", "dave"}) {
        QTreeWidgetItem* row = m_form->userList()->findItems(name, Qt::MatchExactly).value(0);
        ASSERT_NE(row, nullptr) << name;
        // The stored number is compared as a full 64-bit value, so a pointer above 32 bits must
        // survive intact.
        EXPECT_EQ(User(name).Get("user_list_node").toULongLong(), quint64(reinterpret_cast<quintptr>(row))) << name;
    }
}

// An import brings thousands of members one store change after the other:
// the list takes them all and sorts once.
TEST_F(UserListFormTest, ImportedMembersAreSortedOnceAndOnlineChangesMoveOneRow)
{
    // Zed is online before the import, so he must stay at the top above every imported name.
    User("Zed").Ensure("in_user_list");
    m_form->OnDataLoaded();
    SetOnline("Zed", true);
    // Each layoutChanged on the model counts as one sort of the list.
    QSignalSpy sorts(m_form->userList()->model(), &QAbstractItemModel::layoutChanged);

    const QStringList names = ShuffledMembers(2000);
    // The classic file layout: little-endian u32 count, then per name a u32 length and its bytes;
    // the names are ASCII, so Latin-1 keeps them exact.
    QByteArray file(4, '\0');
    qToLittleEndian(quint32(names.size()), file.data());
    for (const QString& name : names) {
        char length[4];
        qToLittleEndian(quint32(name.size()), length);
        file += QByteArray(length, 4) + name.toLatin1();
    }
    QTemporaryDir dir;
    QFile hotlist(dir.filePath("hotlist.cfg"));
    ASSERT_TRUE(hotlist.open(QIODevice::WriteOnly));
    hotlist.write(file);
    hotlist.close();
    ASSERT_TRUE(ImportUserList(hotlist.fileName()));
    // Zed online, then all 2000 imported names offline in case-insensitive order.
    EXPECT_EQ(Names(m_form->userList()).join(' ').toStdString(),
              (QStringList({"Zed:online"}) + Offline(names)).join(' ').toStdString());
    EXPECT_EQ(sorts.count(), 1) << "one sort for the whole import";

    // Members coming online or going offline, and a new member: each row
    // moves to its place, the rest stay where they are.
    SetOnline(names.at(7), true);
    SetOnline("Zed", false);
    User("aaa").Ensure("in_user_list");
    QStringList expected = QStringList({names.at(7) + ":online"}) + Offline(QStringList(names) << "Zed"
                                                                                               << "aaa");
    expected.removeOne(names.at(7) + ":offline");
    EXPECT_EQ(Names(m_form->userList()).join(' ').toStdString(), expected.join(' ').toStdString());
    // Still the single sort from the import: single moves must not emit layoutChanged.
    EXPECT_EQ(sorts.count(), 1) << "no sort of the list for one member";
}

// A member's change of state or statistics touches his own row and no
// other; every row shows one of the window's two state icons rather than an
// icon made (its file looked up and read again) for each change.
TEST_F(UserListFormTest, StateAndStatisticsChangesTouchOnlyTheirOwnRow)
{
    for (const char* name : {"ann", "bob", "cat"})
        User(name).Ensure("in_user_list");
    m_form->OnDataLoaded();
    QAbstractItemModel* model = m_form->userList()->model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy sorted(model, &QAbstractItemModel::layoutChanged);
    DataStore& store = DataStore::Instance();
    // Each change, the row it shows in, and the rows it may move (at most
    // its own).
    const struct {
        const char* user;
        std::function<void()> apply;
        int row;
        int moves;
    } cases[] = {
        {"ann", [] { SetOnline("ann", true); }, 0, 1},
        {"bob", [&] { User("bob").Relate(store.GetType("shared_file_count").GetItem("4321")); }, 1, 0},
        {"bob", [&] { User("bob").Relate(store.GetType("average_download_speed").GetItem("2048")); }, 1, 0},
        {"bob", [&] { User("bob").Relate(store.GetType("shared_file_count").GetItem("4321")); }, 1, 0},
        {"ann", [] { User("ann").Relate(DataStore::Instance().GetType("is_away").FirstItem()); }, 0, 0},
        {"cat", [] { SetOnline("cat", true); }, 1, 1},
        {"ann", [] { SetOnline("ann", false); }, 1, 1},
    };
    for (const auto& change : cases) {
        changed.clear();
        removed.clear();
        change.apply();
        // Places the deferred rows as the stretch's timer would, so each case starts settled.
        m_form->PlaceChangedRows();
        QTreeWidgetItem* row = RowOf(change.user);
        ASSERT_NE(row, nullptr) << change.user;
        EXPECT_EQ(m_form->userList()->indexOfTopLevelItem(row), change.row) << change.user;
        // Every dataChanged must span one row, and its index's internal pointer must be this
        // user's item.
        for (const QList<QVariant>& signal : changed) {
            const auto from = signal.at(0).toModelIndex();
            const auto to = signal.at(1).toModelIndex();
            EXPECT_TRUE(from.row() == to.row() && static_cast<QTreeWidgetItem*>(from.internalPointer()) == row)
                << change.user << ": another row changed too";
        }
        // A move is seen as a row removed and inserted again, so removals bound the moves.
        EXPECT_LE(removed.count(), change.moves) << change.user;
    }
    EXPECT_EQ(sorted.count(), 0) << "no sort of the list for one member's change";
    // 4321 files show with a group separator; 2048 shows as 2.0, i.e. divided by 1024 with one
    // decimal.
    EXPECT_EQ(RowOf("bob")->text(1), "4,321");
    EXPECT_EQ(RowOf("bob")->text(2), "2.0");

    // One online icon and one offline icon for every row.
    SetOnline("bob", true);
    m_form->PlaceChangedRows();
    // Equal cache keys mean both rows hold the same icon data, not copies made per change.
    EXPECT_EQ(RowOf("bob")->icon(0).cacheKey(), RowOf("cat")->icon(0).cacheKey());
    SetOnline("bob", false);
    SetOnline("cat", false);
    m_form->PlaceChangedRows();
    EXPECT_EQ(RowOf("bob")->icon(0).cacheKey(), RowOf("cat")->icon(0).cacheKey());
    EXPECT_EQ(RowOf("ann")->icon(0).cacheKey(), RowOf("cat")->icon(0).cacheKey());
}

// Many members changing at once, as when the answers the server sends for
// every member after a log-in arrive in one read: a few rows move at once,
// the rest wait for the end of the stretch and go to their places together,
// with one sort when there are many of them. The selection stays with its
// row.
TEST_F(UserListFormTest, ManyChangesAtOnceArePlacedInOnePass)
{
    const QStringList names = ShuffledMembers(400);
    for (const QString& name : names)
        User(name).Ensure("in_user_list");
    m_form->OnDataLoaded();
    // A row that moves at the end of each stretch.
    QTreeWidgetItem* selected = RowOf(names.at(UserListForm::kRowMovesAtOnce + 4));
    selected->setSelected(true);
    const struct {
        int changes;
        int sorts;
    } cases[] = {
        {UserListForm::kRowMovesAtOnce + 5, 0}, // the last five moved one at a time at the stretch's end
        {300, 1},
    };
    QAbstractItemModel* model = m_form->userList()->model();
    for (const auto& burst : cases) {
        QSignalSpy sorted(model, &QAbstractItemModel::layoutChanged);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        // Every member offline, then the first of them online.
        for (const QString& name : names)
            SetOnline(name, false);
        m_form->PlaceChangedRows();
        sorted.clear();
        inserted.clear();
        for (int i = 0; i < burst.changes; ++i)
            SetOnline(names.at(i), true);
        // Only immediate moves insert rows during the burst, at most kRowMovesAtOnce of them.
        EXPECT_LE(inserted.count(), UserListForm::kRowMovesAtOnce) << burst.changes << " changes";
        EXPECT_EQ(sorted.count(), 0) << "nothing sorted before the stretch ends";
        // Rows are still waiting for their places until the stretch ends.
        EXPECT_FALSE(m_form->RowsInPlace());
        // The end of the stretch, as its timer calls it.
        m_form->PlaceChangedRows();
        EXPECT_TRUE(m_form->RowsInPlace());
        EXPECT_EQ(sorted.count(), burst.sorts) << burst.changes << " changes";

        QStringList online = names.mid(0, burst.changes);
        QStringList expected;
        for (const QString& name : Offline(online))
            expected.append(QString(name).replace(QStringLiteral(":offline"), QStringLiteral(":online")));
        expected += Offline(names.mid(burst.changes));
        EXPECT_EQ(Names(m_form->userList()).join(' ').toStdString(), expected.join(' ').toStdString())
            << burst.changes << " changes";
        EXPECT_TRUE(selected->isSelected());
        // Exactly one row remains selected after the moves and any sort.
        EXPECT_EQ(m_form->userList()->selectedItems().size(), 1);
    }
}

// Members coming online and going offline at random, some stretches ending
// after a few changes and some after many: whenever a stretch ends, the list
// is what a sort of every row gives.
TEST_F(UserListFormTest, RowsStandInOrderWheneverAStretchEnds)
{
    const QStringList names = ShuffledMembers(300);
    for (const QString& name : names)
        User(name).Ensure("in_user_list");
    m_form->OnDataLoaded();
    // Fixed seed: one stretch in three makes up to 199 toggles, the others up to 11, so both the
    // one-at-a-time and the sorting paths run.
    std::mt19937 random(5);
    std::map<QString, bool> online;
    for (int stretch = 0; stretch < 40; ++stretch) {
        const int changes = int(random() % 3 == 0 ? random() % 200 : random() % 12);
        for (int i = 0; i < changes; ++i) {
            const QString& name = names.at(int(random() % names.size()));
            // A missing name reads as offline, so the first toggle sets it online; a name can flip
            // several times in one stretch.
            online[name] = !online[name];
            SetOnline(name, online[name]);
        }
        m_form->PlaceChangedRows();
        QStringList up, down;
        for (const QString& name : names)
            (online[name] ? up : down).append(name);
        QStringList expected;
        for (const QString& name : Offline(up))
            expected.append(QString(name).replace(QStringLiteral(":offline"), QStringLiteral(":online")));
        expected += Offline(down);
        // ASSERT stops at the first stretch whose rows differ from a full sort.
        ASSERT_EQ(Names(m_form->userList()).join(' ').toStdString(), expected.join(' ').toStdString())
            << "stretch " << stretch << " of " << changes << " changes";
    }
}

// The order compares what the rows keep of their users: it holds even while
// the store knows nobody.
TEST_F(UserListFormTest, MemberOrderReadsTheRowsNotTheStore)
{
    for (const char* name : {"bob", "Alice", "carl"})
        User(name).Ensure("in_user_list");
    m_form->OnDataLoaded();
    SetOnline("carl", true);
    const QStringList expected = {"carl:online", "Alice:offline", "bob:offline"};
    ASSERT_EQ(Names(m_form->userList()), expected);

    // A second store with only the user type and its is_online relation stands in while the rows
    // are sorted.
    ScopedDataStore empty;
    empty.CreateType("user", TypeKind::Entity, true).Relate(empty.CreateType("is_online", TypeKind::Value, true), 1, 0);
    // Sorting descending and back to ascending forces a full comparison of every row.
    m_form->userList()->sortByColumn(0, Qt::DescendingOrder);
    m_form->userList()->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(Names(m_form->userList()), expected);
}

TEST_F(UserListFormTest, ColumnsShowFilesSpeedGroupsAndNotes)
{
    m_form->OnDataLoaded();
    DataStore& store = DataStore::Instance();
    const Item eve = User("eve");
    eve.Relate(store.GetType("shared_file_count").GetItem("1234567"));
    eve.Relate(store.GetType("average_download_speed").GetItem("1536"));
    eve.Ensure("in_user_list");
    QTreeWidgetItem* row = RowOf("eve");
    ASSERT_NE(row, nullptr);
    // 1234567 files show as "1,234,567"; 1536 shows as 1.5, i.e. 1536 / 1024.
    EXPECT_EQ(row->text(1), "1,234,567");
    EXPECT_EQ(row->text(2), "1.5");
    eve.Relate(store.GetType("shared_file_count").GetItem("0"));
    eve.Relate(store.GetType("average_download_speed").GetItem("0"));
    // A count of zero blanks the files column.
    EXPECT_EQ(row->text(1), "");
    EXPECT_EQ(row->text(2), "1.5") << "a speed of 0 leaves the column as it was";

    // Groups hang off the member's in_user_list entry, not off the user.
    eve.Get("in_user_list").Relate(Group("work"));
    eve.Get("in_user_list").Relate(Group("Zoo"));
    eve.Get("in_user_list").Relate(Group("amigos"));
    // "Zoo" before "amigos": group names sort with upper case first.
    EXPECT_EQ(row->text(3), "Zoo, amigos, work");
    eve.Get("in_user_list").Unrelate(Group("Zoo"));
    EXPECT_EQ(row->text(3), "amigos, work");

    eve.Relate(store.GetType("unshared").FirstItem());
    eve.Relate(store.GetType("user_note").GetItem("first line\nsecond line"));
    // A note of several lines shows its first line followed by " ...", while the unshared list
    // keeps the whole note.
    EXPECT_EQ(row->text(4), "first line ...");
    QTreeWidgetItem* unshared = m_form->unsharedList()->topLevelItem(0);
    ASSERT_NE(unshared, nullptr);
    EXPECT_EQ(unshared->text(1), "first line\nsecond line");
    eve.Relate(store.GetType("user_note").GetItem("only line"));
    EXPECT_EQ(row->text(4), "only line");
    eve.ClearRelated("user_note");
    EXPECT_EQ(row->text(4), "");
    EXPECT_TRUE(row->icon(4).isNull());
    EXPECT_EQ(unshared->text(1), "");
    // The first line is trimmed of surrounding spaces.
    EXPECT_EQ(UserListForm::NoteFirstLine("  one line  "), "one line");
    eve.ClearRelated("unshared");
    // Clearing "unshared" removes the user's row from the unshared list.
    EXPECT_EQ(m_form->unsharedList()->topLevelItemCount(), 0);
}

TEST_F(UserListFormTest, AlertRowsFollowTheOnlineStateAndIgnoredUsersGetRows)
{
    m_form->OnDataLoaded();
    DataStore& store = DataStore::Instance();
    SetOnline("fay", true);
    User("fay").Relate(store.GetType("user_online_alert").FirstItem());
    // The alert row shows the user's current online state and follows its changes.
    EXPECT_EQ(Names(m_form->onlineAlertList()), QStringList({"fay:online"}));
    SetOnline("fay", false);
    EXPECT_EQ(Names(m_form->onlineAlertList()), QStringList({"fay:offline"}));
    User("fay").ClearRelated("user_online_alert");
    EXPECT_EQ(m_form->onlineAlertList()->topLevelItemCount(), 0);
    User("gus").Relate(store.GetType("is_ignored").FirstItem());
    // An ignored user gets a row with an empty description.
    EXPECT_EQ(Names(m_form->ignoredList()), QStringList({"gus:"}));
}

TEST_F(UserListFormTest, UserInfoTabsAreMadeOnceAndAgainAfterClosing)
{
    m_form->OnDataLoaded();
    UserInfoForm* first = m_form->ShowUserInfo("hal");
    // A second request for the same user returns the open form and adds no tab.
    EXPECT_EQ(m_form->ShowUserInfo("hal"), first);
    EXPECT_EQ(m_form->userInfoTabs()->count(), 1);
    EXPECT_EQ(m_form->userInfoTabs()->tabText(0), "hal");
    EXPECT_EQ(first->infoText()->toPlainText(), "Requesting...");
    m_form->OnUserInfoTabCloseRequested(0);
    EXPECT_EQ(m_form->userInfoTabs()->count(), 0);
    // After closing, a new form is made in a new tab.
    UserInfoForm* second = m_form->ShowUserInfo("hal");
    EXPECT_EQ(m_form->userInfoTabs()->count(), 1);
    EXPECT_EQ(m_form->userInfoTabs()->widget(0), second);
    m_form->ShowUserInfo("salt&pepper");
    // QTabWidget reads a single ampersand as a shortcut marker, so the name's ampersand is
    // doubled.
    EXPECT_EQ(m_form->userInfoTabs()->tabText(1), "salt&&pepper") << "shown as \"salt&pepper\", no shortcut";
}

TEST_F(UserListFormTest, InfoViewShowsTheAnswerWithItsPictureCheckedFirst)
{
    UserInfoForm view;
    view.RequestInfo("ivy");
    QByteArray wide = Png(1600, 400);
    // An answer for another user leaves the pending view untouched.
    view.OnUserInfoReceived("someone else", "not mine", false, nullptr, 0, 9, 9, true);
    EXPECT_EQ(view.infoText()->toPlainText(), "Requesting...");
    // Arguments after the user: description, whether a picture is present, its bytes and size,
    // upload slots, queued uploads, free to upload.
    view.OnUserInfoReceived("ivy", "<b>bold</b>\r\nsecond", true, wide.data(), wide.size(), 2, 3, false);
    EXPECT_EQ(view.findChild<QLineEdit*>("uploadSlotsEdit")->text(), "2");
    EXPECT_EQ(view.findChild<QLineEdit*>("queuedUploadsEdit")->text(), "3");
    EXPECT_EQ(view.findChild<QLineEdit*>("freeToUploadEdit")->text(), "No");
    // The 1600x400 picture is shown at 800x200, keeping its 4:1 ratio, while the 300x300 one below
    // stays unscaled.
    EXPECT_EQ(ShownImageSize(view.infoText()), QSize(800, 200));
    // Markup shows literally and the CRLF becomes a single newline.
    EXPECT_TRUE(view.infoText()->toPlainText().contains("<b>bold</b>\nsecond")) << "another user's markup is text";
    view.OnConnectionToUserFailed("ivy", "P");
    EXPECT_TRUE(view.infoText()->toPlainText().contains("bold")) << "a failure after the answer changes nothing";

    struct Case {
        const char* name;
        QByteArray picture;
        const char* description;
        QSize shown;
        const char* text;
    } cases[] = {
        {"small picture unscaled", Png(300, 300), "", QSize(300, 300), "\xef\xbf\xbc\n"},
        {"broken picture, no description", QByteArray("not an image"), "", QSize(), ""},
        {"header announcing a huge image", PngAnnouncing(100000, 100000), "me", QSize(), "me"},
        {"too many bytes", QByteArray(kMaxUserPictureBytes + 1, 'x'), "big", QSize(), "big"},
        {"no picture, no description", QByteArray(), "", QSize(), "No user info."},
    };
    // The same view receives each case in turn, so every answer replaces what the previous one
    // showed.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.OnUserInfoReceived("ivy", c.description, !c.picture.isEmpty(), c.picture.data(), c.picture.size(), 1, 0,
                                true);
        EXPECT_EQ(ShownImageSize(view.infoText()), c.shown);
        EXPECT_EQ(view.infoText()->toPlainText(), QString::fromUtf8(c.text));
    }

    UserInfoForm failing;
    failing.RequestInfo("jo");
    // The "F" failure leaves the request pending; only the "P" failure below shows the connection
    // message.
    failing.OnConnectionToUserFailed("jo", "F");
    EXPECT_EQ(failing.infoText()->toPlainText(), "Requesting...");
    failing.OnConnectionToUserFailed("jo", "P");
    EXPECT_EQ(failing.infoText()->toPlainText(), "A connection could not be successfully formed to the user.");
}
