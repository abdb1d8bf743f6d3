// MarlpineQt's chat windows against the local central server and a headless
// Qt client (qt-peer-driver): both in a room joined from the room list, lines
// both ways with the chosen time stamps, the room's user list following joins
// and leaves, a wall entry, a private chat both ways in both sides' logs, and
// the log viewer.
//
// The program is steered through its control channel (MARLPINE_TEST_CONTROL).
#include "drivertestsupport.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <functional>

namespace {

using e2e::Child;
using e2e::DriverTest;

constexpr int kDeadlineMs = 60000;

QByteArray Hex(const QString& text)
{
    return text.toUtf8().toHex();
}

// The program and its control channel.
class Program {
public:
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    bool Start(const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_errors.append(m_process.readAllStandardError()); });
        m_process.start(QStringLiteral(MARLPINE_QT_BINARY), QStringList());
        return m_process.waitForStarted(30000);
    }
    QString Ask(const QStringList& command)
    {
        m_process.write((command.join('\t') + '\n').toUtf8());
        return NextLine([](const QString& line) {
            return line.startsWith(QLatin1String("ok\t")) || line.startsWith(QLatin1String("error\t"));
        });
    }
    QString Result(const QStringList& command)
    {
        const QString reply = Ask(command);
        EXPECT_TRUE(reply.startsWith(QLatin1String("ok\t")))
            << command.join(' ').toStdString() << " -> " << reply.toStdString();
        return reply.mid(3);
    }
    QString WaitShown(const QString& name)
    {
        const QString prefix = QStringLiteral("shown\t") + name + QLatin1Char('\t');
        for (int i = 0; i < m_events.size(); ++i) {
            if (m_events.at(i).startsWith(prefix))
                return m_events.takeAt(i).mid(prefix.size());
        }
        return NextLine([&](const QString& l) { return l.startsWith(prefix); }).mid(prefix.size());
    }
    bool AskUntil(const QStringList& command, const std::function<bool(const QString&)>& condition)
    {
        QElapsedTimer clock;
        clock.start();
        QString last;
        while (clock.elapsed() < kDeadlineMs && m_process.state() == QProcess::Running) {
            // The widget asked about may not exist yet.
            last = Ask(command);
            if (last.startsWith(QLatin1String("ok\t")) && condition(last.mid(3)))
                return true;
            m_process.waitForReadyRead(50);
        }
        ADD_FAILURE() << command.join(' ').toStdString() << " last answered " << last.toStdString();
        return false;
    }
    QProcess& Process() { return m_process; }
    QByteArray Errors() const { return m_errors; }

private:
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

std::function<bool(const QString&)> Contains(const QString& text)
{
    return [text](const QString& answer) { return answer.contains(text); };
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
    ASSERT_TRUE(bob.Start(MARLPINE_QT_PEER_DRIVER, {"bob", "bobpw", QString::number(m_serverPort)}, m_environment));
    ASSERT_TRUE(bob.WaitForExact("connected")) << bob.Transcript();
    bob.Tell("join lobby");
    ASSERT_FALSE(bob.WaitForPrefix("room-user-joined lobby bob").isNull()) << bob.Transcript();

    Program alice;
    ASSERT_NO_FATAL_FAILURE(e2e::SeedProgramData(m_root.filePath("data"), e2e::OwnListeningPorts()));
    QProcessEnvironment environment = m_environment;
    environment.insert("MARLPINE_TEST_CONTROL", "stdio");
    ASSERT_TRUE(alice.Start(environment));
    ASSERT_EQ(alice.WaitShown("LoginAsDialog"), "Set Username/Password");
    alice.Result({"setting", "server_port", QString::number(m_serverPort)});
    alice.Result({"setting", "chat_timestamps", "per_message_long"});
    alice.Result({"set", "LoginAsDialog", "usernameEdit", "alice"});
    alice.Result({"set", "LoginAsDialog", "passwordEdit", "alicepw"});
    alice.Result({"click", "LoginAsDialog", "loginButton"});
    ASSERT_EQ(alice.WaitShown("QMessageBox"), "Share a folder?");
    alice.Result({"press", "QMessageBox", "No"});
    ASSERT_EQ(alice.WaitShown("QMessageBox"), "In the future");
    alice.Result({"press", "QMessageBox", "OK"});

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
    bob.Tell("say lobby " + Hex("hello <b>alice</b>"));
    ASSERT_TRUE(alice.AskUntil({"text", "MainWindow", "RoomForm/chatView"}, Contains("[bob] hello <b>alice</b>")));
    const QStringList roomLines = alice.Result({"text", "MainWindow", "RoomForm/chatView"}).split('\n');
    EXPECT_TRUE(HasLine(roomLines, kStamp + QStringLiteral("\\[bob\\] hello <b>alice</b>")))
        << roomLines.join('|').toStdString();
    alice.Result({"set", "MainWindow", "RoomForm/chatEdit", "hi bob"});
    alice.Result({"enter", "MainWindow", "RoomForm/chatEdit"});
    ASSERT_TRUE(bob.WaitForExact("room-chat lobby alice " + Hex("hi bob"))) << bob.Transcript();
    ASSERT_TRUE(alice.AskUntil({"text", "MainWindow", "RoomForm/chatView"}, Contains("[alice] hi bob")));

    // The user list follows a join and a leave.
    Child cid("qt-peer-driver cid");
    ASSERT_TRUE(cid.Start(MARLPINE_QT_PEER_DRIVER, {"cid", "cidpw", QString::number(m_serverPort)}, m_environment));
    ASSERT_TRUE(cid.WaitForExact("connected")) << cid.Transcript();
    cid.Tell("join lobby");
    ASSERT_TRUE(alice.AskUntil({"column", "MainWindow", "RoomForm/userList", "2"}, Lists({"alice", "bob", "cid"})));
    cid.Tell("leave lobby");
    ASSERT_TRUE(alice.AskUntil({"column", "MainWindow", "RoomForm/userList", "2"}, Lists({"alice", "bob"})));

    // The wall, opened from the room tab's tool bar, shows what bob posts.
    alice.Result({"focus", "MainWindow", "RoomForm/chatEdit"});
    ASSERT_TRUE(alice.AskUntil({"toolbar"}, Contains("Room Wall")));
    alice.Result({"action", "Room Wall"});
    bob.Tell("ticker lobby " + Hex("selling <i>apples</i>"));
    ASSERT_TRUE(
        alice.AskUntil({"text", "MainWindow", "RoomWallForm/wallView"}, Contains("selling <i>apples</i> -bob")));

    // A private chat both ways.
    bob.Tell("pm alice " + Hex("secret plans"));
    ASSERT_TRUE(alice.AskUntil({"text", "MainWindow", "ChatForm/chatView"}, Contains("[bob] secret plans")));
    alice.Result({"set", "MainWindow", "ChatForm/chatEdit", "count me in"});
    alice.Result({"enter", "MainWindow", "ChatForm/chatEdit"});
    ASSERT_FALSE(bob.WaitForPrefix("pm alice " + Hex("count me in")).isNull()) << bob.Transcript();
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

    EXPECT_TRUE(cid.Quit()) << cid.Transcript();
    EXPECT_TRUE(bob.Quit()) << bob.Transcript();
    alice.Process().terminate();
    ASSERT_TRUE(alice.Process().waitForFinished(60000));
    EXPECT_EQ(alice.Process().exitCode(), 0) << alice.Errors().toStdString();
}

} // namespace
