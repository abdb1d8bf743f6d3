/*
 * Builds and parses little-endian message bodies. WireWriter appends fields to a body that begins
 * with the u32 code given to its constructor. WireReader reads fields from a body, starting at an
 * offset. A field that is too short or too long clears the reader's ok flag and reads as zero or
 * empty. frame puts the body's u32 length in front of it, and md5Hex gives the lowercase hex MD5
 * of some bytes.
 */
#include "tests/localserver/wire.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace localserver {

WireWriter::WireWriter(uint32_t code)
{
    u32(code);
}

WireWriter& WireWriter::u8(uint8_t value)
{
    m_body.append(static_cast<char>(value));
    return *this;
}

WireWriter& WireWriter::u16(uint16_t value)
{
    char b[2];
    qToLittleEndian<quint16>(value, b);
    m_body.append(b, 2);
    return *this;
}

WireWriter& WireWriter::u32(uint32_t value)
{
    char b[4];
    qToLittleEndian<quint32>(value, b);
    m_body.append(b, 4);
    return *this;
}

WireWriter& WireWriter::u64(uint64_t value)
{
    char b[8];
    qToLittleEndian<quint64>(value, b);
    m_body.append(b, 8);
    return *this;
}

WireWriter& WireWriter::bytes(const QByteArray& value)
{
    u32(static_cast<uint32_t>(value.size()));
    m_body.append(value);
    return *this;
}

WireWriter& WireWriter::str(const QString& value)
{
    QByteArray utf8 = value.toUtf8();
    // The string is cut before its length is written, so "ab\0c" goes out as length 2 followed by
    // "ab".
    const int nul = utf8.indexOf('\0');
    if (nul >= 0)
        utf8.truncate(nul);
    return bytes(utf8);
}

WireWriter& WireWriter::strList(const QStringList& values)
{
    u32(static_cast<uint32_t>(values.size()));
    for (const QString& v : values)
        str(v);
    return *this;
}

WireWriter& WireWriter::raw(const QByteArray& value)
{
    m_body.append(value);
    return *this;
}

WireReader::WireReader(const QByteArray& body, int offset) : m_body(body), m_pos(offset) {}

bool WireReader::take(int n, const char** out)
{
    // Comparing what remains avoids overflowing m_pos + n. When the check fails, m_pos does not
    // move.
    if (n < 0 || m_body.size() - m_pos < n) {
        m_ok = false;
        return false;
    }
    *out = m_body.constData() + m_pos;
    m_pos += n;
    return true;
}

uint8_t WireReader::u8()
{
    const char* p;
    return take(1, &p) ? static_cast<uint8_t>(*p) : 0;
}

uint16_t WireReader::u16()
{
    const char* p;
    return take(2, &p) ? qFromLittleEndian<quint16>(p) : 0;
}

uint32_t WireReader::u32()
{
    const char* p;
    return take(4, &p) ? qFromLittleEndian<quint32>(p) : 0;
}

uint64_t WireReader::u64()
{
    const char* p;
    return take(8, &p) ? qFromLittleEndian<quint64>(p) : 0;
}

QByteArray WireReader::bytes()
{
    const uint32_t length = u32();
    if (!m_ok)
        return {};
    // Checked before take, so the cast to int below is never negative. A length of 0x20001 fails
    // even when the body holds that many bytes.
    if (length > kMaxWireCount) {
        m_ok = false;
        return {};
    }
    const char* p;
    if (!take(static_cast<int>(length), &p))
        return {};
    QByteArray value(p, static_cast<int>(length));
    // The full length has already been consumed, so "ab\0cd" with length 5 returns "ab" and
    // advances 9 bytes (4 + 5).
    const int nul = value.indexOf('\0');
    if (nul >= 0)
        value.truncate(nul);
    return value;
}

QString WireReader::str()
{
    return QString::fromUtf8(bytes());
}

QStringList WireReader::strList()
{
    QStringList values;
    const uint32_t count = u32();
    if (!m_ok)
        return values;
    if (count > kMaxWireCount) {
        m_ok = false;
        return values;
    }
    for (uint32_t i = 0; i < count; ++i) {
        QString v = str();
        // A failed item ends the list, but the items read before it are kept.
        if (!m_ok)
            break;
        values.append(v);
    }
    return values;
}

QByteArray frame(const QByteArray& body)
{
    QByteArray out;
    out.reserve(body.size() + 4);
    char b[4];
    // A 3-byte body is framed as 03 00 00 00 followed by the body.
    qToLittleEndian<quint32>(static_cast<quint32>(body.size()), b);
    out.append(b, 4);
    out.append(body);
    return out;
}

QString md5Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

} // namespace localserver
