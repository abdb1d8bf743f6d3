// Wire records: FileInfo, AttributeMap, UserStats and the composite values
// built from them (FileInfo lists, FileInfoSet, FileInfoMap,
// AttributeTranslationTable).
#include "qtclient/store/attributemap.h"
#include "qtclient/store/fileinfo.h"
#include "qtclient/store/fileinfomap.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/userstats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns the bytes still unread, from the read index onward, so right after a write it yields
// everything written.
std::string bytesOf(const MemStream& stream)
{
    return std::string(stream.data() + stream.readIndex(), size_t(stream.bytesAvailable()));
}

// Builds a record from its four wire fields. The defaults give an mp3 extension and no attribute
// pairs, which most tests compare against.
FileInfo makeFile(const std::string& name, qint64 size, const std::string& extension = "mp3",
                  std::vector<AttributeMap::Attribute> attributes = {})
{
    FileInfo file;
    file.m_name = name;
    file.m_size = size;
    file.m_attributes.m_extension = extension;
    file.m_attributes.m_attributes = std::move(attributes);
    return file;
}

// A FileInfo element of code 0: "the same as the previous one".
void writeRepeat(OutputStream& out)
{
    out.writeNumber<quint8>(0);
}

TEST(FileInfoTest, WireLayout)
{
    MemStream stream;
    ASSERT_TRUE(makeFile("a\\b.mp3", 0x0102030405LL, "mp3", {{0, 192}, {1, 0x10}}).write(stream));
    // The expected bytes spell out the layout. First comes a code byte of 1. Each string is a
    // 32-bit little-endian length followed by its raw bytes, the size is 8 little-endian bytes,
    // and the attribute pairs follow a 32-bit count. For example, the size 0x0102030405 becomes 05
    // 04 03 02 01 00 00 00, and the pair {0, 192} becomes 00 00 00 00 then C0 00 00 00.
    const std::string expected = std::string("\x01", 1)                         // code
                                 + std::string("\x07\0\0\0a\\b.mp3", 11)        // name
                                 + std::string("\x05\x04\x03\x02\x01\0\0\0", 8) // size
                                 + std::string("\x03\0\0\0mp3", 7)              // extension
                                 + std::string("\x02\0\0\0", 4)                 // pair count
                                 + std::string("\0\0\0\0\xC0\0\0\0", 8) + std::string("\x01\0\0\0\x10\0\0\0", 8);
    EXPECT_EQ(bytesOf(stream), expected);
}

TEST(FileInfoTest, RoundTripKeepsEveryField)
{
    // The samples cover a default record and a repeated attribute pair that is kept as two
    // entries. They also cover a name with bytes above 0x7F together with a negative size and an
    // empty extension, and a name and extension of 0x20000 (131072) bytes each.
    const FileInfo samples[] = {
        FileInfo(),
        makeFile("music\\x.flac", 123456789012LL, "flac", {{0, 1000}, {0, 1000}, {1, 300}}),
        makeFile(std::string("\xE9t\xE9.ogg"), -1, ""),
        makeFile(std::string(0x20000, 'n'), 1, std::string(0x20000, 'e')),
    };
    for (const FileInfo& sample : samples) {
        MemStream stream;
        ASSERT_TRUE(sample.write(stream));
        // The target is filled with other values first, so an equal result proves that read
        // replaces every field, the attribute list included.
        FileInfo back = makeFile("stale", 5, "old", {{9, 9}});
        ASSERT_TRUE(back.read(stream));
        EXPECT_EQ(back, sample);
        EXPECT_EQ(stream.bytesAvailable(), 0);
    }
}

TEST(FileInfoTest, CodeZeroReadsNothingMoreAndKeepsTheRecord)
{
    MemStream stream;
    writeRepeat(stream);
    // These four bytes follow the code byte and must still be unread afterwards.
    stream.writeNumber<quint32>(0xDEADBEEF);
    FileInfo file = makeFile("kept", 3);
    ASSERT_TRUE(file.read(stream));
    EXPECT_EQ(file, makeFile("kept", 3));
    EXPECT_EQ(stream.bytesAvailable(), 4);
}

TEST(FileInfoTest, NameIsNotDecodedButCutAtNul)
{
    MemStream stream;
    stream.writeNumber<quint8>(1);
    // The length prefix counts all 12 bytes, including the embedded NUL. The read keeps the first
    // six bytes as they are and drops the NUL and everything after it.
    stream.writeStdString(std::string("\xFF\xFEname\0hidden", 12));
    stream.writeNumber<qint64>(1);
    makeFile("", 0).m_attributes.write(stream);
    FileInfo file;
    ASSERT_TRUE(file.read(stream));
    EXPECT_EQ(file.m_name, std::string("\xFF\xFEname"));
}

TEST(FileInfoTest, AttributeListIsEmptiedBeforeReading)
{
    MemStream stream;
    AttributeMap written;
    written.m_extension = "ogg";
    written.m_attributes = {{4, 5}};
    written.write(stream);
    AttributeMap map;
    // Read must clear the two pairs already here; had they stayed, the result would hold three
    // pairs instead of the one written.
    map.m_attributes = {{1, 1}, {2, 2}};
    ASSERT_TRUE(map.read(stream));
    EXPECT_EQ(map, written);
}

TEST(FileInfoTest, OrderIsNameBytesThenSignedSize)
{
    // Each is strictly before the next.
    const FileInfo ordered[] = {
        makeFile("", 0),  makeFile("a", -5),   makeFile("a", 0),    makeFile("a", 7),    makeFile("ab", 0),
        makeFile("b", 0), makeFile("\x7F", 0), makeFile("\x80", 0), makeFile("\xFF", 0),
    };
    // Both directions are checked, so the order is strict. The list shows that a shorter name
    // comes before a longer one with the same start, that names compare as unsigned bytes (0x7F
    // before 0x80 before 0xFF), and that equal names order by signed size (-5, 0, 7).
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_TRUE(ordered[i] < ordered[i + 1]) << i;
        EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
    }
}

TEST(UserStatsTest, TwentyBytesInFieldOrder)
{
    UserStats stats;
    stats.m_averageSpeed = 0x11223344;
    stats.m_secondField = 0x0102030405060708ULL;
    stats.m_sharedFileCount = 0x55;
    stats.m_fourthField = 0x66;
    MemStream stream;
    ASSERT_TRUE(stats.write(stream));
    // The first field takes 4 little-endian bytes, the second takes 8, and the last two take 4
    // each, zero-padded.
    EXPECT_EQ(bytesOf(stream), std::string("\x44\x33\x22\x11\x08\x07\x06\x05\x04\x03\x02\x01\x55\0\0\0\x66\0\0\0", 20));
    UserStats back;
    ASSERT_TRUE(back.read(stream));
    EXPECT_EQ(back, stats);
}

TEST(UserStatsTest, ShortRecordFails)
{
    MemStream stream;
    // These are 19 bytes, one short of the 20 a record needs, so read must fail.
    stream.write(std::string(19, '\x01').data(), 19);
    UserStats stats;
    EXPECT_FALSE(stats.read(stream));
}

TEST(FileInfoListTest, CodeZeroRepeatsThePreviousElement)
{
    MemStream stream;
    // A count of 4 elements follows. The first is code 0 with no earlier element, which yields a
    // default record; the third is code 0 again and copies the second.
    stream.writeNumber<quint32>(4);
    writeRepeat(stream); // first: an empty record
    makeFile("one", 1, "x", {{1, 2}}).write(stream);
    writeRepeat(stream);
    makeFile("two", 2).write(stream);

    // The list starts with a stale entry, yet the result holds four elements, not five, so the
    // reader replaces the list's content.
    std::list<FileInfo> files{makeFile("stale", 1)};
    ASSERT_TRUE(stream.readFileInfoList(files));
    const std::vector<FileInfo> got(files.begin(), files.end());
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], FileInfo());
    EXPECT_EQ(got[1], makeFile("one", 1, "x", {{1, 2}}));
    EXPECT_EQ(got[2], got[1]);
    EXPECT_EQ(got[3], makeFile("two", 2));
}

TEST(FileInfoListTest, RoundTripThroughWriteList)
{
    // Names repeat every seven files while sizes and attribute values differ; the list must come
    // back in the same order.
    std::list<FileInfo> files;
    for (int i = 0; i < 50; ++i)
        files.push_back(makeFile("folder\\file" + std::to_string(i % 7), i, "mp3", {{0, quint32(i)}}));
    MemStream stream;
    ASSERT_TRUE(stream.writeList(files));
    std::list<FileInfo> back;
    ASSERT_TRUE(stream.readFileInfoList(back));
    EXPECT_EQ(back, files);
}

// One large record followed by many one-byte repeats must not multiply into
// gigabytes: the reader stops once the repeats materialise too much.
TEST(FileInfoListTest, RepeatsOfALargeRecordAreBounded)
{
    MemStream stream;
    // The one real record carries a 128 KiB name, a 128 KiB extension and 0x20000 pairs, so each
    // one-byte repeat would copy well over a megabyte.
    stream.writeNumber<quint32>(kStreamMaxCount);
    FileInfo large = makeFile(std::string(0x20000, 'n'), 1, std::string(0x20000, 'e'));
    large.m_attributes.m_attributes.assign(0x20000, {1, 1});
    large.write(stream);
    for (quint32 i = 1; i < kStreamMaxCount; ++i)
        writeRepeat(stream);
    std::list<FileInfo> files;
    // The list holds fewer than 100 elements after the failure, so the reader gave up early
    // instead of building them all.
    EXPECT_FALSE(stream.readFileInfoList(files));
    EXPECT_LT(files.size(), 100u);
}

TEST(FileInfoListTest, RepeatsOfSmallRecordsAreRead)
{
    MemStream stream;
    stream.writeNumber<quint32>(kStreamMaxCount);
    // The element count matches the test above, but each copy is short, so the full list is built:
    // the limit depends on how much is copied, not on the count alone.
    makeFile("folder\\a rather ordinary file name.mp3", 1).write(stream);
    for (quint32 i = 1; i < kStreamMaxCount; ++i)
        writeRepeat(stream);
    std::list<FileInfo> files;
    ASSERT_TRUE(stream.readFileInfoList(files));
    EXPECT_EQ(files.size(), size_t(kStreamMaxCount));
    EXPECT_EQ(files.back(), files.front());
}

TEST(FileInfoMapTest, SetsAreOrderedAndDropRepeats)
{
    MemStream stream;
    // The set orders by name and then by signed size: the default record, then ("a", -1), ("a", 9)
    // and ("b", 2). The repeat and the record with the same name and size but another extension
    // compare equal to ("a", 9), so the set keeps the first one inserted, with extension mp3.
    stream.writeNumber<quint32>(1);
    stream.writeStdString("music");
    stream.writeNumber<quint32>(6);
    writeRepeat(stream); // the folder's first element: an empty record
    makeFile("b", 2).write(stream);
    makeFile("a", 9).write(stream);
    writeRepeat(stream);                     // repeats "a", dropped
    makeFile("a", 9, "other").write(stream); // same name and size: dropped
    makeFile("a", -1).write(stream);

    FileInfoMap folders;
    ASSERT_TRUE(stream.readFileInfoMap(folders));
    ASSERT_EQ(folders.size(), 1u);
    const FileInfoSet& files = folders["music"];
    std::vector<FileInfo> got(files.begin(), files.end());
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], FileInfo());
    EXPECT_EQ(got[1], makeFile("a", -1));
    EXPECT_EQ(got[2], makeFile("a", 9));
    EXPECT_EQ(got[3], makeFile("b", 2));
}

TEST(FileInfoMapTest, EachFolderStartsFromAnEmptyRecordAndTheLastRepeatWins)
{
    MemStream stream;
    // Three folder entries follow, with "first" appearing twice. The later entry replaces the
    // earlier set entirely, so "x" is gone.
    stream.writeNumber<quint32>(3);
    stream.writeStdString("first");
    stream.writeNumber<quint32>(1);
    makeFile("x", 1).write(stream);
    stream.writeStdString("second");
    stream.writeNumber<quint32>(1);
    writeRepeat(stream); // not "x": every folder has its own working record
    stream.writeStdString("first");
    stream.writeNumber<quint32>(1);
    makeFile("y", 2).write(stream);

    FileInfoMap folders;
    ASSERT_TRUE(stream.readFileInfoMap(folders));
    EXPECT_EQ(folders, (FileInfoMap{{"first", {makeFile("y", 2)}}, {"second", {FileInfo()}}}));
}

TEST(FileInfoMapTest, RoundTripWithByteOrderedFolders)
{
    FileInfoMap folders;
    // This folder name starts with byte 0xC3, above every ASCII byte, so it sorts after
    // "Music\\Album" and "empty". The empty folder must survive the round trip as an empty set.
    folders["\xC3\xA9t\xC3\xA9"] = {makeFile("z", 1), makeFile("a", 2, "flac", {{0, 1411}})};
    folders["Music\\Album"] = {makeFile("01.mp3", 3000000)};
    folders["empty"] = {};
    MemStream stream;
    ASSERT_TRUE(stream.writeFileInfoMap(folders));
    // The stale folder must be gone after reading, which shows the map is replaced rather than
    // merged into.
    FileInfoMap back{{"stale", {}}};
    ASSERT_TRUE(stream.readFileInfoMap(back));
    EXPECT_EQ(back, folders);
    EXPECT_EQ(back.rbegin()->first, "\xC3\xA9t\xC3\xA9") << "high bytes sort last";
}

TEST(AttributeTranslationTableTest, OrderedAsSignedCodesAndLastNameWins)
{
    MemStream stream;
    // The four entries are code 5, 0xFFFFFFFF, 5 again and 0. Codes are read as signed, so
    // 0xFFFFFFFF becomes -1 and sorts first. The second name for 5 replaces the first, and
    // "zero\0tail" is cut at its NUL, leaving three entries.
    stream.writeNumber<quint32>(4);
    stream.writeNumber<quint32>(5);
    stream.writeStdString("five");
    stream.writeNumber<quint32>(0xFFFFFFFF);
    stream.writeStdString("minus one");
    stream.writeNumber<quint32>(5);
    stream.writeStdString("five again");
    stream.writeNumber<quint32>(0);
    stream.writeStdString(std::string("zero\0tail", 9));

    AttributeTranslationTable table;
    ASSERT_TRUE(stream.readAttributeTranslationTable(table));
    EXPECT_EQ(table, (AttributeTranslationTable{{-1, "minus one"}, {0, "zero"}, {5, "five again"}}));
    EXPECT_EQ(table.begin()->first, -1);

    MemStream again;
    ASSERT_TRUE(again.writeAttributeTranslationTable(table));
    AttributeTranslationTable back;
    ASSERT_TRUE(again.readAttributeTranslationTable(back));
    EXPECT_EQ(back, table);
}

} // namespace
