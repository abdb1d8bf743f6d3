// The share index: folder codes and virtual paths, the lookup of a shared
// file by path, attribute texts, who may see which root, bars that follow a
// network address, and what the server is told.
#include "qtclient/transfers/tests/sharestestsupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <vector>

using namespace sharestest;

namespace {

class ShareIndexTest : public SharesFixture {};

TEST_F(ShareIndexTest, FolderCodesAreStableAndTurnBackIntoLocalPaths)
{
    const QString code = m_shares->FolderCodeFor("/home/me");
    EXPECT_TRUE(QRegularExpression("^@@[a-z]{5}$").match(code).hasMatch()) << code.toStdString();
    EXPECT_EQ(m_shares->FolderCodeFor("/home/me"), code);
    EXPECT_NE(m_shares->FolderCodeFor("/home/other"), code);

    const Item root = Root("/home/me/Music");
    const Item live = Folder("/home/me/Music/Live", root);
    const Item file = File(live, "01 - Intro.flac", 10);
    EXPECT_EQ(m_shares->VirtualFolderPath(live), code + "/Music/Live");
    EXPECT_EQ(m_shares->VirtualFilePath(file), code + "/Music/Live/01 - Intro.flac");
    // A folder without a root, or outside its root's parent, has no virtual path.
    EXPECT_EQ(m_shares->VirtualFolderPath(m_store["shared_file_folder"]["/nowhere"]), QString());
    EXPECT_EQ(m_shares->VirtualFolderPath(Folder("/elsewhere/x", root)), QString());

    // A root directly under "/" has an empty parent, which still has a code.
    const Item top = Root("/srv");
    const Item srv = Folder("/srv/a", top);
    const QString topCode = m_shares->FolderCodeFor("");
    EXPECT_EQ(m_shares->VirtualFolderPath(srv), topCode + "/srv/a");

    const struct {
        QString path;
        QString local;
    } cases[] = {
        {code + "\\Music\\Live\\x.mp3", "/home/me\\Music\\Live\\x.mp3"},
        {topCode + "/srv/a", "/srv/a"},
        {"@@zzzzz\\Music", "@@zzzzz\\Music"}, // unknown code: unchanged
        {"@@ab", "@@ab"},                     // too short to be a code
        {"/home/me/Music", "/home/me/Music"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_shares->LocalPathFromVirtual(c.path), c.local) << c.path.toStdString();
}

TEST_F(ShareIndexTest, PathKeysAndFileLookupIgnoreCaseButPreferTheExactFile)
{
    EXPECT_EQ(SharedFoldersManager::SharedPathKey("C:\\Music\\\\Live//x.MP3"), "c:/music/live/x.mp3");

    const Item root = Root("/home/me/Music");
    const Item folder = Folder("/home/me/Music/Live", root);
    const Item lower = File(folder, "song.mp3", 1);
    const Item upper = File(folder, "Song.mp3", 2);
    const QString code = m_shares->FolderCodeFor("/home/me");

    EXPECT_EQ(m_shares->FindSharedFile("/home/me/Music/Live/song.mp3"), lower);
    EXPECT_EQ(m_shares->FindSharedFile("/home/me/Music/Live/Song.mp3"), upper);
    EXPECT_EQ(m_shares->FindSharedFile(code + "\\Music\\Live\\Song.mp3"), upper);
    EXPECT_EQ(m_shares->FindSharedFile("/HOME/me/music/live/SONG.MP3"), lower); // no exact one: the first

    // A name met in many folders (looked for from the folder's side) and a
    // folder of many names (from the name's side) give the same answers.
    std::vector<Item> covers;
    for (int i = 0; i < 4; ++i)
        covers.push_back(File(Folder(QString("/home/me/Music/Album %1").arg(i), root), "Cover.jpg", 3));
    const Item flat = Folder("/home/me/Music/Flat", root);
    const Item only = File(flat, "Only.mp3", 5);
    for (int i = 0; i < 6; ++i)
        File(flat, QString("track %1.mp3").arg(i), 4);
    EXPECT_EQ(m_shares->FindSharedFile("/home/me/Music/Album 2/cover.JPG"), covers[2]);
    EXPECT_EQ(m_shares->FindSharedFile("/home/me/Music/Album 3/Cover.jpg"), covers[3]);
    EXPECT_EQ(m_shares->FindSharedFile("/home/me/music/flat/ONLY.mp3"), only);
    EXPECT_FALSE(m_shares->FindSharedFile("/home/me/Music/Flat/Cover.jpg"));
    LogCapture log;
    EXPECT_FALSE(m_shares->FindSharedFile("/home/me/Music/Other/song.mp3"));
    EXPECT_TRUE(log.Has("Shared File Not Found: For path /home/me/music/other/song.mp3"))
        << log.lines.join("\n").toStdString();
}

// A name is its own lower-case key exactly when SharedPathKey leaves it as
// it is: every position of names of 0 to 20 bytes, each holding in turn a
// byte that rules it out (or a "/" that only a second one next to it does).
TEST(PathKeyTest, ANameIsItsOwnKeyExactlyWhenTheKeyLeavesItAsItIs)
{
    const QByteArray plain = "abcdefghij-.0123456789";
    const char specials[] = {'A', 'M', 'Z', '@', '[', '\\', '/', char(0x80), char(0xC3), '\0', '`', '{'};
    for (int length = 0; length <= 20; ++length) {
        const QByteArray base = plain.left(length);
        std::vector<QByteArray> names = {base};
        for (int at = 0; at < length; ++at) {
            for (const char special : specials) {
                QByteArray name = base;
                name[at] = special;
                names.push_back(name);
                if (special == '/' && at + 1 < length) {
                    name[at + 1] = '/';
                    names.push_back(name);
                }
            }
        }
        for (const QByteArray& name : names) {
            bool expected = !name.contains('\0') && !name.contains("//");
            for (const char c : name)
                expected = expected && uchar(c) < 0x80 && !(c >= 'A' && c <= 'Z') && c != '\\';
            EXPECT_EQ(SharedFoldersManager::IsOwnPathKey(name), expected) << name.toHex().toStdString();
            if (expected) // what SharedPathKey makes of it, too
                EXPECT_EQ(SharedFoldersManager::SharedPathKey(QString::fromLatin1(name)).toLatin1(), name);
        }
    }
}

TEST_F(ShareIndexTest, AttributeTextsAndAudioNames)
{
    const Item root = Root("/m");
    const Item folder = Folder("/m/a", root);
    const struct {
        std::vector<std::pair<const char*, const char*>> attributes;
        const char* text;
    } cases[] = {
        {{{"bitrate", "320"}, {"sample_rate", "44100"}, {"bits_per_sample", "16"}, {"length_seconds", "252"}},
         "320kbps, 16/44.1kHz, 4m12s"},
        {{{"length_seconds", "75"}}, "1m15s"},
        {{{"sample_rate", "48000"}, {"length_seconds", "3700"}}, "1h1m40s"}, // both sample parts needed
        {{{"bitrate", "128"}}, "128kbps"},
        {{}, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const Item file = File(folder, QString("f%1").arg(n++), 1, c.attributes);
        EXPECT_EQ(SharedFoldersManager::FileAttributesText(file), c.text);
    }
    AttributeMap map;
    map.m_attributes = {{0, 320}, {2, 1}, {1, 252}, {4, 44100}, {5, 24}};
    EXPECT_EQ(SharedFoldersManager::AudioAttributesText(map), "320kbps, 24/44.1kHz, 4m12s");

    for (const char* name : {"a.mp3", "b.FLAC", "c.d.wv", "x.aif", "y.aac", "z.WaV", "\xc3\xa9t\xc3\xa9.Mp2"})
        EXPECT_TRUE(SharedFoldersManager::IsAudioFileName(QString::fromUtf8(name))) << name;
    for (const char* name : {"mp3", "a.mp4", "a.txt", "flac.", "a.mp3.part", "a.", "a.m", "a.flacs", ".mp3x",
                             "a.\xc3\xa9mp3", "a.mp\xc2\xb3",
                             "a.\xef\xac\x82"
                             "ac"})
        EXPECT_FALSE(SharedFoldersManager::IsAudioFileName(name)) << name;
}

// Roots: public (also marked visible), user list, group A (visible to
// others), group B (not), no access (visible). Users: a stranger without an
// item, members of groups A and B, a plain list member, a barred member.
class VisibilityTest : public SharesFixture {
protected:
    void SetUp() override
    {
        SharesFixture::SetUp();
        m_public = Root("/s/public");
        Flag(m_public, "shared_public");
        Flag(m_public, "visible_to_non_shared");
        m_list = Root("/s/list");
        Flag(m_list, "shared_userlist");
        m_groupA = Root("/s/groupa");
        m_groupA.Relate(m_store["user_list_group"]["A"]);
        Flag(m_groupA, "visible_to_non_shared");
        m_groupB = Root("/s/groupb");
        m_groupB.Relate(m_store["user_list_group"]["B"]);
        m_none = Root("/s/none");
        Flag(m_none, "visible_to_non_shared");
        Member("alice", {"A"});
        Member("bob", {"B"});
        Member("carol");
        Flag(Member("mallory", {"A"}), "unshared");
        m_store["user"]["dave"]; // known, not on the list
    }

    Item m_public, m_list, m_groupA, m_groupB, m_none;
};

TEST_F(VisibilityTest, EachUserSeesTheRootsHisStandingAllows)
{
    const struct {
        const char* user;
        ItemSet visible;
        ItemSet locked;
    } cases[] = {
        {"stranger", {m_public}, {m_groupA, m_none}},      {"dave", {m_public}, {m_groupA, m_none}},
        {"alice", {m_public, m_list, m_groupA}, {m_none}}, {"bob", {m_public, m_list, m_groupB}, {m_groupA, m_none}},
        {"carol", {m_public, m_list}, {m_groupA, m_none}}, {"mallory", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_shares->VisibleSharedFolders(c.user), c.visible) << c.user;
        EXPECT_EQ(m_shares->LockedSharedFolders(c.user), c.locked) << c.user;
        for (const Item& root : m_store["shared_folder"].AllItems()) {
            const Item file = File(Folder(root.toQString() + "/sub", root), "f.txt", 1);
            EXPECT_EQ(m_shares->IsFileVisibleToUser(file, c.user), c.visible.Contains(root))
                << c.user << " " << root.toStdString();
        }
    }
    EXPECT_FALSE(m_store["user"].FindItem("stranger").IsNull()); // the file test makes the user

    // A folder under a public and a private root is open to everyone.
    const Item both = Folder("/s/none/both", m_none);
    both.Relate(m_public);
    EXPECT_TRUE(m_shares->IsFileVisibleToUser(File(both, "g.txt", 1), "nobody"));
}

TEST_F(VisibilityTest, ABarFollowsTheNetworkAddress)
{
    QStringList barred;
    SharedFoldersManager::Services services = Services();
    services.unshareUser = [&](const QString& user) {
        barred << user;
        m_store["user"][user].Ensure("unshared");
    };
    m_shares->SetServices(services);
    m_shares->RescanShares(); // starts following addresses
    const Item home = m_store["user_address"]["10.0.0.1:2234"];
    const Item other = m_store["user_address"]["10.0.0.2:2234"];
    m_store["user"]["mallory"].Relate(home);

    m_store["user"]["mallory2"].Relate(home);
    m_store["user"]["bob"].Relate(other);
    EXPECT_EQ(barred, QStringList{"mallory2"});
    EXPECT_TRUE(m_shares->VisibleSharedFolders("mallory2").IsEmpty());
    EXPECT_TRUE(m_shares->SharesAddressWithUnsharedUser("mallory2"));
    EXPECT_FALSE(m_shares->SharesAddressWithUnsharedUser("bob"));
    EXPECT_FALSE(m_shares->SharesAddressWithUnsharedUser("nobody")); // no address: never barred this way
    ASSERT_TRUE(WaitUntil([this] { return !m_shares->IsScanning(); }));
}

TEST_F(ShareIndexTest, TheServerHearsTheTotalsAndTheOwnSpeedIsKept)
{
    const Item root = Root("/m");
    const Item a = Folder("/m/a", root);
    Folder("/m/b", root);
    File(a, "x", 1);
    File(a, "y", 1);
    EXPECT_EQ(m_shares->SharedFolderCount(), 2);
    EXPECT_EQ(m_shares->SharedFileCount(), 2);

    UserStats stats;
    stats.m_averageSpeed = 5000;
    emit m_server->ReceivedUserStats("someone", stats);
    EXPECT_EQ(GlobalSetting("upload_speed"), QString());
    emit m_server->ReceivedUserStats("me", stats);
    EXPECT_EQ(GlobalSetting("upload_speed"), "5000");
}

TEST_F(ShareIndexTest, TheShareTreeSurvivesASaveAndItsKeysAreRebuilt)
{
    const Item root = Root("/home/me/Music");
    Flag(root, "shared_public");
    const Item folder = Folder("/home/me/Music/Live", root);
    File(folder, "Song.mp3", 42, {{"bitrate", "192"}});
    const QString code = m_shares->FolderCodeFor("/home/me");
    QTemporaryDir dir;
    ASSERT_TRUE(m_saver->Write(dir.path() + "/data"));

    // A second client over the saved file.
    TearDown();
    ScopedDataStore store;
    DeclareSettingTypes(store);
    m_saver = std::make_unique<DataSaver>(1);
    m_server = std::make_unique<Server>();
    m_server->RegisterItemTypes();
    m_shares = std::make_unique<SharedFoldersManager>();
    ASSERT_TRUE(m_saver->Read(dir.path() + "/data", 1));

    const Item file = m_shares->FindSharedFile(code + "\\Music\\Live\\song.mp3");
    ASSERT_TRUE(file);
    EXPECT_EQ(file.Get("shared_file_size").toLongLong(), 42);
    EXPECT_EQ(file.Get("bitrate").toInt(), 192);
    EXPECT_TRUE(store["shared_folder"].FindItem("/home/me/Music").Has("shared_public"));
    EXPECT_EQ(m_shares->FolderCodeFor("/home/me"), code);
    m_shares.reset();
    m_server.reset();
    m_saver.reset();
}

} // namespace
