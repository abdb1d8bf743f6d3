// The room list: it mirrors the room manager's map, sorts by users (most
// first) or by name as the headers are clicked, joins on a double click,
// and its menu greys what does not apply; the create room dialog's texts.
#include "classic/views/tests/chattestsupport.h"

#include "classic/views/createchatroomdialog.h"
#include "classic/views/roomlistctrl.h"

#include <QLineEdit>
#include <QMenu>

using namespace chattest;

namespace {

// Records which items of each tracked menu could be chosen.
class RoomListMenuDriver : public ui::RecordingDriver {
public:
    // Records the enabled texts, separators skipped, before answering as the base driver does, so
    // each case reads menus.back().
    int AnswerMenu(QMenu *menu) override
    {
        std::vector<std::string> enabled;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && action->isEnabled())
                enabled.push_back(action->text().toStdString());
        }
        menus.push_back(enabled);
        return RecordingDriver::AnswerMenu(menu);
    }
    std::vector<std::vector<std::string>> menus;
};

class RoomListTest : public ::testing::Test {
protected:
    // Menus and boxes go to this recording driver. TearDown restores the managers' own driver
    // before this one is destroyed.
    void SetUp() override { ui::SetModalDriver(&driver); }
    void TearDown() override { ui::SetModalDriver(&m.driver); }
    void RoomList(const std::vector<std::pair<std::string, int>> &rooms)
    {
        // Delivers a room list message through the manager, as if it had been received.
        m.Receive(ChatroomManager::SM_ROOM_LIST, RoomListBody(rooms));
    }
    // Clears the selection, then selects rows whose name matches. Names not in the list are
    // ignored.
    static void Select(CRoomListCtrl &list, const std::vector<std::string> &rooms)
    {
        list.clearSelection();
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            for (const std::string &room : rooms) {
                if (list.topLevelItem(i)->text(0).toStdString() == room)
                    list.topLevelItem(i)->setSelected(true);
            }
        }
    }

    Managers m;
    RoomListMenuDriver driver;
};

TEST_F(RoomListTest, SortsByUsersThenByNameAsTheHeadersAreClicked)
{
    m.LogIn("");
    RoomList({{"beta", 5}, {"Alpha", 5}, {"gamma", 9}});
    // Built after the room list arrives, it fills itself from the manager's current map.
    CRoomListCtrl list;
    EXPECT_EQ(RoomRows(list), (std::vector<std::string>{"gamma 9", "beta 5", "Alpha 5"}))
        << "most users first; equal counts keep their order";
    list.OnHeaderItemClick(CRoomListCtrl::kRoomsColumn);
    EXPECT_EQ(RoomRows(list), (std::vector<std::string>{"Alpha 5", "beta 5", "gamma 9"}));
    // A second click on the same heading reverses the order.
    list.OnHeaderItemClick(CRoomListCtrl::kRoomsColumn);
    EXPECT_EQ(RoomRows(list), (std::vector<std::string>{"gamma 9", "beta 5", "Alpha 5"}));
    list.OnHeaderItemClick(CRoomListCtrl::kUsersColumn);
    EXPECT_EQ(RoomRows(list).front(), "gamma 9");

    RoomList({{"beta", 5}, {"Alpha", 5}, {"gamma", 9}, {"delta", 12}});
    EXPECT_EQ(RoomRows(list).front(), "delta 12") << "a new room is sorted in with its real count";
    // Going offline is enough to empty the list; no room message is needed.
    m.login->SetState(LS_OFFLINE);
    EXPECT_TRUE(RoomRows(list).empty()) << "going offline empties the list";
}

TEST_F(RoomListTest, DoubleClickJoinsOnlyARoomNotJoinedYet)
{
    m.LogIn("");
    RoomList({{"lobby", 3}, {"music", 2}});
    CRoomListCtrl list;
    // Cleared so only what the double clicks send is compared.
    m.sent.clear();
    // Row 1 is music, since lobby's 3 users put it first. Row -1 sends nothing.
    list.OnDoubleClick(1);
    list.OnDoubleClick(-1);
    EXPECT_EQ(m.sent, (std::vector<std::pair<uint32_t, std::string>>{{ChatroomManager::SM_JOIN_ROOM, Str("music")}}));
    // A join reply: the room name, then four zero U32 fields, after which the manager counts the
    // room as joined.
    m.Receive(ChatroomManager::SM_JOIN_ROOM, Str("music") + U32(0) + U32(0) + U32(0) + U32(0));
    ASSERT_TRUE(m.rooms->IsInRoom("music"));
    m.sent.clear();
    list.OnDoubleClick(1);
    EXPECT_TRUE(m.sent.empty());
}

TEST_F(RoomListTest, MenuGreysWhatDoesNotApplyAndRunsTheChosenCommand)
{
    m.LogIn("");
    RoomList({{"lobby", 3}, {"music", 2}});
    // Only lobby is joined, so the menu offers leave for it and join for music.
    m.Receive(ChatroomManager::SM_JOIN_ROOM, Str("lobby") + U32(0) + U32(0) + U32(0) + U32(0));
    CRoomListCtrl list;
    // The texts include their '&' mnemonics, as the menu actions carry them.
    const std::string join = "&Join Room", create = "&Create Room", leave = "&Leave Room",
                      refresh = "&Refresh Room List";
    struct Case {
        std::vector<std::string> selected;
        std::vector<std::string> enabled;
    } cases[] = {
        {{}, {create, refresh}},
        {{"lobby"}, {create, leave, refresh}},
        {{"music"}, {join, create, refresh}},
        {{"lobby", "music"}, {join, create, refresh}}, // music (2 users) is the first row
    };
    for (const Case &c : cases) {
        Select(list, c.selected);
        list.ShowContextMenu(QPoint(0, 0));
        EXPECT_EQ(driver.menus.back(), c.enabled);
    }

    Select(list, {"music"});
    m.sent.clear();
    // Choices are used in order, one per menu shown: join for the first, refresh for the second.
    // Refresh sends SM_ROOM_LIST with an empty body.
    driver.menuChoices = {CRoomListCtrl::ID_JOIN_ROOM, CRoomListCtrl::ID_REFRESH};
    list.ShowContextMenu(QPoint(0, 0));
    list.ShowContextMenu(QPoint(0, 0));
    EXPECT_EQ(m.sent, (std::vector<std::pair<uint32_t, std::string>>{{ChatroomManager::SM_JOIN_ROOM, Str("music")},
                                                                     {ChatroomManager::SM_ROOM_LIST, ""}}));
}

TEST_F(RoomListTest, CreateRoomAsksForANameAndJoinsItAsTyped)
{
    m.LogIn("");
    CRoomListCtrl list;
    m.sent.clear();
    struct Case {
        std::string typed;
        std::vector<std::string> boxes;
        bool accepted;
    } cases[] = {
        {"", {"Please specify chatroom name."}, false},
        {" ", {}, true},
    };
    for (const Case &c : cases) {
        driver.boxes.clear();
        bool accepted = false;
        // Runs while the dialog is shown. It types the name, accepts, and records whether the
        // accept held.
        driver.dialogFillers.push_back([&](QDialog *dialog) {
            auto *create = static_cast<CCreateChatroomDialog *>(dialog);
            EXPECT_EQ(create->windowTitle(), "Create Chatroom");
            create->NameEdit()->setText(QString::fromStdString(c.typed));
            create->accept();
            accepted = create->result() == QDialog::Accepted;
        });
        driver.dialogResults.push_back(QDialog::Accepted);
        list.RunCommand(CRoomListCtrl::ID_CREATE_ROOM);
        EXPECT_EQ(driver.boxes, c.boxes);
        EXPECT_EQ(accepted, c.accepted);
    }
    // Only the space-named room was joined; the refused empty name sent nothing.
    EXPECT_EQ(m.sent, (std::vector<std::pair<uint32_t, std::string>>{{ChatroomManager::SM_JOIN_ROOM, Str(" ")}}));
}

} // namespace
