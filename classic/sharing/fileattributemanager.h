#pragma once

// The registry of attribute extractors by file-name extension. Extractors
// register from their constructors; the indexing thread extracts through
// it, the window thread translates received attributes through it. Every
// registry access holds the lock, but no extraction runs under it.

#include "classic/core/mutex.h"
#include "classic/sharing/attributemap.h"

#include <map>
#include <string>

class FileAttributeManager {
public:
    // Becomes the instance.
    FileAttributeManager();
    ~FileAttributeManager();
    FileAttributeManager(const FileAttributeManager &) = delete;
    FileAttributeManager &operator=(const FileAttributeManager &) = delete;

    static FileAttributeManager *GetInstance();

    // The extension is lower-cased; an earlier extractor is replaced.
    void RegisterExtractor(std::string extension, AttributeExtractor *extractor);
    // True, map untouched, when no extractor serves the path's extension;
    // otherwise binds the map to the extractor and returns its result.
    bool ExtractAttributes(const std::string &path, AttributeMap &attributes);
    // Whether an extractor serves the path's extension (so extraction would
    // read the file at all).
    bool HasExtractorFor(const std::string &path);
    // The extractor of the path's extension; null when none serves it.
    AttributeExtractor *GetExtractorFor(const std::string &path);
    // Exactly that text, no case folding; null when absent.
    AttributeExtractor *GetExtractor(const std::string &extension);
    // The first extension (in key order) of the extractor, or "".
    std::string GetExtensionOf(AttributeExtractor *extractor);
    // The extractor chosen by the path's extension translates the map's
    // text ids through the table; null, map untouched, when there is none.
    AttributeExtractor *TranslateAttributes(const std::string &path, AttributeMap *attributes,
                                            const AttributeTranslationTable *table);

private:
    std::map<std::string, AttributeExtractor *> m_registry;
    Mutex m_lock;
};
