/*
 * MemStream keeps its bytes in one shared Buffer: write appends at m_writeIndex, growing the
 * block, and read consumes from m_readIndex, so one object serves to build a message and to parse
 * it. Because copies share the Buffer, reading, writing or resetting through any copy moves the
 * positions every copy sees. Bytes can also be placed at writePointer and then recorded with
 * commitWrite.
 */
#include "qtclient/store/memstream.h"

#include <QtGlobal>

#include <climits>
#include <cstring>

MemStream::Buffer::Buffer() : m_bufferSize(kInitialCapacity), mp_data(new char[kInitialCapacity]) {}

MemStream::Buffer::~Buffer()
{
    delete[] mp_data;
}

MemStream::MemStream() : mp_buffer(std::make_shared<Buffer>()) {}

MemStream::~MemStream() = default;

bool MemStream::read(void* destination, int n)
{
    Buffer& b = *mp_buffer;
    // A count of zero succeeds without touching destination.
    if (n < 0 || n > b.m_writeIndex - b.m_readIndex)
        return false;
    if (n > 0) {
        std::memcpy(destination, b.mp_data + b.m_readIndex, size_t(n));
        b.m_readIndex += n;
    }
    return true;
}

bool MemStream::write(const void* source, int n)
{
    Buffer& b = *mp_buffer;
    if (n < 0)
        return false;
    const qint64 needed = qint64(b.m_writeIndex) + n;
    if (needed >= b.m_bufferSize) {
        // The storage always keeps one free byte after a write, so the new
        // size must be strictly greater than what it will hold. Sizes are
        // ints: a stream that would pass INT_MAX cannot grow.
        if (needed >= INT_MAX)
            return false;
        qint64 capacity = b.m_bufferSize > 0 ? b.m_bufferSize : 1;
        // Example: capacity 256 holding 200 bytes, with 100 more coming: needed is 300, so 256
        // doubles to 512.
        while (capacity <= needed)
            capacity *= 2;
        if (capacity > INT_MAX)
            capacity = INT_MAX;
        char* data = new char[size_t(capacity)];
        if (b.m_writeIndex > 0)
            std::memcpy(data, b.mp_data, size_t(b.m_writeIndex));
        delete[] b.mp_data;
        b.mp_data = data;
        b.m_bufferSize = int(capacity);
    }
    if (n > 0) {
        std::memcpy(b.mp_data + b.m_writeIndex, source, size_t(n));
        b.m_writeIndex += n;
    }
    return true;
}

void MemStream::reset()
{
    mp_buffer->m_readIndex = 0;
    mp_buffer->m_writeIndex = 0;
}

void MemStream::reserve(int n)
{
    Buffer& b = *mp_buffer;
    if (b.m_writeIndex != 0)
        qFatal("MemStream::reserve on a stream that holds %d bytes", b.m_writeIndex);
    // Never shrinks. When it grows, the old block is dropped without copying, since the stream
    // holds nothing.
    if (n <= b.m_bufferSize)
        return;
    char* data = new char[size_t(n)];
    delete[] b.mp_data;
    b.mp_data = data;
    b.m_bufferSize = n;
}

void MemStream::commitWrite(int k)
{
    Buffer& b = *mp_buffer;
    if (k < 0 || k > b.m_bufferSize - b.m_writeIndex)
        qFatal("MemStream::commitWrite of %d bytes beyond the capacity", k);
    b.m_writeIndex += k;
}
