// MP3 attributes: files built frame by frame (constant bitrate, and a
// variable-bitrate one with a Xing header), read through the registry as
// the indexing thread reads them, and the attribute texts.
#include "classic/core/memstream.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/folderlister.h"
#include "classic/sharing/mp3attributeextractor.h"
#include "classic/sharing/stringattributetranslator.h"
#include "classic/sharing/tests/sharingtestsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, stereo: 417-byte frames of 1152
// samples.
constexpr int kFrameBytes = 417;
const unsigned char kHeader[4] = {0xFF, 0xFB, 0x90, 0x00};

void PutU32BE(std::vector<unsigned char> &bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// `frames` frames; with a Xing header in the first one announcing
// `xingFrames` frames and `xingBytes` bytes when xingFrames is not 0.
std::vector<unsigned char> MpegFile(int frames, uint32_t xingFrames = 0, uint32_t xingBytes = 0)
{
    std::vector<unsigned char> bytes(size_t(frames) * kFrameBytes, 0);
    for (int f = 0; f < frames; ++f)
        std::copy(kHeader, kHeader + 4, bytes.begin() + size_t(f) * kFrameBytes);
    if (xingFrames) {
        const size_t at = 4 + 32; // after the side information of a stereo frame
        bytes[at] = 'X', bytes[at + 1] = 'i', bytes[at + 2] = 'n', bytes[at + 3] = 'g';
        PutU32BE(bytes, at + 4, 0x3); // frame count and byte count follow
        PutU32BE(bytes, at + 8, xingFrames);
        PutU32BE(bytes, at + 12, xingBytes);
    }
    return bytes;
}

class Mp3AttributesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mp3-attributes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_folder + "'").c_str()); }

    // Writes the file and returns its path in the program's backslash form.
    std::string Write(const std::string &name, const std::vector<unsigned char> &bytes)
    {
        const std::string native = m_folder + "/" + name;
        std::FILE *file = std::fopen(native.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file) {
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return FromNativePath(native);
    }

    FileAttributeManager registry;
    StringAttributeTranslator translator;
    MP3AttributeExtractor mp3;
    std::string m_folder;
};

TEST_F(Mp3AttributesTest, ExtractsFromGeneratedFiles)
{
    const std::string text = "not MPEG audio at all";
    struct Case {
        const char *label;
        std::string name;
        std::vector<unsigned char> bytes;
        std::string description;
    };
    const Case cases[] = {
        // 383 frames of 417 bytes at 128 kbit/s: ten seconds.
        {"constant bitrate", "Song.MP3", MpegFile(383), "Bitrate: 128, Length: 00:09"},
        // The Xing header's counts decide: 766 frames are 20 s, 400000 bytes 160 kbit/s.
        {"variable bitrate", "vbr.mp3", MpegFile(20, 766, 400000), "Bitrate: 160, VBR, Length: 00:20"},
        {"not MPEG audio", "fake.mp3", std::vector<unsigned char>(text.begin(), text.end()), "Bitrate: Unknown"},
        {"empty file", "empty.mp3", {}, "Bitrate: Unknown"},
    };
    for (const Case &c : cases) {
        const std::string path = Write(c.name, c.bytes);
        AttributeMap map;
        EXPECT_TRUE(registry.ExtractAttributes(path, map)) << c.label;
        EXPECT_EQ(map.GetExtractor(), &mp3) << c.label;
        EXPECT_EQ(map.GetDescription(), c.description) << c.label;
    }

    AttributeMap missing;
    EXPECT_TRUE(registry.ExtractAttributes(FromNativePath(m_folder + "/absent.mp3"), missing));
    EXPECT_TRUE(missing.GetAttributes().empty());
    AttributeMap tooLong;
    EXPECT_TRUE(mp3.Extract(std::string(4096, 'a') + ".mp3", tooLong));
    EXPECT_TRUE(tooLong.GetAttributes().empty());
}

TEST_F(Mp3AttributesTest, DescribesAttributes)
{
    const int32_t encoder = translator.GetStringId("LAME3.99");
    struct Case {
        std::vector<AttributeMap::Pair> pairs;
        std::string text;
    };
    const Case cases[] = {
        {{{ATTR_BITRATE, 192}, {ATTR_LENGTH, 245}}, "Bitrate: 192, Length: 04:05"},
        {{{ATTR_BITRATE, 160}, {ATTR_VBR, 1}, {ATTR_LENGTH, 3725}, {ATTR_ENCODER, encoder}},
         "Bitrate: 160, VBR, Length: 01:02:05, Encoder: LAME3.99"},
        {{{ATTR_VBR, 0}}, "Bitrate: Unknown"},
        {{{ATTR_BITRATE, 128}, {ATTR_VBR, 0}}, "Bitrate: 128"},
    };
    for (const Case &c : cases) {
        AttributeMap map;
        map.SetExtractor(&mp3);
        for (const auto &pair : c.pairs)
            map.SetAttribute(pair.first, pair.second);
        EXPECT_EQ(map.GetDescription(), c.text);
    }

    struct Length {
        int32_t seconds;
        const char *text;
    };
    for (const Length &l :
         {Length{0, "00:00"}, Length{59, "00:59"}, Length{65, "01:05"}, Length{125, "02:05"}, Length{3600, "01:00:00"},
          Length{3725, "01:02:05"}, Length{86400, "1:00:00:00"}, Length{90061, "1:01:01:01"}})
        EXPECT_EQ(FormatPlayLength(l.seconds), l.text) << l.seconds;
}

} // namespace

// Each load of the share index's attribute cache re-maps the encoder ids of
// the cached MP3 entries through the table stored by the previous run; an
// id the table does not hold is dropped, the other attributes stay.
TEST(Mp3AttributeCache, LoadedEntriesTakeTodaysEncoderIds)
{
    FileAttributeManager registry;
    StringAttributeTranslator translator;
    FileSharingManager shares{sharingtest::UserListOf(nullptr)};
    MP3AttributeExtractor mp3;
    MemStream stored;
    const AttributeTranslationTable previous = {{5, "LAME3.99"}};
    ASSERT_TRUE(stored << previous);
    ASSERT_TRUE(translator.ReadFrom(stored));

    FileInfoMap cache;
    auto entry = [&](const std::string &path, int32_t encoder) {
        FileInfo &info = cache[path];
        info.name = path;
        info.attributes.SetExtractor(&mp3);
        info.attributes.SetAttribute(ATTR_BITRATE, 128);
        info.attributes.SetAttribute(ATTR_ENCODER, encoder);
    };
    entry("c:\\music\\known.mp3", 5);
    entry("c:\\music\\unknown.mp3", 9);
    shares.AttributeCacheLoaded.Fire(cache);

    EXPECT_EQ(cache["c:\\music\\known.mp3"].attributes.GetDescription(), "Bitrate: 128, Encoder: LAME3.99");
    int32_t id = 0;
    EXPECT_TRUE(cache["c:\\music\\known.mp3"].attributes.GetAttribute(ATTR_ENCODER, id));
    EXPECT_EQ(id, translator.GetStringId("LAME3.99"));
    EXPECT_FALSE(cache["c:\\music\\unknown.mp3"].attributes.GetAttribute(ATTR_ENCODER, id));
    EXPECT_EQ(cache["c:\\music\\unknown.mp3"].attributes.GetDescription(), "Bitrate: 128");
}
