/*
 * Parses filter text into plain words, excluded words and attribute conditions, then matches a
 * file's text and attributes against them. MatchItem and MatchFile turn a store item or an
 * attribute map into FileAttributes and pass it to Match; with no item or map, the attribute
 * conditions are skipped and only the words are checked. Match can also fill a remainder filter
 * with the conditions still open: the attribute conditions and excluded words are carried over,
 * along with only the words this text lacked, so a caller can test those against further text.
 * Parse appends to the existing lists, so it expects a fresh filter.
 */
#include "qtclient/forms/search/resultfilter.h"

#include "qtclient/store/attributemap.h"
#include "qtclient/store/item.h"

#include <limits>

namespace {

// The rest of a keyword as a base-10 number. Empty text and text that is no
// number read 0; a number too large (or too small) for the range is held at
// the range's end, so that an absurd minimum rejects every file instead of
// wrapping into a small or negative one.
qint64 KeywordNumber(const QString& text, qint64 lowest, qint64 highest)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (ok)
        return qBound(lowest, value, highest);
    // Out of the 64-bit range, or not a number at all.
    int start = 0;
    // Text that is not a valid number reads 0. For example, "12x" gives 0, while twenty nines pass
    // the digit check and give highest, and "-" plus twenty nines gives lowest.
    if (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-'))
        start = 1;
    if (start == text.size())
        return 0;
    for (int i = start; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return 0;
    return text.at(0) == QLatin1Char('-') ? lowest : highest;
}

int KeywordInt(const QString& text)
{
    return int(KeywordNumber(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool TakePrefix(const QString& part, const char* longForm, const char* shortForm, QString* rest)
{
    // The long form is tried first, and both forms end in a colon. So mbr:320 leaves rest as
    // "320", while a bare mbr falls through and becomes a plain word.
    for (const char* prefix : {longForm, shortForm}) {
        const QLatin1String p(prefix);
        if (part.startsWith(p)) {
            *rest = part.mid(p.size());
            return true;
        }
    }
    return false;
}

} // namespace

void ResultFilter::Parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString rest;
    for (const QString& part : parts) {
        // A lone dash is dropped. Any part starting with a dash is an excluded word, so -isvbr
        // excludes that text rather than negating the condition.
        if (part.startsWith(QLatin1Char('-'))) {
            if (part.size() > 1)
                m_excludedWords.append(part.mid(1));
        } else if (part == QLatin1String("isvbr")) {
            m_vbrOnly = true;
            m_hasAttributeConditions = true;
        } else if (part == QLatin1String("iscbr")) {
            m_cbrOnly = true;
            m_hasAttributeConditions = true;
        } else if (TakePrefix(part, "minbitrate:", "mbr:", &rest)) {
            m_minBitrate = KeywordInt(rest);
            m_hasAttributeConditions = true;
        } else if (TakePrefix(part, "minfilesize:", "mfs:", &rest)) {
            // Decimal megabytes; held at the 64-bit range's ends.
            constexpr qint64 kMegabyte = 1000000;
            constexpr qint64 kMax = std::numeric_limits<qint64>::max();
            // These bounds keep the multiplication from overflowing: any megabyte count up to kMax
            // / kMegabyte fits when multiplied. The value one above that bound stands for every
            // larger input and maps to kMax, which rejects any file.
            const qint64 megabytes = KeywordNumber(rest, -(kMax / kMegabyte), kMax / kMegabyte + 1);
            m_minFileSize = megabytes > kMax / kMegabyte ? kMax : megabytes * kMegabyte;
            m_hasAttributeConditions = true;
        } else if (TakePrefix(part, "minfilesinfolder:", "mfif:", &rest)) {
            // Unlike the other keywords, this one does not set m_hasAttributeConditions.
            m_minFilesInFolder = KeywordInt(rest);
        } else {
            m_words.append(part);
        }
    }
}

FilterOutcome ResultFilter::MatchItem(const QString& text, ResultFilter* remainder, const Item& file) const
{
    if (!file)
        return Match(text, remainder, nullptr);
    FileAttributes attributes;
    attributes.bitrate = file.Get("bitrate").toInt();
    attributes.size = file.Get("file_size").toLongLong();
    const QByteArray mode = file.Get("bitrate_mode").toByteArray();
    // Any mode other than vbr or cbr, including none, sets neither flag, so both isvbr and iscbr
    // reject such a file.
    attributes.vbr = mode == "vbr";
    attributes.cbr = mode == "cbr";
    return Match(text, remainder, &attributes);
}

FilterOutcome ResultFilter::MatchFile(const QString& text, qint64 size, ResultFilter* remainder,
                                      const AttributeMap* attributes) const
{
    if (!attributes)
        return Match(text, remainder, nullptr);
    FileAttributes file;
    file.size = size;
    bool hasMode = false;
    quint32 mode = 0;
    for (const AttributeMap::Attribute& pair : attributes->m_attributes) {
        // Attribute 0 is taken as the bitrate and attribute 2 as the mode. A nonzero mode counts
        // as VBR and zero as CBR; without attribute 2, neither flag is set.
        if (pair.first == 0)
            file.bitrate = int(pair.second);
        else if (pair.first == 2) {
            hasMode = true;
            mode = pair.second;
        }
    }
    file.vbr = hasMode && mode != 0;
    file.cbr = hasMode && mode == 0;
    return Match(text, remainder, &file);
}

FilterOutcome ResultFilter::Match(const QString& text, ResultFilter* remainder, const FileAttributes* file) const
{
    // Cleared first so a reused remainder keeps no words from an earlier call, even when this call
    // rejects.
    if (remainder) {
        remainder->m_words.clear();
        remainder->m_excludedWords.clear();
    }
    if (file) {
        if (m_vbrOnly && !file->vbr)
            return FilterRejected;
        if (m_cbrOnly && !file->cbr)
            return FilterRejected;
        // For example, with minbitrate:320 a file at 256 is rejected before any word is checked.
        if (file->bitrate < m_minBitrate)
            return FilterRejected;
        if (file->size < m_minFileSize)
            return FilterRejected;
    }
    // Copied only after the attribute checks pass, so on rejection the remainder keeps its earlier
    // attribute fields.
    if (remainder) {
        remainder->m_minBitrate = m_minBitrate;
        remainder->m_vbrOnly = m_vbrOnly;
        remainder->m_cbrOnly = m_cbrOnly;
        remainder->m_minFileSize = m_minFileSize;
        remainder->m_minFilesInFolder = m_minFilesInFolder;
        remainder->m_hasAttributeConditions = m_hasAttributeConditions;
    }
    // Any excluded word found in the text rejects at once. The check is a case-insensitive
    // substring match, so -rock also rejects Rocket.
    for (const QString& word : m_excludedWords)
        if (text.contains(word, Qt::CaseInsensitive))
            return FilterRejected;
    if (remainder)
        remainder->m_excludedWords = m_excludedWords;
    for (const QString& word : m_words) {
        if (text.contains(word, Qt::CaseInsensitive))
            continue;
        // Without a remainder, the first missing word ends the match. With one, every word is
        // checked so that all missing words are collected.
        if (!remainder)
            return FilterWordsMissing;
        remainder->m_words.append(word);
    }
    // For example, the words lackluster and container against text holding only Container give
    // FilterWordsMissing, with remainder words [lackluster].
    if (remainder && !remainder->m_words.isEmpty())
        return FilterWordsMissing;
    return FilterPass;
}
