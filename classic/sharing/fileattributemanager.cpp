/*
 * Keeps a table from lower-cased file extensions to attribute extractors, guarded by one mutex.
 * The instance is reached through a global pointer: the constructor sets it and the destructor
 * clears it. Lookups by path key the table with the path's extension. Extraction copies the
 * extractor pointer out under the lock and runs outside it, while translation runs with the lock
 * held.
 */
#include "classic/sharing/fileattributemanager.h"

#include "classic/core/paths.h"

#include <cctype>

namespace {
FileAttributeManager *g_theFileAttributeManager = nullptr;
}

FileAttributeManager::FileAttributeManager()
{
    g_theFileAttributeManager = this;
}

FileAttributeManager::~FileAttributeManager()
{
    // Cleared only while it still points here, so a manager built later keeps its place.
    if (g_theFileAttributeManager == this)
        g_theFileAttributeManager = nullptr;
}

FileAttributeManager *FileAttributeManager::GetInstance()
{
    return g_theFileAttributeManager;
}

void FileAttributeManager::RegisterExtractor(std::string extension, AttributeExtractor *extractor)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    MutexLock lock(m_lock);
    m_registry[extension] = extractor;
}

bool FileAttributeManager::ExtractAttributes(const std::string &path, AttributeMap &attributes)
{
    AttributeExtractor *extractor = nullptr;
    {
        MutexLock lock(m_lock);
        auto found = m_registry.find(GetExtension(path));
        if (found == m_registry.end())
            return true;
        extractor = found->second;
    }
    attributes.SetExtractor(extractor);
    return extractor->Extract(path, attributes);
}

bool FileAttributeManager::HasExtractorFor(const std::string &path)
{
    MutexLock lock(m_lock);
    return m_registry.count(GetExtension(path)) != 0;
}

AttributeExtractor *FileAttributeManager::GetExtractorFor(const std::string &path)
{
    MutexLock lock(m_lock);
    auto found = m_registry.find(GetExtension(path));
    return found == m_registry.end() ? nullptr : found->second;
}

// Registered keys are lower case, so a lookup for "JPG" misses what was registered as "jpg".
AttributeExtractor *FileAttributeManager::GetExtractor(const std::string &extension)
{
    MutexLock lock(m_lock);
    auto found = m_registry.find(extension);
    return found == m_registry.end() ? nullptr : found->second;
}

std::string FileAttributeManager::GetExtensionOf(AttributeExtractor *extractor)
{
    MutexLock lock(m_lock);
    // The scan walks the whole table in key order, so an extractor registered for both "jpg" and
    // "jpeg" yields "jpeg".
    for (const auto &entry : m_registry) {
        if (entry.second == extractor)
            return entry.first;
    }
    return std::string();
}

AttributeExtractor *FileAttributeManager::TranslateAttributes(const std::string &path, AttributeMap *attributes,
                                                              const AttributeTranslationTable *table)
{
    MutexLock lock(m_lock);
    auto found = m_registry.find(GetExtension(path));
    if (found == m_registry.end())
        return nullptr;
    // Unlike extraction, translation holds the lock, so registrations and lookups wait until it
    // returns.
    found->second->TranslateStrings(*attributes, table);
    return found->second;
}
