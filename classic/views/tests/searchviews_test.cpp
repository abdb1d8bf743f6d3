// The search window and its result list: the cells of an answer, sorting
// by every column (and keeping new answers in place), owners going
// offline, one answer per user, the window's buttons through a search,
// and downloads from the list.
#include "classic/views/tests/filetestsupport.h"

#include "classic/uikit/popupmenu.h"
#include "classic/views/searchresultslist.h"
#include "classic/views/searchresultsview.h"
#include "classic/views/searchview.h"

#include <QPushButton>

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
