// The attributes of one shared file: its extension and (code, value) pairs.
#pragma once

#include "qtclient/store/stream.h"

#include <QtGlobal>

#include <string>
#include <utility>
#include <vector>

class AttributeMap : public Persistent {
public:
    using Attribute = std::pair<quint32, quint32>;

    bool read(InputStream& stream) override;
    bool write(OutputStream& stream) const override;

    std::string m_extension;
    // In wire order; a code may appear more than once.
    std::vector<Attribute> m_attributes;
};

bool operator==(const AttributeMap& a, const AttributeMap& b);
inline bool operator!=(const AttributeMap& a, const AttributeMap& b)
{
    return !(a == b);
}
