/*
 * Tests the file helpers, which take backslash-separated paths and turn them into native slash
 * paths before they touch the file system. A fixture makes a fresh temporary folder for each test
 * and removes it afterwards with rm -rf. The main test takes one file through creation, rename,
 * stat, seek and removal, naming it with backslashes at every step. It also checks the error codes
 * MakeFolder returns, such as EEXIST and ENOENT.
 */
#include "classic/platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

TEST(PlatformFiles, BackslashPathsBecomeNative)
{
    struct Case {
        const char *path;
        const char *native;
    };
    const Case cases[] = {
        {"", ""},
        {"/home/u/.config/varn\\login.cfg", "/home/u/.config/varn/login.cfg"},
        {"dir\\sub\\file.txt", "dir/sub/file.txt"},
        {"plain.cfg", "plain.cfg"},
        {"Mixed\\Case\\NAME", "Mixed/Case/NAME"}, // case kept: the file system minds it
    };
    for (const Case &c : cases)
        EXPECT_EQ(plat::ToNativePath(c.path), c.native) << c.path;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so pattern must be a writable array;
        // afterwards it holds the created folder's name.
        char pattern[] = "/tmp/platform-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string m_dir;
};

TEST_F(FilesTest, FolderFileRenameAndRemoveThroughBackslashPaths)
{
    const std::string folder = m_dir + "\\sub";
    EXPECT_EQ(plat::MakeFolder(folder), 0);
    EXPECT_EQ(plat::MakeFolder(folder), EEXIST);
    // MakeFolder creates only the last component, so a missing parent gives ENOENT rather than a
    // chain of folders.
    EXPECT_EQ(plat::MakeFolder(m_dir + "\\missing\\deeper"), ENOENT);
    plat::FileStatus status;
    ASSERT_TRUE(plat::StatPath(folder, &status));
    EXPECT_TRUE(status.isFolder);

    const std::string temp = folder + "\\K~~~";
    std::FILE *file = plat::OpenFile(temp, "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fwrite("0123456789", 1, 10, file), 10u);
    std::fclose(file);

    const std::string final = folder + "\\K.cfg";
    ASSERT_TRUE(plat::RenameFile(temp, final));
    // After the rename the old name no longer exists; StatPath without an out-parameter serves as
    // a plain existence check.
    EXPECT_FALSE(plat::StatPath(temp));
    ASSERT_TRUE(plat::StatPath(final, &status));
    EXPECT_FALSE(status.isFolder);
    EXPECT_EQ(status.size, 10u);
    EXPECT_TRUE(plat::StatPath(m_dir + "/sub/K.cfg")); // the same file, natively named

    file = plat::OpenFile(final, "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(plat::SeekFileEnd(file));
    EXPECT_EQ(plat::TellFile(file), 10);
    ASSERT_TRUE(plat::SeekFile(file, 4));
    char c = 0;
    EXPECT_EQ(std::fread(&c, 1, 1, file), 1u);
    EXPECT_EQ(c, '4');
    EXPECT_GE(plat::FileDescriptor(file), 0);
    std::fclose(file);

    EXPECT_TRUE(plat::RemoveFile(final));
    EXPECT_FALSE(plat::StatPath(final));
    EXPECT_FALSE(plat::RemoveFile(final));
}

TEST(PlatformFiles, CaseInsensitiveComparison)
{
    EXPECT_EQ(plat::CompareNoCase("Music", "mUSIC"), 0);
    EXPECT_LT(plat::CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(plat::CompareNoCase("b", "A"), 0);
}

} // namespace
