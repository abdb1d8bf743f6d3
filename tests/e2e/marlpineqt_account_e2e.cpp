// MarlpineQt as a new user meets it, on a private X display and against the
// local central server: the first-run log-in, the connection commands of the
// tool bar, a refused password, and a server that goes away and comes back.
//
// The program is driven through its control channel (MARLPINE_TEST_CONTROL):
// it reports each window it shows, and answers questions about its widgets.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "qttestsupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kDeadlineMs = 90000;

// An X server of our own on a free display.
class PrivateDisplay {
public:
    bool Start()
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(MARLPINE_XVFB),
                        {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains('\n') && clock.elapsed() < 30000 && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(1000);
            out.append(m_process.readAllStandardOutput());
        }
        bool ok = false;
        m_display = out.trimmed().toInt(&ok);
        return ok;
    }
    ~PrivateDisplay()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
        }
    }
    QString Name() const { return QStringLiteral(":%1").arg(m_display); }

private:
    QProcess m_process;
    int m_display = -1;
};

// The real program with its control channel.
class Client {
public:
    void Start(const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_errors.append(m_process.readAllStandardError()); });
        m_process.start(QStringLiteral(MARLPINE_QT_BINARY), QStringList());
        ASSERT_TRUE(m_process.waitForStarted(30000));
    }
    ~Client()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // The reply to one command ("ok\t..." or "error\t...").
    QString Ask(const QStringList& command)
    {
        m_process.write((command.join('\t') + '\n').toUtf8());
        const QString reply = NextLine([](const QString& line) {
            return line.startsWith(QLatin1String("ok\t")) || line.startsWith(QLatin1String("error\t"));
        });
        return reply;
    }
    // The result of a command that must succeed.
    QString Result(const QStringList& command)
    {
        const QString reply = Ask(command);
        EXPECT_TRUE(reply.startsWith(QLatin1String("ok\t")))
            << command.join(' ').toStdString() << " -> " << reply.toStdString();
        return reply.mid(3);
    }
    // Waits for the window to be shown (an event already seen counts); its
    // title, or an empty text when it did not come.
    QString WaitShown(const QString& name)
    {
        const QString prefix = QStringLiteral("shown\t") + name + QLatin1Char('\t');
        for (int i = 0; i < m_events.size(); ++i) {
            if (m_events.at(i).startsWith(prefix))
                return m_events.takeAt(i).mid(prefix.size());
        }
        const QString line = NextLine([&](const QString& l) { return l.startsWith(prefix); });
        return line.mid(prefix.size());
    }
    // Asks until the answer satisfies the condition.
    bool AskUntil(const QStringList& command, const std::function<bool(const QString&)>& condition)
    {
        QElapsedTimer clock;
        clock.start();
        QString last;
        while (clock.elapsed() < kDeadlineMs && m_process.state() == QProcess::Running) {
            last = Result(command);
            if (condition(last))
                return true;
            // Lets the program move on before the next question.
            m_process.waitForReadyRead(50);
            Drain();
        }
        ADD_FAILURE() << command.join(' ').toStdString() << " last answered " << last.toStdString();
        return false;
    }
    QProcess& Process() { return m_process; }
    QByteArray Errors() const { return m_errors; }

private:
    void Drain()
    {
        while (m_process.canReadLine())
            m_events.append(QString::fromUtf8(m_process.readLine()).chopped(1));
    }
    // The next line that satisfies the condition; the others are kept as
    // events.
    QString NextLine(const std::function<bool(const QString&)>& wanted)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kDeadlineMs) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).chopped(1);
                if (wanted(line))
                    return line;
                m_events.append(line);
            }
            if (m_process.state() != QProcess::Running)
                break;
            m_process.waitForReadyRead(1000);
        }
        return QString();
    }

    QProcess m_process;
    QStringList m_events;
    QByteArray m_errors;
};

class MarlpineQtAccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"home", "data", "config", "cache", "runtime"})
            ASSERT_TRUE(QDir().mkpath(m_root.filePath(folder)));
        ASSERT_TRUE(QFile::setPermissions(m_root.filePath("runtime"),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        ASSERT_TRUE(m_display.Start());
        m_port = m_server.Start(0);
        ASSERT_NE(m_port, 0);

        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert("HOME", m_root.filePath("home"));
        m_environment.insert("XDG_DATA_HOME", m_root.filePath("data"));
        m_environment.insert("XDG_CONFIG_HOME", m_root.filePath("config"));
        m_environment.insert("XDG_CACHE_HOME", m_root.filePath("cache"));
        m_environment.insert("XDG_RUNTIME_DIR", m_root.filePath("runtime"));
        m_environment.insert("DISPLAY", m_display.Name());
        m_environment.insert("QT_QPA_PLATFORM", "xcb");
        m_environment.remove("WAYLAND_DISPLAY");
        m_environment.insert("MARLPINE_SERVER_HOST", "127.0.0.1");
        m_environment.insert("MARLPINE_WEB_HOST", "127.0.0.1:9");
        m_environment.insert("MARLPINE_NO_PORT_MAPPING", "1");
        m_environment.insert("MARLPINE_TEST_CONTROL", "stdio");
        // In a sanitised build the client's leak report excuses only the
        // libraries of Qt and of the X display.
        const QString suppressions = m_root.filePath("lsan.supp");
        QFile file(suppressions);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("leak:libQt5Core.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\nleak:libQt5Network.so\n"
                   "leak:libQt5XcbQpa.so\nleak:libxcb\nleak:libX11\nleak:libfontconfig.so\nleak:libdbus-1.so\n"
                   "leak:libglib-2.0.so\n");
        file.close();
        m_environment.insert("LSAN_OPTIONS", "suppressions=" + suppressions + ":print_suppressions=0");
    }

    // The login_options commands are on the tool bar while the Login page of
    // the options has the focus.
    void ShowLoginCommands(Client& client)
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
    PrivateDisplay m_display;
    qttest::LocalServerProcess m_server{QStringLiteral(MARLPINE_LOCALSERVER)};
    quint16 m_port = 0;
    QProcessEnvironment m_environment;
};

TEST_F(MarlpineQtAccountTest, FirstRunLogInConnectionCommandsRefusedPasswordAndReconnect)
{
    Client client;
    client.Start(m_environment);

    // An empty home: the program asks for an account over its main window.
    ASSERT_EQ(client.WaitShown("LoginAsDialog"), "Set Username/Password");
    EXPECT_EQ(client.Result({"title", "MainWindow"}), "MarlpineQt 2018.11.16");
    client.Result({"setting", "server_port", QString::number(m_port)});
    client.Result({"set", "LoginAsDialog", "usernameEdit", "alice"});
    client.Result({"set", "LoginAsDialog", "passwordEdit", "s3cret"});
    EXPECT_EQ(client.Result({"text", "LoginAsDialog", "passwordEdit"}), "(hidden)");
    client.Result({"click", "LoginAsDialog", "loginButton"});
    ASSERT_EQ(client.WaitShown("QMessageBox"), "Share a folder?");
    client.Result({"press", "QMessageBox", "No"});
    ASSERT_EQ(client.WaitShown("QMessageBox"), "In the future");
    client.Result({"press", "QMessageBox", "OK"});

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

    // The password is never written where others can read it.
    EXPECT_FALSE(client.Errors().contains("s3cret")) << client.Errors().toStdString();

    // A desktop session ending quits through the normal shut-down.
    client.Process().terminate();
    ASSERT_TRUE(client.Process().waitForFinished(60000));
    EXPECT_EQ(client.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.Process().exitCode(), 0) << client.Errors().toStdString();
}

} // namespace
