/*
 * Implements the memory stream around one reference-counted Buffer. Copies and assignment share
 * that buffer, so reads through any copy move the same read position. A write from a stream whose
 * buffer has other holders first copies the bytes into a fresh buffer. Buffer::Append grows the
 * block by doubling.
 */
#include "classic/core/memstream.h"

#include <cstring>

namespace {

// Sizes stay well inside 32 bits; a buffer never grows past this.
constexpr uint64_t kMaxCapacity = 0x80000000ull;

} // namespace

MemStream::Buffer::Buffer() : data(new unsigned char[256]) {}

MemStream::Buffer::~Buffer()
{
    delete[] data;
}

bool MemStream::Buffer::Append(const void *bytes, unsigned count)
{
    if (count == 0)
        return true;
    uint64_t newCapacity = capacity;
    // Doubles until size plus count fits strictly below capacity, so capacity stays above size:
    // 200 bytes plus 100 more grows 256 to 512. Passing kMaxCapacity returns false with the buffer
    // unchanged.
    while (static_cast<uint64_t>(size) + count >= newCapacity) {
        newCapacity *= 2;
        if (newCapacity > kMaxCapacity)
            return false;
    }
    if (newCapacity != capacity) {
        unsigned char *block = new unsigned char[newCapacity];
        std::memcpy(block, data, size);
        delete[] data;
        data = block;
        capacity = static_cast<uint32_t>(newCapacity);
    }
    std::memcpy(data + size, bytes, count);
    size += count;
    return true;
}

MemStream::MemStream() : m_buffer(new Buffer) {}

MemStream::MemStream(const MemStream &other) : InputStream(), OutputStream(), Chartable(), m_buffer(other.m_buffer) {}

MemStream::MemStream(const void *data, unsigned size) : m_buffer(new Buffer)
{
    m_buffer->Append(data, size);
}

MemStream &MemStream::operator=(const MemStream &other)
{
    m_buffer = other.m_buffer;
    return *this;
}

MemStream::~MemStream() = default;

bool MemStream::Read(void *data, unsigned count)
{
    Buffer &b = *m_buffer;
    if (b.size - b.readPosition < count)
        return false;
    if (count)
        std::memcpy(data, b.data + b.readPosition, count);
    b.readPosition += count;
    return true;
}

bool MemStream::Write(const void *data, unsigned count)
{
    // A count above one means another MemStream shares this buffer, so writing in place would
    // change its contents too.
    if (m_buffer->GetCount() > 1) {
        RCPtr<Buffer> own(new Buffer);
        own->Append(m_buffer->data, m_buffer->size);
        m_buffer = own;
    }
    return m_buffer->Append(data, count);
}

int64_t MemStream::Available() const
{
    return GetRemaining();
}
