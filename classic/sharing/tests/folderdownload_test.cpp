// Folder download: which files of a received folder listing are fetched and
// where they go, with peer-chosen paths that try to leave the save folder.
#include "classic/sharing/folderdownload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Plan(const std::string &requested, const std::vector<std::string> &folders)
{
    FolderListing listing;
    for (const std::string &folder : folders)
        listing[folder].insert(FileInfo("Track.mp3", 1));
    std::vector<std::string> out;
    for (const FolderDownloadItem &item : PlanFolderDownload(requested, listing))
        out.push_back(item.relativeFolder + " <- " + item.remotePath);
    return out;
}

// Each case plans against a listing built by Plan. The kept items name the requested folder by its
// last component, so "d:\\music\\rock" becomes "rock", and a subfolder keeps its tail, as in
// "rock\\live". Only whole components match, and they must match in letter case. Folders whose
// tail climbs out with ".." or ".", holds "/" or a drive, or ends in a dot plan nothing.
TEST(FolderDownloadTest, RecreatesTheFolderUnderItsOwnName)
{
    struct Case {
        const char *label;
        std::string requested;
        std::vector<std::string> folders;
        std::vector<std::string> planned;
    };
    const Case cases[] = {
        {"folder and subfolder",
         "d:\\music\\rock",
         {"d:\\music\\rock", "d:\\music\\rock\\live"},
         {"rock <- d:\\music\\rock\\track.mp3", "rock\\live <- d:\\music\\rock\\live\\track.mp3"}},
        {"name absent", "d:\\music\\jazz", {"d:\\music\\rock"}, {}},
        {"letter case differs", "d:\\music\\Rock", {"d:\\music\\rock"}, {}},
        {"a sibling that only begins with the name", "d:\\music\\rock", {"d:\\music\\rock2"}, {}},
        {"the name inside a longer component", "d:\\music\\rock", {"d:\\hardrock\\x"}, {}},
        {"climbing out of the save folder", "x\\rock", {"x\\rock\\..\\..\\..\\startup", "x\\rock\\.\\a"}, {}},
        {"native separators and drives", "x\\rock", {"x\\rock\\a/../../b", "x\\rock\\c:evil", "x\\rock\\trail."}, {}},
        {"a trailing backslash", "x\\rock\\", {"x\\rock\\"}, {"rock <- x\\rock\\track.mp3"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Plan(c.requested, c.folders), c.planned) << c.label;

    // A file named ".." inside an accepted folder is dropped by itself, while its sibling ok.mp3
    // in the same folder is still planned.
    FolderListing listing;
    listing["x\\rock"].insert(FileInfo("..", 1));
    listing["x\\rock"].insert(FileInfo("ok.mp3", 1));
    const auto items = PlanFolderDownload("x\\rock", listing);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].remotePath, "x\\rock\\ok.mp3");
}

TEST(FolderDownloadTest, SafeRelativePaths)
{
    struct Case {
        std::string path;
        bool safe;
    };
    // Rejected: empty paths, "." or ".." components, an empty component from a doubled backslash,
    // forward slashes, a drive colon, control bytes (NUL included, hence the three-byte string),
    // and a name ending in a dot or a space.
    const Case cases[] = {
        {"rock", true},
        {"rock\\live 1999", true},
        {"caf\xc3\xa9", true},
        {"", false},
        {"..", false},
        {"a\\..\\b", false},
        {".", false},
        {"a\\\\b", false},
        {"a/b", false},
        {"c:", false},
        {std::string("a\0b", 3), false},
        {"a\x01", false},
        {"dots...", false},
        {"blank ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << c.path;
}

} // namespace
