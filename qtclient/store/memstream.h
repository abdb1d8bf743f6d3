// Growable in-memory stream on which messages are built and parsed.
//
// Copies share one buffer (and its read position): a message handed on by
// value or by reference is never copied byte by byte.
#pragma once

#include "qtclient/store/stream.h"

#include <QMetaType>

#include <memory>

class MemStream : public virtual InputStream, public virtual OutputStream {
public:
    struct Buffer {
        Buffer();
        ~Buffer();
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;

        int m_readIndex = 0;  // next byte to read
        int m_writeIndex = 0; // bytes held; where the next byte goes
        int m_bufferSize = 0; // capacity of mp_data
        char* mp_data = nullptr;
    };

    static constexpr int kInitialCapacity = 256;

    MemStream();
    ~MemStream() override;
    MemStream(const MemStream&) = default;
    MemStream& operator=(const MemStream&) = default;

    // Fails, consuming nothing, when fewer than n unread bytes are held.
    bool read(void* destination, int n) override;
    // Appends n bytes, growing the storage by doubling.
    bool write(const void* source, int n) override;

    // Forgets every byte held; the storage stays.
    void reset();
    // For an empty stream only: makes the capacity at least n, by a block of
    // exactly n bytes when it has to grow.
    void reserve(int n);
    // Records k bytes the caller placed at writePointer().
    void commitWrite(int k);

    // The bytes held, from the start of the storage.
    char* data() { return mp_buffer->mp_data; }
    const char* data() const { return mp_buffer->mp_data; }
    int size() const { return mp_buffer->m_writeIndex; }
    int readIndex() const { return mp_buffer->m_readIndex; }
    int capacity() const { return mp_buffer->m_bufferSize; }
    int bytesAvailable() const { return mp_buffer->m_writeIndex - mp_buffer->m_readIndex; }
    // Where bytes placed directly into the storage go (see commitWrite).
    char* writePointer() { return mp_buffer->mp_data + mp_buffer->m_writeIndex; }
    int freeSpace() const { return mp_buffer->m_bufferSize - mp_buffer->m_writeIndex; }
    // Whether both streams share one buffer.
    bool sharesBufferWith(const MemStream& other) const { return mp_buffer == other.mp_buffer; }

    std::shared_ptr<Buffer> mp_buffer;
};

Q_DECLARE_METATYPE(MemStream)
