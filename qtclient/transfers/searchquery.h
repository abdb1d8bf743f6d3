// SearchQuery: a search text taken apart into the terms that decide whether a
// file matches it, and the word rule that the share's word index shares with
// the query (so every required word can be looked up in the index).
//
//   SearchQuery q;
//   if (q.Parse("Live At Dawn -bootleg *remaster"))   // false: drop the search
//       q.Matches("Live at Dawn/01.flac");
//
// Syntax: terms are separated by blanks and tabs (no other white space);
// "-word" must not occur, "*word" must occur anywhere, "text in quotes" must
// occur as written, and a plain word must occur. Plain words that are too
// short or hold a digit cannot be looked up in the index, so they count as
// partial words. Every term is lower case.
#pragma once

#include <QString>

#include <set>
#include <vector>

class SearchQuery {
public:
    // Fills the sets from the text. False when the text is malformed (a lone
    // "-" or "*", an empty pair of quotes, a quote inside a word) or holds
    // neither a required nor a partial word; the sets may then be partly
    // filled and the query must not be used.
    bool Parse(const QString& text);

    // The lower-cased candidate holds every required and partial word and no
    // excluded word. Phrases are not tested here.
    bool Matches(const QString& candidate) const;

    const std::set<QString>& RequiredWords() const { return m_required; }
    const std::set<QString>& PartialWords() const { return m_partial; }
    const std::set<QString>& ExcludedWords() const { return m_excluded; }
    const std::set<QString>& Phrases() const { return m_phrases; }

private:
    std::set<QString> m_required;
    std::set<QString> m_partial;
    std::set<QString> m_excluded;
    std::set<QString> m_phrases;
};

// At least three UTF-16 code units and no ASCII digit.
bool IsIndexableWord(const QString& word);

// Whether the character ends a word of the index: the blank and the 32 ASCII
// punctuation characters. Tabs, other white space and non-ASCII characters
// belong to words.
inline bool IsIndexSeparator(QChar c)
{
    const ushort u = c.unicode();
    if (u == ' ')
        return true;
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// The distinct indexable words of a text, in order of first occurrence. The
// text is taken as it is: callers lower-case it first.
std::vector<QString> IndexableWords(const QString& text);
