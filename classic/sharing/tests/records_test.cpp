// Shared-file records, attribute maps and tables, and message-body
// compression: round trips, ordering and the limits of every reader.
#include "classic/sharing/attributemap.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/fileinfo.h"
#include "classic/sharing/mp3attributeextractor.h"
#include "classic/sharing/stringattributetranslator.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Copies GetSize bytes starting at GetData into a string, embedded NUL bytes included, so the
// tests can compare written records and compressed bodies with plain strings.
std::string Bytes(const MemStream &stream)
{
    return std::string(reinterpret_cast<const char *>(stream.GetData()), stream.GetSize());
}

// Wraps hand-built bytes in a stream for a reader to consume; the size is narrowed to unsigned,
// which holds every body these tests build.
MemStream StreamOf(const std::string &bytes)
{
    return MemStream(bytes.data(), static_cast<unsigned>(bytes.size()));
}

std::string U32(uint32_t v)
{
    MemStream s;
    WriteValue(s, v);
    return Bytes(s);
}

// Builds a length-prefixed string: a 32-bit length, then the raw bytes with no terminator, so
// Str("a") is five bytes. This is the layout the record readers take for names and extensions.
std::string Str(const std::string &text)
{
    return U32(static_cast<uint32_t>(text.size())) + text;
}

// A record as the wire carries it, with no attributes.
std::string Record(const std::string &name, uint64_t size)
{
    MemStream s;
    // Code byte 1 starts a full record; the tests use a lone 0 byte for a record of nothing.
    WriteValue(s, uint8_t(1));
    s << name;
    WriteValue(s, size);
    // An empty extension, so no extractor is named. The next value is a pair count of zero.
    // Record("a", 1) therefore comes to 1 + 5 + 8 + 4 + 4 = 22 bytes.
    s << std::string();
    WriteValue(s, uint32_t(0));
    return Bytes(s);
}

// Every test gets a fresh manager, translator and mp3 extractor. Readers that are passed neither
// object still find this very extractor by the extension "mp3", as the checks against &mp3 show.
class RecordsTest : public ::testing::Test {
protected:
    FileAttributeManager registry;
    StringAttributeTranslator translator;
    MP3AttributeExtractor mp3;
};

// Each case is written, then read into a default FileInfo. Name, size and attributes must match,
// and the writer's bytes must be consumed exactly.
TEST_F(RecordsTest, FileInfoRoundTrips)
{
    struct Case {
        const char *label;
        std::string name;
        int64_t size;
        std::vector<AttributeMap::Pair> pairs;
        bool mp3;
    };
    // 5 << 32 is 21474836480, so a size cut to 32 bits would fail the round trip. The non-ASCII
    // name checks that UTF-8 bytes pass through unchanged.
    const Case cases[] = {
        {"plain", "song.txt", 12, {}, false},
        {"empty name, zero size", "", 0, {}, false},
        {"beyond 4 GiB", "big.iso", int64_t(5) << 32, {}, false},
        {"mp3 attributes", "a.mp3", 4000, {{ATTR_BITRATE, 192}, {ATTR_LENGTH, 245}, {ATTR_VBR, 0}}, true},
        {"repeated code kept", "b.mp3", 1, {{ATTR_BITRATE, 128}, {ATTR_BITRATE, 192}}, true},
        {"non-ASCII name", "caf\xc3\xa9 \xe2\x99\xab.mp3", 7, {}, false},
    };
    for (const Case &c : cases) {
        FileInfo file(c.name, c.size);
        // Only the mp3 cases bind an extractor, and they bind it before setting any pair. The
        // other cases carry neither an extractor nor pairs.
        if (c.mp3)
            file.attributes.SetExtractor(&mp3);
        for (const auto &pair : c.pairs)
            file.attributes.SetAttribute(pair.first, pair.second);
        // SetAttribute replaces: put a repeated code in by reading it.
        MemStream out;
        ASSERT_TRUE(file.WriteTo(out)) << c.label;
        FileInfo back;
        MemStream in = StreamOf(Bytes(out));
        ASSERT_TRUE(back.ReadFrom(in)) << c.label;
        EXPECT_EQ(back.name, c.name) << c.label;
        EXPECT_EQ(back.size, c.size) << c.label;
        EXPECT_EQ(back.attributes, file.attributes) << c.label;
        EXPECT_EQ(in.GetRemaining(), 0u) << c.label;
    }
}

TEST_F(RecordsTest, FileInfoReaderEdges)
{
    // A NUL cuts the name but its bytes are still consumed.
    {
        // A five-byte name "ab\0cd" with size 3, followed by one extra byte "X". After the read
        // exactly that X remains, so all five name bytes were consumed even though the name stops
        // at the NUL.
        MemStream in = StreamOf(Record(std::string("ab\0cd", 5), 3) + "X");
        FileInfo file;
        ASSERT_TRUE(file.ReadFrom(in));
        EXPECT_EQ(file.name, "ab");
        EXPECT_EQ(in.GetRemaining(), 1u);
    }
    // A record of nothing leaves the record as it was.
    {
        FileInfo file("kept", 5);
        // A single 0 code byte: the read succeeds and changes neither the name nor the size.
        MemStream in = StreamOf(std::string(1, '\0'));
        ASSERT_TRUE(file.ReadFrom(in));
        EXPECT_EQ(file.name, "kept");
    }
    struct Case {
        const char *label;
        std::string bytes;
    };
    // 0x20001 is one past the 0x20000 name bound. "short name" claims 10 bytes but has 3. "short
    // size" gives 4 of the 8 size bytes. 1000 pairs would need 8000 more bytes, and none follow.
    const Case refused[] = {
        {"no code byte", ""},
        {"name too long", std::string(1, '\1') + U32(0x20001)},
        {"short name", std::string(1, '\1') + U32(10) + "abc"},
        {"short size", std::string(1, '\1') + Str("a") + "1234"},
        {"pair count beyond the bytes", std::string(1, '\1') + Str("a") + std::string(8, '\0') + Str("") + U32(1000)},
    };
    // Only the refusal is checked here, not what a failed read leaves in the record.
    for (const Case &c : refused) {
        MemStream in = StreamOf(c.bytes);
        FileInfo file;
        EXPECT_FALSE(file.ReadFrom(in)) << c.label;
    }
}

TEST_F(RecordsTest, FileOrderIsByRawBytesThenSize)
{
    struct Case {
        FileInfo a, b;
        bool less;
    };
    // Names compare as unsigned bytes before sizes are looked at. So 0xC3 sorts after 'z' (0x7A),
    // and "ab" sorts before "abc" even though its size of 9 is larger.
    const Case cases[] = {
        {{"same", 1}, {"same", 2}, true},   {{"same", 2}, {"same", 1}, false},
        {{"Beta", 9}, {"alpha", 1}, true},  // capital B sorts before small a
        {{"ab", 9}, {"abc", 1}, true},      // the shorter name first on a tie
        {{"\xc3\xa9", 1}, {"z", 1}, false}, // bytes compare unsigned
        {{"same", 1}, {"same", 1}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.a < c.b, c.less) << c.a.name << "/" << c.a.size << " vs " << c.b.name << "/" << c.b.size;

    // Attributes take no part in the order, so the second insert matches the first and the set
    // keeps the first one's bitrate of 1.
    FileSet files;
    FileInfo first("dup", 1);
    first.attributes.SetAttribute(ATTR_BITRATE, 1);
    FileInfo second("dup", 1);
    second.attributes.SetAttribute(ATTR_BITRATE, 2);
    files.insert(first);
    files.insert(second);
    ASSERT_EQ(files.size(), 1u);
    int32_t bitrate = 0;
    EXPECT_TRUE(files.begin()->attributes.GetAttribute(ATTR_BITRATE, bitrate));
    EXPECT_EQ(bitrate, 1);
}

TEST_F(RecordsTest, FileSetAndListingReadersBoundCounts)
{
    struct Case {
        const char *label;
        std::string bytes;
        bool ok;
        size_t files;
    };
    // A lone 0 byte repeats the record before it, which the set then holds only once. The longest
    // case sits at both bounds at once: a 0x20000-byte name and 0x20000 entries, one record plus
    // 0x1FFFF repeats. A count of 5000 with 22 bytes present leaves the set empty, so it is
    // refused before any record is read. A broken second record keeps the first.
    const Case cases[] = {
        {"two records", U32(2) + Record("a", 1) + Record("b", 2), true, 2},
        {"a record of nothing repeats the one before", U32(2) + Record("a", 1) + std::string(1, '\0'), true, 1},
        {"nothing first gives an empty record", U32(1) + std::string(1, '\0'), true, 1},
        {"repeats between records",
         U32(4) + Record("a", 1) + std::string(1, '\0') + Record("b", 2) + std::string(1, '\0'), true, 2},
        {"the longest name repeated as often as a set may hold",
         U32(0x20000) + Record(std::string(0x20000, 'n'), 1) + std::string(0x1FFFF, '\0'), true, 1},
        {"count above 0x20000", U32(0x20001) + Record("a", 1), false, 0},
        {"count beyond the bytes present", U32(5000) + Record("a", 1), false, 0},
        {"a broken record keeps those before", U32(2) + Record("a", 1) + "\1", false, 1},
    };
    for (const Case &c : cases) {
        MemStream in = StreamOf(c.bytes);
        FileSet files;
        EXPECT_EQ(ReadFileSet(in, files), c.ok) << c.label;
        EXPECT_EQ(files.size(), c.files) << c.label;
    }

    // "Music" and "music\live" differ only in case and stay separate folders. The empty folder has
    // to survive the round trip too.
    FolderListing listing;
    listing["\\home\\ann\\Music"].insert(FileInfo("One.mp3", 10));
    listing["\\home\\ann\\music\\live"].insert(FileInfo("Two.mp3", 20));
    listing["\\home\\ann\\empty"];
    MemStream out;
    ASSERT_TRUE(WriteFolderListing(out, listing));
    FolderListing back;
    MemStream in = StreamOf(Bytes(out));
    ASSERT_TRUE(ReadFolderListing(in, back));
    EXPECT_EQ(back, listing);

    // The three refusals: a folder count over 0x20000; a count of 100 with a single folder
    // present; one folder whose only file record is a bare code byte.
    for (const std::string &bytes : {U32(0x20001), U32(100) + Str("x") + U32(0), U32(1) + Str("x") + U32(1) + "\1"}) {
        MemStream bad = StreamOf(bytes);
        EXPECT_FALSE(ReadFolderListing(bad, back));
    }
}

TEST_F(RecordsTest, FileInfoMapRoundTripAndLimits)
{
    FileInfoMap map;
    map["\\a\\x.mp3"] = FileInfo("x.mp3", 3);
    map["\\a\\y.txt"] = FileInfo("y.txt", 4);
    MemStream out;
    ASSERT_TRUE(map.WriteTo(out));
    FileInfoMap back;
    MemStream in = StreamOf(Bytes(out));
    ASSERT_TRUE(back.ReadFrom(in));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back["\\a\\y.txt"].size, 4);

    MemStream tooMany = StreamOf(U32(0x20001));
    EXPECT_FALSE(back.ReadFrom(tooMany));
    // The first entry, key "k" with its record, is complete. The second has its key "l" but no
    // record, so the read fails partway.
    MemStream cut = StreamOf(U32(2) + Str("k") + Record("k", 1) + Str("l"));
    EXPECT_FALSE(back.ReadFrom(cut));
    // Before this, back held the two entries from the first read. A size of one shows that a read
    // empties the map first and that the complete "k" entry survives the failure.
    EXPECT_EQ(back.size(), 1u); // entries before the failure stay

    // A library larger than the streams' usual count loads back whole.
    FileInfoMap large;
    // 0x20000 + 5 is 131077 entries, past the bound the set and listing readers enforce. The key
    // "\l\131076" is the last one written, with size 131076.
    for (uint32_t i = 0; i < 0x20000 + 5; ++i)
        large["\\l\\" + std::to_string(i)] = FileInfo(std::to_string(i), i);
    MemStream largeOut;
    ASSERT_TRUE(large.WriteTo(largeOut));
    MemStream largeIn = StreamOf(Bytes(largeOut));
    ASSERT_TRUE(back.ReadFrom(largeIn));
    EXPECT_EQ(back.size(), large.size());
    EXPECT_EQ(back["\\l\\131076"].size, 131076);
}

TEST_F(RecordsTest, AttributeMapOperationsTakeTheFirstPair)
{
    AttributeMap map;
    // The extension "mp3", a count of 2, then pairs (0, 128) and (0, 192).
    // GetAttribute(ATTR_BITRATE) reads code 0 and returns the first value, 128.
    MemStream in = StreamOf(Str("mp3") + U32(2) + U32(0) + U32(128) + U32(0) + U32(192));
    ASSERT_TRUE(map.ReadFrom(in));
    EXPECT_EQ(map.GetExtractor(), &mp3);
    int32_t value = 0;
    ASSERT_TRUE(map.GetAttribute(ATTR_BITRATE, value));
    EXPECT_EQ(value, 128);
    map.SetAttribute(ATTR_BITRATE, 256);
    // SetAttribute replaced only the first pair with code 0; the second, (0, 192), is untouched.
    EXPECT_EQ(map.GetAttributes(), (std::vector<AttributeMap::Pair>{{0, 256}, {0, 192}}));
    map.RemoveAttribute(ATTR_BITRATE);
    EXPECT_EQ(map.GetAttributes(), (std::vector<AttributeMap::Pair>{{0, 192}}));
    EXPECT_FALSE(map.GetAttribute(ATTR_LENGTH, value));

    // An unregistered extension keeps its pairs without an extractor.
    MemStream ogg = StreamOf(Str("ogg") + U32(2) + U32(0) + U32(1) + U32(1) + U32(2));
    ASSERT_TRUE(map.ReadFrom(ogg));
    EXPECT_EQ(map.GetExtractor(), nullptr);
    EXPECT_EQ(map.GetAttributes().size(), 2u);
    EXPECT_EQ(map.GetDescription(), "");
}

// The Qt client's file records name no extractor (an empty extension) but
// carry the attribute codes both clients use: the file name's extension
// chooses the extractor then, so the bitrate and length show. A record that
// names its extension, or carries nothing, is read as it says.
TEST_F(RecordsTest, ARecordNamingNoExtractorIsDescribedByItsFileName)
{
    struct Case {
        const char *label;
        std::string name;
        std::string extension;
        std::vector<AttributeMap::Pair> pairs;
        bool bound;
        std::string description;
    };
    // "MP3" in capitals still binds mp3. Code 1 is printed as minutes and seconds, so 245 becomes
    // 04:05 and 5 becomes 00:05. The pair (2, 0) adds nothing to the text. A named extension is
    // taken as it stands: "mp3" binds even on Song.ogg, and "ogg" binds nothing even on Song.mp3.
    const Case cases[] = {
        {"search result path", "@@abcde\\Music\\Song.MP3", "", {{0, 128}, {1, 5}}, true, "Bitrate: 128, Length: 00:05"},
        {"shared-list name", "Song.mp3", "", {{0, 320}, {2, 0}, {1, 245}}, true, "Bitrate: 320, Length: 04:05"},
        {"nothing carried", "Song.mp3", "", {}, false, ""},
        {"no extractor for the name", "Song.flac", "", {{1, 5}, {4, 44100}, {5, 16}}, false, ""},
        {"extension named", "Song.ogg", "mp3", {{0, 192}}, true, "Bitrate: 192"},
        {"unknown extension named", "Song.mp3", "ogg", {{0, 128}}, false, ""},
    };
    for (const Case &c : cases) {
        // The record by hand: code byte 1, the name, the 64-bit size as two 32-bit words (9, then
        // 0), the extension, the pair count, then each pair as two 32-bit words.
        std::string bytes = std::string(1, '\1') + Str(c.name) + U32(9) + U32(0) + Str(c.extension) +
                            U32(static_cast<uint32_t>(c.pairs.size()));
        for (const auto &pair : c.pairs)
            bytes += U32(static_cast<uint32_t>(pair.first)) + U32(static_cast<uint32_t>(pair.second));
        MemStream in = StreamOf(bytes);
        FileInfo file;
        ASSERT_TRUE(file.ReadFrom(in)) << c.label;
        EXPECT_EQ(file.attributes.GetExtractor(), c.bound ? &mp3 : nullptr) << c.label;
        EXPECT_EQ(file.attributes.GetAttributes(), c.pairs) << c.label;
        EXPECT_EQ(file.attributes.GetDescription(), c.description) << c.label;
    }
}

TEST_F(RecordsTest, RegistryChoosesByExtension)
{
    AttributeMap map;
    // The path route matches the capitalised "MP3", while GetExtractor("MP3") does not.
    EXPECT_TRUE(registry.ExtractAttributes("C:\\Music\\Song.MP3", map)); // cannot be read: no pairs
    EXPECT_EQ(map.GetExtractor(), &mp3);
    EXPECT_EQ(registry.GetExtractor("mp3"), &mp3);
    EXPECT_EQ(registry.GetExtractor("MP3"), nullptr);
    EXPECT_EQ(registry.GetExtensionOf(&mp3), "mp3");

    AttributeMap none;
    // The extension is taken after the last dot of the whole path, so it includes "\file" and no
    // extractor matches. The call still returns true.
    EXPECT_TRUE(registry.ExtractAttributes("C:\\a.mp3\\file", none)); // extension "mp3\file"
    EXPECT_EQ(none.GetExtractor(), nullptr);
    EXPECT_FALSE(registry.HasExtractorFor("C:\\a.b\\file"));
}

TEST_F(RecordsTest, TranslatorIdsAreProcessLocalAndUnknownIdsNameNothing)
{
    // Ids come from this translator. The same text always gets the same nonzero id, and different
    // texts get different ids.
    const int32_t lame = translator.GetStringId("LAME 3.100");
    EXPECT_NE(lame, 0);
    EXPECT_EQ(translator.GetStringId("LAME 3.100"), lame);
    EXPECT_NE(translator.GetStringId("other"), lame);
    ASSERT_NE(translator.GetText(lame), nullptr);
    EXPECT_EQ(*translator.GetText(lame), "LAME 3.100");

    // A peer's ids go through its table; ids it does not name are removed.
    AttributeTranslationTable peer = {{7777, "LAME 3.100"}};
    struct Case {
        int32_t peerId;
        bool kept;
    };
    // Peer id 7777 is named in the peer's table and becomes the local id for the same text. Peer
    // id 1234 is not named, so the encoder pair is removed. The bitrate is kept in both cases, and
    // the extractor chosen for "song.mp3" is returned.
    for (const Case &c : {Case{7777, true}, Case{1234, false}}) {
        AttributeMap map;
        map.SetExtractor(&mp3);
        map.SetAttribute(ATTR_BITRATE, 160);
        map.SetAttribute(ATTR_ENCODER, c.peerId);
        EXPECT_EQ(registry.TranslateAttributes("x\\song.mp3", &map, &peer), &mp3);
        int32_t id = 0;
        EXPECT_EQ(map.GetAttribute(ATTR_ENCODER, id), c.kept) << c.peerId;
        if (c.kept) {
            EXPECT_EQ(id, lame);
        }
        EXPECT_TRUE(map.GetAttribute(ATTR_BITRATE, id));
    }

    // An id that was never translated prints no text (and reads no memory).
    AttributeMap raw;
    raw.SetExtractor(&mp3);
    raw.SetAttribute(ATTR_BITRATE, 128);
    // This id was never handed out by the translator, so the description shows only the bitrate.
    raw.SetAttribute(ATTR_ENCODER, 0x7fff1234);
    EXPECT_EQ(raw.GetDescription(), "Bitrate: 128");
}

TEST_F(RecordsTest, TranslationTableCountLimit)
{
    struct Case {
        uint32_t count;
        bool ok;
    };
    for (const Case &c : {Case{0x20000, true}, Case{0x20001, false}}) {
        // Entries of an id and an empty text, written as raw bytes at once.
        std::vector<unsigned char> bytes(4 + (c.ok ? size_t(c.count) * 8 : 0), 0);
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<unsigned char>(c.count >> (8 * i));
        for (uint32_t id = 0; id < c.count && c.ok; ++id)
            for (int i = 0; i < 4; ++i)
                bytes[4 + size_t(id) * 8 + i] = static_cast<unsigned char>(id >> (8 * i));
        MemStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
        AttributeTranslationTable table;
        EXPECT_EQ(in >> table, c.ok) << c.count;
    }
}

TEST_F(RecordsTest, CompressionRoundTripsAndRefusesBrokenOrOversizedBodies)
{
    // A 5004-byte body, which compresses well.
    const std::string body = std::string(5000, 'a') + "tail";
    MemStream stream = StreamOf("xx" + body);
    std::string skipped(2, '\0');
    ASSERT_TRUE(stream.Read(&skipped[0], 2)); // read bytes are dropped first
    ASSERT_TRUE(CompressStream(stream));
    const std::string compressed = Bytes(stream);
    EXPECT_LT(compressed.size(), body.size());
    // Decompression works in place on the same stream and must give back exactly the body, without
    // the two bytes read earlier.
    ASSERT_TRUE(DecompressStream(stream));
    EXPECT_EQ(Bytes(stream), body);

    // An empty stream both compresses and decompresses successfully and stays empty.
    MemStream empty;
    EXPECT_TRUE(CompressStream(empty));
    EXPECT_TRUE(DecompressStream(empty));
    EXPECT_EQ(empty.GetSize(), 0u);

    struct Case {
        const char *label;
        std::string bytes;
        uint64_t cap;
    };
    // A cap of 1000 is below the body's 5004 bytes.
    const Case refused[] = {
        {"truncated stream", compressed.substr(0, compressed.size() / 2), kMaxDecompressedSize},
        {"not zlib", "plain text, not compressed", kMaxDecompressedSize},
        {"inflates past the cap", compressed, 1000},
    };
    for (const Case &c : refused) {
        MemStream in = StreamOf(c.bytes);
        EXPECT_FALSE(DecompressStream(in, c.cap)) << c.label;
        EXPECT_EQ(Bytes(in), c.bytes) << c.label; // left unchanged
    }
}

// Bodies of many sizes, compressible and not, come back byte for byte;
// the cap admits a body of exactly its size and refuses one byte more.
TEST_F(RecordsTest, DecompressionKeepsEverySizeWithinItsCap)
{
    // Noise from a fixed seed does not compress; text does, up to a
    // thousandfold for a run of one byte.
    uint32_t seed = 12345;
    // A fixed seed makes the noise the same on every run; each byte is taken from bits above the
    // low 16 of the seed.
    auto noise = [&seed](size_t size) {
        std::string bytes(size, '\0');
        for (char &c : bytes) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 16);
        }
        return bytes;
    };
    auto text = [](size_t size) {
        std::string bytes;
        for (int line = 0; bytes.size() < size; ++line)
            bytes += "@@music\\Album " + std::to_string(line % 97) + "\\track " + std::to_string(line) + ".mp3\n";
        bytes.resize(size);
        return bytes;
    };
    struct Case {
        const char *label;
        std::string body;
    };
    // The noise sizes sit one below, at and one above 16384. The 5 MiB run of one byte is the case
    // that compresses most.
    const Case cases[] = {
        {"one byte", "x"},
        {"noise of 16383 bytes", noise(16383)},
        {"noise of 16384 bytes", noise(16384)},
        {"noise of 16385 bytes", noise(16385)},
        {"noise of 100000 bytes", noise(100000)},
        {"text of 65536 bytes", text(65536)},
        {"text of 300001 bytes", text(300001)},
        {"one byte repeated 5 MiB times", std::string(5 * 1024 * 1024, 'z')},
    };
    for (const Case &c : cases) {
        MemStream packed = StreamOf(c.body);
        ASSERT_TRUE(CompressStream(packed)) << c.label;
        const std::string compressed = Bytes(packed);

        MemStream whole = StreamOf(compressed);
        ASSERT_TRUE(DecompressStream(whole)) << c.label;
        EXPECT_TRUE(Bytes(whole) == c.body) << c.label;

        MemStream exact = StreamOf(compressed);
        // A cap equal to the body's size is accepted.
        ASSERT_TRUE(DecompressStream(exact, c.body.size())) << c.label << ": a cap of exactly its size";
        EXPECT_TRUE(Bytes(exact) == c.body) << c.label;

        MemStream over = StreamOf(compressed);
        // One byte short is refused, even when that leaves a cap of 0 for the one-byte body.
        EXPECT_FALSE(DecompressStream(over, c.body.size() - 1)) << c.label << ": a cap one byte short";
        EXPECT_TRUE(Bytes(over) == compressed) << c.label << ": left unchanged";

        // The head alone: as many bytes as asked for, or the whole body
        // when it is shorter.
        for (unsigned count : {1u, 1024u, 16385u, 10u * 1024 * 1024}) {
            MemStream head;
            // substr stops at the body's end. So a count of 10 MiB returns the whole body, for
            // example all 5 MiB of the repeated byte.
            ASSERT_TRUE(InflateHead(StreamOf(compressed), count, head)) << c.label << " head " << count;
            EXPECT_TRUE(Bytes(head) == c.body.substr(0, count)) << c.label << " head " << count;
        }
    }
}

// The head of a body is had without the rest: a body cut short after its
// head still gives the head (and no more), though the body itself is
// refused; a body that is not zlib gives nothing.
TEST_F(RecordsTest, TheHeadOfABodyNeedsOnlyItsFirstBytes)
{
    std::string body;
    for (int i = 0; body.size() < 200000; ++i)
        body += "file " + std::to_string(i * 7919 % 100003) + "\n";
    MemStream packed = StreamOf(body);
    ASSERT_TRUE(CompressStream(packed));
    // Keeps only the first half of the compressed bytes.
    const std::string cut = Bytes(packed).substr(0, packed.GetSize() / 2);

    MemStream head;
    ASSERT_TRUE(InflateHead(StreamOf(cut), 1024, head));
    EXPECT_EQ(Bytes(head), body.substr(0, 1024));
    MemStream whole = StreamOf(cut);
    EXPECT_FALSE(DecompressStream(whole));
    MemStream past;
    // The cut body holds fewer than 10 MiB of output, so this head is refused, while 1024 bytes
    // were enough.
    EXPECT_FALSE(InflateHead(StreamOf(cut), 10u * 1024 * 1024, past)) << "asks for more than the cut body holds";

    // Bytes already read from the stream are not part of its body.
    MemStream offset = StreamOf("ab" + Bytes(packed));
    std::string skipped(2, '\0');
    ASSERT_TRUE(offset.Read(&skipped[0], 2));
    // Inflation starts at the read position, after "ab", and the check below shows the read
    // position is not moved.
    ASSERT_TRUE(InflateHead(offset, 10, head));
    EXPECT_EQ(Bytes(head), body.substr(0, 10));
    EXPECT_EQ(offset.GetReadPosition(), 2u);

    MemStream plain = StreamOf("plain text, not compressed");
    // A stream that is not zlib is refused. An empty stream, by contrast, succeeds with an empty
    // head.
    EXPECT_FALSE(InflateHead(plain, 10, head));
    MemStream empty;
    ASSERT_TRUE(InflateHead(empty, 10, head));
    EXPECT_EQ(head.GetSize(), 0u);
}

} // namespace
