// The MD5 message digest of RFC 1321, step for step as the RFC's reference
// implementation computes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iosfwd>

class MD5 {
public:
    MD5();
    // Digest of every byte of the source, finalized. The C file is closed.
    explicit MD5(FILE* file);
    explicit MD5(std::istream& stream);
    explicit MD5(std::ifstream& stream);

    void update(const unsigned char* input, unsigned int length);
    // Reads 1024-byte blocks until a read returns nothing, then closes file.
    void update(FILE* file);
    // Reads 1024-byte blocks while the stream is good.
    void update(std::istream& stream);
    void update(std::ifstream& stream);

    void finalize();

    // Results are new arrays that the caller frees with delete[]; used before
    // finalize they are still fresh arrays (all zero / empty text), so every
    // result is freed the same way.
    unsigned char* raw_digest(); // 16 bytes
    char* hex_digest();          // 32 lower-case hex digits and a NUL

    friend std::ostream& operator<<(std::ostream& stream, MD5 context);

private:
    void init();
    void transform(const unsigned char block[64]);
    static void encode(unsigned char* output, const uint32_t* input, unsigned int length);
    static void decode(uint32_t* output, const unsigned char* input, unsigned int length);

    uint32_t m_state[4];
    uint32_t m_count[2]; // bits hashed, low word first
    unsigned char m_buffer[64];
    unsigned char m_digest[16];
    bool m_finalized;
};
