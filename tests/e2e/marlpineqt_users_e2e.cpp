// MarlpineQt's user windows against the local central server, with two Qt
// clients run headless by qt-peer-driver as the other users: adding a user
// to the list and following him online with his statistics and offline, his
// user info with description and picture, a gift of privileges, and one
// message to several users at once.
//
// The program is driven through its control channel (MARLPINE_TEST_CONTROL).
#include "drivertestsupport.h"

#include <QBuffer>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using e2e::Child;

QByteArray Hex(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QByteArray("-") : bytes.toHex();
}

QByteArray Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class MarlpineQtUsersTest : public e2e::DriverTest {
protected:
    void TearDown() override
    {
        if (!m_bobGone) {
            EXPECT_TRUE(m_bob.Quit()) << m_bob.Transcript();
        }
        EXPECT_TRUE(m_carol.Quit()) << m_carol.Transcript();
        if (m_programStarted) {
            m_program.Tell("invoke\tMainWindow\tonQuit");
            EXPECT_TRUE(m_program.Quit()) << m_program.Transcript();
        }
    }

    // The reply to one command; the result after "ok\t", or a failure.
    QString Ask(const QStringList& command, bool mustSucceed = true)
    {
        m_program.Tell(command.join(QLatin1Char('\t')).toUtf8());
        const QByteArray reply = m_program.WaitForLine(
            [](const QByteArray& line) { return line.startsWith("ok") || line.startsWith("error\t"); });
        if (mustSucceed) {
            EXPECT_TRUE(reply.startsWith("ok")) << command.join(' ').toStdString() << " -> " << reply.toStdString();
        }
        return QString::fromUtf8(reply.mid(3));
    }
    // Asks until the answer satisfies the condition.
    bool AskUntil(const QStringList& command, const std::function<bool(const QString&)>& condition)
    {
        QElapsedTimer clock;
        clock.start();
        QString last;
        while (clock.elapsed() < e2e::kStepMs * 3) {
            last = Ask(command);
            if (condition(last))
                return true;
            QThread::msleep(20);
        }
        ADD_FAILURE() << command.join(' ').toStdString() << " last answered " << last.toStdString();
        return false;
    }
    bool WindowShown(const QString& name)
    {
        return AskUntil({"windows"}, [&](const QString& list) { return list.split(',').contains(name); });
    }
    static std::function<bool(const QString&)> Contains(const QString& text)
    {
        return [text](const QString& answer) { return answer.contains(text); };
    }
    void StartDriver(Child& driver, const char* user)
    {
        ASSERT_TRUE(driver.Start(MARLPINE_QT_PEER_DRIVER,
                                 {QString::fromLatin1(user), QStringLiteral("pw"), QString::number(m_serverPort)},
                                 m_environment));
        ASSERT_TRUE(driver.WaitForExact("connected")) << driver.Transcript();
    }

    // The program's first run: the account, then no shared folder.
    void StartProgram()
    {
        ASSERT_NO_FATAL_FAILURE(e2e::SeedProgramData(m_root.filePath("data"), e2e::OwnListeningPorts()));
        QProcessEnvironment environment = m_environment;
        environment.insert("MARLPINE_TEST_CONTROL", "stdio");
        ASSERT_TRUE(m_program.Start(MARLPINE_QT_BINARY, {}, environment));
        m_programStarted = true;
        ASSERT_TRUE(WindowShown("LoginAsDialog"));
        Ask({"setting", "server_port", QString::number(m_serverPort)});
        Ask({"set", "LoginAsDialog", "usernameEdit", "alice"});
        Ask({"set", "LoginAsDialog", "passwordEdit", "alicepw"});
        Ask({"click", "LoginAsDialog", "loginButton"});
        // The share question, then the note on sharing later, one after the
        // other.
        const char* const answers[][2] = {{"Share a folder?", "No"}, {"In the future", "OK"}};
        for (const auto& answer : answers) {
            QElapsedTimer clock;
            clock.start();
            while (Ask({"title", "QMessageBox"}, false) != QLatin1String(answer[0]) && clock.elapsed() < e2e::kStepMs)
                QThread::msleep(20);
            Ask({"press", "QMessageBox", answer[1]});
        }
        Ask({"tab", "MainWindow", "tabControl", "tab_2"});
    }

    // A user added through the user list's Add User dialog.
    void AddUser(const QString& user)
    {
        Ask({"tab", "MainWindow", "userListTabs", "userListPage"});
        Ask({"focus", "MainWindow", "userListTree"});
        ASSERT_TRUE(AskUntil({"toolbar"}, [](const QString& bar) { return bar.split(',').contains("Add User"); }));
        Ask({"action", "Add User"});
        ASSERT_TRUE(WindowShown("AddUserDialog"));
        Ask({"set", "AddUserDialog", "userNameEdit", user});
        Ask({"click", "AddUserDialog", "addUserButton"});
        ASSERT_TRUE(AskUntil({"text", "AddUserDialog", "statusEdit"}, Contains("User added to list.")));
        Ask({"invoke", "AddUserDialog", "close"});
        AskUntil({"windows"}, [](const QString& list) { return !list.split(',').contains("AddUserDialog"); });
    }

    Child m_program{"MarlpineQt"};
    bool m_programStarted = false;
    Child m_bob{"qt-peer-driver bob"};
    bool m_bobGone = false;
    Child m_carol{"qt-peer-driver carol"};
};

TEST_F(MarlpineQtUsersTest, ListInfoGiftAndOneMessageToSeveralUsers)
{
    // bob publishes a description and a picture.
    ASSERT_NO_FATAL_FAILURE(StartDriver(m_bob, "bob"));
    ASSERT_NO_FATAL_FAILURE(StartDriver(m_carol, "carol"));
    const QByteArray picture = Png(1200, 300);
    m_bob.Tell("my-info " + Hex("Plays the oboe & <b>likes</b> jazz") + " " + Hex(picture) + " 3");
    ASSERT_TRUE(m_bob.WaitForExact("my-info set")) << m_bob.Transcript();

    ASSERT_NO_FATAL_FAILURE(StartProgram());

    // bob joins the list, online with the statistics the server keeps for
    // him (no files shared, the network's starting speed of 50 K/s).
    ASSERT_NO_FATAL_FAILURE(AddUser("bob"));
    ASSERT_TRUE(AskUntil({"userrows", "MainWindow", "userListTree"}, Contains("bob||50.0|| (online)")));
    ASSERT_NO_FATAL_FAILURE(AddUser("carol"));
    ASSERT_TRUE(AskUntil({"userrows", "MainWindow", "userListTree"},
                         [](const QString& rows) { return rows == "bob||50.0|| (online);carol||50.0|| (online)"; }));

    // His user info: the description as he wrote it, the picture scaled to
    // fit.
    Ask({"invoke", "UserListForm", "OpenUserInfo", "bob"});
    ASSERT_TRUE(AskUntil({"document", "MainWindow", "infoText"}, Contains("Plays the oboe")));
    const QString document = Ask({"document", "MainWindow", "infoText"});
    EXPECT_TRUE(document.contains("Plays the oboe & <b>likes</b> jazz")) << document.toStdString();
    EXPECT_TRUE(document.endsWith("\tUserImage 800x200")) << document.toStdString();
    EXPECT_EQ(Ask({"text", "MainWindow", "uploadSlotsEdit"}), "3");
    EXPECT_TRUE(m_bob.Shows("user-info-answered alice")) << m_bob.Transcript();

    // A gift of privileges reaches the server as given.
    Ask({"invoke", "UserContextMenu", "OpenGiftPrivileges", "bob"});
    ASSERT_TRUE(WindowShown("GiftPrivilegesDialog"));
    EXPECT_EQ(Ask({"title", "GiftPrivilegesDialog"}), "Gift Privileges to bob");
    Ask({"set", "GiftPrivilegesDialog", "daysEdit", "0007"});
    Ask({"click", "GiftPrivilegesDialog", "giftButton"});
    AskUntil({"windows"}, [](const QString& list) { return !list.split(',').contains("GiftPrivilegesDialog"); });
    // The server credits bob with exactly seven days.
    QElapsedTimer clock;
    clock.start();
    qint64 seconds = 0;
    while (clock.elapsed() < e2e::kStepMs && seconds == 0) {
        m_bob.Tell("setting privileges_time_left");
        const QByteArray line = m_bob.WaitForPrefix("setting privileges_time_left");
        seconds = line.mid(line.lastIndexOf(' ') + 1).toLongLong();
    }
    EXPECT_GT(seconds, 7 * 86400 - 600);
    EXPECT_LE(seconds, 7 * 86400);

    // One message to every user on the list: each receives it, as one line.
    Ask({"tab", "MainWindow", "userListTabs", "userListPage"});
    Ask({"focus", "MainWindow", "userListTree"});
    ASSERT_TRUE(AskUntil({"toolbar"}, [](const QString& bar) { return bar.split(',').contains("Message Users"); }));
    Ask({"action", "Message Users"});
    ASSERT_TRUE(WindowShown("MessageUsersDialog"));
    Ask({"type", "MessageUsersDialog", "messageEdit", "  Rehearsal moved\\nto Friday  "});
    Ask({"click", "MessageUsersDialog", "sendMessageButton"});
    const QByteArray sent = "pm alice " + Hex("Rehearsal moved to Friday") + " 1";
    EXPECT_TRUE(m_bob.WaitForExact(sent)) << m_bob.Transcript();
    EXPECT_TRUE(m_carol.WaitForExact(sent)) << m_carol.Transcript();

    // bob leaves: his row turns offline and goes below carol's.
    m_bobGone = true;
    EXPECT_TRUE(m_bob.Quit()) << m_bob.Transcript();
    ASSERT_TRUE(AskUntil({"userrows", "MainWindow", "userListTree"},
                         [](const QString& rows) { return rows == "carol||50.0|| (online);bob||50.0|| (offline)"; }));
}

} // namespace
