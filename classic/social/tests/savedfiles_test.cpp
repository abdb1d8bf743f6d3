/*
 * Tests that each setting kept in a data folder survives a restart, is written in an exact byte
 * layout, and that damaged files are reported and kept aside. A Session builds every manager that
 * keeps a file, loads the folder at the end of its constructor and saves everything in its
 * destructor. Tests therefore open a Session in an inner scope, change settings, let it go out of
 * scope to save, then start another over the same folder and check what was loaded.
 */
#include "classic/social/autoawaysetter.h"
#include "classic/social/chatroommanager.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/recommendmanager.h"
#include "classic/social/roomtickermanager.h"
#include "classic/social/userinfomanager.h"
#include "classic/social/userlistmanager.h"
#include "classic/social/usernotemanager.h"

#include "classic/network/userstatusmanager.h"

#include "classic/social/tests/socialtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace socialtest;

namespace {

// One run of the client's social side over a data folder: every manager
// that keeps a file, loaded from the folder at start.
struct Session {
    explicit Session(const std::string &folder) : persistence(folder)
    {
        // Connected before LoadAll so damage found while loading is recorded.
        persistence.FileDamaged().Connect(&damage, &Damage::OnDamaged);
        persistence.LoadAll();
    }
    // Runs before the members are destroyed, so every manager is still alive while its file is
    // written.
    ~Session() { persistence.SaveAll(); }

    struct Damage : Weakable {
        // Keys of damaged files, in the order they were reported.
        std::vector<std::string> keys;
        void OnDamaged(std::string key) { keys.push_back(key); }
    };

    PersistenceManager persistence;
    ServerMessenger messenger;
    UserStatusManager statuses;
    IgnoreManager ignores;
    ChatroomManager rooms;
    RecommendManager interests;
    RoomTickerManager tickers;
    UserListManager userList;
    UserNoteManager notes;
    StubUploadQueue queue;
    UserInfoManager info{queue};
    UserStatus ownStatus = US_ONLINE;
    bool hidden = false;
    // ownStatus and hidden are declared before the setter, so the hooks get pointers to fields
    // that already exist.
    AutoAwaySetter away{AwayHooks(&ownStatus, &hidden)};
    Damage damage;
};

// The members exist before the constructor's body loads the files.
std::unique_ptr<Session> Start(const TempFolder &folder)
{
    return std::make_unique<Session>(folder.path);
}

class SavedFilesTest : public ::testing::Test {
protected:
    SentMessages m_sent; // nothing reaches a server
    TempFolder folder;
};

TEST_F(SavedFilesTest, EverySettingComesBackAfterARestart)
{
    const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, '\0') + "end";
    folder.Write("me.png", picture);
    {
        auto s = Start(folder);
        s->ignores.Ignore("bob");
        s->ignores.Ignore("Carol");
        s->rooms.AddAutojoinRoom("lobby");
        s->rooms.AddAutojoinRoom("jazz fans");
        s->interests.AddLike("Rock");
        s->interests.AddDislike("noise");
        s->tickers.SetDefaultTicker("hello all");
        s->tickers.SetTicker("jazz fans", "blue notes", true);
        s->tickers.SetHideTicker(true);
        s->userList.AddUser("dave");
        s->userList.AddUser("\xe9ve");
        s->notes.SetNote("dave", "owes me\r\na record");
        s->info.SetDescription("I share jazz.");
        ASSERT_TRUE(s->info.SetPicture(folder.File("me.png")));
        s->away.SetEnabled(false);
    }
    auto s = Start(folder);
    EXPECT_TRUE(s->damage.keys.empty());
    // Names keep their case and sort by byte value, so "Carol" comes before "bob"; likes are
    // stored lower-cased.
    EXPECT_EQ(s->ignores.GetIgnoredUsers(), (std::set<std::string>{"Carol", "bob"}));
    EXPECT_TRUE(s->rooms.IsAutojoinRoom("lobby"));
    EXPECT_TRUE(s->rooms.IsAutojoinRoom("jazz fans"));
    EXPECT_EQ(s->interests.GetLikes(), std::set<std::string>{"rock"});
    EXPECT_EQ(s->interests.GetDislikes(), std::set<std::string>{"noise"});
    EXPECT_EQ(s->tickers.GetDefaultTicker(), "hello all");
    EXPECT_EQ(s->tickers.GetRoomTickers(), (std::map<std::string, std::string>{{"jazz fans", "blue notes"}}));
    EXPECT_TRUE(s->tickers.GetHideTicker());
    EXPECT_EQ(s->userList.GetUsers(), (std::set<std::string>{"dave", "\xe9ve"}));
    EXPECT_TRUE(s->userList.IsWatched("dave"));
    // A line break inside a note survives the save and reload.
    EXPECT_EQ(s->notes.GetNote("dave"), "owes me\r\na record");
    EXPECT_EQ(s->info.GetDescription(), "I share jazz.");
    EXPECT_TRUE(s->info.HasPicture());
    EXPECT_EQ(std::string(s->info.GetPicture().begin(), s->info.GetPicture().end()), picture);
    // The disabled auto-away setting is restored, not reset to its default.
    EXPECT_FALSE(s->away.IsEnabled());
}

TEST_F(SavedFilesTest, FilesHoldExactlyTheLayoutsOthersRead)
{
    {
        auto s = Start(folder);
        s->userList.AddUser("bob");
        s->userList.AddUser("Al");
        s->interests.AddLike("b");
        s->interests.AddLike("a");
        s->interests.AddDislike("z");
        s->tickers.SetTicker("r", "t", true);
    }
    // The Qt client imports this file byte for byte: the names in unsigned
    // byte order.
    EXPECT_EQ(folder.Read("hotlist.cfg"), U32(2) + Str("Al") + Str("bob"));
    // Dislikes are written before likes, each list led by its count and sorted.
    EXPECT_EQ(folder.Read("rcmnd.cfg"), U32(1) + Str("z") + U32(2) + Str("a") + Str("b"));
    // Empty default ticker, one room entry, then a zero hide flag.
    EXPECT_EQ(folder.Read("ticker.cfg"), Str("") + U32(1) + Str("r") + Str("t") + U8(0));
    // Untouched settings are still written: auto-away enabled, and an empty description with no
    // picture.
    EXPECT_EQ(folder.Read("autoaway.cfg"), U8(1));
    EXPECT_EQ(folder.Read("userinfo.cfg"), Str("") + U8(0));
}

TEST_F(SavedFilesTest, ADamagedFileIsKeptAsideAndReportedNotOverwrittenWithWhatWasRead)
{
    const struct {
        const char *file;
        std::string bytes;
        std::string key;
    } damaged[] = {
        // Three names announced, two present.
        {"hotlist.cfg", U32(3) + Str("ann") + Str("bob"), "hotlist"},
        {"usernotes.cfg", U32(2) + Str("ann") + Str("note") + Str("bob"), "usernotes"},
        {"ignores.cfg", U32(0x20001), "ignores"},
        {"chatrooms.cfg", U32(2) + Str("lobby") + U32(9) + "jaz", "chatrooms"},
        {"rcmnd.cfg", U32(0) + U32(1), "rcmnd"},
        {"ticker.cfg", Str("default") + U32(1) + Str("room"), "ticker"},
        // A picture larger than what the file still holds.
        {"userinfo.cfg", Str("me") + U8(1) + U32(5000) + "short", "userinfo"},
    };
    for (const auto &file : damaged)
        folder.Write(file.file, file.bytes);
    {
        auto s = Start(folder);
        std::vector<std::string> keys;
        for (const auto &file : damaged)
            keys.push_back(file.key);
        std::sort(keys.begin(), keys.end());
        // Reports are compared with the keys in sorted order, the order they are expected to
        // arrive in.
        EXPECT_EQ(s->damage.keys, keys);
        // What came before the damage is used...
        EXPECT_TRUE(s->userList.IsInList("bob"));
        // bob is listed without a note and the file ends there, so only ann's note is read.
        EXPECT_EQ(s->notes.GetNote("ann"), "note");
        EXPECT_FALSE(s->info.HasPicture());
        // ...and a change saves over the damaged file only once it is kept.
        s->userList.AddUser("carl");
        s->notes.SetNote("carl", "new");
    }
    for (const auto &file : damaged) {
        SCOPED_TRACE(file.file);
        // Each damaged file is kept as a ".bad" copy holding the original bytes.
        EXPECT_EQ(folder.Read(std::string(file.file) + ".bad"), file.bytes);
    }
    // Only the files changed after loading are rewritten, holding what was read plus the change;
    // bob's unfinished note is gone.
    EXPECT_EQ(folder.Read("hotlist.cfg"), U32(3) + Str("ann") + Str("bob") + Str("carl"));
    EXPECT_EQ(folder.Read("usernotes.cfg"), U32(2) + Str("ann") + Str("note") + Str("carl") + Str("new"));
}

TEST_F(SavedFilesTest, TheOwnPictureIsLimitedBeforeItIsRead)
{
    folder.Write("small.jpg", std::string("\xff\xd8\xff", 3) + "jpeg");
    {
        // Sparse: no disk space is used.
        std::ofstream big(folder.File("big.jpg"), std::ios::binary);
        // Seeking to the limit and writing one byte makes the file one byte larger than allowed.
        big.seekp(UserInfoManager::kMaxPictureBytes);
        big.put('x');
    }
    auto s = Start(folder);
    ASSERT_TRUE(s->info.SetPicture(folder.File("small.jpg")));

    const struct {
        std::string path;
        UserInfoManager::PictureResult result;
    } refused[] = {
        {folder.File("big.jpg"), UserInfoManager::PictureTooLarge},
        {folder.File("missing.jpg"), UserInfoManager::PictureCannotOpen},
        {"", UserInfoManager::PictureCannotOpen},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(s->info.SetPicture(c.path));
        EXPECT_EQ(s->info.GetLastPictureResult(), c.result);
        // The picture before stays, and so does its file.
        EXPECT_EQ(s->info.GetPicture().size(), 7u);
        EXPECT_EQ(folder.Read("userinfo.cfg"), Str("") + U8(1) + U32(7) + std::string("\xff\xd8\xff", 3) + "jpeg");
    }
}

TEST_F(SavedFilesTest, NotesTooLongForTheFileAreCutToWhatItHolds)
{
    {
        auto s = Start(folder);
        s->notes.SetNote("ann", std::string(0x20000 + 10, 'n'));
        // A note of 0x20000 + 10 bytes is cut to 0x20000 when set, so the saved file can be read
        // back.
        EXPECT_EQ(s->notes.GetNote("ann").size(), 0x20000u);
    }
    UserNoteManager reread;
    MemStream stream = Body(folder.Read("usernotes.cfg"));
    // Reading the saved file directly with a fresh manager gives the same 0x20000-byte note.
    EXPECT_TRUE(reread.ReadFrom(stream));
    EXPECT_EQ(reread.GetNote("ann").size(), 0x20000u);
}

} // namespace
