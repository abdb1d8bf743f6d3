// MarlpineQt's user windows against the local central server, with two Qt
// clients run headless by qt-peer-driver as the other users: adding a user
// to the list and following him online with his statistics and offline, his
// user info with description and picture, a gift of privileges, and one
// message to several users at once.
//
// The program is driven through its control channel (MARLPINE_TEST_CONTROL).
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using e2e::Child;
using e2e::Contains;

QByteArray HexOf(const QByteArray& bytes)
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

    // The program's first run: the account, then no shared folder.
    void StartProgram()
    {
        ASSERT_NO_FATAL_FAILURE(e2e::SeedProgramData(m_root.filePath("data"), e2e::OwnListeningPorts()));
        ASSERT_TRUE(m_program.Start(MARLPINE_QT_BINARY, m_environment));
        m_programStarted = true;
        ASSERT_NO_FATAL_FAILURE(m_program.FirstRunLogIn(m_serverPort, "alice", "alicepw"));
        m_program.Result({"tab", "MainWindow", "tabControl", "tab_2"});
    }

    // A user added through the user list's Add User dialog.
    void AddUser(const QString& user)
    {
        m_program.Result({"tab", "MainWindow", "userListTabs", "userListPage"});
        m_program.Result({"focus", "MainWindow", "userListTree"});
        ASSERT_TRUE(
            m_program.AskUntil({"toolbar"}, [](const QString& bar) { return bar.split(',').contains("Add User"); }));
        m_program.Result({"action", "Add User"});
        ASSERT_EQ(m_program.WaitShown("AddUserDialog"), "Add User");
        m_program.Result({"set", "AddUserDialog", "userNameEdit", user});
        m_program.Result({"click", "AddUserDialog", "addUserButton"});
        ASSERT_TRUE(m_program.AskUntil({"text", "AddUserDialog", "statusEdit"}, Contains("User added to list.")));
        m_program.Result({"invoke", "AddUserDialog", "close"});
        m_program.AskUntil({"windows"}, [](const QString& list) { return !list.split(',').contains("AddUserDialog"); });
    }

    e2e::ControlledProgram m_program;
    bool m_programStarted = false;
    Child m_bob{"qt-peer-driver bob"};
    bool m_bobGone = false;
    Child m_carol{"qt-peer-driver carol"};
};

TEST_F(MarlpineQtUsersTest, ListInfoGiftAndOneMessageToSeveralUsers)
{
    // bob publishes a description and a picture.
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(m_bob, "bob"));
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(m_carol, "carol"));
    const QByteArray picture = Png(1200, 300);
    m_bob.Tell("my-info " + HexOf("Plays the oboe & <b>likes</b> jazz") + " " + HexOf(picture) + " 3");
    ASSERT_TRUE(m_bob.WaitForExact("my-info set")) << m_bob.Transcript();

    ASSERT_NO_FATAL_FAILURE(StartProgram());

    // bob joins the list, online with the statistics the server keeps for
    // him (no files shared, the network's starting speed of 50 K/s).
    ASSERT_NO_FATAL_FAILURE(AddUser("bob"));
    ASSERT_TRUE(m_program.AskUntil({"userrows", "MainWindow", "userListTree"}, Contains("bob||50.0|| (online)")));
    ASSERT_NO_FATAL_FAILURE(AddUser("carol"));
    ASSERT_TRUE(m_program.AskUntil({"userrows", "MainWindow", "userListTree"}, [](const QString& rows) {
        return rows == "bob||50.0|| (online);carol||50.0|| (online)";
    }));

    // His user info, from his row's menu: the description as he wrote it,
    // the picture scaled to fit.
    m_program.Result({"menu", "MainWindow", "userListTree", "bob", "Get User Info"});
    ASSERT_TRUE(m_program.AskUntil({"document", "MainWindow", "infoText"}, Contains("Plays the oboe")));
    const QString document = m_program.Result({"document", "MainWindow", "infoText"});
    EXPECT_TRUE(document.contains("Plays the oboe & <b>likes</b> jazz")) << document.toStdString();
    EXPECT_TRUE(document.endsWith("\tUserImage 800x200")) << document.toStdString();
    EXPECT_EQ(m_program.Result({"text", "MainWindow", "uploadSlotsEdit"}), "3");
    EXPECT_TRUE(m_bob.Shows("user-info-requested alice")) << m_bob.Transcript();
    EXPECT_FALSE(m_program.Showed("menu-missing")) << m_program.Transcript();

    // Privileges of her own, a gift from carol, let alice give some away:
    // the gift reaches the server as given.
    m_carol.Tell("gift alice 30");
    ASSERT_TRUE(m_carol.WaitForExact("gift alice 30")) << m_carol.Transcript();
    ASSERT_TRUE(m_program.AskUntil({"setting", "privileges_time_left"},
                                   [](const QString& seconds) { return seconds.toLongLong() > 0; }));
    m_program.Result({"tab", "MainWindow", "userListTabs", "userListPage"});
    m_program.Result({"menu", "MainWindow", "userListTree", "bob", "Gift Privileges"});
    EXPECT_EQ(m_program.WaitShown("GiftPrivilegesDialog"), "Gift Privileges to bob");
    m_program.Result({"set", "GiftPrivilegesDialog", "daysEdit", "0007"});
    m_program.Result({"click", "GiftPrivilegesDialog", "giftButton"});
    m_program.AskUntil({"windows"},
                       [](const QString& list) { return !list.split(',').contains("GiftPrivilegesDialog"); });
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
    m_program.Result({"tab", "MainWindow", "userListTabs", "userListPage"});
    m_program.Result({"focus", "MainWindow", "userListTree"});
    ASSERT_TRUE(
        m_program.AskUntil({"toolbar"}, [](const QString& bar) { return bar.split(',').contains("Message Users"); }));
    m_program.Result({"action", "Message Users"});
    ASSERT_FALSE(m_program.WaitShown("MessageUsersDialog").isNull()) << m_program.Transcript();
    m_program.Result({"type", "MessageUsersDialog", "messageEdit", "  Rehearsal moved\\nto Friday  "});
    m_program.Result({"click", "MessageUsersDialog", "sendMessageButton"});
    const QByteArray sent = "pm alice " + HexOf("Rehearsal moved to Friday") + " 1";
    EXPECT_TRUE(m_bob.WaitForExact(sent)) << m_bob.Transcript();
    EXPECT_TRUE(m_carol.WaitForExact(sent)) << m_carol.Transcript();

    // bob leaves: his row turns offline and goes below carol's.
    m_bobGone = true;
    EXPECT_TRUE(m_bob.Quit()) << m_bob.Transcript();
    ASSERT_TRUE(m_program.AskUntil({"userrows", "MainWindow", "userListTree"}, [](const QString& rows) {
        return rows == "carol||50.0|| (online);bob||50.0|| (offline)";
    }));
}

} // namespace
