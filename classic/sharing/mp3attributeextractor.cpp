/*
 * Gives MP3 files their bitrate, play length and VBR flag for the share index, read with TagLib.
 * It also builds the readable summary of those attributes and maps encoder strings through the
 * shared string translator. The constructor registers the extractor for "mp3" and subscribes to
 * cache loads, so cached entries of this extractor get their encoder strings translated.
 */
#include "classic/sharing/mp3attributeextractor.h"

#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/stringattributetranslator.h"

#include "classic/platform/files.h"

#include <taglib/mpegfile.h>
#include <taglib/xingheader.h>

#include <cstdio>

MP3AttributeExtractor::MP3AttributeExtractor()
{
    if (FileAttributeManager *registry = FileAttributeManager::GetInstance())
        registry->RegisterExtractor("mp3", this);
    if (FileSharingManager *shares = FileSharingManager::GetInstance())
        shares->AttributeCacheLoaded.Connect(this, &MP3AttributeExtractor::OnAttributesLoaded);
}

MP3AttributeExtractor::~MP3AttributeExtractor() = default;

std::string MP3AttributeExtractor::Describe(const AttributeMap &attributes)
{
    int32_t value = 0;
    std::string text = "Bitrate: ";
    // Example: bitrate 192, VBR set, length 245 gives "Bitrate: 192, VBR, Length: 04:05".
    text += attributes.GetAttribute(ATTR_BITRATE, value) ? std::to_string(value) : std::string("Unknown");
    if (attributes.GetAttribute(ATTR_VBR, value) && value != 0)
        text += ", VBR";
    if (attributes.GetAttribute(ATTR_LENGTH, value))
        text += ", Length: " + FormatPlayLength(value);
    if (attributes.GetAttribute(ATTR_ENCODER, value)) {
        StringAttributeTranslator *translator = StringAttributeTranslator::GetInstance();
        // An encoder id the translator cannot resolve adds nothing to the text.
        if (const std::string *encoder = translator ? translator->GetText(value) : nullptr)
            text += ", Encoder: " + *encoder;
    }
    return text;
}

void MP3AttributeExtractor::TranslateStrings(AttributeMap &attributes, const AttributeTranslationTable *table)
{
    if (StringAttributeTranslator *translator = StringAttributeTranslator::GetInstance())
        translator->Translate(attributes, ATTR_ENCODER, table);
}

bool MP3AttributeExtractor::Extract(const std::string &path, AttributeMap &attributes)
{
    // Every path returns true; an overlong path, an unreadable file or a zero bitrate simply
    // leaves the map without these attributes.
    if (path.size() >= kMaxPathLength)
        return true;
    const std::string native = plat::ToNativePath(path);
    // Audio properties are read at TagLib's average accuracy.
    TagLib::MPEG::File file(native.c_str(), true, TagLib::AudioProperties::Average);
    if (!file.isValid())
        return true;
    const TagLib::MPEG::Properties *properties = file.audioProperties();
    if (!properties || properties->bitrate() <= 0)
        return true;
    const TagLib::MPEG::XingHeader *xing = properties->xingHeader();
    // A file counts as VBR only when it carries a Xing header of a valid type.
    const bool variable = xing && xing->type() != TagLib::MPEG::XingHeader::Invalid;
    attributes.SetAttribute(ATTR_BITRATE, properties->bitrate());
    attributes.SetAttribute(ATTR_LENGTH, properties->lengthInSeconds());
    attributes.SetAttribute(ATTR_VBR, variable ? 1 : 0);
    return true;
}

void MP3AttributeExtractor::OnAttributesLoaded(FileInfoMap &cache)
{
    StringAttributeTranslator *translator = StringAttributeTranslator::GetInstance();
    if (!translator)
        return;
    for (auto &entry : cache) {
        if (entry.second.attributes.GetExtractor() == this)
            translator->Translate(entry.second.attributes, ATTR_ENCODER, nullptr);
    }
}

std::string FormatPlayLength(int32_t seconds)
{
    const int32_t days = seconds / 86400;
    // Hours wrap at 24 once days are split off: 90061 seconds gives "1:01:01:01", while 3725 gives
    // "01:02:05".
    const int32_t hours = seconds / 3600 % 24;
    const int32_t minutes = seconds / 60 % 60;
    const int32_t secs = seconds % 60;
    char text[48];
    if (days != 0)
        std::snprintf(text, sizeof(text), "%d:%02d:%02d:%02d", days, hours, minutes, secs);
    else if (hours != 0)
        std::snprintf(text, sizeof(text), "%02d:%02d:%02d", hours, minutes, secs);
    else
        std::snprintf(text, sizeof(text), "%02d:%02d", minutes, secs);
    return text;
}
