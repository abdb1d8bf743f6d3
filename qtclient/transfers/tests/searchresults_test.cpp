// Results of our own searches: what is kept, how it is stored, and what is
// thrown away (ignored users, stopped searches, unusable search texts,
// results that do not match, repeats, locked results, the result limit).
#include "qtclient/transfers/tests/sharestestsupport.h"

using namespace sharestest;

namespace {

using Pairs = std::vector<std::pair<quint32, quint32>>;

// Builds one record as a peer would send it; the pairs go into the attribute list as given, and
// the first test shows how some of them come out: {0, 320} as bitrate 320, {1, 200} as
// length_seconds 200, and {2, 0} or {2, 1} as bitrate_mode cbr or vbr.
FileInfo Rec(const QByteArray& name, qint64 size, const Pairs& pairs = {})
{
    FileInfo record;
    record.m_name = name.toStdString();
    record.m_size = size;
    record.m_attributes.m_attributes = pairs;
    return record;
}

class SearchResultsTest : public SharesFixture {
protected:
    void SetUp() override
    {
        SharesFixture::SetUp();
        // Collects each batch that searchResults emits, in the order emitted, so a test can count
        // emissions and also see that a discarded message emits nothing.
        QObject::connect(m_shares.get(), &SharedFoldersManager::searchResults,
                         [this](const Item& batch) { batches.push_back(batch); });
    }

    // The search is found by its token, so a message whose token has no search_request item is
    // thrown away, as the case with token 4 shows.
    Item Request(quint32 token, const QString& text)
    {
        const Item request = m_store["search_request"].CreateItem(ItemKey(token));
        request.Relate(m_store["search_request_text"][text]);
        return request;
    }

    void Receive(const QString& user, quint32 token, const std::list<FileInfo>& open,
                 const std::list<FileInfo>& locked = {})
    {
        // The last three arguments are stored on each batch: the first test reads them back as
        // search_results_user_available "yes", speed "500" and uploads in queue "2".
        m_shares->onReceivedSearchResults(user, token, open, locked, true, 500, 2);
    }

    // The stored results of a search, as "folder|name" texts.
    QStringList Stored(const Item& request)
    {
        // Walks every batch of the request and every result in it, so a path kept in several
        // batches, or twice in one, appears that many times.
        QStringList paths;
        for (const Item& batch : request.Related("search_results"))
            for (const Item& result : batch.Related("search_result"))
                paths << result.Get("search_result_file_folder").toQString() + "|" +
                             result.Get("search_result_file_name").toQString();
        return paths;
    }

    std::vector<Item> batches;
};

TEST_F(SearchResultsTest, MatchingResultsAreStoredAsOneBatch)
{
    LogCapture log;
    const Item request = Request(7, "live dawn");
    // Of the three records only Dawn.mp3 holds both words; Other\x.mp3 is logged as filtered out,
    // and the locked record is dropped because show_private_search_results is not yet "yes".
    Receive(
        "bob", 7,
        {Rec("@@abcde\\Live\\Dawn.mp3", 10, {{0, 320}, {2, 0}, {3, 9}, {1, 200}}), Rec("@@abcde\\Other\\x.mp3", 11)},
        {Rec("@@abcde\\Live\\Dawn Private.flac", 12)});

    ASSERT_EQ(batches.size(), 1u);
    const Item batch = batches[0];
    EXPECT_TRUE(batch.IsRelatedTo(request));
    EXPECT_EQ(batch.Get("user").toQString(), "bob");
    EXPECT_EQ(batch.Get("search_results_user_available").toQString(), "yes");
    EXPECT_EQ(batch.Get("search_results_user_speed").toQString(), "500");
    EXPECT_EQ(batch.Get("search_results_uploads_in_queue").toQString(), "2");
    const ItemSet results = batch.Related("search_result");
    ASSERT_EQ(results.Size(), 1);
    const Item result = results.First();
    EXPECT_EQ(result.Get("search_result_file_name").toQString(), "Dawn.mp3");
    // The sent path is split at its last backslash into folder and file name.
    EXPECT_EQ(result.Get("search_result_file_folder").toQString(), "@@abcde\\Live");
    EXPECT_EQ(result.Get("file_size").toQString(), "10");
    EXPECT_EQ(result.Get("bitrate").toQString(), "320");
    EXPECT_EQ(result.Get("bitrate_mode").toQString(), "cbr");
    EXPECT_EQ(result.Get("length_seconds").toQString(), "200");
    // The pair {3, 9} produces no sample_rate, and an open record gets no is_private mark.
    EXPECT_FALSE(result.Has("sample_rate"));
    EXPECT_FALSE(result.Has("is_private"));
    EXPECT_TRUE(log.Has("Search: Filtered out search result @@abcde\\Other\\x.mp3 from user bob"))
        << log.lines.join("\n").toStdString();

    // Locked results are kept, marked, only when the user asks for them.
    SetGlobalSetting("show_private_search_results", "yes");
    // The locked record matches, is kept and marked, and its {2, 1} gives vbr.
    Receive("carol", 7, {}, {Rec("@@x\\Live Dawn.flac", 1, {{2, 1}})});
    ASSERT_EQ(batches.size(), 2u);
    const Item locked = batches[1].Related("search_result").First();
    EXPECT_TRUE(locked.Has("is_private"));
    EXPECT_EQ(locked.Get("bitrate_mode").toQString(), "vbr");
}

TEST_F(SearchResultsTest, RepeatsFromTheSameUserAreDropped)
{
    const Item request = Request(7, "live");
    // Repeats count per user and across messages: two equal records in one message are both kept,
    // bob's second message adds only b, carol's copy of a is new for her, and bob's last message
    // emits no batch, which leaves four paths in three batches.
    Receive("bob", 7, {Rec("a\\live.mp3", 1), Rec("a\\live.mp3", 1)}); // both kept: one message
    Receive("bob", 7, {Rec("a\\live.mp3", 1), Rec("b\\live.mp3", 1)});
    Receive("carol", 7, {Rec("a\\live.mp3", 1)});
    Receive("bob", 7, {Rec("a\\live.mp3", 1)}); // nothing new: no batch at all
    EXPECT_EQ(Stored(request), QStringList({"a|live.mp3", "a|live.mp3", "b|live.mp3", "a|live.mp3"}));
    EXPECT_EQ(batches.size(), 3u);
    EXPECT_EQ(request.Related("search_results").Size(), 3);
}

TEST_F(SearchResultsTest, MessagesThatAreThrownAwayWhole)
{
    LogCapture log;
    Request(1, "live");
    // SearchQuery refuses a text of exclusions alone, so results for this token are thrown away.
    Request(2, "-live"); // cannot be parsed: matches nothing
    Request(3, "live").Ensure("search_stopped");
    m_store["user"]["troll"].Ensure("is_ignored");
    // Each case below hits one discard reason: a refused text, a stopped search, an unknown token,
    // an ignored user, locked results that are not wanted, and no matching record. None of them
    // creates a search_results or search_result item.
    SetGlobalSetting("show_private_search_results", "no");
    const struct {
        const char* user;
        quint32 token;
        std::list<FileInfo> open;
        std::list<FileInfo> locked;
    } cases[] = {
        {"bob", 2, {Rec("live.mp3", 1)}, {}},   {"bob", 3, {Rec("live.mp3", 1)}, {}},
        {"bob", 4, {Rec("live.mp3", 1)}, {}},                                         // no such search
        {"troll", 1, {Rec("live.mp3", 1)}, {}}, {"bob", 1, {}, {Rec("live.mp3", 1)}}, // locked only, not wanted
        {"bob", 1, {Rec("dead.mp3", 1)}, {}},                                         // nothing matches
    };
    for (const auto& c : cases)
        Receive(c.user, c.token, c.open, c.locked);
    EXPECT_TRUE(batches.empty());
    EXPECT_EQ(m_store["search_results"].ItemCount(), 0);
    EXPECT_EQ(m_store["search_result"].ItemCount(), 0);
    EXPECT_TRUE(log.Has("Search: Discarding search results from ignored user troll"));
}

TEST_F(SearchResultsTest, ASearchHoldsAtMostItsLimitAndStopsWhenMoreCome)
{
    LogCapture log;
    SetGlobalSetting("max_results_per_search_enabled", "yes");
    SetGlobalSetting("max_results_per_search", "3");
    const Item request = Request(7, "live");
    // With a limit of 3, user a fills two places; b's first record is new for b and takes the
    // third, and b's second record, one too many, stops the search. c's message then finds a
    // stopped search and is discarded, so three paths in two batches remain.
    Receive("a", 7, {Rec("1\\live", 1), Rec("2\\live", 1)});
    EXPECT_FALSE(request.Has("search_stopped"));
    Receive("b", 7, {Rec("1\\live", 1), Rec("2\\live", 1)}); // one taken, then stopped
    EXPECT_TRUE(request.Has("search_stopped"));
    EXPECT_TRUE(log.Has("Shared: Stopping search for live at 3 results.")) << log.lines.join("\n").toStdString();
    Receive("c", 7, {Rec("1\\live", 1)});
    EXPECT_EQ(Stored(request), QStringList({"1|live", "2|live", "1|live"}));
    EXPECT_EQ(batches.size(), 2u);

    // A search filled exactly goes on; the next new result stops it, and
    // nothing of that message is kept or shown.
    const Item exact = Request(8, "live");
    // Exactly three results reach the limit without stopping the search.
    Receive("a", 8, {Rec("1\\live", 1), Rec("2\\live", 1), Rec("3\\live", 1)});
    EXPECT_FALSE(exact.Has("search_stopped"));
    // The repeat of 1\live is dropped, and 4\live would be the fourth result, so the search stops;
    // that message adds no batch, leaving two batches from token 7 and one from token 8.
    Receive("a", 8, {Rec("1\\live", 1), Rec("4\\live", 1)}); // a repeat, then one too many
    EXPECT_TRUE(exact.Has("search_stopped"));
    EXPECT_EQ(Stored(exact).size(), 3);
    EXPECT_EQ(batches.size(), 3u);
    EXPECT_EQ(m_store["search_results"].ItemCount(), 3);
}

// One message may carry any number of records, and a record that repeats the
// one before it costs its sender a byte: whatever it holds, the search keeps
// no more than its limit.
TEST_F(SearchResultsTest, OneMessageOfManyRecordsIsCutAtTheLimit)
{
    LogCapture log;
    SetGlobalSetting("max_results_per_search_enabled", "yes");
    SetGlobalSetting("max_results_per_search", "50");
    SetGlobalSetting("show_private_search_results", "yes");
    // Each record gets its own path and size, and every path holds the word "live".
    const auto distinct = [](int count) {
        std::list<FileInfo> records;
        for (int i = 0; i < count; ++i)
            records.push_back(Rec("@@abcde\\Live\\" + QByteArray::number(i) + " live.mp3", i));
        return records;
    };
    // One message may hold equal records and all of them are kept, so these copies alone reach the
    // limit.
    const std::list<FileInfo> copies(1000, Rec("@@abcde\\Live\\one live.mp3", 1));
    const struct {
        const char* what;
        std::list<FileInfo> open;
        std::list<FileInfo> locked;
        int openKept;
    } cases[] = {
        {"distinct paths", distinct(1000), {}, 50},
        {"copies of one path", copies, {}, 50},
        {"open and locked copies", copies, copies, 50},
        {"few open, many locked", distinct(20), distinct(1000), 20},
    };
    // A fresh token for each case gives each case its own search and its own limit.
    quint32 token = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that batches[0] is the single batch of this case.
        batches.clear();
        const Item request = Request(++token, "live");
        Receive("bob", token, c.open, c.locked);
        EXPECT_EQ(Stored(request).size(), 50);
        ASSERT_EQ(batches.size(), 1u);
        const ItemSet results = batches[0].Related("search_result");
        // Open records are taken before locked ones: with 20 open and 1000 locked records, 20 open
        // and 30 locked results are kept, and only the locked ones are marked is_private.
        EXPECT_EQ(ItemSet::HavingRelated(results, "is_private").Size(), 50 - c.openKept);
        EXPECT_TRUE(request.Has("search_stopped"));
        EXPECT_TRUE(log.Has(QStringLiteral("Shared: Stopping search for live at 50 results.")));
    }
}

TEST_F(SearchResultsTest, AWishListSearchHearsEachUserOnce)
{
    LogCapture log;
    // The discard_repeated_results mark on the wish makes each user count once for a run of it.
    const Item wish = m_store["wish_list_item"]["live dawn"];
    wish.Ensure("discard_repeated_results");
    const Item first = Request(8, "live dawn");
    first.Relate(wish);
    // Bob's record does not match, yet his next message is thrown away and logged, because he has
    // already been heard from.
    Receive("bob", 8, {Rec("x\\other.mp3", 1)}); // filtered out, but bob is heard from
    Receive("bob", 8, {Rec("x\\live dawn.mp3", 1)});
    EXPECT_TRUE(log.Has("Wish List: Throwing away repeated search results from user bob"));
    Receive("carol", 8, {Rec("x\\live dawn.mp3", 1)});
    EXPECT_EQ(Stored(first), QStringList{"x|live dawn.mp3"});

    // A later run of the same wish: carol's file is a repeat even without the
    // discard mark.
    wish.ClearRelated("discard_repeated_results");
    const Item second = Request(9, "live dawn");
    second.Relate(wish);
    Receive("carol", 9, {Rec("x\\live dawn.mp3", 1), Rec("y\\live dawn.mp3", 1)});
    EXPECT_EQ(Stored(second), QStringList{"y|live dawn.mp3"});
}

// All runs of a wish show in one tab: their results count together against
// the limit, until the tab is closed and they go.
TEST_F(SearchResultsTest, TheRunsOfAWishHoldAtMostTheLimitTogether)
{
    // The limit of 4 covers every run related to the same wish: the first run keeps 3, the second
    // keeps carol's a\live (new for her) and then stops, and the third keeps nothing and stops, so
    // 4 results exist in all.
    SetGlobalSetting("max_results_per_search_enabled", "yes");
    SetGlobalSetting("max_results_per_search", "4");
    const Item wish = m_store["wish_list_item"]["live"];
    const Item first = Request(8, "live");
    first.Relate(wish);
    Receive("bob", 8, {Rec("a\\live", 1), Rec("b\\live", 1), Rec("c\\live", 1)});
    EXPECT_FALSE(first.Has("search_stopped"));
    const Item second = Request(9, "live");
    second.Relate(wish);
    Receive("carol", 9, {Rec("a\\live", 1), Rec("b\\live", 1), Rec("c\\live", 1)});
    EXPECT_EQ(Stored(second), QStringList{"a|live"});
    EXPECT_TRUE(second.Has("search_stopped"));
    const Item third = Request(10, "live");
    third.Relate(wish);
    Receive("dan", 10, {Rec("d\\live", 1)});
    EXPECT_TRUE(Stored(third).isEmpty());
    EXPECT_TRUE(third.Has("search_stopped"));
    EXPECT_EQ(m_store["search_result"].ItemCount(), 4);
}

TEST_F(SearchResultsTest, PathsAreMatchedDecodedButStoredAsSent)
{
    Request(7, QString::fromUtf8("caf\xc3\xa9 dawn"));
    // The query is UTF-8 while the record holds the single Latin-1 byte 0xE9; it matches because
    // the path is decoded before matching.
    Receive("bob", 7, {Rec("@@abcde\\Caf\xe9\\Dawn.mp3", 1)}); // Latin-1 bytes
    ASSERT_EQ(batches.size(), 1u);
    const Item result = batches[0].Related("search_result").First();
    // Compared as raw bytes, the stored folder still holds the byte exactly as it was sent.
    EXPECT_EQ(result.Get("search_result_file_folder").toByteArray(), QByteArray("@@abcde\\Caf\xe9"));
}

} // namespace
