/*
 * Keeps a shared file's attribute pairs and reads and writes them, along with the text-id table.
 * Pairs stay in insertion order in a vector and are found by a linear search on the code. On the
 * wire the extractor travels as the extension FileAttributeManager gives for it. On reading, that
 * extension is turned back into an extractor.
 */
#include "classic/sharing/attributemap.h"

#include "classic/sharing/fileattributemanager.h"

bool operator<<(OutputStream &out, const AttributeTranslationTable &table)
{
    if (!WriteValue(out, static_cast<uint32_t>(table.size())))
        return false;
    for (const auto &entry : table) {
        // Ids go out as their unsigned bit pattern, so -1 is written as 0xFFFFFFFF and read back
        // as -1.
        if (!WriteValue(out, static_cast<uint32_t>(entry.first)) || !(out << entry.second))
            return false;
    }
    return true;
}

bool operator>>(InputStream &in, AttributeTranslationTable &table)
{
    table.clear();
    uint32_t count = 0;
    if (!ReadValue(in, count) || count > kMaxStreamLength)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        std::string text;
        if (!ReadValue(in, id) || !(in >> text))
            return false;
        table[static_cast<int32_t>(id)] = text;
    }
    return true;
}

void AttributeMap::SetAttribute(int32_t code, int32_t value)
{
    // Only the first pair with a code is touched; duplicates that ReadFrom brought in stay behind.
    for (Pair &pair : m_attributes) {
        if (pair.first == code) {
            pair.second = value;
            return;
        }
    }
    m_attributes.emplace_back(code, value);
}

bool AttributeMap::GetAttribute(int32_t code, int32_t &value) const
{
    for (const Pair &pair : m_attributes) {
        if (pair.first == code) {
            value = pair.second;
            return true;
        }
    }
    return false;
}

void AttributeMap::RemoveAttribute(int32_t code)
{
    for (auto it = m_attributes.begin(); it != m_attributes.end(); ++it) {
        if (it->first == code) {
            m_attributes.erase(it);
            return;
        }
    }
}

std::string AttributeMap::GetDescription() const
{
    return m_extractor ? m_extractor->Describe(*this) : std::string();
}

bool AttributeMap::ReadFrom(InputStream &in)
{
    return ReadFrom(in, std::string());
}

bool AttributeMap::ReadFrom(InputStream &in, const std::string &fileName)
{
    std::string extension;
    if (!(in >> extension))
        return false;
    FileAttributeManager *registry = FileAttributeManager::GetInstance();
    // The extractor is replaced before the pairs are read, so a read that fails later leaves the
    // new extractor with the pairs read up to the failure.
    m_extractor = extension.empty() || !registry ? nullptr : registry->GetExtractor(extension);
    m_attributes.clear();
    uint32_t count = 0;
    if (!ReadValue(in, count) || count > kMaxStreamLength)
        return false;
    // Eight bytes a pair: a count the bytes cannot hold is refused before
    // anything is reserved for it.
    const int64_t available = in.Available();
    // A negative Available means the length is unknown and skips the check. Otherwise a count of
    // 1000, for example, needs 8000 bytes and is refused with 100 left.
    if (available >= 0 && static_cast<int64_t>(count) * 8 > available)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t code = 0, value = 0;
        if (!ReadValue(in, code) || !ReadValue(in, value))
            return false;
        m_attributes.emplace_back(static_cast<int32_t>(code), static_cast<int32_t>(value));
    }
    // Only a record with no extension but with pairs falls back to the extractor for the name; an
    // empty record stays unbound.
    if (extension.empty() && !m_attributes.empty() && !fileName.empty() && registry)
        m_extractor = registry->GetExtractorFor(fileName);
    return true;
}

bool AttributeMap::WriteTo(OutputStream &out) const
{
    FileAttributeManager *registry = FileAttributeManager::GetInstance();
    const std::string extension = m_extractor && registry ? registry->GetExtensionOf(m_extractor) : std::string();
    if (!(out << extension) || !WriteValue(out, static_cast<uint32_t>(m_attributes.size())))
        return false;
    for (const Pair &pair : m_attributes) {
        if (!WriteValue(out, static_cast<uint32_t>(pair.first)) || !WriteValue(out, static_cast<uint32_t>(pair.second)))
            return false;
    }
    return true;
}
