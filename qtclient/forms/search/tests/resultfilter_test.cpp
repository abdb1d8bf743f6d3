// The result filter language: parsing, matching of files held as items and
// as wire records, the remainder carried from folders to files, and the
// keyword numbers at the edges of their ranges.
#include "qtclient/forms/search/resultfilter.h"

#include "qtclient/store/attributemap.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/item.h"
#include "qtclient/store/type.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct WireCase {
    const char* filter;
    const char* text;
    qint64 size;
    int bitrate; // -1: no bitrate attribute
    int vbr;     // -1: no variable-bitrate attribute
    FilterOutcome expected;
};

AttributeMap Attributes(int bitrate, int vbr)
{
    AttributeMap map;
    if (bitrate >= 0)
        map.m_attributes.emplace_back(0, quint32(bitrate));
    if (vbr >= 0)
        map.m_attributes.emplace_back(2, quint32(vbr));
    return map;
}

TEST(ResultFilterTest, MatchesWireRecordsByEveryRule)
{
    const WireCase cases[] = {
        // Empty and blank filters pass everything.
        {"", "anything.mp3", 5, -1, -1, FilterPass},
        {"     ", "anything.mp3", 5, -1, -1, FilterPass},
        // Words: case-insensitive substrings, all required.
        {"rock live", "Rock\\Live.mp3", 5, -1, -1, FilterPass},
        {"rock live", "Rock\\Studio.mp3", 5, -1, -1, FilterWordsMissing},
        {"b\\c", "a\\b\\c.mp3", 5, -1, -1, FilterPass},
        {"ock", "Rock.mp3", 5, -1, -1, FilterPass},
        // Excluded words, in any case; a lone dash is ignored; a double dash
        // excludes a word that begins with a dash.
        {"-Foo", "my FOOd.mp3", 5, -1, -1, FilterRejected},
        {"-Foo", "bar.mp3", 5, -1, -1, FilterPass},
        {"-", "bar.mp3", 5, -1, -1, FilterPass},
        {"--x", "a-x.mp3", 5, -1, -1, FilterRejected},
        {"--x", "ax.mp3", 5, -1, -1, FilterPass},
        {"-isvbr", "cbr.mp3", 5, 128, 0, FilterPass},
        // Excluded beats missing.
        {"live -rock", "rock.mp3", 5, -1, -1, FilterRejected},
        // isvbr / iscbr; both reject everything with attributes; no flag
        // passes neither.
        {"isvbr", "a.mp3", 5, 128, 1, FilterPass},
        {"isvbr", "a.mp3", 5, 128, 0, FilterRejected},
        {"isvbr", "a.mp3", 5, 128, -1, FilterRejected},
        {"iscbr", "a.mp3", 5, 128, 0, FilterPass},
        {"iscbr", "a.mp3", 5, 128, 1, FilterRejected},
        {"iscbr", "a.mp3", 5, 128, -1, FilterRejected},
        {"isvbr iscbr", "a.mp3", 5, 128, 1, FilterRejected},
        // Keywords are case-sensitive: in capitals they are words.
        {"ISVBR", "a.mp3", 5, 128, 1, FilterWordsMissing},
        {"MBR:320", "a.mp3", 5, 128, 1, FilterWordsMissing},
        {"Minfilesize:10", "a.mp3", 5, 128, 1, FilterWordsMissing},
        {"xmbr:5", "xmbr:5.mp3", 5, 1, -1, FilterPass},
        {"isvbr2", "a.mp3", 5, 128, 1, FilterWordsMissing},
        // Bitrate, long and short form; no bitrate reads 0.
        {"minbitrate:192", "a.mp3", 5, 192, -1, FilterPass},
        {"mbr:192", "a.mp3", 5, 191, -1, FilterRejected},
        {"mbr:1", "a.mp3", 5, -1, -1, FilterRejected},
        {"mbr:0", "a.mp3", 5, -1, -1, FilterPass},
        {"mbr:abc", "a.mp3", 5, -1, -1, FilterPass},
        {"mbr:", "a.mp3", 5, -1, -1, FilterPass},
        // Size in decimal megabytes.
        {"mfs:10", "a.mp3", 10000000, -1, -1, FilterPass},
        {"mfs:10", "a.mp3", 9999999, -1, -1, FilterRejected},
        {"minfilesize:1", "a.mp3", 1000000, -1, -1, FilterPass},
        {"mfs:-5", "a.mp3", 0, -1, -1, FilterPass},
        // Huge numbers hold at the range's end: nothing is that large.
        {"mfs:99999999999999999999999", "a.mp3", std::numeric_limits<qint64>::max() - 1, -1, -1, FilterRejected},
        {"mfs:9223372036854775807", "a.mp3", std::numeric_limits<qint64>::max() - 1, -1, -1, FilterRejected},
        {"mbr:99999999999", "a.mp3", 5, 2000000000, -1, FilterRejected},
        // A later keyword of the same kind wins.
        {"mbr:320 mbr:128", "a.mp3", 5, 128, -1, FilterPass},
        // Tabs stay inside words; quotes are ordinary characters.
        {"a\tb", "a b.mp3", 5, -1, -1, FilterWordsMissing},
        {"\"live\"", "live.mp3", 5, -1, -1, FilterWordsMissing},
    };
    for (const WireCase& c : cases) {
        ResultFilter filter;
        filter.Parse(QString::fromUtf8(c.filter));
        const AttributeMap map = Attributes(c.bitrate, c.vbr);
        EXPECT_EQ(filter.MatchFile(QString::fromUtf8(c.text), c.size, nullptr, &map), c.expected)
            << "filter \"" << c.filter << "\" on " << c.text;
    }
}

TEST(ResultFilterTest, ParsesKeywordsIntoConditions)
{
    ResultFilter filter;
    filter.Parse(QStringLiteral("lackluster container iscbr mbr:320 mfs:10 mfif:8 -bad"));
    EXPECT_EQ(filter.Words(), QStringList({"lackluster", "container"}));
    EXPECT_EQ(filter.ExcludedWords(), QStringList({"bad"}));
    EXPECT_TRUE(filter.CbrOnly());
    EXPECT_FALSE(filter.VbrOnly());
    EXPECT_EQ(filter.MinBitrate(), 320);
    EXPECT_EQ(filter.MinFileSize(), 10000000);
    EXPECT_EQ(filter.MinFilesInFolder(), 8);
    EXPECT_TRUE(filter.HasAttributeConditions());

    // The minimum number of files is no attribute condition; bad numbers
    // still count as conditions.
    ResultFilter folders;
    folders.Parse(QStringLiteral("minfilesinfolder:3 word"));
    EXPECT_EQ(folders.MinFilesInFolder(), 3);
    EXPECT_FALSE(folders.HasAttributeConditions());
    ResultFilter bad;
    bad.Parse(QStringLiteral("mbr:abc"));
    EXPECT_EQ(bad.MinBitrate(), 0);
    EXPECT_TRUE(bad.HasAttributeConditions());
    ResultFilter huge;
    huge.Parse(QStringLiteral("mfif:99999999999999 mfs:-99999999999999999999"));
    EXPECT_EQ(huge.MinFilesInFolder(), std::numeric_limits<int>::max());
    EXPECT_LE(huge.MinFileSize(), 0);
}

TEST(ResultFilterTest, FolderAttributesAreNotTestedWithoutAMap)
{
    ResultFilter filter;
    filter.Parse(QStringLiteral("isvbr mbr:320 mfs:10 music"));
    EXPECT_EQ(filter.MatchFile(QStringLiteral("Music"), 0, nullptr, nullptr), FilterPass);
    EXPECT_EQ(filter.MatchItem(QStringLiteral("Music"), nullptr, Item()), FilterPass);
}

TEST(ResultFilterTest, RemainderCarriesWhatTheFolderLacks)
{
    ResultFilter filter;
    filter.Parse(QStringLiteral("rock live -demo mbr:128 mfif:2"));
    ResultFilter remainder;
    EXPECT_EQ(filter.MatchFile(QStringLiteral("Rock Classics"), 0, &remainder, nullptr), FilterWordsMissing);
    EXPECT_EQ(remainder.Words(), QStringList({"live"}));
    EXPECT_EQ(remainder.ExcludedWords(), QStringList({"demo"}));
    EXPECT_EQ(remainder.MinBitrate(), 128);
    EXPECT_EQ(remainder.MinFilesInFolder(), 2);
    EXPECT_TRUE(remainder.HasAttributeConditions());
    const AttributeMap good = Attributes(192, 0);
    const AttributeMap poor = Attributes(96, 0);
    EXPECT_EQ(remainder.MatchFile(QStringLiteral("Live.mp3"), 5, nullptr, &good), FilterPass);
    EXPECT_EQ(remainder.MatchFile(QStringLiteral("Live.mp3"), 5, nullptr, &poor), FilterRejected);
    EXPECT_EQ(remainder.MatchFile(QStringLiteral("Studio.mp3"), 5, nullptr, &good), FilterWordsMissing);
    EXPECT_EQ(remainder.MatchFile(QStringLiteral("Live demo.mp3"), 5, nullptr, &good), FilterRejected);

    // A folder holding every word leaves nothing for its files.
    ResultFilter all;
    EXPECT_EQ(filter.MatchFile(QStringLiteral("Rock Live"), 0, &all, nullptr), FilterPass);
    EXPECT_TRUE(all.Words().isEmpty());
    // An excluded word in the folder rejects it.
    ResultFilter rejected;
    EXPECT_EQ(filter.MatchFile(QStringLiteral("Demo Rock"), 0, &rejected, nullptr), FilterRejected);
}

TEST(ResultFilterTest, MatchesFileItemsByTheirAttributes)
{
    ScopedDataStore store;
    Type& result = store.CreateType("search_result", TypeKind::Link, true);
    for (const char* name : {"bitrate", "file_size", "bitrate_mode"})
        result.Relate(store.CreateType(name, TypeKind::Value, true), 1, 0);
    const Item vbr = result.NewItem();
    vbr.Relate(store["bitrate"]["256"]);
    vbr.Relate(store["file_size"]["12000000"]);
    vbr.Relate(store["bitrate_mode"]["vbr"]);
    const Item bare = result.NewItem();

    struct Case {
        const char* filter;
        Item file;
        FilterOutcome expected;
    };
    const Case cases[] = {
        {"isvbr", vbr, FilterPass},           {"iscbr", vbr, FilterRejected},  {"mbr:256", vbr, FilterPass},
        {"mbr:257", vbr, FilterRejected},     {"mfs:12", vbr, FilterPass},     {"mfs:13", vbr, FilterRejected},
        {"isvbr", bare, FilterRejected},      {"iscbr", bare, FilterRejected}, {"mbr:1", bare, FilterRejected},
        {"mbr:0 mfs:0", bare, FilterPass},    {"song", vbr, FilterPass},       {"-song", vbr, FilterRejected},
        {"missing", vbr, FilterWordsMissing},
    };
    for (const Case& c : cases) {
        ResultFilter filter;
        filter.Parse(QString::fromUtf8(c.filter));
        EXPECT_EQ(filter.MatchItem(QStringLiteral("Song.mp3"), nullptr, c.file), c.expected) << c.filter;
    }
}

} // namespace
