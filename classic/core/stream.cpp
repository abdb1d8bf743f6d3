/*
 * Encodes strings and string collections in the wire format: a u32 length or count, then the bytes
 * or items. The string reader checks the announced length against kMaxStreamLength and, when the
 * stream can tell, against the bytes left before taking anything. It then fills the string piece
 * by piece, so memory grows only as bytes arrive. The collection readers clear their container
 * first and read each item through the string reader.
 */
#include "classic/core/stream.h"

#include <algorithm>

namespace {

// Bytes are taken in pieces of this size when the stream cannot say how much
// it holds, so a length announced by a peer never reserves memory before the
// bytes themselves have arrived.
constexpr unsigned kReadPiece = 4096;

template <class Container>
bool WriteStrings(OutputStream &out, const Container &values)
{
    if (!WriteValue(out, static_cast<uint32_t>(values.size())))
        return false;
    for (const std::string &value : values) {
        if (!(out << value))
            return false;
    }
    return true;
}

} // namespace

bool operator<<(OutputStream &out, const std::string &value)
{
    if (!WriteValue(out, static_cast<uint32_t>(value.size())))
        return false;
    return out.Write(value.data(), static_cast<unsigned>(value.size()));
}

bool operator>>(InputStream &in, std::string &value)
{
    uint32_t length = 0;
    if (!ReadValue(in, length))
        return false;
    // A length of exactly kMaxStreamLength passes; one above it fails with only the four length
    // bytes consumed.
    if (length > kMaxStreamLength)
        return false;
    const int64_t available = in.Available();
    // An Available() of -1, as from a socket, skips this check; otherwise a length of 10 with 6
    // bytes left fails here, before any allocation.
    if (available >= 0 && available < length)
        return false;
    std::string bytes;
    while (bytes.size() < length) {
        // For a 10000-byte string the pieces are 4096, 4096 and 1808.
        const unsigned piece = std::min<unsigned>(kReadPiece, length - static_cast<unsigned>(bytes.size()));
        const size_t at = bytes.size();
        bytes.resize(at + piece);
        if (!in.Read(&bytes[at], piece))
            return false;
    }
    // Bytes after the first NUL are consumed but dropped: stored "ab", NUL, "cd" yields "ab".
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos)
        bytes.resize(nul);
    value.swap(bytes);
    return true;
}

bool operator<<(OutputStream &out, const std::list<std::string> &values)
{
    return WriteStrings(out, values);
}

bool operator<<(OutputStream &out, const std::set<std::string> &values)
{
    return WriteStrings(out, values);
}

bool operator>>(InputStream &in, std::list<std::string> &values)
{
    values.clear();
    uint32_t count = 0;
    if (!ReadValue(in, count) || count > kMaxStreamLength)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string value;
        if (!(in >> value))
            return false;
        values.push_back(std::move(value));
    }
    return true;
}

bool operator>>(InputStream &in, std::set<std::string> &values)
{
    values.clear();
    uint32_t count = 0;
    if (!ReadValue(in, count) || count > kMaxStreamLength)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string value;
        if (!(in >> value))
            return false;
        values.insert(std::move(value));
    }
    return true;
}
