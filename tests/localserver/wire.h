// Field encoding of the central-server protocol as the local server speaks it:
// little-endian integers, strings as a u32 byte length followed by the bytes,
// lists as a u32 count followed by the items.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace localserver {

// Strings and lists longer than this are refused by both clients, so the
// server refuses them too.
constexpr uint32_t kMaxWireCount = 0x20000;

// The largest frame body the server accepts from a client; a longer one
// closes the connection before anything is buffered for it.
constexpr uint32_t kMaxFrameLength = 52428800;

class WireWriter {
public:
    explicit WireWriter(uint32_t code);

    WireWriter& u8(uint8_t value);
    WireWriter& u16(uint16_t value);
    WireWriter& u32(uint32_t value);
    WireWriter& u64(uint64_t value);
    WireWriter& bytes(const QByteArray& value); // as a string: length and bytes
    WireWriter& str(const QString& value);      // UTF-8, cut at the first NUL
    WireWriter& strList(const QStringList& values);
    WireWriter& raw(const QByteArray& value); // appended as they stand

    // The body: the u32 code followed by the fields.
    const QByteArray& body() const { return m_body; }

private:
    QByteArray m_body;
};

// A lenient reader: a field that runs past the end of the body reads as zero
// or empty and clears ok(), so a handler can apply what it could read.
class WireReader {
public:
    explicit WireReader(const QByteArray& body, int offset = 0);

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    QByteArray bytes(); // cut at the first NUL, like the clients do
    QString str();
    QStringList strList();

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos >= m_body.size(); }
    int remaining() const { return m_body.size() - m_pos; }
    QByteArray rest() const { return m_body.mid(m_pos); }

private:
    bool take(int n, const char** out);

    QByteArray m_body;
    int m_pos;
    bool m_ok = true;
};

// Frames a body: u32 length, then the body.
QByteArray frame(const QByteArray& body);

QString md5Hex(const QByteArray& data);

} // namespace localserver
