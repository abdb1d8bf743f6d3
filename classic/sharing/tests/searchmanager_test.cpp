// Searches: the word index over a real share, the access levels, the reply
// limits, the three roads' admission, the reply's decoding by the searcher,
// and the search history and tokens.
#include "classic/sharing/tests/sharingtestsupport.h"

#include "classic/core/paths.h"
#include "classic/core/persistencemanager.h"
#include "classic/network/peerproxy.h"
#include "classic/platform/tick.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/mp3attributeextractor.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/stringattributetranslator.h"

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace sharingtest;

class ReplyCollector : public Weakable {
public:
    void OnResults(uint32_t token, std::string user, std::list<FileInfo> &files, bool freeSlot, int speed, int queue)
    {
        tokens.push_back(token);
        users.push_back(user);
        fileCounts.push_back(files.size());
        lastFiles = files;
        lastFreeSlot = freeSlot;
        lastSpeed = speed;
        lastQueue = queue;
    }
    void OnDistributed(std::string term) { logged.push_back(term); }
    std::vector<uint32_t> tokens;
    std::vector<std::string> users, logged;
    std::vector<size_t> fileCounts;
    std::list<FileInfo> lastFiles;
    bool lastFreeSlot = false;
    int lastSpeed = 0;
    int lastQueue = 0;
};

class SearchManagerTest : public PumpFixture {
protected:
    SearchManagerTest()
    {
        recorder.Follow(shares);
        search.PeerMessageSent.Connect(&recorder, &Recorder::OnSent);
        search.DistributedSearchReceived.Connect(&collector, &ReplyCollector::OnDistributed);
    }
    SearchManager::Services Services()
    {
        SearchManager::Services services = SearchServices(&listed);
        services.hasFreeUploadSlot = [this](const std::string &) { return freeSlot; };
        services.uploadCount = [this] { return uploads; };
        return services;
    }
    void Share(const std::string &relative, int32_t access)
    {
        const int before = recorder.finished;
        ASSERT_TRUE(shares.ScanFolder(tree.Path(relative), access, true));
        ASSERT_TRUE(PumpUntil([&] { return recorder.finished > before; }));
    }
    std::set<std::string> Found(const std::string &user, const std::string &term)
    {
        std::set<std::string> names;
        for (const FileInfo &file : search.FindFiles(user, term))
            names.insert(file.name.substr(NormalizePath(tree.Path()).size() + 1));
        return names;
    }
    MemStream Request(const std::string &user, uint32_t token, const std::string &term)
    {
        MemStream body;
        if (!user.empty())
            body << user;
        WriteValue(body, token);
        body << term;
        return body;
    }

    // A test's clock is read by the indexing thread of shares until shares
    // is gone, so it lives as long as the fixture.
    plat::FakeTickClock clock{1000};
    TempTree tree;
    FileAttributeManager registry;
    StringAttributeTranslator translator;
    MP3AttributeExtractor mp3;
    std::set<std::string> listed;
    bool freeSlot = true;
    int uploads = 0;
    FileSharingManager shares{UserListOf(&listed)};
    SearchManager search{Services()};
    Recorder recorder;
    ReplyCollector collector;
};

TEST_F(SearchManagerTest, FindsFilesByTheWordsOfTheirFullPath)
{
    tree.File("Music/Rock/Song One.mp3");
    tree.File("Music/Live/Song Two.mp3");
    tree.File("Music/Rock/Songs.txt");
    EXPECT_TRUE(Found("x", "song").empty()); // nothing answered before the first indexing ends
    Share("Music", 0);

    const std::string one = "music\\rock\\Song One.mp3", two = "music\\live\\Song Two.mp3",
                      songs = "music\\rock\\Songs.txt";
    struct Case {
        const char *term;
        std::set<std::string> found;
    };
    const Case cases[] = {
        {"song", {one, two}}, {"ROCK song", {one}},  {"music", {one, two, songs}},
        {"mp3", {one, two}},  {"son", {}},           // not a word of any path
        {"*son", {}},                                // no whole-word term: no candidates
        {"song *ne", {one}},  {"song -live", {one}}, // excluded anywhere, folder names too
        {"\"song one\"", {}},                        // a phrase is never an index word
        {"-song", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Found("x", c.term), c.found) << c.term;

    // The names carry the lower-cased folder and the file's own case.
    const std::list<FileInfo> files = search.FindFiles("x", "one");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.front().name, NormalizePath(tree.Path("Music/Rock")) + "\\Song One.mp3");
    EXPECT_EQ(files.front().attributes.GetExtractor(), &mp3);
}

// A large share's word index is built a slice at a time between other
// calls of the window thread; searches meanwhile are answered from the index
// before, which the new one replaces once whole.
TEST_F(SearchManagerTest, LargeSharesAreIndexedInSlicesWhileTheOldIndexAnswers)
{
    tree.File("First/early.txt");
    Share("First", 0);
    ASSERT_EQ(Found("x", "early"), std::set<std::string>{"first\\early.txt"});

    constexpr int kPerFolder = 2500; // three folders: more than one slice
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < kPerFolder; ++i)
            tree.File("Big/part" + std::to_string(f) + "/bulk " + std::to_string(f * kPerFolder + i) + ".txt", "");
    struct AtFinish : Weakable {
        std::function<void()> check;
        void OnFinished(int32_t) { check(); }
    } atFinish;
    bool checked = false;
    atFinish.check = [&] {
        // The batch has ended, the new index is under way.
        EXPECT_EQ(Found("x", "early"), std::set<std::string>{"first\\early.txt"});
        EXPECT_TRUE(Found("x", "bulk 7499").empty());
        checked = true;
    };
    shares.IndexingFinished.Connect(&atFinish, &AtFinish::OnFinished);
    Share("Big", 0);
    ASSERT_TRUE(checked);
    ASSERT_TRUE(PumpUntil([&] { return !Found("x", "bulk 7499").empty(); }));
    EXPECT_EQ(Found("x", "bulk 7499"), std::set<std::string>{"big\\part2\\bulk 7499.txt"});
    EXPECT_EQ(Found("x", "bulk 0"), std::set<std::string>{"big\\part0\\bulk 0.txt"});
    EXPECT_EQ(Found("x", "early"), std::set<std::string>{"first\\early.txt"});

    // Taking a folder away drops the index at once: none of it may name
    // the files that went.
    shares.RemoveSharedFolder(tree.Path("First"));
    EXPECT_TRUE(Found("x", "early").empty());
    ASSERT_TRUE(PumpUntil([&] { return !Found("x", "bulk 7499").empty(); }));
    EXPECT_TRUE(Found("x", "early").empty());
}

TEST_F(SearchManagerTest, UserListFoldersAnswerOnlyListedUsers)
{
    tree.File("open/tune a.txt");
    tree.File("closed/tune b.txt");
    Share("open", 0);
    Share("closed", 1);
    listed.insert("friend");
    EXPECT_EQ(Found("stranger", "tune").size(), 1u);
    EXPECT_EQ(Found("friend", "tune").size(), 2u);

    // Removing a folder drops it from the answers at once.
    shares.RemoveSharedFolder(tree.Path("open"));
    EXPECT_EQ(Found("friend", "tune").size(), 1u);
    EXPECT_TRUE(Found("stranger", "tune").empty());
}

TEST_F(SearchManagerTest, ReplyLimitIs999Files)
{
    for (int i = 0; i < 1000; ++i)
        tree.File("many/" + std::to_string(i) + (i < 999 ? " hit.txt" : " last.txt"), "");
    Share("many", 0);
    EXPECT_EQ(search.FindFiles("x", "hit").size(), 999u);
    EXPECT_TRUE(search.FindFiles("x", "txt").empty()); // a thousand matches get no reply
    EXPECT_FALSE(search.AnswerSearch("x", 1, "txt"));
}

TEST_F(SearchManagerTest, ReplyIsDecodedByTheSearcher)
{
    tree.File("share/Blue Grove.mp3", "nothing");
    Share("share", 0);
    freeSlot = false;

    MemStream request = Request("", 42, "grove");
    search.OnPeerSearchRequest("searcher", request);
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(recorder.sent[0].user, "searcher");
    EXPECT_EQ(recorder.sent[0].code, SearchManager::PM_FILE_SEARCH_RESULT);

    search.SearchResults.Connect(&collector, &ReplyCollector::OnResults, 42u);
    MemStream reply = StreamOf(recorder.sent[0].body);
    search.OnSearchReply("sharer", reply);
    ASSERT_EQ(collector.tokens, (std::vector<uint32_t>{42}));
    EXPECT_EQ(collector.users, (std::vector<std::string>{"sharer"}));
    ASSERT_EQ(collector.lastFiles.size(), 1u);
    EXPECT_EQ(collector.lastFiles.front().name, NormalizePath(tree.Path("share")) + "\\Blue Grove.mp3");
    EXPECT_EQ(collector.lastFiles.front().size, 7);
    EXPECT_FALSE(collector.lastFreeSlot);

    // Broken replies are dropped: not zlib, a count beyond the bytes, cut short.
    MemStream counted;
    counted << std::string("sharer");
    WriteValue(counted, uint32_t(42));
    WriteValue(counted, uint32_t(100000));
    ASSERT_TRUE(CompressStream(counted));
    const std::string full = recorder.sent[0].body;
    for (const std::string &bytes : {std::string("not compressed"),
                                     std::string(reinterpret_cast<const char *>(counted.GetData()), counted.GetSize()),
                                     full.substr(0, full.size() - 3)}) {
        MemStream broken = StreamOf(bytes);
        search.OnSearchReply("sharer", broken);
    }
    EXPECT_EQ(collector.tokens.size(), 1u);
}

// A reply as a peer may write it: one record, then `repeats` records of
// nothing, each a copy of the one before.
MemStream RepeatingReply(uint32_t token, const std::string &name, uint32_t pairs, uint32_t repeats)
{
    MemStream body;
    body << std::string("sharer");
    WriteValue(body, token);
    WriteValue(body, repeats + 1);
    WriteValue(body, uint8_t(1));
    body << name;
    WriteValue(body, uint64_t(1));
    body << std::string(pairs ? "mp3" : "");
    WriteValue(body, pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
        WriteValue(body, uint32_t(ATTR_BITRATE));
        WriteValue(body, uint32_t(128));
    }
    for (uint32_t i = 0; i < repeats; ++i)
        WriteValue(body, uint8_t(0));
    EXPECT_TRUE(CompressStream(body));
    return body;
}

// Each record of nothing copies the record before it. A few kilobytes of
// them after one large record would ask for far more memory than the reply
// brings: the copies may hold no more bytes than the reply decodes to.
TEST_F(SearchManagerTest, RepeatedRecordsCannotMakeAReplyLargerThanItsBytes)
{
    search.SearchResults.Connect(&collector, &ReplyCollector::OnResults, 7u);
    struct Case {
        const char *what;
        std::string name;
        uint32_t pairs;
        uint32_t repeats;
        bool delivered;
    } cases[] = {
        {"small records repeated", "c:\\music\\a.mp3", 2, 3, true},
        {"repeats within what the reply's bytes allow", std::string(1000, 'n'), 0, 50, true},
        {"a 128 KiB name repeated", std::string(0x20000, 'n'), 0, 300, false},
        {"a large attribute map repeated", "x.mp3", 0x10000, 300, false},
    };
    for (const Case &c : cases) {
        collector.tokens.clear();
        collector.lastFiles.clear();
        MemStream reply = RepeatingReply(7, c.name, c.pairs, c.repeats);
        if (!c.delivered) {
            EXPECT_LT(reply.GetSize(), 4096u) << c.what;
        }
        search.OnSearchReply("sharer", reply);
        EXPECT_EQ(collector.tokens.size(), c.delivered ? 1u : 0u) << c.what;
        if (c.delivered) {
            ASSERT_EQ(collector.lastFiles.size(), c.repeats + 1) << c.what;
            EXPECT_EQ(collector.lastFiles.back().name, c.name);
        }
    }
}

// A reply of mp3 files, each with an encoder text of its own.
MemStream EncoderReply(uint32_t token, const std::vector<std::string> &texts)
{
    MemStream body;
    body << std::string("sharer");
    WriteValue(body, token);
    WriteValue(body, uint32_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        WriteValue(body, uint8_t(1));
        body << "x\\" + std::to_string(i) + ".mp3";
        WriteValue(body, uint64_t(1));
        body << std::string("mp3");
        WriteValue(body, uint32_t(1));
        WriteValue(body, uint32_t(ATTR_ENCODER));
        WriteValue(body, uint32_t(1000 + i));
    }
    WriteValue(body, uint8_t(1));
    WriteValue(body, uint32_t(0));
    WriteValue(body, uint32_t(0));
    WriteValue(body, uint32_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        WriteValue(body, uint32_t(1000 + i));
        body << texts[i];
    }
    EXPECT_TRUE(CompressStream(body));
    return body;
}

// Peers' encoder texts get ids of ours and are kept in "attrstrings". A
// reply of many new texts is one save, a little later, not a rewrite of the
// file (and a sync of the disk) per text; and all texts together stay small,
// since they go out with every reply of ours.
TEST_F(SearchManagerTest, PeersEncoderTextsAreSavedTogetherAndStaySmall)
{
    plat::ScopedTickClock installed(&clock);
    TempTree data;
    PersistenceManager persistence(data.Path());
    StringAttributeTranslator texts; // the translator of this persistence
    persistence.LoadAll();
    const std::string file = data.Native() + "/attrstrings.cfg";

    std::vector<std::string> encoders;
    for (int i = 0; i < 200; ++i)
        encoders.push_back("encoder " + std::to_string(i));
    MemStream reply = EncoderReply(9, encoders);
    search.OnSearchReply("sharer", reply);
    EXPECT_EQ(texts.GetCurrentTable().size(), 200u);
    EXPECT_FALSE(FileExists(data.Path("attrstrings.cfg"))) << "saved while the reply was read";
    EXPECT_TRUE(texts.IsSavePending());
    clock.Advance(StringAttributeTranslator::kSaveDelayMs + 1);
    RunPass();
    EXPECT_FALSE(texts.IsSavePending());
    StringAttributeTranslator reader;
    ASSERT_TRUE(persistence.Load("attrstrings", &reader));
    EXPECT_EQ(reader.GetStoredTable().size(), 200u);

    // Long texts: only as many as fit are taken; the others' files lose the
    // attribute.
    std::vector<std::string> longTexts;
    for (int i = 0; i < 100; ++i)
        longTexts.push_back(std::string(1024, char('a' + i % 26)) + std::to_string(i));
    MemStream large = EncoderReply(9, longTexts);
    search.OnSearchReply("sharer", large);
    size_t bytes = 0;
    for (const auto &entry : texts.GetCurrentTable())
        bytes += entry.second.size();
    EXPECT_LE(bytes, StringAttributeTranslator::kMaxTextBytes);
    EXPECT_LT(texts.GetCurrentTable().size(), 300u);
}

// A reply of `count` files in a folder named after the user, with a free
// slot, a speed of 2048 and a queue of 3 after them.
MemStream FilesReply(const std::string &user, uint32_t token, uint32_t count)
{
    MemStream body;
    body << user;
    WriteValue(body, token);
    WriteValue(body, count);
    for (uint32_t i = 0; i < count; ++i) {
        WriteValue(body, uint8_t(1));
        body << "@@share\\" + user + "\\" + std::to_string(i) + ".mp3";
        WriteValue(body, uint64_t(1000 + i));
        body << std::string();
        WriteValue(body, uint32_t(0));
    }
    WriteValue(body, uint8_t(1));
    WriteValue(body, uint32_t(2048));
    WriteValue(body, uint32_t(3));
    WriteValue(body, uint32_t(0));
    EXPECT_TRUE(CompressStream(body));
    return body;
}

// A search takes in so many files: the reply that reaches the bound gives
// only its first files (its trailing fields still read), and the replies
// after it are dropped, also empty ones; another search has a bound of its
// own.
TEST_F(SearchManagerTest, ASearchTakesAtMostItsBoundOfResults)
{
    ASSERT_EQ(SearchManager::kMaxResultsPerSearch, 10000u);
    const uint32_t first = search.Search("song");
    const uint32_t second = search.Search("song");
    search.SearchResults.Connect(&collector, &ReplyCollector::OnResults, first);
    search.SearchResults.Connect(&collector, &ReplyCollector::OnResults, second);
    struct Step {
        const char *user;
        bool first; // else the second search
        uint32_t files;
        int delivered; // -1: dropped
    } steps[] = {
        {"ann", true, 4000, 4000}, {"bob", true, 4000, 4000}, {"cid", true, 4000, 2000},
        {"dan", true, 3, -1},      {"eve", true, 0, -1},      {"fay", false, 4000, 4000},
    };
    for (const Step &step : steps) {
        const size_t before = collector.tokens.size();
        MemStream reply = FilesReply(step.user, step.first ? first : second, step.files);
        search.OnSearchReply(step.user, reply);
        if (step.delivered < 0) {
            EXPECT_EQ(collector.tokens.size(), before) << step.user;
            continue;
        }
        ASSERT_EQ(collector.tokens.size(), before + 1) << step.user;
        EXPECT_EQ(collector.users.back(), step.user);
        EXPECT_EQ(collector.fileCounts.back(), size_t(step.delivered)) << step.user;
        EXPECT_EQ(collector.lastFiles.front().name, "@@share\\" + std::string(step.user) + "\\0.mp3");
        EXPECT_EQ(collector.lastFiles.back().name,
                  "@@share\\" + std::string(step.user) + "\\" + std::to_string(step.delivered - 1) + ".mp3");
        EXPECT_TRUE(collector.lastFreeSlot) << step.user;
        EXPECT_EQ(collector.lastSpeed, 2048) << step.user;
        EXPECT_EQ(collector.lastQueue, 3) << step.user;
    }
    EXPECT_EQ(search.GetResultsDelivered(first), 10000u);
    EXPECT_EQ(search.GetResultsDelivered(second), 4000u);
}

// A user answers a search once: a later answer with files (the search
// reached the user both ways) is dropped, as the windows drop it, and takes
// none of the search's room, so the users after it are taken whole. A user
// whose first answer held no files may still answer with files.
TEST_F(SearchManagerTest, AUsersRepeatedAnswerTakesNoneOfTheSearchsRoom)
{
    const uint32_t token = search.Search("song");
    search.SearchResults.Connect(&collector, &ReplyCollector::OnResults, token);
    struct Step {
        const char *user;
        uint32_t files;
        int delivered; // -1: dropped
    } steps[] = {
        {"ann", 4000, 4000}, {"ann", 4000, -1}, {"eve", 0, 0},       {"bob", 4000, 4000},
        {"ann", 0, -1},      {"eve", 3, 3},     {"cid", 1997, 1997}, {"dan", 1, -1},
    };
    for (const Step &step : steps) {
        const size_t before = collector.tokens.size();
        MemStream reply = FilesReply(step.user, token, step.files);
        search.OnSearchReply(step.user, reply);
        if (step.delivered < 0) {
            EXPECT_EQ(collector.tokens.size(), before) << step.user;
            continue;
        }
        ASSERT_EQ(collector.tokens.size(), before + 1) << step.user;
        EXPECT_EQ(collector.users.back(), step.user);
        EXPECT_EQ(collector.fileCounts.back(), size_t(step.delivered)) << step.user;
    }
    EXPECT_EQ(search.GetResultsDelivered(token), SearchManager::kMaxResultsPerSearch);
}

// The tally of results holds this user's running searches only: replies
// that name tokens of no search of ours, or of one that has ended, leave
// nothing behind, and a search's count goes when the search ends, however
// it ends.
TEST_F(SearchManagerTest, TheResultsTallyHoldsOnlyTheUsersRunningSearches)
{
    ReplyCollector window, wishes;
    const uint32_t own = search.Search("song");
    search.SearchResults.Connect(&window, &ReplyCollector::OnResults, own);

    // A flood of replies, each under a token of its own.
    for (uint32_t token = 1000; token < 1500; ++token) {
        MemStream reply = FilesReply("stranger", token, 2);
        search.OnSearchReply("stranger", reply);
    }
    MemStream answer = FilesReply("ann", own, 3);
    search.OnSearchReply("ann", answer);
    EXPECT_EQ(search.GetResultsDelivered(own), 3u);
    EXPECT_EQ(search.GetResultsDelivered(1000), 0u);
    EXPECT_EQ(search.GetTalliedSearches(), 1u);

    // Ended by its window (stopped, or closed) and by the end of a wish
    // search's time: the checks that follow forget each, and a late reply
    // to an ended search counts nowhere.
    const uint32_t stopped = search.Search("stopped");
    search.SearchResults.Connect(&window, &ReplyCollector::OnResults, stopped);
    const uint32_t closed = search.ExactSearch("a.mp3", "album", 123);
    {
        ReplyCollector closedWindow;
        search.SearchResults.Connect(&closedWindow, &ReplyCollector::OnResults, closed);
        MemStream reply = FilesReply("bob", closed, 4);
        search.OnSearchReply("bob", reply);
        EXPECT_EQ(search.GetResultsDelivered(closed), 4u);
    }
    const uint32_t wish = search.WishSearch("wish");
    search.SearchResults.Connect(&wishes, &ReplyCollector::OnResults, wish);
    EXPECT_EQ(search.GetTalliedSearches(), 4u);

    search.SearchResults.Disconnect(WeakRef(&window), stopped);
    search.SearchResults.Disconnect(WeakRef(&wishes), wish);
    MemStream late = FilesReply("cid", stopped, 5);
    search.OnSearchReply("cid", late);
    EXPECT_EQ(search.GetResultsDelivered(stopped), 0u);
    EXPECT_EQ(search.GetResultsDelivered(closed), 0u);
    search.ForgetEndedSearches();
    EXPECT_EQ(search.GetTalliedSearches(), 1u);
    EXPECT_EQ(search.GetResultsDelivered(own), 3u);

    // The running search's count goes when it ends too.
    search.SearchResults.Disconnect(WeakRef(&window), own);
    search.ForgetEndedSearches();
    EXPECT_EQ(search.GetTalliedSearches(), 0u);
}

TEST_F(SearchManagerTest, AdmissionOfTheThreeRoads)
{
    tree.File("share/grove.txt");
    Share("share", 0);

    // Distributed: a search that arrives again right after itself (the
    // same user and token) is answered once; the same user's next search
    // is answered too, and so is one that returns after another user's.
    struct Step {
        const char *user;
        uint32_t token;
        bool answered;
    };
    const Step steps[] = {{"alice", 7, true}, {"alice", 7, false}, {"alice", 8, true}, {"alice", 8, false},
                          {"bob", 8, true},   {"alice", 8, true},  {"alice", 9, true}};
    for (const Step &step : steps) {
        recorder.sent.clear();
        MemStream body = Request(step.user, step.token, "grove");
        search.OnDistributedSearchRequest(body);
        EXPECT_EQ(recorder.sent.size(), step.answered ? 1u : 0u) << step.user << " " << step.token;
        EXPECT_EQ(body.GetReadPosition(), 0u) << "left unread for the message's other followers";
    }
    EXPECT_EQ(collector.logged.size(), 5u);

    // Through the server: every user but the own one (no login: the empty name).
    recorder.sent.clear();
    MemStream fromServer = Request("carol", 8, "grove");
    search.OnServerSearchRequest(fromServer);
    MemStream own = Request("", 9, "grove");
    search.OnServerSearchRequest(own);
    MemStream unreadable = StreamOf("\x05");
    search.OnServerSearchRequest(unreadable);
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(recorder.sent[0].user, "carol");

    // A distributed search while too many uploads run is ignored, not logged.
    uploads = 500;
    recorder.sent.clear();
    MemStream dist = Request("dave", 10, "grove");
    search.OnDistributedSearchRequest(dist);
    EXPECT_TRUE(recorder.sent.empty());
    EXPECT_EQ(collector.logged.size(), 5u);
}

// Replies to users who cannot be reached hold back distributed searches
// only for a while, and a matching search that comes meanwhile waits among
// the newest: after a flood, the search a user has just made is answered.
TEST_F(SearchManagerTest, AMatchingDistributedSearchIsAnsweredAfterAFloodOfUnfinishedReplies)
{
    tree.File("share/grove.txt");
    Share("share", 0);
    plat::ScopedTickClock installed(&clock);
    // No connector: every reply waits for an attempt that is never made
    // while the pump does not run.
    PeerProxy proxy;
    for (uint32_t i = 0; i < 300; ++i) {
        MemStream body = Request("flood" + std::to_string(i), i, i % 2 ? "grove" : "nothing");
        search.OnDistributedSearchRequest(body);
    }
    EXPECT_EQ(recorder.sent.size(), SearchManager::kMaxRepliesForDistributed + 1);
    EXPECT_EQ(search.GetWaitingSearches(), SearchManager::kMaxWaitingSearches);

    recorder.sent.clear();
    MemStream mine = Request("carol", 1000, "grove");
    search.OnDistributedSearchRequest(mine);
    MemStream nothing = Request("dave", 1001, "nothing");
    search.OnDistributedSearchRequest(nothing);
    EXPECT_TRUE(recorder.sent.empty());
    EXPECT_EQ(search.GetWaitingSearches(), SearchManager::kMaxWaitingSearches);

    struct Step {
        uint32_t advanceMs;
        size_t answered;
    };
    // The newest first, as many as the replies then under way allow.
    const Step steps[] = {{SearchManager::kReplyHoldsSearchesMs - 1, 0},
                          {1, SearchManager::kMaxRepliesForDistributed + 1}};
    for (const Step &step : steps) {
        clock.Advance(step.advanceMs);
        search.AnswerWaitingSearches();
        ASSERT_EQ(recorder.sent.size(), step.answered) << step.advanceMs;
    }
    EXPECT_EQ(recorder.sent[0].user, "carol");
    EXPECT_EQ(recorder.sent[1].user, "flood299");
    EXPECT_EQ(search.GetHoldingReplies(), SearchManager::kMaxRepliesForDistributed + 1);
    EXPECT_EQ(search.GetWaitingSearches(),
              SearchManager::kMaxWaitingSearches - SearchManager::kMaxRepliesForDistributed - 1);
}

TEST_F(SearchManagerTest, TokensHistoryAndTheSearchFile)
{
    EXPECT_EQ(search.Search("first"), 1u);
    EXPECT_EQ(search.Search("given", 99), 99u);
    EXPECT_EQ(search.WishSearch("wish"), 2u);
    EXPECT_EQ(search.SearchRooms("not joined", "x"), 0u);
    EXPECT_EQ(search.SearchUserList("friends"), 3u);
    EXPECT_EQ(search.ExactSearch("a.mp3", "album", 123), 4u);
    std::list<std::string> history;
    search.GetSearchHistory(history);
    EXPECT_EQ(history, (std::list<std::string>{"friends", "wish", "given", "first"}));
    for (int i = 0; i < 25; ++i)
        search.AddToSearchHistory("t" + std::to_string(i));
    search.GetSearchHistory(history);
    EXPECT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front(), "t24");

    search.SetSearchThroughServer(true);
    MemStream file;
    ASSERT_TRUE(search.WriteTo(file));
    SearchManager next(SearchServices());
    ASSERT_TRUE(next.ReadFrom(file));
    EXPECT_TRUE(next.GetSearchThroughServer());
    EXPECT_EQ(next.GetNextSearchToken(), 5u);
    std::list<std::string> nextHistory;
    next.GetSearchHistory(nextHistory);
    EXPECT_EQ(nextHistory, history);

    // Only the history: the flag and the counter take their defaults.
    MemStream old;
    old << std::list<std::string>{"a"};
    SearchManager older(SearchServices());
    ASSERT_TRUE(older.ReadFrom(old));
    EXPECT_EQ(older.GetNextSearchToken(), 1u);
    MemStream broken = StreamOf(std::string("\x01\x00\x00\x00\xff\xff\xff\xff", 8));
    EXPECT_FALSE(older.ReadFrom(broken));
}

} // namespace
