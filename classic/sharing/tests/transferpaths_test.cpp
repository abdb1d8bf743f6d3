// Transfer file names: download targets built from hostile peer names stay
// in the save folder, a finished download never replaces a file, and an
// upload is only the real file inside a shared folder.
#include "classic/sharing/tests/sharingtestsupport.h"

#include "classic/core/paths.h"
#include "classic/sharing/transferpaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace sharingtest;

// Each case gives a relative folder, the peer's remote path and the expected local path. The
// remote name is its last backslash segment, and empty folder segments collapse ("a\\\\b\\" gives
// a\b). A "." or ".." folder segment, or a name that is empty or only "." or "..", refuses the
// pair. Slashes, colons and control characters become "_", and trailing dots and spaces are
// dropped.
TEST(TransferPaths, HostileNamesForDownloadTargets)
{
    // One row of the table; an empty local means BuildDownloadPaths must return false.
    struct Case {
        std::string relative;
        std::string remote;
        std::string local; // under "D:\dl"; empty: refused
    } cases[] = {
        {"Rock", "C:\\Music\\Rock\\song.mp3", "D:\\dl\\Rock\\song.mp3"},
        {"", "C:\\Music\\song.mp3", "D:\\dl\\song.mp3"},
        {"a\\\\b\\", "x\\s.mp3", "D:\\dl\\a\\b\\s.mp3"},
        {"..", "x\\s.mp3", ""},
        {"a\\..\\..\\etc", "x\\s.mp3", ""},
        {"a\\.\\b", "x\\s.mp3", ""},
        {"", "x\\..", ""},
        {"", "x\\.", ""},
        {"", "x\\", "D:\\dl\\x"},
        {"", "", ""},
        {"", "x\\../../.bashrc", "D:\\dl\\.._.._.bashrc"},
        {"../../etc", "x\\passwd", "D:\\dl\\.._.._etc\\passwd"},
        {"", "x\\setup.exe. ", "D:\\dl\\setup.exe"},
        {"", "x\\C:evil", "D:\\dl\\C_evil"},
        {"", std::string("x\\a\nb\x01.mp3"), "D:\\dl\\a_b_.mp3"},
        {"upload\\al/../ice", "f", "D:\\dl\\upload\\al_.._ice\\f"},
    };
    for (const Case &c : cases) {
        // Both outputs start as "unchanged", so the test can check that a refusal leaves them
        // untouched.
        std::string local = "unchanged", incomplete = "unchanged";
        const bool built = TransferPaths::BuildDownloadPaths("D:\\dl", c.relative, c.remote, local, incomplete);
        EXPECT_EQ(built, !c.local.empty()) << c.relative << " | " << c.remote;
        if (!built) {
            EXPECT_EQ(local, "unchanged");
            continue;
        }
        EXPECT_EQ(local, c.local) << c.relative << " | " << c.remote;
        // The incomplete file sits beside the final one with an "INCOMPLETE~" prefix:
        // D:\dl\Rock\song.mp3 gives D:\dl\Rock\INCOMPLETE~song.mp3.
        EXPECT_EQ(incomplete, GetParentFolder(local) + "\\INCOMPLETE~" + GetFileName(local));
        // The trailing backslash in the prefix makes a sibling such as D:\dl2\x fail, so this
        // passes only for paths strictly inside the save folder.
        EXPECT_TRUE(IsPathPrefix("D:\\dl\\", local));
    }
    std::string local, incomplete;
    // An empty save folder refuses even a folder and name that would otherwise pass.
    EXPECT_FALSE(TransferPaths::BuildDownloadPaths("", "a", "x\\s", local, incomplete));
}

// Reads a file's bytes by its native slash-separated path under tree.Native(), unlike the
// backslash form that tree.Path hands to the code under test.
std::string PathContents(const std::string &native)
{
    std::ifstream in(native, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TransferPaths, MoveIntoPlaceNeverReplacesAFile)
{
    TempTree tree;
    tree.File("dl/song.mp3", "the user's own file");
    tree.File("dl/song (1).mp3", "another");
    tree.File("dl/INCOMPLETE~song.mp3", "downloaded");
    std::string placed;
    // song.mp3 and song (1).mp3 are both taken, so numbering goes on to (2) and neither existing
    // file is written.
    ASSERT_TRUE(TransferPaths::MoveIntoPlace(tree.Path("dl/INCOMPLETE~song.mp3"), tree.Path("dl/song.mp3"), placed));
    EXPECT_EQ(placed, tree.Path("dl/song (2).mp3"));
    EXPECT_EQ(PathContents(tree.Native() + "/dl/song (2).mp3"), "downloaded");
    EXPECT_EQ(PathContents(tree.Native() + "/dl/song.mp3"), "the user's own file");
    // The move consumes the incomplete file; it does not leave a copy behind.
    EXPECT_FALSE(FileExists(tree.Path("dl/INCOMPLETE~song.mp3")));

    tree.File("dl/INCOMPLETE~new", "n");
    ASSERT_TRUE(TransferPaths::MoveIntoPlace(tree.Path("dl/INCOMPLETE~new"), tree.Path("dl/new"), placed));
    // When the final name is free it is used unchanged, with no number added.
    EXPECT_EQ(placed, tree.Path("dl/new"));

    // A vanished incomplete file fails at once instead of retrying forever.
    EXPECT_FALSE(TransferPaths::MoveIntoPlace(tree.Path("dl/INCOMPLETE~gone"), tree.Path("dl/gone"), placed));
}

TEST(TransferPaths, UploadsOnlyRealFilesInsideTheShares)
{
    TempTree tree;
    tree.File("share/music/a.mp3");
    tree.File("share/top.mp3");
    tree.File("share/.hidden/b.mp3");
    tree.File("share/music/.c.mp3");
    tree.File("secret/password.cfg");
    tree.File("data/queue2.cfg");
    tree.Folder("share/sub");
    // These four links cover a file and a folder leading out of the share to secret, a folder into
    // the forbidden data folder, and a link to a file inside the share. The ASSERTs stop the test
    // if links cannot be made.
    ASSERT_EQ(
        symlink((tree.Native() + "/secret/password.cfg").c_str(), (tree.Native() + "/share/music/link.mp3").c_str()),
        0);
    ASSERT_EQ(symlink((tree.Native() + "/secret").c_str(), (tree.Native() + "/share/linkdir").c_str()), 0);
    ASSERT_EQ(symlink((tree.Native() + "/data").c_str(), (tree.Native() + "/share/datalink").c_str()), 0);
    ASSERT_EQ(symlink((tree.Native() + "/share/music/a.mp3").c_str(), (tree.Native() + "/share/sub/alias.mp3").c_str()),
              0);
    // data is forbidden, so it is refused even when a case names it as its own root.
    const std::vector<std::string> forbidden = {tree.Path("data")};
    // The fields are the requested client path and the share root, plus the folder expected
    // between the root and the real file ("" for a file directly in the root).
    struct Case {
        std::string requested;
        std::string root;
        const char *holding; // the folder below the root; null: refused
    } cases[] = {
        {tree.Path("share\\music\\a.mp3"), tree.Path("share"), "music"},
        {tree.Path("share\\sub\\alias.mp3"), tree.Path("share"), "music"}, // a link to a shared file
        {tree.Path("share\\sub\\..\\music\\a.mp3"), tree.Path("share"), "music"},
        {tree.Path("share\\music/../sub/alias.mp3"), tree.Path("share"), "music"},
        {tree.Path("share\\top.mp3"), tree.Path("share"), ""},
        {tree.Path("share\\music\\a.mp3"), tree.Path("share\\music"), ""},
        {tree.Path("share\\music\\a.mp3"), tree.Path("secret"), nullptr}, // inside another root only
        {tree.Path("share\\music\\link.mp3"), tree.Path("share"), nullptr},
        {tree.Path("share\\linkdir\\password.cfg"), tree.Path("share"), nullptr},
        {tree.Path("share\\music\\..\\..\\secret\\password.cfg"), tree.Path("share"), nullptr},
        {tree.Path("share\\music/../../secret/password.cfg"), tree.Path("share"), nullptr},
        {tree.Path("share\\.hidden\\b.mp3"), tree.Path("share"), nullptr},
        {tree.Path("share\\music\\.c.mp3"), tree.Path("share"), nullptr},
        {tree.Path("share\\datalink\\queue2.cfg"), tree.Path("share"), nullptr},
        {tree.Path("data\\queue2.cfg"), tree.Path("data"), nullptr},
        {tree.Path("share\\music"), tree.Path("share"), nullptr},
        {tree.Path("share\\music\\missing.mp3"), tree.Path("share"), nullptr},
        {tree.Path("secret\\password.cfg"), tree.Path("share"), nullptr},
    };
    for (const Case &c : cases) {
        // "unset" shows whether ResolveUpload wrote the holding folder at all.
        std::string holding = "unset";
        // A non-empty return is the real path. Links resolve to their target, so sub\alias.mp3
        // reports "music", while link.mp3 leaves the share and is refused. Dot-named entries,
        // folders and missing files are refused too.
        const std::string real = TransferPaths::ResolveUpload(c.requested, c.root, forbidden, &holding);
        EXPECT_EQ(!real.empty(), c.holding != nullptr) << c.requested << " in " << c.root;
        // The holding folder is compared only when the upload was accepted.
        if (c.holding && !real.empty()) {
            EXPECT_EQ(holding, c.holding) << c.requested;
        }
    }
}

} // namespace
