#pragma once

#include "classic/core/referencecounted.h"
#include "classic/core/stream.h"

#include <cstdint>

// A growable in-memory stream with a read position, used to build and parse
// every message and persisted record. Copies share one buffer (and its read
// position) until one of them writes: the writer then gets a buffer of its
// own holding the same bytes, read position 0.
class MemStream : public virtual InputStream, public virtual OutputStream, public Chartable {
public:
    class Buffer : public object, public Chartable {
    public:
        Buffer();
        ~Buffer() override;
        Buffer(const Buffer &) = delete;
        Buffer &operator=(const Buffer &) = delete;

        // Raw append, growing the block; no copy-on-write test.
        bool Append(const void *data, unsigned count);

        uint32_t readPosition = 0;
        uint32_t size = 0;
        uint32_t capacity = 256; // 256 times a power of two, always > size
        unsigned char *data;
    };

    MemStream();
    MemStream(const MemStream &other);
    MemStream(const void *data, unsigned size);
    MemStream &operator=(const MemStream &other);
    ~MemStream() override;

    // Fails, consuming nothing, when fewer than `count` bytes are unread.
    bool Read(void *data, unsigned count) override;
    bool Write(const void *data, unsigned count) override;
    int64_t Available() const override;

    // The whole written contents, whatever the read position.
    const unsigned char *GetData() const { return m_buffer->data; }
    unsigned GetSize() const { return m_buffer->size; }

    unsigned GetCapacity() const { return m_buffer->capacity; }
    unsigned GetReadPosition() const { return m_buffer->readPosition; }
    // Bytes written but not yet read.
    unsigned GetRemaining() const { return m_buffer->size - m_buffer->readPosition; }

private:
    RCPtr<Buffer> m_buffer;
};
