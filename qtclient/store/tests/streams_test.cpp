// Byte streams: MemStream storage and sharing, QFileStreamer, the field
// encoding and the limits every reader enforces on outside input.
#include "qtclient/store/datastore.h"
#include "qtclient/store/extendedasciitranslator.h"
#include "qtclient/store/fileinfo.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/qfilestreamer.h"
#include "qtclient/store/stream.h"
#include "qtclient/store/userstats.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Returns only the unread bytes, from the read index to the end of the stored data, so bytes
// already consumed by reads are left out.
std::string bytesOf(const MemStream& stream)
{
    return std::string(stream.data() + stream.readIndex(), size_t(stream.bytesAvailable()));
}

// Appends the bytes with no length prefix, so tests can build truncated or hand-made encodings
// that the typed writers would never produce.
void putRaw(MemStream& stream, const std::string& bytes)
{
    stream.write(bytes.data(), int(bytes.size()));
}

// An input stream over fixed bytes that records the largest single read asked
// of it, to show how much a reader requested before the bytes were there.
class RecordingInput : public InputStream {
public:
    explicit RecordingInput(std::string bytes) : m_bytes(std::move(bytes)) {}
    // The request is recorded before it is checked, so refused requests also count toward
    // m_largestRequest. A request larger than what remains fails without moving m_position.
    bool read(void* destination, int n) override
    {
        m_largestRequest = std::max(m_largestRequest, n);
        // The negative check comes first so that a negative n cannot turn into a huge size_t in
        // the comparison.
        if (n < 0 || size_t(n) > m_bytes.size() - m_position)
            return false;
        std::copy_n(m_bytes.data() + m_position, n, static_cast<char*>(destination));
        m_position += size_t(n);
        return true;
    }
    std::string m_bytes;
    size_t m_position = 0;
    int m_largestRequest = 0;
};

// An output stream that refuses everything after a number of bytes.
class LimitedOutput : public OutputStream {
public:
    explicit LimitedOutput(int limit) : m_left(limit) {}
    // A write is accepted only whole. One larger than the remaining budget fails and leaves m_left
    // unchanged: with a limit of 5, a 4-byte length passes and a 6-byte body then fails.
    bool write(const void*, int n) override
    {
        if (n > m_left)
            return false;
        m_left -= n;
        return true;
    }
    int m_left;
};

// Each case pairs a byte count with the expected capacity. Storage starts at 256 and doubles until
// it exceeds the count, so one free byte always remains: 255 fits in 256, 256 needs 512, and 5000
// goes through 4096 to 8192.
TEST(MemStreamTest, GrowsByDoublingAndAlwaysKeepsAFreeByte)
{
    struct Case {
        int written;
        int capacity;
    };
    const Case cases[] = {{0, 256}, {255, 256}, {256, 512}, {511, 512}, {512, 1024}, {5000, 8192}};
    for (const Case& c : cases) {
        MemStream stream;
        const std::string bytes(size_t(c.written), 'x');
        EXPECT_TRUE(stream.write(bytes.data(), c.written));
        EXPECT_EQ(stream.capacity(), c.capacity) << c.written;
        EXPECT_EQ(stream.size(), c.written);
        EXPECT_EQ(bytesOf(stream), bytes);
    }
}

// 1000 four-byte numbers make 4000 bytes and cross several growth steps. Reading them back in
// order shows that growth keeps the earlier bytes. The final one-byte read fails because nothing
// is left.
TEST(MemStreamTest, ManySmallWritesKeepEveryByteInOrder)
{
    MemStream stream;
    for (quint32 i = 0; i < 1000; ++i)
        ASSERT_TRUE(stream.writeNumber(i));
    for (quint32 i = 0; i < 1000; ++i) {
        quint32 value = 0;
        ASSERT_TRUE(stream.readNumber(value));
        EXPECT_EQ(value, i);
    }
    quint8 extra;
    EXPECT_FALSE(stream.readNumber(extra));
}

// Three bytes cannot satisfy a four-byte read. The target keeps its earlier value 7 and the read
// index does not move, so the same bytes can still be read afterward.
TEST(MemStreamTest, ShortReadFailsAndConsumesNothing)
{
    MemStream stream;
    putRaw(stream, "abc");
    quint32 value = 7;
    EXPECT_FALSE(stream.readNumber(value));
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(stream.bytesAvailable(), 3);
    char out[3];
    EXPECT_TRUE(stream.read(out, 3));
    EXPECT_EQ(std::string(out, 3), "abc");
}

// Negative counts are refused for reading and for writing, and neither call changes the size or
// the read position.
TEST(MemStreamTest, NegativeCountsFail)
{
    MemStream stream;
    putRaw(stream, "abc");
    char out[4];
    EXPECT_FALSE(stream.read(out, -1));
    EXPECT_FALSE(stream.write("x", -1));
    EXPECT_EQ(stream.size(), 3);
    EXPECT_EQ(stream.bytesAvailable(), 3);
}

// Copy construction and copy assignment both share one buffer and one read position. Reading two
// bytes through second advances first's read index, and bytes written through third show up when
// reading from first.
TEST(MemStreamTest, CopiesShareBytesAndReadPosition)
{
    MemStream first;
    putRaw(first, "abcdef");
    MemStream second = first;
    MemStream third;
    third = first;
    EXPECT_TRUE(second.sharesBufferWith(first));
    EXPECT_TRUE(third.sharesBufferWith(first));

    char two[2];
    ASSERT_TRUE(second.read(two, 2));
    EXPECT_EQ(first.readIndex(), 2);
    putRaw(third, "gh");
    EXPECT_EQ(bytesOf(first), "cdefgh");
}

// The bytes stay readable through the copy after maker has gone out of scope, even when maker had
// grown past the initial 256 bytes.
TEST(MemStreamTest, BufferOutlivesTheStreamThatMadeIt)
{
    MemStream survivor;
    {
        MemStream maker;
        putRaw(maker, std::string(300, 'z')); // grows the storage too
        survivor = maker;
    }
    EXPECT_EQ(bytesOf(survivor), std::string(300, 'z'));
}

// The 600 bytes grew the capacity to 1024. reset clears the size and the read index, but the
// capacity stays as it was.
TEST(MemStreamTest, ResetForgetsBytesButKeepsStorage)
{
    MemStream stream;
    putRaw(stream, std::string(600, 'a'));
    char one;
    stream.read(&one, 1);
    stream.reset();
    EXPECT_EQ(stream.size(), 0);
    EXPECT_EQ(stream.readIndex(), 0);
    EXPECT_EQ(stream.capacity(), 1024);
}

// reserve only grows the storage. 100 is below the current 256, so nothing happens, while 1000
// sets the capacity to exactly 1000 with no doubling. Data is copied straight to writePointer, and
// commitWrite advances the size; 600 plus 400 fills the storage, leaving freeSpace at 0.
TEST(MemStreamTest, ReserveThenCommitFillsAFrameInPlace)
{
    MemStream stream;
    stream.reserve(100); // below the capacity: nothing changes
    EXPECT_EQ(stream.capacity(), 256);
    stream.reserve(1000);
    EXPECT_EQ(stream.capacity(), 1000);

    const std::string frame(1000, 'q');
    std::copy(frame.begin(), frame.begin() + 600, stream.writePointer());
    stream.commitWrite(600);
    std::copy(frame.begin() + 600, frame.end(), stream.writePointer());
    stream.commitWrite(400);
    EXPECT_EQ(stream.size(), 1000);
    EXPECT_EQ(stream.freeSpace(), 0);
    EXPECT_EQ(bytesOf(stream), frame);
}

TEST(MemStreamDeathTest, ReserveOnAFilledStreamAndCommitBeyondCapacityStop)
{
    // The threadsafe style runs each death statement in a freshly re-executed child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // reserve is expected to abort when the stream already holds data, and commitWrite to abort
    // when the count exceeds the 256-byte capacity of a fresh stream.
    EXPECT_DEATH(
        {
            MemStream stream;
            putRaw(stream, "x");
            stream.reserve(1000);
        },
        "");
    EXPECT_DEATH(
        {
            MemStream stream;
            stream.commitWrite(257);
        },
        "");
}

// Each integer is stored least significant byte first, so 0x0102 becomes 02 01. The bool true is
// one byte 01, which gives 1 + 2 + 4 + 8 + 1 = 16 bytes.
TEST(StreamNumbersTest, IntegersAreLittleEndian)
{
    MemStream stream;
    stream.writeNumber<quint8>(0xAB);
    stream.writeNumber<quint16>(0x0102);
    stream.writeNumber<quint32>(0x01020304);
    stream.writeNumber<qint64>(0x0102030405060708LL);
    stream.writeBool(true);
    EXPECT_EQ(bytesOf(stream), std::string("\xAB\x02\x01\x04\x03\x02\x01\x08\x07\x06\x05\x04\x03\x02\x01\x01", 16));

    quint8 byte;
    quint16 u16;
    quint32 u32;
    qint64 i64;
    bool flag = false;
    ASSERT_TRUE(stream.readNumber(byte) && stream.readNumber(u16) && stream.readNumber(u32) && stream.readNumber(i64) &&
                stream.readBool(flag));
    EXPECT_EQ(byte, 0xAB);
    EXPECT_EQ(u16, 0x0102);
    EXPECT_EQ(u32, 0x01020304u);
    EXPECT_EQ(i64, 0x0102030405060708LL);
    EXPECT_TRUE(flag);
}

TEST(StreamNumbersTest, AnyNonZeroFlagByteIsTrue)
{
    // flag starts as the opposite of the expected result, so a read that left it untouched would
    // fail the check. Any non-zero byte reads as true.
    for (int value : {0, 1, 2, 0x80, 0xFF}) {
        MemStream stream;
        stream.writeNumber<quint8>(quint8(value));
        bool flag = value == 0;
        ASSERT_TRUE(stream.readBool(flag));
        EXPECT_EQ(flag, value != 0) << value;
    }
}

TEST(StreamStringTest, ReadsAtTheLimitAndRefusesAboveIt)
{
    struct Case {
        quint32 length;
        bool accepted;
    };
    // The limit is 0x20000 bytes. Lengths up to it are accepted, including 4097, which is just
    // past 4096. Above it the read fails after consuming only the four length bytes. Refused cases
    // carry just 16 body bytes, because the refusal must come before any body is needed.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{4096, true}, Case{4097, true}, Case{0x20000, true},
                          Case{0x20001, false}, Case{0x80000000u, false}, Case{0xFFFFFFFFu, false}}) {
        MemStream stream;
        stream.writeNumber(c.length);
        const size_t body = c.accepted ? c.length : 16;
        putRaw(stream, std::string(body, 'a'));
        std::string value = "old";
        EXPECT_EQ(stream.readStdString(value), c.accepted) << c.length;
        if (c.accepted) {
            EXPECT_EQ(value, std::string(c.length, 'a'));
            EXPECT_EQ(stream.bytesAvailable(), 0);
        } else {
            EXPECT_EQ(value, "old");
            EXPECT_EQ(stream.readIndex(), 4) << "only the length is consumed";
        }
    }
}

TEST(StreamStringTest, CutAtTheFirstNulButConsumesTheWholeField)
{
    // With an embedded NUL, only "ab" is returned, yet the whole announced length is skipped, so
    // the following 99 is read from the right place.
    for (size_t pad : {size_t(0), size_t(5000)}) { // short and long string paths
        const std::string body = std::string("ab\0cd", 5) + std::string(pad, 'e');
        MemStream stream;
        stream.writeStdString(body);
        stream.writeNumber<quint32>(99);
        std::string value;
        ASSERT_TRUE(stream.readStdString(value));
        EXPECT_EQ(value, "ab");
        quint32 next = 0;
        ASSERT_TRUE(stream.readNumber(next));
        EXPECT_EQ(next, 99u);
    }
}

TEST(StreamStringTest, TruncatedStringFailsAndLeavesTheValue)
{
    // Each body is one byte short of its announced length. The read fails, value keeps "old", and
    // the memory stream consumes only the four length bytes.
    for (quint32 length : {10u, 5000u, 0x20000u}) {
        MemStream stream;
        stream.writeNumber(length);
        putRaw(stream, std::string(length - 1, 'a'));
        std::string value = "old";
        EXPECT_FALSE(stream.readStdString(value)) << length;
        EXPECT_EQ(value, "old");
        EXPECT_EQ(stream.bytesAvailable(), int(length - 1)) << "a memory stream consumes only the length";
    }
}

TEST(StreamStringTest, AnnouncedLengthIsNotRequestedBeforeTheBytesArrive)
{
    // The length is built by hand, low byte first, with the fourth byte left zero. It announces
    // 0x20000 bytes, but only 100 follow. The reader must not ask for the whole announced length
    // at once, so no single request may exceed 4096 bytes.
    std::string wire(4, '\0');
    const quint32 length = 0x20000;
    wire[0] = char(length & 0xFF);
    wire[1] = char((length >> 8) & 0xFF);
    wire[2] = char((length >> 16) & 0xFF);
    wire += std::string(100, 'x');
    RecordingInput input(wire);
    std::string value = "old";
    EXPECT_FALSE(input.readStdString(value));
    EXPECT_EQ(value, "old");
    EXPECT_LE(input.m_largestRequest, 4096);
}

TEST(StreamStringTest, PiecewiseReadOfALongStringFromAnyStream)
{
    // A 9000-byte field is read through a plain InputStream. The result is cut at the NUL at
    // offset 7000, and all 4 + 9000 bytes are still consumed.
    std::string body(9000, 'x');
    body[7000] = '\0';
    MemStream encoded;
    encoded.writeStdString(body);
    RecordingInput input(bytesOf(encoded));
    std::string value;
    ASSERT_TRUE(input.readStdString(value));
    EXPECT_EQ(value, std::string(7000, 'x'));
    EXPECT_EQ(input.m_position, input.m_bytes.size());
}

TEST(StreamStringTest, ByteStringsAreWrittenWholeAndTextIsCutAtNul)
{
    // writeStdString writes every byte, NULs included, after the length 3. writeQString encodes
    // the text and stops at its first NUL, so the length is 5, the encoded size of the part before
    // the NUL, and "tail" is not written.
    MemStream bytes;
    bytes.writeStdString(std::string("a\0b", 3));
    EXPECT_EQ(bytesOf(bytes), std::string("\x03\0\0\0a\0b", 7));

    MemStream text;
    text.writeQString(QString::fromUtf8("\xC3\xA9t\xC3\xA9") + QChar(0) + QStringLiteral("tail"));
    EXPECT_EQ(bytesOf(text), std::string("\x05\0\0\0\xC3\xA9t\xC3\xA9", 9));
}

TEST(StreamStringTest, TextRoundTrip)
{
    // The samples are a null QString, plain ASCII and two multibyte texts; each must come back
    // equal after a write and a read.
    const QString samples[] = {QString(), QStringLiteral("abc"), QString::fromUtf8("\xD0\x9F\xD1\x80\xD0\xB8"),
                               QString::fromUtf8("\xF0\x9F\x8E\xB5 music")};
    for (const QString& sample : samples) {
        MemStream stream;
        ASSERT_TRUE(stream.writeQString(sample));
        QString back = QStringLiteral("old");
        ASSERT_TRUE(stream.readQString(back));
        EXPECT_EQ(back, sample);
    }
}

// Text fields go through the client's decoding: UTF-8 when it round-trips,
// else the chosen code page, else Latin-1. Byte strings are never decoded.
TEST(StreamStringTest, TextIsDecodedByTheCodePageWhenNotUtf8)
{
    // Creates the global and global_value types and relates them in the store that the translator
    // is built on.
    ScopedDataStore store;
    Type& global = store.CreateType("global", TypeKind::Entity, true);
    Type& globalValue = store.CreateType("global_value", TypeKind::Value, true);
    global.Relate(globalValue, 1, 0);

    struct Case {
        std::string bytes;
        QString latin1;
        QString windows1251;
    };
    // Each case gives raw bytes and the text expected under the Latin-1 fallback and under
    // windows-1251. Bytes that are valid UTF-8 decode the same either way. The last case shows the
    // cut at NUL happens before decoding, so the bytes after it play no part.
    const Case cases[] = {
        {"abc", QStringLiteral("abc"), QStringLiteral("abc")},
        {"\xC3\xA9", QString(QChar(0xE9)), QString(QChar(0xE9))},
        {"\xE9", QString(QChar(0xE9)), QString(QChar(0x439))},
        {std::string("\xE9\0\xC3\xA9", 4), QString(QChar(0xE9)), QString(QChar(0x439))},
    };
    // Writes a count and the four byte strings, then reads them as a string list, so every element
    // goes through text decoding.
    auto readAll = [&](bool windows1251) {
        MemStream stream;
        stream.writeNumber<quint32>(quint32(std::size(cases)));
        for (const Case& c : cases)
            stream.writeStdString(c.bytes);
        std::list<QString> texts;
        ASSERT_TRUE(stream.readStringList(texts));
        auto text = texts.begin();
        for (const Case& c : cases)
            EXPECT_EQ(*text++, windows1251 ? c.windows1251 : c.latin1);
    };

    // Latin-1 is expected without a translator and also with a translator whose code page is not
    // yet set. Only after SetCodePage is windows-1251 used.
    readAll(false);
    {
        ExtendedAsciiTranslator translator(store);
        readAll(false);
        translator.SetCodePage("windows-1251");
        readAll(true);

        // The same byte, read as a byte string while the code page is active, comes back
        // unchanged.
        MemStream raw;
        raw.writeStdString("\xE9");
        std::string bytes;
        ASSERT_TRUE(raw.readStdString(bytes));
        EXPECT_EQ(bytes, "\xE9");
    }
}

TEST(StreamStringTest, FailedWritesAreReported)
{
    // Each write exceeds its budget. The length plus six body bytes need 10 of 5, and the text's
    // 4-byte length alone exceeds 3. A count plus two default UserStats do not fit in 34 bytes.
    LimitedOutput output(5);
    EXPECT_FALSE(output.writeStdString("abcdef"));
    LimitedOutput text(3);
    EXPECT_FALSE(text.writeQString(QStringLiteral("a")));
    LimitedOutput list(4 + 20 + 10);
    std::list<UserStats> stats(2);
    EXPECT_FALSE(list.writeList(stats));
}

// Every container reader: a u32 count and that many elements.
struct ContainerCase {
    const char* name;
    void (*writeElement)(OutputStream& out, quint32 index);
    bool (*read)(InputStream& in, size_t& size);
};

// Every writer puts the index into its element, so each element differs from the others.
// CountAtTheLimitIsRead expects the full count back even from containers that drop repeats, and
// this keeps that true.
const ContainerCase kContainers[] = {
    {"StringList", [](OutputStream& out, quint32 i) { out.writeQString(QString::number(i)); },
     [](InputStream& in, size_t& size) {
         std::list<QString> v;
         const bool ok = in.readStringList(v);
         size = v.size();
         return ok;
     }},
    {"StringSet", [](OutputStream& out, quint32 i) { out.writeQString(QString::number(i)); },
     [](InputStream& in, size_t& size) {
         std::set<QString> v;
         const bool ok = in.readStringSet(v);
         size = v.size();
         return ok;
     }},
    {"NumberList", [](OutputStream& out, quint32 i) { out.writeNumber(i); },
     [](InputStream& in, size_t& size) {
         std::list<quint32> v;
         const bool ok = in.readNumberList(v);
         size = v.size();
         return ok;
     }},
    {"UserStatsList",
     [](OutputStream& out, quint32 i) {
         UserStats s;
         s.m_averageSpeed = i;
         s.write(out);
     },
     [](InputStream& in, size_t& size) {
         std::list<UserStats> v;
         const bool ok = in.readUserStatsList(v);
         size = v.size();
         return ok;
     }},
    {"UserAddressList",
     [](OutputStream& out, quint32 i) {
         out.writeQString(QStringLiteral("u"));
         out.writeNumber(i);
         out.writeNumber<quint32>(2234);
     },
     [](InputStream& in, size_t& size) {
         UserAddressList v;
         const bool ok = in.readUserAddressList(v);
         size = v.size();
         return ok;
     }},
    {"StringPairList",
     [](OutputStream& out, quint32 i) {
         out.writeQString(QStringLiteral("k"));
         out.writeQString(QString::number(i));
     },
     [](InputStream& in, size_t& size) {
         StringPairList v;
         const bool ok = in.readStringPairList(v);
         size = v.size();
         return ok;
     }},
    {"StringNumberList",
     [](OutputStream& out, quint32 i) {
         out.writeQString(QStringLiteral("k"));
         out.writeNumber(i);
     },
     [](InputStream& in, size_t& size) {
         StringNumberList v;
         const bool ok = in.readStringNumberList(v);
         size = v.size();
         return ok;
     }},
    {"FileInfoList",
     [](OutputStream& out, quint32 i) {
         FileInfo f;
         f.m_name = std::to_string(i);
         f.m_size = i;
         f.write(out);
     },
     [](InputStream& in, size_t& size) {
         std::list<FileInfo> v;
         const bool ok = in.readFileInfoList(v);
         size = v.size();
         return ok;
     }},
    {"FileInfoMap",
     [](OutputStream& out, quint32 i) {
         out.writeStdString(std::to_string(i));
         out.writeNumber<quint32>(0);
     },
     [](InputStream& in, size_t& size) {
         FileInfoMap v;
         const bool ok = in.readFileInfoMap(v);
         size = v.size();
         return ok;
     }},
    {"AttributeTranslationTable",
     [](OutputStream& out, quint32 i) {
         out.writeNumber(i);
         out.writeStdString("name");
     },
     [](InputStream& in, size_t& size) {
         AttributeTranslationTable v;
         const bool ok = in.readAttributeTranslationTable(v);
         size = v.size();
         return ok;
     }},
};

class ContainerLimitTest : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(ContainerLimitTest, ZeroCountGivesAnEmptyContainer)
{
    MemStream stream;
    stream.writeNumber<quint32>(0);
    // size starts at 99, so a reader that never reported a size would be caught.
    size_t size = 99;
    EXPECT_TRUE(GetParam().read(stream, size));
    EXPECT_EQ(size, 0u);
}

TEST_P(ContainerLimitTest, CountAtTheLimitIsRead)
{
    MemStream stream;
    // A count equal to kStreamMaxCount is allowed, and every written element must be consumed.
    stream.writeNumber<quint32>(kStreamMaxCount);
    for (quint32 i = 0; i < kStreamMaxCount; ++i)
        GetParam().writeElement(stream, i);
    size_t size = 0;
    EXPECT_TRUE(GetParam().read(stream, size));
    EXPECT_EQ(size, size_t(kStreamMaxCount));
    EXPECT_EQ(stream.bytesAvailable(), 0);
}

TEST_P(ContainerLimitTest, CountAboveTheLimitFailsAtOnce)
{
    // Counts above kStreamMaxCount, including ones with the top bit set, are refused right after
    // the count is read. The container stays empty, and the element written after the count is
    // never touched.
    for (quint32 count : {kStreamMaxCount + 1, 0x80000000u, 0xFFFFFFFFu}) {
        MemStream stream;
        stream.writeNumber(count);
        GetParam().writeElement(stream, 0);
        size_t size = 99;
        EXPECT_FALSE(GetParam().read(stream, size)) << count;
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(stream.readIndex(), 4) << "nothing after the count is read";
    }
}

TEST_P(ContainerLimitTest, TruncatedElementFailsAndKeepsTheEarlierOnes)
{
    // Three elements are encoded, then every shorter prefix is read. Each prefix must fail,
    // keeping at most the two earlier elements.
    MemStream whole;
    whole.writeNumber<quint32>(3);
    for (quint32 i = 0; i < 3; ++i)
        GetParam().writeElement(whole, i);
    const std::string complete = bytesOf(whole);

    // Cut the encoding at every length short of complete: the read fails
    // without running past the end (the sanitizer watches), and what it kept
    // are whole elements.
    for (size_t cut = 0; cut < complete.size(); ++cut) {
        MemStream stream;
        putRaw(stream, complete.substr(0, cut));
        size_t size = 99;
        EXPECT_FALSE(GetParam().read(stream, size)) << cut;
        EXPECT_LE(size, 2u) << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ContainerLimitTest, ::testing::ValuesIn(kContainers),
                         [](const ::testing::TestParamInfo<ContainerCase>& info) { return info.param.name; });

TEST(StreamContainerTest, ListsKeepWireOrderAndDuplicates)
{
    MemStream stream;
    stream.writeNumber<quint32>(3);
    for (const char* s : {"b", "a", "b"})
        stream.writeQString(QString::fromLatin1(s));
    // The reader replaces earlier contents ("stale" is gone) and keeps duplicates in wire order.
    std::list<QString> values{QStringLiteral("stale")};
    ASSERT_TRUE(stream.readStringList(values));
    EXPECT_EQ(values, (std::list<QString>{"b", "a", "b"}));
}

TEST(StreamContainerTest, SetsDropRepeatsAndSortByText)
{
    MemStream stream;
    stream.writeNumber<quint32>(4);
    for (const char* s : {"b", "a", "b", "C"})
        stream.writeQString(QString::fromLatin1(s));
    // The set reader replaces earlier contents, drops the repeated "b" and orders by text, with
    // uppercase "C" before the lowercase letters.
    std::set<QString> values{QStringLiteral("stale")};
    ASSERT_TRUE(stream.readStringSet(values));
    EXPECT_EQ(values, (std::set<QString>{"C", "a", "b"}));
}

TEST(StreamContainerTest, TupleListsRoundTrip)
{
    // One stream carries, back to back, two name-and-two-number entries, one string pair, one
    // string with a number, a bare pair with no count, and a number list. Each reader must consume
    // exactly its own bytes so the next one starts in the right place and nothing is left over.
    MemStream stream;
    stream.writeNumber<quint32>(2);
    stream.writeQString(QStringLiteral("alice"));
    stream.writeNumber<quint32>(0x0100007F);
    stream.writeNumber<quint32>(2234);
    stream.writeQString(QStringLiteral("bob"));
    stream.writeNumber<quint32>(0x0200007F);
    stream.writeNumber<quint32>(2235);
    stream.writeNumber<quint32>(1);
    stream.writeQString(QStringLiteral("key"));
    stream.writeQString(QStringLiteral("value"));
    stream.writeNumber<quint32>(1);
    stream.writeQString(QStringLiteral("room"));
    stream.writeNumber<quint32>(42);
    stream.writeNumber<quint32>(7);
    stream.writeNumber<quint32>(8);
    stream.writeNumber<quint32>(2);
    stream.writeNumber<quint32>(5);
    stream.writeNumber<quint32>(6);

    UserAddressList addresses;
    StringPairList pairs;
    StringNumberList numbered;
    std::pair<quint32, quint32> pair;
    std::list<quint32> numbers;
    ASSERT_TRUE(stream.readUserAddressList(addresses));
    ASSERT_TRUE(stream.readStringPairList(pairs));
    ASSERT_TRUE(stream.readStringNumberList(numbered));
    ASSERT_TRUE(stream.readPair(pair));
    ASSERT_TRUE(stream.readNumberList(numbers));
    EXPECT_EQ(stream.bytesAvailable(), 0);

    EXPECT_EQ(addresses, (UserAddressList{{"alice", {0x0100007F, 2234}}, {"bob", {0x0200007F, 2235}}}));
    EXPECT_EQ(pairs, (StringPairList{{"key", "value"}}));
    EXPECT_EQ(numbered, (StringNumberList{{"room", 42}}));
    EXPECT_EQ(pair, std::make_pair(7u, 8u));
    EXPECT_EQ(numbers, (std::list<quint32>{5, 6}));
}

TEST(StreamContainerTest, ShortPairFailsAndLeavesTheValue)
{
    // A pair needs two four-byte numbers, but only four plus two bytes are present. The read fails
    // and the pair keeps 9, 9.
    MemStream stream;
    stream.writeNumber<quint32>(1);
    stream.writeNumber<quint16>(2);
    std::pair<quint32, quint32> pair(9, 9);
    EXPECT_FALSE(stream.readPair(pair));
    EXPECT_EQ(pair, std::make_pair(9u, 9u));
}

TEST(QFileStreamerTest, ReadsAndWritesADevice)
{
    QBuffer device;
    ASSERT_TRUE(device.open(QIODevice::ReadWrite));
    QFileStreamer streamer(&device);
    ASSERT_TRUE(streamer.writeQString(QStringLiteral("hello")));
    ASSERT_TRUE(streamer.writeNumber<quint32>(77));
    // The device gets the same encoding as a MemStream: length 5, the text, then 77 as 4D 00 00
    // 00.
    EXPECT_EQ(device.data(), QByteArray("\x05\0\0\0hello\x4D\0\0\0", 13));

    // Writing left the device position at the end, so it must be moved back to 0 before anything
    // can be read.
    device.seek(0);
    QString text;
    quint32 number = 0;
    ASSERT_TRUE(streamer.readQString(text));
    ASSERT_TRUE(streamer.readNumber(number));
    EXPECT_EQ(text, QStringLiteral("hello"));
    EXPECT_EQ(number, 77u);
    quint8 past;
    EXPECT_FALSE(streamer.readNumber(past)) << "end of the device";
}

TEST(QFileStreamerTest, ShortOrRefusedTransfersFail)
{
    // The length says 10 bytes, but only 3 follow, so the read fails and value stays "old".
    QByteArray bytes("\x0A\0\0\0abc", 7);
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    QFileStreamer streamer(&device);
    std::string value = "old";
    EXPECT_FALSE(streamer.readStdString(value));
    EXPECT_EQ(value, "old");
    EXPECT_FALSE(streamer.writeNumber<quint32>(1)) << "the device is read-only";

    // A buffer that was never opened refuses reads and writes alike.
    QBuffer closed;
    QFileStreamer onClosed(&closed);
    char c;
    EXPECT_FALSE(onClosed.read(&c, 1));
    EXPECT_FALSE(onClosed.write("x", 1));
}

} // namespace
