// The wish list: its schedule driven by a fake clock, the server's pace,
// the result window (which ends each wish search) and the stored record.
#include "classic/sharing/tests/sharingtestsupport.h"

#include "classic/core/memstream.h"
#include "classic/platform/tick.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/wishlistmanager.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

using namespace sharingtest;

// Records "term/user" for each WishResults call and each term that WishAdded reports.
class WishRecorder : public Weakable {
public:
    void OnResults(std::string term, std::string user, std::list<FileInfo> &, bool, int, int)
    {
        results.push_back(term + "/" + user);
    }
    void OnAdded(std::string term) { added.push_back(term); }
    std::vector<std::string> results, added;
};

// Members are built in declaration order. The fake clock, starting at 1000 ms, is installed before
// the search and wish managers exist and stays installed until they are destroyed.
class WishListTest : public PumpFixture {
protected:
    WishListTest()
    {
        wishes.WishResults.Connect(&recorder, &WishRecorder::OnResults);
        wishes.WishAdded.Connect(&recorder, &WishRecorder::OnAdded);
    }
    // Terms searched so far, oldest first.
    std::vector<std::string> Searched()
    {
        // The search history lists the newest search first, so it is reversed to give oldest
        // first.
        std::list<std::string> history;
        search.GetSearchHistory(history);
        return std::vector<std::string>(history.rbegin(), history.rend());
    }
    void Wait(uint32_t seconds)
    {
        MemStream body;
        WriteValue(body, seconds);
        wishes.OnWishListWait(body);
    }
    // Fires SearchResults as though user had answered search token with an empty file list.
    void Reply(uint32_t token, const std::string &user)
    {
        std::list<FileInfo> files;
        search.SearchResults.Fire(token, token, user, files, true, 100, 0);
    }

    plat::FakeTickClock clock{1000};
    plat::ScopedTickClock installed{&clock};
    SearchManager search{SearchServices()};
    WishListManager wishes;
    WishRecorder recorder;
};

// The first search is due a full interval after the list starts. Each turn searches one term, in
// sorted order whatever the order of adding, and wraps to the first term after the last.
TEST_F(WishListTest, TermsAreSearchedInTurnOncePerInterval)
{
    // With no wishes the timer searches nothing.
    wishes.OnTimer();
    EXPECT_TRUE(Searched().empty());
    for (const char *term : {"beta", "alpha", "gamma"})
        ASSERT_TRUE(wishes.AddWish(term));

    // One millisecond short of 360 s, nothing has been searched yet.
    clock.Advance(359999);
    wishes.OnTimer();
    EXPECT_TRUE(Searched().empty()) << "the first search waits 360 s from start";
    clock.Advance(1);
    wishes.OnTimer();
    // A second tick at the same moment searches nothing more.
    wishes.OnTimer();
    EXPECT_EQ(Searched(), (std::vector<std::string>{"alpha"}));
    for (int i = 0; i < 4; ++i) {
        clock.Advance(360000);
        wishes.OnTimer();
    }
    EXPECT_EQ(Searched(), (std::vector<std::string>{"alpha", "beta", "gamma", "alpha", "beta"}));
}

// The turn is a position in the sorted list. Removing a moves c into position 1, so c is searched
// next and b is skipped this round.
TEST_F(WishListTest, RemovingShiftsTheTurnAndAddingRefusesDuplicatesAndEmptyTerms)
{
    for (const char *term : {"a", "b", "c"})
        wishes.AddWish(term);
    clock.Advance(360000);
    wishes.OnTimer(); // a; the turn moves to position 1
    EXPECT_TRUE(wishes.RemoveWish("a"));
    EXPECT_FALSE(wishes.RemoveWish("a"));
    clock.Advance(360000);
    wishes.OnTimer(); // position 1 is now c
    EXPECT_EQ(Searched(), (std::vector<std::string>{"a", "c"}));

    // b is still listed, so adding it again is refused, as is the empty term; WishAdded fired only
    // for the three terms accepted.
    EXPECT_FALSE(wishes.AddWish("b"));
    EXPECT_FALSE(wishes.AddWish(""));
    EXPECT_EQ(recorder.added, (std::vector<std::string>{"a", "b", "c"}));
}

// The interval is the larger of the server's wait and an hour shared among the terms. For 3 terms,
// 3600/3 = 1200 beats 720; for 10 terms, 360 loses to 720; 2 terms with wait 0 give 1800; no terms
// keep the wait.
TEST_F(WishListTest, ServerWaitSpreadsShortListsOverAnHour)
{
    struct Case {
        int terms;
        uint32_t wait;
        uint32_t interval;
    } cases[] = {{3, 720, 1200}, {5, 720, 720}, {10, 720, 720}, {0, 720, 720}, {2, 0, 1800}};
    for (const Case &c : cases) {
        WishListManager list;
        for (int i = 0; i < c.terms; ++i)
            list.AddWish("t" + std::to_string(i));
        MemStream body;
        WriteValue(body, c.wait);
        list.OnWishListWait(body);
        EXPECT_EQ(list.GetSearchInterval(), c.interval) << c.terms << " terms, wait " << c.wait;
    }
    // A two-byte body is too short for the 32-bit wait, so the default interval stays.
    MemStream shortBody("\x01\x02", 2);
    WishListManager list;
    list.OnWishListWait(shortBody);
    EXPECT_EQ(list.GetSearchInterval(), WishListManager::kDefaultIntervalSeconds);
}

TEST_F(WishListTest, RepliesAreHandedOnWithTheirTermUntilForgotten)
{
    wishes.AddWish("jazz");
    // The token is read before the timer fires, so it is the one the jazz search receives.
    const uint32_t token = search.GetNextSearchToken();
    clock.Advance(360000);
    wishes.OnTimer();
    Reply(token, "p1");
    Reply(token, "p2");
    wishes.RemoveWish("jazz"); // replies still carry the removed term
    Reply(token, "p3");
    wishes.ForgetSearch(token);
    Reply(token, "p4");
    // A token owned by no wish search is ignored.
    Reply(token + 7, "p5");
    EXPECT_EQ(recorder.results, (std::vector<std::string>{"jazz/p1", "jazz/p2", "jazz/p3"}));
    // Forgotten, the wish search has ended: the search side keeps no count
    // of its results either.
    search.ForgetEndedSearches();
    EXPECT_EQ(search.GetTalliedSearches(), 0u);
}

TEST_F(WishListTest, StoredRecordRoundTripsAndDropsEmptyTerms)
{
    wishes.AddWish("beta");
    wishes.AddWish("alpha");
    MemStream stored;
    ASSERT_TRUE(wishes.WriteTo(stored));
    WishListManager loaded;
    ASSERT_TRUE(loaded.ReadFrom(stored));
    EXPECT_EQ(loaded.GetWishes(), wishes.GetWishes());

    MemStream old;
    // The count is 3, with one duplicate and one empty term; it loads as just x and still
    // succeeds.
    WriteValue(old, uint32_t(3));
    old << std::string("x");
    old << std::string("");
    old << std::string("x");
    WishListManager fromOld;
    ASSERT_TRUE(fromOld.ReadFrom(old));
    EXPECT_EQ(fromOld.GetWishes(), (std::set<std::string>{"x"}));
}

} // namespace
