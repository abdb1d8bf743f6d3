/*
 * Tests for the chat room forms and the private message list, run against a store whose types
 * SetUp declares: users, rooms, their flags and values, owner and operator links, notes and chat
 * log forms. Each test creates or relates items through m_store, then checks how RoomsForm,
 * RoomForm or MessageListForm follow those changes. The helpers Enter, Column, Users,
 * SortedIgnoringCase and ShuffledNames build members and read back the rows. Some tests open a
 * ScopedDataStore to show that sorting reads the rows and not the store. Others flush posted
 * deferred deletions before they count tabs, or call History().ShowPending() before they read the
 * chat view.
 */
#include "qtclient/app/privatemessagestore.h"
#include "qtclient/forms/chat/messagelistform.h"
#include "qtclient/forms/chat/roomform.h"
#include "qtclient/forms/chat/roomsform.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/uikit/tabwidget.h"
#include "qtclient/uikit/textbrowser.h"

#include "chattestsupport.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

namespace {

// The room and user items as the server connection keeps them.
class RoomFormsTest : public chattest::ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        // Every type is created through this one lambda, so all of them share the same kind of
        // creation call.
        auto make = [this](const char* name, TypeKind kind) -> Type& { return m_store.CreateType(name, kind, true); };
        Type& user = make("user", TypeKind::Entity);
        Type& room = make("room", TypeKind::Entity);
        // The room-to-user relation is the membership that Enter adds and that Unrelate or
        // ClearRelated("user") removes.
        room.Relate(user, 1, 1);
        for (const char* flag : {"in_room", "is_owner", "is_operator", "is_member", "room_autojoin", "user_count"})
            room.Relate(make(flag, TypeKind::Value), 1, 0);
        for (const char* value : {"country_code", "shared_file_count", "average_download_speed", "is_online"})
            user.Relate(make(value, TypeKind::Value), 1, 0);
        user.Relate(make("user_note", TypeKind::Link), 1, 0);
        Type& owner = make("room_owner", TypeKind::Link);
        Type& operators = make("room_operators", TypeKind::Link);
        room.Relate(owner, 0, 0);
        room.Relate(operators, 0, 0);
        owner.Relate(user, 1, 0);
        operators.Relate(user, 1, 1);
        // filter_word is declared as a type only and is related to nothing here.
        make("filter_word", TypeKind::Entity);
        user.Relate(make("user_chat_widget", TypeKind::Entity), 0, 0);
        // The stored private messages, as the client keeps them.
        m_saver = std::make_unique<DataSaver>(1);
        // Only the message list test uses this store. The test builds the list form on it twice to
        // show that rows are rebuilt from saved records.
        m_messages = std::make_unique<PrivateMessageStore>();
        Type& log = make("chat_log_form", TypeKind::Entity);
        user.Relate(log, 0, 0);
        room.Relate(log, 0, 0);
    }
    void TearDown() override
    {
        // Both are released in reverse order of creation, and before the base class teardown runs.
        m_messages.reset();
        m_saver.reset();
        ChatStoreTest::TearDown();
    }

    // Makes a user a member of a room and gives the user a country, speed and file count. For
    // example, Enter("a&b", "zed", "1234567") uses the default speed 1536, which the tab shows as
    // "1.5", and shows the file count as "1,234,567".
    void Enter(const QString& room, const QString& user, const QString& files, const QString& country = "DE",
               const QString& speed = "1536")
    {
        const Item roomItem = m_store["room"][room];
        const Item userItem = m_store["user"][user];
        roomItem.Relate(userItem);
        userItem.Relate(m_store["country_code"][country]);
        userItem.Relate(m_store["average_download_speed"][speed]);
        userItem.Relate(m_store["shared_file_count"][files]);
    }
    // Returns the texts of one column in display order, so comparing two lists also checks how the
    // widget sorted them.
    static QStringList Column(QTreeWidget* list, int column)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts.append(list->topLevelItem(i)->text(column));
        return texts;
    }
    static QStringList SortedIgnoringCase(QStringList names)
    {
        // A stable sort keeps equal names in their input order. The comparison ignores case, so
        // "amy" comes before "Cat", which comes before "zed".
        std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        return names;
    }
    // Names in no order, of mixed case.
    static QStringList ShuffledNames(int count, const char* prefix)
    {
        QStringList names;
        // The fixed seed gives the same names on every run. The index appended at the end keeps
        // each name apart from the others.
        std::mt19937 random(5);
        for (int i = 0; i < count; ++i) {
            QString name = QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(random() % 1000000);
            if (random() % 2)
                name = name.toUpper();
            names.append(name + QString::number(i));
        }
        return names;
    }

    // Column 2 holds the user name in a room tab's user list.
    QStringList Users(RoomForm& tab)
    {
        QStringList names;
        for (int i = 0; i < tab.UserList()->topLevelItemCount(); ++i)
            names.append(tab.UserList()->topLevelItem(i)->text(2));
        return names;
    }

    std::unique_ptr<DataSaver> m_saver;
    std::unique_ptr<PrivateMessageStore> m_messages;
};

TEST_F(RoomFormsTest, RoomsFormOpensATabWhenTheRoomIsEnteredAndItsListFollowsTheStore)
{
    // Creating the item is enough for the room list to show a row, before the list is even
    // initialized.
    m_store["room"]["lobby"];
    RoomsForm rooms;
    rooms.Initialize();
    ASSERT_EQ(rooms.RoomList()->topLevelItemCount(), 1);
    m_store["room"]["a&b"];
    ASSERT_EQ(rooms.RoomList()->topLevelItemCount(), 2);

    m_store["room"]["a&b"].Ensure("in_room");
    ASSERT_EQ(rooms.Tabs()->count(), 1);
    // A single & in a tab title marks a shortcut key, so the title doubles it to show the name as
    // written.
    EXPECT_EQ(rooms.Tabs()->tabText(0), "a&&b");
    RoomForm* tab = rooms.FindRoomTab("a&b");
    ASSERT_NE(tab, nullptr);

    Enter("a&b", "zed", "1234567");
    Enter("a&b", "amy", "0");
    const Item op = m_store["room"]["a&b"].Ensure("room_operators");
    // Amy becomes an operator. The tab marks her by the font weight of her name, where 75 is bold
    // and 50 is normal.
    op.Relate(m_store["user"]["amy"]);
    EXPECT_EQ(Users(*tab), QStringList({"amy", "zed"}));
    QTreeWidgetItem* amy = tab->UserList()->topLevelItem(0);
    EXPECT_EQ(amy->font(2).weight(), 75);
    EXPECT_EQ(tab->UserList()->topLevelItem(1)->text(4), "1,234,567");
    EXPECT_EQ(tab->UserList()->topLevelItem(1)->text(5), "1.5");
    // The tab keeps the room's user_count up to date: 2 members here, then 1 after zed leaves.
    EXPECT_EQ(m_store["room"]["a&b"].Get("user_count").toQString(), "2");
    // The room list shows the count the tab keeps.
    const QList<QTreeWidgetItem*> row = rooms.RoomList()->findItems("a&b", Qt::MatchExactly);
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row.first()->text(1), "2");

    op.Unrelate(m_store["user"]["amy"]);
    EXPECT_EQ(amy->font(2).weight(), 50);
    m_store["room"]["a&b"].Unrelate(m_store["user"]["zed"]);
    EXPECT_EQ(Users(*tab), QStringList({"amy"}));
    EXPECT_EQ(m_store["room"]["a&b"].Get("user_count").toQString(), "1");

    // The server's leave closes the tab.
    m_store["room"]["a&b"].ClearRelated("in_room");
    // The tab is removed through a deferred delete, so pending DeferredDelete events must be
    // delivered before the count is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rooms.Tabs()->count(), 0);
}

TEST_F(RoomFormsTest, PrivateRoomMarksStyleTheRoomListAndSortItsOwnRoomsFirst)
{
    RoomsForm rooms;
    rooms.Initialize();
    const Item owned = m_store["room"]["zoo"];
    m_store["room"]["abc"];
    const Item member = m_store["room"]["mid"];
    // Looks up a room's row. value(0) gives a null pointer if no row matches.
    auto row = [&](const char* name) { return rooms.RoomList()->findItems(name, Qt::MatchExactly).value(0); };
    owned.Ensure("is_member");
    owned.Ensure("is_operator");
    // Owner, operator and member are set on "zoo", and only member on "mid". Owner shows as
    // underline, member as italic, operator as bold.
    owned.Ensure("is_owner");
    member.Ensure("is_member");
    QFont font = row("zoo")->font(0);
    EXPECT_TRUE(font.italic() && font.underline());
    EXPECT_EQ(font.weight(), 75);
    font = row("mid")->font(0);
    EXPECT_TRUE(font.italic() && !font.underline());
    EXPECT_EQ(font.weight(), 50);
    // Own rooms come first: the owned room, then the member room, then the rest ("abc"), whatever
    // their names.
    EXPECT_EQ(rooms.RoomList()->topLevelItem(0), row("zoo"));
    EXPECT_EQ(rooms.RoomList()->topLevelItem(1), row("mid"));
    EXPECT_EQ(rooms.RoomList()->topLevelItem(2), row("abc"));

    // Losing operator standing on an owned member room: normal weight, the
    // other marks kept.
    owned.ClearRelated("is_operator");
    font = row("zoo")->font(0);
    EXPECT_TRUE(font.italic() && font.underline());
    EXPECT_EQ(font.weight(), 50);
}

// A join lists the whole room at once: the tab's list takes thousands of
// users one store event after the other and sorts them once; after that a
// user coming or going moves no other entry.
TEST_F(RoomFormsTest, LargeJoinIsSortedOnceAndLaterComersTakeTheirPlaces)
{
    constexpr int kMembers = 5000;
    RoomsForm rooms;
    rooms.Initialize();
    m_store["room"]["big"].Ensure("in_room");
    RoomForm* tab = rooms.FindRoomTab("big");
    ASSERT_NE(tab, nullptr);
    QTreeWidget* list = tab->UserList();
    // Each layoutChanged from the model counts as one sort of the whole list.
    QSignalSpy sorts(list->model(), &QAbstractItemModel::layoutChanged);

    const QStringList names = ShuffledNames(kMembers, "m");
    for (const QString& name : names)
        Enter("big", name, "5");
    EXPECT_EQ(Column(list, 2), SortedIgnoringCase(names));
    EXPECT_EQ(sorts.count(), 1) << "one sort for the whole join";
    EXPECT_EQ(m_store["room"]["big"].Get("user_count").toQString(), QString::number(kMembers));
    // Lets any queued work from the join finish before newcomers arrive.
    QCoreApplication::processEvents();

    // Newcomers and leavers, one at a time: each is put in its place.
    QStringList expected = names;
    // These newcomers land at the start, the end and the middle of the sorted names. "m5" sits
    // among the generated "m…" names.
    for (const QString& name : {"aaa", "ZZZ", "Mid", "m5"}) {
        Enter("big", name, "7");
        expected.append(name);
    }
    // Removes the first, the eighteenth and the last generated member.
    for (const int i : {0, 17, kMembers - 1}) {
        m_store["room"]["big"].Unrelate(m_store["user"][names.at(i)]);
        expected.removeOne(names.at(i));
    }
    EXPECT_EQ(Column(list, 2), SortedIgnoringCase(expected));
    EXPECT_EQ(sorts.count(), 1) << "no sort of the list for a user coming or going";
    EXPECT_EQ(m_store["room"]["big"].Get("user_count").toQString(), QString::number(expected.size()));

    // Changes reach the right entry: the operator mark, and a note, whose
    // column sorts the entry with a note first.
    const Item op = m_store["room"]["big"].Ensure("room_operators");
    op.Relate(m_store["user"]["Mid"]);
    const QList<QTreeWidgetItem*> mid = list->findItems("Mid", Qt::MatchExactly, 2);
    ASSERT_EQ(mid.size(), 1);
    EXPECT_EQ(mid.first()->font(2).weight(), 75);
    // Sorting by the note column in ascending order puts users with a note first.
    list->header()->setSortIndicator(3, Qt::AscendingOrder);
    // NewItem makes a fresh note item, so m5's row gets a note icon and moves to the top.
    m_store["user"]["m5"].Relate(m_store["user_note"].NewItem());
    EXPECT_EQ(list->topLevelItem(0)->text(2), "m5");
    EXPECT_FALSE(list->topLevelItem(0)->icon(3).isNull());
    // A newcomer with a note takes his place by the column sorted by too.
    m_store["user"]["newbie"].Relate(m_store["user_note"].NewItem());
    Enter("big", "newbie", "1");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "newbie");

    // The server's leave: the tab goes with its whole list.
    m_store["room"]["big"].ClearRelated("in_room");
    // The room is left first and its members are removed after, as the server reports them. The
    // tab must be gone once deferred deletions have run.
    m_store["room"]["big"].ClearRelated("user");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rooms.FindRoomTab("big"), nullptr);
}

// The order compares what the entries keep of their users; a comparison
// looks nothing up in the store, even while the store holds nobody.
TEST_F(RoomFormsTest, RoomUserOrderReadsTheEntriesNotTheStore)
{
    RoomForm tab("lobby");
    Enter("lobby", "bob", "10", "US", "2048");
    Enter("lobby", "Cat", "300", "br", "0");
    Enter("lobby", "amy", "20", "DE", "4096");
    m_store["user"]["Cat"].Relate(m_store["user_note"].NewItem());
    QCoreApplication::processEvents();
    // The file count changes in the store: the cell keeps the old count, the
    // order takes the new one.
    m_store["user"]["bob"].ClearRelated("shared_file_count");
    m_store["user"]["bob"].Relate(m_store["shared_file_count"]["500"]);

    // While this is in scope, no store data is at hand, so every sort below can only use what the
    // rows kept.
    ScopedDataStore empty;
    const struct {
        int column;
        Qt::SortOrder order;
        // Worked orders. Column 1 by country ascends br, DE, US, ignoring case. Column 3 puts Cat
        // first because only Cat has a note. Columns 4 and 5 put the larger number first: bob's
        // new 500 files beat Cat's 300 and amy's 20, and amy's 4096 speed beats bob's 2048 and
        // Cat's 0.
        QStringList names;
    } sorts[] = {
        {1, Qt::AscendingOrder, {"Cat", "amy", "bob"}},  {3, Qt::AscendingOrder, {"Cat", "amy", "bob"}},
        {4, Qt::AscendingOrder, {"bob", "Cat", "amy"}},  {5, Qt::AscendingOrder, {"amy", "bob", "Cat"}},
        {2, Qt::DescendingOrder, {"Cat", "bob", "amy"}}, {2, Qt::AscendingOrder, {"amy", "bob", "Cat"}},
    };
    for (const auto& sort : sorts) {
        tab.UserList()->header()->setSortIndicator(sort.column, sort.order);
        EXPECT_EQ(Column(tab.UserList(), 2), sort.names) << "column " << sort.column;
    }
    // The cell still shows the count bob had when he joined, even though the order used his new
    // one.
    EXPECT_EQ(tab.UserList()->findItems("bob", Qt::MatchExactly, 2).value(0)->text(4), "10");
}

// The room list's order reads the rows (name, count and the standing the
// rooms window gave them), not the store.
TEST_F(RoomFormsTest, RoomListOrderReadsTheRowsNotTheStore)
{
    RoomsForm rooms;
    rooms.Initialize();
    const QStringList names = ShuffledNames(2000, "r");
    for (const QString& name : names)
        m_store["room"][name].Relate(m_store["user_count"][QString::number(name.size())]);
    m_store["room"]["zoo"].Ensure("is_owner");
    m_store["room"]["yak"].Ensure("is_member");
    m_store["room"]["Xen"].Ensure("is_operator");
    QTreeWidget* list = rooms.RoomList();
    ASSERT_EQ(list->topLevelItemCount(), names.size() + 3);
    // Standing comes before name: the owned room, then the operator room, then the member room,
    // then all others ignoring case.
    const QStringList expected = QStringList({"zoo", "Xen", "yak"}) + SortedIgnoringCase(names);
    EXPECT_EQ(Column(list, 0), expected);

    ScopedDataStore empty;
    // Sorting down and then up again, with the store emptied, must rebuild the same order from the
    // standing kept in the rows.
    list->sortByColumn(0, Qt::DescendingOrder);
    list->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(Column(list, 0), expected);
    list->sortByColumn(1, Qt::AscendingOrder);
    int longest = 0;
    for (const QString& name : names)
        longest = std::max(longest, int(name.size()));
    // The three marked rooms have no count, so an ascending count sort puts an empty count at the
    // top.
    EXPECT_EQ(list->topLevelItem(0)->text(1), "") << "no count sorts as 0";
    EXPECT_EQ(list->topLevelItem(list->topLevelItemCount() - 1)->text(1), QString::number(longest));
}

// A room list changes the counts of every row: each cell shows its count at
// once, and a list sorted by the counts is sorted once for all of them.
TEST_F(RoomFormsTest, NewCountsOfManyRoomsAreSortedOnceAfterTheList)
{
    RoomsForm rooms;
    rooms.Initialize();
    const QStringList names = ShuffledNames(2000, "c");
    for (const QString& name : names)
        m_store["room"][name];
    QTreeWidget* list = rooms.RoomList();
    // Sorted by count, largest first. Events are flushed before the spies start, so setup changes
    // are not counted.
    list->sortByColumn(1, Qt::DescendingOrder);
    QCoreApplication::processEvents();
    QSignalSpy changes(list->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy sorts(list->model(), &QAbstractItemModel::layoutChanged);

    for (int i = 0; i < names.size(); ++i)
        m_store["room"][names.at(i)].Relate(m_store["user_count"][QString::number(i % 97)]);
    const QList<QTreeWidgetItem*> fifth = list->findItems(names.at(5), Qt::MatchExactly);
    ASSERT_EQ(fifth.size(), 1);
    EXPECT_EQ(fifth.first()->text(1), "5");
    EXPECT_EQ(list->findItems(names.at(97), Qt::MatchExactly).value(0)->text(1), "") << "a count of 0 shows empty";
    QCoreApplication::processEvents();
    // No dataChanged signal means each row was updated without the model signalling that row
    // alone.
    EXPECT_EQ(changes.count(), 0) << "no row is looked for by itself";
    // Exactly one re-sort covers all 2000 new counts.
    EXPECT_EQ(sorts.count(), 1);
    const QStringList counts = Column(list, 1);
    EXPECT_EQ(counts.first(), "96");
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end(),
                               [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); }));
}

TEST_F(RoomFormsTest, RoomChatActionsAreStatusLinesAndOtherRoomsIgnored)
{
    // Timestamps are turned off, so the plain text can be compared exactly.
    SetGlobalSetting("chat_timestamps", "no_timestamps");
    RoomForm tab("lobby");
    // A line for another room is dropped. The action is trimmed and written as "* bob waves".
    // Markup is shown as plain text.
    tab.OnRoomChat("elsewhere", "bob", "not here");
    tab.OnRoomChat("lobby", "bob", "  /me waves  ");
    tab.OnRoomChat("lobby", "bob", "  <b>hi</b>  ");
    tab.OnRoomChat("lobby", "me", "mine");
    tab.History().ShowPending();
    EXPECT_EQ(tab.ChatView()->toPlainText(), "* bob waves\n[bob] <b>hi</b>\n[me] mine");
}

TEST_F(RoomFormsTest, RoomLineTypedOfflineStaysInTheInputLine)
{
    RoomForm tab("lobby");
    tab.ChatEdit()->setText("hello");
    // Pressing Enter with no connection keeps the typed text and writes a "not sent" line into the
    // view.
    tab.OnEnterPressed();
    EXPECT_EQ(tab.ChatEdit()->text(), "hello");
    tab.History().ShowPending();
    EXPECT_TRUE(tab.ChatView()->toPlainText().contains("not sent"));
}

TEST_F(RoomFormsTest, RoomHistoryBoundHoldsForEveryKindOfLine)
{
    SetGlobalSetting("chat_timestamps", "per_message_short");
    // The text is 19 characters repeated 52 times, or 988 characters, so each numbered line is
    // about 1,000 characters long.
    const QString words = QStringLiteral("spam and more spam ").repeated(52);
    // Each kind says about a million characters, so that the bound is kept
    // over some fifteen cuts, and the view is looked at every 25,000 or so.
    constexpr int kLongLines = 1000;
    const struct {
        const char* kind;
        std::function<void(RoomForm&, int)> say;
        // Connection lines are short, so their kind writes 16 times as many lines and checks the
        // view 16 times less often.
        int lines = kLongLines;
        int every = 25;
    } kinds[] = {
        {"another user's line",
         [&](RoomForm& tab, int i) { tab.OnRoomChat("lobby", "bob", QString::number(i) + words); }},
        {"an action",
         [&](RoomForm& tab, int i) { tab.OnRoomChat("lobby", "bob", "/me " + QString::number(i) + words); }},
        {"an own line", [&](RoomForm& tab, int i) { tab.OnRoomChat("lobby", "me", QString::number(i) + words); }},
        {"a status line", [&](RoomForm& tab, int i) { tab.AppendStatusLine(QString::number(i) + words); }},
        {"a connection line", [](RoomForm& tab, int i) { i % 2 ? tab.OnDisconnected() : tab.OnConnected(); },
         16 * kLongLines, 16 * 25},
        {"a line of paragraph separators",
         [&](RoomForm& tab, int i) {
             tab.OnRoomChat("lobby", "bob",
                            QString::number(i) + QString(words).replace(' ', QChar::ParagraphSeparator));
         }},
    };
    for (const auto& kind : kinds) {
        RoomForm tab("lobby");
        int largest = 0;
        for (int i = 0; i < kind.lines; ++i) {
            kind.say(tab, i);
            // Checks after every every-th line: with 1000 lines and every = 25, that is 40 checks.
            if (i % kind.every == kind.every - 1) {
                tab.History().ShowPending();
                largest = std::max(largest, tab.ChatView()->toHtml().size());
            }
        }
        // A line of the kind at most over the bound, and the newest shown.
        EXPECT_LE(largest, ChatRenderer::kMaxHistoryCharacters + 2 * words.size() + 600) << kind.kind;
        EXPECT_GT(largest, ChatRenderer::kMaxHistoryCharacters - ChatRenderer::kCutCharacters) << kind.kind;
        EXPECT_FALSE(tab.ChatView()->toPlainText().startsWith("* 0 ")) << kind.kind;
    }
}

TEST_F(RoomFormsTest, RoomLinesArrivingTogetherAreShownInOneChange)
{
    RoomForm tab("lobby");
    QSignalSpy changes(tab.ChatView()->document(), &QTextDocument::contentsChange);
    // 40 lines, one action and one disconnect line are all queued, so the document does not change
    // until ShowPending.
    for (int i = 0; i < 40; ++i)
        tab.OnRoomChat("lobby", "bob", QStringLiteral("line %1").arg(i));
    tab.OnRoomChat("lobby", "bob", "/me waves");
    tab.OnDisconnected();
    EXPECT_EQ(changes.count(), 0);
    // The frame's timer shows them.
    ASSERT_TRUE(tab.History().HasPending());
    tab.History().ShowPending();
    EXPECT_EQ(changes.count(), 1);
    const QStringList lines = tab.ChatView()->toPlainText().split('\n');
    // One line each for the 40 chat lines, the action and the disconnect.
    ASSERT_EQ(lines.size(), 42);
    EXPECT_EQ(lines.at(39), "[bob] line 39");
    EXPECT_EQ(lines.at(40), "* bob waves");
    EXPECT_TRUE(lines.at(41).startsWith("* Disconnected at "));
}

TEST_F(RoomFormsTest, RoomUserCountFollowsTheServersLeaveDownToNone)
{
    m_store["room"]["lobby"].Ensure("in_room");
    RoomForm tab("lobby");
    for (const char* user : {"amy", "bob", "cat"})
        Enter("lobby", user, "10");
    ASSERT_EQ(m_store["room"]["lobby"].Get("user_count").toQString(), "3");
    // The server confirms the leave: the room is left, then its users go.
    const Item room = m_store["room"]["lobby"];
    // Leaving the room and then losing its members must take the count all the way down to 0, not
    // leave it at the last value.
    room.ClearRelated("in_room");
    room.ClearRelated("user");
    EXPECT_EQ(room.Get("user_count").toQString(), "0");
}

TEST_F(RoomFormsTest, MessageListKeepsOneRowPerConversationNewestFirst)
{
    {
        MessageListForm list(*m_messages);
        m_messages->StoreReceived("bob", "first", 100);
        m_messages->StoreReceived("ann", "<b>hey</b>", 200);
        // A sent message to bob makes his conversation the newest one, with its last line shown as
        // "[me] answer". There are three records in total.
        m_messages->StoreSent("bob", "answer");
        ASSERT_EQ(list.List()->topLevelItemCount(), 2);
        EXPECT_EQ(list.List()->topLevelItem(0)->text(1), "bob");
        EXPECT_EQ(list.List()->topLevelItem(0)->text(2), "[me] answer");
        EXPECT_EQ(list.List()->topLevelItem(1)->text(2), "[ann] <b>hey</b>");
        EXPECT_EQ(m_store["private_message"].ItemCount(), 3);
    }

    // The next start rebuilds the same rows from the records.
    MessageListForm again(*m_messages);
    ASSERT_EQ(again.List()->topLevelItemCount(), 2);
    EXPECT_EQ(again.List()->topLevelItem(0)->text(1), "bob");
    EXPECT_EQ(again.List()->topLevelItem(1)->text(1), "ann");

    // Removing bob's row also deletes his two messages, which leaves only ann's.
    again.RemoveRows({again.List()->topLevelItem(0)});
    EXPECT_EQ(again.List()->topLevelItemCount(), 1);
    EXPECT_EQ(m_store["user"]["bob"].CountRelated("private_message"), 0);
    EXPECT_EQ(m_store["private_message"].ItemCount(), 1);
}

} // namespace
