// The share on disk: listings that never leave a shared folder, walks that
// run off the GUI thread, the start-up pass and the rescan command keeping
// the index in step with the disk, and audio attributes read from real files.
#include "qtclient/transfers/tests/sharestestsupport.h"

#include "qtclient/transfers/searchquery.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sharestest;

namespace {

// Creates any missing parent folders first, because QFile::open does not make them and a nested
// path such as outside/deep/deeper.txt would fail to open. It then writes size bytes of 'x',
// truncating an existing file. Size 0 gives an empty file, which the audio tests use as a file
// with no readable properties, and rewriting a.txt with 10 bytes is how a step makes it grow from
// 3.
void WriteFile(const QString& path, int size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(QByteArray(size, 'x'));
}

// Makes a POSIX symbolic link holding target exactly as given, so a relative target such as
// "../outside/secret.txt" resolves against the link's own folder, not the working directory. Both
// paths go through QFile::encodeName to reach the file system in its encoding.
void Link(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

// root-relative folder -> file names, from a listing.
std::map<QString, QStringList> Contents(const ScannedRoot& root)
{
    // Keys are folder paths with the root path cut off, so the root itself maps to "" and
    // share/sub to "/sub". Each entry reads "name:size", e.g. "a.txt:3". A folder with no files
    // still gets an entry with an empty list, which is how an unlistable root shows up as {"":
    // {}}.
    std::map<QString, QStringList> contents;
    for (const ScannedFolder& folder : root.folders) {
        QStringList names;
        for (const ScannedFile& file : folder.files)
            names << QString("%1:%2").arg(file.name).arg(file.size);
        // Cutting by root.path's length assumes every folder path in the listing starts with the
        // root path; for a root named through share-link the keys still match the plain share's,
        // so folders are reported under the path that was passed in.
        contents[folder.path.mid(root.path.size())] = names;
    }
    return contents;
}

// A share next to a folder it must never reach.
class DiskFixture : public SharesFixture {
protected:
    // Builds base with share and a sibling outside folder. Inside share sit one plain file, a
    // hidden file, a hidden folder, an empty sub/b.mp3, links that lead out (escape to a folder,
    // secret-link.txt to a file), a link back to share, a dangling link and a fifo. The listing
    // tests expect only a.txt and sub/b.mp3, so every other entry must be skipped.
    void SetUp() override
    {
        SharesFixture::SetUp();
        // m_dir is a QTemporaryDir member, made with each fixture and removed with it by default,
        // so every test starts from a fresh tree.
        ASSERT_TRUE(m_dir.isValid());
        base = m_dir.path();
        share = base + "/share";
        WriteFile(base + "/outside/secret.txt", 4);
        WriteFile(base + "/outside/deep/deeper.txt", 4);
        WriteFile(share + "/a.txt", 3);
        WriteFile(share + "/.hidden.txt", 3);
        WriteFile(share + "/.hiddendir/x.txt", 3);
        WriteFile(share + "/sub/b.mp3", 0);
        Link(base + "/outside", share + "/escape");
        Link("../outside/secret.txt", share + "/secret-link.txt");
        // sub/loop points at share itself, so a walk that followed it would meet share again below
        // /sub.
        Link("..", share + "/sub/loop");
        // The target base/nowhere is never created.
        Link(base + "/nowhere", share + "/dangling");
        // A named pipe is not among the expected entries, so the listing must leave it out.
        ASSERT_EQ(::mkfifo(QFile::encodeName(share + "/pipe").constData(), 0600), 0);
    }

    // Reads every shared_file item and joins its folder, cut to be share-relative, with its name,
    // e.g. "/sub/b.mp3"; the result is sorted so steps can compare whole lists.
    QStringList IndexedNames()
    {
        QStringList names;
        for (const Item& file : m_store["shared_file"].AllItems())
            names << file.Get("shared_file_folder").toQString().mid(share.size()) + "/" +
                         file.Get("shared_file_name").toQString();
        names.sort();
        return names;
    }

    // Walks run off the GUI thread, so tests poll IsScanning until it turns false and assert on
    // WaitUntil's result.
    bool WaitForWalks()
    {
        return WaitUntil([this] { return !m_shares->IsScanning(); });
    }

    QTemporaryDir m_dir;
    QString base;
    QString share;
};

// The second argument of ListFolders is true here. The expected map proves that hidden entries,
// both outward links, the loop, the dangling link and the fifo are all absent.
TEST_F(DiskFixture, AListingStaysInsideTheSharedFolder)
{
    FileScanner scanner;
    FolderListing listing = scanner.ListFolders({share}, true);
    ASSERT_EQ(listing.roots.size(), 1u);
    const std::map<QString, QStringList> expected = {{"", {"a.txt:3"}}, {"/sub", {"b.mp3:0"}}};
    EXPECT_EQ(Contents(listing.roots[0]), expected);

    // The shared root itself may be reached through a link.
    Link(share, base + "/share-link");
    // The root given as a link lists the same contents, with keys relative to the link path.
    listing = scanner.ListFolders({base + "/share-link"}, true);
    ASSERT_EQ(listing.roots.size(), 1u);
    EXPECT_EQ(Contents(listing.roots[0]), expected);

    // Nested roots: listed once under the first root that reaches a folder,
    // or each on its own.
    listing = scanner.ListFolders({share, share + "/sub"}, true);
    ASSERT_EQ(listing.roots.size(), 1u);
    listing = scanner.ListFolders({share, share + "/sub"}, false);
    ASSERT_EQ(listing.roots.size(), 2u);
    EXPECT_EQ(listing.roots[1].path, share + "/sub");

    // A root that cannot be listed has one empty folder.
    listing = scanner.ListFolders({base + "/missing"}, true);
    ASSERT_EQ(listing.roots.size(), 1u);
    EXPECT_EQ((Contents(listing.roots[0])), (std::map<QString, QStringList>{{"", {}}}));
}

// A tree deeper than the process may hold open descriptors is listed to its
// bottom: the walk holds no descriptor per level, so no folder below some
// depth comes out empty (which would empty it in the index).
TEST_F(DiskFixture, ATreeDeeperThanTheDescriptorLimitIsListedWhole)
{
    // Counts the descriptors open now through /proc/self/fd, so the lowered limit leaves 32 spare.
    // The depth exceeds that limit by 40, so a walk holding one descriptor per level would run out
    // before the bottom. Example: 10 open gives a limit of 42 and a depth of 82.
    const int openNow = int(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size());
    const rlim_t limit = rlim_t(openNow + 32);
    const int depth = int(limit) + 40;
    QString deepest = share + "/deep";
    // Adds depth-1 "/d" segments after "deep", so the chain holds depth folders: deep plus depth-1
    // d's. With the root and sub, that gives the depth + 2 entries checked below.
    for (int i = 1; i < depth; ++i)
        deepest += "/d";
    ASSERT_TRUE(QDir().mkpath(deepest));
    WriteFile(deepest + "/bottom.mp3", 7);
    // A file midway down checks that levels between the top and the bottom keep their files too.
    WriteFile(share + "/deep/d/d/middle.txt", 5);

    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit lowered = before;
    lowered.rlim_cur = limit;
    // Only the soft limit is lowered, so the original can be restored right after the listing and
    // before any check that might stop the test.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    FileScanner scanner;
    const FolderListing listing = scanner.ListFolders({share}, true);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);

    ASSERT_EQ(listing.roots.size(), 1u);
    const std::map<QString, QStringList> contents = Contents(listing.roots[0]);
    EXPECT_EQ(contents.size(), size_t(depth) + 2); // the root, sub and the deep chain
    const QString bottom = deepest.mid(share.size());
    ASSERT_EQ(contents.count(bottom), 1u);
    EXPECT_EQ(contents.at(bottom), QStringList{"bottom.mp3:7"});
    EXPECT_EQ(contents.at("/deep/d/d"), QStringList{"middle.txt:5"});
    EXPECT_EQ(contents.at(""), QStringList{"a.txt:3"});
    EXPECT_EQ(contents.at("/sub"), QStringList{"b.mp3:0"});
}

// AddSharedFolder walks before returning, so folderScanningStarted and folderScanningFinished each
// fire once with no waiting.
TEST_F(DiskFixture, ANewRootIsWalkedAtOnceAndNeverThroughLinks)
{
    Spy started(m_shares.get(), &SharedFoldersManager::folderScanningStarted);
    Spy finished(m_shares.get(), &SharedFoldersManager::folderScanningFinished);
    Spy progress(m_shares.get(), &SharedFoldersManager::indexedFileCountUpdated);
    const Item root = m_shares->AddSharedFolder(share);
    ASSERT_TRUE(root);
    // The walk is done when the call returns.
    EXPECT_FALSE(m_shares->IsScanning());
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(IndexedNames(), QStringList({"/a.txt", "/sub/b.mp3"}));
    // These words come only from files outside the share, so their absence shows the walk followed
    // neither escape nor secret-link.txt.
    EXPECT_FALSE(m_store["search_token"].FindItem("secret"));
    EXPECT_FALSE(m_store["search_token"].FindItem("deeper"));
    EXPECT_FALSE(m_store["shared_file_folder"].FindItem(share + "/escape"));
    EXPECT_TRUE(m_shares->FindSharedFile(share + "/sub/b.mp3"));
    // As the order test shows, a count is reported for each folder as the walk leaves it, deepest
    // first, counting all files below it: here share/sub with 1, then share with both files.
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress.last()[0].toString(), share);
    EXPECT_EQ(progress.last()[1].toLongLong(), 2);

    // Sharing the same path again changes nothing.
    EXPECT_EQ(m_shares->AddSharedFolder(share), root);
    EXPECT_EQ(started.size(), 1);
}

// What a walk reports, in the order it happens: one folder per level, so
// that the listing order of the disk cannot change it.
TEST_F(DiskFixture, WalksReportTheirFoldersAndNewFilesInTheOrderTheyMeetThem)
{
    // Keeps each log line's text after its first "] ", prefixed by its area, in one list with the
    // signal events, so that their relative order can be checked.
    class Recorder : public LogSink {
    public:
        void ShowLogLine(const QString& area, const QString& line) override
        {
            events << area + ": " + line.section("] ", 1);
        }
        QStringList events;
    } recorder;
    SetLogSink(&recorder);
    // The expected list holds diagnostic log lines, so diagnostics are switched on before the
    // walk.
    SetGlobalSetting("show_diagnostics", "yes");
    const QString top = base + "/Tree";
    // A tree beside share, so none of the fixture's links play any part; one file three folders
    // down.
    WriteFile(top + "/x/y/F.txt", 5);
    QObject::connect(m_shares.get(), &SharedFoldersManager::folderScanningStarted,
                     [&] { recorder.events << "started"; });
    QObject::connect(m_shares.get(), &SharedFoldersManager::indexedFileCountUpdated,
                     [&](const QString& folder, qint64 count) {
                         recorder.events << QString("indexed %1 %2").arg(folder.mid(base.size())).arg(count);
                     });
    QObject::connect(m_shares.get(), &SharedFoldersManager::folderScanningFinished,
                     [&] { recorder.events << "finished"; });
    QObject::connect(m_shares.get(), &SharedFoldersManager::sharedFilesRescanned, [&](int added, int removed) {
        recorder.events << QString("rescanned %1 %2").arg(added).arg(removed);
    });
    const auto adding = [&](const QString& folder) {
        return "Shared: Adding folder " + top + folder + " as part of sharing " + top;
    };

    // Expected order: an adding line for each folder as it is entered, top down; a not-found line
    // for the file's path key, since it is new; counts as folders are left, bottom up; then
    // finished. AddSharedFolder emits no sharedFilesRescanned.
    m_shares->AddSharedFolder(top);
    EXPECT_EQ(recorder.events,
              (QStringList{"started", adding(""), adding("/x"), adding("/x/y"),
                           "Shared File Not Found: For path " + SharedFoldersManager::SharedPathKey(top + "/x/y/F.txt"),
                           "indexed /Tree/x/y 1", "indexed /Tree/x 1", "indexed /Tree 1", "finished"}));

    // The rescan finds the file again (by any letter case) and counts nothing.
    recorder.events.clear();
    // sharedFilesRescanned comes after folderScanningFinished. With the file already indexed, no
    // not-found line appears.
    m_shares->ReindexShares();
    EXPECT_EQ(recorder.events, (QStringList{"started", adding(""), adding("/x"), adding("/x/y"), "indexed /Tree/x/y 1",
                                            "indexed /Tree/x 1", "indexed /Tree 1", "finished", "rescanned 0 0"}));
    // The recorder is a local object, so the sink is cleared before it goes out of scope.
    SetLogSink(nullptr);
}

// Each step changes the disk left by the one before it. Every ReindexShares must then emit exactly
// one sharedFilesRescanned with the step's added and removed counts, and leave exactly the listed
// files indexed. A size change counts as neither, and a rename counts one of each.
TEST_F(DiskFixture, TheRescanCountsWhatChangedOnDisk)
{
    m_shares->AddSharedFolder(share);
    ASSERT_TRUE(WaitForWalks());
    Spy rescanned(m_shares.get(), &SharedFoldersManager::sharedFilesRescanned);
    const Item a = m_shares->FindSharedFile(share + "/a.txt");
    const struct {
        const char* change;
        std::function<void()> apply;
        int added;
        int removed;
        QStringList files;
    } steps[] = {
        {"nothing", [] {}, 0, 0, {"/a.txt", "/sub/b.mp3"}},
        {"a grew", [&] { WriteFile(share + "/a.txt", 10); }, 0, 0, {"/a.txt", "/sub/b.mp3"}},
        {"renamed", [&] { QFile::rename(share + "/sub/b.mp3", share + "/sub/c.mp3"); }, 1, 1, {"/a.txt", "/sub/c.mp3"}},
        {"new folder",
         [&] {
             WriteFile(share + "/new/d.txt", 1);
             WriteFile(share + "/new/e.txt", 1);
         },
         2,
         0,
         {"/a.txt", "/new/d.txt", "/new/e.txt", "/sub/c.mp3"}},
        {"folder gone", [&] { QDir(share + "/new").removeRecursively(); }, 0, 2, {"/a.txt", "/sub/c.mp3"}},
        // A name changed in letter case only is the same file, and its item
        // takes the name on the disk; a second file beside it whose name
        // differs from it in case only is another file.
        {"case only",
         [&] { QFile::rename(share + "/sub/c.mp3", share + "/sub/C.mp3"); },
         0,
         0,
         {"/a.txt", "/sub/C.mp3"}},
        {"case twin", [&] { WriteFile(share + "/A.txt", 2); }, 1, 0, {"/A.txt", "/a.txt", "/sub/C.mp3"}},
        {"twin gone", [&] { QFile::remove(share + "/A.txt"); }, 0, 1, {"/a.txt", "/sub/C.mp3"}},
    };
    // Taken before the case-only reindex, while the index still holds c.mp3, so that the same item
    // can be checked afterwards.
    Item c;
    for (const auto& step : steps) {
        step.apply();
        rescanned.clear();
        // The rename is already on disk here, but the index keeps the old name until
        // ReindexShares.
        if (QLatin1String(step.change) == QLatin1String("case only"))
            c = m_shares->FindSharedFile(share + "/sub/c.mp3");
        m_shares->ReindexShares();
        ASSERT_EQ(rescanned.size(), 1) << step.change;
        EXPECT_EQ(rescanned[0][0].toInt(), step.added) << step.change;
        EXPECT_EQ(rescanned[0][1].toInt(), step.removed) << step.change;
        EXPECT_EQ(IndexedNames(), step.files) << step.change;
    }
    // The file that only grew kept its item, and so did the one renamed in
    // letter case.
    EXPECT_EQ(m_shares->FindSharedFile(share + "/a.txt"), a);
    ASSERT_TRUE(c);
    EXPECT_EQ(m_shares->FindSharedFile(share + "/sub/C.mp3"), c);
    EXPECT_EQ(c.Get("shared_file_name").toQString(), "C.mp3");
    EXPECT_EQ(a.Get("shared_file_size").toLongLong(), 10);
    // Once its files are gone, the folder item itself is deleted, not only the files in it.
    EXPECT_EQ(m_store["shared_file_folder"].FindItem(share + "/new"), Item());
}

TEST_F(DiskFixture, TheStartUpPassBringsTheStoredIndexInStepWithTheDisk)
{
    // What a loaded client data file holds: a stale size, a file and a
    // folder that are gone, and no word index.
    const Item root = Root(share);
    const Item top = Folder(share, root);
    const Item a = m_store["shared_file"].NewItem();
    a.Relate(top);
    a.Relate(m_store["shared_file_name"]["a.txt"]);
    a.Relate(m_store["shared_file_size"]["1"]);
    const Item gone = m_store["shared_file"].NewItem();
    gone.Relate(top);
    gone.Relate(m_store["shared_file_name"]["gone.txt"]);
    const Item oldFolder = Folder(share + "/old", root);
    const Item old = m_store["shared_file"].NewItem();
    old.Relate(oldFolder);
    old.Relate(m_store["shared_file_name"]["x.txt"]);

    Spy rescanned(m_shares.get(), &SharedFoldersManager::sharedFilesRescanned);
    Spy started(m_shares.get(), &SharedFoldersManager::folderScanningStarted);
    // The start-up pass runs off the GUI thread, hence the wait. It emits neither
    // folderScanningStarted nor sharedFilesRescanned, as the last two checks require.
    m_shares->RescanShares();
    ASSERT_TRUE(WaitForWalks());

    EXPECT_EQ(IndexedNames(), QStringList({"/a.txt", "/sub/b.mp3"}));
    // a.txt keeps its item and takes its size from the disk (1 becomes 3). gone.txt and the old
    // folder with its file are deleted, and words are indexed although none were stored.
    EXPECT_EQ(m_shares->FindSharedFile(share + "/a.txt"), a);
    EXPECT_EQ(a.Get("shared_file_size").toLongLong(), 3);
    EXPECT_FALSE(m_store["shared_file_folder"].FindItem(share + "/old"));
    EXPECT_TRUE(m_store["search_token"].FindItem("txt").IsRelatedTo(a));
    // No folder keeps an is_scanned mark after the pass, and the pass records
    // audio_attributes_version.
    EXPECT_TRUE(ItemSet::HavingRelated(m_store["shared_file_folder"].AllItems(), "is_scanned").IsEmpty());
    EXPECT_EQ(GlobalSetting("audio_attributes_version"), "5");
    EXPECT_EQ(rescanned.size(), 0);
    EXPECT_EQ(started.size(), 0);
}

// The file's search words are those of its path, folder and name.
void ExpectTheWordsOfItsPath(const Item& file, const QString& folder, const QString& name)
{
    // Builds the expected words from folder, a backslash and name, lower-cased, through
    // IndexableWords. Both lists are sorted, so only their content matters, not their order.
    QStringList expected;
    for (const QString& word : IndexableWords((folder + "\\" + name).toLower()))
        expected << word;
    QStringList indexed;
    for (const Item& token : file.Related("search_token"))
        indexed << token.toQString();
    expected.sort();
    indexed.sort();
    EXPECT_EQ(indexed, expected) << name.toStdString();
}

// Whatever the letters of a name, a scanned file gets the words and the
// lower-case key of its path as the index defines them.
TEST_F(DiskFixture, ScannedNamesAreIndexedByTheWordsAndKeysOfTheirPaths)
{
    // The folder's own name has a space, a comma and capitals, so its words are checked as well as
    // the file names'.
    const QString folder = share + "/Mixed Case, Folder";
    // The names mix case, separators (space, dash, underscore, comma, semicolon, parentheses,
    // backslashes, a tab), repeated words, digits inside words and non-ASCII letters. The test
    // states no words itself, only that each file matches IndexableWords and SharedPathKey.
    const QStringList names = {
        "Track 01 - Hello World.MP3",
        "UPPER_case-Words,and;more (Live).txt",
        "back\\slash\\\\Name.DAT",
        "repeat repeat REPEAT abc.ogg",
        "x9y abc123 ab k00l tab\tword.wav",
        QString::fromUtf8("\xc3\x9cn\xc3\xaf"
                          "c\xc3\xb6"
                          "d\xc3\xa9 Stra\xc3\x9f"
                          "e GR\xc3\x9c\xc3\x9f"
                          "E.flac"),
        QString::fromUtf8("\xc4\xb0stanbul \xc5\xbfong.mp3"),
        QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xe3\x82\xbf\xe3\x82\xa4\xe3\x83\x88\xe3\x83\xab.mp3"),
    };
    for (const QString& name : names)
        WriteFile(folder + "/" + name, 1);
    m_shares->AddSharedFolder(share);
    ASSERT_TRUE(WaitForWalks());

    for (const QString& name : names) {
        // (Not by path: a name may hold a "\\", which a path key reads as "/".)
        const Item nameItem = m_store["shared_file_name"].FindItem(name);
        const Item file = nameItem.Get("shared_file");
        ASSERT_TRUE(file) << name.toStdString();
        EXPECT_EQ(file.Get("shared_file_folder").toQString(), folder);
        // The lower-case key is held on the name item and must equal SharedPathKey of the bare
        // name.
        EXPECT_EQ(nameItem.Get("shared_file_lowercase_name").toQString(), SharedFoldersManager::SharedPathKey(name))
            << name.toStdString();
        ExpectTheWordsOfItsPath(file, folder, name);
    }
}

// A walk of many small folders is merged a chunk at a time, each folder's
// names, sizes and words made ahead of its merge: every file must still get
// its own folder, size, name key and words.
TEST_F(DiskFixture, ManyFoldersMergedInChunksKeepEachFilesOwnValues)
{
    struct Expected {
        QString folder;
        QString name;
        qint64 size;
    };
    std::vector<Expected> files;
    // 90 album folders spread over seven artist folders by f % 7. Folder f holds 1 + (f*13) % 45
    // files: f=0 gives 1, f=4 gives 1 + 52 % 45 = 8. Sizes f*10 + i repeat across folders
    // (f=1,i=10 and f=2,i=0 both give 20), so each file is found by folder, not by size.
    for (int f = 0; f < 90; ++f) {
        const QString folder = share + QString("/Artist %1/Album %2").arg(f % 7).arg(f);
        const int count = 1 + (f * 13) % 45; // 1 to 45 files
        for (int i = 0; i < count; ++i) {
            // Every third file, i % 3 == 0, takes the song pattern with an .mp3 ending; the others
            // take the track pattern with .dat.
            const QString name =
                QString(i % 3 ? "track%1 word%2 Extra%3.dat" : "song%1 tune%2.mp3").arg(f).arg(i).arg(i % 5);
            files.push_back({folder, name, qint64(f * 10 + i)});
            WriteFile(folder + "/" + name, f * 10 + i);
        }
    }
    ASSERT_GT(files.size(), size_t(2000)); // several parts, several merge calls
    m_shares->AddSharedFolder(share);
    ASSERT_TRUE(WaitForWalks());

    for (const Expected& e : files) {
        const Item nameItem = m_store["shared_file_name"].FindItem(e.name);
        ASSERT_TRUE(nameItem) << e.name.toStdString();
        Item file;
        // Picks the candidate whose folder matches, in case a name item relates to files in
        // several folders.
        for (const Item& candidate : nameItem.Related("shared_file"))
            if (candidate.Get("shared_file_folder").toQString() == e.folder)
                file = candidate;
        ASSERT_TRUE(file) << (e.folder + "/" + e.name).toStdString();
        EXPECT_EQ(file.Get("shared_file_size").toLongLong(), e.size) << e.name.toStdString();
        EXPECT_EQ(nameItem.Get("shared_file_lowercase_name").toQString(), SharedFoldersManager::SharedPathKey(e.name));
        ExpectTheWordsOfItsPath(file, e.folder, e.name);
    }
}

// AddSharedFolder runs while the start-up pass is still under way; both roots must end up indexed,
// so the pass's merge must not drop a root added after it began.
TEST_F(DiskFixture, ARootSharedDuringTheStartUpPassStaysIndexed)
{
    WriteFile(base + "/second/f.txt", 1);
    Root(share);
    m_shares->RescanShares();
    m_shares->AddSharedFolder(base + "/second");
    ASSERT_TRUE(WaitForWalks());
    EXPECT_TRUE(m_shares->FindSharedFile(base + "/second/f.txt"));
    EXPECT_TRUE(m_shares->FindSharedFile(share + "/a.txt"));
}

TEST_F(DiskFixture, AStoredAudioAttributeIsNotReplacedByAnUnknownOne)
{
    m_shares->AddSharedFolder(share);
    ASSERT_TRUE(WaitForWalks());
    const Item b = m_shares->FindSharedFile(share + "/sub/b.mp3");
    // The empty b.mp3 is marked as scanned but gets no bitrate.
    ASSERT_TRUE(WaitUntil([&] { return b.Has("is_scanned"); })); // the empty file: a mark only
    EXPECT_FALSE(b.Has("bitrate"));
    // The second report has bitrate 0, so the stored 192 stays, while its nonzero length 31
    // replaces 30.
    m_shares->onFileScanned(share + "/sub/b.mp3", 192, 30, 0, 0);
    m_shares->onFileScanned(share + "/sub/b.mp3", 0, 31, 0, 0);
    EXPECT_EQ(b.Get("bitrate").toInt(), 192);
    EXPECT_EQ(b.Get("length_seconds").toInt(), 31);
    // A path with no indexed file is ignored.
    m_shares->onFileScanned(share + "/sub/nothing.mp3", 1, 1, 1, 1); // not indexed: nothing happens
}

TEST_F(DiskFixture, LargeWalksArriveInPartsAndMergeAsOne)
{
    // Five folders of 500 empty files each: 2500 files in all, enough for the listing to come out
    // in at least two parts.
    const QString a = base + "/big-a";
    const QString b = base + "/big-b";
    for (const QString& folder : {a + "/f1", a + "/f2", a + "/f3", b + "/g1", b + "/g2"})
        for (int i = 0; i < 500; ++i)
            WriteFile(folder + QString("/file %1.txt").arg(i), 0);

    FileScanner scanner;
    std::vector<FolderListing> parts;
    // With a callback, ListFolders hands over each part as it is ready. Across the parts every
    // folder appears exactly once and the file counts add up to 2500.
    scanner.ListFolders({a, b}, false, [&](FolderListing&& part) { parts.push_back(std::move(part)); });
    ASSERT_GE(parts.size(), 2u);
    qint64 files = 0;
    QStringList folders;
    for (const FolderListing& part : parts) {
        files += part.FileCount();
        for (const ScannedRoot& root : part.roots)
            for (const ScannedFolder& folder : root.folders)
                folders << folder.path;
    }
    EXPECT_EQ(files, 2500);
    folders.sort();
    EXPECT_EQ(folders, QStringList({a, a + "/f1", a + "/f2", a + "/f3", b, b + "/g1", b + "/g2"}));

    // AddSharedFolder emits no sharedFilesRescanned, so only the two reindexes count: the first
    // changes nothing (0 0), the second removes the 500 files of f2.
    Spy rescanned(m_shares.get(), &SharedFoldersManager::sharedFilesRescanned);
    m_shares->AddSharedFolder(a);
    m_shares->AddSharedFolder(b);
    ASSERT_TRUE(WaitForWalks());
    EXPECT_EQ(m_shares->SharedFileCount(), 2500);
    m_shares->ReindexShares();
    ASSERT_TRUE(WaitForWalks());
    QDir(a + "/f2").removeRecursively();
    m_shares->ReindexShares();
    ASSERT_TRUE(WaitForWalks());
    ASSERT_EQ(rescanned.size(), 2);
    EXPECT_EQ(rescanned[0][0].toInt(), 0);
    EXPECT_EQ(rescanned[0][1].toInt(), 0);
    EXPECT_EQ(rescanned[1][0].toInt(), 0);
    EXPECT_EQ(rescanned[1][1].toInt(), 500);
    EXPECT_EQ(m_shares->SharedFileCount(), 2000);
    EXPECT_FALSE(m_store["shared_file_folder"].FindItem(a + "/f2"));
    EXPECT_TRUE(m_shares->FindSharedFile(b + "/g2/file 499.txt"));
}

// Audio files made with sox in the test.
class AudioTest : public DiskFixture {
protected:
    // Skips every AudioTest when sox is missing. Otherwise it makes one-second 440 Hz sine files
    // with the given rate, bits and channels, plus broken.mp3 of 1000 'x' bytes and an empty
    // .flac.
    void SetUp() override
    {
        DiskFixture::SetUp();
        if (QStandardPaths::findExecutable("sox").isEmpty())
            GTEST_SKIP() << "sox is not installed";
        audio = base + "/audio";
        QDir().mkpath(audio);
        const struct {
            const char* name;
            QStringList options;
        } files[] = {
            {"tone.wav", {"-r", "44100", "-b", "16", "-c", "2"}},
            {"tone.flac", {"-r", "48000", "-b", "24", "-c", "1"}},
            {"tone.mp3", {"-r", "44100", "-c", "2"}},
            {"tone.aiff", {"-r", "44100", "-b", "16", "-c", "2"}},
        };
        for (const auto& f : files) {
            QStringList args = {"-n"};
            args << f.options << (audio + "/" + f.name) << "synth"
                 << "1"
                 << "sine"
                 << "440";
            // QProcess::execute returns the exit code, or a negative value if sox could not start
            // or crashed.
            ASSERT_EQ(QProcess::execute("sox", args), 0) << f.name;
        }
        WriteFile(audio + "/broken.mp3", 1000);
        WriteFile(audio + "/empty.flac", 0);
    }

    QString audio;
};

// WAV and FLAC give sample rate and bits per sample but no bitrate, MP3 and AIFF give a bitrate
// only, and unreadable or missing files give all zeros. Length is 1 from the one-second synth.
TEST_F(AudioTest, PropertiesFollowTheFormat)
{
    const struct {
        const char* name;
        bool bitrate; // some bitrate, exact value up to the encoder
        int length;
        int sampleRate;
        int bitsPerSample;
    } cases[] = {
        {"tone.wav", false, 1, 44100, 16}, {"tone.flac", false, 1, 48000, 24}, {"tone.mp3", true, 1, 0, 0},
        {"tone.aiff", true, 1, 0, 0},      {"broken.mp3", false, 0, 0, 0},     {"empty.flac", false, 0, 0, 0},
        {"missing.wav", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const AudioProperties p = FileScanner::ReadAudioProperties(audio + "/" + c.name);
        EXPECT_EQ(p.bitrate != 0, c.bitrate) << c.name << " " << p.bitrate;
        EXPECT_EQ(p.length, c.length) << c.name;
        EXPECT_EQ(p.sampleRate, c.sampleRate) << c.name;
        EXPECT_EQ(p.bitsPerSample, c.bitsPerSample) << c.name;
    }
    // The AIFF bitrate is derived from its format: 44100 Hz × 16 bits × 2 channels = 1,411,200
    // bit/s, shown as 1411.
    EXPECT_EQ(FileScanner::ReadAudioProperties(audio + "/tone.aiff").bitrate, 1411);
}

// An attribute is stored only when its value is nonzero, so each file carries just the fields that
// PropertiesFollowTheFormat found nonzero; no file here gets bitrate_mode.
TEST_F(AudioTest, ScannedFilesCarryTheirAttributesAndAreReadOnce)
{
    m_shares->AddSharedFolder(audio);
    ASSERT_TRUE(WaitForWalks());
    const QStringList names = {"tone.wav", "tone.flac", "tone.mp3", "tone.aiff", "broken.mp3", "empty.flac"};
    std::map<QString, Item> files;
    for (const QString& name : names) {
        files[name] = m_shares->FindSharedFile(audio + "/" + name);
        ASSERT_TRUE(files[name]) << name.toStdString();
    }
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& f : files)
            if (!f.second.Has("is_scanned"))
                return false;
        return true;
    }));
    const struct {
        const char* name;
        QStringList attributes;
    } cases[] = {
        {"tone.wav", {"length_seconds", "sample_rate", "bits_per_sample"}},
        {"tone.flac", {"length_seconds", "sample_rate", "bits_per_sample"}},
        {"tone.mp3", {"bitrate", "length_seconds"}},
        {"tone.aiff", {"bitrate", "length_seconds"}},
        {"broken.mp3", {}},
        {"empty.flac", {}},
    };
    for (const auto& c : cases) {
        QStringList present;
        for (const char* attribute : {"bitrate", "length_seconds", "sample_rate", "bits_per_sample", "bitrate_mode"})
            if (files[c.name].Has(attribute))
                present << attribute;
        EXPECT_EQ(present, c.attributes) << c.name;
    }
    // Built from tone.flac's 24 bits, 48000 Hz and 1 second.
    EXPECT_EQ(SharedFoldersManager::FileAttributesText(files["tone.flac"]), "24/48.0kHz, 0m1s");

    // The version rule: an older version of the attributes is read again.
    SetGlobalSetting("audio_attributes_version", "5");
    m_shares->RescanShares();
    EXPECT_TRUE(files["tone.mp3"].Has("is_scanned"));
    ASSERT_TRUE(WaitForWalks());
    SetGlobalSetting("audio_attributes_version", "4");
    m_shares->RescanShares();
    EXPECT_FALSE(files["tone.mp3"].Has("is_scanned"));
    EXPECT_EQ(GlobalSetting("audio_attributes_version"), "5");
    ASSERT_TRUE(WaitForWalks());
    ASSERT_TRUE(WaitUntil([&] { return files["tone.mp3"].Has("is_scanned"); }));
}

} // namespace
