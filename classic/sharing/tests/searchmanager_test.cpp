// Searches: the word index over a real share, the access levels, the reply
// limits, the three roads' admission, the reply's decoding by the searcher,
// and the search history and tokens.
#include "classic/sharing/tests/sharingtestsupport.h"

#include "classic/core/paths.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/mp3attributeextractor.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/stringattributetranslator.h"

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>

namespace {

using namespace sharingtest;

class ReplyCollector : public Weakable {
public:
    void OnResults(uint32_t token, std::string user, std::list<FileInfo> &files, bool freeSlot, int speed, int queue)
    {
        tokens.push_back(token);
        users.push_back(user);
        lastFiles = files;
        lastFreeSlot = freeSlot;
    }
    void OnDistributed(std::string term) { logged.push_back(term); }
    std::vector<uint32_t> tokens;
    std::vector<std::string> users, logged;
    std::list<FileInfo> lastFiles;
    bool lastFreeSlot = false;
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

TEST_F(SearchManagerTest, AdmissionOfTheThreeRoads)
{
    tree.File("share/grove.txt");
    Share("share", 0);

    // Distributed: the same user twice in a row is answered once; A, B, A all.
    struct Step {
        const char *user;
        bool answered;
    };
    const Step steps[] = {{"alice", true}, {"alice", false}, {"bob", true}, {"alice", true}};
    for (const Step &step : steps) {
        recorder.sent.clear();
        MemStream body = Request(step.user, 7, "grove");
        search.OnDistributedSearchRequest(body);
        EXPECT_EQ(recorder.sent.size(), step.answered ? 1u : 0u) << step.user;
        EXPECT_EQ(body.GetReadPosition(), 0u) << "left unread for the message's other followers";
    }
    EXPECT_EQ(collector.logged.size(), 3u);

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
    EXPECT_EQ(collector.logged.size(), 3u);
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
