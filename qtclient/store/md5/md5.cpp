/*
 * Computes an MD5 digest in steps: init sets the four-word state and the bit counter, update feeds
 * bytes through a 64-byte buffer and runs transform on each full block, and finalize pads the
 * message, appends the bit length and encodes the state into m_digest. Once finalized, update and
 * finalize only print to std::cerr and return, and the digest getters copy m_digest into new
 * arrays. The FILE and stream constructors run all three steps, so those objects are finished on
 * return. Multi-byte values pass between words and bytes low byte first, through encode and
 * decode.
 */
#include "qtclient/store/md5/md5.h"

#include <cstring>
#include <iostream>

namespace {

// Shift amounts of the four rounds.
constexpr unsigned S11 = 7, S12 = 12, S13 = 17, S14 = 22;
constexpr unsigned S21 = 5, S22 = 9, S23 = 14, S24 = 20;
constexpr unsigned S31 = 4, S32 = 11, S33 = 16, S34 = 23;
constexpr unsigned S41 = 6, S42 = 10, S43 = 15, S44 = 21;

// Only the first byte is set: one 1 bit followed by zeros, of which finalize uses 1 to 64 bytes.
const unsigned char kPadding[64] = {0x80};

// Takes each bit from y where x has a 1 and from z where x has a 0.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) | (~x & z);
}
// Takes each bit from x where z has a 1 and from y where z has a 0.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & z) | (y & ~z);
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}

// n comes only from the S constants (4 to 23), so neither shift is ever by 32, which would be
// undefined for a 32-bit value.
inline uint32_t rotateLeft(uint32_t x, unsigned n)
{
    return (x << n) | (x >> (32 - n));
}

// One step: a gains the round function of b, c, d plus a message word and a constant, is rotated
// by s, then gains b; all sums wrap mod 2^32. Callers pass the registers in rotated order so each
// one is updated in turn.
inline void FF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, unsigned s, uint32_t ac)
{
    a = rotateLeft(a + F(b, c, d) + x + ac, s) + b;
}
inline void GG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, unsigned s, uint32_t ac)
{
    a = rotateLeft(a + G(b, c, d) + x + ac, s) + b;
}
inline void HH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, unsigned s, uint32_t ac)
{
    a = rotateLeft(a + H(b, c, d) + x + ac, s) + b;
}
inline void II(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, unsigned s, uint32_t ac)
{
    a = rotateLeft(a + I(b, c, d) + x + ac, s) + b;
}

} // namespace

MD5::MD5()
{
    init();
}

// update(FILE*) closes the file; a null file leaves the input empty, so this is then the digest of
// no bytes.
MD5::MD5(FILE* file)
{
    init();
    update(file);
    finalize();
}

MD5::MD5(std::istream& stream)
{
    init();
    update(stream);
    finalize();
}

MD5::MD5(std::ifstream& stream)
{
    init();
    update(stream);
    finalize();
}

// Also serves as the reset; m_count holds bits, not bytes.
void MD5::init()
{
    m_finalized = false;
    m_count[0] = 0;
    m_count[1] = 0;
    // Fixed starting chaining values, which every transform adds into.
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    std::memset(m_buffer, 0, sizeof m_buffer);
    std::memset(m_digest, 0, sizeof m_digest);
}

void MD5::update(const unsigned char* input, unsigned int length)
{
    // The state already holds the padded result, so more input is refused rather than mixed in.
    if (m_finalized) {
        std::cerr << "MD5::update:  Can't update a finalized digest!" << std::endl;
        return;
    }
    // Bytes already in the buffer, modulo 64.
    unsigned int index = (m_count[0] >> 3) & 0x3F;
    // A low-word sum that ends up smaller than what was added has wrapped, so a carry goes into
    // the high word.
    if ((m_count[0] += (uint32_t(length) << 3)) < (uint32_t(length) << 3))
        m_count[1]++;
    // length << 3 drops the top 3 bits of length; they belong in the high word, which is why
    // length >> 29 is added.
    m_count[1] += (uint32_t(length) >> 29);

    const unsigned int partLength = 64 - index;
    unsigned int i = 0;
    // Example: index 6 and length 100 give partLength 58. The first 58 bytes complete the buffer,
    // no further whole block fits (58 + 63 is not below 100), and the last 42 bytes go to the
    // buffer start. Input shorter than partLength is only copied in at index.
    if (length >= partLength) {
        std::memcpy(m_buffer + index, input, partLength);
        transform(m_buffer);
        for (i = partLength; i + 63 < length; i += 64)
            transform(input + i);
        index = 0;
    }
    if (length > i)
        std::memcpy(m_buffer + index, input + i, length - i);
}

void MD5::update(FILE* file)
{
    if (!file)
        return;
    unsigned char block[1024];
    size_t got;
    // Stops on end of file or a read error alike; the file is closed either way, so the caller
    // must not use or close it afterwards.
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        update(block, unsigned(got));
    std::fclose(file);
}

void MD5::update(std::istream& stream)
{
    unsigned char block[1024];
    // A final short read sets eof, but gcount still reports the bytes it delivered, so they are
    // hashed before the loop ends.
    while (stream.good()) {
        stream.read(reinterpret_cast<char*>(block), sizeof block);
        const std::streamsize got = stream.gcount();
        if (got > 0)
            update(block, unsigned(got));
    }
}

void MD5::update(std::ifstream& stream)
{
    update(static_cast<std::istream&>(stream));
}

void MD5::finalize()
{
    if (m_finalized) {
        std::cerr << "MD5::finalize:  Already finalized this digest!" << std::endl;
        return;
    }
    unsigned char bits[8];
    // The length is captured before padding, because the padding updates m_count too.
    encode(bits, m_count, 8);

    // Pad to 56 bytes modulo 64, then append the bit count.
    const unsigned int index = (m_count[0] >> 3) & 0x3f;
    // Brings the length to 56 mod 64 so the 8 count bytes end a block. Example: index 50 pads 6
    // bytes, index 60 pads 60 (to 120, which is 56 mod 64), and index 56 pads a full 64. At least
    // the 0x80 byte is always added.
    const unsigned int padLength = (index < 56) ? (56 - index) : (120 - index);
    update(kPadding, padLength);
    update(bits, 8);

    // The count bytes complete a block, so the last transform has already run and the buffer holds
    // nothing pending.
    encode(m_digest, m_state, 16);
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_finalized = true;
}

unsigned char* MD5::raw_digest()
{
    // The () zero-fills the array, so an unfinalized object yields 16 zero bytes. The caller frees
    // either result with delete[].
    auto* digest = new unsigned char[16]();
    if (!m_finalized) {
        std::cerr << "MD5::raw_digest:  Can't get digest if you haven't "
                  << "finalized the digest!" << std::endl;
        return digest;
    }
    std::memcpy(digest, m_digest, 16);
    return digest;
}

char* MD5::hex_digest()
{
    // Zero-filled, so before finalize the result is an empty string.
    auto* text = new char[33]();
    if (!m_finalized) {
        std::cerr << "MD5::hex_digest:  Can't get digest if you haven't "
                  << "finalized the digest!" << std::endl;
        return text;
    }
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // High nibble first, so byte 0x3a becomes "3a".
        text[i * 2] = kDigits[m_digest[i] >> 4];
        text[i * 2 + 1] = kDigits[m_digest[i] & 0x0f];
    }
    text[32] = '\0';
    return text;
}

// The context is a copy; the temporary text is freed here.
std::ostream& operator<<(std::ostream& stream, MD5 context)
{
    char* text = context.hex_digest();
    stream << text;
    delete[] text;
    return stream;
}

void MD5::transform(const unsigned char block[64])
{
    // Works on copies of the state; x holds the 64-byte block as 16 words.
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], x[16];
    decode(x, block, 64);

    // Round 1
    FF(a, b, c, d, x[0], S11, 0xd76aa478);
    // Within a round, each call updates the next register in the order a, d, c, b, with shifts
    // cycling through that round's four S values; round 1 takes the message words in order 0 to
    // 15.
    FF(d, a, b, c, x[1], S12, 0xe8c7b756);
    FF(c, d, a, b, x[2], S13, 0x242070db);
    FF(b, c, d, a, x[3], S14, 0xc1bdceee);
    FF(a, b, c, d, x[4], S11, 0xf57c0faf);
    FF(d, a, b, c, x[5], S12, 0x4787c62a);
    FF(c, d, a, b, x[6], S13, 0xa8304613);
    FF(b, c, d, a, x[7], S14, 0xfd469501);
    FF(a, b, c, d, x[8], S11, 0x698098d8);
    FF(d, a, b, c, x[9], S12, 0x8b44f7af);
    FF(c, d, a, b, x[10], S13, 0xffff5bb1);
    FF(b, c, d, a, x[11], S14, 0x895cd7be);
    FF(a, b, c, d, x[12], S11, 0x6b901122);
    FF(d, a, b, c, x[13], S12, 0xfd987193);
    FF(c, d, a, b, x[14], S13, 0xa679438e);
    FF(b, c, d, a, x[15], S14, 0x49b40821);

    // Round 2
    GG(a, b, c, d, x[1], S21, 0xf61e2562);
    // Round 2 takes the message words starting at 1, stepping by 5 mod 16 (1, 6, 11, 0, 5, ...).
    GG(d, a, b, c, x[6], S22, 0xc040b340);
    GG(c, d, a, b, x[11], S23, 0x265e5a51);
    GG(b, c, d, a, x[0], S24, 0xe9b6c7aa);
    GG(a, b, c, d, x[5], S21, 0xd62f105d);
    GG(d, a, b, c, x[10], S22, 0x02441453);
    GG(c, d, a, b, x[15], S23, 0xd8a1e681);
    GG(b, c, d, a, x[4], S24, 0xe7d3fbc8);
    GG(a, b, c, d, x[9], S21, 0x21e1cde6);
    GG(d, a, b, c, x[14], S22, 0xc33707d6);
    GG(c, d, a, b, x[3], S23, 0xf4d50d87);
    GG(b, c, d, a, x[8], S24, 0x455a14ed);
    GG(a, b, c, d, x[13], S21, 0xa9e3e905);
    GG(d, a, b, c, x[2], S22, 0xfcefa3f8);
    GG(c, d, a, b, x[7], S23, 0x676f02d9);
    GG(b, c, d, a, x[12], S24, 0x8d2a4c8a);

    // Round 3
    HH(a, b, c, d, x[5], S31, 0xfffa3942);
    // Round 3 takes the message words starting at 5, stepping by 3 mod 16 (5, 8, 11, 14, 1, ...).
    HH(d, a, b, c, x[8], S32, 0x8771f681);
    HH(c, d, a, b, x[11], S33, 0x6d9d6122);
    HH(b, c, d, a, x[14], S34, 0xfde5380c);
    HH(a, b, c, d, x[1], S31, 0xa4beea44);
    HH(d, a, b, c, x[4], S32, 0x4bdecfa9);
    HH(c, d, a, b, x[7], S33, 0xf6bb4b60);
    HH(b, c, d, a, x[10], S34, 0xbebfbc70);
    HH(a, b, c, d, x[13], S31, 0x289b7ec6);
    HH(d, a, b, c, x[0], S32, 0xeaa127fa);
    HH(c, d, a, b, x[3], S33, 0xd4ef3085);
    HH(b, c, d, a, x[6], S34, 0x04881d05);
    HH(a, b, c, d, x[9], S31, 0xd9d4d039);
    HH(d, a, b, c, x[12], S32, 0xe6db99e5);
    HH(c, d, a, b, x[15], S33, 0x1fa27cf8);
    HH(b, c, d, a, x[2], S34, 0xc4ac5665);

    // Round 4
    II(a, b, c, d, x[0], S41, 0xf4292244);
    // Round 4 takes the message words starting at 0, stepping by 7 mod 16 (0, 7, 14, 5, 12, ...).
    II(d, a, b, c, x[7], S42, 0x432aff97);
    II(c, d, a, b, x[14], S43, 0xab9423a7);
    II(b, c, d, a, x[5], S44, 0xfc93a039);
    II(a, b, c, d, x[12], S41, 0x655b59c3);
    II(d, a, b, c, x[3], S42, 0x8f0ccc92);
    II(c, d, a, b, x[10], S43, 0xffeff47d);
    II(b, c, d, a, x[1], S44, 0x85845dd1);
    II(a, b, c, d, x[8], S41, 0x6fa87e4f);
    II(d, a, b, c, x[15], S42, 0xfe2ce6e0);
    II(c, d, a, b, x[6], S43, 0xa3014314);
    II(b, c, d, a, x[13], S44, 0x4e0811a1);
    II(a, b, c, d, x[4], S41, 0xf7537e82);
    II(d, a, b, c, x[11], S42, 0xbd3af235);
    II(c, d, a, b, x[2], S43, 0x2ad7d2bb);
    II(b, c, d, a, x[9], S44, 0xeb86d391);

    // Adds the block's result onto the chaining values, mod 2^32, instead of replacing them.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;

    // Clears the decoded message words from the stack.
    std::memset(x, 0, sizeof x);
}

// length is in bytes and must be a multiple of 4; each word is written low byte first, so
// 0x67452301 becomes 01 23 45 67.
void MD5::encode(unsigned char* output, const uint32_t* input, unsigned int length)
{
    for (unsigned int i = 0, j = 0; j < length; i++, j += 4) {
        output[j] = static_cast<unsigned char>(input[i] & 0xff);
        output[j + 1] = static_cast<unsigned char>((input[i] >> 8) & 0xff);
        output[j + 2] = static_cast<unsigned char>((input[i] >> 16) & 0xff);
        output[j + 3] = static_cast<unsigned char>((input[i] >> 24) & 0xff);
    }
}

// Inverse of encode: bytes 01 23 45 67 become the word 0x67452301.
void MD5::decode(uint32_t* output, const unsigned char* input, unsigned int length)
{
    for (unsigned int i = 0, j = 0; j < length; i++, j += 4)
        output[i] = uint32_t(input[j]) | (uint32_t(input[j + 1]) << 8) | (uint32_t(input[j + 2]) << 16) |
                    (uint32_t(input[j + 3]) << 24);
}
