// The text that names an item within its type, and so also the text of an
// attribute value. Every store lookup by name takes an ItemKey, so callers can
// pass a QString, bytes, a C string or a number directly.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <string>

class ItemKey {
public:
    ItemKey() = default;
    // UTF-8 bytes of the text, cut at its first NUL character.
    ItemKey(const QString& text);
    // Bytes taken as they are.
    ItemKey(const QByteArray& bytes);
    ItemKey(const std::string& bytes);
    // Bytes up to the terminating NUL; a null pointer gives the empty key.
    ItemKey(const char* text);
    // Decimal, with a minus sign when negative.
    ItemKey(int number);
    ItemKey(unsigned int number);
    ItemKey(long number);
    ItemKey(unsigned long number);
    ItemKey(long long number);
    ItemKey(unsigned long long number);
    // The address as an unsigned decimal number, all 64 bits of it. Explicit
    // so that a pointer never turns into a key by accident; read it back with
    // Item::toPointer.
    explicit ItemKey(const void* address);

    static ItemKey FromQString(const QString& text) { return ItemKey(text); }
    static ItemKey FromStdString(const std::string& bytes) { return ItemKey(bytes); }
    static ItemKey FromCString(const char* text) { return ItemKey(text); }
    static ItemKey FromInt(int number) { return ItemKey(number); }
    static ItemKey FromUInt(unsigned int number) { return ItemKey(number); }
    static ItemKey FromInt64(qint64 number) { return ItemKey(static_cast<long long>(number)); }
    static ItemKey FromPointer(const void* address) { return ItemKey(address); }
    // The decimal bytes of a number, as the number's key holds them.
    static QByteArray DecimalBytes(qint64 number);
    // The text's UTF-8 bytes in an array of their own size: the store keeps
    // a key's array for as long as the item lives, and a conversion leaves
    // room for three bytes per character.
    static QByteArray Utf8Bytes(const QString& text);

    const QByteArray& bytes() const { return m_bytes; }
    std::string toStdString() const { return m_bytes.toStdString(); }

    bool operator==(const ItemKey& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const ItemKey& other) const { return m_bytes != other.m_bytes; }

private:
    QByteArray m_bytes;
};
