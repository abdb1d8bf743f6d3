// The user context menu: which entries it offers for each state of the user,
// the settings and the own private rooms, and what the toggles change.
#include "userstestsupport.h"

#include "qtclient/forms/users/usercontextmenu.h"
#include "qtclient/forms/users/usermenuoptions.h"
#include "qtclient/store/itemset.h"

#include <QAction>
#include <QMenu>

using namespace userstest;

namespace {

// The menu's entries, a separator as "-", a submenu as "title{...}".
QString Entries(const QMenu& menu)
{
    // Flattens the menu recursively, so entries "A", a separator and submenu "S" holding "B" give
    // "A|-|S{B}".
    QStringList texts;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            texts.append(QStringLiteral("-"));
        else if (action->menu())
            texts.append(action->text() + QLatin1Char('{') + Entries(*action->menu()) + QLatin1Char('}'));
        else
            texts.append(action->text());
    }
    return texts.join(QLatin1Char('|'));
}

QAction* Entry(const QMenu& menu, const QString& text)
{
    // Searches depth first in menu order and returns the first action whose text matches, or null
    // if none does.
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* inner = Entry(*action->menu(), text))
                return inner;
    }
    return nullptr;
}

class UserContextMenuTest : public UsersFixture {};

} // namespace

TEST_F(UserContextMenuTest, EntriesFollowTheUserAndTheSettings)
{
    // Each case gives the user's state flags, the two global settings as strings, and the exact
    // entry string the menu must produce.
    struct Case {
        const char* name;
        bool listed, note, alert, unshared, ignored, ownEntry;
        const char* privileges;
        const char* logging;
        const char* expected;
    } cases[] = {
        {"plain user", false, false, false, false, false, false, "", "",
         "Message user|Add user to list|Browse user's files|Upload files to user|Get User Info|Add user note|Alert "
         "when user goes "
         "online|-|Unshare files from user|Ignore user"},
        {"listed with note, alert, unshared, ignored", true, true, true, true, true, false, "0", "no",
         "Message user|Set user's groups|Remove user from list|Browse user's files|Upload files to user|Get User "
         "Info|Edit user "
         "note|Remove online status alert|-|Re-share files with user|Unignore user"},
        {"privileges left and logging on", false, false, false, false, false, false, "3600", "yes",
         "Message user|Add user to list|Browse user's files|Upload files to user|Get User Info|Add user note|Alert "
         "when user goes "
         "online|Gift Privileges|-|Unshare files from user|Ignore user|-|See User Log"},
        {"negative privileges, logging spelled Yes", false, false, false, false, false, false, "-5", "Yes",
         "Message user|Add user to list|Browse user's files|Upload files to user|Get User Info|Add user note|Alert "
         "when user goes "
         "online|-|Unshare files from user|Ignore user"},
        {"menu with entries of its own", false, false, false, false, false, true, "", "true",
         "Own entry|-|Message user|Add user to list|Browse user's files|Upload files to user|Get User Info|Add user "
         "note|Alert when "
         "user goes online|-|Unshare files from user|Ignore user"},
    };
    DataStore& store = DataStore::Instance();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own user (user1, user2, ...), so relations made for one case cannot
        // show up in the next.
        const QString name = QStringLiteral("user%1").arg(++n);
        const Item user = User(name);
        if (c.listed)
            user.Ensure("in_user_list");
        if (c.note)
            user.Relate(store.GetType("user_note").GetItem("a note"));
        if (c.alert)
            user.Relate(store.GetType("user_online_alert").FirstItem());
        if (c.unshared)
            user.Relate(store.GetType("unshared").FirstItem());
        if (c.ignored)
            user.Relate(store.GetType("is_ignored").FirstItem());
        // Both settings are written in every case, so a value from an earlier case never carries
        // over.
        SetGlobalSetting("privileges_time_left", c.privileges);
        SetGlobalSetting("user_level_logging", c.logging);
        QMenu menu;
        // An entry already in the menu must be followed by a separator before the user entries.
        if (c.ownEntry)
            menu.addAction(QStringLiteral("Own entry"));
        // The options object adds its entries on construction, so the menu can be read right away.
        UserMenuOptions options(&menu, name);
        EXPECT_EQ(Entries(menu), QString::fromLatin1(c.expected));
    }
}

TEST_F(UserContextMenuTest, PrivateRoomEntriesFollowOwnershipMembershipAndOperatorStatus)
{
    DataStore& store = DataStore::Instance();
    const Item bob = User("bob");
    // Builds a room that relates to is_owner when owned and to is_operator when operated, and puts
    // bob in its members or operators as asked.
    auto room = [&](const char* name, bool owned, bool operated, bool member, bool op) {
        const Item r = store.GetType("room").GetItem(name);
        if (owned)
            r.Relate(store.GetType("is_owner").FirstItem());
        if (operated)
            r.Relate(store.GetType("is_operator").FirstItem());
        if (member)
            r.Ensure("room_members").Relate(bob);
        if (op)
            r.Ensure("room_operators").Relate(bob);
    };
    const QString plain =
        QStringLiteral("Message user|Add user to list|Browse user's files|Upload files to user|Get User Info|Add user "
                       "note|Alert when user goes online|-|Unshare files from user|Ignore user");
    {
        QMenu menu;
        UserMenuOptions options(&menu, "bob");
        // With no owned or operated rooms the Private Rooms submenu is left out altogether.
        EXPECT_EQ(Entries(menu), plain) << "no own rooms, no rooms submenu";
    }
    // Each room stands for one combination; "public" is neither owned nor operated, so it must not
    // appear.
    room("zeta", true, false, false, false);   // owned, bob outside
    room("alpha", true, true, true, false);    // owned and operated, bob a member
    room("Mid", true, false, false, true);     // owned, bob an operator but no member
    room("ops", false, true, true, true);      // only operated: membership only
    room("public", false, false, true, false); // neither: not listed
    QMenu menu;
    UserMenuOptions options(&menu, "bob");
    // Owned rooms come first in case-sensitive name order (Mid before alpha before zeta), then
    // operated-only rooms, which only offer the membership toggle.
    EXPECT_EQ(Entries(menu),
              plain + "|-|Private Rooms{Mid{Give User Membership|-|Remove User's Operator Status}|alpha{Remove "
                      "User's Membership|-|Make User Operator}|zeta{Give User Membership}|ops{Remove User's "
                      "Membership}}");
    QAction* rooms = Entry(menu, "Private Rooms");
    ASSERT_NE(rooms, nullptr);
    // Index 0 is "Mid", an owned room, and must be bold and underlined; index 3 is "ops", operated
    // only, and must not be underlined.
    QAction* owned = rooms->menu()->actions().value(0);
    EXPECT_TRUE(owned->font().bold());
    EXPECT_TRUE(owned->font().underline());
    EXPECT_FALSE(rooms->menu()->actions().value(3)->font().underline());
    // The room's name travels in the action's data.
    EXPECT_EQ(Entry(*owned->menu(), "Give User Membership")->data().toString(), "Mid");
}

TEST_F(UserContextMenuTest, TogglesChangeTheUserAndTheNextMenuShowsIt)
{
    // The name starts out unknown to the store.
    EXPECT_FALSE(DataStore::Instance().GetType("user").FindItem("stranger"));
    {
        QMenu menu;
        UserMenuOptions options(&menu, "stranger");
        EXPECT_TRUE(DataStore::Instance().GetType("user").FindItem("stranger")) << "the menu creates the user";
    }
    const Item carl = User("carl");
    // Each step builds a fresh menu, so an entry like "Remove user from list" only exists because
    // the step before it took effect.
    struct Step {
        const char* entry;
        std::function<bool()> holds;
    } steps[] = {
        {"Add user to list", [&] { return carl.Has("in_user_list"); }},
        {"Remove user from list", [&] { return !carl.Has("in_user_list"); }},
        {"Ignore user", [&] { return carl.Has("is_ignored"); }},
        {"Unignore user", [&] { return !carl.Has("is_ignored"); }},
        {"Alert when user goes online", [&] { return carl.Has("user_online_alert"); }},
        {"Remove online status alert", [&] { return !carl.Has("user_online_alert"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.entry);
        QMenu menu;
        UserMenuOptions options(&menu, "carl");
        QAction* action = Entry(menu, step.entry);
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_TRUE(step.holds());
    }
}

TEST_F(UserContextMenuTest, HooksReachTheOtherWindowsAndGroupsSurviveNoReAdd)
{
    UserContextMenu contextMenu;
    QStringList calls;
    UserContextMenu::Windows windows;
    windows.openChat = [&](const QString& user) { calls.append("chat " + user); };
    windows.browse = [&](const QString& user) { calls.append("browse " + user); };
    windows.upload = [&](const QString& user) { calls.append("upload " + user); };
    windows.showUserInfo = [&](const QString& user) { calls.append("info " + user); };
    // The hooks are recorded so that each entry's trigger can be checked for the user name it
    // passes on.
    contextMenu.SetWindows(windows);
    QMenu menu;
    UserMenuOptions* options = UserContextMenu::AddUserEntries(&menu, "dora", &menu);
    ASSERT_NE(options, nullptr);
    for (const char* entry : {"Message user", "Browse user's files", "Upload files to user", "Get User Info"})
        Entry(menu, entry)->trigger();
    // The hooks fire in trigger order, each with the user the menu was built for.
    EXPECT_EQ(calls, QStringList({"chat dora", "browse dora", "upload dora", "info dora"}));

    // Taking a user off the list ends his groups; adding him again starts
    // with none.
    const Item dora = User("dora");
    // The menu was built while dora was not listed, so "Add user to list" is still there to
    // trigger on an already-listed user.
    dora.Ensure("in_user_list").Relate(Group("friends"));
    Entry(menu, "Add user to list")->trigger();
    // Adding an already-listed user keeps his existing group.
    EXPECT_EQ(dora.Get("in_user_list").Related("user_list_group").Size(), 1);
    options->OnRemoveUser();
    options->OnAddUser();
    // Removing and adding again leaves the new entry with no groups.
    EXPECT_EQ(dora.Get("in_user_list").Related("user_list_group").Size(), 0);
}
