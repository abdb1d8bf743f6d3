#pragma once

// The audio attributes of one shared file: an ordered list of (code, value)
// pairs bound to the extractor that understands them. Text-valued
// attributes hold ids of the StringAttributeTranslator, which mean something
// only inside this process; the table that goes with them travels after the
// files of every shared-file list and search reply.

#include "classic/core/stream.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum AttributeCode : int32_t {
    ATTR_BITRATE = 0, // kbit/s
    ATTR_LENGTH = 1,  // seconds
    ATTR_VBR = 2,     // 1 with a variable-bitrate header
    ATTR_ENCODER = 3, // text id
};

// Text id -> text.
using AttributeTranslationTable = std::map<int32_t, std::string>;

// u32 count, then (u32 id, string) in ascending id order.
bool operator<<(OutputStream &out, const AttributeTranslationTable &table);
// Clears the table; a count above 0x20000 or a failed entry fails, keeping
// the entries read so far; a repeated id keeps the last text.
bool operator>>(InputStream &in, AttributeTranslationTable &table);

class AttributeMap;

class AttributeExtractor {
public:
    virtual std::string Describe(const AttributeMap &attributes) = 0;
    // Re-maps the map's text-valued codes from the table's ids to ours.
    virtual void TranslateStrings(AttributeMap &attributes, const AttributeTranslationTable *table) {}
    // Reads the file (a backslash path) into the map.
    virtual bool Extract(const std::string &path, AttributeMap &attributes) = 0;

protected:
    ~AttributeExtractor() = default;
};

class AttributeMap : public Persistent {
public:
    using Pair = std::pair<int32_t, int32_t>;

    AttributeMap() = default;
    AttributeMap(const AttributeMap &) = default;
    AttributeMap &operator=(const AttributeMap &) = default;
    virtual ~AttributeMap() = default;

    // Replaces the first pair with the code, or appends one.
    void SetAttribute(int32_t code, int32_t value);
    // The first pair's value; false when there is none.
    bool GetAttribute(int32_t code, int32_t &value) const;
    // Removes the first pair with the code.
    void RemoveAttribute(int32_t code);
    // The extractor's text, or "" without an extractor.
    std::string GetDescription() const;

    AttributeExtractor *GetExtractor() const { return m_extractor; }
    void SetExtractor(AttributeExtractor *extractor) { m_extractor = extractor; }
    const std::vector<Pair> &GetAttributes() const { return m_attributes; }
    bool IsEmpty() const { return m_extractor == nullptr && m_attributes.empty(); }

    // Extension string ("" without an extractor), u32 pair count, pairs.
    bool ReadFrom(InputStream &in) override;
    // The same, for the file of that name: a record that names no extractor
    // but carries attributes is bound to the extractor of the name's
    // extension. The Qt client sends every record that way, with the codes
    // both clients use.
    bool ReadFrom(InputStream &in, const std::string &fileName);
    bool WriteTo(OutputStream &out) const override;

    bool operator==(const AttributeMap &other) const
    {
        return m_extractor == other.m_extractor && m_attributes == other.m_attributes;
    }

private:
    AttributeExtractor *m_extractor = nullptr;
    std::vector<Pair> m_attributes;
};
