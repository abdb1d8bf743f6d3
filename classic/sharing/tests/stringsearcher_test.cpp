// The search-term matcher: the query syntax and the match rule.
#include "classic/sharing/stringsearcher.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace {

TEST(StringSearcherTest, ParsesTermsOrRefusesTheText)
{
    struct Case {
        const char *label;
        std::string text;
        bool accepted;
        std::list<std::string> wholeWords;
    };
    const Case cases[] = {
        {"words folded to lower case", "Song  SONG\tmp3", true, {"song", "song", "mp3"}},
        {"quoted phrase then a word", "\"red hot\" chili", true, {"red hot", "chili"}},
        {"a term right after a closing quote", "\"red hot\"chili", true, {"red hot", "chili"}},
        {"unclosed quote runs to the end", "\"abc", true, {"abc"}},
        {"punctuation stays in a term", "ac/dc a-b", true, {"ac/dc", "a-b"}},
        {"partial only is accepted", "*ong", true, {}},
        {"non-ASCII bytes kept as they are", "Caf\xc3\x89", true, {"caf\xc3\x89"}},
        {"only an exclusion", "-live", false, {}},
        {"empty quotes", "\"\"", false, {}},
        {"a lone dash", "song -", false, {}},
        {"a lone asterisk before a blank", "* song", false, {}},
        {"a quote inside a term", "ab\"c", false, {}},
        {"nothing but blanks", " \t ", false, {}},
        {"a term longer than a slot", std::string(64, 'x'), false, {}},
        {"a term filling a slot", std::string(63, 'x'), true, {std::string(63, 'x')}},
    };
    // Each case gets a fresh searcher, so terms from an earlier case cannot carry over into the
    // next one.
    for (const Case &c : cases) {
        StringSearcher searcher;
        EXPECT_EQ(searcher.SetSearchString(c.text), c.accepted) << c.label;
        // Refused text leaves nothing to check, so its whole-word list is not compared.
        if (!c.accepted)
            continue;
        std::list<std::string> words;
        // Only whole-word terms are listed: the partial case "*ong" is accepted yet expects an
        // empty list.
        searcher.GetWholeWordTerms(words);
        EXPECT_EQ(words, c.wholeWords) << c.label;
    }

    // Sixteen terms of a kind are kept; the seventeenth is dropped.
    std::string many;
    // This builds "w0 w1 ... w16 " with a trailing blank: seventeen whole-word terms, one more
    // than are kept.
    for (int i = 0; i < 17; ++i)
        many += "w" + std::to_string(i) + " ";
    StringSearcher searcher;
    ASSERT_TRUE(searcher.SetSearchString(many));
    std::list<std::string> words;
    searcher.GetWholeWordTerms(words);
    ASSERT_EQ(words.size(), 16u);
    // The last kept term is w15, not w16, so the terms past sixteen are dropped from the end and
    // the earlier ones stay in order.
    EXPECT_EQ(words.back(), "w15");
}

TEST(StringSearcherTest, MatchesCandidates)
{
    struct Case {
        const char *search;
        std::string candidate;
        bool matches;
    };
    // The last two cases show the length limit: "song" is 4 bytes, and 4 + 1019 = 1023 bytes still
    // matches, while 4 + 1020 = 1024 bytes never does, even though the term sits at the start.
    const Case cases[] = {
        {"song", "c:\\music\\song.mp3", true},
        {"song", "my song", true},
        {"song", "songs", false},
        {"song", "mysong", false},
        {"song", "songs of song", false}, // the first occurrence at a boundary decides
        {"song", "my_song.mp3", true},    // underscores and dots are boundaries
        {"SONG", "C:\\MUSIC\\SONG.MP3", true},
        {"*ong", "songs", true},
        {"*ONG", "no match here", false},
        {"song -live", "c:\\live\\song.mp3", false},
        {"song -live", "c:\\studio\\song.mp3", true},
        {"song -LIVE", "c:\\LiveSet\\song.mp3", false}, // exclusion ignores boundaries
        {"song *ne", "c:\\music\\rock\\song one.mp3", true},
        {"\"red hot\" chili", "red hot chili peppers.mp3", true},
        {"\"red hot\" chili", "red  hot chili.mp3", false},
        {"caf\xc3\xa9", "caf\xc3\xa9 noir.mp3", true},
        {"caf\xc3\xa9", "CAF\xc3\x89 noir.mp3", false},         // only A-Z fold
        {"\xc3\xa9t\xc3\xa9", "l'\xc3\xa9t\xc3\xa9.mp3", true}, // bytes of 0x80 and above are boundaries
        {"song", "", false},
        {"song", "song" + std::string(1019, ' '), true},  // 1023 bytes
        {"song", "song" + std::string(1020, ' '), false}, // 1024 bytes never match
    };
    for (const Case &c : cases) {
        StringSearcher searcher;
        // Every search text here must be accepted first, or the match result would say nothing;
        // the assertion stops the test rather than judging a refused searcher.
        ASSERT_TRUE(searcher.SetSearchString(c.search)) << c.search;
        EXPECT_EQ(searcher.Matches(c.candidate), c.matches) << c.search << " on " << c.candidate;
    }
}

} // namespace
