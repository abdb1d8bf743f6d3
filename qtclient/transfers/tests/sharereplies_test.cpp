// What other users get: the shared-file list, folder contents and search
// answers, byte for byte after decompression, for a user who may see
// everything, one who sees only the public root (and a locked one), and a
// barred user who sees nothing.
#include "qtclient/transfers/tests/sharestestsupport.h"

#include "qtclient/store/helpers.h"

#include <QRandomGenerator>

#include <cstring>

using namespace sharestest;

namespace {

using Pairs = std::vector<std::pair<quint32, quint32>>;

// /home/me/Music (public): its own folder without files, Album with two
// audio files, and a folder outside the root's parent (no virtual path).
// /home/me/Private: group "friends", listed to others as locked.
// /srv/Hidden: the user list only, never listed to others.
class ShareRepliesTest : public SharesFixture {
protected:
    void SetUp() override
    {
        SharesFixture::SetUp();
        Code("/home/me", "@@aaaaa");
        Code("/srv", "@@bbbbb");
        const Item music = Root("/home/me/Music");
        Flag(music, "shared_public");
        Folder("/home/me/Music", music);
        const Item album = Folder("/home/me/Music/Album", music);
        File(album, "b.mp3", 300, {{"bitrate", "320"}, {"length_seconds", "75"}, {"bitrate_mode", "VBR"}});
        File(album, "a.flac", 100, {{"length_seconds", "60"}, {"sample_rate", "44100"}, {"bits_per_sample", "16"}});
        File(Folder("/elsewhere/Music Odd", music), "music odd.txt", 7);
        const Item priv = Root("/home/me/Private");
        priv.Relate(m_store["user_list_group"]["friends"]);
        Flag(priv, "visible_to_non_shared");
        File(Folder("/home/me/Private", priv), "music notes.txt", 5);
        const Item hidden = Root("/srv/Hidden");
        Flag(hidden, "shared_userlist");
        File(Folder("/srv/Hidden", hidden), "music.doc", 9);
        Member("friend", {"friends"});
        Flag(Member("barred", {"friends"}), "unshared");
        SharedFoldersManager::Services services = Services();
        services.hasFreeUploadSlot = [] { return true; };
        services.queuedUploadCount = [] { return 3; };
        m_shares->SetServices(services);
        SetGlobalSetting("upload_speed", "1234");
    }

    static Body& AlbumRecords(Body& body)
    {
        return body.record("a.flac", 100, Pairs{{1, 60}, {4, 44100}, {5, 16}})
            .record("b.mp3", 300, Pairs{{0, 320}, {2, 0}, {1, 75}});
    }

    QByteArray ListBody(const QString& user)
    {
        const SentMessage list = Unpack(user, m_shares->SendSharedFileList(user));
        EXPECT_EQ(list.code, 5u);
        return list.body;
    }
};

TEST_F(ShareRepliesTest, SharedFileListHoldsWhatTheUserMaySee)
{
    Body everything;
    everything.u32(4).str("@@aaaaa\\Music").u32(0).str("@@aaaaa\\Music\\Album").u32(2);
    AlbumRecords(everything)
        .str("@@aaaaa\\Private")
        .u32(1)
        .record("music notes.txt", 5)
        .str("@@bbbbb\\Hidden")
        .u32(1)
        .record("music.doc", 9)
        .u32(0)  // attribute table
        .u32(0); // no locked folder
    EXPECT_EQ(Hex(ListBody("friend")), Hex(everything.bytes()));

    Body publicOnly;
    publicOnly.u32(2).str("@@aaaaa\\Music").u32(0).str("@@aaaaa\\Music\\Album").u32(2);
    AlbumRecords(publicOnly).u32(0).u32(1).str("@@aaaaa\\Private").u32(1).record("music notes.txt", 5);
    EXPECT_EQ(Hex(ListBody("stranger")), Hex(publicOnly.bytes()));

    EXPECT_EQ(Hex(ListBody("barred")), Hex(Body().u32(0).u32(0).u32(0).bytes()));
}

// A list request costs a build and a compression only the first time for
// each set of roots its asker may see, and again once the share changed.
TEST_F(ShareRepliesTest, ListIsBuiltOncePerSetOfRootsUntilTheShareChanges)
{
    const MemStream first = m_shares->SendSharedFileList("stranger");
    EXPECT_TRUE(m_shares->SendSharedFileList("another stranger").sharesBufferWith(first));
    const MemStream friends = m_shares->SendSharedFileList("friend");
    EXPECT_FALSE(friends.sharesBufferWith(first));
    EXPECT_TRUE(m_shares->SendSharedFileList("friend").sharesBufferWith(friends));

    File(m_store["shared_file_folder"]["/home/me/Music/Album"], "c.mp3", 42);
    const MemStream changed = m_shares->SendSharedFileList("stranger");
    EXPECT_FALSE(changed.sharesBufferWith(first));
    EXPECT_TRUE(Unpack("stranger", changed).body.contains("c.mp3"));
    EXPECT_FALSE(m_shares->SendSharedFileList("friend").sharesBufferWith(friends));
}

// A reply that would not fit in one message a peer reads is not sent at all,
// rather than cut short or with a size that wrapped around.
TEST_F(ShareRepliesTest, ReplyTooLargeForOneMessageIsNotMade)
{
    MemStream small;
    small.write("abc", 3);
    const MemStream made = SharedFoldersManager::CompressedMessage(5, small);
    ASSERT_GT(made.size(), 4);
    EXPECT_EQ(Unpack("x", made).body, QByteArray("abc"));

    // Bytes that do not compress, more of them than a frame holds.
    QByteArray noise(52428800 + 4096, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    MemStream huge;
    huge.write(noise.constData(), noise.size());
    EXPECT_EQ(SharedFoldersManager::CompressedMessage(5, huge).size(), 0);
}

TEST_F(ShareRepliesTest, AFolderUnderAnOpenAndALockedRootIsListedOnceAsOpen)
{
    const Item both = m_store["shared_file_folder"]["/home/me/Private"];
    both.Relate(m_store["shared_folder"]["/home/me/Music"]);
    Body expected;
    expected.u32(3).str("@@aaaaa\\Music").u32(0).str("@@aaaaa\\Music\\Album").u32(2);
    AlbumRecords(expected).str("@@aaaaa\\Private").u32(1).record("music notes.txt", 5).u32(0).u32(0);
    EXPECT_EQ(Hex(ListBody("stranger")), Hex(expected.bytes()));
}

TEST_F(ShareRepliesTest, FolderContentsOnlyForAnOpenIndexedFolder)
{
    const struct {
        const char* user;
        const char* folder;
        bool answered;
    } cases[] = {
        {"stranger", "@@aaaaa\\Music\\Album", true},  {"stranger", "@@aaaaa\\Music", true}, // no files: an empty entry
        {"stranger", "@@aaaaa\\music\\album", false},                                       // letter case counts
        {"stranger", "@@aaaaa\\Private", false},                                            // locked is not open
        {"friend", "@@aaaaa\\Private", true},         {"barred", "@@aaaaa\\Music\\Album", false},
        {"friend", "@@aaaaa\\Music\\Nothing", false}, {"friend", "@@zzzzz\\Music\\Album", false},
    };
    quint32 token = 100;
    for (const auto& c : cases) {
        sent.clear();
        m_shares->onFilesInFoldersRequested(c.user, ++token, c.folder);
        ASSERT_EQ(sent.size(), c.answered ? 1u : 0u) << c.user << " " << c.folder;
        if (!c.answered)
            continue;
        EXPECT_EQ(sent[0].user, c.user);
        EXPECT_EQ(sent[0].code, 37u);
        Body expected;
        expected.u32(token).str(c.folder).u32(1).str(c.folder);
        if (QByteArray(c.folder).endsWith("Album"))
            expected.u32(2).record("a.flac", 100).record("b.mp3", 300); // never attributes
        else if (QByteArray(c.folder).endsWith("Private"))
            expected.u32(1).record("music notes.txt", 5);
        else
            expected.u32(0);
        EXPECT_EQ(Hex(sent[0].body), Hex(expected.bytes())) << c.folder;
    }
}

TEST_F(ShareRepliesTest, SearchAnswerCarriesOpenAndLockedFilesUnderVirtualPathsOnly)
{
    Spy processed(m_shares.get(), &SharedFoldersManager::searchProcessed);
    m_shares->onDirectFileSearch("stranger", 5, "music");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].user, "stranger");
    EXPECT_EQ(sent[0].code, 9u);
    Body expected;
    expected.str("me")
        .u32(5)
        .u32(2)
        .record("@@aaaaa\\Music\\Album\\a.flac", 100, Pairs{{1, 60}, {4, 44100}, {5, 16}})
        .record("@@aaaaa\\Music\\Album\\b.mp3", 300, Pairs{{0, 320}, {2, 0}, {1, 75}})
        .u8(1)     // a free upload slot
        .u32(1234) // own upload speed
        .u32(3)    // queued uploads
        .u32(0)    // attribute table
        .u32(1)
        .record("@@aaaaa\\Private\\music notes.txt", 5);
    EXPECT_EQ(Hex(sent[0].body), Hex(expected.bytes()));
    // The file whose folder has no virtual path is left out, never sent
    // under its local path.
    EXPECT_EQ(sent[0].body.indexOf("elsewhere"), -1);
    ASSERT_EQ(processed.size(), 1);
    EXPECT_EQ(processed[0][0].toString(), "music");
    EXPECT_TRUE(processed[0][1].toBool());
}

// The names of the records of an answer's two lists.
struct Answer {
    QStringList results;
    QStringList locked;
};

Answer ReadAnswer(const QByteArray& body)
{
    MemStream stream;
    stream.write(body.constData(), body.size());
    Answer answer;
    QString user;
    quint32 token = 0;
    std::list<FileInfo> results;
    std::list<FileInfo> locked;
    bool slot = false;
    quint32 speed = 0;
    quint32 queue = 0;
    AttributeTranslationTable table;
    EXPECT_TRUE(stream.readQString(user) && stream.readNumber(token) && stream.readFileInfoList(results) &&
                stream.readBool(slot) && stream.readNumber(speed) && stream.readNumber(queue) &&
                stream.readAttributeTranslationTable(table) && stream.readFileInfoList(locked));
    EXPECT_EQ(stream.bytesAvailable(), 0);
    for (const FileInfo& f : results)
        answer.results << QString::fromStdString(NamePart(f.m_name));
    for (const FileInfo& f : locked)
        answer.locked << QString::fromStdString(NamePart(f.m_name));
    return answer;
}

TEST_F(ShareRepliesTest, SearchTermsDecideWhatIsAnswered)
{
    const struct {
        const char* user;
        const char* query;
        bool answered;
        QStringList results;
        QStringList locked;
    } cases[] = {
        {"friend", "music", true, {"a.flac", "b.mp3", "music notes.txt", "music.doc"}, {}},
        {"barred", "music", false, {}, {}},
        {"stranger", "MUSIC -ALBUM", true, {}, {"music notes.txt"}}, // the folder's "Album" excludes
        {"stranger", "music \"notes.t\"", true, {}, {"music notes.txt"}},
        {"stranger", "music *fla", true, {"a.flac"}, {}},
        {"stranger", "music doc", false, {}, {}}, // only in a root the stranger cannot see
        {"stranger", "odd music", false, {}, {}}, // only a file without a virtual path
        {"stranger", "ab cd", false, {}, {}},     // no word the index can look up
        {"stranger", "music nosuchword", false, {}, {}},
        {"stranger", "-music", false, {}, {}}, // does not parse
        {"stranger", "home music", true, {"a.flac", "b.mp3"}, {"music notes.txt"}},
    };
    for (const auto& c : cases) {
        sent.clear();
        EXPECT_EQ(m_shares->AnswerSearch(c.user, 9, c.query), c.answered) << c.user << " " << c.query;
        ASSERT_EQ(sent.size(), c.answered ? 1u : 0u) << c.query;
        if (!c.answered)
            continue;
        const Answer answer = ReadAnswer(sent[0].body);
        EXPECT_EQ(answer.results, c.results) << c.query;
        EXPECT_EQ(answer.locked, c.locked) << c.query;
    }
}

// Roots inside roots: a folder lies in every root that holds it, whichever
// of them the walks related it to (the start-up listing reaches a folder
// once, under the first root that meets it), and is open to a user when any
// of those roots is: a folder inside a public root is everyone's, whatever
// the roots inside it say. Every way a peer reaches a file goes by that rule:
// upload requests, the shared-file list, folder contents and search answers.
class NestedRootsTest : public SharesFixture {
protected:
    struct Place {
        const char* folder;
        std::vector<const char*> relatedRoots;
        const char* file;
        // For the stranger, a list member and a member of group F: 'o' open,
        // 'l' listed as locked, '-' not at all.
        const char* access;
    };

    void SetUp() override
    {
        SharesFixture::SetUp();
        Code("/n", "@@nnnnn");
        Code("/a", "@@aaaaa");
        Flag(Root("/n/a"), "shared_public");
        Flag(Root("/n/a/private"), "shared_userlist");
        const Item shown = Root("/n/a/shown");
        Flag(shown, "shared_userlist");
        Flag(shown, "visible_to_non_shared");
        Flag(Root("/n/b"), "shared_userlist");
        Flag(Root("/n/b/open"), "shared_public");
        Flag(Root("/n/c"), "shared_public");
        Root("/n/c/friends").Relate(m_store["user_list_group"]["F"]);
        const Item listed = Root("/n/d");
        Flag(listed, "shared_userlist");
        Flag(listed, "visible_to_non_shared");
        Root("/n/d/friends").Relate(m_store["user_list_group"]["F"]);
        Flag(Root("/a/music"), "shared_public");
        Flag(Root("/a/music2"), "shared_userlist");
        Member("carol");
        Member("fred", {"F"});
    }
};

TEST_F(NestedRootsTest, AFolderIsOpenThroughAnyRootItLiesIn)
{
    const Place places[] = {
        {"/n/a/x", {"/n/a"}, "pubx.txt", "ooo"},
        // The user list inside everyone: everyone's, however related.
        {"/n/a/private", {"/n/a"}, "privone.txt", "ooo"},
        {"/n/a/private/deep", {"/n/a", "/n/a/private"}, "privdeep.txt", "ooo"},
        {"/n/a/private/inner", {"/n/a/private"}, "privinner.txt", "ooo"},
        {"/n/a/shown", {"/n/a/shown"}, "shownfile.txt", "ooo"},
        // Everyone inside the user list: everyone's, however related.
        {"/n/b/y", {"/n/b"}, "listy.txt", "-oo"},
        {"/n/b/open/z", {"/n/b"}, "openz.txt", "ooo"},
        // A group inside everyone.
        {"/n/c/other", {"/n/c"}, "cother.txt", "ooo"},
        {"/n/c/friends", {"/n/c/friends"}, "friendsfile.txt", "ooo"},
        // A group inside a root listed to others as locked: locked to the
        // stranger by the outer root, open to the list by it.
        {"/n/d/friends/g", {"/n/d/friends"}, "dfriends.txt", "loo"},
        // Siblings whose names start alike do not hold each other.
        {"/a/music/y", {"/a/music"}, "musicy.txt", "ooo"},
        {"/a/music2/x", {"/a/music2"}, "musictwox.txt", "-oo"},
        {"/a/music2", {"/a/music2"}, "musictwo.txt", "-oo"},
    };
    std::vector<std::pair<Item, Item>> made;
    for (const Place& place : places) {
        const Item folder = m_store["shared_file_folder"][place.folder];
        for (const char* root : place.relatedRoots)
            folder.Relate(m_store["shared_folder"][root]);
        made.emplace_back(folder, File(folder, place.file, 1));
    }

    const char* const users[] = {"stranger", "carol", "fred"};
    quint32 token = 0;
    for (int u = 0; u < 3; ++u) {
        const QString user = users[u];
        FileInfoMap accessible;
        FileInfoMap locked;
        m_shares->CollectSharedFileList(user, accessible, locked);
        auto lists = [](const FileInfoMap& map, const char* name) {
            for (const auto& folder : map)
                for (const FileInfo& file : folder.second)
                    if (file.m_name == name)
                        return true;
            return false;
        };
        for (size_t i = 0; i < made.size(); ++i) {
            const Place& place = places[i];
            const char access = place.access[u];
            SCOPED_TRACE(user.toStdString() + " " + place.file);
            EXPECT_EQ(m_shares->IsFileVisibleToUser(made[i].second, user), access == 'o');
            EXPECT_EQ(lists(accessible, place.file), access == 'o');
            EXPECT_EQ(lists(locked, place.file), access == 'l');

            sent.clear();
            m_shares->onFilesInFoldersRequested(user, ++token, m_shares->VirtualFolderPath(made[i].first));
            EXPECT_EQ(sent.size(), access == 'o' ? 1u : 0u);

            sent.clear();
            const QString word = QString(place.file).section('.', 0, 0);
            EXPECT_EQ(m_shares->AnswerSearch(user, ++token, word), access != '-');
            const Answer answer = sent.size() == 1 ? ReadAnswer(sent[0].body) : Answer();
            EXPECT_EQ(answer.results, access == 'o' ? QStringList{place.file} : QStringList());
            EXPECT_EQ(answer.locked, access == 'l' ? QStringList{place.file} : QStringList());
        }
    }
}

TEST_F(ShareRepliesTest, SearchesThatAreNeverAnswered)
{
    Spy processed(m_shares.get(), &SharedFoldersManager::searchProcessed);
    m_shares->onDNetSearchRequest("me", 1, "music"); // our own search relayed back
    EXPECT_EQ(processed.size(), 0);
    EXPECT_TRUE(sent.empty());

    SetVolatileSetting("finish_uploads_and_quit", "yes");
    m_shares->onDNetSearchRequest("friend", 2, "music");
    ASSERT_EQ(processed.size(), 1);
    EXPECT_FALSE(processed[0][1].toBool());
    EXPECT_TRUE(sent.empty());
}

TEST_F(ShareRepliesTest, TooBroadASearchGetsNoAnswerAtAll)
{
    const Item root = m_store["shared_folder"]["/home/me/Music"];
    const Item many = Folder("/home/me/Music/Many", root);
    for (int i = 0; i < 2000; ++i)
        File(many, QString("track %1.txt").arg(i), i);
    EXPECT_TRUE(m_shares->AnswerSearch("stranger", 1, "many track"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ReadAnswer(sent[0].body).results.size(), 2000);
    File(many, "track extra.txt", 1);
    EXPECT_FALSE(m_shares->AnswerSearch("stranger", 2, "many track"));
    // Narrowing the search by an exclusion does not make it answerable.
    EXPECT_FALSE(m_shares->AnswerSearch("stranger", 3, "many track -extra"));
    EXPECT_EQ(sent.size(), 1u);
}

// Record names as peers read them, for folders and names that are not plain
// ASCII, names holding "/" or a NUL, and a root whose own path is not ASCII.
TEST_F(ShareRepliesTest, SearchAnswerNamesAreTheVirtualPathsByteForByte)
{
    const Item music = m_store["shared_folder"]["/home/me/Music"];
    File(Folder(QString::fromUtf8("/home/me/Music/\xc3\x9c"
                                  "ber Tunes"),
                music),
         "tune one.ogg", 1);
    // A folder whose name is not UTF-8 is taken as 8-bit text.
    const Item latin = m_store["shared_file_folder"][ItemKey(QByteArray("/home/me/Music/Caf\xe9"))];
    latin.Relate(music);
    File(latin, "tune two.ogg", 2);
    File(Folder("/home/me/Music/Album", music), "tune a/b.ogg", 3);
    File(Folder("/home/me/Music/Album", music), QString("tune nul") + QChar(0) + "cut.ogg", 4);
    File(Folder("/home/me/Music/Album", music), "tune nul", 5); // the same name once cut: the later file wins
    Code(QString::fromUtf8("/home/m\xc3\xa9"), "@@ccccc");
    const Item songs = Root(QString::fromUtf8("/home/m\xc3\xa9/Songs"));
    Flag(songs, "shared_public");
    File(Folder(QString::fromUtf8("/home/m\xc3\xa9/Songs/Live"), songs), "tune three.ogg", 6);
    File(Folder("/home/me/Songs/Live", songs), "tune four.ogg", 7); // not under that root's parent

    ASSERT_TRUE(m_shares->AnswerSearch("stranger", 8, "tune"));
    ASSERT_EQ(sent.size(), 1u);
    Body expected;
    expected.str("me")
        .u32(8)
        .u32(5)
        .record("@@aaaaa\\Music\\Album\\tune a\\b.ogg", 3)
        .record("@@aaaaa\\Music\\Album\\tune nul", 5)
        .record("@@aaaaa\\Music\\Caf\xc3\xa9\\tune two.ogg", 2)
        .record("@@aaaaa\\Music\\\xc3\x9c"
                "ber Tunes\\tune one.ogg",
                1)
        .record("@@ccccc\\Songs\\Live\\tune three.ogg", 6)
        .u8(1)
        .u32(1234)
        .u32(3)
        .u32(0)
        .u32(0);
    EXPECT_EQ(Hex(sent[0].body), Hex(expected.bytes()));
}

TEST_F(ShareRepliesTest, RepeatedNamesGiveOneRecordTheLaterOne)
{
    ItemSet files;
    const Item root = m_store["shared_folder"]["/home/me/Music"];
    const Item folder = Folder("/home/me/Music/Album", root);
    files.Insert(File(folder, "same.mp3", 1));
    files.Insert(File(folder, "same.mp3", 2));
    std::list<FileInfo> records;
    m_shares->BuildResultFileInfos(files, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().m_size, 2);
}

TEST_F(ShareRepliesTest, ResultRecordsAreInByteOrderOfTheirWholeNames)
{
    // Names alike far beyond their first bytes, one the start of another,
    // capitals, and bytes above 0x7f (which sort after all ASCII).
    const Item root = m_store["shared_folder"]["/home/me/Music"];
    const Item folder = Folder("/home/me/Music/Album", root);
    ItemSet files;
    for (const QString& name : {QString("tune long name b.ogg"), QString::fromUtf8("tune\xc3\xa9.ogg"), QString("tune"),
                                QString("tune long name a.ogg"), QString("Tune.ogg"), QString("tune long name")})
        files.Insert(File(folder, name, 1));
    std::list<FileInfo> records;
    m_shares->BuildResultFileInfos(files, records);
    std::vector<std::string> names;
    for (const FileInfo& record : records)
        names.push_back(record.m_name.substr(std::string("@@aaaaa\\Music\\Album\\").size()));
    const std::vector<std::string> expected = {
        "Tune.ogg", "tune", "tune long name", "tune long name a.ogg", "tune long name b.ogg", "tune\xc3\xa9.ogg"};
    EXPECT_EQ(names, expected);
}

TEST(CompressedMessageTest, IsTheCodeFollowedByWhatCompress2Makes)
{
    for (int size : {0, 1, 300, 70000, 1 << 20}) {
        MemStream body;
        for (int i = 0; i < size; ++i)
            body.writeNumber<quint8>(quint8((i * 7) % 251 + (i / 1000)));
        std::vector<Bytef> expected(size_t(2 * size + 12));
        uLongf length = uLongf(expected.size());
        ASSERT_EQ(compress2(expected.data(), &length, reinterpret_cast<const Bytef*>(body.data()), uLong(size),
                            Z_DEFAULT_COMPRESSION),
                  Z_OK);
        for (int round = 0; round < 2; ++round) { // the second time on reused memory
            const MemStream message = SharedFoldersManager::CompressedMessage(37, body);
            ASSERT_EQ(message.size(), int(4 + length)) << size;
            EXPECT_EQ(qFromLittleEndian<quint32>(message.data()), 37u);
            EXPECT_EQ(std::memcmp(message.data() + 4, expected.data(), length), 0) << size;
        }
    }
}

} // namespace
