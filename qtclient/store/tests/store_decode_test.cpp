// Text decoding: UTF-8 when it round-trips, else the chosen 8-bit code page,
// else Latin-1.
#include "qtclient/store/tests/store_test_support.h"

#include "qtclient/store/decodetext.h"
#include "qtclient/store/extendedasciitranslator.h"

#include <QTextCodec>

namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

class Decoding : public StoreTest {
protected:
    ExtendedAsciiTranslator translator{store};
};

TEST_F(Decoding, FollowsTheRulesForEachCodePage)
{
    struct Case {
        QByteArray bytes;
        QString latin1;
        QString windows1251;
    };
    const Case cases[] = {
        {"abc", "abc", "abc"},
        {"\xc3\xa9", U("\xc3\xa9"), U("\xc3\xa9")},                      // UTF-8 e-acute
        {"\xe9", U("\xc3\xa9"), U("\xd0\xb9")},                          // 8-bit
        {"\xc3", U("\xc3\x83"), U("\xd0\x93")},                          // truncated sequence
        {"\xc0\xaf", U("\xc3\x80\xc2\xaf"), U("\xd0\x90\xd0\x87")},      // overlong "/"
        {"ok\xe9", U("ok\xc3\xa9"), U("ok\xd0\xb9")},                    // mixed: all 8-bit
        {QByteArray("a\0\xe9", 3), "a", "a"},                            // stops at NUL
        {QByteArray("\xc3\xa9\0\xe9", 4), U("\xc3\xa9"), U("\xc3\xa9")}, // NUL cuts the tail
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeText(c.bytes), c.latin1) << c.bytes.toHex().toStdString();

    ASSERT_NE(QTextCodec::codecForName("windows-1251"), nullptr);
    translator.SetCodePage("windows-1251");
    EXPECT_EQ(global["extended_ascii_codepage"].Get("global_value").toStdString(), "windows-1251");
    for (const Case& c : cases)
        EXPECT_EQ(DecodeText(c.bytes), c.windows1251) << c.bytes.toHex().toStdString();
    EXPECT_EQ(DecodeText(std::string("\xe9")), U("\xd0\xb9"));
    EXPECT_EQ(DecodeText("\xe9"), U("\xd0\xb9"));

    // "[None]" stores the empty name and returns to Latin-1.
    translator.SetCodePage(QByteArray());
    EXPECT_TRUE(global["extended_ascii_codepage"].Has("global_value"));
    EXPECT_EQ(DecodeText(QByteArray("\xe9")), U("\xc3\xa9"));
}

TEST_F(Decoding, CodecFollowsTheSettingHoweverItIsWritten)
{
    // The client data file relates the setting directly when it loads.
    global["extended_ascii_codepage"].Relate(globalValue["windows-1251"]);
    EXPECT_EQ(DecodeText(QByteArray("\xe9")), U("\xd0\xb9"));

    // A name Qt does not know means no code page.
    global["extended_ascii_codepage"].Relate(globalValue["no-such-codepage"]);
    EXPECT_EQ(translator.Codec(), nullptr);
    EXPECT_EQ(DecodeText(QByteArray("\xe9")), U("\xc3\xa9"));

    // Removing the value without a new one keeps the codec.
    translator.SetCodePage("windows-1251");
    global["extended_ascii_codepage"].ClearRelated("global_value");
    EXPECT_EQ(DecodeText(QByteArray("\xe9")), U("\xd0\xb9"));

    // Another setting does not touch it.
    global["username"].Relate(globalValue["koi8-r"]);
    EXPECT_EQ(translator.Translate(QByteArray("\xe9\0\xe9", 3)), U("\xd0\xb9"));
}

TEST(DecodingWithoutTranslator, FallsBackToLatin1)
{
    ASSERT_EQ(ExtendedAsciiTranslator::Instance(), nullptr);
    EXPECT_EQ(DecodeText(QByteArray("\xe9")), U("\xc3\xa9"));
    EXPECT_EQ(DecodeText(QByteArray("\xe2\x82\xac")), U("\xe2\x82\xac"));
}

} // namespace
