// Shared pieces of the tests that steer peer driver programs through the
// local central server: body builders, a child program read line by line,
// and a fixture that starts the server in a private environment.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#pragma once

#include "tests/support/leaksuppressions.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace e2e {

constexpr int kStepMs = 20000;

inline QByteArray U32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

inline QByteArray U64(quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 8);
}

inline QByteArray Str(const QByteArray& text)
{
    return U32(quint32(text.size())) + text;
}

// A loopback port on which nothing listens.
inline quint16 ClosedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 9;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Two different loopback ports on which nothing listens, for a client's
// plain and obfuscated listening ports. Both probes stay open until both
// ports are known: a probe closed first could see its port handed out again.
inline std::pair<quint16, quint16> ClosedPortPair()
{
    QTcpServer first;
    QTcpServer second;
    if (!first.listen(QHostAddress::LocalHost, 0) || !second.listen(QHostAddress::LocalHost, 0))
        return {9, 10};
    return {first.serverPort(), second.serverPort()};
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
        while (m_process.bytesToWrite() > 0 && m_process.waitForBytesWritten(kStepMs)) {}
    }

    // Waits for a line, among those not yet taken by an earlier wait, that
    // satisfies the condition, and takes it and those before it; the line,
    // or a null array when none came in time or the program ended.
    QByteArray WaitForLine(const std::function<bool(const QByteArray&)>& wanted) { return Find(wanted, m_next, true); }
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
    // Whether a line read so far contains the text; waits for nothing.
    bool Showed(const QByteArray& text) const
    {
        for (const QByteArray& line : m_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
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

// A private HOME and XDG folders (the runtime one the owner's only) under
// root, and the environment for a real program started there: headless,
// every server on 127.0.0.1, no port mapping. In a sanitised build the
// program's leak report excuses only what the test executables' does, and
// extraSuppressions (suppression lines) besides.
inline void MakePrivateEnvironment(const QTemporaryDir& root, QProcessEnvironment* environment,
                                   const char* extraSuppressions = "")
{
    ASSERT_TRUE(root.isValid());
    for (const char* folder : {"home", "data", "config", "cache", "runtime"})
        ASSERT_TRUE(QDir().mkpath(root.filePath(folder)));
    ASSERT_TRUE(QFile::setPermissions(root.filePath("runtime"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    *environment = QProcessEnvironment::systemEnvironment();
    environment->insert("HOME", root.filePath("home"));
    environment->insert("XDG_DATA_HOME", root.filePath("data"));
    environment->insert("XDG_CONFIG_HOME", root.filePath("config"));
    environment->insert("XDG_CACHE_HOME", root.filePath("cache"));
    environment->insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    environment->insert("QT_QPA_PLATFORM", "offscreen");
    environment->insert("MARLPINE_SERVER_HOST", "127.0.0.1");
    environment->insert("MARLPINE_WEB_HOST", "127.0.0.1:9");
    environment->insert("MARLPINE_NO_PORT_MAPPING", "1");
    const QString suppressions = root.filePath("lsan.supp");
    QFile file(suppressions);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testsupport::kLeakSuppressions);
    file.write(extraSuppressions);
    file.close();
    environment->insert("LSAN_OPTIONS", "suppressions=" + suppressions + ":print_suppressions=0");
}

// Starts the local central server on a port of the system's choosing, with
// HOME and the XDG folders in a folder of this test only; the drivers a test
// starts get the same environment.
class DriverTest : public ::testing::Test {
protected:
    // Options of the local server beyond its port.
    virtual QStringList ServerOptions() const { return {}; }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakePrivateEnvironment(m_root, &m_environment));

        ASSERT_TRUE(m_server.Start(MARLPINE_LOCALSERVER, QStringList{"--port", "0"} + ServerOptions(), m_environment));
        const QByteArray listening = m_server.WaitForPrefix("listening 127.0.0.1:");
        ASSERT_FALSE(listening.isNull()) << m_server.Transcript();
        m_serverPort = listening.mid(int(qstrlen("listening 127.0.0.1:"))).toUShort();
        ASSERT_NE(m_serverPort, 0);
        ASSERT_TRUE(m_server.WaitForExact("ready")) << m_server.Transcript();
        m_environment.insert("MARLPINE_SERVER_PORT", QString::number(m_serverPort));
    }

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    Child m_server{"marlpine-localserver"};
    quint16 m_serverPort = 0;
};

} // namespace e2e
