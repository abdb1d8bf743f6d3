// Room windows: one window per wanted room, the line forms and colours,
// the own echo with and without waiting for the server, name markings,
// disconnection and rejoin, the greeting, the ticker text, the layout and
// its drag handle, and leaving by closing the window.
#include "classic/views/tests/chattestsupport.h"

#include "classic/core/memstream.h"
#include "classic/platform/mdiframe.h"
#include "classic/uikit/textctrl.h"
#include "classic/views/chatroomuimanager.h"
#include "classic/views/chatroomview.h"
#include "classic/views/searchview.h"
#include "classic/views/userlistctrl.h"
#include "classic/views/usermenu.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

using namespace chattest;

namespace {

class ChatroomTest : public ::testing::Test {
protected:
    // The greeting is shown once a run, so its flag is reset to give each test a first greeting.
    void SetUp() override
    {
        CChatroomView::ResetGreetingShown();
        options = std::make_unique<ChatroomUIManager>();
    }
    void TearDown() override
    {
        // Each frame is deleted, which takes its view with it; a test whose window has already
        // closed must clear views so that no frame is deleted twice.
        for (CChatroomView *view : views)
            delete view->Frame();
        options.reset();
    }
    // Each member shares 7 files at 1000 bytes a second unless figures are given.
    struct Figures {
        // The default figures used for any member past the end of the given list.
        uint32_t status = US_ONLINE, speed = 1000, files = 7;
    };
    CChatroomView *Join(const std::string &room, const std::vector<std::string> &members = {"alice", "bob"},
                        const std::vector<Figures> &figures = {})
    {
        // An index beyond `figures` falls back to the defaults.
        auto figuresOf = [&figures](size_t i) { return i < figures.size() ? figures[i] : Figures(); };
        m.rooms->JoinRoom(room);
        CChatroomView *view = CChatroomView::LastCreated();
        EXPECT_NE(view, nullptr);
        // A JoinRoom for a room whose window is open can leave LastCreated unchanged, so the same
        // view is not pushed twice in a row.
        if (view && (views.empty() || views.back() != view))
            views.push_back(view);
        // The join answer is four blocks, each led by the member count: names, statuses, five
        // stats per member (speed, two zeros, files, zero), then one zero each; e.g. two members
        // give 4+len+4 for the room, then 4+2 name strings, 4+8, 4+40 and 4+8 bytes.
        std::string body = Str(room) + U32(static_cast<uint32_t>(members.size()));
        for (const auto &name : members)
            body += Str(name);
        body += U32(static_cast<uint32_t>(members.size()));
        for (size_t i = 0; i < members.size(); ++i)
            body += U32(figuresOf(i).status);
        body += U32(static_cast<uint32_t>(members.size()));
        for (size_t i = 0; i < members.size(); ++i)
            body += U32(figuresOf(i).speed) + U32(0) + U32(0) + U32(figuresOf(i).files) + U32(0);
        body += U32(static_cast<uint32_t>(members.size()));
        for (size_t i = 0; i < members.size(); ++i)
            body += U32(0);
        m.Receive(ChatroomManager::SM_JOIN_ROOM, body);
        return view;
    }
    void Say(const std::string &room, const std::string &user, const std::string &text)
    {
        m.Receive(ChatroomManager::SM_SAY_CHATROOM, Str(room) + Str(user) + Str(text));
    }
    void UserJoins(const std::string &room, const std::string &user)
    {
        // The same stats layout as one member of the join answer, with the default figures.
        m.Receive(ChatroomManager::SM_USER_JOINED_ROOM,
                  Str(room) + Str(user) + U32(US_ONLINE) + U32(1000) + U32(0) + U32(0) + U32(7) + U32(0) + U32(0));
    }
    void UserLeaves(const std::string &room, const std::string &user)
    {
        m.Receive(ChatroomManager::SM_USER_LEFT_ROOM, Str(room) + Str(user));
    }
    void Type(CChatroomView *view, const std::string &text)
    {
        // The text is set first and Return then submits it, as when the user types.
        view->Input()->setText(QString::fromStdString(text));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(view->Input(), &enter);
    }
    static std::vector<std::string> Members(CChatroomView *view) { return view->MemberList()->RowNames(); }

    Managers m;
    std::unique_ptr<ChatroomUIManager> options;
    std::vector<CChatroomView *> views;
};

TEST_F(ChatroomTest, LinesTakeTheirFormsAndColoursAndMarkupStaysLiteral)
{
    // An empty greeting, so the room's first line is the entry line.
    m.LogIn("");
    CChatroomView *view = Join("lobby");
    struct Case {
        std::string user, text, line;
        uint32_t colour;
    } cases[] = {
        {"bob", "/me waves", "* bob waves", CChatroomView::kAction},
        {"bob", "/mewaves", "[bob] /mewaves", CChatroomView::kOther},
        {"bob", "<i>hi</i> &lt;", "[bob] <i>hi</i> &lt;", CChatroomView::kOther},
    };
    for (const Case &c : cases) {
        // Each case asserts only the newest line, which must have a single colour range.
        Say("lobby", c.user, c.text);
        ShownLine last = Lines(view->ChatText()).back();
        EXPECT_EQ(last.text, c.line);
        ASSERT_EQ(last.parts.size(), 1u);
        EXPECT_EQ(last.parts[0].second, c.colour) << c.line;
    }
    // Server text reaches the open room window with its own prefix and colour.
    m.rooms->ServerText.Fire("maintenance soon");
    ShownLine last = Lines(view->ChatText()).back();
    EXPECT_EQ(last.text, "[Server] maintenance soon");
    EXPECT_EQ(last.parts[0].second, CChatroomView::kServer);
    EXPECT_EQ(Lines(view->ChatText()).front().text, "* Entered room lobby");
    EXPECT_EQ(Members(view), (std::vector<std::string>{"alice", "bob"}));
    // The input line's default character size: 190 twips.
    EXPECT_EQ(view->Input()->font().pointSizeF(), 9.5);
}

TEST_F(ChatroomTest, OwnLinesShowAtOnceOrWhenTheServerSendsThemBack)
{
    m.LogIn("");
    CChatroomView *view = Join("lobby");
    // An empty line is typed first; the assert below only checks that the last message sent is the
    // one for "hello".
    Type(view, "");
    Type(view, "hello");
    ASSERT_FALSE(m.sent.empty());
    EXPECT_EQ(m.sent.back(), std::make_pair(ChatroomManager::SM_SAY_CHATROOM, Str("lobby") + Str("hello")));
    Say("lobby", "alice", "hello");
    std::vector<ShownLine> lines = Lines(view->ChatText());
    // The entry line plus the own echo: the server's copy, sent under the own name "alice", is not
    // added a second time.
    ASSERT_EQ(lines.size(), 2u) << "the server's copy is not shown again";
    EXPECT_EQ(lines[1].text, "[alice] hello");
    EXPECT_EQ(lines[1].parts[0].second, CChatroomView::kOwn);

    // Once the await option is on, nothing is shown on typing; the line appears only when the
    // server sends it back.
    options->SetAwaitOwnChat(true);
    Type(view, "/me again");
    EXPECT_EQ(Lines(view->ChatText()).size(), 2u);
    Say("lobby", "alice", "/me again");
    EXPECT_EQ(Lines(view->ChatText()).back().text, "* alice again");
    // The input is cleared even though nothing was shown yet.
    EXPECT_TRUE(view->Input()->text().isEmpty());
}

TEST_F(ChatroomTest, OwnNameIsBlueInOthersLinesAndLeaversAreMarkedUntilTheyReturn)
{
    m.LogIn("");
    CChatroomView *view = Join("lobby", {"alice", "bob", "carol"});
    Say("lobby", "bob", "hey Alice!");
    std::vector<ShownLine> lines = Lines(view->ChatText());
    ASSERT_EQ(lines.back().parts.size(), 3u);
    // "Alice" differs in case from the own name "alice" and is still coloured as own, as the
    // middle of three parts.
    EXPECT_EQ(lines.back().parts[1], std::make_pair(std::string("Alice"), CChatroomView::kOwn));

    // carol never spoke, so only bob's leave leaves a mark.
    UserLeaves("lobby", "carol");
    UserLeaves("lobby", "bob");
    EXPECT_EQ(Members(view), std::vector<std::string>{"alice"});
    // Held by reference, so the checks below see later changes to the marks.
    const auto &marks = view->ChatText()->Marks();
    ASSERT_EQ(marks.size(), 1u) << "only a leaver whose lines were shown";
    EXPECT_EQ(marks.begin()->first, "[bob]");
    EXPECT_EQ(marks.begin()->second.color, CChatroomView::kLeftMark);
    // Offset 1 and length 3 cover "bob" inside the brackets of "[bob]".
    EXPECT_EQ(marks.begin()->second.offset, 1);
    EXPECT_EQ(marks.begin()->second.length, 3);
    UserJoins("lobby", "bob");
    EXPECT_EQ(Members(view), (std::vector<std::string>{"alice", "bob"}));
    EXPECT_TRUE(marks.empty());
    UserLeaves("lobby", "bob");
    // A full offline-then-login cycle, after bob has left again and so left a new mark.
    m.login->SetState(LS_OFFLINE);
    m.LogIn("");
    EXPECT_TRUE(marks.empty()) << "a login clears the markings";
}

TEST_F(ChatroomTest, DisconnectionEmptiesTheMembersAndTheRejoinFillsThem)
{
    m.LogIn("Welcome to the server");
    CChatroomView *first = Join("lobby");
    CChatroomView *second = Join("music", {"alice", "dj"});
    // The login greeting heads the first room opened after the login, in its own colour.
    EXPECT_EQ(Lines(first->ChatText()).front().text, "Welcome to the server");
    EXPECT_EQ(Lines(first->ChatText()).front().parts[0].second, CChatroomView::kGreeting);
    EXPECT_EQ(Texts(second->ChatText()).front(), "* Entered room music") << "the greeting shows once a run";

    // Going offline keeps both windows and their text; only the member lists are emptied.
    m.login->SetState(LS_OFFLINE);
    for (CChatroomView *view : {first, second}) {
        EXPECT_EQ(Texts(view->ChatText()).back(), "* Disconnected");
        EXPECT_TRUE(Members(view).empty());
        EXPECT_NE(view->Frame(), nullptr) << "the window stays open";
    }
    m.LogIn("Welcome to the server");
    // Join returns the existing lobby view here, which now holds the rejoin's entry line and the
    // new member list.
    Join("lobby", {"alice", "zed"});
    EXPECT_EQ(Texts(first->ChatText()).back(), "* Entered room lobby");
    EXPECT_EQ(Members(first), (std::vector<std::string>{"alice", "zed"}));
}

TEST_F(ChatroomTest, TickerTextJoinsTheRoomsTickersAndHideShowsMoreText)
{
    m.LogIn("");
    CChatroomView *view = Join("lobby");
    RoomTickerManager::TickerList tickers{{"bob", "<b>news</b>"}, {"carol", "hi"}};
    m.tickers->TickersSet.Fire("music", tickers);
    // Tickers for another room leave this view's ticker text unchanged.
    EXPECT_TRUE(view->TickerText().isEmpty()) << "another room's tickers";
    m.tickers->TickersSet.Fire("lobby", tickers);
    // Each ticker becomes "[user] text" with its markup kept, and they are joined by six spaces.
    EXPECT_EQ(view->TickerText(), "[bob] <b>news</b>      [carol] hi");

    view->resize(800, 500);
    QRect withTicker = view->ChatText()->geometry();
    // The expected chat area subtracts 240 for the member pane plus 7 from the width; the ticker
    // puts its top at 30 instead of 5 and takes 25 more off the height (437 against 462).
    EXPECT_EQ(withTicker, QRect(5, 30, 800 - 240 - 7, 500 - 63));
    view->findChild<QPushButton *>("hideTicker")->click();
    EXPECT_FALSE(view->IsTickerShown());
    EXPECT_EQ(view->ChatText()->geometry(), QRect(5, 5, 800 - 240 - 7, 500 - 38));
    // The view claims the show-ticker command while the ticker is hidden, and running it restores
    // the first layout.
    EXPECT_TRUE(view->HandlesCommand(CChatroomView::ID_SHOW_TICKER));
    view->OnCommand(CChatroomView::ID_SHOW_TICKER);
    EXPECT_EQ(view->ChatText()->geometry(), withTicker);
}

TEST_F(ChatroomTest, DraggingTheHandleWidensTheMemberPane)
{
    m.LogIn("");
    CChatroomView *view = Join("lobby");
    view->resize(800, 500);
    // A drag to x=500 in an 800-wide view leaves 800-500=300 for the member pane.
    view->OnDividerMoved(QPoint(500, 0));
    EXPECT_EQ(view->MemberPaneWidth(), 300);
    // From the 300 pane: list x=506 and width 291, y=5 and height 487; the input sits 33 from the
    // bottom, 25 tall, 493 wide; the handle is 5 wide at x=500.
    EXPECT_EQ(view->MemberList()->geometry(), QRect(800 - 300 + 6, 5, 300 - 9, 500 - 13));
    EXPECT_EQ(view->Input()->geometry(), QRect(5, 500 - 33, 800 - 300 - 7, 25));
    EXPECT_EQ(view->findChild<QWidget *>("dragger")->geometry(), QRect(500, 0, 5, 500));
}

TEST_F(ChatroomTest, ClosingTheWindowLeavesTheRoomAndALeaveFromElsewhereClosesIt)
{
    m.LogIn("");
    CChatroomView *view = Join("lobby");
    // A second request for a room whose window is open creates no new window.
    m.rooms->JoinRoom("lobby");
    EXPECT_EQ(CChatroomView::LastCreated(), view) << "one window per wanted room";
    m.sent.clear();
    view->Frame()->close();
    // The leave goes out only once the posted work runs; exactly one SM_LEAVE_ROOM with the room
    // name is expected.
    m.RunPump();
    // The frame is gone, so TearDown must not delete it again.
    views.clear();
    EXPECT_EQ(m.sent, (std::vector<std::pair<uint32_t, std::string>>{{ChatroomManager::SM_LEAVE_ROOM, Str("lobby")}}));

    CChatroomView *music = Join("music");
    QPointer<ui::ChildFrame> frame = music->Frame();
    // A leave asked for elsewhere closes the window; posted deferred deletes are then run so a
    // deleteLater can take effect.
    m.rooms->LeaveRoom("music");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull() || !frame->isVisible());
    views.clear();

    // The server confirms the leave before the room is joined again.
    m.Receive(ChatroomManager::SM_LEAVE_ROOM, Str("music"));
    m.rooms->JoinRoom("music");
    EXPECT_NE(CChatroomView::LastCreated(), nullptr) << "joining again opens a new window";
    // Kept so TearDown deletes the new window.
    views.push_back(CChatroomView::LastCreated());
}

TEST_F(ChatroomTest, MembersShowStatusIconFilesAndSpeedAndFollowTheirStatus)
{
    m.LogIn("");
    CChatroomView *view =
        Join("lobby", {"alice", "bob", "Carol"}, {{US_ONLINE, 0, 0}, {US_AWAY, 2048, 1234567}, {US_ONLINE, 512, 3}});
    CUserListCtrl *list = view->MemberList();
    EXPECT_EQ(list->headerItem()->text(CUserListCtrl::kUserColumn), "user");
    EXPECT_EQ(list->headerItem()->text(CUserListCtrl::kFilesColumn), "files");
    EXPECT_EQ(list->headerItem()->text(CUserListCtrl::kSpeedColumn), "K/sec");
    EXPECT_EQ(list->GetSortColumn(), CUserListCtrl::kUserColumn);
    EXPECT_EQ(Members(view), (std::vector<std::string>{"alice", "bob", "Carol"})) << "by name, letter case aside";
    struct Row {
        std::string user;
        UserStatus status;
        QString files, speed;
    } rows[] = {
        {"alice", US_ONLINE, "", ""},
        {"bob", US_AWAY, "1,234,567", "2.0"},
        {"Carol", US_ONLINE, "3", "0.5"},
    };
    for (const Row &row : rows) {
        QTreeWidgetItem *item = list->topLevelItem(list->FindRow(row.user));
        EXPECT_EQ(item->data(CUserListCtrl::kStatusColumn, CUserListCtrl::kStatusRole).toInt(), row.status) << row.user;
        EXPECT_FALSE(item->icon(CUserListCtrl::kStatusColumn).isNull()) << row.user;
        EXPECT_EQ(item->text(CUserListCtrl::kFilesColumn), row.files) << row.user;
        EXPECT_EQ(item->text(CUserListCtrl::kSpeedColumn), row.speed) << row.user;
    }

    // The rows follow the status manager: a status change, then new figures.
    m.statuses->SetUserStatus("bob", US_ONLINE);
    UserStats stats;
    stats.sharedFiles = 42;
    stats.averageSpeed = 10240;
    // Fresh stats replace the row's figures: 42 files and 10240/1024 = "10.0".
    m.statuses->SetUserStats("alice", stats);
    QTreeWidgetItem *bob = list->topLevelItem(list->FindRow("bob"));
    EXPECT_EQ(bob->data(CUserListCtrl::kStatusColumn, CUserListCtrl::kStatusRole).toInt(), US_ONLINE);
    QTreeWidgetItem *alice = list->topLevelItem(list->FindRow("alice"));
    EXPECT_EQ(alice->text(CUserListCtrl::kFilesColumn), "42");
    EXPECT_EQ(alice->text(CUserListCtrl::kSpeedColumn), "10.0");

    // A click on the list's own heading sorts it.
    list->header()->sectionClicked(CUserListCtrl::kUserColumn);
    EXPECT_EQ(Members(view), (std::vector<std::string>{"Carol", "bob", "alice"}));
    UserLeaves("lobby", "bob");
    // A status change for someone who has left does not add his row back.
    m.statuses->SetUserStatus("bob", US_OFFLINE);
    EXPECT_EQ(Members(view), (std::vector<std::string>{"Carol", "alice"})) << "a leaver is not brought back";
}

// Counts the paints of a widget.
class Paints : public QObject {
public:
    // Installed on the widget for the filter's whole life.
    explicit Paints(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False lets each paint go on to the widget after it is counted.
        return false;
    }
    int count = 0;
};

TEST_F(ChatroomTest, JoinsAndLeavesMoveOneRowEachAndDrawTheChatOncePerFrame)
{
    m.LogIn("");
    std::vector<std::string> members;
    for (int i = 0; i < 300; ++i)
        members.push_back("member" + std::to_string(i));
    // A large room, so a re-sort or reset of the whole list would stand out in the counts below.
    CChatroomView *view = Join("busy", members);
    // Every member has spoken; those who leave are marked.
    for (const std::string &member : members)
        Say("busy", member, "hello");
    view->Frame()->show();
    view->ChatText()->DrawFrame();
    // Pending paints are handled before counting starts, so only the loop's paints count.
    QApplication::processEvents();
    Paints paints(view->ChatText());
    int inserted = 0;
    int removed = 0;
    int rearranged = 0;
    QAbstractItemModel *rows = view->MemberList()->model();
    // Used as the connection context, so the lambdas are disconnected when the test returns while
    // the list lives on.
    QObject counting; // the counts end with the test, the list lives on
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, &counting,
                     [&](const QModelIndex &, int first, int last) { inserted += last - first + 1; });
    QObject::connect(rows, &QAbstractItemModel::rowsRemoved, &counting,
                     [&](const QModelIndex &, int first, int last) { removed += last - first + 1; });
    QObject::connect(rows, &QAbstractItemModel::layoutChanged, &counting, [&] { ++rearranged; });
    // Both a layout change and a reset count as rearranging.
    QObject::connect(rows, &QAbstractItemModel::modelReset, &counting, [&] { ++rearranged; });
    // Each message in a pass of its own, as a busy room's come: what was
    // posted runs, the frame's timer has not fired.
    for (int i = 0; i < 100; ++i) {
        UserLeaves("busy", members[size_t(i)]);
        QCoreApplication::sendPostedEvents();
        UserJoins("busy", "newcomer" + std::to_string(i));
        QCoreApplication::sendPostedEvents();
    }
    // Each leave removes one row and each join inserts one, keeping the 300 rows.
    EXPECT_EQ(inserted, 100);
    EXPECT_EQ(removed, 100);
    EXPECT_EQ(rearranged, 0) << "no change sorts the list again";
    EXPECT_EQ(view->MemberList()->topLevelItemCount(), 300);
    // The chat text was changed by the marks yet not painted, only flagged for redraw.
    EXPECT_EQ(paints.count, 0);
    ASSERT_TRUE(view->ChatText()->RedrawPending());
    // One DrawFrame gives exactly one paint for all the changes.
    view->ChatText()->DrawFrame();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints.count, 1);
    // Every leaver had spoken, so each of the 100 gets a mark.
    EXPECT_EQ(view->ChatText()->Marks().size(), 100u);
}

// Records the title of every menu shown and answers it from a queue.
class MenuSpy : public ui::RecordingDriver {
public:
    int AnswerMenu(QMenu *menu) override
    {
        QStringList items;
        // Separators are skipped, and disabled items get " (greyed)".
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                items << action->text() + (action->isEnabled() ? "" : " (greyed)");
        }
        shown.push_back((menu->title() + ": " + items.join(", ")).toStdString());
        // The answer itself is left to the recording driver.
        return RecordingDriver::AnswerMenu(menu);
    }
    std::vector<std::string> shown;
};

TEST_F(ChatroomTest, RightClickOnAMemberShowsTheUserMenuAndElsewhereTheChatroomMenu)
{
    m.LogIn("");
    CUserContextMenu users;
    MenuSpy spy;
    // Installed before the join so every menu the view shows is recorded.
    ui::SetModalDriver(&spy);
    CChatroomView *view = Join("lobby", {"alice", "bob"});
    view->resize(800, 500);
    CUserListCtrl *list = view->MemberList();
    const QRect bobRow = list->visualItemRect(list->topLevelItem(list->FindRow("bob")));
    const QRect aliceRow = list->visualItemRect(list->topLevelItem(list->FindRow("alice")));
    ASSERT_TRUE(bobRow.isValid());
    // alice stays selected: the row under the pointer decides, not the selection.
    list->topLevelItem(list->FindRow("alice"))->setSelected(true);
    list->customContextMenuRequested(bobRow.center());
    ASSERT_EQ(spy.shown.size(), 1u);
    EXPECT_EQ(spy.shown[0].substr(0, 6), "User: ");
    EXPECT_EQ(users.GetUser(), "bob");

    // Below the last row, in the list's empty part.
    const QPoint empty(aliceRow.center().x(), std::max(bobRow.bottom(), aliceRow.bottom()) + 40);
    ASSERT_EQ(list->itemAt(empty), nullptr);
    list->customContextMenuRequested(empty);
    ASSERT_EQ(spy.shown.size(), 2u);
    // Show Ticker is greyed because the ticker is already shown.
    EXPECT_EQ(spy.shown[1], "Chatroom: &Search for Files in Room, Toggle Room &Autojoin, S&how Ticker (greyed), "
                            "Set Personal &Ticker");

    // The room menu's search opens a room search window.
    ASSERT_EQ(CSearchView::GetNewest(), nullptr);
    // The queued answer picks the room search from the view's own context menu.
    spy.menuChoices.push_back(CChatroomView::ID_SEARCH_ROOM);
    view->ShowContextMenu(view->mapToGlobal(QPoint(10, 10)));
    // The test's driver is put back before the local spy goes out of scope.
    ui::SetModalDriver(&m.driver);
    CSearchView *search = CSearchView::GetNewest();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->SearchKindOf(), CSearchView::kRoomSearch);
    EXPECT_EQ(search->GetTitle(), "Room File Search");
    // Deleting the frame takes the search window with it.
    delete search->Frame();
}

TEST_F(ChatroomTest, AwaitOptionReadsAnyNonZeroByteAndWritesItBackUnchanged)
{
    std::string two("\2", 1);
    // Only the one byte 2 is read; any non-zero byte turns the option on.
    MemStream in(two.data(), 1);
    ASSERT_TRUE(options->ReadFrom(in));
    EXPECT_TRUE(options->GetAwaitOwnChat());
    MemStream out;
    ASSERT_TRUE(options->WriteTo(out));
    // The byte written back is the 2 that was read, not a 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.GetData()), out.GetSize()), two);
}

} // namespace
