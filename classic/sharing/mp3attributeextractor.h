#pragma once

// Bitrate, play length and variable-bitrate flag of shared MP3 files, read
// through TagLib on the indexing thread, and the attribute text the windows
// show. Encoder texts only arrive from peers and are kept valid through the
// StringAttributeTranslator.

#include "classic/core/weakref.h"
#include "classic/sharing/attributemap.h"
#include "classic/sharing/fileinfo.h"

#include <string>

class MP3AttributeExtractor : public AttributeExtractor, public Weakable {
public:
    static constexpr size_t kMaxPathLength = 4096;

    // Registers for "mp3" and follows the share index's attribute-cache
    // loads; the program makes the share index first.
    MP3AttributeExtractor();
    ~MP3AttributeExtractor() override;

    std::string Describe(const AttributeMap &attributes) override;
    void TranslateStrings(AttributeMap &attributes, const AttributeTranslationTable *table) override;
    // Always true: an unreadable file only gets no attributes.
    bool Extract(const std::string &path, AttributeMap &attributes) override;

    // Re-maps the encoder ids of this extractor's cached entries through the
    // stored table of the previous run.
    void OnAttributesLoaded(FileInfoMap &cache);
};

// [days:]hh: only when needed, then mm:ss: 125 gives 02:05, 3725 gives
// 01:02:05, 90061 gives 1:01:01:01.
std::string FormatPlayLength(int32_t seconds);
