// The user popup's greying for every combination of the user's states, the
// commands acting on the user of the last showing, the two server messages
// byte by byte, and the short set of user items other popups append.
#include "classic/core/tests/pumpdrain.h"
#include "classic/sharing/tests/sharingtestsupport.h"
#include "classic/views/privatechatviewmanager.h"
#include "classic/views/tests/userviewsfixture.h"

#include "classic/sharing/downloadbanmanager.h"
#include "classic/sharing/queuemanager.h"
#include "classic/uikit/popupmenu.h"
#include "classic/views/userlistbar.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include <set>

using namespace socialtest;

namespace {

class UserMenuTest : public UserViewsTest {
protected:
    // The managers are held in unique_ptrs so that a test can reset them and check the menu when
    // they are absent.
    UserMenuTest()
    {
        bans = std::make_unique<DownloadBanManager>();
        queue = std::make_unique<QueueManager>(sharingtest::QueueServices());
    }

    bool Enabled(int id) const { return menu.Action(id)->isEnabled(); }

    // Answers the next modal dialog by typing into its edits and pressing OK.
    void AnswerDialog(std::vector<std::pair<const char *, QString>> typed)
    {
        // The typed pairs are copied into the lambda, so they outlive this call until the driver
        // runs the filler.
        driver.dialogFillers.push_back([typed](QDialog *dialog) {
            for (const auto &field : typed)
                dialog->findChild<QLineEdit *>(QString::fromLatin1(field.first))->setText(field.second);
            dialog->accept();
        });
        driver.dialogResults.push_back(QDialog::Accepted);
    }

    std::unique_ptr<DownloadBanManager> bans;
    std::unique_ptr<QueueManager> queue;
    // "Send Message" opens the user's private chat window.
    PrivateChatViewManager chatWindows;
    std::vector<std::string> Chats() const
    {
        const std::list<std::string> &open = chatWindows.GetOpenChats();
        return std::vector<std::string>(open.begin(), open.end());
    }
    CUserContextMenu menu;
};

TEST_F(UserMenuTest, GreysExactlyTheItemsThatDoNotApply)
{
    using M = CUserContextMenu;
    const int always[] = {M::ID_ADD_TO_LIST,     M::ID_SEND_MESSAGE,     M::ID_SEND_FILES,
                          M::ID_BROWSE_FILES,    M::ID_GET_USER_INFO,    M::ID_USER_NOTES,
                          M::ID_GIVE_PRIVILEGES, M::ID_SEARCH_USER_LIST, M::ID_ADMIN_COMMAND};
    // The four state bits give all 16 combinations; for example, 5 means listed and banned. Each
    // combination uses its own user, so no state carries over to the next pass.
    for (int states = 0; states < 16; ++states) {
        const bool listed = states & 1, ignored = states & 2, isBanned = states & 4, isPermitted = states & 8;
        const std::string user = "user" + std::to_string(states);
        SCOPED_TRACE(user);
        if (listed)
            userList.AddUser(user);
        if (ignored)
            ignores.Ignore(user);
        if (isBanned)
            bans->Ban(user);
        if (isPermitted)
            queue->AddUploadPermittedUser(user);
        menu.Prepare(user);
        EXPECT_EQ(Enabled(M::ID_REMOVE_FROM_LIST), listed);
        EXPECT_EQ(Enabled(M::ID_IGNORE), !ignored);
        EXPECT_EQ(Enabled(M::ID_UNIGNORE), ignored);
        EXPECT_EQ(Enabled(M::ID_BAN), !isBanned);
        EXPECT_EQ(Enabled(M::ID_UNBAN), isBanned);
        EXPECT_EQ(Enabled(M::ID_ADD_UPLOAD_PERMITTED), !isPermitted);
        EXPECT_EQ(Enabled(M::ID_REMOVE_UPLOAD_PERMITTED), isPermitted);
        for (int id : always)
            EXPECT_TRUE(Enabled(id)) << id;
    }
    // Where nothing keeps bans or permissions, none of their items can act.
    bans.reset();
    queue.reset();
    menu.Prepare("user15");
    for (int id : {M::ID_BAN, M::ID_UNBAN, M::ID_ADD_UPLOAD_PERMITTED, M::ID_REMOVE_UPLOAD_PERMITTED})
        EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(UserMenuTest, CommandsActOnTheUserOfTheLastShowing)
{
    using M = CUserContextMenu;
    // The first showing chooses 0, which is no item, so only the second showing, for bob, ignores
    // a user.
    driver.menuChoices = {0, M::ID_IGNORE};
    menu.ShowForUser(10, 10, "alice", nullptr);
    menu.ShowForUser(10, 10, "bob", nullptr);
    EXPECT_TRUE(ignores.IsIgnored("bob"));
    EXPECT_FALSE(ignores.IsIgnored("alice"));

    // Each command's effect on the managers, for the shown user.
    const std::vector<std::pair<int, std::function<bool()>>> effects = {
        {M::ID_ADD_TO_LIST, [&] { return userList.IsInList("bob"); }},
        {M::ID_REMOVE_FROM_LIST, [&] { return !userList.IsInList("bob"); }},
        {M::ID_UNIGNORE, [&] { return !ignores.IsIgnored("bob"); }},
        {M::ID_BAN, [&] { return bans->IsBanned("bob"); }},
        {M::ID_UNBAN, [&] { return !bans->IsBanned("bob"); }},
        {M::ID_ADD_UPLOAD_PERMITTED, [&] { return queue->IsUploadPermitted("bob"); }},
        {M::ID_REMOVE_UPLOAD_PERMITTED, [&] { return !queue->IsUploadPermitted("bob"); }},
        {M::ID_SEND_MESSAGE, [&] { return Chats() == std::vector<std::string>{"bob"} && chatWindows.GetView("bob"); }},
    };
    for (const auto &effect : effects) {
        SCOPED_TRACE(effect.first);
        driver.menuChoices = {effect.first};
        menu.ShowForUser(0, 0, "bob", nullptr);
        EXPECT_TRUE(effect.second());
    }
    // A greyed item chosen anyway does nothing.
    menu.Prepare("bob");
    menu.OnCommand(M::ID_UNBAN);
    EXPECT_FALSE(bans->IsBanned("bob"));
}

TEST_F(UserMenuTest, AddToListForAListedUserAsksForAnotherName)
{
    CUserListBar bar;
    bar.Initialize();
    // bob is already listed, so Add To List opens CAddUserDialog and adds the name typed there
    // instead.
    userList.AddUser("bob");
    AnswerDialog({{"userEdit", "carol"}});
    menu.Prepare("bob");
    menu.OnCommand(CUserContextMenu::ID_ADD_TO_LIST);
    // driver.dialogs records the class name of each dialog shown.
    EXPECT_EQ(driver.dialogs, std::vector<std::string>{"CAddUserDialog"});
    EXPECT_TRUE(userList.IsInList("carol"));
    EXPECT_TRUE(userList.IsInList("bob"));
}

TEST_F(UserMenuTest, AdminCommandAndPrivilegesSendTheirServerMessages)
{
    using M = CUserContextMenu;
    menu.Prepare("bob");
    struct Case {
        QString command, parameters;
        std::string body; // empty: nothing sent
    };
    // The count that follows "admin" is the number of strings after it: 2 for "ban" and "bob", and
    // 3 once the parameters are added. Empty parameters are left out, and an empty command sends
    // nothing.
    const std::vector<Case> cases = {
        {"ban", "", Str("admin") + U32(2) + Str("ban") + Str("bob")},
        {"kick", "10 min", Str("admin") + U32(3) + Str("kick") + Str("bob") + Str("10 min")},
        {"", "ignored", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        sent.messages.clear();
        AnswerDialog({{"commandEdit", c.command}, {"parametersEdit", c.parameters}});
        menu.OnCommand(M::ID_ADMIN_COMMAND);
        if (c.body.empty())
            EXPECT_TRUE(sent.messages.empty());
        else
            EXPECT_EQ(sent.messages, (std::vector<std::pair<uint32_t, std::string>>{{58, c.body}}));
    }

    // Cancel sends nothing.
    sent.messages.clear();
    // No answer is queued, so both dialogs end without being accepted.
    menu.OnCommand(M::ID_ADMIN_COMMAND);
    menu.OnCommand(M::ID_GIVE_PRIVILEGES);
    EXPECT_TRUE(sent.messages.empty());

    AnswerDialog({{"daysEdit", "30"}});
    menu.OnCommand(M::ID_GIVE_PRIVILEGES);
    // Privileges send the user name followed by the number of days as a U32.
    EXPECT_EQ(sent.messages, (std::vector<std::pair<uint32_t, std::string>>{{123, Str("bob") + U32(30)}}));
}

TEST_F(UserMenuTest, OptionsAppendTheirItemsToAnotherPopupAndGoWithIt)
{
    userList.AddUser("bob");
    ignores.Ignore("bob");
    bans->Ban("bob");

    struct Case {
        std::string user;
        bool withItemBefore;
        QStringList texts;
    };
    // Which item of each pair appears depends on the user's states: listed, ignored and banned bob
    // gets Remove, Unignore and Unban, while eve gets Add, Ignore and Ban. An item already on the
    // popup is followed by a separator.
    const std::vector<Case> cases = {
        {"bob",
         false,
         {"&Remove From List", "&Unignore User", "&Unban user", "&Send Message", "&Browse User's Files",
          "&Get User Info"}},
        {"eve",
         true,
         {"Download", "", "&Add To List", "&Ignore User", "&Ban User", "&Send Message", "&Browse User's Files",
          "&Get User Info"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        auto *popup = new CPopupMenu;
        if (c.withItemBefore)
            popup->AddItem("Download");
        new UserMenuOptions(popup, c.user);
        QStringList texts;
        // Separators are recorded as empty strings so that their position can be compared too.
        for (QAction *action : popup->Menu()->actions())
            texts << (action->isSeparator() ? QString() : action->text());
        EXPECT_EQ(texts, c.texts);
        // Choosing "Send Message" opens the chat; the options go with the popup.
        QAction *send = popup->Menu()->actions().at(texts.indexOf("&Send Message"));
        // Each action's data holds its command id, which the driver then chooses.
        driver.menuChoices = {send->data().toInt()};
        popup->Track(0, 0, nullptr);
        EXPECT_NE(chatWindows.GetView(c.user), nullptr);
        // Runs the pump's posted calls before the next case.
        pumptest::RunPostedCallsUntilNoneWait(pump);
    }
}

} // namespace
