/*
 * Reads and writes a shared-file record as a code byte followed by name, size and attributes;
 * write always emits code 1, and read takes code 0 as a record with no fields.
 */
#include "qtclient/store/fileinfo.h"

bool FileInfo::read(InputStream& stream)
{
    quint8 code;
    if (!stream.readNumber(code))
        return false;
    return code == 0 || readFields(stream);
}

bool FileInfo::readFields(InputStream& stream)
{
    return stream.readStdString(m_name) && stream.readNumber(m_size) && m_attributes.read(stream);
}

bool FileInfo::write(OutputStream& stream) const
{
    return stream.writeNumber<quint8>(1) && stream.writeStdString(m_name) && stream.writeNumber(m_size) &&
           m_attributes.write(stream);
}

bool operator==(const FileInfo& a, const FileInfo& b)
{
    return a.m_name == b.m_name && a.m_size == b.m_size && a.m_attributes == b.m_attributes;
}
