// MarlpineQt's chat windows against the local central server and a headless
// Qt client (qt-peer-driver): both in a room joined from the room list, lines
// both ways with the chosen time stamps, the room's user list following joins
// and leaves, a wall entry, a private chat both ways in both sides' logs, and
// the log viewers of the chat and of the room's long log.
//
// The program is steered through its control channel (MARLPINE_TEST_CONTROL).
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <functional>

namespace {

using e2e::Child;
using e2e::Contains;
using e2e::DriverTest;

QByteArray HexText(const QString& text)
{
    return text.toUtf8().toHex();
}

std::function<bool(const QString&)> Lists(const QStringList& names)
{
    return [names](const QString& answer) {
        QStringList shown = answer.split(',', Qt::SkipEmptyParts);
        shown.sort();
        return shown == names;
    };
}

// The program's log file of the conversation with the user, as lines.
QStringList LogLines(const QString& dataFolder, const QString& user)
{
    QDirIterator it(dataFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith("/Marlpine Chat Logs/Users/" + user + ".log")) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        }
    }
    return {};
}

const QString kStamp = QStringLiteral("\\[[A-Z][a-z]{2} \\d{1,2} \\d{1,2}:\\d{2}:\\d{2} (am|pm)\\]");

bool HasLine(const QStringList& lines, const QString& pattern)
{
    const QRegularExpression expression(QStringLiteral("^") + pattern + QStringLiteral("$"));
    for (const QString& line : lines) {
        if (expression.match(line).hasMatch())
            return true;
    }
    return false;
}

class MarlpineQtChatTest : public DriverTest {};

TEST_F(MarlpineQtChatTest, RoomWallPrivateChatAndLogs)
{
    Child bob("qt-peer-driver bob");
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(bob, "bob"));
    bob.Tell("join lobby");
    ASSERT_FALSE(bob.WaitForPrefix("room-user-joined lobby bob").isNull()) << bob.Transcript();

    ASSERT_NO_FATAL_FAILURE(e2e::SeedProgramData(m_root.filePath("data"), e2e::OwnListeningPorts()));
    // Some weeks of the room's talk in its log already: 5 MiB.
    {
        const QString rooms = m_root.filePath("data") + "/MarlpineQt/MarlpineQt/Marlpine Chat Logs/Rooms";
        ASSERT_TRUE(QDir().mkpath(rooms));
        QFile log(rooms + "/lobby.log");
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        QByteArray lines = "[Dec 3 4:05:09 pm][bob] aardvarks at dawn\n";
        while (lines.size() < (5 << 20))
            lines += "[Dec 3 4:05:09 pm][bob] a fairly ordinary line of room chat\n";
        ASSERT_EQ(log.write(lines), lines.size());
    }
    e2e::ControlledProgram alice;
    ASSERT_TRUE(alice.Start(MARLPINE_QT_BINARY, m_environment));
    ASSERT_NO_FATAL_FAILURE(
        alice.FirstRunLogIn(m_serverPort, "alice", "alicepw", {{"chat_timestamps", "per_message_long"}}));

    // The room from the room list.
    alice.Result({"tab", "MainWindow", "tabControl", "roomsTab"});
    alice.Result({"focus", "MainWindow", "roomList"});
    ASSERT_TRUE(alice.AskUntil({"toolbar"}, Contains("Refresh Room List")));
    alice.Result({"action", "Refresh Room List"});
    ASSERT_TRUE(alice.AskUntil({"column", "MainWindow", "roomList", "0"}, Contains("lobby")));
    alice.Result({"open", "MainWindow", "roomList", "lobby"});
    ASSERT_FALSE(bob.WaitForPrefix("room-user-joined lobby alice").isNull()) << bob.Transcript();
    ASSERT_TRUE(alice.AskUntil({"column", "MainWindow", "RoomForm/userList", "2"}, Lists({"alice", "bob"})));

    // Lines both ways, with the long time stamps the setting chose.
    bob.Tell("say lobby " + HexText("hello <b>alice</b>"));
    ASSERT_TRUE(alice.AskUntil({"text", "MainWindow", "RoomForm/chatView"}, Contains("[bob] hello <b>alice</b>")));
    const QStringList roomLines = alice.Result({"text", "MainWindow", "RoomForm/chatView"}).split('\n');
    EXPECT_TRUE(HasLine(roomLines, kStamp + QStringLiteral("\\[bob\\] hello <b>alice</b>")))
        << roomLines.join('|').toStdString();
    // A line written with paragraph and line separators is one line of the
    // view.
    bob.Tell("say lobby " + HexText(QStringLiteral("one%1two%2three").arg(QChar(0x2029), QChar(0x2028))));
    ASSERT_TRUE(alice.AskUntil({"text", "MainWindow", "RoomForm/chatView"}, Contains("three")));
    EXPECT_TRUE(alice.Result({"document", "MainWindow", "RoomForm/chatView"}).contains("[bob] one two three"));
    alice.Result({"set", "MainWindow", "RoomForm/chatEdit", "hi bob"});
    alice.Result({"enter", "MainWindow", "RoomForm/chatEdit"});
    ASSERT_TRUE(bob.WaitForExact("room-chat lobby alice " + HexText("hi bob"))) << bob.Transcript();
    ASSERT_TRUE(alice.AskUntil({"text", "MainWindow", "RoomForm/chatView"}, Contains("[alice] hi bob")));

    // The user list follows a join and a leave.
    Child cid("qt-peer-driver cid");
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(cid, "cid"));
    cid.Tell("join lobby");
    ASSERT_TRUE(alice.AskUntil({"column", "MainWindow", "RoomForm/userList", "2"}, Lists({"alice", "bob", "cid"})));
    cid.Tell("leave lobby");
    ASSERT_TRUE(alice.AskUntil({"column", "MainWindow", "RoomForm/userList", "2"}, Lists({"alice", "bob"})));

    // The wall, opened from the room tab's tool bar, shows what bob posts.
    alice.Result({"focus", "MainWindow", "RoomForm/chatEdit"});
    ASSERT_TRUE(alice.AskUntil({"toolbar"}, Contains("Room Wall")));
    alice.Result({"action", "Room Wall"});
    bob.Tell("ticker lobby " + HexText("selling <i>apples</i>"));
    ASSERT_TRUE(
        alice.AskUntil({"text", "MainWindow", "RoomWallForm/wallView"}, Contains("selling <i>apples</i> -bob")));

    // A private chat both ways.
    bob.Tell("pm alice " + HexText("secret plans"));
    ASSERT_TRUE(alice.AskUntil({"text", "MainWindow", "ChatForm/chatView"}, Contains("[bob] secret plans")));
    alice.Result({"set", "MainWindow", "ChatForm/chatEdit", "count me in"});
    alice.Result({"enter", "MainWindow", "ChatForm/chatEdit"});
    ASSERT_FALSE(bob.WaitForPrefix("pm alice " + HexText("count me in")).isNull()) << bob.Transcript();
    ASSERT_TRUE(alice.AskUntil({"text", "MainWindow", "ChatForm/chatView"}, Contains("[alice] count me in")));

    // Both sides logged both lines in the log format.
    const QString data = m_root.filePath("data");
    const QStringList aliceLog = LogLines(data, "bob");
    EXPECT_TRUE(HasLine(aliceLog, kStamp + "\\[bob\\] secret plans")) << aliceLog.join('|').toStdString();
    EXPECT_TRUE(HasLine(aliceLog, kStamp + "\\[alice\\] count me in")) << aliceLog.join('|').toStdString();
    bob.Tell("chat-log alice");
    const QByteArray bobReport = bob.WaitForPrefix("chat-log alice ");
    const QStringList bobLog =
        QString::fromUtf8(QByteArray::fromHex(bobReport.mid(int(qstrlen("chat-log alice "))))).split('\n');
    EXPECT_TRUE(HasLine(bobLog, kStamp + "\\[bob\\] secret plans")) << bobLog.join('|').toStdString();
    EXPECT_TRUE(HasLine(bobLog, kStamp + "\\[alice\\] count me in")) << bobLog.join('|').toStdString();

    // The chat tab's log viewer shows the log and finds a word in it.
    alice.Result({"focus", "MainWindow", "ChatForm/chatEdit"});
    ASSERT_TRUE(alice.AskUntil({"toolbar"}, Contains("Chat Log")));
    alice.Result({"action", "Chat Log"});
    ASSERT_TRUE(alice.AskUntil({"text", "MainWindow", "ChatLogForm/logView"}, Contains("[bob] secret plans")));
    alice.Result({"set", "MainWindow", "ChatLogForm/searchEdit", "PLANS"});
    EXPECT_EQ(alice.Result({"text", "MainWindow", "ChatLogForm/logView"}).count("plans"), 1);
    ASSERT_TRUE(alice.AskUntil({"found", "MainWindow", "ChatLogForm/logView"}, Contains("plans")));

    // The room's log viewer, from the room tab's tool bar beside the room
    // and its wall, shows the room's log of 5 MiB whole: the search finds
    // its first line.
    alice.Result({"tab", "MainWindow", "tabControl", "roomsTab"});
    alice.Result({"tab", "MainWindow", "roomTabs", "RoomForm"});
    alice.Result({"focus", "MainWindow", "RoomForm/chatEdit"});
    ASSERT_TRUE(alice.AskUntil({"toolbar"}, Contains("Chat Log")));
    alice.Result({"action", "Chat Log"});
    ASSERT_TRUE(alice.AskUntil({"tabs", "MainWindow", "roomTabs"},
                               [](const QString& tabs) { return tabs.split('|').size() == 3; }));
    alice.Result({"set", "MainWindow", "ChatLogForm/searchEdit", "Aardvarks"});
    ASSERT_TRUE(alice.AskUntil({"found", "MainWindow", "ChatLogForm/logView"}, Contains("aardvarks")));

    EXPECT_TRUE(cid.Quit()) << cid.Transcript();
    EXPECT_TRUE(bob.Quit()) << bob.Transcript();
    EXPECT_TRUE(alice.Terminate()) << alice.Transcript();
}

} // namespace
