// The interests window: the likes and dislikes mirror the manager, adding
// is refused offline or empty, rankings are filled and ordered, similar
// users are filtered and listed, and the layout follows the window size.
#include "classic/views/tests/chattestsupport.h"

#include "classic/views/privatechatview.h"
#include "classic/views/privatechatviewmanager.h"
#include "classic/views/recommendview.h"
#include "classic/views/userlistctrl.h"
#include "classic/views/usermenu.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>

using namespace chattest;

namespace {

// Reads one column's text from every top-level row in the order the list now shows them, so
// expectations check both the contents and any sorting.
std::vector<std::string> Column(CListCtrlBase *list, int column)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.push_back(list->topLevelItem(i)->text(column).toStdString());
    return rows;
}

// m is declared before view, so the managers exist when SetUp builds the view and outlive it,
// since members are destroyed in reverse order.
class RecommendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = std::make_unique<CRecommendView>();
        // Every view in these tests gets InitView before its lists or buttons are used, as second
        // and shown do below.
        view->InitView();
    }
    // Finds the button by object name, such as "iLike", and clicks it, which runs the same handler
    // a user's click would.
    void Click(const char *name) { view->findChild<QPushButton *>(name)->click(); }

    Managers m;
    std::unique_ptr<CRecommendView> view;
};

TEST_F(RecommendTest, AddingIsRefusedOfflineOrEmptyAndOtherwiseMirrorsTheManager)
{
    // A refused attempt: whether the manager is logged in, which button is clicked, what is typed,
    // and the one box expected.
    struct Case {
        bool loggedIn;
        const char *button;
        std::string typed;
        std::string box;
    } cases[] = {
        {false, "iLike", "jazz", "Can't add while logged off. Please log-in first!"},
        {true, "iLike", "", "Please specify \"Thing I Like\" entry!"},
        {true, "iDislike", "", "Please specify \"Thing I Dislike\" entry!"},
    };
    for (const Case &c : cases) {
        // Login happens once and stays, so the logged-off case has to come first in the table.
        if (c.loggedIn && !m.login->IsLoggedIn())
            m.LogIn("");
        // Emptied before each attempt so the comparison sees only the box raised by this click.
        m.driver.boxes.clear();
        view->TermEdit()->setText(QString::fromStdString(c.typed));
        Click(c.button);
        EXPECT_EQ(m.driver.boxes, std::vector<std::string>{c.box});
    }
    // Logged in by now, so these adds succeed. The expectations show terms lowercased ("Jazz <b>"
    // becomes "jazz <b>"), markup-like text kept as plain text, and likes listed "blues" before
    // "jazz <b>".
    view->TermEdit()->setText("Jazz <b>");
    Click("iLike");
    view->TermEdit()->setText("blues");
    Click("iLike");
    view->TermEdit()->setText("Noise");
    Click("iDislike");
    EXPECT_EQ(Column(view->Likes(), 0), (std::vector<std::string>{"blues", "jazz <b>"}));
    EXPECT_EQ(Column(view->Dislikes(), 0), std::vector<std::string>{"noise"});
    // A successful add empties the term edit.
    EXPECT_TRUE(view->TermEdit()->text().isEmpty());
    // The removal goes through the manager, not the view, yet the view's list follows it.
    m.recommendations->RemoveLike("jazz <b>");
    EXPECT_EQ(Column(view->Likes(), 0), std::vector<std::string>{"blues"});

    // A window built after the adds shows the likes already held by the manager.
    CRecommendView second;
    second.InitView();
    EXPECT_EQ(Column(second.Likes(), 0), std::vector<std::string>{"blues"}) << "a new window starts from the manager";
}

TEST_F(RecommendTest, RankingsAreFilteredAndOrderedAndEmptyResultsAreReported)
{
    // Term and score pairs. Recommendations list only positive scores, highest first, so rock 9
    // leads and pop 0 is left out; of the tie at 3, folk is shown before jazz.
    RecommendManager::Scores good{{"jazz", 3}, {"rock", 9}, {"pop", 0}, {"folk", 3}};
    // Un-recommendations keep only negative scores, most negative first: metal -7, then noise -2;
    // "zero" at 0 is dropped.
    RecommendManager::Scores bad{{"noise", -2}, {"metal", -7}, {"zero", 0}};
    m.recommendations->RecommendationsReceived.Fire(good, bad);
    EXPECT_EQ(Column(view->Recommendations(), 0), (std::vector<std::string>{"rock", "folk", "jazz"}));
    EXPECT_EQ(Column(view->Recommendations(), 1), (std::vector<std::string>{"9", "3", "3"}));
    EXPECT_EQ(Column(view->Unrecommendations(), 0), (std::vector<std::string>{"metal", "noise"}));
    // The same scores as a global ranking keep pop 0, listed last, so zero is dropped only from
    // personal recommendations.
    m.recommendations->GlobalRecommendationsReceived.Fire(good, bad);
    EXPECT_EQ(Column(view->Recommendations(), 0), (std::vector<std::string>{"rock", "folk", "jazz", "pop"}));
    // Results with rows raise no box.
    EXPECT_TRUE(m.driver.boxes.empty());

    // An item's recommendations replace the recommendations list. Of jazz 1 and swing 2 only swing
    // is shown, and the later call with jazz alone counts as empty.
    view->OnItemRecommendations({{"jazz", 1}, {"swing", 2}});
    EXPECT_EQ(Column(view->Recommendations(), 0), std::vector<std::string>{"swing"});
    EXPECT_EQ(Column(view->Unrecommendations(), 0).size(), 2u) << "the un-recommendations stay";

    // A lone zero score leaves the personal lists empty, so this result is reported as empty.
    RecommendManager::Scores none{{"pop", 0}};
    m.recommendations->RecommendationsReceived.Fire(none, none);
    m.recommendations->GlobalRecommendationsReceived.Fire({}, {});
    view->OnItemRecommendations({{"jazz", 1}});
    // One box per empty result, in the order sent: personal, global, then item.
    ASSERT_EQ(m.driver.boxes.size(), 3u);
    // rfind with position 0 matches only at the start, so this checks that the box text begins
    // with the sentence, not the rest of it.
    EXPECT_EQ(m.driver.boxes[0].rfind("No recommendations were returned. This is normal", 0), 0u);
    EXPECT_EQ(m.driver.boxes[1], "No recommendations were returned.");
    EXPECT_EQ(m.driver.boxes[2], "No recommendations were returned for the item you've selected. Sooorry!");
}

TEST_F(RecommendTest, SimilarUsersWithThreeOrMoreAreListedNewestFirstAndTracked)
{
    // Users scoring under 3 are dropped (bob 2). The rest are listed in reverse order of arrival,
    // name in column 1 and score in column 4.
    m.recommendations->SimilarUsersReceived.Fire({{"ann", 5}, {"bob", 2}, {"cat", 3}});
    EXPECT_EQ(Column(view->SimilarUsers(), 1), (std::vector<std::string>{"cat", "ann"}));
    EXPECT_EQ(Column(view->SimilarUsers(), 4), (std::vector<std::string>{"3", "5"}));
    // A listed user is tracked with the status manager.
    EXPECT_TRUE(m.statuses->IsTracked("ann"));
    // A result with no user scoring 3 or more empties the list, raises one box and stops tracking
    // the earlier users.
    m.recommendations->SimilarUsersReceived.Fire({{"bob", 1}});
    EXPECT_TRUE(Column(view->SimilarUsers(), 1).empty());
    EXPECT_EQ(m.driver.boxes, std::vector<std::string>{"No similar users!"});
    EXPECT_FALSE(m.statuses->IsTracked("ann")) << "a refill releases the earlier users";
}

// Empty results that keep coming while a notice is open, as a server may
// send them: one box per window at a time, showing the latest result's
// text, never one box inside another for the same window.
TEST_F(RecommendTest, EmptyResultsShowOneNoticePerWindowAtATime)
{
    // A second window subscribes to the same manager events, so each empty result can open a box
    // in each window.
    CRecommendView second;
    second.InitView();
    // Without a modal driver, real message boxes open with their own event loops. The recording
    // driver is put back at the end.
    ui::SetModalDriver(nullptr);
    // rescue ends the loops below when Rescued reports true, and the first expectation then fails.
    ui::LoopRescue rescue;
    // Lists the message boxes that are top-level windows and visible now.
    auto shownBoxes = [] {
        std::vector<QMessageBox *> shown;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
                shown.push_back(box);
        }
        return shown;
    };
    // The four kinds of empty reply. The third goes straight to the item handler of both windows.
    const std::function<void()> replies[] = {
        [this] { m.recommendations->SimilarUsersReceived.Fire({}); },
        [this] { m.recommendations->RecommendationsReceived.Fire({}, {}); },
        [this, &second] {
            view->OnItemRecommendations({});
            second.OnItemRecommendations({});
        },
        [this] { m.recommendations->GlobalRecommendationsReceived.Fire({}, {}); },
    };
    // Replies cycle through the four kinds, so reply 39 is 39 % 4 = 3, the global ranking, whose
    // empty text is the one expected at the end.
    constexpr int kReplies = 40; // the last one a global ranking
    int sent = 0;
    size_t most = 0;
    std::vector<std::string> lastTexts;
    bool settled = false;
    bool finished = false;
    // Each reply comes as the next turn of whatever loop runs then; once
    // all have come, the user closes the boxes, and any that open after.
    std::function<void()> next = [&] {
        const std::vector<QMessageBox *> shown = shownBoxes();
        // Records the largest number of boxes visible at once.
        most = std::max(most, shown.size());
        if (sent < kReplies && !rescue.Rescued()) {
            const int reply = sent++;
            QTimer::singleShot(0, next);
            replies[reply % 4]();
            return;
        }
        // What the boxes show once the loop has had its turn after the last.
        if (!settled) {
            settled = true;
            QTimer::singleShot(0, next);
            return;
        }
        // Texts are taken once, at the first settled step, before any box is closed.
        if (lastTexts.empty()) {
            for (QMessageBox *box : shown)
                lastTexts.push_back(box->text().toStdString());
        }
        if (shown.empty()) {
            finished = true;
            return;
        }
        // Closes what is open and checks again on the next turn, so boxes opened by a close are
        // handled too, until none remain.
        ui::CloseModalWindows();
        QTimer::singleShot(0, next);
    };
    QTimer::singleShot(0, next);
    while (!finished && !rescue.Rescued())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ui::SetModalDriver(&m.driver);

    EXPECT_FALSE(rescue.Rescued()) << "a box stayed open";
    // Two means one box per window at the peak, never a second one over the first.
    EXPECT_EQ(most, 2u) << "one notice for each of the two windows";
    // This vector holds 2 copies of the string, one for each window.
    EXPECT_EQ(lastTexts, (std::vector<std::string>{2, "No recommendations were returned."}));
}

// A click on a heading sorts the list; each score stays beside its user,
// for the users listed then and for those of the next result.
TEST_F(RecommendTest, SimilarUsersKeepTheirScoresHoweverTheListIsSorted)
{
    struct Case {
        const char *name;
        std::vector<int> clicked; // headings, in order, before the result
        std::vector<std::string> users;
    };
    // Without a click, rows come newest first. One click on the user column sorts ascending and a
    // second descending. The files then user clicks end ascending by name, and a click on column 4
    // orders by score: cat 3, bob 4, ann 5.
    const Case cases[] = {
        {"unsorted", {}, {"cat", "bob", "ann"}},
        {"byName", {CUserListCtrl::kUserColumn}, {"ann", "bob", "cat"}},
        {"byNameDescending", {CUserListCtrl::kUserColumn, CUserListCtrl::kUserColumn}, {"cat", "bob", "ann"}},
        {"byFilesThenName", {CUserListCtrl::kFilesColumn, CUserListCtrl::kUserColumn}, {"ann", "bob", "cat"}},
        {"bySame", {4}, {"cat", "bob", "ann"}},
    };
    // Scores as the cell text, to look up by the name in each row.
    const std::map<std::string, std::string> scores{{"ann", "5"}, {"bob", "4"}, {"cat", "3"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so no sort state carries over from the previous case.
        CRecommendView shown;
        shown.InitView();
        CUserListCtrl *list = shown.SimilarUsers();
        // The header signal is emitted directly, as a click on that heading would emit it.
        for (int column : c.clicked)
            list->header()->sectionClicked(column);
        m.recommendations->SimilarUsersReceived.Fire({{"ann", 5}, {"bob", 4}, {"cat", 3}});
        // ASSERT stops the case here, so the per-row score checks run only once the order is
        // right.
        ASSERT_EQ(Column(list, 1), c.users);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const std::string user = list->topLevelItem(row)->text(1).toStdString();
            EXPECT_EQ(list->topLevelItem(row)->text(4).toStdString(), scores.at(user)) << user;
        }
        // Sorted again afterwards, the scores go with their rows.
        list->header()->sectionClicked(CUserListCtrl::kUserColumn);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const std::string user = list->topLevelItem(row)->text(1).toStdString();
            EXPECT_EQ(list->topLevelItem(row)->text(4).toStdString(), scores.at(user)) << user;
        }
    }
}

TEST_F(RecommendTest, SimilarUsersShowTheirStatusAndFiguresWithTheUserMenuAndChatOnADoubleClick)
{
    CUserContextMenu users;
    PrivateChatViewManager chats;
    UserStats stats;
    // 2500 shows as "2,500", and 3072 as "3.0", as 3072 / 1024 would give.
    stats.sharedFiles = 2500;
    stats.averageSpeed = 3072;
    m.statuses->SetUserStatus("ann", US_AWAY);
    m.statuses->SetUserStats("ann", stats);
    m.recommendations->SimilarUsersReceived.Fire({{"ann", 5}, {"cat", 4}});
    CUserListCtrl *list = view->SimilarUsers();
    EXPECT_EQ(list->headerItem()->text(4), "Same");
    // -1 means the list starts with no sort column, leaving the arrival order.
    EXPECT_EQ(list->GetSortColumn(), -1);
    QTreeWidgetItem *ann = list->topLevelItem(list->FindRow("ann"));
    // The status is kept under a custom role on the status column, with an icon set for it.
    EXPECT_EQ(ann->data(CUserListCtrl::kStatusColumn, CUserListCtrl::kStatusRole).toInt(), US_AWAY);
    EXPECT_FALSE(ann->icon(CUserListCtrl::kStatusColumn).isNull());
    EXPECT_EQ(ann->text(CUserListCtrl::kFilesColumn), "2,500");
    EXPECT_EQ(ann->text(CUserListCtrl::kSpeedColumn), "3.0");
    // The row is updated in place; the order stays cat, ann.
    m.statuses->SetUserStatus("ann", US_ONLINE);
    EXPECT_EQ(ann->data(CUserListCtrl::kStatusColumn, CUserListCtrl::kStatusRole).toInt(), US_ONLINE);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"cat", "ann"})) << "a status change does not re-sort";

    // The user menu for the selected user; its command acts on ann.
    ann->setSelected(true);
    // The driver answers the next menu with ignore, which acts on the selected user.
    m.driver.menuChoices.push_back(CUserContextMenu::ID_IGNORE);
    // The signal is emitted at the centre of ann's row, as a right click there would emit it.
    list->customContextMenuRequested(list->visualItemRect(ann).center());
    EXPECT_EQ(users.GetUser(), "ann");
    EXPECT_TRUE(m.ignores->IsIgnored("ann"));

    // A double click opens a private chat with the user, which chats then holds.
    list->itemDoubleClicked(ann, CUserListCtrl::kUserColumn);
    ASSERT_NE(chats.GetView("ann"), nullptr);
    // The chat window's frame is deleted here, at the end of the test.
    delete chats.GetView("ann")->Frame();
}

TEST_F(RecommendTest, LayoutSplitsTheWindowIntoTwoColumnsOfListsAndTheUsers)
{
    // Shown before the resize so the layout places the children.
    view->show();
    view->resize(1000, 545);
    // b = (1000 - 270) / 2 = 365 for each left column, and half = 250: the 500 pixels below the
    // 40-pixel top, stacked in two. The users list then starts at 2 * 365 + 5 = 735 and ends at
    // 995.
    const int b = (1000 - 270) / 2, half = 500 / 2;
    EXPECT_EQ(view->Likes()->geometry(), QRect(5, 40, b - 10, half - 5));
    EXPECT_EQ(view->Dislikes()->geometry(), QRect(5, half + 45, b - 10, half - 5));
    EXPECT_EQ(view->Recommendations()->geometry(), QRect(b + 5, 40, b - 10, half - 5));
    EXPECT_EQ(view->SimilarUsers()->geometry(), QRect(2 * b + 5, 40, 260, 500));

    // The buttons: at least the original widths, whole labels, 5 pixels
    // apart, the left row ending 5 pixels before the middle lists and the
    // right row 5 pixels before the window's edge.
    auto button = [this](const char *name) { return view->findChild<QPushButton *>(name)->geometry(); };
    // Each label is measured without its '&' mnemonic, plus 4 pixels. The get buttons need at
    // least 120 pixels and the others at least 50.
    for (const char *name : {"iLike", "iDislike", "getSimilarUsers", "getRecommendations", "getGlobalRankings"}) {
        QPushButton *shown = view->findChild<QPushButton *>(name);
        QString text = shown->text();
        text.remove('&');
        EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(text) + 4) << name;
        EXPECT_GE(shown->width(), QString(name).startsWith("get") ? 120 : 50) << name;
        EXPECT_EQ(shown->y(), 10);
    }
    // QRect::right is x + width - 1, hence the + 1 to get the edge.
    EXPECT_EQ(button("iDislike").right() + 1, b - 5);
    EXPECT_EQ(button("iLike").right() + 1 + 5, button("iDislike").x());
    // The term edit starts at 5 and ends 10 pixels before iLike, so its width is iLike.x - 15.
    EXPECT_EQ(view->TermEdit()->geometry(), QRect(5, 10, button("iLike").x() - 15, 20));
    EXPECT_EQ(button("getSimilarUsers").right() + 1, 1000 - 5);
    EXPECT_EQ(button("getRecommendations").right() + 1 + 5, button("getSimilarUsers").x());
    EXPECT_EQ(button("getGlobalRankings").right() + 1 + 5, button("getRecommendations").x());
}

} // namespace
