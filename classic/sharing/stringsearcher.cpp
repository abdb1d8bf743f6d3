/*
 * Parses a search string into up to three lists of ASCII-lowercased terms and tests names against
 * them. Plain words must occur as whole words, terms after '*' may occur anywhere, and terms after
 * '-' must not occur at all; double quotes let a term hold spaces. Terms live in fixed char arrays
 * of kTermSize bytes, at most kMaxTerms of each kind. Matches folds the candidate the same way,
 * then runs its partial, whole-word and excluded checks with strstr.
 */
#include "classic/sharing/stringsearcher.h"

#include <cstring>

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t';
}

bool IsWordByte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool StringSearcher::SetSearchString(const std::string &text)
{
    const size_t length = text.size();
    size_t pos = 0;
    for (;;) {
        while (pos < length && IsSeparator(text[pos]))
            ++pos;
        // A string made only of excluded terms, or only of separators, is refused.
        if (pos >= length)
            return m_wholeWordCount > 0 || m_partialCount > 0;
        Kind kind = kWhole;
        if (text[pos] == '-' || text[pos] == '*') {
            kind = text[pos] == '-' ? kExcluded : kPartial;
            ++pos;
            // A lone '-' or '*' at the end fails the whole string.
            if (pos >= length)
                return false;
        }
        std::string term;
        if (text[pos] == '"') {
            const size_t close = text.find('"', pos + 1);
            // An unclosed quote takes the rest of the string as the term.
            if (close == std::string::npos) {
                term = text.substr(pos + 1);
                pos = length;
            } else {
                term = text.substr(pos + 1, close - pos - 1);
                pos = close + 1;
            }
        } else {
            size_t end = pos;
            while (end < length && !IsSeparator(text[end]))
                ++end;
            term = text.substr(pos, end - pos);
            pos = end;
        }
        // This refuses an empty pair of quotes and a quote inside an unquoted word, as in ab"c.
        if (term.empty() || term.find('"') != std::string::npos)
            return false;
        if (term.size() >= kTermSize || term.find('\0') != std::string::npos)
            return false;
        Store(kind, term);
    }
}

void StringSearcher::Store(Kind kind, const std::string &term)
{
    char(*slots)[kTermSize] = kind == kWhole ? m_wholeWordTerms : kind == kPartial ? m_partialTerms : m_excludedTerms;
    int &count = kind == kWhole ? m_wholeWordCount : kind == kPartial ? m_partialCount : m_excludedCount;
    // Terms past kMaxTerms are dropped, and the parse still succeeds.
    if (count >= kMaxTerms)
        return;
    char *slot = slots[count++];
    for (size_t i = 0; i < term.size(); ++i)
        slot[i] = Fold(term[i]);
    slot[term.size()] = '\0';
}

bool StringSearcher::Matches(const std::string &candidate) const
{
    // Up to the first NUL, as a C string would be taken.
    const size_t length = strnlen(candidate.c_str(), candidate.size());
    // The folded copy must fit, with its NUL, in the fixed buffer.
    if (length == 0 || length >= kMaxCandidate)
        return false;
    char buffer[kMaxCandidate];
    for (size_t i = 0; i < length; ++i)
        buffer[i] = Fold(candidate[i]);
    buffer[length] = '\0';

    for (int i = 0; i < m_partialCount; ++i) {
        if (!std::strstr(buffer, m_partialTerms[i]))
            return false;
    }
    for (int i = 0; i < m_wholeWordCount; ++i) {
        const char *term = m_wholeWordTerms[i];
        const size_t termLength = std::strlen(term);
        const char *found = std::strstr(buffer, term);
        // The first occurrence that starts at a boundary decides alone.
        while (found && found != buffer && IsWordByte(static_cast<unsigned char>(found[-1])))
            found = std::strstr(found + 1, term);
        // Example: "cat" in "concat cat" is first found after 'n', then after the space; the byte
        // after that match, here the NUL, must not be a letter or digit.
        if (!found || IsWordByte(static_cast<unsigned char>(found[termLength])))
            return false;
    }
    for (int i = 0; i < m_excludedCount; ++i) {
        if (std::strstr(buffer, m_excludedTerms[i]))
            return false;
    }
    return true;
}

void StringSearcher::GetWholeWordTerms(std::list<std::string> &out) const
{
    for (int i = 0; i < m_wholeWordCount; ++i)
        out.emplace_back(m_wholeWordTerms[i]);
}
