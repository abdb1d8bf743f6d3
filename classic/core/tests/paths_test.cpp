/*
 * Tests path helpers that treat only the backslash as a separator, the folder tree built from a
 * sorted set of folder paths, the generic Tree's links, search and stream format, and file and
 * folder functions. Describe and TreeOf flatten a tree into "parent>child" lines so that whole
 * trees compare as string vectors. BuildFolderTree is checked both for shape and for how many
 * comparisons it makes on very deep paths. FileFixture creates a scratch directory and gives its
 * path in backslash form, which is the form the File functions take.
 */
#include "classic/core/file.h"
#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/paths.h"
#include "classic/core/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Points at a string-to-string helper. name exists only to label failure messages.
struct PathCase {
    std::string (*function)(std::string);
    const char *name;
    std::string input;
    std::string expected;
};

TEST(PathsTest, StringHelpersOnBackslashPaths)
{
    // The expectations show NormalizePath lowercasing, collapsing doubled backslashes and dropping
    // a trailing one. GetExtension lowercases and takes whatever follows the last '.', even across
    // a backslash. ReversePathComponents joins the non-empty components with '/' in reverse order.
    const std::vector<PathCase> cases = {
        {NormalizePath, "NormalizePath", "C:\\\\Music\\\\", "c:\\music"},
        {NormalizePath, "NormalizePath", "", ""},
        {NormalizePath, "NormalizePath", "\\\\Server\\Share\\", "\\server\\share"},
        {NormalizePath, "NormalizePath", "a/B", "a/b"}, // '/' is no separator
        {GetFileName, "GetFileName", "c:\\a\\Song.mp3", "Song.mp3"},
        {GetFileName, "GetFileName", "c:\\a\\b\\", "b"},
        {GetFileName, "GetFileName", "plain", "plain"},
        {GetFileName, "GetFileName", "", ""},
        {GetFileName, "GetFileName", "\\\\", ""},
        {GetParentFolder, "GetParentFolder", "c:\\a\\b", "c:\\a"},
        {GetParentFolder, "GetParentFolder", "c:\\a\\b\\", "c:\\a"},
        {GetParentFolder, "GetParentFolder", "c:", "c:"},
        {GetParentFolder, "GetParentFolder", "\\\\", ""},
        {GetParentOfFolder, "GetParentOfFolder", "c:\\a\\b\\\\\\", "c:\\a"},
        {GetParentOfFolder, "GetParentOfFolder", "\\\\\\", ""},
        {GetExtension, "GetExtension", "Song.MP3", "mp3"},
        {GetExtension, "GetExtension", "README", ""},
        {GetExtension, "GetExtension", "c:\\my.dir\\file", "dir\\file"},
        {ReversePathComponents, "ReversePathComponents", "c:\\a\\b", "b/a/c:"},
        {ReversePathComponents, "ReversePathComponents", "c:\\a\\b\\\\", "b/a/c:"},
        {ReversePathComponents, "ReversePathComponents", "\\\\host\\share", "share/host"},
        {ReversePathComponents, "ReversePathComponents", "", ""},
    };
    for (const PathCase &c : cases)
        EXPECT_EQ(c.function(c.input), c.expected) << c.name << "(" << c.input << ")";
}

TEST(PathsTest, IsPathPrefixIgnoresCaseAndIsAPlainStringTest)
{
    struct Case {
        const char *prefix;
        const char *path;
        bool expected;
    };
    // The cases show a case-insensitive string prefix test: "c:\music" matches "c:\musicbox\x", an
    // empty prefix matches everything, and a trailing backslash on the prefix does not prevent a
    // match.
    for (Case c :
         {Case{"C:\\Music", "c:\\music\\rock", true}, Case{"c:\\music\\rock", "c:\\music", false},
          Case{"c:\\music", "c:\\musicbox\\x", true}, Case{"", "c:\\x", true}, Case{"c:\\music\\", "C:\\MUSIC", true}})
        EXPECT_EQ(IsPathPrefix(c.prefix, c.path), c.expected) << c.prefix << " / " << c.path;
}

// Flattens a tree as "parent>child" lines in visiting order.
void Describe(const Tree<std::string>::Node *node, std::vector<std::string> &out)
{
    // Walks the tree in pre-order by recursion. The root is recognized by its null parent and
    // printed as "root".
    for (const auto *child : node->children) {
        out.push_back((node->parent ? node->value : std::string("root")) + ">" + child->value);
        Describe(child, out);
    }
}

// Compare lets the same helper take case-insensitive sets.
template <class Compare = std::less<std::string>>
std::vector<std::string> TreeOf(const std::set<std::string, Compare> &folders)
{
    Tree<std::string> tree;
    BuildFolderTree(folders, tree);
    std::vector<std::string> out;
    Describe(tree.GetRoot(), out);
    return out;
}

TEST(PathsTest, BuildFolderTreeNestsEachFolderUnderItsNearestListedAncestor)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(TreeOf<>({"c:\\a", "c:\\a\\b", "c:\\a\\b\\c", "c:\\a\\d", "d:\\x"}),
              (V{"root>c:\\a", "c:\\a>c:\\a\\b", "c:\\a\\b>c:\\a\\b\\c", "c:\\a>c:\\a\\d", "root>d:\\x"}));
    EXPECT_EQ(TreeOf<>({"c:", "d:"}), (V{"root>c:", "root>d:"}));
    // A folder that merely contains another's name is not its child.
    EXPECT_EQ(TreeOf<>({"music", "other\\music\\jazz"}), (V{"root>music", "root>other\\music\\jazz"}));
    // Names with characters that sort before the backslash come between a
    // folder and its children.
    EXPECT_EQ(TreeOf<>({"a", "a.x", "a\\b"}), (V{"root>a", "a>a\\b", "root>a.x"}));
    // Case-insensitive sets find their parents case-insensitively.
    EXPECT_EQ((TreeOf<CaseInsensitiveLess>({"C:\\Music", "c:\\music\\Rock"})),
              (V{"root>C:\\Music", "C:\\Music>c:\\music\\Rock"}));
}

// Counts the comparisons a folder tree makes (case-insensitive, as the
// upload browser's set is ordered).
struct CountingLess {
    // The counter lives behind a pointer because the set keeps its own copy of the comparator, and
    // all copies must share one count.
    bool operator()(const std::string &a, const std::string &b) const
    {
        ++*calls;
        return CaseInsensitiveLess()(a, b);
    }
    long *calls;
};

// A peer's list may name folders thousands of levels deep: finding each
// one's parent may not compare every prefix of it.
TEST(PathsTest, BuildFolderTreeFindsParentsOfDeepFoldersWithoutTryingEveryPrefix)
{
    // Path components alternate between "\a" and "\B", so only a case-insensitive comparison sees
    // them consistently. Folders are listed at levels 1, 5000, 10000, 15000 and 20000, each with
    // an unlisted "\x\y" child. That gives 10 set entries and a bound of 40 comparisons, while the
    // deepest path is 60002 characters long.
    const int kDepth = 20000;
    long calls = 0;
    std::set<std::string, CountingLess> folders(CountingLess{&calls});
    std::string path = "c:";
    std::vector<std::string> listed;
    for (int level = 1; level <= kDepth; ++level) {
        path += level % 2 ? "\\a" : "\\B";
        if (level % 5000 == 0 || level == 1)
            listed.push_back(path);
    }
    for (const std::string &folder : listed) {
        folders.insert(folder);
        folders.insert(folder + "\\x\\y"); // a parent that is not listed
    }
    // Reset so that the comparisons made by the inserts above are not counted.
    calls = 0;
    Tree<std::string> tree;
    BuildFolderTree(folders, tree);
    EXPECT_LE(calls, long(4 * folders.size()));

    // Each listed folder hangs under the one listed above it.
    std::vector<std::string> described;
    Describe(tree.GetRoot(), described);
    std::vector<std::string> expected;
    for (size_t i = 0; i < listed.size(); ++i) {
        expected.push_back((i == 0 ? std::string("root") : listed[i - 1]) + ">" + listed[i]);
        expected.push_back(listed[i] + ">" + listed[i] + "\\x\\y");
    }
    // Both lists are sorted so the check covers the pairs but not the visiting order.
    std::sort(described.begin(), described.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(described, expected);
}

TEST(PathsTest, TreeNodesKnowTheirSiblingsAndPlace)
{
    Tree<std::string> tree;
    auto *root = tree.GetRoot();
    auto *a = tree.AddChild(root, "a");
    auto *b = tree.AddChild(root, "b");
    auto *c = tree.AddChild(root, "c");
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(c->previous, b);
    EXPECT_EQ(b->parent, root);
    // position dereferences to the node itself, i.e. it locates the node inside its parent's child
    // list.
    EXPECT_EQ(*b->position, b);
    EXPECT_EQ(a->previous, nullptr);
    EXPECT_EQ(c->next, nullptr);
}

std::string Bytes(const MemStream &stream)
{
    // Copies the stream's bytes into a string so two streams can be compared with EXPECT_EQ.
    return std::string(reinterpret_cast<const char *>(stream.GetData()), stream.GetSize());
}

// music { rock { live }, jazz }, video
void FillSample(Tree<std::string> &tree)
{
    auto *music = tree.AddChild(tree.GetRoot(), "music");
    auto *rock = tree.AddChild(music, "rock");
    tree.AddChild(rock, "live");
    tree.AddChild(music, "jazz");
    tree.AddChild(tree.GetRoot(), "video");
}

TEST(PathsTest, TreeFindsTheFirstNodeInDepthFirstOrder)
{
    Tree<std::string> tree;
    FillSample(tree);
    // A second "live" after the first in pre-order: the first one is found.
    auto *video = tree.Find("video");
    ASSERT_NE(video, nullptr);
    // Puts a second "live" under "video", which comes after rock's "live" in pre-order. Find must
    // return the one under "rock".
    tree.AddChild(video, "live");
    struct Case {
        const char *value;
        const char *parent; // nullptr: not found
    };
    // Find matches whole values and is case-sensitive, so "Music", "mus" and "" are not found.
    for (Case c : {Case{"music", ""}, Case{"live", "rock"}, Case{"jazz", "music"}, Case{"video", ""},
                   Case{"Music", nullptr}, Case{"", nullptr}, Case{"mus", nullptr}}) {
        auto *found = tree.Find(c.value);
        if (!c.parent) {
            EXPECT_EQ(found, nullptr) << c.value;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.value;
        EXPECT_EQ(found->value, c.value);
        EXPECT_EQ(found->parent->value, c.parent) << c.value;
    }
}

TEST(PathsTest, TreeWritesCountsAndValuesDepthFirstAndReadsThemBack)
{
    Tree<std::string> tree;
    FillSample(tree);
    MemStream out;
    // The stream holds the root's child count, then each node in pre-order as its value followed
    // by its child count: 2, music 2, rock 1, live 0, jazz 0, video 0.
    ASSERT_TRUE(tree.WriteTo(out));
    // root: 2 children; "music" 2; "rock" 1; "live" 0; "jazz" 0; "video" 0.
    MemStream expected;
    auto put = [&](const char *value, uint32_t children) {
        expected << std::string(value);
        WriteValue(expected, children);
    };
    WriteValue(expected, uint32_t(2));
    put("music", 2);
    put("rock", 1);
    put("live", 0);
    put("jazz", 0);
    put("video", 0);
    EXPECT_EQ(Bytes(out), Bytes(expected));

    Tree<std::string> back;
    // The "old" node must be gone after reading, which shows that ReadFrom replaces the tree's
    // contents.
    back.AddChild(back.GetRoot(), "old"); // reading replaces what was there
    ASSERT_TRUE(back.ReadFrom(out));
    std::vector<std::string> a, b;
    Describe(tree.GetRoot(), a);
    Describe(back.GetRoot(), b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(back.Find("old"), nullptr);
    EXPECT_EQ(back.Find("live")->parent, back.Find("rock"));
}

TEST(PathsTest, TreeReadFailsAtTheFirstBadReadKeepingWhatCameBefore)
{
    // A count promising more children than the stream holds, a value over
    // the string limit, and a value cut at its first NUL byte.
    MemStream shortStream;
    // The root promises the largest count of children but holds only "a". The read fails, yet "a"
    // is kept in the tree.
    WriteValue(shortStream, uint32_t(0xFFFFFFFF));
    shortStream << std::string("a");
    WriteValue(shortStream, uint32_t(0));
    Tree<std::string> tree;
    EXPECT_FALSE(tree.ReadFrom(shortStream));
    ASSERT_NE(tree.Find("a"), nullptr);

    MemStream tooLong;
    WriteValue(tooLong, uint32_t(1));
    // One child whose value is one byte over kMaxStreamLength. The read fails and leaves the root
    // with no children, so the "a" from the previous read is gone too.
    WriteValue(tooLong, uint32_t(kMaxStreamLength + 1));
    tooLong.Write(std::string(kMaxStreamLength + 1, 'x').data(), kMaxStreamLength + 1);
    WriteValue(tooLong, uint32_t(0));
    EXPECT_FALSE(tree.ReadFrom(tooLong));
    EXPECT_TRUE(tree.GetRoot()->children.empty());

    MemStream withNul;
    WriteValue(withNul, uint32_t(1));
    // Writes the 5 bytes "ab\0cd". The read succeeds, and the node is then found by the value
    // "ab".
    withNul << std::string("ab\0cd", 5);
    WriteValue(withNul, uint32_t(0));
    ASSERT_TRUE(tree.ReadFrom(withNul));
    EXPECT_NE(tree.Find("ab"), nullptr);
}

TEST(PathsTest, TreeOfAPeersDepthIsWalkedWithoutRecursion)
{
    // A chain of 200000 single-child nodes. The search for a missing value visits every node, and
    // writing the tree again must reproduce the input byte for byte.
    const int kDepth = 200000;
    MemStream deep;
    WriteValue(deep, uint32_t(1));
    for (int level = 0; level < kDepth; ++level) {
        deep << std::string("d");
        WriteValue(deep, uint32_t(level + 1 < kDepth ? 1 : 0));
    }
    Tree<std::string> tree;
    ASSERT_TRUE(tree.ReadFrom(deep));
    EXPECT_EQ(tree.Find("e"), nullptr);
    MemStream again;
    ASSERT_TRUE(tree.WriteTo(again));
    EXPECT_EQ(Bytes(again), Bytes(deep));
}

// A scratch folder for the file-system cases, addressed the way the program
// addresses files: with backslashes.
struct FileFixture : ::testing::Test {
    std::string native;
    // Same path as native with every '/' replaced by '\'.
    std::string folder; // backslash form

    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in the array itself, which is why a writable array is used.
        char pattern[] = "/tmp/varn-paths-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        native = pattern;
        folder = native;
        for (char &ch : folder)
            if (ch == '/')
                ch = '\\';
    }
    void TearDown() override { std::system(("rm -rf '" + native + "'").c_str()); }
    void WriteNative(const std::string &name, const std::string &bytes)
    {
        std::ofstream(native + "/" + name, std::ios::binary) << bytes;
    }
};

TEST_F(FileFixture, ReadsNeverPassTheEnd)
{
    WriteNative("Ten.bin", "0123456789");
    File file;
    // With arguments (true, false) an existing file opens for reading. The name must keep its
    // case, as the lowercased open below fails.
    ASSERT_TRUE(file.Open(folder + "\\Ten.bin", true, false)); // names keep their case
    char out[8];
    ASSERT_TRUE(file.Read(out, 6));
    // A read of 5 bytes with only 4 left fails but leaves the file open and its position
    // unchanged. The next read of 4 therefore returns "6789" and ends at position 10.
    EXPECT_FALSE(file.Read(out, 5));
    EXPECT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.Read(out, 4));
    EXPECT_EQ(std::string(out, 4), "6789");
    EXPECT_EQ(file.GetPosition(), 10u);

    File lowered;
    EXPECT_FALSE(lowered.Open(folder + "\\ten.bin", true, false));
    File neither;
    // The same existing file does not open when the second argument is false.
    EXPECT_FALSE(neither.Open(folder + "\\Ten.bin", false, false));
    File missing;
    EXPECT_FALSE(missing.Open(folder + "\\none", true, false));
}

TEST_F(FileFixture, OpenForWritingAppendsAndCreateEmpties)
{
    WriteNative("log", "abc");
    {
        File file;
        // With arguments (true, true) the file opens at its end, position 3, so the write appends
        // and the file ends as "abcde".
        ASSERT_TRUE(file.Open(folder + "\\log", true, true));
        EXPECT_EQ(file.GetPosition(), 3u);
        ASSERT_TRUE(file.Write("de", 2));
        EXPECT_EQ(file.GetSize(), 5u);
    }
    std::ifstream in(native + "/log", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abcde");

    File created;
    // Create empties the existing file, so its size is 0.
    ASSERT_TRUE(created.Create(folder + "\\log", true));
    EXPECT_EQ(created.GetSize(), 0u);
    ASSERT_TRUE(created.Write("z", 1));
    created.Close();
    EXPECT_TRUE(FileExists(folder + "\\log"));
    // FileExists is true for a folder as well as for a file.
    EXPECT_TRUE(FileExists(folder));
    EXPECT_FALSE(FileExists(folder + "\\nothing"));

    File secret;
    ASSERT_TRUE(secret.Create(folder + "\\secret", true, true));
    struct stat st;
    ASSERT_EQ(stat((native + "/secret").c_str(), &st), 0);
    // With its third argument true, Create leaves only the owner's read and write permission bits
    // set.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileFixture, CreateFolderPathMakesMissingParents)
{
    // Creates every missing level. Asking again for an existing path still returns true.
    EXPECT_TRUE(CreateFolderPath(folder + "\\a\\b\\c"));
    struct stat st;
    ASSERT_EQ(stat((native + "/a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(CreateFolderPath(folder + "\\a\\b")); // already there

    WriteNative("plainfile", "x");
    // Fails when a component of the path is an existing plain file.
    EXPECT_FALSE(CreateFolderPath(folder + "\\plainfile\\sub\\deeper"));
}

} // namespace
