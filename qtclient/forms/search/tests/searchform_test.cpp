// The search window: starting searches and their tabs, routing replies,
// the grouped rows, the history, the wish list and the wish-list searcher.
#include "qtclient/app/wishlistsearcher.h"
#include "qtclient/forms/search/searchformlayout.h"
#include "qtclient/forms/search/searchresultsform.h"
#include "qtclient/forms/search/searchresultsformlayout.h"
#include "qtclient/store/log.h"
#include "qtclient/uikit/tabwidget.h"

#include "searchtestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

namespace {

using searchtest::SearchFixture;

// Each test gets a fresh SearchForm on the fixture's store, server and shares. SetUp runs
// Initialize, then sizes and shows the window, so checks that depend on layout, such as column
// widths, see a real viewport.
class SearchFormTest : public SearchFixture {
protected:
    void SetUp() override
    {
        SearchFixture::SetUp();
        // The test does not own the form; the fixture's TearDown deletes every top-level widget,
        // this one included.
        form = new SearchForm();
        form->Initialize();
        form->resize(900, 600);
        form->show();
    }

    // Gives the generated layout, so tests can press buttons and read lists directly instead of
    // going through form methods.
    Ui_SearchForm* ui() { return form->form(); }
    SearchResultsForm* Tab(int index)
    {
        // Returns null if the page at that index is not a SearchResultsForm, since qobject_cast
        // returns null on a type mismatch.
        return qobject_cast<SearchResultsForm*>(ui()->searchTabControl->widget(index));
    }
    void Enter(const QString& text)
    {
        // Types into the combo box's line edit and clicks the button, so the search goes through
        // the same handler a user's click does.
        ui()->searchEdit->lineEdit()->setText(text);
        ui()->searchButton->click();
    }
    Item Wish(const QString& name, bool enabled)
    {
        // GetItem finds or creates the wish by name; a wish counts as enabled once it is related
        // to the first wish_list_item_enabled item.
        const Item wish = store["wish_list_item"].GetItem(name);
        if (enabled)
            wish.Relate(store["wish_list_item_enabled"].FirstItem());
        return wish;
    }
    QTreeWidgetItem* WishRow(const QString& text)
    {
        // Matches on column 1, the wish text, because column 0 holds the enable check box. Returns
        // null when no row has that text, which the tests use to check removal.
        for (int i = 0; i < ui()->wishList->topLevelItemCount(); ++i)
            if (ui()->wishList->topLevelItem(i)->text(1) == text)
                return ui()->wishList->topLevelItem(i);
        return nullptr;
    }

    SearchForm* form = nullptr;
};

TEST_F(SearchFormTest, SearchOpensATabAndKeepsTheHistory)
{
    // Text of spaces only starts nothing: no tab, no history record, and the edit keeps what was
    // typed.
    Enter(QStringLiteral("   "));
    EXPECT_EQ(ui()->searchTabControl->count(), 0);
    EXPECT_EQ(ui()->searchEdit->lineEdit()->text(), QStringLiteral("   "));
    EXPECT_EQ(store["search_record"].ItemCount(), 0);

    Enter(QStringLiteral("blue train"));
    ASSERT_EQ(ui()->searchTabControl->count(), 1);
    EXPECT_EQ(ui()->searchTabControl->tabText(0), QStringLiteral("blue train"));
    // A search that does start clears the edit.
    EXPECT_TRUE(ui()->searchEdit->lineEdit()->text().isEmpty());
    QTreeWidget* tree = Tab(0)->ResultsTree();
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("User"));
    EXPECT_EQ(tree->headerItem()->text(6), QStringLiteral("Attributes"));
    // Column 0 holds the user and column 6 the attributes; a new tab sorts on column 1.
    EXPECT_EQ(Tab(0)->SortColumn(), 1);

    // The same text again: one entry, at the top.
    Enter(QStringLiteral("giant steps"));
    Enter(QStringLiteral("blue train"));
    // Entering blue train again after giant steps leaves two entries, with blue train moved to
    // index 0.
    ASSERT_EQ(ui()->searchEdit->count(), 2);
    EXPECT_EQ(ui()->searchEdit->itemText(0), QStringLiteral("blue train"));
    // The 21st distinct text drops the oldest from the store and the list.
    for (int i = 0; i < 20; ++i)
        form->AddSearchRecord(QStringLiteral("text %1").arg(i));
    // With twenty more texts recorded, the store and the drop-down both stop at kHistorySize, and
    // giant steps, the oldest entry, is no longer listed.
    EXPECT_EQ(store["search_record"].ItemCount(), SearchForm::kHistorySize);
    EXPECT_EQ(ui()->searchEdit->count(), SearchForm::kHistorySize);
    EXPECT_EQ(ui()->searchEdit->findText(QStringLiteral("giant steps")), -1);
    // Clearing the history elsewhere empties the drop-down.
    store["search_record"].RemoveAllItems();
    // The drop-down follows the store: removing all records elsewhere empties it without any call
    // on the form.
    EXPECT_EQ(ui()->searchEdit->count(), 0);
}

TEST_F(SearchFormTest, RoomSearchesTakeTheRoomFromTheEntryNotTheCaption)
{
    QSignalSpy sent(server.get(), &Server::SearchRequested);
    const Item room = store["room"].GetItem(QStringLiteral("jazz lounge"));
    room.Relate(store["in_room"].FirstItem());
    // While the user is in a room, the target box gains a third entry with a Room prefix. The test
    // expects the tab title to be only the typed text, not that caption.
    ASSERT_EQ(ui()->searchTargetBox->count(), 3);
    EXPECT_EQ(ui()->searchTargetBox->itemText(2), QStringLiteral("Room: jazz lounge"));
    ui()->searchTargetBox->setCurrentIndex(2);
    Enter(QStringLiteral("coltrane"));
    ASSERT_EQ(ui()->searchTabControl->count(), 1);
    EXPECT_EQ(ui()->searchTabControl->tabText(0), QStringLiteral("coltrane"));
    // Leaving the room removes that entry again, back to two.
    room.ClearRelated("in_room");
    EXPECT_EQ(ui()->searchTargetBox->count(), 2);
}

TEST_F(SearchFormTest, RepliesAreGroupedByUserAndFolder)
{
    Enter(QStringLiteral("song"));
    SearchResultsForm* tab = Tab(0);
    const quint32 token = tab->Token();
    // ann's first reply has a free slot and speed 2048. It holds two files in one folder: one
    // larger than the 32-bit range with bitrate 320, one of size 0.
    form->onUserSearchResults(Reply(
        token, QStringLiteral("ann"),
        {{"@@abcde\\Music\\Album\\song one.mp3", 3000000000LL, 320, 0}, {"@@abcde\\Music\\Album\\song two.flac", 0}},
        true, 2048));
    // A second reply from ann, with no free slot, speed 0 and seven queued, adds a folder but
    // leaves the user row as the first reply set it.
    form->onUserSearchResults(
        Reply(token, QStringLiteral("ann"), {{"@@abcde\\Music\\Other\\song three.mp3", 1234}}, false, 0, 7));
    // bob has no free slot, four queued and private files.
    form->onUserSearchResults(
        Reply(token, QStringLiteral("bob"), {{"@@qwert\\Music\\Album\\song one.mp3", 10}}, false, 0, 4, true));
    // Replies for a search without a tab are dropped.
    form->onUserSearchResults(Reply(Search(QStringLiteral("other")), QStringLiteral("ann"), {{"x\\y.mp3", 1}}));

    QTreeWidget* tree = tab->ResultsTree();
    // Rows nest user, then folder, then file. Replies from one user merge under one row, so there
    // are two top rows.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* ann = tree->topLevelItem(0);
    EXPECT_EQ(ann->text(0), QStringLiteral("ann"));
    // The first reply's availability and speed stay.
    EXPECT_EQ(ann->text(1), QStringLiteral("Y"));
    // Speed 2048 is expected to show as 2.0.
    EXPECT_EQ(ann->text(2), QStringLiteral("2.0"));
    ASSERT_EQ(ann->childCount(), 2);
    // The folder column shows the folder parts in reverse order, joined by slashes, without the
    // @@abcde part: Music\Album shows as Album/Music.
    EXPECT_EQ(ann->child(0)->text(3), QStringLiteral("Album/Music"));
    ASSERT_EQ(ann->child(0)->childCount(), 2);
    // Sizes get group separators, and 3000000000 shows in full; a size of 0 shows as empty text.
    EXPECT_EQ(ann->child(0)->child(0)->text(5), QStringLiteral("3,000,000,000"));
    EXPECT_EQ(ann->child(0)->child(1)->text(5), QString());
    EXPECT_EQ(ann->child(1)->text(3), QStringLiteral("Other/Music"));
    QTreeWidgetItem* bob = tree->topLevelItem(1);
    // With no free slot, column 1 shows the queue length instead of Y, and speed 0 leaves column 2
    // empty. The private reply sets column 1's UserRole data to true.
    EXPECT_EQ(bob->text(1), QStringLiteral("4"));
    EXPECT_EQ(bob->text(2), QString());
    EXPECT_TRUE(bob->data(1, Qt::UserRole).toBool());
    // User rows start expanded.
    EXPECT_TRUE(ann->isExpanded());

    EXPECT_EQ(SearchResultsForm::FolderDisplayText(QStringLiteral("@@abcde")), QString());
    // Both kinds of slash split: C:\a/b gives C:, a and b, reversed to b/a/C:.
    EXPECT_EQ(SearchResultsForm::FolderDisplayText(QStringLiteral("C:\\a/b")), QStringLiteral("b/a/C:"));

    // Closing the tab takes its items along.
    form->onTabCloseRequested(0);
    // Tab deletion is deferred; flushing DeferredDelete runs it, so the store cleanup can be
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After the close, the request and every user node and result node of that search are gone
    // from the store.
    EXPECT_FALSE(store["search_request"].FindItem(ItemKey(token)));
    EXPECT_EQ(store["search_results_user_node"].ItemCount(), 0);
    EXPECT_EQ(store["search_result_node"].ItemCount(), 0);
}

TEST_F(SearchFormTest, TheFilterLineHidesRowsByTheTreeRules)
{
    Enter(QStringLiteral("song"));
    SearchResultsForm* tab = Tab(0);
    const quint32 token = tab->Token();
    // ann has two folders: Live holds a 320 mp3 and a 128 flac, and Demo holds one 320 mp3. bob
    // has a single file under Pop.
    form->onUserSearchResults(Reply(token, QStringLiteral("ann"),
                                    {{"@@abcde\\Rock\\Live\\a.mp3", 5000000, 320},
                                     {"@@abcde\\Rock\\Live\\b.flac", 5000000, 128},
                                     {"@@abcde\\Demo\\c.mp3", 5000000, 320}}));
    form->onUserSearchResults(Reply(token, QStringLiteral("bob"), {{"@@abcde\\Pop\\x.mp3", 5}}));
    QTreeWidget* tree = tab->ResultsTree();
    QTreeWidgetItem* ann = tree->topLevelItem(0);
    QTreeWidgetItem* bob = tree->topLevelItem(1);
    QTreeWidgetItem* live = ann->child(0);
    QTreeWidgetItem* demo = ann->child(1);
    QLineEdit* edit = tab->FilterEdit();

    // flac matches only b.flac, so its folder and user stay visible. a.mp3, the Demo folder and
    // all of bob hide because none of their files match.
    edit->setText(QStringLiteral("flac"));
    EXPECT_FALSE(ann->isHidden());
    EXPECT_TRUE(live->child(0)->isHidden());
    EXPECT_FALSE(live->child(1)->isHidden());
    EXPECT_TRUE(demo->isHidden());
    EXPECT_TRUE(bob->isHidden());

    // Words may be in the folder; an excluded word in a folder hides it all.
    edit->setText(QStringLiteral("rock -demo"));
    // rock matches the folder text, so Live stays; the excluded demo hides the Demo folder with
    // all its files.
    EXPECT_FALSE(live->isHidden());
    EXPECT_TRUE(demo->isHidden());
    // mbr:256 keeps the 320 file and hides the 128 one.
    edit->setText(QStringLiteral("mbr:256"));
    EXPECT_FALSE(live->child(0)->isHidden());
    EXPECT_TRUE(live->child(1)->isHidden());
    // Too few files in a folder hide it, and a user with no folder left.
    edit->setText(QStringLiteral("mfif:3"));
    // Live has two files and Demo one, so mfif:3 hides both, and ann along with them.
    EXPECT_TRUE(live->isHidden());
    EXPECT_TRUE(ann->isHidden());
    // Replies arriving under a filter are filtered as they come.
    edit->setText(QStringLiteral("zzz"));
    // cid's first file has zzz in its name; a\b.mp3 does not, so its folder row, child 1, is
    // hidden as soon as the reply is added.
    form->onUserSearchResults(Reply(token, QStringLiteral("cid"), {{"@@abcde\\Jazz\\zzz.mp3", 5}, {"a\\b.mp3", 5}}));
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_FALSE(tree->topLevelItem(2)->isHidden());
    EXPECT_TRUE(tree->topLevelItem(2)->child(1)->isHidden());

    // Clicking pushButton_2 is expected to clear the filter, after which no row is hidden.
    tab->form()->pushButton_2->click();
    for (QTreeWidgetItem* row : {ann, bob, live, demo, live->child(0), live->child(1)})
        EXPECT_FALSE(row->isHidden());
}

TEST_F(SearchFormTest, SavedAndDefaultFiltersFollowEveryTab)
{
    Enter(QStringLiteral("one"));
    Enter(QStringLiteral("two"));
    Ui_SearchResultsForm* first = Tab(0)->form();
    Ui_SearchResultsForm* second = Tab(1)->form();

    // A filter of spaces only is not saved, and the button keeps its save caption.
    first->filterEdit->setText(QStringLiteral("   "));
    first->saveFilterButton->click();
    EXPECT_EQ(store["saved_filter"].ItemCount(), 0);
    EXPECT_EQ(first->saveFilterButton->text(), QStringLiteral("Save Filter"));

    // Saved text is lower-cased and runs of spaces collapse, so Blue  Note is stored as blue note.
    first->filterEdit->setText(QStringLiteral("Blue  Note"));
    first->saveFilterButton->click();
    EXPECT_TRUE(store["saved_filter"].FindItem("blue note"));
    // The button reads Remove Filter while the edit text matches a saved filter.
    EXPECT_EQ(first->saveFilterButton->text(), QStringLiteral("Remove Filter"));
    // Each tab's box lists the saved filters after an entry at index 0, so one saved filter gives
    // a count of 2.
    ASSERT_EQ(second->savedFiltersBox->count(), 2);
    EXPECT_EQ(second->savedFiltersBox->itemText(1), QStringLiteral("blue note"));
    // Choosing a saved filter copies it into the edit, and the box goes back to index 0.
    second->savedFiltersBox->setCurrentIndex(1);
    EXPECT_EQ(second->filterEdit->text(), QStringLiteral("blue note"));
    EXPECT_EQ(second->savedFiltersBox->currentIndex(), 0);
    EXPECT_EQ(second->saveFilterButton->text(), QStringLiteral("Remove Filter"));
    // Removing the filter from the second tab also updates the first tab's box and button.
    second->saveFilterButton->click();
    EXPECT_EQ(first->savedFiltersBox->count(), 1);
    EXPECT_EQ(first->saveFilterButton->text(), QStringLiteral("Save Filter"));

    // Default filter: not with an empty edit; exact text only; new tabs only.
    first->filterEdit->clear();
    // With an empty edit the box does not stay checked, and no default is stored.
    first->defaultFilterBox->click();
    EXPECT_FALSE(first->defaultFilterBox->isChecked());
    EXPECT_TRUE(GlobalSetting("default_search_filter").isEmpty());
    first->filterEdit->setText(QStringLiteral("flac"));
    first->defaultFilterBox->click();
    EXPECT_EQ(GlobalSetting("default_search_filter"), QStringLiteral("flac"));
    // One trailing space is enough to make the text differ from the default, so the box shows
    // unchecked.
    first->filterEdit->setText(QStringLiteral("flac "));
    EXPECT_FALSE(first->defaultFilterBox->isChecked());
    // Setting the default leaves open tabs' filters alone; only a tab opened later, tab 2 below,
    // gets it.
    EXPECT_TRUE(second->filterEdit->text().isEmpty() || second->filterEdit->text() == QStringLiteral("blue note"));
    Enter(QStringLiteral("three"));
    EXPECT_EQ(Tab(2)->FilterEdit()->text(), QStringLiteral("flac"));
}

TEST_F(SearchFormTest, WishListRowsEnableRenameAndRemoveWishes)
{
    // jazz and soul are enabled and blues is not; soul also carries a filter text.
    const Item jazz = Wish(QStringLiteral("jazz"), true);
    Wish(QStringLiteral("blues"), false);
    const Item soul = Wish(QStringLiteral("soul"), true);
    soul.Relate(store["wish_list_item_filter_text"].GetItem("live"));
    // onDataLoaded builds the rows from the store. Rows sort by text, so blues comes first.
    form->onDataLoaded();
    ASSERT_EQ(ui()->wishList->topLevelItemCount(), 3);
    EXPECT_EQ(ui()->wishList->topLevelItem(0)->text(1), QStringLiteral("blues"));
    // Column 0 of each row is a check box widget, fetched by the wish's text.
    auto box = [&](const char* name) {
        return qobject_cast<QCheckBox*>(ui()->wishList->itemWidget(WishRow(QLatin1String(name)), 0));
    };
    EXPECT_TRUE(box("jazz")->isChecked());
    EXPECT_FALSE(box("blues")->isChecked());
    // Unchecking removes the wish's enabled relation.
    box("jazz")->setChecked(false);
    EXPECT_FALSE(jazz.Has("wish_list_item_enabled"));

    // Renaming a row makes a new wish under the trimmed text; the others,
    // with their filter texts, stay as they were.
    WishRow(QStringLiteral("blues"))->setText(1, QStringLiteral("  boogie "));
    // The wish stored under blues is gone, and a new wish named boogie exists.
    EXPECT_FALSE(store["wish_list_item"].FindItem("blues"));
    ASSERT_TRUE(store["wish_list_item"].FindItem("boogie"));
    EXPECT_TRUE(WishRow(QStringLiteral("boogie")));
    // soul is still the same item, not a new one.
    EXPECT_EQ(store["wish_list_item"].FindItem("soul"), soul);
    EXPECT_EQ(soul.Get("wish_list_item_filter_text").toQString(), QStringLiteral("live"));
    // A second rename checks that renaming one wish leaves another wish's filter text alone.
    WishRow(QStringLiteral("jazz"))->setText(1, QStringLiteral("jazz fusion"));
    EXPECT_EQ(soul.Get("wish_list_item_filter_text").toQString(), QStringLiteral("live"));

    // An emptied row goes with its wish.
    WishRow(QStringLiteral("boogie"))->setText(1, QStringLiteral("   "));
    // The emptied row is removed later, so pending events are processed before checking.
    QCoreApplication::processEvents();
    EXPECT_FALSE(store["wish_list_item"].FindItem("boogie"));
    // Two rows are left: jazz fusion and soul.
    EXPECT_EQ(ui()->wishList->topLevelItemCount(), 2);

    // Removing a wish elsewhere removes its row.
    soul.Remove();
    // Removing soul from the store drops its row, and one wish node remains, for jazz fusion.
    EXPECT_FALSE(WishRow(QStringLiteral("soul")));
    EXPECT_EQ(store["wish_list_node"].ItemCount(), 1);
}

TEST_F(SearchFormTest, WishResultsOpenOneTabForAnEnabledWish)
{
    // The second argument of Search names the wish, which ties the request to it.
    Wish(QStringLiteral("miles"), true);
    Wish(QStringLiteral("quiet"), false);
    const quint32 first = Search(QStringLiteral("miles"), QStringLiteral("miles"));
    form->onUserSearchResults(Reply(first, QStringLiteral("ann"), {{"@@abcde\\Jazz\\miles.mp3", 5}}));
    // Results for an enabled wish open a tab in the wish tab control, not the search one, and the
    // tab is marked with the alerted flag.
    ASSERT_EQ(ui()->wishListTabControl->count(), 1);
    auto* tab = qobject_cast<SearchResultsForm*>(ui()->wishListTabControl->widget(0));
    EXPECT_TRUE(tab->IsWishList());
    EXPECT_TRUE(tab->WidgetItem().Has("search_results_widget_alerted"));
    // A second run shows its results in the same tab.
    const quint32 second = Search(QStringLiteral("miles"), QStringLiteral("miles"));
    // A new run with a new token, answered by bob, lands in the same tab, giving two user rows.
    form->onUserSearchResults(Reply(second, QStringLiteral("bob"), {{"@@abcde\\Jazz\\miles two.mp3", 5}}));
    EXPECT_EQ(ui()->wishListTabControl->count(), 1);
    EXPECT_EQ(tab->ResultsTree()->topLevelItemCount(), 2);
    // The filter typed in a wish tab stays with the wish.
    tab->FilterEdit()->setText(QStringLiteral("two"));
    // A filter typed in a wish tab is written to the wish as wish_list_item_filter_text.
    EXPECT_EQ(store["wish_list_item"].FindItem("miles").Get("wish_list_item_filter_text").toQString(),
              QStringLiteral("two"));
    // A disabled wish opens nothing.
    form->onUserSearchResults(
        Reply(Search(QStringLiteral("quiet"), QStringLiteral("quiet")), QStringLiteral("ann"), {{"a\\quiet.mp3", 5}}));
    // quiet is not enabled, so its results open no tab.
    EXPECT_EQ(ui()->wishListTabControl->count(), 1);
    // After the tab is closed, the next results open a new one, with the
    // wish's filter text.
    form->onWishTabCloseRequested(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The reopened tab starts with the filter text stored on the wish.
    form->onUserSearchResults(Reply(Search(QStringLiteral("miles"), QStringLiteral("miles")), QStringLiteral("cid"),
                                    {{"@@abcde\\Jazz\\miles three.mp3", 5}}));
    ASSERT_EQ(ui()->wishListTabControl->count(), 1);
    EXPECT_EQ(qobject_cast<SearchResultsForm*>(ui()->wishListTabControl->widget(0))->FilterEdit()->text(),
              QStringLiteral("two"));
}

// A wish tab gathers every run of its wish while it is open: it holds no
// more results than one search may, however many runs answer.
TEST_F(SearchFormTest, AWishTabHoldsAtMostTheLimitOverAllItsRuns)
{
    // Results per search are capped at five.
    SetGlobalSetting("max_results_per_search_enabled", "yes");
    SetGlobalSetting("max_results_per_search", "5");
    Wish(QStringLiteral("miles"), true);
    // Each answer starts a new run of the wish and delivers three files, numbered from `from`,
    // through the shares manager's receive path rather than the Reply helper.
    const auto answer = [this](const QString& user, int from) {
        std::list<FileInfo> files;
        for (int i = from; i < from + 3; ++i) {
            FileInfo record;
            record.m_name = "@@abcde\\Jazz\\miles " + std::to_string(i) + ".mp3";
            record.m_size = 5;
            files.push_back(record);
        }
        shares->onReceivedSearchResults(user, Search(QStringLiteral("miles"), QStringLiteral("miles")), files, {}, true,
                                        100, 0);
    };
    // Three runs of three files make nine results, four more than the cap.
    answer(QStringLiteral("ann"), 0);
    answer(QStringLiteral("bob"), 10);
    answer(QStringLiteral("cid"), 20);
    // The file rows of the wish tab (under its user and folder rows).
    const auto files = [this] {
        EXPECT_EQ(ui()->wishListTabControl->count(), 1);
        QTreeWidget* tree = qobject_cast<SearchResultsForm*>(ui()->wishListTabControl->widget(0))->ResultsTree();
        int count = 0;
        for (int user = 0; user < tree->topLevelItemCount(); ++user)
            for (int folder = 0; folder < tree->topLevelItem(user)->childCount(); ++folder)
                count += tree->topLevelItem(user)->child(folder)->childCount();
        return count;
    };
    // Only five of the nine results are kept, in the tree and in the store alike.
    EXPECT_EQ(files(), 5);
    EXPECT_EQ(store["search_result"].ItemCount(), 5);

    // Closed, the tab takes its results along: the next run fills a new one.
    form->onWishTabCloseRequested(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    answer(QStringLiteral("dan"), 30);
    // The new tab counts from zero, so all three files of dan's run are shown.
    EXPECT_EQ(files(), 3);
}

TEST_F(SearchFormTest, AWishWhoseTextTheConnectionShortensFindsItsResults)
{
    // The connection sends "tribe called quest": the request's text is no
    // longer the wish's name, but the request still names its wish.
    Wish(QStringLiteral("a tribe called quest"), true);
    // The request stores the text without the one-letter word, but the request stays tied to its
    // wish.
    const quint32 token = Search(QStringLiteral("a tribe called quest"), QStringLiteral("a tribe called quest"));
    const Item request = store["search_request"].FindItem(ItemKey(token));
    ASSERT_EQ(request.Get("search_request_text").toQString(), QStringLiteral("tribe called quest"));
    form->onUserSearchResults(
        Reply(token, QStringLiteral("ann"), {{"@@abcde\\Hip Hop\\a tribe called quest - can i kick it.mp3", 5}}));
    ASSERT_EQ(ui()->wishListTabControl->count(), 1);
    // The tab is named for the wish, not for the request's text.
    EXPECT_EQ(ui()->wishListTabControl->tabText(0), QStringLiteral("a tribe called quest"));
    auto* tab = qobject_cast<SearchResultsForm*>(ui()->wishListTabControl->widget(0));
    EXPECT_EQ(tab->ResultsTree()->topLevelItemCount(), 1);
    // "Remove from Wish List" in that tab removes that wish.
    ui()->tabWidget->setCurrentIndex(1);
    // The action in a wish tab removes the tab's wish, even though the wish's text differs from
    // the request's.
    form->onActionBarTriggered(tab, QStringLiteral("add_remove_wishlist"));
    EXPECT_FALSE(store["wish_list_item"].FindItem("a tribe called quest"));
    EXPECT_FALSE(WishRow(QStringLiteral("a tribe called quest")));
}

TEST_F(SearchFormTest, ASearchOfOneLetterWordsIsRefusedAtTheBox)
{
    QSignalSpy sent(server.get(), &Server::SearchRequested);
    // The connection leaves words of one letter out; nothing would be left.
    Enter(QStringLiteral("a b c"));
    // Nothing happens at all: no tab, request, history record or signal, and the typed text stays.
    EXPECT_EQ(ui()->searchTabControl->count(), 0);
    EXPECT_EQ(sent.count(), 0);
    EXPECT_EQ(store["search_request"].ItemCount(), 0);
    EXPECT_EQ(store["search_record"].ItemCount(), 0);
    EXPECT_EQ(ui()->searchEdit->lineEdit()->text(), QStringLiteral("a b c"));
    // A search that keeps a longer word goes out without the short ones.
    Enter(QStringLiteral("a love supreme"));
    ASSERT_EQ(sent.count(), 1);
    // Argument 1 of SearchRequested carries the text sent; the one-letter a is left out.
    EXPECT_EQ(sent.at(0).at(1).toString(), QStringLiteral("love supreme"));
    EXPECT_EQ(ui()->searchTabControl->count(), 1);
}

TEST_F(SearchFormTest, LongFoldersAndFileNamesGetTheSpareWidth)
{
    // A wide window leaves spare width for the long folder, name and size columns.
    form->resize(2400, 600);
    Enter(QStringLiteral("concerto"));
    SearchResultsForm* tab = Tab(0);
    form->onUserSearchResults(Reply(tab->Token(), QStringLiteral("ann"),
                                    {{"@@abcde\\Recordings\\Complete Violin Concertos Remastered\\"
                                      "01 Concerto for Violin in D major, first movement (live).flac",
                                      123456789012LL}}));
    QTreeWidget* tree = tab->ResultsTree();
    // Rows are expanded and sorted before widths are read, so the nested file row is visible when
    // the columns are measured.
    tree->expandAll();
    tab->Sort();
    // QTreeView declares sizeHintForColumn protected, while QAbstractItemView declares it public,
    // hence the cast to the base.
    auto& view = static_cast<QAbstractItemView&>(*tree);
    int used = 0;
    for (int column = 0; column < tree->columnCount(); ++column)
        used += tree->columnWidth(column);
    // Each column shows all of its text, or the tree has no width to spare.
    for (int column : {3, 4, 5})
        EXPECT_TRUE(tree->columnWidth(column) >= view.sizeHintForColumn(column) || used >= tree->viewport()->width())
            << column << ": " << tree->columnWidth(column) << " of " << view.sizeHintForColumn(column);
    // Column 5, the size, is never narrower than its text, however wide the window.
    EXPECT_GE(tree->columnWidth(5), view.sizeHintForColumn(5)) << "a size is never cut";
}

TEST_F(SearchFormTest, RerunningASearchOpensAndShowsItsTab)
{
    // The test starts on outer page 2 to show that RerunSearch switches back to page 0.
    ui()->tabWidget->setCurrentIndex(2);
    SearchResultsForm* tab = form->RerunSearch(QStringLiteral("giant steps"));
    ASSERT_TRUE(tab);
    ASSERT_EQ(ui()->searchTabControl->count(), 1);
    EXPECT_EQ(ui()->searchTabControl->currentWidget(), tab);
    EXPECT_EQ(ui()->tabWidget->currentIndex(), 0);
    EXPECT_EQ(ui()->searchTabControl->tabText(0), QStringLiteral("giant steps"));
    // Its replies fill the tab instead of being dropped.
    form->onUserSearchResults(Reply(tab->Token(), QStringLiteral("ann"), {{"@@abcde\\Jazz\\giant steps.mp3", 5}}));
    // The form knows the rerun's token, so ann's reply fills the tab instead of being dropped.
    EXPECT_EQ(tab->ResultsTree()->topLevelItemCount(), 1);
}

TEST_F(SearchFormTest, AddToWishlistFromAResultsTab)
{
    ui()->tabWidget->setCurrentIndex(0);
    Enter(QStringLiteral("kind of blue"));
    // On a normal search tab, add_remove_wishlist adds the tab's text as an enabled wish, with a
    // row for it.
    form->onActionBarTriggered(Tab(0), QStringLiteral("add_remove_wishlist"));
    const Item wish = store["wish_list_item"].FindItem("kind of blue");
    ASSERT_TRUE(wish);
    EXPECT_TRUE(wish.Has("wish_list_item_enabled"));
    EXPECT_TRUE(WishRow(QStringLiteral("kind of blue")));
    // "Re-enter Search" puts the text back into the search box.
    form->onActionBarTriggered(Tab(0), QStringLiteral("reenter_search"));
    EXPECT_EQ(ui()->searchEdit->lineEdit()->text(), QStringLiteral("kind of blue"));
    // stop_search marks the tab's request with search_stopped; close_all_searches then closes
    // every search tab.
    form->onActionBarTriggered(Tab(0), QStringLiteral("stop_search"));
    EXPECT_TRUE(store["search_request"].FindItem(ItemKey(Tab(0)->Token())).Has("search_stopped"));
    form->onActionBarTriggered(Tab(0), QStringLiteral("close_all_searches"));
    EXPECT_EQ(ui()->searchTabControl->count(), 0);
}

// Drives a WishListSearcher by calling its timer slot directly, and reads what it sends through
// the server's SearchRequested signal.
class WishListSearcherTest : public SearchFixture {
protected:
    // Each tick is one call of OnSearchTimerTimeout. The returned list holds the text of every
    // request made, in order, and argument 2 of each is expected to be true.
    QStringList Tick(WishListSearcher& searcher, int count)
    {
        QStringList sent;
        QSignalSpy spy(server.get(), &Server::SearchRequested);
        for (int i = 0; i < count; ++i)
            searcher.OnSearchTimerTimeout();
        for (const QList<QVariant>& args : spy) {
            EXPECT_TRUE(args.at(2).toBool());
            sent.append(args.at(1).toString());
        }
        return sent;
    }
    void Wish(const QString& name, bool enabled = true)
    {
        const Item wish = store["wish_list_item"].GetItem(name);
        if (enabled)
            wish.Relate(store["wish_list_item_enabled"].FirstItem());
    }
};

TEST_F(WishListSearcherTest, SendsEnabledWishesInOrderAndWraps)
{
    LogIn();
    WishListSearcher searcher(server.get());
    // With no wishes, ticks send nothing and the index stays at 0.
    EXPECT_TRUE(Tick(searcher, 2).isEmpty());
    EXPECT_EQ(VolatileSetting("wish_list_search_index"), QStringLiteral("0"));
    Wish(QStringLiteral("zebra"));
    Wish(QStringLiteral("apple"));
    Wish(QStringLiteral("Mango"));
    Wish(QStringLiteral("off"), false);
    Wish(QStringLiteral("   "));
    Wish(QStringLiteral("a b"));
    // Only enabled wishes with a usable text count: off is disabled, the spaces are empty, and a b
    // has only one-letter words. The rest go in byte order, so Mango comes before apple, and the
    // fourth tick wraps back to Mango.
    EXPECT_EQ(Tick(searcher, 4), QStringList({"Mango", "apple", "zebra", "Mango"}));
    // Each run is tied to its wish.
    const ItemSet runs = store["wish_list_item"].FindItem("Mango").Related("search_request");
    // Mango ran twice, so two requests are tied to it.
    EXPECT_EQ(runs.Size(), 2);
    // An index beyond the list wraps.
    SetVolatileSetting("wish_list_search_index", "5");
    // With three wishes, an index of 5 sends zebra, the third (5 mod 3 is 2), and the stored index
    // then reads 0.
    EXPECT_EQ(Tick(searcher, 1), QStringList({"zebra"}));
    EXPECT_EQ(VolatileSetting("wish_list_search_index"), QStringLiteral("0"));
}

TEST_F(WishListSearcherTest, TicksWhileLoggedOutLeaveNoRequests)
{
    WishListSearcher searcher(server.get());
    Wish(QStringLiteral("apple"));
    // While logged out, no request is made and the index stays put, so the first tick after login
    // sends apple.
    EXPECT_TRUE(Tick(searcher, 3).isEmpty());
    EXPECT_EQ(store["search_request"].ItemCount(), 0);
    EXPECT_EQ(VolatileSetting("wish_list_search_index"), QStringLiteral("0"));
    LogIn();
    EXPECT_EQ(Tick(searcher, 1), QStringList({"apple"}));
    EXPECT_EQ(store["search_request"].ItemCount(), 1);
}

TEST_F(WishListSearcherTest, TheServersPeriodIsHeldInASaneRange)
{
    WishListSearcher searcher(server.get());
    // The timer waits for the server's period; it is not running before then.
    EXPECT_FALSE(searcher.timer()->isActive());
    emit server->WishListWait(60);
    EXPECT_TRUE(searcher.timer()->isActive());
    EXPECT_FALSE(searcher.timer()->isSingleShot());
    // The period comes in seconds: 60 becomes 60000 ms and is stored as given.
    EXPECT_EQ(searcher.timer()->interval(), 60000);
    EXPECT_EQ(VolatileSetting("wish_list_wait"), QStringLiteral("60"));
    emit server->WishListWait(0);
    // A period of 0 is raised to 10000 ms.
    EXPECT_EQ(searcher.timer()->interval(), 10000);
    emit server->WishListWait(4294967295u);
    // Values too large stop at 2147483647 ms, the largest int a QTimer interval holds; 3000000
    // seconds is 3e9 ms, which is above it.
    EXPECT_EQ(searcher.timer()->interval(), 2147483647);
    emit server->WishListWait(3000000);
    EXPECT_EQ(searcher.timer()->interval(), 2147483647);
}

} // namespace
