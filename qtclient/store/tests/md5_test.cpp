// MD5 against the RFC 1321 test suite and its block-boundary lengths.
#include "qtclient/store/md5/md5.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

// hex_digest returns a new[] buffer that the caller frees, so it is copied out before delete[].
std::string hexOf(MD5& md5)
{
    char* text = md5.hex_digest();
    std::string hex(text);
    delete[] text;
    return hex;
}

// One update over the whole message, then finalize, which has to come before the digest is read.
std::string digestOf(const std::string& message)
{
    MD5 md5;
    md5.update(reinterpret_cast<const unsigned char*>(message.data()), unsigned(message.size()));
    md5.finalize();
    return hexOf(md5);
}

// Qt's MD5 serves as an independent reference, hex-encoded in lower case like hex_digest.
std::string referenceDigest(const std::string& message)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(message), QCryptographicHash::Md5).toHex().toStdString();
}

TEST(MD5Test, Rfc1321TestSuite)
{
    struct Case {
        const char* message;
        const char* digest;
    };
    const Case suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : suite)
        EXPECT_EQ(digestOf(c.message), c.digest) << '"' << c.message << '"';
}

TEST(MD5Test, LengthsAroundTheFinalBlock)
{
    // Padding adds at least 9 bytes to a 64-byte block, so 55 still fits one block while 56 and 57
    // need two. 63, 64 and 65 straddle a block end, and 119, 120 and 128 repeat this a block
    // later. The i*31+7 fill wraps in char, giving varied bytes.
    for (size_t length : {1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 4097}) {
        std::string message(length, '\0');
        for (size_t i = 0; i < length; ++i)
            message[i] = char(i * 31 + 7);
        EXPECT_EQ(digestOf(message), referenceDigest(message)) << length;
    }
}

TEST(MD5Test, PiecewiseUpdatesMatchOneUpdate)
{
    std::string message(200, 'x');
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = char(i);
    // Pieces of 1, 3, 63, 64 and 65 make updates end mid-block, exactly on and just past a
    // boundary. 200 is a multiple of none of them, so std::min trims the last piece.
    for (size_t piece : {1, 3, 63, 64, 65}) {
        MD5 md5;
        for (size_t at = 0; at < message.size(); at += piece) {
            const size_t n = std::min(piece, message.size() - at);
            md5.update(reinterpret_cast<const unsigned char*>(message.data() + at), unsigned(n));
        }
        md5.finalize();
        EXPECT_EQ(hexOf(md5), digestOf(message)) << piece;
    }
}

TEST(MD5Test, RawDigestIsTheHexDigestsBytes)
{
    MD5 md5;
    md5.update(reinterpret_cast<const unsigned char*>("abc"), 3);
    md5.finalize();
    // raw_digest returns the 16 digest bytes in a new[] buffer.
    unsigned char* raw = md5.raw_digest();
    const QByteArray bytes(reinterpret_cast<const char*>(raw), 16);
    delete[] raw;
    EXPECT_EQ(bytes.toHex().toStdString(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5Test, StreamsAndCFilesAreReadToTheEnd)
{
    const std::string message(3000, 'q');
    std::istringstream input(message);
    // The stream constructor reads to the end and finalizes, since hexOf is called with no
    // finalize.
    MD5 fromStream(input);
    EXPECT_EQ(hexOf(fromStream), referenceDigest(message));

    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(message.data(), 1, message.size(), file);
    std::rewind(file);
    MD5 fromFile(file); // closes the file
    EXPECT_EQ(hexOf(fromFile), referenceDigest(message));

    std::ostringstream out;
    // operator<< writes the same hex digest.
    out << fromFile;
    EXPECT_EQ(out.str(), referenceDigest(message));
}

TEST(MD5Test, MisuseIsReportedAndChangesNothing)
{
    // Reading a digest before finalize prints a warning to stderr and gives an empty hex string.
    // Both results are still heap buffers to delete[].
    MD5 unfinished;
    testing::internal::CaptureStderr();
    char* early = unfinished.hex_digest();
    unsigned char* earlyRaw = unfinished.raw_digest();
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(early, "");
    delete[] early; // freed like every other result
    delete[] earlyRaw;
    EXPECT_NE(warnings.find("MD5::hex_digest:  Can't get digest if you haven't finalized the digest!\n"),
              std::string::npos);
    EXPECT_NE(warnings.find("MD5::raw_digest:  Can't get digest if you haven't finalized the digest!\n"),
              std::string::npos);

    // After finalize, a further update or finalize only warns, and the digest stays that of "abc".
    MD5 done;
    done.update(reinterpret_cast<const unsigned char*>("abc"), 3);
    done.finalize();
    testing::internal::CaptureStderr();
    done.update(reinterpret_cast<const unsigned char*>("more"), 4);
    done.finalize();
    const std::string misuse = testing::internal::GetCapturedStderr();
    EXPECT_EQ(misuse, "MD5::update:  Can't update a finalized digest!\n"
                      "MD5::finalize:  Already finalized this digest!\n");
    EXPECT_EQ(hexOf(done), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
