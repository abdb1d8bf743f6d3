// The main frame's hooks into the chat windows: "View Room List" shows and
// hides the room list bar, "Wish List" explains itself the first time only
// and shows the dialog, a wanted room and a private message open their
// windows as child frames of the main window.
#include "classic/views/tests/chattestsupport.h"

#include "classic/shell/commandbar.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/systemtray.h"
#include "classic/views/chatroomuimanager.h"
#include "classic/views/chatroomview.h"
#include "classic/views/privatechatview.h"
#include "classic/views/privatechatviewmanager.h"
#include "classic/views/roomlistctrl.h"
#include "classic/views/searchview.h"
#include "classic/views/userlistbar.h"
#include "classic/views/wishlistdialog.h"

#include <QDialog>
#include <QFocusEvent>
#include <QMdiArea>
#include <QPointer>

using namespace chattest;

namespace {

class MainFrameHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CSystemTray::SetAvailableForTests(0);
        m.driver.dialogResults.push_back(QDialog::Accepted); // the disclaimer
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->Create());
        frame->show();
        m.driver.boxes.clear();
    }
    void TearDown() override
    {
        frame.reset();
        CSystemTray::SetAvailableForTests(-1);
    }

    Managers m;
    ChatroomUIManager roomWindows;
    PrivateChatViewManager chats;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrameHooksTest, RoomListAndWishListCommands)
{
    ASSERT_NE(frame->RoomListBar(), nullptr);
    bool shown = frame->RoomListBar()->isVisible();
    frame->OnCommand(CMainFrame::ID_VIEW_ROOM_LIST);
    EXPECT_EQ(frame->RoomListBar()->isVisible(), !shown);
    frame->OnCommand(CMainFrame::ID_VIEW_ROOM_LIST);
    EXPECT_EQ(frame->RoomListBar()->isVisible(), shown);

    frame->OnCommand(CMainFrame::ID_WISH_LIST);
    frame->OnCommand(CMainFrame::ID_WISH_LIST);
    ASSERT_EQ(m.driver.boxes.size(), 1u);
    EXPECT_EQ(m.driver.boxes[0].rfind("Your wishlist is an active file searcher", 0), 0u);
    ASSERT_NE(CWishListDialog::GetInstance(), nullptr);
    EXPECT_TRUE(CWishListDialog::GetInstance()->isVisible());
}

TEST_F(MainFrameHooksTest, ChatWindowsOpenInsideTheMainWindow)
{
    m.LogIn("");
    m.rooms->JoinRoom("lobby");
    m.messaging->PrivateMessageReceived.Fire("bob", "hi", true);
    std::vector<std::string> titles;
    for (QMdiSubWindow *window : frame->Mdi()->subWindowList())
        titles.push_back(window->windowTitle().toStdString());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "lobby"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "bob"), titles.end());
}

TEST_F(MainFrameHooksTest, ThingsILikeExplainsItselfTheFirstTimeOnlyAndOpensAViewEachTime)
{
    EXPECT_EQ(frame->UiBytes()[CMainFrame::kLikesNotice], 0);
    // Room enough beside the bars: a window is fitted into the free area.
    frame->resize(1600, 1100);
    QApplication::processEvents();
    frame->OnCommand(CMainFrame::ID_THINGS_I_LIKE);
    frame->OnCommand(CMainFrame::ID_THINGS_I_LIKE);
    ASSERT_EQ(m.driver.boxes.size(), 1u);
    EXPECT_EQ(m.driver.boxes[0],
              "Recommendations you get are based on your own personal entries, so don't be alarmed if you can't get "
              "any recommendations to begin with. Once you add anything to your personal \"Things I Like \" list "
              "that's shared by other users, you will start getting results. The more entries you add, the more "
              "results you're likely to get. ");
    EXPECT_EQ(frame->UiBytes()[CMainFrame::kLikesNotice], 1);
    int views = 0;
    for (QMdiSubWindow *window : frame->Mdi()->subWindowList()) {
        if (window->windowTitle() != "Things I Like")
            continue;
        ++views;
        // Opened at the size its lists are laid out for, not squeezed.
        EXPECT_GE(window->widget()->width(), 900);
        EXPECT_GE(window->widget()->height(), 500);
    }
    EXPECT_EQ(views, 2);
}

// The room menu's "Search for Files in Room" opens a search window, whose
// first one tells the user about searches in a box; the room closes while
// the box is open (the server's refusal, say). The room window stays until
// its menu's command has returned, and goes then.
TEST_F(MainFrameHooksTest, ARoomWindowClosedUnderWhatItsMenuOpenedGoesAfterwards)
{
    m.LogIn("");
    m.rooms->JoinRoom("lobby");
    QPointer<CChatroomView> room(CChatroomView::LastCreated());
    ASSERT_FALSE(room.isNull());
    QPointer<ui::ChildFrame> roomFrame(room->Frame());
    ASSERT_EQ(frame->UiBytes()[CMainFrame::kSearchNotice], 0);
    ui::RecordingDriver closing;
    closing.menuChoices.push_back(CChatroomView::ID_SEARCH_ROOM);
    bool keptWhileOpen = false;
    closing.whileBoxOpen = [&](const QString &) {
        if (roomFrame)
            roomFrame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        keptWhileOpen = !room.isNull();
    };
    ui::SetModalDriver(&closing);
    room->ShowContextMenu(room->mapToGlobal(QPoint(10, 10)));
    ui::SetModalDriver(&m.driver);

    ASSERT_EQ(closing.boxes.size(), 1u);
    EXPECT_EQ(closing.boxes[0].rfind("Please note that since file searches", 0), 0u);
    EXPECT_TRUE(keptWhileOpen) << "deleted under its menu's command";
    ASSERT_FALSE(room.isNull());
    EXPECT_FALSE(roomFrame->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(room.isNull());
    EXPECT_EQ(frame->UiBytes()[CMainFrame::kSearchNotice], 1);
    if (CSearchView *search = CSearchView::GetNewest())
        delete search->Frame();
}

TEST_F(MainFrameHooksTest, TheRoomListTakingTheFocusMakesItTheCommandBarsTarget)
{
    CCommandDialog *commands = frame->CommandBar()->Dialog();
    const std::vector<std::string> globals = commands->RowTexts();
    ASSERT_NE(CUserListBar::GetInstance(), nullptr);
    CUserListBar::GetInstance()->OnListFocus();
    ASSERT_GT(commands->RowTexts().size(), globals.size()) << "the user list bar's buttons";

    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(frame->RoomListBar()->List(), &focus);
    EXPECT_EQ(frame->CommandTarget(), static_cast<ui::CommandTarget *>(frame->RoomListBar()));
    EXPECT_EQ(commands->RowTexts(), globals) << "the room list has only the global buttons";
}

} // namespace
