/*
 * Splits a search text into required, partial, excluded and phrase terms and tests candidate names
 * against them, and defines the word rule shared with the share's word index. Parse walks the
 * lower-cased UTF-8 bytes one term at a time and files each term in one of four sets. Matches then
 * tests a lower-cased candidate by substring against three of those sets. IndexableWords cuts a
 * text at IsIndexSeparator characters and keeps the words that IsIndexableWord accepts, so the
 * index and the query agree on what a word is.
 */
#include "qtclient/transfers/searchquery.h"

#include <QByteArray>

namespace {

enum class TermKind { Plain, Excluded, Partial, Phrase };

bool isBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// Returns the index of the first blank or tab at or after from, or -1 when the rest of the text
// has none.
int indexOfBlankOrTab(const QByteArray& text, int from)
{
    for (int i = from; i < text.size(); ++i) {
        if (isBlankOrTab(text.at(i)))
            return i;
    }
    return -1;
}

// The term's bytes as text, up to a NUL byte if there is one.
QString termText(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

} // namespace

bool IsIndexableWord(const QString& word)
{
    // Counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts as two.
    if (word.size() < 3)
        return false;
    for (const QChar c : word) {
        if (c.unicode() >= '0' && c.unicode() <= '9')
            return false;
    }
    return true;
}

std::vector<QString> IndexableWords(const QString& text)
{
    std::vector<QString> words;
    const int n = text.size();
    int start = 0;
    // Runs one step past the end (i == n) so the last word, which no separator follows, is taken
    // too. Example: "the cat's hat" gives "the", "cat" and "hat"; the "s" after the apostrophe is
    // shorter than three and is dropped.
    for (int i = 0; i <= n; ++i) {
        if (i < n && !IsIndexSeparator(text.at(i)))
            continue;
        if (i - start >= 3) {
            const QString word = text.mid(start, i - start);
            if (IsIndexableWord(word) && std::find(words.begin(), words.end(), word) == words.end())
                words.push_back(word);
        }
        start = i + 1;
    }
    return words;
}

bool SearchQuery::Parse(const QString& text)
{
    // The split works on the UTF-8 bytes; the separators and the quote are
    // ASCII, so a multi-byte character is never cut.
    const QByteArray bytes = text.toLower().toUtf8();
    const int n = bytes.size();
    int p = 0;
    for (;;) {
        while (p < n && isBlankOrTab(bytes.at(p)))
            ++p;
        if (p >= n)
            break;

        const char c = bytes.at(p);
        TermKind kind;
        int start;
        int end;
        bool quoted = false;
        if (c == '-' || c == '*') {
            // A sign as the very last byte has no word after it.
            if (p == n - 1)
                return false;
            kind = c == '-' ? TermKind::Excluded : TermKind::Partial;
            if (bytes.at(p + 1) == '"') {
                // A quoted phrase must occur whatever sign stands before it.
                kind = TermKind::Phrase;
                quoted = true;
                start = p + 2;
                // -1 when the quote is never closed; the phrase then runs to the end of the text,
                // as handled below.
                end = bytes.indexOf('"', start);
            } else {
                start = p + 1;
                end = indexOfBlankOrTab(bytes, start);
            }
        } else if (c == '"') {
            kind = TermKind::Phrase;
            quoted = true;
            start = p + 1;
            end = bytes.indexOf('"', start);
        } else {
            kind = TermKind::Plain;
            start = p;
            end = indexOfBlankOrTab(bytes, start);
        }

        // With no closing quote or no later blank, this term takes the rest of the text and is the
        // last one.
        const bool last = end < 0;
        if (last)
            end = n;
        const QByteArray term = bytes.mid(start, end - start);
        // An empty term comes from "" or from a sign followed by a blank; a quote left inside
        // comes from a word such as ab"c.
        if (term.isEmpty() || term.contains('"'))
            return false;

        const QString word = termText(term);
        switch (kind) {
        case TermKind::Excluded: m_excluded.insert(word); break;
        case TermKind::Partial: m_partial.insert(word); break;
        case TermKind::Phrase: m_phrases.insert(word); break;
        case TermKind::Plain:
            if (IsIndexableWord(word))
                m_required.insert(word);
            else
                m_partial.insert(word);
            break;
        }

        if (last)
            break;
        // A plain or signed term ends on a blank, which the next turn skips. A phrase ends on its
        // closing quote, which is stepped over here.
        p = end + (quoted ? 1 : 0);
    }
    // A query made only of excluded words or phrases is refused.
    return !m_required.empty() || !m_partial.empty();
}

bool SearchQuery::Matches(const QString& candidate) const
{
    // Plain substring tests: the required word "live" also matches "delivered".
    const QString lower = candidate.toLower();
    for (const QString& word : m_required) {
        if (!lower.contains(word))
            return false;
    }
    for (const QString& word : m_partial) {
        if (!lower.contains(word))
            return false;
    }
    for (const QString& word : m_excluded) {
        if (lower.contains(word))
            return false;
    }
    return true;
}
