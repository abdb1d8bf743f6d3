// The user list bar and its list: the rows follow the user list, the order
// of each sort column and direction, the statistics' texts, the menus and
// commands with and without a selected row, and the note as tool tip.
#include "classic/core/tests/pumpdrain.h"
#include "classic/uikit/resources.h"
#include "classic/views/privatechatviewmanager.h"
#include "classic/views/tests/userviewsfixture.h"

#include "classic/shell/commandbar.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/systemtray.h"
#include "classic/views/userlistbar.h"
#include "classic/views/userlistctrl.h"

#include <QAbstractItemModel>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

class UserListBarTest : public UserViewsTest {
protected:
    CUserListCtrl &List() { return *bar.List(); }
    QString Cell(const std::string &user, int column)
    {
        const int row = List().FindRow(user);
        return row < 0 ? QStringLiteral("<none>") : List().topLevelItem(row)->text(column);
    }
    // Reads the status kept under kStatusRole in column 0; -1 means the user has no row.
    int Status(const std::string &user)
    {
        const int row = List().FindRow(user);
        return row < 0 ? -1 : List().topLevelItem(row)->data(0, CUserListCtrl::kStatusRole).toInt();
    }
    // An empty name only clears the selection; any other name is expected to have a row.
    void Select(const std::string &user)
    {
        List().clearSelection();
        if (!user.empty())
            List().topLevelItem(List().FindRow(user))->setSelected(true);
    }

    CUserListBar bar;
};

TEST_F(UserListBarTest, RowsFollowTheUserListOneRowPerName)
{
    // bob is listed before Initialize, and Initialize still gives him a row.
    userList.AddUser("bob");
    bar.Initialize(); // shows the users already listed
    userList.AddUser("amy");
    // Adding amy a second time to the user list, and once more straight to the list, still leaves
    // one row for her.
    userList.AddUser("amy");
    bar.List()->AddUser("amy");
    EXPECT_EQ(List().topLevelItemCount(), 2);
    userList.RemoveUser("bob");
    // Removing a name that has no row changes nothing.
    bar.List()->RemoveUser("nobody");
    EXPECT_EQ(List().RowNames(), Names{"amy"});
    EXPECT_EQ(Cell("amy", CUserListCtrl::kUserColumn), QStringLiteral("amy"));
}

TEST_F(UserListBarTest, SortsByEachColumnInBothDirections)
{
    bar.Initialize();
    const struct {
        const char *name;
        UserStatus status;
        uint32_t files, speed;
    } users[] = {
        {"dave", US_OFFLINE, 5, 100}, {"Carl", US_ONLINE, 50, 4000}, {"bea", US_AWAY, 500, 10},
        {"al", US_OFFLINE, 0, 0},     {"Zed", US_ONLINE, 5000, 1},   {"amber", US_ONLINE, 7, 20},
    };
    // Each user gets a status and statistics before being listed, so the row is created with its
    // final values.
    for (const auto &user : users) {
        statuses.SetUserStatus(user.name, user.status);
        SetStats(user.name, user.files, user.speed);
        userList.AddUser(user.name);
    }
    struct Step {
        int clickedColumn; // -1: the default order
        Names order;
    };
    // The default order puts the online group (amber, Carl, Zed) first, then away (bea), then
    // offline (al, dave), comparing names without regard to case. Clicking a new column first
    // sorts names A to Z and figures largest first; clicking it again reverses the order. Because
    // status is already the sort column, the first click on column 0 reverses it. Column 3 is
    // speed: Carl 4000, dave 100, amber 20, bea 10, Zed 1, al 0.
    const std::vector<Step> steps = {
        {-1, {"amber", "Carl", "Zed", "bea", "al", "dave"}},
        // Status descending: the groups turn round, the names inside do not.
        {0, {"al", "dave", "bea", "amber", "Carl", "Zed"}},
        {1, {"al", "amber", "bea", "Carl", "dave", "Zed"}},
        {1, {"Zed", "dave", "Carl", "bea", "amber", "al"}},
        // Files: the largest first, then the smallest first.
        {2, {"Zed", "bea", "Carl", "amber", "dave", "al"}},
        {2, {"al", "dave", "amber", "Carl", "bea", "Zed"}},
        {3, {"Carl", "dave", "amber", "bea", "Zed", "al"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.clickedColumn);
        if (step.clickedColumn >= 0)
            List().OnHeaderItemClick(step.clickedColumn);
        EXPECT_EQ(List().RowNames(), step.order);
    }

    // A status change sorts again; a statistics change does not.
    List().OnHeaderItemClick(0);
    ASSERT_EQ(List().RowNames(), (Names{"amber", "Carl", "Zed", "bea", "al", "dave"}));
    SetStats("dave", 1, 1);
    // Zed goes offline and moves to the end of the offline group, after al and dave.
    statuses.SetUserStatus("Zed", US_OFFLINE);
    EXPECT_EQ(List().RowNames(), (Names{"amber", "Carl", "bea", "al", "dave", "Zed"}));
    EXPECT_EQ(Status("Zed"), US_OFFLINE);
    List().OnHeaderItemClick(2);
    const Names byFiles = List().RowNames();
    // Under the files order, a new figure for al keeps the rows where they were.
    SetStats("al", 999999, 0);
    EXPECT_EQ(List().RowNames(), byFiles);
}

TEST_F(UserListBarTest, ALongListIsShownInOneInsertionAndAStatusChangeMovesOneRow)
{
    const UserStatus kinds[] = {US_ONLINE, US_AWAY, US_OFFLINE};
    std::vector<std::pair<int, std::string>> expected; // status order, then the name
    // Since 7 and 600 share no factor, i * 7 % 600 takes each value from 0 to 599 exactly once, so
    // the 600 names are distinct; they alternate the "User" and "user" prefixes to test case
    // folding.
    for (int i = 0; i < 600; ++i) {
        const std::string name = (i % 2 ? "User" : "user") + std::to_string(i * 7 % 600);
        const UserStatus status = kinds[i % 3];
        statuses.SetUserStatus(name, status);
        userList.AddUser(name);
        std::string folded = name;
        std::transform(folded.begin(), folded.end(), folded.begin(), ::tolower);
        // Negating the status makes std::sort put larger status values first, matching the list's
        // status order. Names are compared lowercased and as plain strings, so "user10" comes
        // before "user2".
        expected.emplace_back(-status, folded);
    }
    std::sort(expected.begin(), expected.end());
    int insertions = 0, removals = 0, reorderings = 0;
    QObject context;
    // Counting the model's signals shows how the rows were put in: one block insertion against
    // many single ones, and whether every row was sorted again.
    QObject::connect(List().model(), &QAbstractItemModel::rowsInserted, &context, [&] { ++insertions; });
    QObject::connect(List().model(), &QAbstractItemModel::rowsRemoved, &context, [&] { ++removals; });
    QObject::connect(List().model(), &QAbstractItemModel::layoutChanged, &context, [&] { ++reorderings; });
    auto shownInOrder = [&] {
        Names names = List().RowNames();
        for (std::string &name : names)
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        Names wanted;
        for (const auto &entry : expected)
            wanted.push_back(entry.second);
        return names == wanted;
    };

    bar.Initialize();
    EXPECT_EQ(List().topLevelItemCount(), 600);
    EXPECT_TRUE(shownInOrder());
    // All 600 rows arrive in one rowsInserted.
    EXPECT_EQ(insertions, 1);
    EXPECT_EQ(removals, 0);
    EXPECT_LE(reorderings, 1);

    // The status order: one row leaves its place and takes its new one.
    insertions = removals = reorderings = 0;
    // The sixth row goes offline; it should be removed from its place and inserted at its new one,
    // with no layoutChanged.
    const std::string mover = List().RowNames()[5];
    statuses.SetUserStatus(mover, US_OFFLINE);
    // The expected order changes the same way: the mover's status key becomes offline and the list
    // is sorted again.
    for (auto &entry : expected) {
        std::string folded = mover;
        std::transform(folded.begin(), folded.end(), folded.begin(), ::tolower);
        if (entry.second == folded)
            entry.first = -US_OFFLINE;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(shownInOrder());
    EXPECT_EQ(insertions, 1);
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(reorderings, 0);
    // Under the status order, new figures move nothing.
    insertions = removals = 0;
    // Under the status order, the mover's new figures cause no insertion, removal or layout
    // change.
    SetStats(mover, 12345, 1);
    EXPECT_EQ(insertions + removals + reorderings, 0);
}

// Sorted by a figure, a status change sorts the list by the figures as they
// stand (new statistics alone sort nothing). Only the rows whose figures
// changed move, each to the place a stable sort of the whole list gives it;
// a storm of statistics and status changes would otherwise sort every row
// for each status change.
TEST_F(UserListBarTest, UnderAFigureOrderAStatusChangeMovesOnlyTheRowsWhoseFiguresChanged)
{
    std::map<std::string, uint32_t> files;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "u" + std::to_string(i);
        // The file counts run from 0 to 49, so each count is shared by six users and the sort must
        // break ties.
        files[name] = uint32_t(i * 7 % 50); // many equal figures
        SetStats(name, files[name], uint32_t(i));
        statuses.SetUserStatus(name, US_ONLINE);
        userList.AddUser(name);
    }
    bar.Initialize();
    // The first click on the files column sorts the most files first.
    List().OnHeaderItemClick(CUserListCtrl::kFilesColumn); // the most files first
    int removals = 0, reorderings = 0;
    QObject context;
    QObject::connect(List().model(), &QAbstractItemModel::rowsRemoved, &context, [&] { ++removals; });
    QObject::connect(List().model(), &QAbstractItemModel::layoutChanged, &context, [&] { ++reorderings; });

    // Each case is a list of new file counts that are applied together before one status change.
    const std::vector<std::vector<std::pair<std::string, uint32_t>>> cases = {
        {{"u3", 49}},
        // Equal to rows that stood before them and after them.
        {{"u10", 0}, {"u11", 21}, {"u200", 21}, {"u299", 49}},
        {{"u5", 7}, {"u6", 7}, {"u7", 7}, {"u8", 7}, {"u9", 0}},
    };
    // u1's status flips on each pass, so every pass makes a real status change that triggers a
    // sort.
    bool away = false;
    for (const auto &changes : cases) {
        SCOPED_TRACE(changes.front().first);
        const Names before = List().RowNames();
        for (const auto &change : changes) {
            files[change.first] = change.second;
            SetStats(change.first, change.second, 1);
        }
        EXPECT_EQ(List().RowNames(), before) << "statistics alone sort nothing";
        removals = reorderings = 0;
        away = !away;
        statuses.SetUserStatus("u1", away ? US_AWAY : US_ONLINE);
        // The expected order is a stable sort of the previous order by the new figures, largest
        // first; users with equal counts keep their earlier relative order.
        Names sorted = before;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const std::string &a, const std::string &b) { return files[a] > files[b]; });
        EXPECT_EQ(List().RowNames(), sorted);
        EXPECT_EQ(reorderings, 0) << "no sort of every row";
        // Each moved row counts as one removal and one insertion, so there are at most as many
        // removals as changed rows.
        EXPECT_LE(removals, int(changes.size()));
    }
}

TEST_F(UserListBarTest, StatisticsTextsAndStatusIconsFollowTheUser)
{
    bar.Initialize();
    struct Case {
        uint32_t files, speed;
        QString filesText, speedText;
    };
    // Zeros give empty cells. Files are shown with thousands commas, and speed as the value
    // divided by 1024 with one decimal: 2048 gives "2.0" and 1536 gives "1.5". 0x80000000 gives
    // "-2097152.0" because the speed is read as a signed 32-bit number: -2147483648 / 1024 =
    // -2097152.
    const std::vector<Case> cases = {
        {0, 0, "", ""},
        {1234567, 2048, "1,234,567", "2.0"},
        {999, 1536, "999", "1.5"},
        {1000, 0x80000000u, "1,000", "-2097152.0"},
    };
    userList.AddUser("ann");
    for (const Case &c : cases) {
        SetStats("ann", c.files, c.speed);
        EXPECT_EQ(Cell("ann", CUserListCtrl::kFilesColumn), c.filesText);
        EXPECT_EQ(Cell("ann", CUserListCtrl::kSpeedColumn), c.speedText);
    }
    struct Icon {
        UserStatus status;
        int bitmap;
    };
    for (Icon c : {Icon{US_ONLINE, 201}, Icon{US_AWAY, 288}, Icon{US_OFFLINE, 200}}) {
        statuses.SetUserStatus("ann", c.status);
        EXPECT_EQ(Status("ann"), c.status);
        // ann is the only user listed, so her row is row 0.
        QTreeWidgetItem *row = List().topLevelItem(0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->icon(0).pixmap(16, 16).toImage(), res::Bitmap(c.bitmap).toImage()) << c.bitmap;
    }
    // These checks make sure the three bitmaps differ, so the icon comparisons above can tell the
    // statuses apart.
    EXPECT_NE(res::Bitmap(201).toImage(), res::Bitmap(200).toImage());
    EXPECT_NE(res::Bitmap(201).toImage(), res::Bitmap(288).toImage());
    // Statistics of a user who left the list change nothing.
    userList.RemoveUser("ann");
    // Statistics for a user who is no longer listed do not bring back a row.
    SetStats("ann", 5, 5);
    EXPECT_EQ(List().topLevelItemCount(), 0);
}

TEST_F(UserListBarTest, AListStandingInForADialogControlGetsItsRowsFromThePump)
{
    // With its second argument true, the list gives rows for its adds only once the pump runs its
    // posted calls; an add followed by a removal before then leaves no row.
    CUserListCtrl list(nullptr, true);
    list.AddUser("kept");
    list.AddUser("dropped");
    list.RemoveUser("dropped");
    EXPECT_FALSE(list.IsReady());
    EXPECT_EQ(list.topLevelItemCount(), 0);
    pumptest::RunPostedCallsUntilNoneWait(pump);
    EXPECT_TRUE(list.IsReady());
    EXPECT_EQ(list.RowNames(), Names{"kept"});
}

TEST_F(UserListBarTest, CommandsNeedASelectedRowAndMenusDependOnIt)
{
    // Messages open the user's private chat window.
    PrivateChatViewManager chatWindows;
    auto chats = [&chatWindows] {
        const std::list<std::string> &open = chatWindows.GetOpenChats();
        return Names(open.begin(), open.end());
    };
    bar.Initialize();
    userList.AddUser("bob");
    userList.AddUser("amy");

    // With no row selected, Message, Browse and Remove do nothing: no chat opens and both rows
    // stay.
    Select("");
    for (int id : {CUserListBar::ID_MESSAGE_USER, CUserListBar::ID_BROWSE_USER, CUserListBar::ID_REMOVE_USER})
        bar.OnCommand(id);
    EXPECT_TRUE(chats().empty());
    EXPECT_EQ(List().topLevelItemCount(), 2);

    // No row selected: "Users", whose Add User takes the typed name as it is.
    driver.menuChoices = {CUserListBar::ID_ADD_USER};
    driver.dialogFillers.push_back([](QDialog *dialog) {
        dialog->findChild<QLineEdit *>("userEdit")->setText(" spaced ");
        dialog->accept();
    });
    driver.dialogResults.push_back(QDialog::Accepted);
    List().ShowContextMenu(QPoint(5, 5));
    EXPECT_TRUE(userList.IsInList(" spaced "));

    // A selected row: the user popup for that user.
    CUserContextMenu popup;
    // With bob selected, choosing Send Message from the user popup opens bob's chat.
    Select("bob");
    driver.menuChoices = {CUserContextMenu::ID_SEND_MESSAGE};
    List().ShowContextMenu(QPoint(5, 5));
    EXPECT_EQ(chats(), Names{"bob"});
    // Double-clicking amy's row opens her chat after bob's.
    List().OnDoubleClick(List().FindRow("amy"));
    EXPECT_EQ(chats(), (Names{"bob", "amy"}));
    ASSERT_NE(chatWindows.GetView("amy"), nullptr);

    // The bar's "Message User" button, for the selected row.
    userList.AddUser("cy");
    Select("cy");
    bar.OnCommand(CUserListBar::ID_MESSAGE_USER);
    EXPECT_EQ(chats(), (Names{"bob", "amy", "cy"}));
    Select("bob");
    // Remove User takes bob out of the user list and his row out of the list.
    bar.OnCommand(CUserListBar::ID_REMOVE_USER);
    EXPECT_FALSE(userList.IsInList("bob"));
    EXPECT_EQ(List().FindRow("bob"), -1);
}

TEST_F(UserListBarTest, ARowsToolTipIsTheUsersNote)
{
    bar.Initialize();
    userList.AddUser("bob");
    userList.AddUser("amy");
    // The note is given back exactly as stored, markup included; a user without a note, or with an
    // empty one, gets an empty tool tip.
    notes.SetNote("bob", "owes me <b>a CD</b>");
    EXPECT_EQ(List().NoteForRow(List().FindRow("bob")), QStringLiteral("owes me <b>a CD</b>"));
    EXPECT_TRUE(List().NoteForRow(List().FindRow("amy")).isEmpty());
    notes.SetNote("bob", "");
    EXPECT_TRUE(List().NoteForRow(List().FindRow("bob")).isEmpty());
}

} // namespace

namespace {

class UserListDockTest : public UserViewsTest {};

TEST_F(UserListDockTest, TheMainFrameDocksTheBarAndTheUserListCommandTogglesIt)
{
    // The tray setting is changed only for this test and is set back to -1 once the frame has been
    // destroyed at the end of the block.
    CSystemTray::SetAvailableForTests(0);
    CCommandBar *commandBar = nullptr;
    userList.AddUser("bob");
    // The frame's first modal dialog, the disclaimer, is accepted.
    driver.dialogResults.push_back(QDialog::Accepted); // the disclaimer
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.Create());
        commandBar = frame.CommandBar();
        QDockWidget *dock = frame.DockBar(CMainFrame::kUserListBar);
        ASSERT_NE(dock, nullptr);
        auto *bar = dynamic_cast<CUserListBar *>(dock->widget());
        ASSERT_NE(bar, nullptr);
        // The bar reached through GetInstance is the one docked in the frame, and it lists the
        // user added before the frame was created.
        EXPECT_EQ(CUserListBar::GetInstance(), bar);
        EXPECT_EQ(bar->List()->RowNames(), Names{"bob"});
        EXPECT_FALSE(dock->isHidden());
        // The user list command hides the dock, and the frame's UI bytes record the bar's entry as
        // 0.
        frame.OnCommand(CMainFrame::ID_VIEW_USER_LIST);
        EXPECT_TRUE(dock->isHidden());
        EXPECT_EQ(frame.UiBytes()[CMainFrame::kUserListBar], 0);

        // The list's focus puts the bar's four buttons on the command bar.
        bar->OnListFocus();
        const std::vector<std::string> row = commandBar->Dialog()->RowTexts();
        for (const char *text : {"Message User", "Browse User's Files", "Add User", "Remove User"})
            EXPECT_NE(std::find(row.begin(), row.end(), text), row.end()) << text;
    }
    CSystemTray::SetAvailableForTests(-1);
}

} // namespace
