#include "qtclient/store/itemkey.h"

#include <charconv>

namespace {

QByteArray CutAtNul(QByteArray bytes)
{
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

// The bytes QByteArray::number gives in base 10, without its detour through
// the locale's text: a scan makes a million keys of sizes and numbers.
template <typename N>
QByteArray Decimal(N number)
{
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
    return QByteArray(digits, int(end.ptr - digits));
}

} // namespace

QByteArray ItemKey::DecimalBytes(qint64 number)
{
    return Decimal(qlonglong(number));
}

QByteArray ItemKey::Utf8Bytes(const QString& text)
{
    const ushort* at = reinterpret_cast<const ushort*>(text.constData());
    const ushort* const end = at + text.size();
    ushort any = 0;
    for (; at != end; ++at)
        any |= *at;
    // ASCII is its own UTF-8, and its Latin-1 conversion makes no spare room.
    if (any < 0x80)
        return text.toLatin1();
    QByteArray bytes = text.toUtf8();
    bytes.squeeze();
    return bytes;
}

ItemKey::ItemKey(const QString& text) : m_bytes(CutAtNul(Utf8Bytes(text))) {}

ItemKey::ItemKey(const QByteArray& bytes) : m_bytes(bytes) {}

ItemKey::ItemKey(const std::string& bytes) : m_bytes(bytes.data(), int(bytes.size())) {}

ItemKey::ItemKey(const char* text) : m_bytes(text) {}

ItemKey::ItemKey(int number) : m_bytes(Decimal(number)) {}

ItemKey::ItemKey(unsigned int number) : m_bytes(Decimal(number)) {}

ItemKey::ItemKey(long number) : m_bytes(Decimal(qlonglong(number))) {}

ItemKey::ItemKey(unsigned long number) : m_bytes(Decimal(qulonglong(number))) {}

ItemKey::ItemKey(long long number) : m_bytes(Decimal(qlonglong(number))) {}

ItemKey::ItemKey(unsigned long long number) : m_bytes(Decimal(qulonglong(number))) {}

ItemKey::ItemKey(const void* address) : m_bytes(Decimal(qulonglong(reinterpret_cast<quintptr>(address)))) {}
