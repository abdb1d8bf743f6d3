// The two clients talking to each other through the local central server:
// the Qt client's peer messenger and the classic client's peer proxy, each in
// a driver program of its own (the clients share no code and cannot live in
// one process), exchange peer messages over a direct messaging connection
// and over one the server relays, byte for byte.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kStepMs = 20000;

QByteArray U32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray U64(quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 8);
}

QByteArray Str(const QByteArray& text)
{
    return U32(quint32(text.size())) + text;
}

// A loopback port on which nothing listens.
quint16 ClosedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 9;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// One child program whose stdout is read line by line.
class Child {
public:
    explicit Child(const char* name) : m_name(name) {}
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool Start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(program, arguments);
        m_started = m_process.waitForStarted(kStepMs);
        return m_started;
    }

    void Tell(const QByteArray& line)
    {
        // Written whole before anything else waits: a wait on another
        // program would not move the rest of a long line.
        m_process.write(line + "\n");
        while (m_process.bytesToWrite() > 0 && m_process.waitForBytesWritten(kStepMs)) {
        }
    }

    // Waits for a line, among those not yet taken by an earlier wait, that
    // satisfies the condition, and takes it and those before it; the line,
    // or a null array when none came in time or the program ended.
    QByteArray WaitForLine(const std::function<bool(const QByteArray&)>& wanted)
    {
        return Find(wanted, m_next, true);
    }
    QByteArray WaitForPrefix(const QByteArray& prefix)
    {
        return WaitForLine([&](const QByteArray& line) { return line.startsWith(prefix); });
    }
    bool WaitForExact(const QByteArray& text)
    {
        return !WaitForLine([&](const QByteArray& line) { return line == text; }).isNull();
    }
    // Whether a line, read before or arriving in time, contains the text;
    // takes nothing.
    bool Shows(const QByteArray& text)
    {
        return !Find([&](const QByteArray& line) { return line.contains(text); }, 0, false).isNull();
    }

    // Asks the program to quit; true when it ended normally with code 0.
    bool Quit()
    {
        if (!m_started)
            return true;
        Tell("quit");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kStepMs))
            return false;
        for (const QByteArray& line : m_process.readAllStandardOutput().split('\n'))
            m_lines.append(line);
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    // Everything read and the error output, for failure messages.
    std::string Transcript()
    {
        while (m_process.canReadLine())
            m_lines.append(m_process.readLine().trimmed());
        QByteArray text = m_name + " stdout:\n";
        for (const QByteArray& line : m_lines)
            text += "  " + line + "\n";
        text += m_name + " stderr:\n" + m_process.readAllStandardError();
        return text.toStdString();
    }

private:
    QByteArray Find(const std::function<bool(const QByteArray&)>& wanted, int from, bool take)
    {
        QElapsedTimer timer;
        timer.start();
        for (int i = from;;) {
            while (m_process.canReadLine())
                m_lines.append(m_process.readLine().trimmed());
            for (; i < m_lines.size(); ++i) {
                if (wanted(m_lines[i])) {
                    if (take)
                        m_next = i + 1;
                    return m_lines[i];
                }
            }
            if (m_process.state() == QProcess::NotRunning || timer.elapsed() > kStepMs)
                return QByteArray();
            m_process.waitForReadyRead(50);
        }
    }

    QByteArray m_name;
    int m_next = 0;
    bool m_started = false;
    QProcess m_process;
    QList<QByteArray> m_lines;
};

class InteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"home", "data", "config", "cache"})
            ASSERT_TRUE(QDir().mkpath(m_root.filePath(folder)));
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert("HOME", m_root.filePath("home"));
        m_environment.insert("XDG_DATA_HOME", m_root.filePath("data"));
        m_environment.insert("XDG_CONFIG_HOME", m_root.filePath("config"));
        m_environment.insert("XDG_CACHE_HOME", m_root.filePath("cache"));
        m_environment.insert("QT_QPA_PLATFORM", "offscreen");
        m_environment.insert("MARLPINE_SERVER_HOST", "127.0.0.1");
        m_environment.insert("MARLPINE_WEB_HOST", "127.0.0.1:9");
        m_environment.insert("MARLPINE_NO_PORT_MAPPING", "1");
        // In a sanitised build the drivers' leak report excuses only Qt's
        // own libraries, as the test executables do.
        const QString suppressions = m_root.filePath("lsan.supp");
        QFile file(suppressions);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("leak:libQt5Core.so\nleak:libQt5Network.so\n");
        file.close();
        m_environment.insert("LSAN_OPTIONS", "suppressions=" + suppressions + ":print_suppressions=0");

        ASSERT_TRUE(m_server.Start(MARLPINE_LOCALSERVER, {"--port", "0"}, m_environment));
        const QByteArray listening = m_server.WaitForPrefix("listening 127.0.0.1:");
        ASSERT_FALSE(listening.isNull()) << m_server.Transcript();
        m_serverPort = listening.mid(int(qstrlen("listening 127.0.0.1:"))).toUShort();
        ASSERT_NE(m_serverPort, 0);
        ASSERT_TRUE(m_server.WaitForExact("ready")) << m_server.Transcript();
        m_environment.insert("MARLPINE_SERVER_PORT", QString::number(m_serverPort));

        // "alice" on the Qt client, "bob" on the classic one (reporting the
        // codes the tests send).
        ASSERT_TRUE(m_qt.Start(MARLPINE_QT_PEER_DRIVER, {"alice", "alicepw", QString::number(m_serverPort)},
                               m_environment));
        ASSERT_TRUE(m_classic.Start(MARLPINE_CLASSIC_PEER_DRIVER, {"bob", "bobpw", "44", "46", "60"}, m_environment));
        const QByteArray qtPorts = m_qt.WaitForPrefix("listening ");
        ASSERT_FALSE(qtPorts.isNull()) << m_qt.Transcript();
        ASSERT_NE(qtPorts.split(' ').value(1).toUShort(), 0) << m_qt.Transcript();
        ASSERT_TRUE(m_qt.WaitForExact("connected")) << m_qt.Transcript();
        ASSERT_TRUE(m_classic.WaitForExact("connected")) << m_classic.Transcript();
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_qt.Quit()) << m_qt.Transcript();
        EXPECT_TRUE(m_classic.Quit()) << m_classic.Transcript();
    }

    // Waits until the server hands out that port for the user, asked
    // through the classic client; announcements of another connection may
    // still be on their way.
    void AwaitAnnouncedPort(const QByteArray& user, quint16 port)
    {
        QElapsedTimer timer;
        timer.start();
        const QByteArray expected = "address " + user + " " + QByteArray::number(port);
        for (;;) {
            m_classic.Tell("address " + user);
            const QByteArray answer = m_classic.WaitForPrefix("address " + user + " ");
            if (answer == expected)
                return;
            ASSERT_FALSE(answer.isNull()) << m_classic.Transcript();
            ASSERT_LT(timer.elapsed(), kStepMs) << "last answer: " << answer.toStdString();
        }
    }

    // The Qt client sends; the classic one reports the body byte for byte.
    void QtToClassic(int code, const QByteArray& body)
    {
        SCOPED_TRACE("code " + std::to_string(code));
        m_qt.Tell("send bob " + QByteArray::number(code) + " " + body.toHex());
        EXPECT_TRUE(m_classic.WaitForExact("peer-message alice " + QByteArray::number(code) + " " + body.toHex()))
            << m_classic.Transcript() << m_qt.Transcript();
    }

    // The classic client sends; the Qt one reports the fields it read,
    // written again as a body.
    void ClassicToQt(int code, const QByteArray& body)
    {
        SCOPED_TRACE("code " + std::to_string(code));
        m_classic.Tell("send alice " + QByteArray::number(code) + " " + body.toHex());
        EXPECT_TRUE(m_qt.WaitForExact("peer-message bob " + QByteArray::number(code) + " " + body.toHex()))
            << m_qt.Transcript() << m_classic.Transcript();
        EXPECT_FALSE(m_classic.WaitForPrefix("sent ").endsWith("failed")) << m_classic.Transcript();
    }

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    Child m_server{"marlpine-localserver"};
    Child m_qt{"qt-peer-driver"};
    Child m_classic{"classic-peer-driver"};
    quint16 m_serverPort = 0;
};

// Strings the Qt client reads up to a NUL byte; every other byte value,
// also what is no valid UTF-8, must travel untouched.
const QByteArray kFileName = QByteArray("music\\jazz\\") + "\x01\x7f\x80\xc3\xa9\xfe\xff" + " take 2.flac";

TEST_F(InteropTest, DirectMessagingConnectionCarriesExactBytesBothWays)
{
    // To the classic client, which hands over every body raw: NUL bytes,
    // an empty string and a long body too.
    const struct {
        int code;
        QByteArray body;
    } toClassic[] = {
        {46, Str(kFileName)},
        {44, Str(QByteArray("a\0b", 3)) + U32(0xfffffffe)},
        {60, Str(QByteArray()) + U64(0x0102030405060708ull)},
        {46, Str(QByteArray(70000, '\xa5'))},
    };
    for (const auto& message : toClassic)
        QtToClassic(message.code, message.body);
    EXPECT_TRUE(m_qt.Shows("Direct connection of type P to user bob successful")) << m_qt.Transcript();

    // And back.
    ClassicToQt(46, Str(kFileName));
    ClassicToQt(44, Str(kFileName) + U32(7));
    ClassicToQt(60, Str(kFileName) + U64(0x7fffffff00000001ull));
}

TEST_F(InteropTest, RelayedConnectionOpenedByTheClassicClientCarriesMessagesBothWays)
{
    // Bob's announced port refuses connections: alice's direct attempt
    // fails, and bob answers the request the server relays by connecting
    // to her.
    const quint16 closed = ClosedPort();
    m_classic.Tell("announce-port " + QByteArray::number(closed));
    AwaitAnnouncedPort("bob", closed);

    QtToClassic(46, Str(kFileName));
    EXPECT_TRUE(m_qt.Shows("Direct connection of type P to user bob failed")) << m_qt.Transcript();
    EXPECT_TRUE(m_qt.Shows("Found req, accepted indirect connection to user bob, connection type P"))
        << m_qt.Transcript();

    // The reply goes back on that connection.
    ClassicToQt(44, Str(kFileName) + U32(3));
    QtToClassic(60, Str(kFileName) + U64(123456789));
}

TEST_F(InteropTest, RelayedConnectionOpenedByTheQtClientCarriesMessagesBothWays)
{
    // Alice's announced ports refuse connections: bob's direct attempt
    // fails, and alice answers the request the server relays by connecting
    // to him.
    const quint16 closed = ClosedPort();
    m_qt.Tell("announce-port " + QByteArray::number(closed) + " 0");
    AwaitAnnouncedPort("alice", closed);

    ClassicToQt(46, Str(kFileName));
    EXPECT_TRUE(m_qt.Shows("Indirect peer connection requested from user bob")) << m_qt.Transcript();
    EXPECT_TRUE(m_qt.Shows("Response connection to indirect request from bob, type P opened")) << m_qt.Transcript();

    QtToClassic(44, Str(kFileName) + U32(0x01020304));
    ClassicToQt(60, Str(kFileName) + U64(42));
}

} // namespace
