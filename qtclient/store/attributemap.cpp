/*
 * Reads and writes an AttributeMap as its extension string, a 32-bit pair count, then each (code,
 * value) pair as two numbers, and compares two maps field by field.
 */
#include "qtclient/store/attributemap.h"

bool AttributeMap::read(InputStream& stream)
{
    if (!stream.readStdString(m_extension))
        return false;
    // Cleared first so a reused map keeps no old pairs; a read that fails partway leaves the pairs
    // read so far.
    m_attributes.clear();
    quint32 count;
    if (!stream.readNumber(count) || count > kStreamMaxCount)
        return false;
    // Grows with the pairs actually read, never from the announced count.
    for (quint32 i = 0; i < count; ++i) {
        Attribute attribute;
        if (!stream.readNumber(attribute.first) || !stream.readNumber(attribute.second))
            return false;
        m_attributes.push_back(attribute);
    }
    return true;
}

bool AttributeMap::write(OutputStream& stream) const
{
    if (!stream.writeStdString(m_extension) || !stream.writeNumber<quint32>(quint32(m_attributes.size())))
        return false;
    for (const Attribute& attribute : m_attributes) {
        if (!stream.writeNumber(attribute.first) || !stream.writeNumber(attribute.second))
            return false;
    }
    return true;
}

bool operator==(const AttributeMap& a, const AttributeMap& b)
{
    // Pair order counts: the same pairs in another order compare unequal.
    return a.m_extension == b.m_extension && a.m_attributes == b.m_attributes;
}
