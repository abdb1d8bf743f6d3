// ResultFilter: the small query language of the filter lines above remote
// and local file trees.
//
// Plain words must occur in the name (or the folders above it), words after
// a dash must not, and keywords put conditions on the file's attributes:
//
//   isvbr, iscbr                    variable or constant bitrate only
//   minbitrate:N  (mbr:N)           bitrate of at least N kbit/s
//   minfilesize:N (mfs:N)           at least N decimal megabytes
//   minfilesinfolder:N (mfif:N)     folders need N matching files
//
// Words match case-insensitively anywhere in the text; keywords are
// case-sensitive. A filter is parsed anew from the text for every pass.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class AttributeMap;
class Item;

enum FilterOutcome : int {
    // Nothing failed and every word was found (or left for the remainder).
    FilterPass = 0,
    // No condition failed and no excluded word occurs, but a word is missing.
    FilterWordsMissing = 1,
    // An attribute condition failed or an excluded word occurs.
    FilterRejected = 2,
};

class ResultFilter {
public:
    ResultFilter() = default;

    // Adds the words and conditions of the text; what is there stays.
    void Parse(const QString& text);

    // Matches the text and, for a non-null item, the file item's attributes
    // (bitrate, file_size, bitrate_mode). With a remainder, the conditions,
    // the excluded words and the words the text lacks are left in it for
    // what lies below the text's folder.
    FilterOutcome MatchItem(const QString& text, ResultFilter* remainder, const Item& file) const;
    // The same for a file held as a wire record; a null attribute map tests
    // neither the attributes nor the size (folder names).
    FilterOutcome MatchFile(const QString& text, qint64 size, ResultFilter* remainder,
                            const AttributeMap* attributes) const;

    bool HasAttributeConditions() const { return m_hasAttributeConditions; }
    int MinFilesInFolder() const { return m_minFilesInFolder; }

    const QStringList& Words() const { return m_words; }
    const QStringList& ExcludedWords() const { return m_excludedWords; }
    int MinBitrate() const { return m_minBitrate; }
    qint64 MinFileSize() const { return m_minFileSize; }
    bool VbrOnly() const { return m_vbrOnly; }
    bool CbrOnly() const { return m_cbrOnly; }

private:
    // The attributes of one file, whatever holds them.
    struct FileAttributes {
        int bitrate = 0;
        qint64 size = 0;
        bool vbr = false;
        bool cbr = false;
    };
    FilterOutcome Match(const QString& text, ResultFilter* remainder, const FileAttributes* attributes) const;

    QStringList m_words;
    // Shared with remainders (the list is implicitly shared, never copied
    // word by word).
    QStringList m_excludedWords;
    int m_minBitrate = 0;
    bool m_vbrOnly = false;
    bool m_cbrOnly = false;
    qint64 m_minFileSize = 0;
    int m_minFilesInFolder = 0;
    bool m_hasAttributeConditions = false;
};
