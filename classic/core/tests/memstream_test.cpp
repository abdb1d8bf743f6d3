/*
 * Tests MemStream: how its buffer grows, reads that fail without consuming anything, little-endian
 * integers, length-prefixed strings and lists capped at 0x20000, copies that share a buffer until
 * one writes, and Persistent records written as a list. WithString writes a raw uint32 length and
 * the bytes separately, so a test can announce a length that disagrees with the data that follows.
 * TrickleStream checks that string reading asks for bounded chunks instead of trusting the
 * announced length.
 */
#include "classic/core/memstream.h"
#include "classic/core/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <set>
#include <string>

namespace {

// The length is written as given, not taken from bytes, so over-limit and truncated strings can be
// built.
MemStream WithString(uint32_t length, const std::string &bytes)
{
    MemStream s;
    WriteValue(s, length);
    s.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
    return s;
}

TEST(MemStreamTest, CapacityDoublesAndStaysAboveTheSize)
{
    struct Case {
        unsigned written;
        unsigned capacity;
    };
    // Capacity starts at 256 and doubles while it is not larger than the size. So 256 bytes give
    // 512, 512 give 1024, and 5000 go 256, 512, 1024, 2048, 4096, 8192.
    for (Case c : {Case{0, 256}, Case{255, 256}, Case{256, 512}, Case{511, 512}, Case{512, 1024}, Case{5000, 8192}}) {
        MemStream s;
        std::string bytes(c.written, 'x');
        ASSERT_TRUE(s.Write(bytes.data(), c.written));
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.written;
        EXPECT_EQ(s.GetSize(), c.written);
    }
    // Built from no bytes, the stream still starts with the 256-byte capacity.
    MemStream fromEmpty("", 0);
    EXPECT_EQ(fromEmpty.GetSize(), 0u);
    EXPECT_EQ(fromEmpty.GetCapacity(), 256u);
}

TEST(MemStreamTest, ShortReadConsumesNothing)
{
    MemStream s("abc", 3);
    char out[4] = {};
    // Four bytes asked from three fails, and the read position stays at 0.
    EXPECT_FALSE(s.Read(out, 4));
    EXPECT_EQ(s.GetReadPosition(), 0u);
    EXPECT_TRUE(s.Read(out, 3));
    EXPECT_EQ(std::string(out, 3), "abc");
    // A zero-length read succeeds even at the end; one more byte fails.
    EXPECT_TRUE(s.Read(out, 0));
    EXPECT_FALSE(s.Read(out, 1));
}

TEST(MemStreamTest, IntegersAreLittleEndian)
{
    MemStream s;
    WriteValue(s, uint32_t(0x01020304));
    WriteValue(s, uint64_t(0x1122334455667788ull));
    WriteValue(s, true);
    // 0x01020304 is stored as 4, 3, 2, 1, the uint64 likewise, and the bool as one byte, 13 bytes
    // in all.
    const unsigned char expected[] = {4, 3, 2, 1, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 1};
    ASSERT_EQ(s.GetSize(), sizeof(expected));
    EXPECT_TRUE(std::equal(expected, expected + sizeof(expected), s.GetData()));
    uint32_t a = 0;
    uint64_t b = 0;
    bool c = false;
    EXPECT_TRUE(ReadValue(s, a) && ReadValue(s, b) && ReadValue(s, c));
    EXPECT_EQ(a, 0x01020304u);
    EXPECT_EQ(b, 0x1122334455667788ull);
    EXPECT_TRUE(c);
}

TEST(MemStreamTest, StringLengthLimitAndNulCut)
{
    std::string value = "old";
    // Exactly 0x20000 is accepted; 0x20001 is refused after reading only the four length bytes.
    MemStream atLimit = WithString(0x20000, std::string(0x20000, 'z'));
    EXPECT_TRUE(atLimit >> value);
    EXPECT_EQ(value.size(), 0x20000u);

    value = "old";
    MemStream overLimit = WithString(0x20001, std::string(0x20001, 'z'));
    EXPECT_FALSE(overLimit >> value);
    EXPECT_EQ(value, "old");
    EXPECT_EQ(overLimit.GetReadPosition(), 4u); // only the length was read

    // A length of 5 with a NUL at index 2 gives "ab", yet all 5 bytes are consumed, so the 42
    // written after it still reads correctly.
    MemStream withNul = WithString(5, std::string("ab\0cd", 5));
    WriteValue(withNul, uint32_t(42));
    EXPECT_TRUE(withNul >> value);
    EXPECT_EQ(value, "ab");
    uint32_t next = 0;
    EXPECT_TRUE(ReadValue(withNul, next));
    EXPECT_EQ(next, 42u);
}

TEST(MemStreamTest, TruncatedStringFailsWithoutReadingPastTheEnd)
{
    std::string value = "old";
    // The length 10 is read, but only 5 bytes follow: the read fails, the value stays "old", and
    // those 5 bytes remain.
    MemStream truncated = WithString(10, "12345");
    EXPECT_FALSE(truncated >> value);
    EXPECT_EQ(value, "old");
    EXPECT_EQ(truncated.GetReadPosition(), 4u);
    EXPECT_EQ(truncated.GetRemaining(), 5u);

    // Two bytes are fewer than the four-byte length, so even the length cannot be read.
    MemStream noLength("\x01\x00", 2);
    EXPECT_FALSE(noLength >> value);
}

// A stream that cannot say how much it holds (like a socket) and delivers
// only a few bytes: an announced length must not be allocated up front.
struct TrickleStream : InputStream {
    std::string bytes;
    size_t at = 0;
    unsigned largestRead = 0;
    bool Read(void *data, unsigned count) override
    {
        largestRead = std::max(largestRead, count);
        // Fails without moving at when fewer than count bytes remain; at never passes
        // bytes.size(), so the subtraction cannot wrap.
        if (bytes.size() - at < count)
            return false;
        std::copy_n(bytes.data() + at, count, static_cast<char *>(data));
        at += count;
        return true;
    }
};

TEST(MemStreamTest, AnnouncedLengthIsNotAllocatedBeforeTheBytesArrive)
{
    TrickleStream in;
    const uint32_t announced = 0x20000;
    in.bytes.assign(reinterpret_cast<const char *>(&announced), 4);
    in.bytes += "only a few bytes";
    std::string value = "old";
    EXPECT_FALSE(in >> value);
    EXPECT_EQ(value, "old");
    // The announced 0x20000 bytes are never asked for at once; every read here is at most 4096
    // bytes.
    EXPECT_LE(in.largestRead, 4096u);
}

TEST(MemStreamTest, ListsAndSetsHonourTheCountLimit)
{
    MemStream s;
    std::list<std::string> out{"x", "x", "y"};
    // The list written with duplicates is read into a set: "stale" is replaced, and x and y remain
    // once each.
    EXPECT_TRUE(s << out);
    std::set<std::string> set{"stale"};
    EXPECT_TRUE(s >> set);
    EXPECT_EQ(set, (std::set<std::string>{"x", "y"}));

    MemStream tooMany;
    // A count of 0x20001 is over the limit, and the list is emptied rather than kept.
    WriteValue(tooMany, uint32_t(0x20001));
    std::list<std::string> list{"stale"};
    EXPECT_FALSE(tooMany >> list);
    EXPECT_TRUE(list.empty());

    // Count 3 but only two strings present: the two are kept.
    MemStream shortList;
    WriteValue(shortList, uint32_t(3));
    shortList << std::string("a");
    shortList << std::string("b");
    EXPECT_FALSE(shortList >> list);
    EXPECT_EQ(list, (std::list<std::string>{"a", "b"}));
}

TEST(MemStreamTest, CopiesShareUntilOneWrites)
{
    MemStream first;
    first.Write("abcdefgh", 8);
    // The copy shares the buffer and the read position, so reading from first moves second too.
    MemStream second = first;
    char out[4];
    ASSERT_TRUE(first.Read(out, 4));
    EXPECT_EQ(second.GetReadPosition(), 4u); // shared buffer, shared position

    // Writing gives second its own buffer, with its read position at 0, while first keeps 8 bytes
    // and position 4.
    second.Write("XY", 2);
    EXPECT_EQ(second.GetReadPosition(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(second.GetData()), second.GetSize()), "abcdefghXY");
    EXPECT_EQ(first.GetSize(), 8u);
    EXPECT_EQ(first.GetReadPosition(), 4u);
}

struct Record : Persistent {
    std::string name;
    uint32_t number = 0;
    // A record is its string, then a uint32; the test below reads it back field by field.
    bool ReadFrom(InputStream &in) override { return (in >> name) && ReadValue(in, number); }
    bool WriteTo(OutputStream &out) const override { return (out << name) && WriteValue(out, number); }
};

TEST(MemStreamTest, WriteListWritesCountThenRecords)
{
    std::list<Record> records(2);
    records.front().name = "one";
    records.front().number = 1;
    records.back().name = "two";
    records.back().number = 2;
    MemStream s;
    // Writes the uint32 count 2, then each record's WriteTo output in list order.
    ASSERT_TRUE(s.WriteList(records));
    uint32_t count = 0;
    ASSERT_TRUE(ReadValue(s, count));
    EXPECT_EQ(count, 2u);
    Record r;
    EXPECT_TRUE(r.ReadFrom(s));
    EXPECT_EQ(r.name, "one");
    EXPECT_TRUE(r.ReadFrom(s));
    EXPECT_EQ(r.number, 2u);
    EXPECT_EQ(s.GetRemaining(), 0u);
}

} // namespace
