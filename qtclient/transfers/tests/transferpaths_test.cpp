// The on-disk layout of downloads, above all with names chosen by a hostile peer.
#include "qtclient/transfers/downloadpaths.h"
#include "qtclient/transfers/transferratemeter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One row of the layout table: the download settings, what the peer supplies, the save level and
// local subfolder, and the two paths expected back, one while the file is still downloading and
// one once it is complete.
struct PathCase {
    const char* what;
    const char* downloadFolder;
    bool dontSplit;
    bool noUserFolders;
    bool noSingleSubfolders;
    const char* user;
    QByteArray remoteFolder;
    QByteArray fileName;
    // Save level, as the rows show it: 0 keeps only the last remote folder, 2 keeps the last
    // three, a level past the top keeps them all, and a negative one acts as 0.
    int level;
    const char* localSubfolder;
    // Marks a single download; it drops the remote folder only when noSingleSubfolders is set too,
    // as the two single rows show.
    bool single;
    const char* incomplete;
    const char* complete;
};

// Builds a byte array of an explicit length so an embedded NUL, as in the three bytes a, NUL, b,
// is kept; built from a plain C string it would stop at the NUL.
QByteArray Bytes(const char* text, int size)
{
    return QByteArray(text, size);
}

// Expected paths use forward slashes whatever separators the input has. Without dontSplit,
// unfinished files sit under downloading/ and finished ones under complete/, each in a folder per
// user; with dontSplit and noUserFolders both set, the two paths are one and the same.
const PathCase kCases[] = {
    {"level 0", "D:/Down", false, false, false, "bob", "Shared\\Music\\Artist\\Album", "01.mp3", 0, "", false,
     "D:/Down/downloading/bob/Album/01.mp3", "D:/Down/complete/bob/Album/01.mp3"},
    {"level 2", "D:/Down", false, false, false, "bob", "Shared\\Music\\Artist\\Album", "01.mp3", 2, "", false,
     "D:/Down/downloading/bob/Music/Artist/Album/01.mp3", "D:/Down/complete/bob/Music/Artist/Album/01.mp3"},
    {"local subfolder", "D:/Down", false, false, false, "bob", "Shared\\Music\\Artist\\Album", "01.mp3", 1, "Best of",
     false, "D:/Down/downloading/bob/Best of/Album/01.mp3", "D:/Down/complete/bob/Best of/Album/01.mp3"},
    {"one tree, no user folder", "D:/Down", true, true, false, "bob", "Shared\\Music\\Artist\\Album", "01.mp3", 0, "",
     false, "D:/Down/Album/01.mp3", "D:/Down/Album/01.mp3"},
    {"single download", "D:/Down", false, false, true, "bob", "Shared\\Music\\Artist\\Album", "01.mp3", 0, "", true,
     "D:/Down/downloading/bob/01.mp3", "D:/Down/complete/bob/01.mp3"},
    {"single flag without the setting", "/dl", false, false, false, "bob", "A\\B", "f", 0, "", true,
     "/dl/downloading/bob/B/f", "/dl/complete/bob/B/f"},
    {"reserved characters", "/dl", false, false, false, "a:b", "x\\y", "what?.mp3", 0, "", false,
     "/dl/downloading/a_b/y/what_.mp3", "/dl/complete/a_b/y/what_.mp3"},
    {"empty remote folder", "/dl", false, false, false, "bob", "", "f", 3, "", false, "/dl/downloading/bob/f",
     "/dl/complete/bob/f"},
    {"slash separators", "/dl", false, false, false, "bob", "Shared/Music/Album", "f", 1, "", false,
     "/dl/downloading/bob/Music/Album/f", "/dl/complete/bob/Music/Album/f"},
    {"backslashes in the download folder", "D:\\Down", false, false, false, "bob", "A", "f", 0, "", false,
     "D:/Down/downloading/bob/A/f", "D:/Down/complete/bob/A/f"},
    {"level above the top", "/dl", false, false, false, "bob", "A\\B", "f", 99, "", false, "/dl/downloading/bob/A/B/f",
     "/dl/complete/bob/A/B/f"},
    {"negative level", "/dl", false, false, false, "bob", "A\\B", "f", -4, "", false, "/dl/downloading/bob/B/f",
     "/dl/complete/bob/B/f"},
    // Hostile names: each must stay one component below the download folder.
    {"user dot dot", "/dl", false, false, false, "..", "A", "f", 0, "", false, "/dl/downloading/_/A/f",
     "/dl/complete/_/A/f"},
    {"user with separators", "/dl", false, false, false, "../..\\x", "A", "f", 0, "", false,
     "/dl/downloading/.._.._x/A/f", "/dl/complete/.._.._x/A/f"},
    {"remote folder ends in dot dot", "/dl", true, true, false, "bob", "x\\..", "f", 0, "", false, "/dl/_/f",
     "/dl/_/f"},
    {"remote folder of dot dots", "/dl", true, true, false, "bob", "..\\..\\..", "f", 2, "", false, "/dl/_/_/_/f",
     "/dl/_/_/_/f"},
    {"remote folder of dots and blanks", "/dl", true, true, false, "bob", ". \\.", "f", 1, "", false, "/dl/_/_/f",
     "/dl/_/_/f"},
    {"file name climbing up", "/dl", true, true, false, "bob", "", "..\\..\\evil", 0, "", false, "/dl/.._.._evil",
     "/dl/.._.._evil"},
    {"file name dot dot", "/dl", true, true, false, "bob", "", "..", 0, "", false, "/dl/_", "/dl/_"},
    {"empty file name", "/dl", true, true, false, "bob", "", "", 0, "", false, "/dl/_", "/dl/_"},
    {"file name with a drive", "/dl", true, true, false, "bob", "", "C:\\Windows/x", 0, "", false, "/dl/C__Windows_x",
     "/dl/C__Windows_x"},
    {"file name with NUL", "/dl", true, true, false, "bob", "", Bytes("a\0b", 3), 0, "", false, "/dl/a_b", "/dl/a_b"},
    {"local subfolder climbing up", "/dl", true, true, false, "bob", "A", "f", 0, "../up", false, "/dl/.._up/f",
     "/dl/.._up/f"},
    {"absolute remote folder", "/dl", true, true, false, "bob", "/etc", "passwd", 0, "", false, "/dl/etc/passwd",
     "/dl/etc/passwd"},
};

TEST(DownloadPathsTest, FollowsTheLayoutAndKeepsEveryNameInsideTheDownloadFolder)
{
    for (const PathCase& c : kCases) {
        SCOPED_TRACE(c.what);
        DownloadPathSettings settings;
        settings.downloadFolder = QString::fromUtf8(c.downloadFolder);
        settings.dontSplitDownloads = c.dontSplit;
        settings.dontCreateUsernameFolders = c.noUserFolders;
        settings.dontCreateSubfoldersForSingleDownloads = c.noSingleSubfolders;
        DownloadPathInput input;
        input.user = QString::fromUtf8(c.user);
        input.remoteFolder = c.remoteFolder;
        input.fileName = c.fileName;
        input.subfolderSaveLevel = c.level;
        input.localSubfolder = QString::fromUtf8(c.localSubfolder);
        input.singleDownload = c.single;

        // The same input is resolved twice, once for each base folder.
        const QString incomplete = DownloadPaths::FilePath(settings, input, false);
        const QString complete = DownloadPaths::FilePath(settings, input, true);
        EXPECT_EQ(incomplete.toStdString(), c.incomplete);
        EXPECT_EQ(complete.toStdString(), c.complete);
        // Besides matching the expected string, each result must pass the containment check
        // against its own base folder, so a wrong expectation in a row still cannot let a path
        // out.
        EXPECT_TRUE(DownloadPaths::IsInsideFolder(DownloadPaths::BaseFolder(settings, false), incomplete));
        EXPECT_TRUE(DownloadPaths::IsInsideFolder(DownloadPaths::BaseFolder(settings, true), complete));
        // Folder returns the directory without a trailing slash: for /dl/downloading/bob/B/f it
        // must give /dl/downloading/bob/B, which plus a slash equals the path cut after its last
        // slash.
        EXPECT_EQ(DownloadPaths::Folder(settings, input, false) + "/",
                  incomplete.left(incomplete.lastIndexOf('/') + 1));
    }
}

TEST(DownloadPathsTest, ReservedCharactersOnlyAreReplaced)
{
    // Only the seven reserved characters : ? " < > | * become underscores; both slashes are left
    // alone, so separators in hostile names are dealt with by the path builder, as the table's
    // separator rows show.
    EXPECT_EQ(ReplaceReservedCharacters("a:b?c\"d<e>f|g*h/i\\j").toStdString(), "a_b_c_d_e_f_g_h/i\\j");
}

TEST(DownloadPathsTest, ContainmentCheckResolvesDotDot)
{
    // /dlx/a fails though its text starts with /dl, so the match goes by whole components;
    // /dl/a/../../b resolves to /b and is outside, /dl/a/../b stays inside, and an empty folder
    // contains nothing.
    const struct {
        const char* folder;
        const char* path;
        bool inside;
    } cases[] = {
        {"/dl", "/dl/a/b", true},     {"/dl", "/dl", true},     {"/dl/", "/dl/a", true},
        {"/dl", "/dl/../etc", false}, {"/dl", "/dlx/a", false}, {"/dl", "/dl/a/../../b", false},
        {"/dl", "/dl/a/../b", true},  {"", "/a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.path);
        EXPECT_EQ(DownloadPaths::IsInsideFolder(c.folder, c.path), c.inside);
    }
}

TEST(DownloadPathsTest, FreePathSkipsTakenNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("song.mp3");
    // With song.mp3 and song (1).mp3 both taken, the next free name is song (2).mp3; a name
    // without extension gets the counter at its end.
    for (const QString& name : {QString("song.mp3"), QString("song (1).mp3")}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(DownloadPaths::FreePathLike(path), dir.filePath("song (2).mp3"));
    EXPECT_EQ(DownloadPaths::FreePathLike(dir.filePath("noext")), dir.filePath("noext (1)"));
}

TEST(TransferRateMeterTest, ShortIntervalsNeverDivideByZero)
{
    // Started at 1000 ms: Average(1000) covers 0 ms, counted as 1 ms, so 5000 × 1000 / 1 = 5000000
    // bytes per second, and Average(1400) covers 400 ms, so 5000 × 1000 / 400 = 12500.
    TransferRateMeter meter(1000);
    meter.AddBytes(5000, 1000);
    EXPECT_EQ(meter.Rate(), 0);              // one sample
    EXPECT_EQ(meter.Average(1000), 5000000); // 0 ms counts as 1 ms
    EXPECT_EQ(meter.Average(1400), 12500);   // under a second
    meter.AddBytes(5000, 1600);
    EXPECT_EQ(meter.SampleCount(), 2);
    // Rate takes the bytes after the first sample over the time between samples: 5000 bytes in the
    // 600 ms from 1000 to 1600.
    EXPECT_EQ(meter.Rate(), 5000 * 1000 / 600);
    // Zero bytes in zero time yields 0 instead of a division by zero.
    EXPECT_EQ(TransferRateMeter::BytesPerSecond(0, 0), 0);
}

TEST(TransferRateMeterTest, RateLooksBackAboutFiveSeconds)
{
    TransferRateMeter meter(0);
    // One sample per second from 1 s to 12 s: six of 100000 bytes, then six of 1000.
    for (int i = 1; i <= 12; ++i)
        meter.AddBytes(i <= 6 ? 100000 : 1000, i * 1000);
    // Twelve samples went in but only ten are kept, and the heavy early seconds fall outside the
    // five-second window anyway.
    EXPECT_EQ(meter.SampleCount(), 10);
    // From the sample at 7 s (5 s back from 12 s): 5 x 1000 bytes in 5 s.
    EXPECT_EQ(meter.Rate(), 5000 * 1000 / 5000);
}

} // namespace
