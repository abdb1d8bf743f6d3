// The main frame's reactions, read through the window layer's modal seam:
// first-run account questions, connection failures and the automatic
// reconnect (which never overrides the user's Disconnect), privileges and
// listener texts, minimising with and without a tray, and the "ui" record.
#include "classic/core/persistencemanager.h"
#include "classic/core/threadpump.h"
#include "classic/network/loginmanager.h"
#include "classic/platform/modal.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/systemtray.h"
#include "classic/uikit/formviewbase.h"

#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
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
    login->SetUserName("carol");
    struct Case {
        LoginState state;
        const char *text;
    };
    const Case cases[] = {
        {LS_LOGGING_IN, "Connecting to the server..."},        {LS_LOGGED_IN, "Logged in as carol"},
        {LS_CONNECTION_LOST, "Connection to the server lost"}, {LS_OFFLINE, "Connection to the server lost"},
        {LS_LOGGING_IN, "Connecting to the server..."},        {LS_OFFLINE, "Offline"},
    };
    for (const Case &c : cases) {
        frame->OnLoginStateChanged(c.state);
        EXPECT_EQ(frame->StatusText().toStdString(), c.text) << c.state;
    }
}

TEST_F(MainFrameTest, PrivilegesAndListenerTexts)
{
    MakeFrame();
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

} // namespace
