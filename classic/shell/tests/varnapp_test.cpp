// The program as its application object puts it together, headless: after
// the start every window hook reaches what it opens or sends (a user's
// private chat from the user list and its popup, the message to every
// downloading user from the transfers window's menu), quitting asks about
// active transfers, the diagnostics show the transfer engine, and a
// termination signal quits as the Exit command does without asking, saving
// what a next start finds. The Transfers window starts maximised in front
// and shows the limits in force after a restart, the "&Chatroom" menu serves
// the active room window only, and a double-click in the user list opens the
// private chat although the first click changes the command bar.
#include "classic/shell/varnapp.h"

#include "classic/core/memstream.h"
#include "classic/core/servermessenger.h"
#include "classic/network/loginmanager.h"
#include "classic/network/tests/logintestsupport.h"
#include "classic/platform/modal.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/queueentry.h"
#include "classic/sharing/queuemanager.h"
#include "classic/shell/commandbar.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/systemtray.h"
#include "classic/social/serverlink.h"
#include "classic/social/userlistmanager.h"
#include "classic/uikit/textctrl.h"
#include "classic/uikit/textpanedialog.h"
#include "classic/views/chatroomview.h"
#include "classic/views/privatechatview.h"
#include "classic/views/privatechatviewmanager.h"
#include "classic/views/searchview.h"
#include "classic/views/transfersview.h"
#include "classic/views/userlistbar.h"
#include "classic/views/userlistctrl.h"
#include "classic/views/usermenu.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest/qtestmouse.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers tracked menus by the text of the item to choose.
class Driver : public ui::RecordingDriver {
public:
    int AnswerMenu(QMenu *menu) override
    {
        if (menuTexts.empty())
            return 0;
        const QString wanted = menuTexts.front();
        menuTexts.pop_front();
        for (QAction *action : menu->actions()) {
            if (action->text() == wanted)
                return action->data().toInt();
        }
        return 0;
    }
    std::deque<QString> menuTexts;
};

QWidget *ShownWindow(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == name)
            return widget;
    }
    return nullptr;
}

class VarnAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        const char *old = std::getenv("XDG_CONFIG_HOME");
        savedConfig = old ? old : "";
        setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
        ui::SetModalDriver(&driver);
        CSystemTray::SetAvailableForTests(0);
        previousHook = social::SetServerSendHook([this](uint32_t code, const MemStream &body) {
            sent.emplace_back(code, std::string(reinterpret_cast<const char *>(body.GetData()), body.GetSize()));
            return true;
        });
    }
    void TearDown() override
    {
        Quit();
        social::SetServerSendHook(previousHook);
        CSystemTray::SetAvailableForTests(-1);
        ui::SetModalDriver(nullptr);
        if (savedConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    }

    void Start()
    {
        driver.dialogResults.push_back(QDialog::Accepted); // the disclaimer
        app = std::make_unique<CVarnApp>();
        ASSERT_TRUE(app->InitInstance());
        ASSERT_NE(app->MainFrame(), nullptr);
        driver.boxes.clear();
    }
    // The main window closes (when it has not), then the application goes
    // as the end of its loop takes it: everything saved, the managers gone.
    void Quit()
    {
        if (!app)
            return;
        if (QPointer<CMainFrame> frame = app->MainFrame()) {
            frame->CloseWithoutAsking();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        app.reset();
    }
    VarnClient &Client() { return *app->Client(); }

    // The server's welcome to an account.
    void LogIn()
    {
        LoginManager *login = Client().Login();
        MemStream reply = logintest::AcceptedLogIn(*login, "alice", "secret");
        Client().Messenger()->MessageReceived.Fire(LoginManager::SM_LOGIN, reply);
        ASSERT_TRUE(login->IsLoggedIn());
    }

    QueueEntry *Upload(const std::string &user, const std::string &file, QueueEntryState state)
    {
        auto *entry = new QueueEntry(TD_UPLOAD, user, file);
        Client().Queue()->AddEntry(entry);
        entry->SetState(state);
        return entry;
    }

    // The private chat windows inside the main window, by their users.
    std::vector<std::string> ChatWindows()
    {
        std::vector<std::string> users;
        for (QMdiSubWindow *window : app->MainFrame()->Mdi()->subWindowList()) {
            if (auto *view = dynamic_cast<CPrivateChatView *>(window->widget()))
                users.push_back(view->GetUser());
        }
        return users;
    }

    QTemporaryDir config;
    std::string savedConfig;
    Driver driver;
    social::ServerSendHook previousHook;
    std::vector<std::pair<uint32_t, std::string>> sent;
    std::unique_ptr<CVarnApp> app;
};

TEST_F(VarnAppTest, TheWindowsReachWhatTheyOpenAndSend)
{
    Start();
    CMainFrame *frame = app->MainFrame();

    // A private chat from the user list bar's double-click, its button and
    // the user popup's "Send Message": each a window inside the main window.
    Client().UserList()->AddUser("bob");
    Client().UserList()->AddUser("carol");
    CUserListBar *bar = CUserListBar::GetInstance();
    ASSERT_NE(bar, nullptr);
    bar->List()->OnDoubleClick(bar->List()->FindRow("bob"));
    bar->List()->clearSelection();
    bar->List()->topLevelItem(bar->List()->FindRow("carol"))->setSelected(true);
    bar->OnCommand(CUserListBar::ID_MESSAGE_USER);
    driver.menuTexts = {QStringLiteral("Send &Message")};
    CUserContextMenu::GetInstance()->ShowForUser(0, 0, "dan", nullptr);
    EXPECT_EQ(ChatWindows(), (std::vector<std::string>{"bob", "carol", "dan"}));

    // The transfers window's menu: "Message All Downloading Users" opens
    // its window, which sends the text once to each downloading user.
    LogIn();
    Upload("bob", "\\share\\a.mp3", QES_TRANSFERRING);
    Upload("bob", "\\share\\b.mp3", QES_LOCALLY_QUEUED);
    Upload("eve", "\\share\\c.mp3", QES_LOCALLY_QUEUED);
    CTransfersView *transfers = CTransfersView::GetInstance();
    ASSERT_NE(transfers, nullptr);
    driver.menuTexts = {QStringLiteral("&Message All Downloading Users")};
    transfers->OnContextMenu(transfers->Uploads()->mapToGlobal(QPoint(2, 2)));
    QWidget *messageAll = ShownWindow(QStringLiteral("messageAllDialog"));
    ASSERT_NE(messageAll, nullptr);
    messageAll->findChild<QPlainTextEdit *>(QStringLiteral("messageText"))->setPlainText(QStringLiteral("brb"));
    sent.clear();
    messageAll->findChild<QPushButton *>(QStringLiteral("sendButton"))->click();
    std::vector<std::string> recipients;
    for (const auto &message : sent) {
        MemStream body(message.second.data(), static_cast<unsigned>(message.second.size()));
        std::string user, text;
        body >> user;
        body >> text;
        if (message.first == 22u && text == "brb")
            recipients.push_back(user);
    }
    EXPECT_EQ(recipients, (std::vector<std::string>{"bob", "eve"}));

    // Diagnostics: the transfer engine's part is there.
    frame->OnCommand(CMainFrame::ID_VIEW_DIAGNOSTICS);
    bool engineShown = false;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *pane = dynamic_cast<CTextPaneDialog *>(widget);
        if (pane && pane->isVisible()) {
            for (QPlainTextEdit *text : pane->findChildren<QPlainTextEdit *>())
                engineShown = engineShown || text->toPlainText().contains(QStringLiteral("FileTransferManager info:"));
        }
    }
    EXPECT_TRUE(engineShown);

    // Quitting with a transfer running asks; No keeps the window, Yes closes it.
    driver.boxAnswers = {false};
    frame->close();
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0], "There is one or more transfers still active, are you sure you want to quit?");
    EXPECT_TRUE(frame->isVisible());
    driver.boxAnswers = {true};
    frame->close();
    EXPECT_EQ(driver.boxes.size(), 2u);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(VarnAppTest, DecliningTheDisclaimerEndsTheStartAndWritesNothing)
{
    driver.dialogResults.push_back(QDialog::Rejected);
    app = std::make_unique<CVarnApp>();
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(app->MainFrame(), nullptr);
    app.reset();
    EXPECT_TRUE(QDir(config.filePath(QStringLiteral("MarlPine"))).entryList(QDir::Files).isEmpty());
}

TEST_F(VarnAppTest, QuittingWithOnlyQueuedTransfersAsksNothing)
{
    Start();
    Upload("bob", "\\share\\b.mp3", QES_LOCALLY_QUEUED);
    app->MainFrame()->close();
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(VarnAppTest, ATerminationSignalQuitsWithoutAskingAndSaves)
{
    Start();
    Client().UserList()->AddUser("bob");
    Upload("bob", "\\share\\a.mp3", QES_TRANSFERRING);
    QPointer<CMainFrame> frame = app->MainFrame();

    app->QuitBySignal();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_TRUE(app->IsQuitRequested());
    app.reset();

    // Saved: the disclaimer accepted, the user list.
    QFile ui(config.filePath(QStringLiteral("MarlPine/ui.cfg")));
    ASSERT_TRUE(ui.open(QIODevice::ReadOnly));
    const QByteArray bytes = ui.readAll();
    ASSERT_EQ(bytes.size(), 10);
    EXPECT_EQ(bytes[CMainFrame::kDisclaimer], 1);
    QFile hotlist(config.filePath(QStringLiteral("MarlPine/hotlist.cfg")));
    ASSERT_TRUE(hotlist.open(QIODevice::ReadOnly));
    EXPECT_TRUE(hotlist.readAll().contains("bob"));

    // The next start asks for no disclaimer and finds the list.
    driver.dialogs.clear();
    app = std::make_unique<CVarnApp>();
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(std::count(driver.dialogs.begin(), driver.dialogs.end(), "disclaimerDialog"), 0);
    EXPECT_TRUE(Client().UserList()->IsInList("bob"));
}

// A press or release of the left button at a point of the screen, as the
// window system delivers it: to the widget found there at that moment.
void MouseAt(QWindow *window, const QPoint &screen, QEvent::Type type, int time)
{
    const QPoint local = window->mapFromGlobal(screen);
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    qt_handleMouseEvent(window, local, screen, held, Qt::LeftButton, type, Qt::NoModifier, time);
    QCoreApplication::processEvents();
}

TEST_F(VarnAppTest, ADoubleClickInTheUserListOpensThePrivateChat)
{
    Start();
    CMainFrame *frame = app->MainFrame();
    frame->show();
    QApplication::setActiveWindow(frame);
    Client().UserList()->AddUser("bob");
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QSize size = frame->size();
    CUserListCtrl *list = CUserListBar::GetInstance()->List();
    const int row = list->FindRow("bob");
    ASSERT_GE(row, 0);
    const QPoint screen = list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(row)).center());

    // The first click gives the list the focus, and the command bar the
    // user list's buttons; the second lands on the same row.
    int time = 100000;
    MouseAt(frame->windowHandle(), screen, QEvent::MouseButtonPress, time);
    MouseAt(frame->windowHandle(), screen, QEvent::MouseButtonRelease, time += 60);
    EXPECT_GT(CCommandDialog::GetInstance()->RowTexts().size(), 7u);
    // The time between the clicks: the window follows what the first did.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    MouseAt(frame->windowHandle(), screen, QEvent::MouseButtonPress, time += 120);
    MouseAt(frame->windowHandle(), screen, QEvent::MouseButtonRelease, time += 60);
    EXPECT_EQ(frame->size(), size);
    EXPECT_EQ(ChatWindows(), std::vector<std::string>{"bob"});
}

TEST_F(VarnAppTest, TheTransfersWindowIsMaximisedInFrontAtStart)
{
    Start();
    CMainFrame *frame = app->MainFrame();
    ui::ChildFrame *transfers = CTransfersView::GetInstance()->Frame();
    ASSERT_NE(transfers, nullptr);
    EXPECT_TRUE(transfers->isMaximized());
    EXPECT_EQ(frame->Mdi()->activeSubWindow(), transfers);
    EXPECT_EQ(transfers->size(), frame->Mdi()->viewport()->size());

    // A window opened now opens maximised too.
    frame->OnCommand(CMainFrame::ID_SEARCH_FILES);
    CSearchView *search = CSearchView::GetNewest();
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->Frame()->isMaximized());
    EXPECT_EQ(frame->Mdi()->activeSubWindow(), search->Frame());
}

TEST_F(VarnAppTest, TheTransfersWindowShowsTheLimitsInForceAfterARestart)
{
    struct Limit {
        const char *edit;
        const char *typed;
    };
    const Limit limits[] = {
        {"maxDownloads", "3"},      {"maxUploads", "4"},     {"extraListUploads", "2"},
        {"maxDownloadSpeed", "40"}, {"maxUploadSpeed", "5"},
    };
    const auto edit = [](const char *name) {
        return CTransfersView::GetInstance()->findChild<QLineEdit *>(QString::fromLatin1(name));
    };
    Start();
    for (const Limit &limit : limits) {
        ASSERT_NE(edit(limit.edit), nullptr) << limit.edit;
        edit(limit.edit)->setText(QString::fromLatin1(limit.typed)); // as typed
    }
    Quit();

    Start();
    EXPECT_EQ(Client().Transfers()->GetMaxUploadSpeed(), 5.0); // still applied
    for (const Limit &limit : limits)
        EXPECT_EQ(edit(limit.edit)->text().toStdString(), limit.typed) << limit.edit;
    // Typing in a box sets its limit as before.
    edit("maxUploadSpeed")->setText(QStringLiteral("0"));
    EXPECT_EQ(Client().Transfers()->GetMaxUploadSpeed(), 0.0);
}

TEST_F(VarnAppTest, TheChatroomMenuServesTheActiveRoomWindowOnly)
{
    Start();
    CMainFrame *frame = app->MainFrame();
    frame->show();
    QMenu *chatroom = nullptr;
    for (QAction *action : frame->menuBar()->actions()) {
        if (action->text() == QStringLiteral("&Chatroom"))
            chatroom = action->menu();
    }
    ASSERT_NE(chatroom, nullptr);
    const auto item = [chatroom](const char *text) {
        for (QAction *action : chatroom->actions()) {
            if (action->text() == QString::fromLatin1(text))
                return action;
        }
        return static_cast<QAction *>(nullptr);
    };
    ASSERT_NE(item("&Search Files"), nullptr);
    ASSERT_NE(item("Toggle Room &Autojoin"), nullptr);
    const auto enabled = [&] {
        emit chatroom->aboutToShow();
        return std::make_pair(item("&Search Files")->isEnabled(), item("Toggle Room &Autojoin")->isEnabled());
    };
    EXPECT_EQ(enabled(), std::make_pair(false, false)); // no room window yet

    Client().Rooms()->JoinRoom("lobby");
    CChatroomView *room = nullptr;
    for (QMdiSubWindow *window : frame->Mdi()->subWindowList()) {
        if (auto *view = dynamic_cast<CChatroomView *>(window->widget()))
            room = view;
    }
    ASSERT_NE(room, nullptr);
    frame->Mdi()->setActiveSubWindow(room->Frame());
    EXPECT_EQ(enabled(), std::make_pair(true, true));

    // Each does what the room window's own menu does.
    item("Toggle Room &Autojoin")->trigger();
    EXPECT_TRUE(Client().Rooms()->IsAutojoinRoom("lobby"));
    EXPECT_TRUE(room->ChatText()->Text().contains(QStringLiteral("* Room added to autojoin list.")));
    item("&Search Files")->trigger();
    CSearchView *search = CSearchView::GetNewest();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->SearchKindOf(), CSearchView::kRoomSearch);
    EXPECT_EQ(frame->Mdi()->activeSubWindow(), search->Frame());

    // Greyed again once another window is the active one.
    EXPECT_EQ(enabled(), std::make_pair(false, false));
    frame->Mdi()->setActiveSubWindow(room->Frame());
    EXPECT_EQ(enabled(), std::make_pair(true, true));
    frame->Mdi()->setActiveSubWindow(CTransfersView::GetInstance()->Frame());
    EXPECT_EQ(enabled(), std::make_pair(false, false));
}

} // namespace
