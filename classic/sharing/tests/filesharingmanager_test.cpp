// The share index: walking shared folders on disk with the indexing thread,
// folder containment, stored folders that cannot be listed, the "shared"
// file, and the share replies with their access levels.
#include "classic/sharing/tests/sharingtestsupport.h"

#include "classic/core/paths.h"
#include "classic/network/peerproxy.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/mp3attributeextractor.h"
#include "classic/sharing/stringattributetranslator.h"

#include "classic/platform/tick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace sharingtest;

class FileSharingManagerTest : public PumpFixture {
protected:
    FileSharingManagerTest() { recorder.Follow(shares); }

    // Scans a top-level folder and waits for its batch to end.
    void Share(const std::string &folder, int32_t access)
    {
        const int before = recorder.finished;
        ASSERT_TRUE(shares.ScanFolder(folder, access, true)) << folder;
        ASSERT_TRUE(PumpUntil([&] { return recorder.finished > before; }));
    }
    std::string Key(const std::string &relative) { return NormalizePath(tree.Path(relative)); }
    std::set<std::string> Keys(const FileSharingManager::FolderIndex &index)
    {
        std::set<std::string> keys;
        for (const auto &entry : index)
            keys.insert(entry.first);
        return keys;
    }

    TempTree tree;
    FileAttributeManager registry;
    StringAttributeTranslator translator;
    MP3AttributeExtractor mp3;
    std::set<std::string> listed;
    FileSharingManager shares{UserListOf(&listed)};
    Recorder recorder;
};

TEST_F(FileSharingManagerTest, IndexesEveryFolderUnderTheShareWithItsFiles)
{
    tree.File("Music/Rock/Song One.mp3", "not really audio");
    tree.File("Music/Rock/notes.txt", "liner notes");
    tree.File("Music/.hidden/secret.txt");
    tree.File("Music/.dotfile");
    tree.Folder("Music/Empty");
    Share(tree.Path("Music"), 0);

    const auto &index = shares.GetFolderIndex();
    EXPECT_EQ(Keys(index), (std::set<std::string>{Key("Music"), Key("Music/Empty"), Key("Music/Rock")}));
    const FileSet &rock = index.at(Key("Music/Rock")).files;
    ASSERT_EQ(rock.size(), 2u);
    EXPECT_EQ(rock.begin()->name, "Song One.mp3"); // file names keep their case
    EXPECT_EQ(rock.begin()->size, 16);
    EXPECT_EQ(rock.begin()->attributes.GetExtractor(), &mp3); // extracted on the indexing thread
    EXPECT_EQ(recorder.lastIndexed, 2);
    EXPECT_EQ(recorder.lastFound, 2);
    EXPECT_EQ(recorder.finished, 1);

    std::map<std::string, int32_t> sharedFolders;
    shares.GetSharedFolders(sharedFolders);
    EXPECT_EQ(sharedFolders, (std::map<std::string, int32_t>{{Key("Music"), 0}}));
    EXPECT_EQ(shares.GetFolderAccess(tree.Path("MUSIC/rock")), 0);
    EXPECT_EQ(shares.GetFolderAccess(tree.Path("Music/none")), FileSharingManager::kNotIndexed);
    // The real path behind a lower-cased shared path.
    EXPECT_EQ(shares.GetLocalPath(Key("Music/Rock") + "\\notes.txt"), tree.Path("Music/Rock/notes.txt"));
}

TEST_F(FileSharingManagerTest, SiblingFoldersWithTheSamePrefixStayApart)
{
    tree.File("music/a.txt");
    tree.File("music2/b.txt");
    tree.File("music/rock/c.txt");
    Share(tree.Path("music"), 0);
    Share(tree.Path("music2"), 1);

    std::map<std::string, int32_t> sharedFolders;
    shares.GetSharedFolders(sharedFolders);
    EXPECT_EQ(sharedFolders, (std::map<std::string, int32_t>{{Key("music"), 0}, {Key("music2"), 1}}));

    shares.SetFolderAccess(tree.Path("music"), 0);
    EXPECT_EQ(shares.GetFolderAccess(tree.Path("music2")), 1);

    FileSharingManager::FolderIndex under;
    shares.GetFolderInfosUnder(under, tree.Path("music"));
    EXPECT_EQ(Keys(under), (std::set<std::string>{Key("music"), Key("music/rock")}));

    shares.RemoveSharedFolder(tree.Path("music"));
    EXPECT_EQ(Keys(shares.GetFolderIndex()), (std::set<std::string>{Key("music2")}));
}

TEST_F(FileSharingManagerTest, NestedTopLevelFolders)
{
    tree.File("music/rock/a.txt");
    tree.File("music/b.txt");
    Share(tree.Path("music/rock"), 1);
    // A folder inside a shared one is indexed already: nothing changes.
    Share(tree.Path("music"), 0);
    RunPass();
    std::map<std::string, int32_t> sharedFolders;
    shares.GetSharedFolders(sharedFolders);
    // The parent is stored; the folder under it is forgotten as a choice but
    // keeps its files and level until the next start.
    EXPECT_EQ(sharedFolders, (std::map<std::string, int32_t>{{Key("music"), 0}}));
    EXPECT_EQ(shares.GetFolderAccess(tree.Path("music/rock")), 1);

    // Adding a folder that lies in a shared folder stores nothing new.
    EXPECT_TRUE(shares.ScanFolder(tree.Path("music/rock"), 0, true));
    shares.GetSharedFolders(sharedFolders);
    EXPECT_EQ(sharedFolders.size(), 1u);
}

// The "shared" file as it stores folders: the legacy part empty, then each
// folder's path and access level.
MemStream StoredShares(const std::vector<std::pair<std::string, uint32_t>> &folders)
{
    MemStream file;
    WriteValue(file, uint32_t(0));
    WriteValue(file, uint32_t(0));
    WriteValue(file, uint8_t(0));
    WriteValue(file, uint8_t(0));
    WriteValue(file, uint32_t(folders.size()));
    for (const auto &folder : folders) {
        file << folder.first;
        WriteValue(file, folder.second);
    }
    return file;
}

TEST_F(FileSharingManagerTest, StoredFolderThatCannotBeListedIsKeptAndReported)
{
    tree.File("present/a.txt");
    MemStream stored = StoredShares({{tree.Path("present"), 0}, {tree.Path("Unmounted Disc"), 1}});
    ASSERT_TRUE(shares.ReadFrom(stored));
    ASSERT_TRUE(PumpUntil([&] { return recorder.finished == 1; }));

    EXPECT_EQ(recorder.unavailable, (std::vector<std::string>{tree.Path("Unmounted Disc")}));
    EXPECT_EQ(shares.GetUnavailableFolders(), (std::set<std::string>{Key("Unmounted Disc")}));

    // Written back with its real path, so the next start finds it again.
    MemStream written;
    ASSERT_TRUE(shares.WriteTo(written));
    FileSharingManager next(UserListOf(&listed));
    Recorder nextRecorder;
    nextRecorder.Follow(next);
    tree.File("Unmounted Disc/back.txt");
    ASSERT_TRUE(next.ReadFrom(written));
    ASSERT_TRUE(PumpUntil([&] { return nextRecorder.finished == 1; }));
    EXPECT_TRUE(nextRecorder.unavailable.empty());
    EXPECT_EQ(next.GetFolderAccess(tree.Path("unmounted disc")), 1);
    EXPECT_EQ(next.GetFolderIndex().at(Key("Unmounted Disc")).files.begin()->name, "back.txt");
}

// Removing a folder that could not be listed forgets its path with it: a
// later file naming the folder in another spelling is written back with
// that spelling, and no file of the folder has a local path any more.
TEST_F(FileSharingManagerTest, RemovedUnavailableFolderLeavesNoPathBehind)
{
    auto stored = [](const std::string &folder) { return StoredShares({{folder, 0}}); };
    MemStream first = stored(tree.Path("Gone Disc"));
    ASSERT_TRUE(shares.ReadFrom(first));
    ASSERT_EQ(shares.GetUnavailableFolders(), (std::set<std::string>{Key("Gone Disc")}));
    EXPECT_EQ(shares.GetLocalPath(tree.Path("Gone Disc\\a.mp3")), tree.Path("Gone Disc\\a.mp3"));

    shares.RemoveSharedFolder(tree.Path("Gone Disc"));
    EXPECT_TRUE(shares.GetUnavailableFolders().empty());
    EXPECT_EQ(shares.GetLocalPath(tree.Path("Gone Disc\\a.mp3")), "");

    MemStream second = stored(tree.Path("GONE DISC"));
    ASSERT_TRUE(shares.ReadFrom(second));
    MemStream written;
    ASSERT_TRUE(shares.WriteTo(written));
    MemStream expected = stored(tree.Path("GONE DISC"));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(written.GetData()), written.GetSize()),
              std::string(reinterpret_cast<const char *>(expected.GetData()), expected.GetSize()));
}

TEST_F(FileSharingManagerTest, SharedFileListHidesUserListFoldersFromOthers)
{
    tree.File("public/p.txt", "public");
    tree.File("friends/f.txt", "friends only");
    tree.File("odd/o.txt", "stored level 5");
    for (const char *folder : {"public", "friends", "odd"})
        tree.File(std::string(folder) + "/x.txt"); // made after the scan would do as well
    Share(tree.Path("public"), 0);
    Share(tree.Path("friends"), 1);
    Share(tree.Path("odd"), 5);
    listed.insert("friend");

    struct Case {
        std::string user;
        std::set<std::string> folders;
    };
    const Case cases[] = {
        {"stranger", {Key("public")}},
        {"friend", {Key("public"), Key("friends"), Key("odd")}},
    };
    for (const Case &c : cases) {
        recorder.sent.clear();
        MemStream empty;
        shares.OnShareListRequest(c.user, empty);
        ASSERT_TRUE(PumpUntil([&] { return !recorder.sent.empty(); }));
        ASSERT_EQ(recorder.sent.size(), 1u);
        EXPECT_EQ(recorder.sent[0].code, FileSharingManager::PM_SHARED_FILE_LIST);
        // Received as a browsing user receives it.
        shares.ShareListReceived.Connect(&recorder, &Recorder::OnListReceived, std::string("sharer"));
        MemStream body = StreamOf(recorder.sent[0].body);
        shares.OnShareList("sharer", body);
        std::set<std::string> folders;
        for (const auto &folder : recorder.listing)
            folders.insert(folder.first);
        EXPECT_EQ(folders, c.folders) << c.user;

        // Folder contents obey the same test, also when a hidden folder is named.
        for (const char *asked : {"friends", "odd"}) {
            recorder.sent.clear();
            MemStream request;
            WriteValue(request, uint32_t(77));
            request << tree.Path(asked) + "\\";
            shares.OnFolderContentsRequest(c.user, request);
            ASSERT_EQ(recorder.sent.size(), 1u);
            shares.FolderContentsReceived.Connect(&recorder, &Recorder::OnFolderContents, 77u);
            MemStream reply = StreamOf(recorder.sent[0].body);
            recorder.listing.clear();
            shares.OnFolderContents("sharer", reply);
            EXPECT_EQ(recorder.contentsToken, 77u);
            EXPECT_EQ(recorder.contentsFolder, tree.Path(asked) + "\\"); // echoed as asked
            EXPECT_EQ(recorder.listing.size(), c.folders.count(Key(asked))) << c.user << " " << asked;
        }

        // Uploads: one test for every listing and upload.
        for (const char *folder : {"public", "friends", "odd"}) {
            std::string reason;
            const bool allowed = shares.CheckUpload(c.user, Key(folder) + "\\x.txt", reason);
            EXPECT_EQ(allowed, c.folders.count(Key(folder)) != 0) << c.user << " " << folder;
            if (!allowed) {
                EXPECT_EQ(reason, "File not shared.");
            }
        }
    }
    std::string reason;
    EXPECT_FALSE(shares.CheckUpload("friend", "\\etc\\passwd", reason));
}

// A stranger shares nothing but the public folder: every spelling that
// reaches a file outside it is refused, whatever folder the text names, and
// a friend takes the user-list folder only by its own name.
TEST_F(FileSharingManagerTest, UploadsAreJudgedByTheFolderThatReallyHoldsTheFile)
{
    tree.File("Public/a.mp3", "public a");
    tree.File("Public/Sub/b.mp3", "public b");
    tree.File("Public/.hidden/h.txt", "hidden");
    tree.File("Private/secret.txt", "private");
    tree.File("Private/Deeper/notes.txt", "private notes");
    tree.File("Outside/x.txt", "never shared");
    ASSERT_EQ(symlink((tree.Native() + "/Private").c_str(), (tree.Native() + "/Public/PrivateLink").c_str()), 0);
    ASSERT_EQ(symlink((tree.Native() + "/Private/secret.txt").c_str(), (tree.Native() + "/Public/secret.txt").c_str()),
              0);
    Share(tree.Path("Public"), 0);
    Share(tree.Path("Private"), 1);
    listed.insert("friend");
    const std::string pub = Key("Public"), priv = Key("Private");

    struct Case {
        std::string path;
        bool stranger; // served to a user outside the user list
        bool friendly; // served to a user in it
    } cases[] = {
        // Plain names.
        {pub + "\\a.mp3", true, true},
        {pub + "\\Sub\\b.mp3", true, true}, // folder names in any case, file names as they are
        {pub + "\\A.mp3", false, false},
        {Key("Public/Sub") + "\\b.mp3", true, true},
        {priv + "\\secret.txt", false, true},
        {Key("Private/Deeper") + "\\notes.txt", false, true},
        // Climbing out of the public folder.
        {pub + "\\..\\Private\\secret.txt", false, false},
        {pub + "\\../Private/secret.txt", false, false},
        {pub + "\\.\\../Private/secret.txt", false, false},
        {pub + "\\sub\\..\\../Private/secret.txt", false, false},
        {pub + "\\sub/../../Private/secret.txt", false, false},
        {pub + "\\\\..\\\\Private\\\\secret.txt", false, false},
        {pub + "\\..\\Private\\Deeper\\notes.txt", false, false},
        {pub + "\\../Outside/x.txt", false, false},
        {pub + "\\sub\\../../../../../../../../etc/passwd", false, false},
        {pub + "\\../Private/", false, false},
        {pub + "\\../Private", false, false},
        {Key("PUBLIC") + "\\../Private/secret.txt", false, false},
        {tree.Path("PUBLIC") + "\\../Private/secret.txt", false, false},
        {pub + "/../Private/secret.txt", false, false},
        // Links that lead out of the public folder.
        {pub + "\\privatelink\\secret.txt", false, false},
        {pub + "\\PrivateLink/secret.txt", false, false},
        {pub + "\\secret.txt", false, false},
        // Climbing that stays inside a folder the user may see is fine.
        {Key("Public/Sub") + "\\..\\a.mp3", true, true},
        {pub + "\\.\\Sub/./b.mp3", true, true},
        {Key("Private/Deeper") + "\\..\\secret.txt", false, true},
        // Hidden files, the folder itself, nothing shared.
        {pub + "\\.hidden\\h.txt", false, false},
        {pub, false, false},
        {pub + "\\", false, false},
        {pub + "\\missing.mp3", false, false},
        {tree.Path("Outside\\x.txt"), false, false},
        {"\\etc\\passwd", false, false},
        {"", false, false},
    };
    for (const Case &c : cases) {
        for (const std::string user : {"stranger", "friend"}) {
            const bool expected = user == "friend" ? c.friendly : c.stranger;
            std::string reason;
            EXPECT_EQ(shares.CheckUpload(user, c.path, reason), expected) << user << " " << c.path;
            EXPECT_EQ(reason, expected ? "" : "File not shared.") << user << " " << c.path;
            EXPECT_EQ(!shares.ResolveUpload(user, c.path).empty(), expected) << user << " " << c.path;
        }
    }
    // What is served is the real file.
    EXPECT_EQ(shares.ResolveUpload("stranger", Key("Public/Sub") + "\\..\\a.mp3"), tree.Native() + "/Public/a.mp3");
}

// A built shared-file list is kept per set of visible folders: browsers of
// the same set while it is built, and after, cost that one build (the kept
// list goes out at once); a change of the share or of the user list gives
// the right list again.
TEST_F(FileSharingManagerTest, SharedFileListsAreBuiltOncePerVisibleSetAndRebuiltOnChange)
{
    tree.File("public/p.txt", "public");
    tree.File("friends/f.txt", "friends only");
    Share(tree.Path("public"), 0);
    Share(tree.Path("friends"), 1);
    listed.insert("friend");
    shares.ShareListReceived.Connect(&recorder, &Recorder::OnListReceived, std::string("sharer"));
    // Asks as each user in turn; answers whether every list went out at once
    // (from the kept list) and what each listed.
    auto ask = [&](const std::vector<std::string> &users, std::vector<std::set<std::string>> &folders) {
        recorder.sent.clear();
        for (const std::string &user : users) {
            MemStream empty;
            shares.OnShareListRequest(user, empty);
        }
        const bool atOnce = recorder.sent.size() == users.size();
        EXPECT_TRUE(PumpUntil([&] { return recorder.sent.size() >= users.size(); }));
        RunPass();
        EXPECT_EQ(recorder.sent.size(), users.size());
        folders.clear();
        for (size_t i = 0; i < recorder.sent.size(); ++i) {
            EXPECT_EQ(recorder.sent[i].code, FileSharingManager::PM_SHARED_FILE_LIST);
            MemStream body = StreamOf(recorder.sent[i].body);
            recorder.listing.clear();
            shares.OnShareList("sharer", body);
            std::set<std::string> names;
            for (const auto &folder : recorder.listing)
                names.insert(folder.first);
            folders.push_back(names);
        }
        return atOnce;
    };
    const std::set<std::string> publicOnly{Key("public")}, both{Key("public"), Key("friends")};
    std::vector<std::set<std::string>> folders;

    // Three strangers at once: one build, then each gets it.
    EXPECT_FALSE(ask({"s1", "s2", "s3"}, folders));
    EXPECT_EQ(folders, (std::vector<std::set<std::string>>(3, publicOnly)));
    EXPECT_EQ(recorder.sent[1].body, recorder.sent[0].body);
    EXPECT_EQ(recorder.sent[2].body, recorder.sent[0].body);
    // Kept: the next stranger gets it at once; a friend sees another set.
    EXPECT_TRUE(ask({"s4"}, folders));
    EXPECT_FALSE(ask({"friend"}, folders));
    EXPECT_EQ(folders[0], both);
    EXPECT_TRUE(ask({"friend", "s5"}, folders)); // both sets kept

    // A stranger put in the user list sees the friends' set at once.
    listed.insert("s5");
    EXPECT_TRUE(ask({"s5"}, folders));
    EXPECT_EQ(folders[0], both);

    // A change of the share drops what was built.
    shares.SetFolderAccess(tree.Path("friends"), 0);
    EXPECT_FALSE(ask({"s6"}, folders));
    EXPECT_EQ(folders[0], both);
    shares.RemoveSharedFolder(tree.Path("public"));
    EXPECT_FALSE(ask({"s6"}, folders));
    EXPECT_EQ(folders[0], std::set<std::string>{Key("friends")});
    tree.File("more/m.txt");
    Share(tree.Path("more"), 1);
    EXPECT_FALSE(ask({"s6", "friend"}, folders));
    EXPECT_EQ(folders[0], std::set<std::string>{Key("friends")});
}

// Browsers keep asking while the index changes under them (a first
// indexing merges file after file): one build of a visible set is under
// way at a time, and all who asked once the index had moved on share the
// one build begun when it ends, which holds everything indexed by then.
TEST_F(FileSharingManagerTest, AskersWhileTheIndexChangesShareOneNextBuild)
{
    tree.File("public/p.txt", "public");
    Share(tree.Path("public"), 0);
    shares.ShareListReceived.Connect(&recorder, &Recorder::OnListReceived, std::string("sharer"));
    recorder.sent.clear();

    // Each asks after one more folder came into the index; the build for
    // the first is under way all the while (its result waits on the pump).
    constexpr int kAskers = 10;
    std::vector<std::set<std::string>> indexedAtRequest;
    std::set<std::string> indexed{Key("public")};
    for (int i = 0; i < kAskers; ++i) {
        if (i > 0) {
            const std::string folder = "more" + std::to_string(i);
            tree.File(folder + "/m.txt");
            ASSERT_TRUE(shares.ScanFolder(tree.Path(folder), 0, true));
            indexed.insert(Key(folder));
        }
        indexedAtRequest.push_back(indexed);
        MemStream empty;
        shares.OnShareListRequest("browser" + std::to_string(i), empty);
        EXPECT_LE(shares.GetBackgroundJobs(), 1u) << "asker " << i;
    }
    ASSERT_TRUE(PumpUntil([&] { return recorder.sent.size() >= size_t(kAskers) && !shares.IsIndexing(); }));
    RunPass();
    ASSERT_EQ(recorder.sent.size(), size_t(kAskers));

    std::set<std::string> bodies;
    for (const Recorder::Sent &sent : recorder.sent) {
        ASSERT_EQ(sent.code, FileSharingManager::PM_SHARED_FILE_LIST);
        const int asker = std::stoi(sent.user.substr(std::string("browser").size()));
        MemStream body = StreamOf(sent.body);
        recorder.listing.clear();
        shares.OnShareList("sharer", body);
        std::set<std::string> folders;
        for (const auto &folder : recorder.listing)
            folders.insert(folder.first);
        // Everything indexed at the request, or later.
        for (const std::string &folder : indexedAtRequest[size_t(asker)])
            EXPECT_EQ(folders.count(folder), 1u) << sent.user << " misses " << folder;
        bodies.insert(sent.body);
    }
    // The first asker's build, and the one after it for all the others.
    EXPECT_EQ(bodies.size(), 2u);
}

// Answers by user of the share lists sent so far, as their bodies.
std::map<std::string, std::vector<std::string>> ListsByUser(const Recorder &recorder)
{
    std::map<std::string, std::vector<std::string>> lists;
    for (const Recorder::Sent &sent : recorder.sent) {
        if (sent.code == FileSharingManager::PM_SHARED_FILE_LIST)
            lists[sent.user].push_back(sent.body);
    }
    return lists;
}

// Peers repeat their request while a list is built, as a flood of small
// messages does: each gets one answer per build it waited for, and the
// users waiting for a build are bounded, so that what the lists cost does
// not grow with the requests.
TEST_F(FileSharingManagerTest, RepeatedAsksWhileAListIsBuiltGetOneAnswerPerUserAndBuild)
{
    tree.File("public/p.txt", "public");
    Share(tree.Path("public"), 0);
    recorder.sent.clear();
    auto ask = [&](const std::string &user) {
        MemStream empty;
        shares.OnShareListRequest(user, empty);
    };
    auto settle = [&](size_t answers) {
        EXPECT_TRUE(PumpUntil([&] { return recorder.sent.size() >= answers && !shares.IsIndexing(); }));
        shares.WaitForBackgroundWork();
        RunPass();
    };

    // The first request begins a build; the index changes half-way through
    // the repeats, so the later ones wait for the build after it.
    constexpr int kRepeats = 1000;
    for (int i = 0; i < kRepeats; ++i) {
        if (i == kRepeats / 2) {
            tree.File("more/m.txt");
            ASSERT_TRUE(shares.ScanFolder(tree.Path("more"), 0, true));
        }
        ask("repeater");
        ask("reader");
    }
    settle(4);
    auto lists = ListsByUser(recorder);
    for (const char *user : {"repeater", "reader"}) {
        ASSERT_EQ(lists[user].size(), 2u) << user;
        EXPECT_NE(lists[user][0], lists[user][1]) << user << " got one build twice";
    }
    EXPECT_EQ(lists["repeater"], lists["reader"]);

    // Many users at once while a build runs: a bounded number wait for it.
    recorder.sent.clear();
    tree.File("third/t.txt");
    Share(tree.Path("third"), 0);
    const size_t kUsers = FileSharingManager::kMaxListAskers + 50;
    for (size_t i = 0; i < kUsers; ++i)
        ask("user" + std::to_string(i));
    settle(FileSharingManager::kMaxListAskers);
    EXPECT_EQ(recorder.sent.size(), FileSharingManager::kMaxListAskers);
    // Once the list is kept, every user is answered at once.
    recorder.sent.clear();
    ask("user" + std::to_string(kUsers - 1));
    EXPECT_EQ(recorder.sent.size(), 1u);

    // The kept list on its way to a user (no connection to him yet, while
    // the pump does not run) is not sent to him again until that send has
    // completed; others still get it.
    PeerProxy proxy;
    recorder.sent.clear();
    for (int i = 0; i < kRepeats; ++i)
        ask("repeater");
    ask("reader");
    lists = ListsByUser(recorder);
    EXPECT_EQ(lists["repeater"].size(), 1u);
    EXPECT_EQ(lists["reader"].size(), 1u);
    // Nobody can be reached: the sends fail, and a later request is answered.
    ASSERT_TRUE(PumpUntil([&] { return proxy.SendToUser.GetPendingCount() == 0; }));
    ask("repeater");
    EXPECT_EQ(ListsByUser(recorder)["repeater"].size(), 2u);
}

// What a user may see is decided when the answer goes out, not when the
// request came: a folder limited to the user list, or a user taken off the
// list, while a list or a large folder-contents reply is built, keeps the
// folder from that user; a user put on the list sees it.
TEST_F(FileSharingManagerTest, AWaitingAskerGetsWhatItMaySeeWhenAnswered)
{
    // Long enough that the contents of the share go to the sharing thread.
    for (int i = 0; i < 100; ++i)
        tree.File("public/a public song with quite a long name number " + std::to_string(i) + ".txt");
    tree.File("friends/f.txt");
    tree.File("later/l.txt");
    Share(tree.Path("public"), 0);
    Share(tree.Path("friends"), 0);
    Share(tree.Path("later"), 0);
    shares.ShareListReceived.Connect(&recorder, &Recorder::OnListReceived, std::string("sharer"));
    shares.FolderContentsReceived.Connect(&recorder, &Recorder::OnFolderContents, 5u);
    const std::string pub = Key("public"), friends = Key("friends"), later = Key("later");

    struct Case {
        const char *what;
        int32_t friendsLevel, laterLevel; // as the request comes
        bool listedAtRequest;
        std::function<void()> change; // before the answer goes out
        std::set<std::string> expected;
    };
    auto limit = [&](const char *folder) { return [this, folder] { shares.SetFolderAccess(tree.Path(folder), 1); }; };
    auto unlist = [&] { listed.erase("asker"); };
    auto list = [&] { listed.insert("asker"); };
    const std::vector<Case> cases = {
        {"a folder limited while nothing else was", 0, 0, false, limit("friends"), {pub, later}},
        {"another folder limited", 1, 0, false, limit("later"), {pub}},
        {"taken off the user list", 1, 0, true, unlist, {pub, later}},
        {"put on the user list", 1, 1, false, list, {pub, friends, later}},
    };
    for (const bool contents : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (contents ? ", folder contents" : ", share list"));
            shares.SetFolderAccess(tree.Path("friends"), c.friendsLevel);
            shares.SetFolderAccess(tree.Path("later"), c.laterLevel);
            listed.clear();
            if (c.listedAtRequest)
                listed.insert("asker");
            shares.WaitForBackgroundWork();
            RunPass();
            recorder.sent.clear();
            MemStream request;
            if (contents) {
                WriteValue(request, uint32_t(5));
                request << std::string();
                shares.OnFolderContentsRequest("asker", request);
            } else {
                shares.OnShareListRequest("asker", request);
            }
            ASSERT_TRUE(recorder.sent.empty()) << "answered at once";
            c.change();
            ASSERT_TRUE(PumpUntil([&] { return !recorder.sent.empty(); }));
            shares.WaitForBackgroundWork();
            RunPass();
            ASSERT_EQ(recorder.sent.size(), 1u);
            MemStream body = StreamOf(recorder.sent[0].body);
            recorder.listing.clear();
            if (contents)
                shares.OnFolderContents("sharer", body);
            else
                shares.OnShareList("sharer", body);
            std::set<std::string> folders;
            for (const auto &folder : recorder.listing)
                folders.insert(folder.first);
            EXPECT_EQ(folders, c.expected);
        }
    }
}

// A flood of small requests for the contents of the whole share: the
// window thread compresses none of those replies, one is compressed at a
// time on the sharing thread, the flooding user's bound of requests wait
// and the rest are not answered, and another user's request is not kept
// behind the flood. How fast the flood is answered is the scan benchmark's
// figure: here the answers are waited for however long a loaded machine
// takes.
TEST_F(FileSharingManagerTest, AFloodOfRequestsForTheWholeShareIsAnsweredOffTheWindowThreadAndBounded)
{
    for (int i = 0; i < 100; ++i)
        tree.File("public/a public song with quite a long name number " + std::to_string(i) + ".txt");
    tree.File("public/small/s.txt");
    Share(tree.Path("public"), 0);
    recorder.sent.clear();
    auto askRoot = [&](const std::string &user, uint32_t token) {
        MemStream request;
        WriteValue(request, token);
        request << std::string();
        shares.OnFolderContentsRequest(user, request);
    };

    constexpr uint32_t kFlood = 1000;
    for (uint32_t token = 1; token <= kFlood; ++token)
        askRoot("flooder", token);
    askRoot("other", 5000);
    EXPECT_TRUE(recorder.sent.empty()) << "compressed on the window thread";
    EXPECT_EQ(shares.GetWaitingContentsRequests(), FileSharingManager::kMaxContentsAsksPerUser + 1);
    EXPECT_LE(shares.GetBackgroundJobs(), 1u);

    const size_t answers = 1 + FileSharingManager::kMaxContentsAsksPerUser + 1;
    ASSERT_TRUE(PumpUntil([&] {
        EXPECT_LE(shares.GetBackgroundJobs(), 1u);
        return recorder.sent.size() >= answers;
    }));
    shares.WaitForBackgroundWork();
    RunPass();
    ASSERT_EQ(recorder.sent.size(), answers);
    EXPECT_EQ(shares.GetWaitingContentsRequests(), 0u);
    // The other user comes right after the reply that was being compressed.
    EXPECT_EQ(recorder.sent[1].user, "other");
    shares.FolderContentsReceived.Connect(&recorder, &Recorder::OnFolderContents, 1u);
    MemStream reply = StreamOf(recorder.sent[0].body);
    shares.OnFolderContents("sharer", reply);
    EXPECT_EQ(recorder.contentsToken, 1u);
    EXPECT_EQ(recorder.listing.size(), 2u);
    ASSERT_EQ(recorder.listing.count(Key("public")), 1u);
    EXPECT_EQ(recorder.listing.at(Key("public")).size(), 100u);

    // With nothing being compressed, a small folder is answered at once.
    recorder.sent.clear();
    MemStream request;
    WriteValue(request, uint32_t(9));
    request << tree.Path("public/small");
    shares.OnFolderContentsRequest("flooder", request);
    EXPECT_EQ(recorder.sent.size(), 1u);
}

// A user who asks for many large folders at once, as a friend's browse
// window does for each folder chosen: the connection hands the requests
// over faster than their replies are compressed, and every one is answered
// with its own folder. A request naming a folder longer than any path is
// not kept.
TEST_F(FileSharingManagerTest, ABurstOfRequestsForLargeFoldersFromOneUserIsAnsweredWhole)
{
    constexpr int kFolders = 40;
    constexpr int kFilesEach = 60;
    for (int f = 0; f < kFolders; ++f) {
        for (int i = 0; i < kFilesEach; ++i)
            tree.File("albums/album " + std::to_string(f) + "/a track with a rather long title, take number " +
                      std::to_string(i) + ".txt");
    }
    Share(tree.Path("albums"), 0);
    recorder.sent.clear();
    auto ask = [&](uint32_t token, const std::string &folder) {
        MemStream request;
        WriteValue(request, token);
        request << folder;
        shares.OnFolderContentsRequest("friend", request);
    };

    for (int f = 0; f < kFolders; ++f) {
        ask(uint32_t(f + 1), tree.Path("albums/album " + std::to_string(f)));
        if (f == 0)
            ASSERT_TRUE(recorder.sent.empty()) << "a reply small enough for the window thread";
    }
    ask(999, std::string(FileSharingManager::kMaxContentsFolderBytes + 1, 'x'));
    EXPECT_EQ(shares.GetWaitingContentsRequests(), size_t(kFolders - 1));

    ASSERT_TRUE(PumpUntil([&] { return recorder.sent.size() >= size_t(kFolders); }));
    shares.WaitForBackgroundWork();
    RunPass();
    ASSERT_EQ(recorder.sent.size(), size_t(kFolders));
    EXPECT_EQ(shares.GetWaitingContentsRequests(), 0u);
    for (uint32_t token = 1; token <= uint32_t(kFolders); ++token)
        shares.FolderContentsReceived.Connect(&recorder, &Recorder::OnFolderContents, token);
    std::set<uint32_t> tokens;
    for (const auto &sent : recorder.sent) {
        ASSERT_EQ(sent.code, FileSharingManager::PM_SHARED_FILES_IN_FOLDER);
        MemStream reply = StreamOf(sent.body);
        recorder.contentsToken = 0;
        recorder.listing.clear();
        shares.OnFolderContents("sharer", reply);
        const uint32_t token = recorder.contentsToken;
        ASSERT_NE(token, 0u) << "a reply to no request of the burst";
        tokens.insert(token);
        const std::string folder = Key("albums/album " + std::to_string(token - 1));
        ASSERT_EQ(recorder.listing.size(), 1u) << "token " << token;
        ASSERT_EQ(recorder.listing.count(folder), 1u) << "token " << token;
        EXPECT_EQ(recorder.listing.at(folder).size(), size_t(kFilesEach));
    }
    EXPECT_EQ(tokens.size(), size_t(kFolders));
}

// A list built while the walk of a share serves the calls posted meanwhile
// is not kept once the walk adds more files: the next browser gets every
// file, without any other change of the index in between.
TEST(ShareListFreshnessTest, AListBuiltDuringTheWalkIsNotKeptOnceTheWalkAddsFiles)
{
    // The walk serves posted calls on the tick clock; this test moves it.
    plat::FakeTickClock clock(1000);
    plat::ScopedTickClock useClock(&clock);
    ThreadPump pump;
    SetApplicationPump(&pump);
    auto runUntil = [&pump](const std::function<bool()> &done) {
        PassChecker checker(pump, done, 10000);
        pump.AddLoopCall(new member_call0<PassChecker>(&checker, &PassChecker::Check));
        pump.Run(false);
        return done();
    };
    {
        TempTree tree;
        FileAttributeManager registry;
        StringAttributeTranslator translator;
        // Many files beside one folder, which is made last: whatever the
        // order of the listing, files of the share's own folder are all but
        // surely added after the walk has come back from the folder.
        constexpr int kFiles = 200;
        for (int i = 0; i < kFiles; ++i)
            tree.File("walked/file " + std::to_string(i) + ".txt");
        tree.File("walked/sub/inner.txt");
        FileSharingManager shares(UserListOf(nullptr));
        Recorder recorder;
        recorder.Follow(shares);
        shares.ShareListReceived.Connect(&recorder, &Recorder::OnListReceived, std::string("sharer"));

        // The folder's file moves the clock past the walk's serving time:
        // the walk serves the posted calls when it comes back from it.
        struct Mover : Weakable {
            plat::FakeTickClock *clock;
            void OnProgress(int32_t, int32_t, std::string path)
            {
                if (path.size() > 10 && path.compare(path.size() - 10, 10, "\\inner.txt") == 0)
                    clock->Advance(10 * FileSharingManager::kWalkServeMs);
            }
        } mover;
        mover.clock = &clock;
        shares.IndexingProgress.Connect(&mover, &Mover::OnProgress);
        struct Calls : Weakable {
            std::function<void()> walk, ask;
            void Walk() { walk(); }
            void Ask() { ask(); }
        } calls;
        calls.walk = [&] { shares.ScanFolder(tree.Path("walked"), 0, true); };
        calls.ask = [&] {
            MemStream empty;
            shares.OnShareListRequest("early", empty);
        };
        pump.Post(new member_call0<Calls>(&calls, &Calls::Walk));
        pump.Post(new member_call0<Calls>(&calls, &Calls::Ask)); // served by the walk
        ASSERT_TRUE(runUntil([&] { return recorder.finished == 1 && recorder.sent.size() == 1; }));
        ASSERT_EQ(recorder.sent[0].user, "early");

        MemStream empty;
        shares.OnShareListRequest("late", empty);
        ASSERT_TRUE(runUntil([&] { return recorder.sent.size() == 2; }));
        MemStream body = StreamOf(recorder.sent[1].body);
        shares.OnShareList("sharer", body);
        const std::string root = NormalizePath(tree.Path("walked"));
        ASSERT_EQ(recorder.listing.count(root), 1u);
        EXPECT_EQ(recorder.listing.at(root).size(), size_t(kFiles));
        EXPECT_EQ(recorder.listing.count(root + "\\sub"), 1u);
    }
    bool ran = false;
    runUntil([&ran] { return std::exchange(ran, true); });
    SetApplicationPump(nullptr);
}

TEST_F(FileSharingManagerTest, UndecodableShareListIsAFailureNotAnEmptyShare)
{
    shares.ShareListReceived.Connect(&recorder, &Recorder::OnListReceived, std::string("peer"));
    shares.ShareListFailed.Connect(&recorder, &Recorder::OnListFailed, std::string("peer"));

    MemStream listing;
    WriteValue(listing, uint32_t(3)); // three folders announced, none present
    ASSERT_TRUE(CompressStream(listing));
    const std::string unreadable(reinterpret_cast<const char *>(listing.GetData()), listing.GetSize());
    for (const std::string &bytes : {std::string("garbage that is not zlib"), unreadable}) {
        MemStream body = StreamOf(bytes);
        shares.OnShareList("peer", body);
    }
    EXPECT_TRUE(recorder.received.empty());
    EXPECT_EQ(recorder.failed.size(), 2u);

    // An empty share is a real list of no folders.
    MemStream empty;
    WriteValue(empty, uint32_t(0));
    WriteValue(empty, uint32_t(0));
    ASSERT_TRUE(CompressStream(empty));
    shares.OnShareList("peer", empty);
    EXPECT_EQ(recorder.received.size(), 1u);
    EXPECT_TRUE(recorder.listing.empty());
}

TEST_F(FileSharingManagerTest, SharedFileListRequestGoesOutAndCompletes)
{
    std::vector<std::pair<uint32_t, std::string>> requested;
    struct Follower : Weakable {
        std::vector<std::string> *users;
        void OnRequested(uint32_t, std::string user) { users->push_back(user); }
    } follower;
    std::vector<std::string> users;
    follower.users = &users;
    shares.ShareListRequested.Connect(&follower, &Follower::OnRequested);
    const uint32_t id = shares.m_shareListRequest.Start("bob");
    EXPECT_NE(id, 0u);
    EXPECT_EQ(users, (std::vector<std::string>{"bob"}));
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(recorder.sent[0].code, FileSharingManager::PM_GET_SHARED_FILE_LIST);
    // Without a peer layer the request ends unsent.
    EXPECT_FALSE(shares.m_shareListRequest.IsPending(id));
}

} // namespace

namespace {

using namespace sharingtest;

class AttributeCacheTest : public PumpFixture {
protected:
    TempTree data;
    TempTree tree;
    FileAttributeManager registry;
    StringAttributeTranslator translator;
    MP3AttributeExtractor mp3;
};

// The attributes of an unchanged file come from the cache of the previous
// run, merged at once without reading the file; a changed size reads it again.
TEST_F(AttributeCacheTest, UnchangedFilesAreNotReadAgain)
{
    // Ten seconds of 128 kbit/s MPEG-1 Layer III frames.
    std::string frames;
    for (int f = 0; f < 383; ++f)
        frames += std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0');
    tree.File("music/tune.mp3", frames);

    auto run = [&](bool expectCached) {
        PersistenceManager persistence(data.Native());
        FileSharingManager shares(UserListOf(nullptr));
        Recorder recorder;
        recorder.Follow(shares);
        persistence.LoadAll();
        ASSERT_TRUE(shares.ScanFolder(tree.Path("music"), 0, true));
        const FileInfo &file = *shares.GetFolderIndex().begin()->second.files.begin();
        int32_t bitrate = 0;
        EXPECT_EQ(file.attributes.GetAttribute(ATTR_BITRATE, bitrate), expectCached);
        ASSERT_TRUE(PumpUntil([&] { return recorder.finished == 1; }));
        EXPECT_TRUE(file.attributes.GetAttribute(ATTR_BITRATE, bitrate));
        EXPECT_EQ(bitrate, 128);
        persistence.SaveAll();
    };
    run(false);
    run(true);
    tree.File("music/tune.mp3", frames + std::string(417, '\0'));
    run(false);
}

// The cache is not rewritten as files are merged (the clock stands still
// here, so no write falls due during the batch); at the end of the batch it
// is written once, complete, and reads back as the index holds the files.
TEST_F(AttributeCacheTest, WrittenWholeAtTheEndOfABatchNotPerFewFiles)
{
    constexpr int kFiles = 160;
    for (int i = 0; i < kFiles; ++i)
        tree.File("music/album " + std::to_string(i % 7) + "/track " + std::to_string(i) + ".mp3",
                  "not audio " + std::to_string(i));
    plat::FakeTickClock clock(1000);
    plat::ScopedTickClock useClock(&clock);
    PersistenceManager persistence(data.Native());
    FileSharingManager shares(UserListOf(nullptr));
    persistence.LoadAll();
    const std::string cacheFile = persistence.GetFilePath("attributes");

    struct Watcher : Weakable {
        std::string file;
        int progress = 0, writtenAt = 0, finished = 0;
        void OnProgress(int32_t, int32_t, std::string)
        {
            ++progress;
            if (!writtenAt && FileExists(file))
                writtenAt = progress;
        }
        void OnFinished(int32_t) { ++finished; }
    } watcher;
    watcher.file = cacheFile;
    shares.IndexingProgress.Connect(&watcher, &Watcher::OnProgress);
    shares.IndexingFinished.Connect(&watcher, &Watcher::OnFinished);
    ASSERT_TRUE(shares.ScanFolder(tree.Path("music"), 0, true));
    ASSERT_TRUE(PumpUntil([&] { return watcher.finished == 1; }));
    EXPECT_EQ(watcher.progress, kFiles);
    EXPECT_EQ(watcher.writtenAt, 0); // nothing written while merging

    shares.WaitForBackgroundWork();
    FileInfoMap saved;
    ASSERT_TRUE(persistence.Load("attributes", &saved));
    ASSERT_EQ(saved.size(), size_t(kFiles));
    for (const auto &folder : shares.GetFolderIndex()) {
        for (const FileInfo &file : folder.second.files) {
            auto entry = saved.find(NormalizePath(folder.first + "\\" + file.name));
            ASSERT_NE(entry, saved.end()) << file.name;
            EXPECT_EQ(entry->second.name, file.name);
            EXPECT_EQ(entry->second.size, file.size);
            EXPECT_EQ(entry->second.attributes.GetExtractor(), &mp3);
            EXPECT_TRUE(entry->second.attributes == file.attributes) << file.name;
        }
    }
}

// Reads MP3 files as the program's reader does, and holds the indexing
// thread at one file until it is let go.
class GatedExtractor : public AttributeExtractor {
public:
    GatedExtractor(AttributeExtractor &reader, int gateAt) : m_reader(reader), m_gateAt(gateAt) {}
    std::string Describe(const AttributeMap &attributes) override { return m_reader.Describe(attributes); }
    bool Extract(const std::string &path, AttributeMap &attributes) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (++m_calls == m_gateAt) {
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
        }
        lock.unlock();
        return m_reader.Extract(path, attributes);
    }
    // Waits (bounded) until the thread is held at the gate.
    bool WaitAtGate()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_calls >= m_gateAt; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    int Calls()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }

private:
    AttributeExtractor &m_reader;
    const int m_gateAt;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_calls = 0;
    bool m_open = false;
};

// A folder's files are one job of the indexing thread: a stop in the middle
// of a large folder ends at the next file instead of reading the rest, and
// the attribute cache then holds every file read, those that still waited
// for the window thread too.
TEST_F(AttributeCacheTest, AStopInTheMiddleOfALargeFolderEndsAtTheNextFileAndKeepsWhatWasRead)
{
    constexpr int kFiles = 3000;
    constexpr int kGateAt = 20;
    std::string frames;
    for (int f = 0; f < 3; ++f)
        frames += std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0');
    for (int i = 0; i < kFiles; ++i)
        tree.File("flat/track " + std::to_string(i) + ".mp3", frames);
    GatedExtractor gated(mp3, kGateAt);
    registry.RegisterExtractor("mp3", &gated);
    PersistenceManager persistence(data.Native());
    FileSharingManager shares(UserListOf(nullptr));
    persistence.LoadAll();
    ASSERT_TRUE(shares.ScanFolder(tree.Path("flat"), 0, true));
    ASSERT_TRUE(gated.WaitAtGate());

    gated.Open();
    shares.StopIndexing();
    const int read = gated.Calls();
    EXPECT_LT(read, kFiles / 2) << "the stop waited for the folder";
    FileInfoMap saved;
    ASSERT_TRUE(persistence.Load("attributes", &saved));
    EXPECT_EQ(saved.size(), size_t(read));
    for (const auto &entry : saved)
        EXPECT_EQ(entry.second.attributes.GetExtractor(), &gated) << entry.first;
}

} // namespace
