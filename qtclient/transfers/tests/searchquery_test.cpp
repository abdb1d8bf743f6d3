// Search texts: how they are taken apart, which texts are refused, how a
// parsed query matches a path, and the word rule shared with the index.
#include "qtclient/transfers/searchquery.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Words = std::set<QString>;

std::string Show(const Words& words)
{
    std::string text = "{";
    for (const QString& w : words)
        text += " [" + w.toStdString() + "]";
    return text + " }";
}

TEST(SearchQueryTest, ParseSortsTermsIntoTheirSets)
{
    const struct {
        const char* text;
        Words required;
        Words partial;
        Words excluded;
        Words phrases;
    } cases[] = {
        {"Live At Dawn -bootleg *remaster", {"live", "dawn"}, {"at", "remaster"}, {"bootleg"}, {}},
        {"\"live at\" dawn", {"dawn"}, {}, {}, {"live at"}},
        {"dawn \"live at the", {"dawn"}, {}, {}, {"live at the"}}, // unclosed: the rest is one phrase
        {"-\"live set\" dawn", {"dawn"}, {}, {}, {"live set"}},    // "-" before a phrase changes nothing
        {"*\"live set\" dawn", {"dawn"}, {}, {}, {"live set"}},
        {"ab 2019 mp3 x", {}, {"ab", "2019", "mp3", "x"}, {}, {}}, // short or with digits: partial
        {"dawn\tlive", {"dawn", "live"}, {}, {}, {}},              // a tab separates
        {"dawn\nlive", {"dawn\nlive"}, {}, {}, {}},                // other white space does not
        {"  Dawn dawn DAWN  ", {"dawn"}, {}, {}, {}},              // held once
        {"\xc3\x9c"
         "BER alles",
         {"\xc3\xbc"
          "ber",
          "alles"},
         {},
         {},
         {}},
        {"-dawn live", {"live"}, {}, {"dawn"}, {}},
        {"\"a b\"live", {"live"}, {}, {}, {"a b"}}, // the phrase ends at its quote
    };
    for (const auto& c : cases) {
        SearchQuery query;
        ASSERT_TRUE(query.Parse(QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(query.RequiredWords(), c.required) << c.text << " " << Show(query.RequiredWords());
        EXPECT_EQ(query.PartialWords(), c.partial) << c.text << " " << Show(query.PartialWords());
        EXPECT_EQ(query.ExcludedWords(), c.excluded) << c.text << " " << Show(query.ExcludedWords());
        EXPECT_EQ(query.Phrases(), c.phrases) << c.text << " " << Show(query.Phrases());
    }
}

TEST(SearchQueryTest, MalformedOrWordlessTextsAreRefused)
{
    const char* const texts[] = {
        "",
        "   \t ",
        "dawn -", // a lone sign at the end
        "dawn *",
        "- dawn",      // a sign followed by a blank
        "dawn \"\"",   // an empty phrase
        "da\"wn live", // a quote inside a word
        "live dawn\"",
        "-bootleg",         // exclusions alone
        "\"live at dawn\"", // phrases alone
        "-bootleg \"live\" *\"x y\"",
        "dawn -\"",
    };
    for (const char* text : texts) {
        SearchQuery query;
        EXPECT_FALSE(query.Parse(QString::fromUtf8(text))) << "[" << text << "]";
    }
}

TEST(SearchQueryTest, MatchesNeedsEveryWordAndNoExcludedOne)
{
    const struct {
        const char* query;
        const char* candidate;
        bool matches;
    } cases[] = {
        {"live dawn", "@@abcde\\LIVE\\At DAWN.mp3", true}, // the candidate is lower-cased
        {"live dawn", "@@abcde\\live\\at dusk.mp3", false},
        {"live -bootleg", "live\\Bootleg.mp3", false},
        {"live -bootleg", "live\\official.mp3", true},
        {"*mast live", "live\\remastered.flac", true}, // partial words occur anywhere
        {"at live", "live\\flat.flac", true},
        {"\"not in there\" live", "live.mp3", true}, // phrases are not tested here
        {"mp3 live", "live.flac", false},
    };
    for (const auto& c : cases) {
        SearchQuery query;
        ASSERT_TRUE(query.Parse(QString::fromUtf8(c.query))) << c.query;
        EXPECT_EQ(query.Matches(QString::fromUtf8(c.candidate)), c.matches) << c.query << " / " << c.candidate;
    }
}

TEST(SearchQueryTest, IndexWordsFollowTheSeparatorAndLengthRules)
{
    const struct {
        const char* text;
        std::vector<QString> words;
    } cases[] = {
        {"c:/users/guest/music/live 2019\\01 - intro.flac", {"users", "guest", "music", "live", "intro", "flac"}},
        {"intro.mp3", {"intro"}},
        {"one\ttwo", {"one\ttwo"}},      // a tab is part of the word
        {"abc_def-abc", {"abc", "def"}}, // each word once
        {"ab.cd", {}},
        {"caf\xc3\xa9", {"caf\xc3\xa9"}}, // non-ASCII letters belong to words
        {"x{abc}~def|ghi", {"abc", "def", "ghi"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndexableWords(QString::fromUtf8(c.text)), c.words) << c.text;
    EXPECT_TRUE(IsIndexableWord("abc"));
    EXPECT_FALSE(IsIndexableWord("ab"));
    EXPECT_FALSE(IsIndexableWord("mp3"));
}

} // namespace
