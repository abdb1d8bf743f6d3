#include "qtclient/store/itemkey.h"

namespace {

QByteArray CutAtNul(QByteArray bytes)
{
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

} // namespace

ItemKey::ItemKey(const QString& text) : m_bytes(CutAtNul(text.toUtf8())) {}

ItemKey::ItemKey(const QByteArray& bytes) : m_bytes(bytes) {}

ItemKey::ItemKey(const std::string& bytes) : m_bytes(bytes.data(), int(bytes.size())) {}

ItemKey::ItemKey(const char* text) : m_bytes(text) {}

ItemKey::ItemKey(int number) : m_bytes(QByteArray::number(number)) {}

ItemKey::ItemKey(unsigned int number) : m_bytes(QByteArray::number(number)) {}

ItemKey::ItemKey(long number) : m_bytes(QByteArray::number(qlonglong(number))) {}

ItemKey::ItemKey(unsigned long number) : m_bytes(QByteArray::number(qulonglong(number))) {}

ItemKey::ItemKey(long long number) : m_bytes(QByteArray::number(qlonglong(number))) {}

ItemKey::ItemKey(unsigned long long number) : m_bytes(QByteArray::number(qulonglong(number))) {}

ItemKey::ItemKey(const void* address) : m_bytes(QByteArray::number(qulonglong(reinterpret_cast<quintptr>(address)))) {}
