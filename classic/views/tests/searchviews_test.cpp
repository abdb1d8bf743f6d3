// The search window and its result list: the cells of an answer, sorting
// by every column (and keeping new answers in place), owners going
// offline, one answer per user, the window's buttons through a search,
// downloads from the list, the list's bound of rows and large answers
// shown a slice at a time.
#include "classic/views/tests/filetestsupport.h"

#include "classic/uikit/popupmenu.h"
#include "classic/views/searchresultslist.h"
#include "classic/views/searchresultsview.h"
#include "classic/views/searchview.h"
#include "classic/views/userlistctrl.h"

#include <QPushButton>

#include <algorithm>
#include <set>

using namespace filetest;

namespace {

std::list<FileInfo> Files(std::initializer_list<std::pair<std::string, int64_t>> files, int32_t bitrate = -1)
{
    std::list<FileInfo> list;
    for (const auto &file : files) {
        FileInfo info(file.first, file.second);
        if (bitrate >= 0)
            info.attributes.SetAttribute(0, bitrate);
        list.push_back(info);
    }
    return list;
}

class SearchViewsTest : public ::testing::Test {
protected:
    FileManagers m;
};

// `count` files of one user, sizes scattered by the user's number `seed`
// and no two alike within the user.
std::list<FileInfo> ManyFiles(const std::string &user, int seed, int count)
{
    std::list<FileInfo> list;
    for (int i = 0; i < count; ++i)
        list.emplace_back("@@share\\" + user + "\\album " + std::to_string(i % 10) + "\\" + std::to_string(i) + ".mp3",
                          int64_t((i * 7919 + seed * 104729) % 1000003));
    return list;
}

// Shows what the list has taken in, as the window thread's passes do.
void ShowAll(CSearchResultsListCtrl &list)
{
    while (list.PendingRows() > 0)
        list.OnSliceDue();
}

// Something that arrives for the window thread (a private message, say)
// while a large answer is being shown: it notes how many rows were shown
// when it was served.
class Arrival : public Weakable {
public:
    explicit Arrival(const CSearchResultsListCtrl *list) : m_list(list) {}
    void OnArrived() { rowsWhenServed = m_list->topLevelItemCount(); }
    int rowsWhenServed = -1;

private:
    const CSearchResultsListCtrl *m_list;
};

} // namespace

TEST_F(SearchViewsTest, AnAnswerShowsItsCells)
{
    CSearchResultsListCtrl list;
    list.InsertColumns();
    ASSERT_TRUE(list.AddResults("ann", Files({{"a\\b\\c\\song.mp3", 1234567}, {"plain.mp3", 0}}), true, 1536, 0));
    EXPECT_EQ(Row(&list, 0), (std::vector<std::string>{"song.mp3", "c/b/a", "ann", "1,234,567", "1.5", "", ""}));
    EXPECT_EQ(Row(&list, 1), (std::vector<std::string>{"plain.mp3", "plain.mp3", "ann", "0", "1.5", "", ""}));
    ASSERT_TRUE(list.AddResults("bob", Files({{"x\\y.mp3", 5}}), true, 0, 7));
    EXPECT_EQ(Row(&list, 2)[4], "");
    EXPECT_EQ(Row(&list, 2)[5], "7");
    // A second answer of the same user to the same search adds nothing.
    EXPECT_FALSE(list.AddResults("ann", Files({{"more.mp3", 1}}), true, 0, 0));
    EXPECT_EQ(list.topLevelItemCount(), 3);
    list.Clear();
    EXPECT_TRUE(list.AddResults("ann", Files({{"more.mp3", 1}}), true, 0, 0));
}

TEST_F(SearchViewsTest, EveryColumnSortsBothWays)
{
    CSearchResultsListCtrl list;
    list.InsertColumns();
    list.AddResults("bob", Files({{"m\\b.mp3", 300}}, 128), true, 2048, 5);
    list.AddResults("ann", Files({{"z\\c.mp3", 100}}, 320), true, 1024, 1);
    list.AddResults("cid", Files({{"a\\a.mp3", 200}}, 192), true, 4096, 9);
    // The user column after each click, by the column clicked: the first
    // click puts the largest value first, except "In queue", whose first
    // click puts the shortest queue first.
    struct Case {
        int column;
        std::vector<std::string> first;
        std::vector<std::string> second;
    } cases[] = {
        {CSearchResultsListCtrl::kFileName, {"ann", "bob", "cid"}, {"cid", "bob", "ann"}},
        {CSearchResultsListCtrl::kFolder, {"ann", "bob", "cid"}, {"cid", "bob", "ann"}},
        {CSearchResultsListCtrl::kUser, {"cid", "bob", "ann"}, {"ann", "bob", "cid"}},
        {CSearchResultsListCtrl::kSize, {"bob", "cid", "ann"}, {"ann", "cid", "bob"}},
        {CSearchResultsListCtrl::kSpeed, {"cid", "bob", "ann"}, {"ann", "bob", "cid"}},
        {CSearchResultsListCtrl::kQueue, {"ann", "bob", "cid"}, {"cid", "bob", "ann"}},
        {CSearchResultsListCtrl::kAttributes, {"ann", "cid", "bob"}, {"bob", "cid", "ann"}},
    };
    for (const Case &c : cases) {
        list.OnHeaderItemClick(c.column);
        EXPECT_EQ(Column(&list, CSearchResultsListCtrl::kUser), c.first) << "column " << c.column;
        list.OnHeaderItemClick(c.column);
        EXPECT_EQ(Column(&list, CSearchResultsListCtrl::kUser), c.second) << "column " << c.column;
    }
    // Sorted by size, smallest first: a new answer lands in its place.
    list.OnHeaderItemClick(CSearchResultsListCtrl::kSize);
    list.OnHeaderItemClick(CSearchResultsListCtrl::kSize);
    list.AddResults("dan", Files({{"q\\d.mp3", 150}}), true, 0, 0);
    EXPECT_EQ(Column(&list, CSearchResultsListCtrl::kSize), (std::vector<std::string>{"100", "150", "200", "300"}));
}

TEST_F(SearchViewsTest, OfflineOwnersQueueLastAndTurnRed)
{
    m.LogIn();
    CSearchResultsListCtrl list;
    list.InsertColumns();
    list.AddResults("ann", Files({{"a.mp3", 1}}), true, 0, 50);
    list.AddResults("bob", Files({{"b.mp3", 1}}), false, 0, 2);
    list.AddResults("cid", Files({{"c.mp3", 1}}), true, 0, 0);
    EXPECT_EQ(list.topLevelItem(1)->foreground(0).color(), QColor(150, 150, 150));
    m.statuses->SetUserStatus("cid", US_OFFLINE);
    list.OnUserStatusChanged("cid", US_OFFLINE);
    list.OnHeaderItemClick(CSearchResultsListCtrl::kQueue);
    EXPECT_EQ(Column(&list, CSearchResultsListCtrl::kUser), (std::vector<std::string>{"bob", "ann", "cid"}));
    EXPECT_EQ(list.topLevelItem(2)->foreground(0).color(), QColor(255, 0, 0));
    // Logging out turns every row red.
    list.OnLoginStateChanged(LS_OFFLINE);
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        EXPECT_EQ(list.topLevelItem(row)->foreground(0).color(), QColor(255, 0, 0));
}

TEST_F(SearchViewsTest, TheSearchWindowFollowsItsOwnSearch)
{
    CSearchView view;
    view.Initialize(CSearchView::kFileSearch, "");
    EXPECT_EQ(view.GetTitle(), "File Search");
    EXPECT_TRUE(view.SearchButton()->isEnabled());
    EXPECT_FALSE(view.StopButton()->isEnabled());

    view.OnSearch();
    EXPECT_EQ(m.driver.boxes, (std::vector<std::string>{"Please enter a search term before running the search."}));
    EXPECT_TRUE(view.SearchButton()->isEnabled());

    view.Term()->setEditText(QStringLiteral("blues"));
    view.OnSearch();
    const uint32_t token = view.Token();
    ASSERT_NE(token, 0u);
    EXPECT_EQ(view.GetTitle(), "blues");
    EXPECT_FALSE(view.SearchButton()->isEnabled());
    EXPECT_TRUE(view.StopButton()->isEnabled());

    std::list<FileInfo> none;
    m.searches->SearchResults.Fire(token, token, "empty", none, true, 0, 0);
    std::list<FileInfo> files = Files({{"music\\blues.mp3", 10}});
    m.searches->SearchResults.Fire(token, token, "ann", files, true, 0, 0);
    m.searches->SearchResults.Fire(token + 1, token + 1, "other", files, true, 0, 0);
    EXPECT_EQ(Column(view.List(), CSearchResultsListCtrl::kUser), (std::vector<std::string>{"ann"}));
    // The user who answered without files may still answer with files.
    m.searches->SearchResults.Fire(token, token, "empty", files, true, 0, 0);
    EXPECT_EQ(view.List()->topLevelItemCount(), 2);

    view.OnStopSearch();
    EXPECT_TRUE(view.SearchButton()->isEnabled());
    EXPECT_FALSE(view.StopButton()->isEnabled());
    m.searches->SearchResults.Fire(token, token, "late", files, true, 0, 0);
    EXPECT_EQ(view.List()->topLevelItemCount(), 2);

    // Editing the term while a search runs frees "&Search".
    view.OnSearch();
    EXPECT_FALSE(view.SearchButton()->isEnabled());
    view.OnSearchTextEdited();
    EXPECT_TRUE(view.SearchButton()->isEnabled());
    EXPECT_TRUE(view.StopButton()->isEnabled());
    EXPECT_EQ(view.Token(), 0u);
}

TEST_F(SearchViewsTest, ResultsAreDownloadedFileByFileOrByFolder)
{
    CSearchResultsListCtrl list;
    list.InsertColumns();
    list.AddResults("ann", Files({{"music\\rock\\a.mp3", 1}, {"music\\rock\\b.mp3", 2}}), true, 0, 0);
    list.OnDblClk(1);
    EXPECT_EQ(m.log.made, (std::vector<std::string>{"ann|music\\rock\\b.mp3|"}));

    m.log.made.clear();
    auto *menu = new CPopupMenu;
    auto *options = new RemoteFileMenuOptions(menu);
    options->AddFile("ann", "music\\rock\\a.mp3");
    options->AddFile("ann", "music\\rock\\b.mp3");
    EXPECT_EQ(menu->GetItemCount(), 2);
    options->OnDownloadFile(0);
    EXPECT_EQ(m.log.made, (std::vector<std::string>{"ann|music\\rock\\a.mp3|", "ann|music\\rock\\b.mp3|"}));
    delete menu; // takes the options with it
}

TEST_F(SearchViewsTest, ASameFileResultsWindowCountsEmptyAnswers)
{
    CSearchResultsView view;
    view.Initialize("a.mp3", 42);
    EXPECT_EQ(view.GetTitle(), "a.mp3");
    std::list<FileInfo> none;
    m.searches->SearchResults.Fire(42, 42, "ann", none, true, 0, 0);
    std::list<FileInfo> files = Files({{"x\\a.mp3", 1}});
    m.searches->SearchResults.Fire(42, 42, "ann", files, true, 0, 0);
    EXPECT_EQ(view.List()->topLevelItemCount(), 0);
}

namespace {
class AttentionCounter : public Weakable {
public:
    void OnAttention(CFormViewBase *) { ++count; }
    int count = 0;
};
} // namespace

// A wish reply with no files counts its user as answered but asks for no
// attention; the same user's later reply with files is then not shown, and
// another user's reply with files is.
TEST_F(SearchViewsTest, AWishReplyWithoutFilesRaisesNoActivity)
{
    CWishResultsView view;
    view.SetSearchTerm("blue train");
    AttentionCounter attention;
    view.m_attentionEvent.Connect(&attention, &AttentionCounter::OnAttention);
    std::list<FileInfo> none;
    view.AddResults("ann", none, true, 0, 0);
    EXPECT_EQ(attention.count, 0);
    std::list<FileInfo> files = Files({{"x\\blue train.mp3", 1}});
    view.AddResults("ann", files, true, 0, 0);
    EXPECT_EQ(attention.count, 0);
    EXPECT_EQ(view.List()->topLevelItemCount(), 0);
    view.AddResults("bob", files, true, 0, 0);
    EXPECT_EQ(attention.count, 1);
    EXPECT_EQ(view.List()->topLevelItemCount(), 1);
}

// A list takes so many rows: the answer that reaches the bound gives its
// first files, later answers show nothing; the rows shown are in their
// sorted places with the texts of their files, and a clear makes room again.
TEST_F(SearchViewsTest, AListShowsItsBoundOfRowsSortedAndNoMore)
{
    ASSERT_EQ(CSearchResultsListCtrl::kMaxRows, 10000u);
    CSearchResultsListCtrl list;
    list.InsertColumns();
    list.OnHeaderItemClick(CSearchResultsListCtrl::kSize);
    list.OnHeaderItemClick(CSearchResultsListCtrl::kSize); // smallest first
    std::vector<uint64_t> sizes;
    struct Answer {
        const char *user;
        int files;
        int taken;
        bool added;
    } answers[] = {
        {"ann", 4000, 4000, true}, {"bob", 4000, 4000, true}, {"cid", 4000, 2000, true}, {"dan", 5, 0, false}};
    for (int a = 0; a < 4; ++a) {
        const std::list<FileInfo> files = ManyFiles(answers[a].user, a, answers[a].files);
        EXPECT_EQ(list.AddResults(answers[a].user, files, a % 2 == 0, 1536 * a, a), answers[a].added)
            << answers[a].user;
        int i = 0;
        for (auto file = files.begin(); i < answers[a].taken; ++file, ++i)
            sizes.push_back(uint64_t(file->size));
        ShowAll(list);
    }
    std::sort(sizes.begin(), sizes.end());
    ASSERT_EQ(list.topLevelItemCount(), 10000);
    std::vector<uint64_t> shown;
    std::set<std::string> users;
    int lastOfCid = -1;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        const CSearchResultsListCtrl::ResultData *data = list.RowData(row);
        shown.push_back(data->size);
        users.insert(data->user);
        if (data->path == "@@share\\cid\\album 9\\1999.mp3")
            lastOfCid = row;
        EXPECT_NE(data->path, "@@share\\cid\\album 0\\2000.mp3");
    }
    EXPECT_TRUE(shown == sizes) << "the sizes shown, smallest first, are those of the files taken";
    EXPECT_EQ(users, (std::set<std::string>{"ann", "bob", "cid"}));
    ASSERT_GE(lastOfCid, 0);
    const std::string size = list.topLevelItem(lastOfCid)->text(CSearchResultsListCtrl::kSize).toStdString();
    EXPECT_EQ(Row(&list, lastOfCid),
              (std::vector<std::string>{"1999.mp3", "album 9/cid/@@share", "cid", size, "3.0", "2", ""}));
    EXPECT_EQ(size, CUserListCtrl::FormatWithCommas(uint64_t((1999 * 7919 + 2 * 104729) % 1000003)).toStdString());
    // A free slot: the default colour; bob had none: grey.
    EXPECT_FALSE(list.topLevelItem(lastOfCid)->data(0, Qt::ForegroundRole).isValid());
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        if (list.RowData(row)->user == "bob") {
            EXPECT_EQ(list.topLevelItem(row)->foreground(CSearchResultsListCtrl::kUser).color(), QColor(150, 150, 150));
            break;
        }
    }

    list.Clear();
    EXPECT_TRUE(list.AddResults("dan", ManyFiles("dan", 3, 5), true, 0, 0));
    ShowAll(list);
    EXPECT_EQ(list.topLevelItemCount(), 5);
}

// An answer without files counts its user as answered and tracked, as a
// row's user is, and takes the place of a row: a flood of them under fresh
// names tracks and follows no more users than the rows would, and the list
// full of them takes no more answers.
TEST_F(SearchViewsTest, AnswersWithoutFilesTakeTheirPlacesAmongTheRows)
{
    CSearchResultsView view;
    view.Initialize("a.mp3", 42);
    const size_t rows = CSearchResultsListCtrl::kMaxRows - 1000;
    std::list<FileInfo> files = ManyFiles("ann", 1, int(rows));
    m.searches->SearchResults.Fire(42, 42, "ann", files, true, 0, 0);
    std::list<FileInfo> none;
    for (int i = 0; i < 1500; ++i)
        m.searches->SearchResults.Fire(42, 42, "fresh" + std::to_string(i), none, true, 0, 0);
    for (const std::string user : {"ann", "fresh0", "fresh999"}) {
        EXPECT_TRUE(m.statuses->IsTracked(user)) << user;
        EXPECT_TRUE(m.statuses->UserStatusChanged.HasLiveSubscriber(user)) << user;
    }
    for (const std::string user : {"fresh1000", "fresh1499"}) {
        EXPECT_FALSE(m.statuses->IsTracked(user)) << user;
        EXPECT_FALSE(m.statuses->UserStatusChanged.HasLiveSubscriber(user)) << user;
        EXPECT_FALSE(m.statuses->QueuedDownloadsChanged.HasLiveSubscriber(user)) << user;
    }
    std::list<FileInfo> late = Files({{"x\\a.mp3", 1}});
    EXPECT_FALSE(view.List()->AddResults("late", late, true, 0, 0));
    EXPECT_EQ(view.List()->TakenRows(), rows);

    // A clear makes room again.
    view.List()->Clear();
    EXPECT_TRUE(view.List()->AddResults("late", late, true, 0, 0));
}

// A large answer is shown a slice at a time, each slice a pass of the
// window thread of its own: what arrives meanwhile is served between
// slices, not after the whole answer.
TEST_F(SearchViewsTest, ALargeAnswerIsShownASliceAtATime)
{
    CSearchView view;
    view.Initialize(CSearchView::kFileSearch, "");
    view.Term()->setEditText(QStringLiteral("album"));
    view.OnSearch();
    const uint32_t token = view.Token();
    CSearchResultsListCtrl *list = view.List();
    const int slice = int(CSearchResultsListCtrl::kRowsPerSlice);

    std::list<FileInfo> files = ManyFiles("ann", 0, 3 * slice + 7);
    m.searches->SearchResults.Fire(token, token, "ann", files, true, 0, 0);
    EXPECT_EQ(list->topLevelItemCount(), slice);
    EXPECT_EQ(list->PendingRows(), size_t(2 * slice + 7));
    EXPECT_EQ(m.pump.TimeUntilNextTimedCall() <= 1, true) << "the next slice waits for the pump";

    Arrival arrival(list);
    m.pump.Post(new member_call0<Arrival>(&arrival, &Arrival::OnArrived));
    sharingtest::PassChecker checker(
        m.pump, [list] { return list->PendingRows() == 0; }, 10000);
    m.pump.AddLoopCall(new member_call0<sharingtest::PassChecker>(&checker, &sharingtest::PassChecker::Check));
    m.pump.Run(false);
    ASSERT_EQ(list->PendingRows(), 0u);
    EXPECT_GE(arrival.rowsWhenServed, slice);
    EXPECT_LT(arrival.rowsWhenServed, 3 * slice + 7) << "served only after the whole answer";
    // Every file, in the order of the answer.
    ASSERT_EQ(list->topLevelItemCount(), 3 * slice + 7);
    int row = 0;
    for (const FileInfo &file : files)
        EXPECT_EQ(list->RowData(row++)->path, file.name);

    // A new search drops the rows still waiting.
    m.searches->SearchResults.Fire(token, token, "bob", files, true, 0, 0);
    EXPECT_GT(list->PendingRows(), 0u);
    view.OnStopSearch();
    view.OnSearch();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(list->PendingRows(), 0u);
    list->OnSliceDue();
    EXPECT_EQ(list->topLevelItemCount(), 0);
}
