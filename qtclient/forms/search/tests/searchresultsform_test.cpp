// The flat results list (use_old_style_search_results), the discard
// repeated results box of wish tabs, and the correlations pane.
#include "qtclient/forms/search/searchformlayout.h"
#include "qtclient/forms/search/searchresultsform.h"
#include "qtclient/forms/search/searchresultsformlayout.h"
#include "qtclient/uikit/tabwidget.h"

#include "searchtestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

using searchtest::SearchFixture;

// Each test gets a shown SearchForm; tabs are either added directly with AddResultsTab or opened
// by a reply to a wish's search.
class SearchResultsFormTest : public SearchFixture {
protected:
    void SetUp() override
    {
        SearchFixture::SetUp();
        form = new SearchForm();
        form->Initialize();
        form->show();
    }
    SearchForm* form = nullptr;
};

TEST_F(SearchResultsFormTest, FlatListShowsOneRowPerFileAndSortsByHeaderClicks)
{
    // The setting is turned on before AddResultsTab, and the new tab is expected to be a flat
    // list.
    SetGlobalSetting("use_old_style_search_results", "yes");
    QString text = QStringLiteral("song");
    const quint32 token = server->StartFileSearch(text);
    SearchResultsForm* tab = form->AddResultsTab(token, text, SearchForm::FileSearch);
    ASSERT_TRUE(tab->IsFlatList());
    // ann replies with no free slot, three queued and private files. Each file row repeats the
    // user, the queue count and the private flag.
    form->onUserSearchResults(Reply(token, QStringLiteral("ann"),
                                    {{"@@abcde\\Rock\\small song.mp3", 10}, {"@@abcde\\Pop\\big song.mp3", 9000}},
                                    false, 0, 3, true));
    QTreeWidget* tree = tab->ResultsTree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tree->topLevelItem(i)->text(0), QStringLiteral("ann"));
        EXPECT_EQ(tree->topLevelItem(i)->text(1), QStringLiteral("3"));
        EXPECT_TRUE(tree->topLevelItem(i)->data(1, Qt::UserRole).toBool());
    }
    // The flat text is the raw folder, a backslash, and the name.
    tab->FilterEdit()->setText(QStringLiteral("abcde\\pop"));
    EXPECT_TRUE(tree->topLevelItem(0)->isHidden());
    EXPECT_FALSE(tree->topLevelItem(1)->isHidden());
    tab->FilterEdit()->clear();

    // A click on "Size" sorts largest first; a second click the other way.
    tree->header()->setSortIndicator(5, Qt::AscendingOrder);
    tab->OnSectionClicked(5);
    EXPECT_EQ(tree->topLevelItem(0)->text(4), QStringLiteral("big song.mp3"));
    tree->header()->setSortIndicator(5, Qt::DescendingOrder);
    tab->OnSectionClicked(5);
    EXPECT_EQ(tree->topLevelItem(0)->text(4), QStringLiteral("small song.mp3"));
}

TEST_F(SearchResultsFormTest, DiscardRepeatedResultsBoxFollowsTheWish)
{
    // bird is an enabled wish, and the request is tied to it, so ann's reply opens a wish tab.
    const Item wish = store["wish_list_item"].GetItem(QStringLiteral("bird"));
    wish.Relate(store["wish_list_item_enabled"].FirstItem());
    QString text = QStringLiteral("bird");
    const quint32 token = server->StartFileSearch(text, QStringLiteral("bird"));
    form->onUserSearchResults(Reply(token, QStringLiteral("ann"), {{"@@abcde\\Jazz\\bird.mp3", 5}}));
    auto* tab = qobject_cast<SearchResultsForm*>(form->form()->wishListTabControl->widget(0));
    ASSERT_TRUE(tab);
    QCheckBox* box = tab->form()->discardRepeatedResultsBox;
    // The box starts unchecked because the wish lacks discard_repeated_results.
    EXPECT_FALSE(box->isChecked());
    box->setChecked(true);
    EXPECT_TRUE(wish.Has("discard_repeated_results"));
    // Turning it on records ann, who has already sent results, in the wish's
    // received_results_from_users item.
    const Item record = wish.Get("received_results_from_users");
    ASSERT_TRUE(record);
    EXPECT_TRUE(record.IsRelatedTo(store["user"].FindItem("ann")));
    // Set and cleared elsewhere, the box follows.
    wish.ClearRelated("discard_repeated_results");
    EXPECT_FALSE(box->isChecked());
    wish.Relate(store["discard_repeated_results"].FirstItem());
    EXPECT_TRUE(box->isChecked());
    // Checking the box while the wish has the option makes no second record.
    box->setChecked(true);
    // There is at most one such record, however often the box is checked.
    EXPECT_LE(wish.Related("received_results_from_users").Size(), 1);
}

TEST_F(SearchResultsFormTest, RelatedSearchesShowHighestRankFirst)
{
    QString text = QStringLiteral("miles davis");
    const quint32 token = server->StartFileSearch(text);
    SearchResultsForm* tab = form->AddResultsTab(token, text, SearchForm::FileSearch);
    // The correlations pane stays hidden until correlations for this tab's text arrive.
    EXPECT_TRUE(tab->CorrelationsTree()->isHidden());
    const Item textItem = store["search_request_text"].GetItem(text);
    // Two correlations, ranked 5 and 9, are related to the search text item.
    for (auto entry : {std::make_pair("coltrane", 5), std::make_pair("bill evans", 9)}) {
        const Item correlation = store["search_correlation"].NewItem();
        textItem.Relate(correlation);
        correlation.Relate(store["correlation_text"].GetItem(entry.first));
        correlation.Relate(store["correlation_rank"].GetItem(ItemKey(entry.second)));
    }
    // A signal for another text leaves the pane hidden.
    emit server->SearchCorrelations(QStringLiteral("other text"));
    EXPECT_TRUE(tab->CorrelationsTree()->isHidden());
    emit server->SearchCorrelations(text);
    ASSERT_EQ(tab->CorrelationsTree()->topLevelItemCount(), 2);
    EXPECT_FALSE(tab->CorrelationsTree()->isHidden());
    // Rank 9 is listed above rank 5.
    EXPECT_EQ(tab->CorrelationsTree()->topLevelItem(0)->text(0), QStringLiteral("bill evans"));
    // A click fills the search box; a double-click opens a new search.
    form->onCorrelationClicked(tab->CorrelationsTree()->topLevelItem(1), 0);
    EXPECT_EQ(form->form()->searchEdit->currentText(), QStringLiteral("coltrane"));
    form->onCorrelationDoubleClicked(tab->CorrelationsTree()->topLevelItem(1), 0);
    // The double-click starts a second search tab, clears the box and leaves the history drop-down
    // empty.
    EXPECT_EQ(form->form()->searchTabControl->count(), 2);
    EXPECT_TRUE(form->form()->searchEdit->currentText().isEmpty());
    EXPECT_EQ(form->form()->searchEdit->count(), 0);
}

} // namespace
