// Lists the server sends whole, at the sizes of the network: a room's
// members, the room list and the global user list are filled with one
// insertion and one sort, and members joining and leaving move one row
// each; after every change the rows stand in the order they had when every
// change sorted the whole list again (the same keys, and among equal keys
// the same order); the figure columns of a room's members fit the widest
// figure of the whole list.
#include "classic/views/tests/chattestsupport.h"

#include "classic/views/chatroomuimanager.h"
#include "classic/views/chatroomview.h"
#include "classic/views/globaluserlistview.h"
#include "classic/views/roomlistctrl.h"
#include "classic/views/userlistctrl.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>

using namespace chattest;

namespace {

// What a list's model announced: row insertions and removals (calls and
// rows), reorderings and resets.
class ListModelSignals {
public:
    // Every connection uses m_context as its context, so the connections are dropped when this
    // object is destroyed, even if the model lives on.
    explicit ListModelSignals(QAbstractItemModel *model)
    {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this](const QModelIndex &, int first, int last) {
                             ++insertions;
                             // A signal's first and last are inclusive. Filling rows 0 to 1499 in
                             // one go counts as one insertion of 1500 rows.
                             insertedRows += last - first + 1;
                         });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this](const QModelIndex &, int first, int last) {
                             ++removals;
                             removedRows += last - first + 1;
                         });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &m_context, [this] { ++reorderings; });
        QObject::connect(model, &QAbstractItemModel::modelReset, &m_context, [this] { ++resets; });
    }
    // Called between steps so that each step's signals are counted alone.
    void Clear() { insertions = insertedRows = removals = removedRows = reorderings = resets = 0; }

    int insertions = 0, insertedRows = 0, removals = 0, removedRows = 0, reorderings = 0, resets = 0;

private:
    QObject m_context;
};

// Case-folded, byte by byte. The cast to unsigned char keeps tolower defined for bytes above 127.
// "Ann12" and "ann12" compare equal (0), and "bob" against "BOB1" gives -1, because a prefix sorts
// first.
int FoldedCompare(const std::string &a, const std::string &b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The member order as it was when a new row went on top and every change
// sorted all rows again with a stable sort on the status manager's figures.
// It follows the status changes of its users, and a room's members when
// asked to.
class ReferenceMemberOrder : public Weakable {
public:
    explicit ReferenceMemberOrder(UserStatusManager &statuses) : m_statuses(statuses)
    {
        // Every user's status change reaches OnStatus, and StatusChanged ignores names that are
        // not listed.
        statuses.AnyUserStatusChanged.Connect(this, &ReferenceMemberOrder::OnStatus);
    }
    void Follow(ChatroomManager &rooms, const std::string &room)
    {
        // Only the named room's entry, joins and leaves feed the rows.
        rooms.EnteredRoom.Connect(this, &ReferenceMemberOrder::OnEntered, room);
        rooms.UserJoined.Connect(this, &ReferenceMemberOrder::Add, room);
        rooms.UserLeft.Connect(this, &ReferenceMemberOrder::Remove, room);
    }
    void OnEntered(std::string, const ChatroomManager::Members &members)
    {
        for (const std::string &name : members)
            Add(name);
    }
    void OnStatus(std::string name, UserStatus) { StatusChanged(name); }

    void Add(std::string name)
    {
        // A name already listed keeps its row, so a second join reply or a join of a listed user
        // adds nothing.
        if (std::find(rows.begin(), rows.end(), name) != rows.end())
            return;
        // Going on top before a stable sort puts the newest row first among equal keys. Under the
        // name column, "Ann3" added after "ann3" stands above it.
        rows.insert(rows.begin(), name);
        Sort();
    }
    // No sort is needed, because removing a row keeps the others in their order.
    void Remove(std::string name) { rows.erase(std::remove(rows.begin(), rows.end(), name), rows.end()); }
    void StatusChanged(const std::string &name)
    {
        if (std::find(rows.begin(), rows.end(), name) != rows.end())
            Sort();
    }
    void Click(int clicked)
    {
        // Clicking the same column flips the direction, and any other column starts ascending.
        // User column ascending, then user gives descending, then files gives ascending.
        ascending = clicked == column ? !ascending : true;
        column = clicked;
        Sort();
    }
    // Unlike Click, the direction is kept.
    void SetSortColumn(int sorted)
    {
        column = sorted;
        Sort();
    }

    std::vector<std::string> rows;
    int column = CUserListCtrl::kUserColumn;
    bool ascending = true;

private:
    void Sort()
    {
        // A column of -1 leaves the rows in insertion order, newest first.
        if (column != -1)
            std::stable_sort(rows.begin(), rows.end(),
                             [this](const std::string &a, const std::string &b) { return Compare(a, b) < 0; });
    }
    int Compare(const std::string &a, const std::string &b)
    {
        const int d = ascending ? 1 : -1;
        UserStats sa, sb;
        m_statuses.GetUserStats(a, sa);
        m_statuses.GetUserStats(b, sb);
        switch (column) {
        case CUserListCtrl::kStatusColumn:
            // The larger status value comes first when ascending. Ties fall back to the folded
            // name without d, so their order ignores the direction.
            if (m_statuses.GetUserStatus(a) != m_statuses.GetUserStatus(b))
                return m_statuses.GetUserStatus(a) > m_statuses.GetUserStatus(b) ? -d : d;
            return FoldedCompare(a, b);
        case CUserListCtrl::kUserColumn: return d * FoldedCompare(a, b);
        case CUserListCtrl::kFilesColumn:
        case CUserListCtrl::kSpeedColumn: {
            const bool files = column == CUserListCtrl::kFilesColumn;
            const int32_t va = static_cast<int32_t>(files ? sa.sharedFiles : sa.averageSpeed);
            const int32_t vb = static_cast<int32_t>(files ? sb.sharedFiles : sb.averageSpeed);
            // The larger figure comes first when ascending. Equal figures give 0, so the stable
            // sort keeps their current order.
            return va == vb ? 0 : va > vb ? -d : d;
        }
        // Any other column treats all rows as equal, so the stable sort leaves them as they are.
        default: return 0;
        }
    }

    UserStatusManager &m_statuses;
};

// The room list order as it was when a new room went on top and every
// addition, count change and removal sorted all rows again.
class ReferenceRoomOrder : public Weakable {
public:
    explicit ReferenceRoomOrder(ChatroomManager &rooms)
    {
        rooms.RoomAppeared.Connect(this, &ReferenceRoomOrder::OnAppeared);
        rooms.RoomUserCountChanged.Connect(this, &ReferenceRoomOrder::OnCount);
        rooms.RoomDisappeared.Connect(this, &ReferenceRoomOrder::OnDisappeared);
    }
    void OnAppeared(std::string room)
    {
        // A new room starts with a count of 1 until a count change arrives.
        rows.insert(rows.begin(), {room, 1});
        Sort();
    }
    void OnCount(std::string room, int count)
    {
        // A count for a room that is not listed is ignored.
        for (auto &row : rows) {
            if (row.first == room) {
                row.second = count;
                Sort();
                return;
            }
        }
    }
    void OnDisappeared(std::string room)
    {
        for (auto row = rows.begin(); row != rows.end(); ++row) {
            if (row->first == room) {
                // Sorting after the erase mirrors the reference rule of sorting on every removal.
                rows.erase(row);
                Sort();
                return;
            }
        }
    }
    void Click(int clicked)
    {
        ascending = clicked == column ? !ascending : true;
        column = clicked;
        Sort();
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        for (const auto &row : rows)
            shown.push_back(row.first + " " + std::to_string(row.second));
        return shown;
    }

    std::vector<std::pair<std::string, int>> rows;
    // Ascending on the users column puts the largest count first, because a.second > b.second
    // gives -d.
    int column = CRoomListCtrl::kUsersColumn;
    bool ascending = true;

private:
    void Sort()
    {
        const int d = ascending ? 1 : -1;
        std::stable_sort(rows.begin(), rows.end(), [this, d](const auto &a, const auto &b) {
            if (column == CRoomListCtrl::kRoomsColumn) {
                // Only ASCII capitals are lowered, so "Room 5" and "room 5" are equal keys and
                // keep their stable order.
                std::string x = a.first, y = b.first;
                for (std::string *s : {&x, &y}) {
                    for (char &c : *s)
                        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
                }
                return (x < y ? -d : x == y ? 0 : d) < 0;
            }
            // Counts 5 and 2 when ascending: 5 > 2 gives -1, so 5 comes first; descending gives 1,
            // so 2 comes first.
            return (a.second > b.second ? -d : a.second == b.second ? 0 : d) < 0;
        });
    }
};

// Names that collide letter case aside, so that equal keys occur.
std::string MemberName(std::mt19937 &random)
{
    static const char *const stems[] = {"ann", "Ann", "bob", "BOB", "cy", "dee", "Eve", "eve"};
    // 8 stems times 40 numbers make only 320 distinct names, so 1500 random members repeat names.
    // "ann7" and "Ann7" fold to the same key.
    return stems[random() % 8] + std::to_string(random() % 40);
}

class LargeListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CChatroomView::ResetGreetingShown();
        roomWindows = std::make_unique<ChatroomUIManager>();
        m.LogIn("");
    }
    void TearDown() override
    {
        if (view)
            delete view->Frame();
        roomWindows.reset();
    }

    struct Member {
        std::string name;
        uint32_t status, files, speed;
    };
    void StatsBody(std::string &body, uint32_t files, uint32_t speed)
    {
        // Five 32-bit fields per user: the speed first and the file count fourth, the others zero.
        body += U32(speed) + U32(0) + U32(0) + U32(files) + U32(0);
    }
    // Asks for the room: its window opens, waiting for the server's reply.
    void OpenRoom(const std::string &room)
    {
        // Asking to join creates the room's window at once, and LastCreated() picks it up.
        m.rooms->JoinRoom(room);
        view = CChatroomView::LastCreated();
        ASSERT_NE(view, nullptr);
    }
    // Opens the room's window and delivers the server's join reply.
    void Join(const std::string &room, const std::vector<Member> &members)
    {
        // A second join reply reuses the window that is already open.
        if (!view) {
            ASSERT_NO_FATAL_FAILURE(OpenRoom(room));
        }
        // The body is the room name followed by four arrays, each prefixed by the member count:
        // names, statuses, figures and a last array of zeros. The count is repeated before every
        // array.
        std::string body = Str(room) + U32(static_cast<uint32_t>(members.size()));
        for (const Member &member : members)
            body += Str(member.name);
        body += U32(static_cast<uint32_t>(members.size()));
        for (const Member &member : members)
            body += U32(member.status);
        body += U32(static_cast<uint32_t>(members.size()));
        for (const Member &member : members)
            StatsBody(body, member.files, member.speed);
        body += U32(static_cast<uint32_t>(members.size()));
        for (size_t i = 0; i < members.size(); ++i)
            body += U32(0);
        m.Receive(ChatroomManager::SM_JOIN_ROOM, body);
    }
    void UserJoins(const std::string &room, const Member &member)
    {
        std::string body = Str(room) + Str(member.name) + U32(member.status);
        StatsBody(body, member.files, member.speed);
        // The trailing zero closes the body after the name, status and figures.
        m.Receive(ChatroomManager::SM_USER_JOINED_ROOM, body + U32(0));
    }
    void UserLeaves(const std::string &room, const std::string &user)
    {
        m.Receive(ChatroomManager::SM_USER_LEFT_ROOM, Str(room) + Str(user));
    }
    void RoomList(const std::vector<std::pair<std::string, int>> &rooms)
    {
        m.Receive(ChatroomManager::SM_ROOM_LIST, RoomListBody(rooms));
    }
    static Member RandomMember(std::mt19937 &random)
    {
        static const uint32_t statuses[] = {US_ONLINE, US_AWAY, US_OFFLINE};
        // Braced initializers evaluate left to right, so a seed gives the same members on every
        // run. Files fall in {0,100,200,300} and speeds in {0,2048,4096}, so the figure columns
        // have many equal keys.
        return {MemberName(random), statuses[random() % 3], static_cast<uint32_t>(random() % 4 * 100),
                static_cast<uint32_t>(random() % 3 * 2048)};
    }
    static std::vector<Member> RandomMembers(int count, std::mt19937 &random)
    {
        std::vector<Member> members;
        for (int i = 0; i < count; ++i)
            members.push_back(RandomMember(random));
        return members;
    }

    Managers m;
    std::unique_ptr<ChatroomUIManager> roomWindows;
    // Null until OpenRoom(); Join() opens the window if it is still null.
    CChatroomView *view = nullptr;
};

TEST_F(LargeListTest, AJoinReplyFillsTheMembersInOneInsertionAndJoinsAndLeavesMoveOneRowEach)
{
    ASSERT_NO_FATAL_FAILURE(OpenRoom("big"));
    CUserListCtrl *list = view->MemberList();
    // Attached before the join reply, so the fill itself is counted.
    ListModelSignals changes(list->model());
    ReferenceMemberOrder reference(*m.statuses);
    reference.Follow(*m.rooms, "big");
    // A fixed seed makes each run deliver the same members and steps.
    std::mt19937 random(3);
    Join("big", RandomMembers(1500, random));
    EXPECT_EQ(list->RowNames(), reference.rows);
    EXPECT_EQ(changes.insertions, 1) << "one insertion of every row";
    EXPECT_EQ(changes.removals, 0);
    // One reordering is allowed for the sort after the rows go in.
    EXPECT_LE(changes.reorderings, 1);

    for (int i = 0; i < 40; ++i) {
        changes.Clear();
        Member joining = RandomMember(random);
        // The "new" prefix with the step number makes the name unique, so each join must insert
        // exactly one row.
        joining.name = "new" + std::to_string(i) + joining.name;
        UserJoins("big", joining);
        EXPECT_EQ(changes.insertions, 1);
        EXPECT_EQ(changes.insertedRows, 1);
        EXPECT_EQ(changes.removals + changes.reorderings + changes.resets, 0);

        changes.Clear();
        // Chosen from the reference rows, so the leaving user is always listed and exactly one row
        // must go.
        const std::string leaving = reference.rows[random() % reference.rows.size()];
        UserLeaves("big", leaving);
        EXPECT_EQ(changes.removedRows, 1);
        EXPECT_EQ(changes.insertions + changes.reorderings + changes.resets, 0);
    }
    EXPECT_EQ(list->RowNames(), reference.rows);

    // Leaving the room empties the list at once.
    changes.Clear();
    m.Receive(ChatroomManager::SM_LEAVE_ROOM, Str("big"));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // The list may be emptied by one removal of every row or by a reset, but not by both.
    EXPECT_EQ(changes.removals + changes.resets, 1);
}

TEST_F(LargeListTest, MembersKeepTheOrderOfAFullSortThroughEveryKindOfChange)
{
    ASSERT_NO_FATAL_FAILURE(OpenRoom("room"));
    ReferenceMemberOrder reference(*m.statuses);
    reference.Follow(*m.rooms, "room");
    std::mt19937 random(11);
    Join("room", RandomMembers(200, random));
    CUserListCtrl *list = view->MemberList();
    ASSERT_EQ(list->RowNames(), reference.rows);

    const std::vector<std::string> kinds = {"join", "leave", "status", "stats", "click", "rejoin"};
    // After each of the 600 steps the list must match the reference. ASSERT stops at the first
    // divergence, and the trace names the step and its kind.
    for (int step = 0; step < 600; ++step) {
        const std::string &kind = kinds[random() % kinds.size()];
        SCOPED_TRACE(std::to_string(step) + " " + kind);
        const Member someone = RandomMember(random);
        if (kind == "join") {
            // Known or new: the join brings the user's status and figures.
            UserJoins("room", someone);
        } else if (kind == "leave" && !reference.rows.empty()) {
            UserLeaves("room", reference.rows[random() % reference.rows.size()]);
        } else if (kind == "status") {
            // Random names may not be listed. The reference then leaves its rows alone, and the
            // list must too.
            m.statuses->SetUserStatus(someone.name, static_cast<UserStatus>(someone.status));
        } else if (kind == "stats") {
            UserStats stats;
            stats.sharedFiles = someone.files;
            stats.averageSpeed = someone.speed;
            m.statuses->SetUserStats(someone.name, stats);
        } else if (kind == "click") {
            const int column = static_cast<int>(random() % CUserListCtrl::kColumnCount);
            // The same column is clicked on both, so they flip direction together.
            list->OnHeaderItemClick(column);
            reference.Click(column);
        } else if (kind == "rejoin") {
            // A second join reply adds the names it brings to the list.
            Join("room", {RandomMember(random), RandomMember(random), RandomMember(random)});
        }
        ASSERT_EQ(list->RowNames(), reference.rows);
    }
}

TEST_F(LargeListTest, TheFigureColumnsFitTheWidestFigureOfTheWholeList)
{
    std::vector<Member> members;
    for (int i = 0; i < 3000; ++i)
        members.push_back({"member" + std::to_string(10000 + i), US_ONLINE, 7, 1024});
    // Sorted last by name, far below the rows in view.
    members.push_back({"zz last", US_ONLINE, 1234567890, 2000000000});
    Join("wide", members);
    view->resize(800, 400);
    view->show();
    QApplication::processEvents();
    QHeaderView *header = view->MemberList()->header();
    const QFontMetrics metrics(view->MemberList()->font());
    EXPECT_GE(header->sectionSize(CUserListCtrl::kFilesColumn), metrics.horizontalAdvance("1,234,567,890"));
    // A speed of 2000000000 is shown as 2000000000 / 1024 = 1953125 with one decimal. The column
    // must fit that text even though its row is far out of view.
    EXPECT_GE(header->sectionSize(CUserListCtrl::kSpeedColumn), metrics.horizontalAdvance("1953125.0"));

    // Once the widest figure is gone, the columns shrink to what is left.
    const int wide = header->sectionSize(CUserListCtrl::kFilesColumn);
    UserLeaves("wide", "zz last");
    QApplication::processEvents();
    EXPECT_LT(header->sectionSize(CUserListCtrl::kFilesColumn), wide);
}

TEST_F(LargeListTest, ARoomListReplyFillsTheRoomListInOnePassAndKeepsItsOrder)
{
    // Filled only through the room manager's signals, with the same messages the reference
    // follows.
    CRoomListCtrl list;
    ReferenceRoomOrder reference(*m.rooms);
    ListModelSignals changes(list.model());
    std::mt19937 random(5);
    auto randomList = [&random](int size) {
        std::vector<std::pair<std::string, int>> rooms;
        for (int i = 0; i < size; ++i)
            rooms.emplace_back((random() % 2 ? "Room " : "room ") + std::to_string(random() % 700),
                               static_cast<int>(random() % 6));
        return rooms;
    };
    RoomList(randomList(500));
    EXPECT_EQ(RoomRows(list), reference.Shown());
    EXPECT_EQ(changes.insertions, 1);
    EXPECT_EQ(changes.removals, 0);
    EXPECT_LE(changes.reorderings, 1);

    // A refresh: some rooms are gone, some new, counts moved.
    changes.Clear();
    const size_t before = reference.rows.size();
    RoomList(randomList(500));
    EXPECT_EQ(RoomRows(list), reference.Shown());
    EXPECT_LE(changes.insertions, 1);
    EXPECT_LE(changes.reorderings, 1);
    // Rooms that stayed are not re-added, so the net rows removed must equal the drop in the
    // reference's size.
    EXPECT_EQ(changes.removedRows - changes.insertedRows, static_cast<int>(before - reference.rows.size()));

    // Through joins and leaves of a room's users, clicks on the headings
    // and further lists, the rows keep the reference order; a count change
    // moves at most its own row.
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const std::string room =
            reference.rows.empty() ? "lone room" : reference.rows[random() % reference.rows.size()].first;
        changes.Clear();
        switch (random() % 5) {
        case 0:
            UserJoins(room, {"u" + std::to_string(random() % 9), US_ONLINE, 0, 0});
            EXPECT_LE(changes.insertions, 1);
            EXPECT_LE(changes.removals, 1);
            // A count change may move its own row by one removal and one insertion, never by a
            // reordering or a reset.
            EXPECT_EQ(changes.reorderings + changes.resets, 0);
            break;
        case 1:
            UserLeaves(room, "u" + std::to_string(random() % 9));
            EXPECT_LE(changes.insertions, 1);
            EXPECT_LE(changes.removals, 1);
            break;
        case 2: {
            // Only the two columns of the room list are clicked.
            const int column = static_cast<int>(random() % 2);
            list.OnHeaderItemClick(column);
            reference.Click(column);
            break;
        }
        case 3:
            // A new list arrives on about one step in ten; the remaining steps check that nothing
            // moved.
            if (random() % 10 == 0)
                RoomList(randomList(200));
            break;
        default: break;
        }
        ASSERT_EQ(RoomRows(list), reference.Shown());
    }

    // The logout empties the list at once.
    changes.Clear();
    // Going offline through the login state is what empties the room list.
    m.login->SetState(LS_OFFLINE);
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_EQ(changes.resets + changes.removals, 1);
}

TEST_F(LargeListTest, AGlobalUserListFillsItsWindowInOneInsertion)
{
    // The suffix "x" + i % 150 repeats names across the 500, so some names occur more than once.
    std::list<std::string> names;
    std::mt19937 random(9);
    for (int i = 0; i < 500; ++i)
        names.push_back(MemberName(random) + "x" + std::to_string(i % 150));
    CGlobalUserListView window;
    ListModelSignals changes(window.List()->model());
    window.ShowUsers(names);
    EXPECT_EQ(changes.insertions, 1);
    EXPECT_EQ(changes.removals, 0);
    // Up to two reorderings are allowed: the sort under the first order and the sort by name.
    EXPECT_LE(changes.reorderings, 2);
    // Added under the list's first order (by status), then sorted by name.
    ReferenceMemberOrder reference(*m.statuses);
    // Set before the additions, so each Add sorts by status. The name sort that follows keeps that
    // order among names that fold equal.
    reference.column = CUserListCtrl::kStatusColumn;
    for (const std::string &name : names)
        reference.Add(name);
    reference.SetSortColumn(CUserListCtrl::kUserColumn);
    EXPECT_EQ(window.List()->RowNames(), reference.rows);
}

} // namespace
