#pragma once

// Parses the text of an incoming search into whole-word, partial ("*") and
// excluded ("-") terms, and tests candidate texts against them. Terms live
// in fixed tables and candidates are folded in a fixed buffer, so matching
// allocates nothing.

#include <list>
#include <string>

class StringSearcher {
public:
    static constexpr int kMaxTerms = 16;
    static constexpr int kTermSize = 64;          // 63 characters and a NUL
    static constexpr size_t kMaxCandidate = 1024; // candidates this long never match

    StringSearcher() = default;
    virtual ~StringSearcher() = default;

    // True when at least one whole-word or partial term was stored; false
    // refuses the whole text (a lone prefix, an empty or unbalanced quote,
    // only excluded terms). A term longer than 63 characters refuses the
    // text too: cutting it would match what was not asked for.
    bool SetSearchString(const std::string &text);
    bool Matches(const std::string &candidate) const;
    void GetWholeWordTerms(std::list<std::string> &out) const;

private:
    enum Kind { kWhole, kPartial, kExcluded };
    void Store(Kind kind, const std::string &term);

    char m_wholeWordTerms[kMaxTerms][kTermSize] = {};
    char m_partialTerms[kMaxTerms][kTermSize] = {};
    char m_excludedTerms[kMaxTerms][kTermSize] = {};
    int m_wholeWordCount = 0;
    int m_partialCount = 0;
    int m_excludedCount = 0;
};
