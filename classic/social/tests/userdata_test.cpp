/*
 * Tests the user list and the user notes against a data folder of their own. The fixture builds
 * the send recorder, the folder, the persistence manager rooted at it and the managers, and Events
 * turns each announcement into a line of text so a test can compare the whole sequence. Saved
 * deletes the file it checks, so the next check sees only what the following change wrote.
 */
#include "classic/social/userlistmanager.h"
#include "classic/social/usernotemanager.h"

#include "classic/network/userstatusmanager.h"

#include "classic/social/tests/socialtestsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace socialtest;

namespace {

struct Events : Weakable {
    std::vector<std::string> lines;
    UserListManager *list = nullptr;
    void OnAdded(std::string user)
    {
        // Every name is in by the time the first is announced.
        lines.push_back("added " + user + " of " + std::to_string(list ? list->GetUsers().size() : 0));
    }
    void OnRemoved(std::string user) { lines.push_back("removed " + user); }
    void OnNote(std::string note) { lines.push_back("note " + note); }
    void OnAnyNote(std::string user, std::string note) { lines.push_back("any " + user + " " + note); }
};

class UserDataTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so persistence gets folder.path after mkdtemp has
    // run. NoteChanged is heard only under the key "ann".
    UserDataTest() : persistence(folder.path)
    {
        events.list = &userList;
        userList.UserAdded.Connect(&events, &Events::OnAdded);
        userList.UserRemoved.Connect(&events, &Events::OnRemoved);
        notes.NoteChanged.Connect(&events, &Events::OnNote, std::string("ann"));
        notes.AnyNoteChanged.Connect(&events, &Events::OnAnyNote);
    }
    // Whether the change saved: the file was written again.
    bool Saved(const std::string &file)
    {
        const bool written = folder.Read(file) != "<missing>";
        std::remove(folder.File(file).c_str());
        return written;
    }

    SentMessages sent;
    TempFolder folder;
    PersistenceManager persistence;
    ServerMessenger messenger;
    UserStatusManager statuses;
    UserListManager userList;
    UserNoteManager notes;
    Events events;
};

TEST_F(UserDataTest, TheUserListWatchesItsMembersAndSavesOnlyChanges)
{
    // The count is 3 with "bob" twice. The set keeps two names, and since 'A' sorts before 'b' the
    // announcements come as Al then bob, each seeing a size of 2.
    folder.Write("hotlist.cfg", U32(3) + Str("bob") + Str("Al") + Str("bob"));
    persistence.LoadAll();
    EXPECT_EQ(events.lines, (std::vector<std::string>{"added Al of 2", "added bob of 2"}));
    EXPECT_TRUE(statuses.IsTracked("Al"));
    events.lines.clear();
    ASSERT_TRUE(Saved("hotlist.cfg")); // the loaded file, removed

    // Names are case-sensitive, so "Bob" is a new member beside "bob". A duplicate add and the
    // removal of an absent name write no file.
    const struct {
        bool add;
        std::string user;
        bool changes;
    } steps[] = {
        {true, "bob", false}, {true, "Bob", true}, {false, "carl", false}, {false, "Al", true}, {true, "\x80x", true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.user);
        if (step.add)
            userList.AddUser(step.user);
        else
            userList.RemoveUser(step.user);
        EXPECT_EQ(Saved("hotlist.cfg"), step.changes);
        // A member is watched for as long as it stays in the list.
        EXPECT_EQ(statuses.IsTracked(step.user), step.add);
    }
    // Bob makes 3 with Al and bob; after Al goes, the last add again sees 3.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"added Bob of 3", "removed Al", "added \x80x of 3"}));
    EXPECT_FALSE(userList.IsInList("BOB"));
    userList.RemoveUser("Bob");
    // std::string compares bytes as unsigned, so the name opening with byte 0x80 is written after
    // "bob".
    EXPECT_EQ(folder.Read("hotlist.cfg"), U32(2) + Str("bob") + Str("\x80x"));
}

TEST_F(UserDataTest, NotesAnnounceChangesAndSaveEveryTime)
{
    persistence.LoadAll();
    // An empty note on a user with none, or the same note again, fires nothing but still writes
    // the file; clearing a note fires both events with the empty text.
    const struct {
        std::string note;
        std::vector<std::string> lines;
    } steps[] = {
        {"", {}},
        {"two\r\nlines", {"note two\r\nlines", "any ann two\r\nlines"}},
        {"two\r\nlines", {}},
        {"", {"note ", "any ann "}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.note);
        events.lines.clear();
        notes.SetNote("ann", step.note);
        EXPECT_EQ(events.lines, step.lines);
        EXPECT_TRUE(Saved("usernotes.cfg"));
    }
    // Keys are case-sensitive, so "Ann" gets its own entry and "ann" stays empty.
    notes.SetNote("Ann", "other");
    EXPECT_EQ(notes.GetNote("ann"), "");
    EXPECT_EQ(folder.Read("usernotes.cfg"), U32(1) + Str("Ann") + Str("other"));
}

} // namespace
