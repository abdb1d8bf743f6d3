// Path, text and number helpers.
#include "qtclient/store/helpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One table row: the helper under test, its name for the failure message, the input path and the
// expected result.
struct PathCase {
    std::string (*helper)(const std::string&);
    const char* helperName;
    std::string path;
    std::string expected;
};

// Parameterised so each PathCase row runs and reports as a test of its own.
class PathHelperTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathHelperTest, SplitsAtEitherSeparator)
{
    const PathCase& c = GetParam();
    // The helper name and input are streamed after the check so a failure says which call broke.
    EXPECT_EQ(c.helper(c.path), c.expected) << c.helperName << "(" << c.path << ")";
}

// The rows pin down separator handling: '/' and '\\' both count, and one path may mix them.
// FolderPart drops trailing separators and then the last component, so "a/b/" and "a//" give "a".
// A separator-free name comes back whole, and "/" gives "". NamePart gives the last non-empty
// component ("a/b/" → "b"). ParentFolder keeps the input's own separators ("C:\\music\\a.mp3" →
// "C:\\music"). FileExtensionLower gives the text after the last dot, lowered, and "" when no dot
// or nothing follows it. In the last row only the ASCII letters change case.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathHelperTest,
    ::testing::Values(PathCase{FolderPart, "FolderPart", "", ""}, PathCase{FolderPart, "FolderPart", "a/b/", "a"},
                      PathCase{FolderPart, "FolderPart", "a/b", "a"},
                      PathCase{FolderPart, "FolderPart", "name", "name"}, PathCase{FolderPart, "FolderPart", "/", ""},
                      PathCase{FolderPart, "FolderPart", "a\\b\\c", "a\\b"},
                      PathCase{FolderPart, "FolderPart", "a/b\\", "a"}, PathCase{FolderPart, "FolderPart", "a//", "a"},
                      PathCase{NamePart, "NamePart", "", ""}, PathCase{NamePart, "NamePart", "a\\b\\c.mp3", "c.mp3"},
                      PathCase{NamePart, "NamePart", "a/b/", "b"}, PathCase{NamePart, "NamePart", "name", "name"},
                      PathCase{NamePart, "NamePart", "/", ""}, PathCase{NamePart, "NamePart", "x/y\\z", "z"},
                      PathCase{ParentFolder, "ParentFolder", "", ""},
                      PathCase{ParentFolder, "ParentFolder", "C:\\music\\\\", "C:"},
                      PathCase{ParentFolder, "ParentFolder", "\\\\\\", ""},
                      PathCase{ParentFolder, "ParentFolder", "C:\\music\\a.mp3", "C:\\music"},
                      PathCase{ParentFolder, "ParentFolder", "a/b//", "a/b"},
                      PathCase{FileExtensionLower, "FileExtensionLower", "Song.MP3", "mp3"},
                      PathCase{FileExtensionLower, "FileExtensionLower", "archive.tar.GZ", "gz"},
                      PathCase{FileExtensionLower, "FileExtensionLower", "README", ""},
                      PathCase{FileExtensionLower, "FileExtensionLower", "trailing.", ""},
                      PathCase{FileExtensionLower, "FileExtensionLower",
                               "\xC3\x89.\xC3\x89"
                               "Ab",
                               "\xC3\x89"
                               "ab"}));

// Components come back in reverse order, joined with '/' whatever separators the input used. Empty
// components from leading, doubled or trailing separators are dropped, so "/a//b/" → "b/a" and
// "///" → "".
TEST(LeafFirstPathTest, ComponentsFromLastToFirst)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    for (const Case& c :
         {Case{"a/b\\c", "c/b/a"}, Case{"/a//b/", "b/a"}, Case{"///", ""}, Case{"", ""}, Case{"name", "name"}}) {
        EXPECT_EQ(LeafFirstPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
    }
}

// Scanning resumes after each inserted replacement, so "aaa" with "a"→"aa" ends at six a's instead
// of looping. Replaced text is not rescanned either: "aaaa" with "aa"→"a" gives "aa", not "a". An
// empty search string leaves the text as it is.
TEST(ReplaceAllTest, InsertedTextIsNotSearchedAgain)
{
    struct Case {
        std::string text, search, replacement, expected;
    };
    for (const Case& c : {Case{"a/b/c", "/", "\\", "a\\b\\c"}, Case{"aaa", "a", "aa", "aaaaaa"},
                          Case{"abab", "ab", "", ""}, Case{"xyz", "q", "r", "xyz"}, Case{"", "a", "b", ""},
                          Case{"aaaa", "aa", "a", "aa"}, Case{"keep", "", "x", "keep"}}) {
        EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement), c.expected) << c.text << " / " << c.search;
    }
}

TEST(ToLowerMoveTest, LowersAsciiOnly)
{
    // Only ASCII letters are lowered; digits, spaces and the multi-byte sequence pass through byte
    // for byte.
    EXPECT_EQ(ToLowerMove("MiXeD 123 \xC3\x89"), "mixed 123 \xC3\x89");
}

// &, < and > each become their entity, including the '&' of text that already looks like one
// ("&lt;" → "&amp;lt;"). Then each pair of spaces becomes " &nbsp;", and an odd space is kept: "
// " → " &nbsp; ", "    " → " &nbsp; &nbsp;".
TEST(EscapeHtmlTest, EntitiesThenSpacePairs)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    for (const Case& c :
         {Case{"a<b> & c", "a&lt;b&gt; &amp; c"}, Case{"   ", " &nbsp; "}, Case{"    ", " &nbsp; &nbsp;"},
          Case{"&lt;", "&amp;lt;"}, Case{"", ""}, Case{"a  b", "a &nbsp;b"}}) {
        EXPECT_EQ(EscapeHtml(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(LinkifyUrlsTest, WrapsWebAddressesOnly)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    for (const Case& c : {
             Case{"see http://example.org/a?b=1.",
                  "see <a href=\"http://example.org/a?b=1\">http://example.org/a?b=1</a>."},
             Case{"https://x.y/z, and more", "<a href=\"https://x.y/z\">https://x.y/z</a>, and more"},
             Case{"ftp://example.org/file", "ftp://example.org/file"},
             Case{"a http://one.example b https://two.example",
                  "a <a href=\"http://one.example\">http://one.example</a> b "
                  "<a href=\"https://two.example\">https://two.example</a>"},
             Case{"nohttp://x.y", "nohttp://x.y"},
             Case{"plain text", "plain text"},
         }) {
        EXPECT_EQ(LinkifyUrls(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    }
}

// IndexOfAny gives the first position at or after the start holding any character of the set. It
// gives -1 when nothing matches or the set is empty, and the match is case-sensitive.
TEST(IndexOfAnyTest, NearestOccurrenceOfAnyCharacter)
{
    const QString text = QStringLiteral("a,b;c,d");
    EXPECT_EQ(IndexOfAny(text, QStringLiteral(";,"), 0), 1);
    EXPECT_EQ(IndexOfAny(text, QStringLiteral(";,"), 2), 3);
    EXPECT_EQ(IndexOfAny(text, QStringLiteral("x"), 0), -1);
    EXPECT_EQ(IndexOfAny(text, QString(), 0), -1);
    EXPECT_EQ(IndexOfAny(text, QStringLiteral("A"), 0), -1) << "case-sensitive";

    // LastIndexOfAny searches backward, with -1 meaning from the end. In "a,b;c,d" it finds ',' at
    // 5 from the end, ';' at 3 from 4, and nothing from 0.
    EXPECT_EQ(LastIndexOfAny(text, QStringLiteral(";,"), -1), 5);
    EXPECT_EQ(LastIndexOfAny(text, QStringLiteral(";,"), 4), 3);
    EXPECT_EQ(LastIndexOfAny(text, QStringLiteral(";,"), 0), -1);
    EXPECT_EQ(LastIndexOfAny(text, QString(), 6), -1);
}

// The result has exactly the requested length, uses only characters of the set, and is empty for a
// length of 0.
TEST(RandomStringTest, DrawsOnlyFromTheSet)
{
    const QString set = QStringLiteral("ab");
    const QString drawn = RandomString(set, 200);
    EXPECT_EQ(drawn.size(), 200);
    EXPECT_TRUE(drawn.contains(QLatin1Char('a')) && drawn.contains(QLatin1Char('b')));
    EXPECT_EQ(drawn.count(QLatin1Char('a')) + drawn.count(QLatin1Char('b')), 200);
    EXPECT_EQ(RandomString(QStringLiteral("Z"), 5), QStringLiteral("ZZZZZ"));
    EXPECT_TRUE(RandomString(set, 0).isEmpty());
}

// Commas go every three digits from the right. Zero and negatives give an empty string, not "0".
// The int64 maximum is formatted in full.
TEST(FormatThousandsTest, GroupsOfThreeFromTheRight)
{
    struct Case {
        qint64 number;
        const char* expected;
    };
    for (const Case& c :
         {Case{999, "999"}, Case{1000, "1,000"}, Case{12345678, "12,345,678"}, Case{1, "1"}, Case{100000, "100,000"},
          Case{0, ""}, Case{-5, ""}, Case{9223372036854775807LL, "9,223,372,036,854,775,807"}}) {
        EXPECT_EQ(FormatThousands(c.number), QString::fromLatin1(c.expected)) << c.number;
    }
}

// Days and hours appear only once reached; minutes and seconds always do. For example 3725 = 3600
// + 120 + 5 → "1h2m5s", and 86400 is exactly one day → "1d0h0m0s".
TEST(FormatDurationTest, LargerUnitsOnlyWhenPresent)
{
    struct Case {
        int seconds;
        const char* expected;
    };
    for (const Case& c : {Case{0, "0m0s"}, Case{59, "0m59s"}, Case{3725, "1h2m5s"}, Case{86400, "1d0h0m0s"},
                          Case{90061, "1d1h1m1s"}, Case{3600, "1h0m0s"}, Case{172800 + 59, "2d0h0m59s"}}) {
        EXPECT_EQ(FormatDuration(c.seconds), QString::fromLatin1(c.expected)) << c.seconds;
    }
}

// Bits are numbered from 1 at the lowest, so bit 4 of 0x8 is set and bit 32 is the sign bit.
// Positions 0 and 33 read false even for -1, whose bits are all set.
TEST(TestBitTest, BitOneIsTheLowest)
{
    EXPECT_TRUE(TestBit(1, 1));
    EXPECT_FALSE(TestBit(1, 2));
    EXPECT_TRUE(TestBit(0x8, 4));
    EXPECT_TRUE(TestBit(int(0x80000000u), 32));
    EXPECT_FALSE(TestBit(0x7FFFFFFF, 32));
    EXPECT_TRUE(TestBit(-1, 17));
    EXPECT_FALSE(TestBit(-1, 0));
    EXPECT_FALSE(TestBit(-1, 33));
}

} // namespace
