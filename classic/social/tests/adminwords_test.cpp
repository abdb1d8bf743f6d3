/*
 * Checks that ChatroomManager splits a "/admin " line into command words and that Say sends such a
 * line as a command instead of as chat. The first test runs a table of lines through
 * SplitAdminCommand. The second builds a messenger and a room manager, records the messages sent
 * through SentMessages, and listens to ChatSent for the lobby.
 */
#include "classic/social/chatroommanager.h"

#include "classic/social/tests/socialtestsupport.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

using namespace socialtest;

namespace {

TEST(AdminWordsTest, SplitsTheLineIntoTheWordsTheServerExpects)
{
    const struct {
        std::string line;
        bool admin;
        std::list<std::string> words;
    } cases[] = {
        {"/admin kick  somebody", true, {"kick", "somebody"}},
        {"/admin ban  a   b", true, {"ban", "a", "b"}},
        {"/admin adminmsg hello there", true, {"adminmsg", "hello there"}},
        // The rest of the line is one word, inner and trailing blanks kept.
        {"/admin adminmsg  Server restarts  soon ", true, {"adminmsg", "Server restarts  soon "}},
        {"/admin addallowedroom my room ", true, {"addallowedroom", "my room "}},
        {"/admin removeallowedroom  x y", true, {"removeallowedroom", "x y"}},
        // Only the exact first word takes the rest of the line.
        {"/admin Adminmsg a b", true, {"Adminmsg", "a", "b"}},
        {"/admin adminmsg", true, {"adminmsg"}},
        {"/admin adminmsg   ", true, {"adminmsg"}},
        {"/admin ", true, {}},
        {"/admin    ", true, {}},
        {"/admin\tkick x", false, {}},
        {"/admin", false, {}},
        {"/Admin kick x", false, {}},
        {" /admin kick x", false, {}},
        {"hello", false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        // Pre-filled so that each case also shows the list is cleared, including for lines that
        // are not admin commands.
        std::list<std::string> words{"left over"};
        EXPECT_EQ(ChatroomManager::SplitAdminCommand(c.line, words), c.admin);
        EXPECT_EQ(words, c.words);
    }
}

TEST(AdminWordsTest, AnAdminLineGoesOutAsACommandAndIsNotEchoed)
{
    ServerMessenger messenger;
    ChatroomManager rooms;
    SentMessages sent;
    std::vector<std::string> echoed;
    struct Echo : Weakable {
        std::vector<std::string> *lines;
        void OnSent(std::string text) { lines->push_back(text); }
    } echo;
    echo.lines = &echoed;
    rooms.ChatSent.Connect(&echo, &Echo::OnSent, std::string("lobby"));

    // The first line has the exact prefix and becomes a command; the second, with a capital
    // letter, is ordinary chat.
    rooms.Say("lobby", "/admin adminmsg  hi all ");
    rooms.Say("lobby", "/Admin is chat");

    ASSERT_EQ(sent.messages.size(), 2u);
    EXPECT_EQ(sent.messages[0].first, ChatroomManager::SM_COMMAND);
    // The command body is "admin", the word count 2, then each word, with the trailing blank of
    // "hi all " kept.
    EXPECT_EQ(sent.messages[0].second, Str("admin") + U32(2) + Str("adminmsg") + Str("hi all "));
    EXPECT_EQ(sent.messages[1].first, ChatroomManager::SM_SAY_CHATROOM);
    EXPECT_EQ(sent.messages[1].second, Str("lobby") + Str("/Admin is chat"));
    // Only the chat line reaches ChatSent.
    EXPECT_EQ(echoed, std::vector<std::string>{"/Admin is chat"});
}

} // namespace
