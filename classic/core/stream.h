#pragma once

// Byte-stream interfaces and the wire encoding of the classic client:
// little-endian integers, strings as a u32 byte length and the bytes (no
// terminator), lists as a u32 count and the items. Every read and write
// reports success by its result and never throws.

#include <cstdint>
#include <cstring>
#include <list>
#include <set>
#include <string>
#include <type_traits>

class OutputStream;

// Every reader of a string length or an element count refuses a value above
// this one (0x20000 itself is accepted).
constexpr uint32_t kMaxStreamLength = 0x20000;

class InputStream {
public:
    virtual ~InputStream() = default;
    // Moves exactly `count` bytes or fails.
    virtual bool Read(void *data, unsigned count) = 0;
    // Moves at least one and at most `count` bytes, as many as a stream
    // that delivers them in pieces has at hand; 0 on failure. Streams that
    // are not pieced move all `count`.
    virtual unsigned ReadSome(void *data, unsigned count) { return count > 0 && Read(data, count) ? count : 0; }
    // Bytes that a read can still deliver, or -1 when the stream cannot
    // tell (a socket). Readers use it to refuse a length that the stream
    // cannot hold before they allocate or consume anything for it.
    virtual int64_t Available() const { return -1; }
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual bool Write(const void *data, unsigned count) = 0;

    // u32 count, then each record's WriteTo; stops at the first failure.
    template <class Record>
    bool WriteList(const std::list<Record> &records);
};

class Stream : public InputStream, public OutputStream {};

// Marker base of objects that show up in diagnostics.
class Chartable {};

class StreamReadable {
public:
    virtual bool ReadFrom(InputStream &in) = 0;

protected:
    ~StreamReadable() = default;
};

class StreamWritable {
public:
    virtual bool WriteTo(OutputStream &out) const = 0;

protected:
    ~StreamWritable() = default;
};

class Persistent : public StreamReadable, public StreamWritable {
public:
    Persistent() = default;
    Persistent(const Persistent &) = default;
    Persistent &operator=(const Persistent &) = default;

protected:
    ~Persistent() = default;
};

namespace stream_detail {
template <class T, bool IsEnum = std::is_enum<T>::value>
struct WireType {
    using type = std::make_unsigned_t<std::conditional_t<std::is_same<T, bool>::value, uint8_t, T>>;
};
template <class T>
struct WireType<T, true> {
    using type = std::make_unsigned_t<std::underlying_type_t<T>>;
};
} // namespace stream_detail

// Integers (and bool as one byte) in little-endian byte order.
template <class T>
bool WriteValue(OutputStream &out, T value)
{
    static_assert(std::is_integral<T>::value || std::is_enum<T>::value, "integers only");
    using U = typename stream_detail::WireType<T>::type;
    U v = static_cast<U>(value);
    unsigned char bytes[sizeof(U)];
    for (size_t i = 0; i < sizeof(U); ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<uint64_t>(v) >> (8 * i));
    return out.Write(bytes, sizeof(U));
}

template <class T>
bool ReadValue(InputStream &in, T &value)
{
    static_assert(std::is_integral<T>::value || std::is_enum<T>::value, "integers only");
    using U = typename stream_detail::WireType<T>::type;
    unsigned char bytes[sizeof(U)];
    if (!in.Read(bytes, sizeof(U)))
        return false;
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(U); ++i)
        v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    if constexpr (std::is_same<T, bool>::value)
        value = v != 0;
    else
        value = static_cast<T>(static_cast<U>(v));
    return true;
}

bool operator<<(OutputStream &out, const std::string &value);
// Fails (string unchanged) on a length above kMaxStreamLength or a short
// read; on success keeps the bytes up to the first NUL, all bytes consumed.
bool operator>>(InputStream &in, std::string &value);

bool operator<<(OutputStream &out, const std::list<std::string> &values);
bool operator<<(OutputStream &out, const std::set<std::string> &values);
// Clear the container first; a count above kMaxStreamLength fails; on a
// failed element the strings read so far are kept.
bool operator>>(InputStream &in, std::list<std::string> &values);
bool operator>>(InputStream &in, std::set<std::string> &values);

template <class Record>
bool OutputStream::WriteList(const std::list<Record> &records)
{
    if (!WriteValue(*this, static_cast<uint32_t>(records.size())))
        return false;
    for (const Record &record : records) {
        if (!record.WriteTo(*this))
            return false;
    }
    return true;
}
