// The main frame's reactions, read through the window layer's modal seam:
// first-run account questions and the login that follows them, connection
// failures and the automatic reconnect (which never overrides the user's
// Disconnect), privileges and listener texts, minimising with and without a
// tray, the "ui" record, a command bar too wide for the frame, and windows
// opened while the Transfers window is maximised.
#include "classic/core/persistencemanager.h"
#include "classic/core/tests/pumpdrain.h"
#include "classic/core/threadpump.h"
#include "classic/network/loginmanager.h"
#include "classic/platform/modal.h"
#include "classic/shell/commandbar.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/systemtray.h"
#include "classic/shell/viewsbar.h"
#include "classic/uikit/formviewbase.h"

#include "classic/views/roomlistctrl.h"
#include "classic/views/viewhost.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

class StateWatcher : public Weakable {
public:
    void OnState(LoginState state) { states.push_back(state); }
    int Count(LoginState state) const { return static_cast<int>(std::count(states.begin(), states.end(), state)); }
    std::vector<LoginState> states;
};

class Counter : public Weakable {
public:
    void On(int) { ++count; }
    int count = 0;
};

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        pump.SetRunPendingOnDestroy(true); // buffers are freed on the window thread
        SetApplicationPump(&pump);
        ui::SetModalDriver(&driver);
        CMainFrame::SetClock([this] { return now; });
        CSystemTray::SetAvailableForTests(0);
        persistence = std::make_unique<PersistenceManager>(folder.path().toStdString());
        login = std::make_unique<LoginManager>();
        login->StateChanged.Connect(&watcher, &StateWatcher::OnState);
    }
    void TearDown() override
    {
        frame.reset();
        login.reset();
        persistence.reset();
        CSystemTray::SetAvailableForTests(-1);
        CMainFrame::SetClock(nullptr);
        ui::SetModalDriver(nullptr);
        SetApplicationPump(nullptr);
    }
    void MakeFrame()
    {
        driver.dialogResults.push_back(QDialog::Accepted); // the disclaimer
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->DisclaimerAccepted());
        ASSERT_TRUE(frame->Create());
        driver.dialogs.clear();
    }

    QTemporaryDir folder;
    ThreadPump pump;
    ui::RecordingDriver driver;
    uint32_t now = 1000;
    std::unique_ptr<PersistenceManager> persistence;
    std::unique_ptr<LoginManager> login;
    std::unique_ptr<CMainFrame> frame;
    StateWatcher watcher;
};

const char *const kCouldNotConnect = "Could not connect to server. If your Internet connection is up, the server "
                                     "might be temporarily down. Please try again later.";

TEST_F(MainFrameTest, FirstLoginAsksForTheAccountAndKeepsAskingUntilItIsUsable)
{
    MakeFrame();
    driver.dialogFillers.push_back([](QDialog *dialog) {
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("userName"));
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("password"));
        auto *verify = dialog->findChild<QLineEdit *>(QStringLiteral("verifyPassword"));
        dialog->accept(); // all empty
        name->setText(QStringLiteral("alice"));
        dialog->accept();
        password->setText(QStringLiteral("secret"));
        verify->setText(QStringLiteral("Secret"));
        dialog->accept();
        verify->setText(QStringLiteral("secret"));
        dialog->accept();
    });
    driver.dialogResults.push_back(QDialog::Accepted);

    login->Login(); // no user name stored
    EXPECT_EQ(driver.dialogs, std::vector<std::string>{"userDialog"});
    EXPECT_EQ(driver.boxes,
              (std::vector<std::string>{"Please fill in the user name field.", "Please fill in the password field.",
                                        "Passwords do not match, please reenter."}));
    EXPECT_EQ(login->GetUserName(), "alice");
    EXPECT_EQ(login->GetPassword(), "secret");
    EXPECT_TRUE(pump.HasPendingCalls()); // the login, posted
}

TEST_F(MainFrameTest, ReconnectsAfterALossButNeverAgainstTheUsersDisconnect)
{
    MakeFrame();
    login->SetUserName("bob");
    login->SetPassword("pw");

    // Not reconnecting: a failed connect is told.
    login->Login(); // no connector in this test: the connect fails at once
    EXPECT_EQ(driver.boxes, std::vector<std::string>{kCouldNotConnect});

    // A lost connection soon after a login waits out five minutes.
    frame->OnLoginStateChanged(LS_JUST_LOGGED_IN);
    now += 1000;
    frame->OnLoginStateChanged(LS_CONNECTION_LOST);
    EXPECT_TRUE(frame->IsReconnecting());
    frame->Reconnect();
    EXPECT_EQ(watcher.Count(LS_LOGGING_IN), 1);
    EXPECT_GE(pump.TimeUntilNextTimedCall(), CMainFrame::kReconnectSpacingMs - 1000 - 100);

    // Then it logs in; a failed connect while reconnecting only retries.
    now += CMainFrame::kReconnectSpacingMs;
    frame->Reconnect();
    EXPECT_EQ(watcher.Count(LS_LOGGING_IN), 2);
    EXPECT_EQ(driver.boxes.size(), 1u);
    EXPECT_LE(pump.TimeUntilNextTimedCall(), CMainFrame::kRetryMs + 1);

    // The user chooses Disconnect: the pending retry does nothing.
    frame->OnTrayCommand(CMainFrame::ID_TRAY_DISCONNECT);
    EXPECT_FALSE(frame->IsReconnecting());
    now += CMainFrame::kReconnectSpacingMs;
    frame->Reconnect();
    EXPECT_EQ(watcher.Count(LS_LOGGING_IN), 2);

    // The same through the connection menu's Disconnect.
    frame->OnLoginStateChanged(LS_CONNECTION_LOST);
    frame->OnCommand(CMainFrame::ID_DISCONNECT);
    now += CMainFrame::kReconnectSpacingMs;
    frame->Reconnect();
    EXPECT_EQ(watcher.Count(LS_LOGGING_IN), 2);
}

TEST_F(MainFrameTest, StatusBarShowsTheLoginState)
{
    MakeFrame();
    struct Case {
        const char *user;
        LoginState state;
        const char *text;
    };
    const Case cases[] = {
        // No account yet: nothing claims a connection.
        {"", LS_LOGGING_IN, "Offline"},
        {"", LS_FAILED, "Offline"},
        {"carol", LS_LOGGING_IN, "Connecting to the server..."},
        {"carol", LS_LOGGED_IN, "Logged in as carol"},
        {"carol", LS_CONNECTION_LOST, "Connection to the server lost"},
        {"carol", LS_OFFLINE, "Connection to the server lost"},
        {"carol", LS_LOGGING_IN, "Connecting to the server..."},
        {"carol", LS_FAILED, "Offline"},
        {"carol", LS_OFFLINE, "Offline"},
    };
    for (const Case &c : cases) {
        login->SetUserName(c.user);
        frame->OnLoginStateChanged(c.state);
        EXPECT_EQ(frame->StatusText().toStdString(), c.text) << c.user << " " << c.state;
    }
}

TEST_F(MainFrameTest, TheFirstStartAsksForTheAccountBeforeAnyNotice)
{
    MakeFrame();
    // The listener's notices arrive before the login asks for an account.
    frame->OnFirstPort(2234);
    frame->OnPortTaken(2234, 2235);
    EXPECT_TRUE(driver.boxes.empty());

    size_t boxesWhileAsked = 99;
    driver.dialogFillers.push_back([&](QDialog *dialog) {
        boxesWhileAsked = driver.boxes.size();
        frame->OnPortChanged(2234, 4000); // arrives while the account dialog is open
        dialog->findChild<QLineEdit *>(QStringLiteral("userName"))->setText(QStringLiteral("alice"));
        dialog->findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("pw"));
        dialog->findChild<QLineEdit *>(QStringLiteral("verifyPassword"))->setText(QStringLiteral("pw"));
        dialog->accept();
    });
    driver.dialogResults.push_back(QDialog::Accepted);
    login->Login();
    EXPECT_EQ(driver.dialogs, std::vector<std::string>{"userDialog"});
    EXPECT_EQ(boxesWhileAsked, 0u);
    ASSERT_EQ(driver.boxes.size(), 3u);
    EXPECT_NE(driver.boxes[0].find("accepting connections on TCP port 2234."), std::string::npos);
    EXPECT_NE(driver.boxes[1].find("Port 2235 will be used instead."), std::string::npos);
    EXPECT_EQ(driver.boxes[2], "Changes to the listening port will take effect the next time you run the client.");

    // With an account, notices are shown at once.
    frame->OnPortChanged(4000, 4001);
    EXPECT_EQ(driver.boxes.size(), 4u);
}

// Boxes whose loop runs the window thread's posted calls, as a shown box's
// own loop does while the user reads it.
class LoopingBoxDriver : public ui::RecordingDriver {
public:
    explicit LoopingBoxDriver(ThreadPump &pump) : m_pump(pump) {}
    bool AnswerBox(ui::BoxKind kind, const QString &text) override
    {
        pumptest::RunPostedCallsUntilNoneWait(m_pump);
        return RecordingDriver::AnswerBox(kind, text);
    }

private:
    ThreadPump &m_pump;
};

TEST_F(MainFrameTest, TheFirstAccountLogsInAlsoWhenANoticeIsReadMeanwhile)
{
    MakeFrame();
    LoopingBoxDriver boxes(pump);
    ui::SetModalDriver(&boxes);
    frame->OnFirstPort(2234); // waits for the account
    boxes.dialogFillers.push_back([](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("userName"))->setText(QStringLiteral("alice"));
        dialog->findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("pw"));
        dialog->findChild<QLineEdit *>(QStringLiteral("verifyPassword"))->setText(QStringLiteral("pw"));
        dialog->accept();
    });
    boxes.dialogResults.push_back(QDialog::Accepted);
    login->Login();
    ASSERT_EQ(boxes.dialogs, std::vector<std::string>{"userDialog"});
    ASSERT_EQ(boxes.boxes.size(), 1u); // the listening port's notice
    pumptest::RunPostedCallsUntilNoneWait(pump);
    // A second attempt, with the account (it cannot connect here).
    EXPECT_EQ(watcher.Count(LS_LOGGING_IN), 2);
    EXPECT_EQ(login->GetFailureReason(), LF_CONNECT_FAILED);
}

TEST_F(MainFrameTest, AnAccountMadeThroughLoginAsLetsWaitingNoticesOut)
{
    MakeFrame();
    frame->OnFirstPort(2234);
    EXPECT_TRUE(driver.boxes.empty());
    login->SetUserName("bob");
    frame->OnLoginStateChanged(LS_LOGGING_IN);
    EXPECT_TRUE(driver.boxes.empty()); // from the window thread's loop, after the login's own work
    pumptest::RunPostedCallsUntilNoneWait(pump);
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_NE(driver.boxes[0].find("TCP port 2234."), std::string::npos);
}

TEST_F(MainFrameTest, PrivilegesAndListenerTexts)
{
    MakeFrame();
    login->SetUserName("dave");
    std::vector<std::string> shown;
    struct Case {
        int seconds;
        const char *text;
    };
    const Case cases[] = {
        {129600, "You have about 1.5 days of privileges left."},
        {86400, "You have about 1.0 days of privileges left."},
        {3600, "You have about 0.0 days of privileges left."},
        {0, "You are not privileged."},
    };
    for (const Case &c : cases) {
        driver.dialogFillers.push_back([&shown](QDialog *dialog) {
            shown.push_back(dialog->findChild<QLineEdit *>(QStringLiteral("privilegesText"))->text().toStdString());
        });
        frame->OnPrivilegesTimeLeft(c.seconds);
        EXPECT_EQ(shown.back(), c.text);
    }

    // Statuses that arrive while the window is open fold into it: one
    // window, showing the latest.
    const size_t opened = driver.dialogs.size();
    std::string foldedText;
    driver.dialogFillers.push_back([&](QDialog *dialog) {
        for (int seconds : {86400, 172800, 0, 129600})
            frame->OnPrivilegesTimeLeft(seconds);
        foldedText = dialog->findChild<QLineEdit *>(QStringLiteral("privilegesText"))->text().toStdString();
    });
    frame->OnPrivilegesTimeLeft(3600);
    EXPECT_EQ(driver.dialogs.size(), opened + 1);
    EXPECT_EQ(foldedText, "You have about 1.5 days of privileges left.");
    driver.dialogFillers.push_back([&shown](QDialog *dialog) {
        shown.push_back(dialog->findChild<QLineEdit *>(QStringLiteral("privilegesText"))->text().toStdString());
    });
    frame->OnPrivilegesTimeLeft(0); // closed since: a window again
    EXPECT_EQ(driver.dialogs.size(), opened + 2);
    EXPECT_EQ(shown.back(), "You are not privileged.");

    frame->OnFirstPort(2234);
    frame->OnPortTaken(2234, 2235);
    frame->OnPortChanged(2234, 4000);
    ASSERT_EQ(driver.boxes.size(), 3u);
    EXPECT_NE(driver.boxes[0].find("accepting connections on TCP port 2234. If you are behind"), std::string::npos);
    EXPECT_EQ(driver.boxes[1], "The marlpine client can't accept connections on your configured listening port: "
                               "2234, because it is taken by another application. Port 2235 will be used instead.");
    EXPECT_EQ(driver.boxes[2], "Changes to the listening port will take effect the next time you run the client.");
}

// The frame, which deletes itself once closed as the program's does, closes
// while the box a login state opened waits for the user: the box ends, and
// the frame goes once the login state has been dealt with, not under it.
TEST_F(MainFrameTest, AFrameClosedUnderALoginNoticeGoesAfterwards)
{
    MakeFrame();
    CMainFrame *window = frame.release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CMainFrame> kept(window);
    window->show();
    ui::SetModalDriver(nullptr);
    QTimer::singleShot(0, window, [window] { window->close(); });
    ui::LoopRescue rescue;

    window->OnLoginStateChanged(LS_LOGGED_IN_ELSEWHERE);
    ui::SetModalDriver(&driver);

    EXPECT_FALSE(rescue.Rescued()) << "the box stayed open";
    ASSERT_FALSE(kept.isNull()) << "deleted under the login state's reaction";
    EXPECT_FALSE(kept->isVisible());
    EXPECT_FALSE(kept->IsReconnecting());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
}

// The frame's own loops that have no other window: the frame, deleting
// itself once closed as the program's does, closes while one of them waits
// for the user; the loop ends, and the frame goes once the code that opened
// it has returned, not under it.
struct FrameLoop {
    const char *name;
    std::function<void(CMainFrame *, ui::RecordingDriver &)> run;
    const char *box;
};

void PrintTo(const FrameLoop &loop, std::ostream *out)
{
    *out << loop.name;
}

class FrameClosedUnderItsLoop : public MainFrameTest, public ::testing::WithParamInterface<FrameLoop> {};

TEST_P(FrameClosedUnderItsLoop, TheFrameGoesOnceTheLoopHasReturned)
{
    const FrameLoop &loop = GetParam();
    MakeFrame();
    CMainFrame *window = frame.release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CMainFrame> kept(window);
    window->show();
    ui::RecordingDriver closing;
    closing.whileBoxOpen = [&](const QString &) {
        if (kept)
            kept->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    ui::SetModalDriver(&closing);
    loop.run(window, closing);
    ui::SetModalDriver(&driver);

    ASSERT_EQ(closing.boxes.size(), 1u);
    EXPECT_EQ(closing.boxes[0].rfind(loop.box, 0), 0u) << closing.boxes[0];
    ASSERT_FALSE(kept.isNull()) << "deleted under the code that opened the loop";
    EXPECT_FALSE(kept->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
}

// Login As with what its dialog takes, the dialog asked again after each
// refusal as long as the frame stays.
std::function<void(CMainFrame *, ui::RecordingDriver &)> LoginAs(const char *name, const char *password,
                                                                 const char *verify)
{
    return [=](CMainFrame *window, ui::RecordingDriver &closing) {
        closing.dialogFillers.push_back([=](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("userName"))->setText(QString::fromLatin1(name));
            dialog->findChild<QLineEdit *>(QStringLiteral("password"))->setText(QString::fromLatin1(password));
            dialog->findChild<QLineEdit *>(QStringLiteral("verifyPassword"))->setText(QString::fromLatin1(verify));
        });
        closing.dialogResults = {QDialog::Accepted, QDialog::Accepted};
        window->OnCommand(CMainFrame::ID_LOGIN_AS);
    };
}

INSTANTIATE_TEST_SUITE_P(
    OfTheFrame, FrameClosedUnderItsLoop,
    ::testing::Values(FrameLoop{"FirstSearchNotice",
                                [](CMainFrame *window, ui::RecordingDriver &) { window->ShowSearchNotice(); },
                                "Please note that since file searches"},
                      FrameLoop{"LoginAsWithoutName", LoginAs("", "pw", "pw"), "User name must not be empty."},
                      FrameLoop{"LoginAsPasswordsDiffer", LoginAs("bob", "pw", "wp"), "Passwords do not match."}),
    [](const ::testing::TestParamInfo<FrameLoop> &info) { return std::string(info.param.name); });

TEST_F(MainFrameTest, MinimisesIntoTheTrayOnlyWhereThereIsOne)
{
    MakeFrame(); // no tray
    Counter hidden;
    frame->m_hiddenEvent.Connect(&hidden, &Counter::On);
    EXPECT_FALSE(frame->OnMinimize());
    EXPECT_FALSE(frame->IsHidden());
    EXPECT_EQ(hidden.count, 0);
    frame.reset();

    CSystemTray::SetAvailableForTests(1);
    MakeFrame();
    frame->show();
    frame->m_hiddenEvent.Connect(&hidden, &Counter::On);
    Counter shown;
    frame->m_shownEvent.Connect(&shown, &Counter::On);
    EXPECT_TRUE(frame->OnMinimize());
    EXPECT_TRUE(frame->IsHidden());
    EXPECT_EQ(hidden.count, 1);

    // Titles wait for the window: only the last one arrives.
    class View : public CFormViewBase {
    public:
        View() : CFormViewBase(113) {}
    } view;
    view.SetTitle("first");
    view.SetTitle("second");
    EXPECT_EQ(view.GetTitle(), "");

    frame->OnTrayCommand(CMainFrame::ID_TRAY_OPEN);
    EXPECT_FALSE(frame->IsHidden());
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(view.GetTitle(), "second");
}

TEST_F(MainFrameTest, AShortUiRecordKeepsTheRestAndAsksForTheDisclaimer)
{
    persistence->LoadAll(); // saves are possible from here on
    {
        std::ofstream file(folder.filePath(QStringLiteral("ui.cfg")).toStdString(), std::ios::binary);
        const char bytes[] = {1, 1, 1, 0};
        file.write(bytes, sizeof bytes);
    }
    frame = std::make_unique<CMainFrame>(); // the driver declines the disclaimer
    EXPECT_EQ(driver.dialogs, std::vector<std::string>{"disclaimerDialog"});
    EXPECT_FALSE(frame->DisclaimerAccepted());
    const uint8_t *ui = frame->UiBytes();
    EXPECT_EQ(std::vector<int>(ui, ui + CMainFrame::kUiBytes), (std::vector<int>{1, 1, 1, 0, 1, 0, 1, 1, 1, 0}));
    EXPECT_FALSE(frame->GetSoundNotifications());

    // Toggling the user list twice leaves it shown and writes the file each time.
    frame->OnCommand(CMainFrame::ID_VIEW_USER_LIST);
    frame->OnCommand(CMainFrame::ID_VIEW_USER_LIST);
    std::ifstream file(folder.filePath(QStringLiteral("ui.cfg")).toStdString(), std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, std::string("\1\1\1\0\1\0\1\1\1\0", 10));
}

// A view of a given kind, as the program's windows are.
class KindView : public CFormViewBase {
public:
    explicit KindView(int kind) : CFormViewBase(kind) {}
};

template <class Condition>
bool Settle(Condition condition)
{
    for (int i = 0; i < 200 && !condition(); ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return condition();
}

TEST_F(MainFrameTest, TheUserListDocksOnTheRightWithTheRoomListBelowIt)
{
    MakeFrame();
    frame->resize(1000, 700);
    frame->show();
    QDockWidget *users = frame->DockBar(CMainFrame::kUserListBar);
    CRoomListBar *rooms = frame->RoomListBar();
    ASSERT_TRUE(users && rooms);
    ASSERT_TRUE(Settle([&] { return users->isVisible() && rooms->isVisible(); }));
    EXPECT_EQ(users->windowTitle(), QStringLiteral("User list"));
    EXPECT_EQ(frame->dockWidgetArea(users), Qt::RightDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(rooms), Qt::RightDockWidgetArea);
    // One column on the right of the windows, the user list on top.
    EXPECT_EQ(users->x(), rooms->x());
    EXPECT_LT(users->geometry().bottom(), rooms->geometry().top());
    EXPECT_GT(users->x(), frame->Mdi()->geometry().right());
}

TEST_F(MainFrameTest, WindowsOpenInsideTheFreeClientArea)
{
    persistence->LoadAll();
    MakeFrame();
    frame->resize(1000, 700);
    frame->show();
    const auto inside = [this] {
        const QRect area = frame->Mdi()->viewport()->rect();
        for (QMdiSubWindow *child : frame->Mdi()->subWindowList()) {
            if (!area.contains(child->geometry()))
                return false;
        }
        return true;
    };
    // The Transfers window made with the frame, once the frame is laid out.
    ASSERT_TRUE(Settle(inside));
    ASSERT_FALSE(frame->Mdi()->subWindowList().isEmpty());

    // A window made larger than the area (as the search window is on a
    // small screen) opens inside it, its size cut to the area.
    const QRect area = frame->Mdi()->viewport()->rect();
    auto *large = new KindView(113);
    large->resize(area.width() + 300, 200);
    ui::ChildFrame *opened = ViewHost::Open(large);
    EXPECT_TRUE(area.contains(opened->geometry()));
    EXPECT_EQ(opened->width(), area.width());
    opened->close();
    ASSERT_TRUE(Settle([&] { return frame->Mdi()->subWindowList().size() == 1; }));

    // Windows whose last place lies partly beyond the area, or is larger
    // than it, come back inside it.
    const QRect places[] = {
        QRect(area.right() - 100, area.bottom() - 50, 300, 200),
        QRect(-80, -60, 200, 150),
        QRect(10, 10, area.width() + 400, area.height() + 300),
        QRect(20, 20, 300, 200),
    };
    for (const QRect &place : places) {
        ui::ChildFrame *first = frame->OpenView(new KindView(262));
        first->setGeometry(place);
        first->close(); // its place is remembered
        ASSERT_TRUE(Settle([&] { return frame->Mdi()->subWindowList().size() == 1; }));
        ui::ChildFrame *again = frame->OpenView(new KindView(262));
        EXPECT_TRUE(area.contains(again->geometry())) << place.x() << "," << place.y() << " " << place.width();
        if (area.contains(place)) {
            EXPECT_EQ(again->geometry(), place);
        }
        again->close();
        ASSERT_TRUE(Settle([&] { return frame->Mdi()->subWindowList().size() == 1; }));
    }
}

TEST_F(MainFrameTest, TheWindowItsBarsAndItsViewsComeBackWhereTheUserLeftThem)
{
    persistence->LoadAll(); // saves are possible from here on
    MakeFrame();
    frame->resize(930, 640);
    QDockWidget *users = frame->DockBar(CMainFrame::kUserListBar);
    frame->addDockWidget(Qt::LeftDockWidgetArea, users);
    frame->OnCommand(CMainFrame::ID_VIEW_ROOM_LIST); // hidden, in "ui"
    ui::ChildFrame *closed = frame->OpenView(new KindView(262));
    closed->setGeometry(30, 40, 350, 250);
    closed->close();
    ui::ChildFrame *open = frame->OpenView(new KindView(305));
    open->setGeometry(100, 60, 300, 200); // still open at the exit
    frame.reset();
    EXPECT_TRUE(QFile::exists(folder.filePath(QString::fromLatin1(CMainFrame::kProfileFile))));

    // The next run: no disclaimer (accepted before), the same layout.
    frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->DisclaimerAccepted());
    ASSERT_TRUE(frame->Create());
    EXPECT_EQ(frame->size(), QSize(930, 640));
    users = frame->DockBar(CMainFrame::kUserListBar);
    EXPECT_EQ(frame->dockWidgetArea(users), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(users->isHidden());
    EXPECT_TRUE(frame->RoomListBar()->isHidden());
    EXPECT_TRUE(frame->HasPlacement(262));
    EXPECT_EQ(frame->OpenView(new KindView(262))->geometry(), QRect(30, 40, 350, 250));
    EXPECT_EQ(frame->OpenView(new KindView(305))->geometry(), QRect(100, 60, 300, 200));
    // A second window of a kind does not cover the first.
    EXPECT_NE(frame->OpenView(new KindView(305))->geometry(), QRect(100, 60, 300, 200));
}

// A window that takes the command bar's buttons of its class.
class CommandRecorder : public ui::CommandTarget {
public:
    bool HandlesCommand(int) const override { return true; }
    void OnCommand(int id) override { commands.push_back(id); }
    std::vector<int> commands;
};

TEST_F(MainFrameTest, TheFrameKeepsItsSizeWhenTheCommandBarGainsButtons)
{
    MakeFrame();
    frame->resize(760, 560);
    frame->show();
    QCoreApplication::processEvents();
    const QSize before = frame->size();
    CCommandDialog *commands = frame->CommandBar()->Dialog();
    for (int i = 0; i < 12; ++i)
        commands->AddCommand("view:262", 207, "A long command " + std::to_string(i), 41000 + i);
    CommandRecorder window;
    commands->SetCommandTarget(&window, "view:262");
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(frame->size(), before);

    // What does not fit is hidden and offered by the row's overflow button.
    CCommandRow *row = commands->Row();
    const std::vector<QToolButton *> hidden = row->HiddenButtons();
    ASSERT_FALSE(hidden.empty());
    EXPECT_TRUE(row->OverflowButton()->isVisible());
    EXPECT_LE(row->OverflowButton()->geometry().right(), row->width());
    for (QToolButton *button : row->findChildren<QToolButton *>()) {
        if (button->isVisible()) {
            EXPECT_LE(button->geometry().right(), row->width()) << button->text().toStdString();
        }
    }
    EXPECT_EQ(commands->RowTexts().size(), 12u + 7u); // all still the row's
    driver.menuChoices = {1};                         // the first hidden one
    row->OverflowButton()->click();
    ASSERT_EQ(window.commands.size(), 1u);
    EXPECT_EQ(hidden.front()->text().toStdString(), "A long command " + std::to_string(window.commands[0] - 41000));

    // With room for all, every button shows and the overflow button goes.
    commands->SetCommandTarget(nullptr, std::string());
    frame->resize(1400, 560);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(row->HiddenButtons().empty());
    EXPECT_FALSE(row->OverflowButton()->isVisible());
}

TEST_F(MainFrameTest, WindowsOpenedAfterTheMaximisedTransfersWindowOpenMaximisedAndKeepTheirPlace)
{
    MakeFrame();
    frame->resize(1000, 700);
    frame->show();
    ui::ChildFrame *first = frame->OpenView(new KindView(262));
    first->setGeometry(30, 40, 350, 250);
    first->close(); // its place is remembered
    ASSERT_TRUE(Settle([&] { return frame->Mdi()->subWindowList().size() == 1; }));

    frame->MaximizeTransfers();
    ui::ChildFrame *transfers = frame->TransfersFrame();
    ASSERT_NE(transfers, nullptr);
    EXPECT_TRUE(transfers->isMaximized());
    EXPECT_EQ(transfers->size(), frame->Mdi()->viewport()->size());

    struct Case {
        int kind;
        QRect restored; // empty: any place inside the area
    };
    const Case cases[] = {{262, QRect(30, 40, 350, 250)}, {305, QRect()}};
    for (const Case &c : cases) {
        ui::ChildFrame *opened = frame->OpenView(new KindView(c.kind));
        EXPECT_TRUE(opened->isMaximized()) << c.kind;
        EXPECT_EQ(frame->Mdi()->activeSubWindow(), opened) << c.kind;
        opened->showNormal();
        const QRect area = frame->Mdi()->viewport()->rect();
        EXPECT_TRUE(area.contains(opened->geometry())) << c.kind;
        if (!c.restored.isEmpty()) {
            EXPECT_EQ(opened->geometry(), c.restored) << c.kind;
        } else {
            EXPECT_GE(opened->width(), 200) << c.kind; // its own size, not a collapsed frame
        }
        opened->showMaximized();
    }
    // The Transfers window, restored, goes where it was placed.
    frame->Mdi()->setActiveSubWindow(transfers);
    transfers->showNormal();
    EXPECT_EQ(transfers->geometry(), QRect(0, 0, 500, 400));
}

TEST_F(MainFrameTest, TheViewsBarTellsWindowsOfTheSameTitleApart)
{
    MakeFrame();
    struct Kind {
        int kind;
        const char *tip;
    };
    const Kind kinds[] = {
        {109, "Private chat: alice"},    {111, "Shared files: alice"},      {128, "Chat room: alice"},
        {113, "Search: alice"},          {259, "Wish list results: alice"}, {335, "Send files: alice"},
        {262, "Recommendations: alice"}, {305, "Global user list: alice"},  {117, "Web: alice"},
    };
    for (const Kind &k : kinds) {
        auto *view = new KindView(k.kind);
        frame->OpenView(view);
        view->SetTitle("alice");
    }
    CCustomTabCtrl *tabs = frame->ViewsBar()->Tabs();
    ASSERT_EQ(tabs->count(), int(std::size(kinds)) + 1); // and the Transfers window
    std::vector<QImage> icons;
    for (const Kind &k : kinds) {
        int index = -1;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabToolTip(i) == QString::fromLatin1(k.tip))
                index = i;
        }
        ASSERT_GE(index, 0) << k.tip;
        EXPECT_EQ(tabs->tabText(index), QStringLiteral("alice"));
        const QImage icon = tabs->tabIcon(index).pixmap(16, 16).toImage();
        for (const QImage &other : icons)
            EXPECT_NE(icon, other) << k.tip;
        icons.push_back(icon);
    }
}

int g_soundWarnings = 0;
void CountSoundWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg && text.contains(QStringLiteral("message.wav")))
        ++g_soundWarnings;
}

TEST_F(MainFrameTest, AMissingAlertSoundIsToldOnce)
{
    MakeFrame();
    // The test program's folder has no sounds; one in the settings folder
    // is not the installation's and is not used.
    QFile settingsSound(folder.filePath(QStringLiteral("message.wav")));
    ASSERT_TRUE(settingsSound.open(QIODevice::WriteOnly));
    settingsSound.close();
    ASSERT_TRUE(CMainFrame::AlertSoundFile(QCoreApplication::applicationDirPath()).isEmpty());
    ASSERT_TRUE(frame->GetSoundNotifications());
    g_soundWarnings = 0;
    QtMessageHandler previous = qInstallMessageHandler(CountSoundWarnings);
    frame->OnActivation(false);
    for (int i = 0; i < 3; ++i)
        frame->OnAlert(0);
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_soundWarnings, 1);
}

TEST(AlertSoundTest, IsLookedUpWhereTheInstallationPutsTheProgramsSounds)
{
    struct Case {
        const char *program;  // the program's folder under the root
        const char *sound;    // where a sound file is, under the root
        const char *expected; // what is found, under the root; "" none
    };
    const Case cases[] = {
        {"prefix/bin", "prefix/share/varn/sounds/message.wav", "prefix/share/varn/sounds/message.wav"},
        {"build/classic/program", "build/classic/program/sounds/message.wav",
         "build/classic/program/sounds/message.wav"},
        {"prefix/bin", "config/MarlPine/message.wav", ""},
        {"prefix/bin", "prefix/bin/message.wav", ""},
    };
    for (const Case &c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QString::fromLatin1(c.program));
        const QString sound = root.filePath(QString::fromLatin1(c.sound));
        QDir().mkpath(QFileInfo(sound).absolutePath());
        QFile file(sound);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        const QString found = CMainFrame::AlertSoundFile(root.filePath(QString::fromLatin1(c.program)));
        EXPECT_EQ(found, *c.expected ? root.filePath(QString::fromLatin1(c.expected)) : QString()) << c.sound;
    }
}

} // namespace
