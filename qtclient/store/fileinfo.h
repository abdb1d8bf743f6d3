// One shared file as it travels in shared-file lists, folder contents and
// search results.
#pragma once

#include "qtclient/store/attributemap.h"
#include "qtclient/store/stream.h"

#include <QtGlobal>

#include <string>

class FileInfo : public Persistent {
public:
    // A code byte of 0 reads nothing more: the record keeps what it held.
    bool read(InputStream& stream) override;
    bool write(OutputStream& stream) const override;

    std::string m_name; // raw bytes, a path inside the share
    qint64 m_size = 0;
    AttributeMap m_attributes;

private:
    friend class InputStream;
    // The fields after a non-zero code byte.
    bool readFields(InputStream& stream);
};

// The order of a FileInfoSet: name bytes, then size.
inline bool operator<(const FileInfo& a, const FileInfo& b)
{
    const int byName = a.m_name.compare(b.m_name);
    return byName != 0 ? byName < 0 : a.m_size < b.m_size;
}

// Every field equal (the set order looks at name and size only).
bool operator==(const FileInfo& a, const FileInfo& b);
inline bool operator!=(const FileInfo& a, const FileInfo& b)
{
    return !(a == b);
}
