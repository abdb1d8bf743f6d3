// MarlpineQt as a new user meets it, on a private X display and against the
// local central server: the first-run log-in, the connection commands of the
// tool bar, a refused password, a server that goes away and comes back, the
// window closed into a system tray while notices come and go, and a tray that
// appears after the window.
//
// The program is driven through its control channel (MARLPINE_TEST_CONTROL):
// it reports each window it shows, and answers questions about its widgets.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/e2e/drivertestsupport.h"
#include "tests/e2e/privatedisplay.h"
#include "tests/e2e/programpaths.h"
#include "tests/support/qttestsupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

#ifdef MARLPINE_TRAY_HOST
// A system tray on a display: Debian's small tray host, which takes the
// display's tray selection as a desktop panel does.
class TrayHost {
public:
    bool Start(const QString& display)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.remove("WAYLAND_DISPLAY");
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(MARLPINE_TRAY_HOST), {"--edge", "top", "--SetPartialStrut", "false"});
        return m_process.waitForStarted(10000);
    }
    ~TrayHost() { Stop(); }
    // The panel quits, and its tray with it.
    void Stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
        }
    }

private:
    QProcess m_process;
};
#endif

class MarlpineQtAccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(e2e::MakePrivateEnvironment(m_root, &m_environment));
        ASSERT_TRUE(m_display.Start());
        m_port = m_server.Start(0);
        ASSERT_NE(m_port, 0);
        m_display.ShowProgramsHere(&m_environment);
    }

    // The login_options commands are on the tool bar while the Login page of
    // the options has the focus.
    void ShowLoginCommands(e2e::ControlledProgram& client)
    {
        client.Result({"tab", "MainWindow", "tabControl", "optionsTab"});
        client.Result({"tab", "MainWindow", "optionsTabControl", "loginOptionsTab"});
        client.Result({"focus", "MainWindow", "usernameEdit"});
    }
    static std::function<bool(const QString&)> Shows(const QString& caption)
    {
        return [caption](const QString& toolbar) { return toolbar.split(',').contains(caption); };
    }

    QTemporaryDir m_root;
    e2e::PrivateDisplay m_display;
    qttest::LocalServerProcess m_server{QStringLiteral(MARLPINE_LOCALSERVER)};
    quint16 m_port = 0;
    QProcessEnvironment m_environment;
};

TEST_F(MarlpineQtAccountTest, FirstRunLogInConnectionCommandsRefusedPasswordAndReconnect)
{
    e2e::ControlledProgram client;
    ASSERT_TRUE(client.Start(MARLPINE_QT_BINARY, m_environment));

    // An empty home: the program asks for an account over its main window.
    ASSERT_EQ(client.WaitShown("LoginAsDialog"), "Set Username/Password");
    EXPECT_EQ(client.Result({"title", "MainWindow"}), "MarlpineQt 2018.11.16");
    client.Result({"setting", "server_port", QString::number(m_port)});
    client.Result({"set", "LoginAsDialog", "usernameEdit", "alice"});
    client.Result({"set", "LoginAsDialog", "passwordEdit", "s3cret"});
    EXPECT_EQ(client.Result({"text", "LoginAsDialog", "passwordEdit"}), "(hidden)");
    client.Result({"click", "LoginAsDialog", "loginButton"});
    ASSERT_NO_FATAL_FAILURE(client.DeclineFirstShare());

    // Logged in: the title names the user, the status button says so and
    // the tool bar offers to disconnect.
    ShowLoginCommands(client);
    ASSERT_TRUE(client.AskUntil({"toolbar"}, Shows("Disconnect")));
    EXPECT_EQ(client.Result({"title", "MainWindow"}), "MarlpineQt build 2018.11.16 [alice]");
    EXPECT_EQ(client.Result({"text", "MainWindow", "statusButton"}), "Available");
    EXPECT_EQ(client.Result({"text", "MainWindow", "usernameEdit"}), "alice");

    // Disconnect and Connect from the tool bar.
    client.Result({"action", "Disconnect"});
    ASSERT_TRUE(client.AskUntil({"toolbar"}, Shows("Connect")));
    client.Result({"action", "Connect"});
    ASSERT_TRUE(client.AskUntil({"toolbar"}, Shows("Disconnect")));

    // The server goes away: the window shows the lost connection, and the
    // program logs in again once the server is back on its port.
    m_server.Kill();
    ASSERT_TRUE(client.AskUntil({"toolbar"}, Shows("Connect")));
    ASSERT_EQ(m_server.Start(m_port), m_port);
    ASSERT_TRUE(client.AskUntil({"toolbar"}, Shows("Disconnect")));

    // A wrong password for the existing account: the invalid-password
    // dialog, and from it the log-in dialog, which logs in again.
    client.Result({"action", "Disconnect"});
    ASSERT_TRUE(client.AskUntil({"toolbar"}, Shows("Connect")));
    client.Result({"action", "Login As"});
    ASSERT_EQ(client.WaitShown("LoginAsDialog"), "Login As...");
    EXPECT_EQ(client.Result({"text", "LoginAsDialog", "usernameEdit"}), "alice");
    client.Result({"set", "LoginAsDialog", "passwordEdit", "wrong"});
    client.Result({"click", "LoginAsDialog", "loginButton"});
    ASSERT_EQ(client.WaitShown("InvalidPasswordDialog"), "Invalid Username and Password");
    client.Result({"click", "InvalidPasswordDialog", "loginAsButton"});
    ASSERT_EQ(client.WaitShown("LoginAsDialog"), "Login As...");
    EXPECT_FALSE(client.Result({"windows"}).split(',').contains("InvalidPasswordDialog"));
    client.Result({"set", "LoginAsDialog", "passwordEdit", "s3cret"});
    client.Result({"click", "LoginAsDialog", "loginButton"});
    ShowLoginCommands(client);
    ASSERT_TRUE(client.AskUntil({"toolbar"}, Shows("Disconnect")));

    // A desktop session ending quits through the normal shut-down.
    EXPECT_TRUE(client.Terminate()) << client.Transcript();
    // The password is never written where others can read it.
    EXPECT_EQ(client.Transcript().find("s3cret"), std::string::npos) << client.Transcript();
    // Every timer the start-up set has an interval Qt takes.
    EXPECT_EQ(client.Transcript().find("Timers cannot have negative intervals"), std::string::npos)
        << client.Transcript();
}

#ifdef MARLPINE_TRAY_HOST
TEST_F(MarlpineQtAccountTest, NoticesClosedWhileTheWindowSitsInTheTrayLeaveTheClientRunning)
{
    TrayHost tray;
    ASSERT_TRUE(tray.Start(m_display.Name()));
    // A server that takes commands: it sends the administrator messages. It
    // shows the log-ins it gets (code 1).
    e2e::Child server("marlpine-localserver");
    quint16 port = 0;
    ASSERT_NO_FATAL_FAILURE(e2e::StartLocalServer(server, MARLPINE_LOCALSERVER, m_environment, &port,
                                                  {"--commands", "--show-frames", "1"}));

    e2e::ControlledProgram client;
    ASSERT_TRUE(client.Start(MARLPINE_QT_BINARY, m_environment));
    ASSERT_NO_FATAL_FAILURE(client.FirstRunLogIn(port, "alice", "s3cret"));
    ShowLoginCommands(client);
    ASSERT_TRUE(client.AskUntil({"toolbar"}, Shows("Disconnect")));
    ASSERT_TRUE(client.AskUntil({"tray"}, [](const QString& answer) { return answer == "yes"; }));
    auto windows = [&client] { return client.Result({"windows"}).split(','); };

    // Closed into the tray ("Minimize to tray on close" is on by default).
    client.Result({"close", "MainWindow"});
    ASSERT_TRUE(
        client.AskUntil({"windows"}, [](const QString& open) { return !open.split(',').contains("MainWindow"); }));
    EXPECT_TRUE(client.IsRunning());

    // Each notice is the only window left when it closes; the next one
    // still reaches the client, logged in as before.
    for (const char* text : {"first notice", "second notice"}) {
        SCOPED_TRACE(text);
        server.Tell(QByteArray("admin ") + text);
        ASSERT_EQ(client.WaitShown("AdminMessageDialog"), "MarlpineQt Admin Message") << client.Transcript();
        EXPECT_EQ(client.Result({"text", "AdminMessageDialog", "textEdit"}), text);
        // Beside it only what the tray shows (the icon, a balloon).
        const QStringList open = windows();
        EXPECT_TRUE(open.contains("AdminMessageDialog"));
        EXPECT_FALSE(open.contains("MainWindow"));
        client.Result({"close", "AdminMessageDialog"});
        ASSERT_TRUE(client.AskUntil({"windows"}, [](const QString& shown) {
            return !shown.split(',').contains("AdminMessageDialog");
        })) << client.Transcript();
    }

    // The tray menu's title entry brings the window back, still connected
    // on its first log-in.
    const QStringList entries = client.Result({"traymenu"}).split('|');
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1], "Quit");
    client.Result({"traymenu", entries[0]});
    ASSERT_TRUE(
        client.AskUntil({"windows"}, [](const QString& open) { return open.split(',').contains("MainWindow"); }));
    ShowLoginCommands(client);
    EXPECT_TRUE(client.AskUntil({"toolbar"}, Shows("Disconnect")));
    EXPECT_TRUE(server.Shows("frame ")) << server.Transcript();
    EXPECT_EQ(server.Count("frame "), 1) << server.Transcript();

    // "Quit" ends it, through the normal shut-down.
    client.Result({"traymenu", "Quit"});
    EXPECT_TRUE(client.WaitForExit()) << client.Transcript();
}

// A desktop panel started after the program (or started again): its tray
// gets the program's icon, the window closes into it and comes back from it.
// Once no tray is left, a close ends the program instead of hiding the
// window with nothing to bring it back.
TEST_F(MarlpineQtAccountTest, ATrayThatAppearsAfterTheWindowGetsItsIcon)
{
    // An account on the local server: the start-up asks nothing.
    QList<QPair<QByteArray, QByteArray>> settings = {{"username", "alice"},
                                                     {"password", "s3cret"},
                                                     {"server_port", QByteArray::number(m_port)},
                                                     {"use_upnp", "no"},
                                                     {"use_natpmp", "no"}};
    settings += e2e::OwnListeningPorts();
    ASSERT_NO_FATAL_FAILURE(e2e::SeedProgramData(m_root.filePath("data"), settings));
    e2e::ControlledProgram client;
    ASSERT_TRUE(client.Start(MARLPINE_QT_BINARY, m_environment));
    ASSERT_FALSE(client.WaitShown("MainWindow").isNull()) << client.Transcript();
    ShowLoginCommands(client);
    ASSERT_TRUE(client.AskUntil({"toolbar"}, Shows("Disconnect")));
    EXPECT_EQ(client.Result({"tray"}), "no");
    // The icon is a small window of its own while it sits in a tray.
    const auto shows = [](const char* name) {
        return [name](const QString& open) { return open.split(',').contains(name); };
    };
    const auto lacks = [](const char* name) {
        return [name](const QString& open) { return !open.split(',').contains(name); };
    };
    EXPECT_TRUE(lacks("QSystemTrayIconSys")(client.Result({"windows"})));
    const QStringList trayChoice = {"enabled", "MainWindow", "minimizeToTrayOnCloseCheckBox"};
    EXPECT_EQ(client.Result(trayChoice), "no");

    TrayHost tray;
    ASSERT_TRUE(tray.Start(m_display.Name()));
    ASSERT_TRUE(client.AskUntil({"windows"}, shows("QSystemTrayIconSys"))) << client.Transcript();
    // The options page lets the user choose the close into it from now on.
    EXPECT_EQ(client.Result(trayChoice), "yes");

    // Closed into the tray, and back through the icon's menu.
    client.Result({"close", "MainWindow"});
    ASSERT_TRUE(client.AskUntil({"windows"}, lacks("MainWindow")));
    EXPECT_TRUE(client.IsRunning());
    const QStringList entries = client.Result({"traymenu"}).split('|');
    ASSERT_EQ(entries.size(), 2);
    client.Result({"traymenu", entries[0]});
    ASSERT_TRUE(client.AskUntil({"windows"}, shows("MainWindow")));

    // The panel goes: closing now ends the program through its normal
    // shut-down.
    tray.Stop();
    ASSERT_TRUE(client.AskUntil({"tray"}, [](const QString& answer) { return answer == "no"; }));
    client.Result({"close", "MainWindow"});
    EXPECT_TRUE(client.WaitForExit()) << client.Transcript();
    EXPECT_EQ(client.Transcript().find("Timers cannot have negative intervals"), std::string::npos)
        << client.Transcript();
}
#endif

} // namespace
