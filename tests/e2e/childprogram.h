// A program the tests or benchmarks start, steered through its standard
// input and read line by line from its standard output, the private folders
// it runs in, and the CPU time a process has used.
//
// Every wait is bounded in time, and says when its deadline passes
// (tests/support/waitdeadline.h).
#pragma once

#include "tests/support/waitdeadline.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <set>
#include <string>
#include <unistd.h>

namespace e2e {

constexpr int kStepMs = 20000;

// One child program whose stdout is read line by line.
class Child {
public:
    explicit Child(const char* name) : m_name(name) {}
    // A program still running is killed. One that crashed by itself (a
    // signal no one here sent), or wrote a sanitizer report to an error
    // output no failure message has shown, is a fault of the test's: in
    // the end-to-end tests, a failure no wait running out excuses.
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_endAsked = true;
            m_process.kill();
            m_process.waitForFinished(10000);
        }
        if (!m_started)
            return;
        const QByteArray unseen = m_process.readAllStandardError();
        if (testsupport::HoldsSanitizerReport(unseen.toStdString()))
            testsupport::ReportFault((m_name + " wrote a sanitizer report:\n" + unseen).toStdString());
        else if (!m_endAsked && m_process.exitStatus() == QProcess::CrashExit)
            testsupport::ReportFault(
                (m_name + " was ended by a signal no one here sent; its error output:\n" + m_errors + unseen)
                    .toStdString());
    }

    bool Start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        testsupport::WaitStarts();
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(program, arguments);
        m_started = m_process.waitForStarted(kStepMs);
        if (!m_started && m_process.error() == QProcess::Timedout)
            testsupport::WaitRanOut(m_name.toStdString() + " to start", kStepMs);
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
    bool Showed(const QByteArray& text) const { return Count(text) > 0; }
    // How many lines read so far are exactly the text; waits for nothing.
    int CountExact(const QByteArray& text) const { return int(m_lines.count(text)); }
    // How many lines read so far contain the text; waits for nothing.
    int Count(const QByteArray& text) const
    {
        int count = 0;
        for (const QByteArray& line : m_lines)
            count += line.contains(text) ? 1 : 0;
        return count;
    }

    // Asks the program to quit; true when it ended normally with code 0.
    bool Quit()
    {
        if (!m_started)
            return true;
        Tell("quit");
        m_process.closeWriteChannel();
        if (!WaitForEnd(kStepMs))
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
        m_errors += m_process.readAllStandardError();
        text += m_name + " stderr:\n" + m_errors;
        return text.toStdString();
    }

    // Waits for a line, read before or arriving in time, that satisfies the
    // condition and that no earlier WaitForEvent took; takes only that line
    // (for events that may come before or after the replies around them).
    QByteArray WaitForEvent(const std::function<bool(const QByteArray&)>& wanted)
    {
        const int index = FindIndex([&](int i) { return !m_eventsTaken.count(i) && wanted(m_lines[i]); }, 0, m_stepMs);
        if (index < 0)
            return QByteArray();
        m_eventsTaken.insert(index);
        return m_lines[index];
    }

    // Waits up to waitMs for any output, or for the program to end; no
    // line is taken. Paces the repeated questions of a poll.
    void WaitForOutput(int waitMs)
    {
        if (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            WaitForReadyRead(waitMs);
    }

    bool IsRunning() const { return m_process.state() == QProcess::Running; }
    // The program's process id (0 when it does not run).
    qint64 ProcessId() const { return m_process.processId(); }

    // How long each wait for a line lasts at most (kStepMs unless set).
    void SetStepLimit(int ms) { m_stepMs = ms; }

    // Ends the program as a desktop session's end does (SIGTERM); true when
    // it then quit normally with code 0.
    bool Terminate()
    {
        if (!m_started)
            return true;
        m_endAsked = true;
        m_process.terminate();
        if (!WaitForEnd(3 * kStepMs))
            return false;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    // Waits for the program to end by itself (a window's close, say); true
    // when it ended normally with code 0.
    bool WaitForExit()
    {
        if (!m_started || !WaitForEnd(3 * kStepMs))
            return false;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    // Waits for output of this program, while the output of every other
    // program the test runs is read into its buffer too: a program whose
    // pipe nobody empties blocks once the pipe is full (the local server
    // writes a line to its error output per message it receives, and stops
    // serving every client after some 64 KiB of them).
    void WaitForReadyRead(int waitMs)
    {
        m_process.waitForReadyRead(waitMs);
        QCoreApplication::processEvents();
    }
    bool WaitForEnd(int limitMs)
    {
        testsupport::WaitStarts();
        QElapsedTimer timer;
        timer.start();
        while (!m_process.waitForFinished(50)) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            if (timer.elapsed() > limitMs)
                return testsupport::WaitRanOut(m_name.toStdString() + " to end", limitMs);
            QCoreApplication::processEvents();
        }
        return true;
    }

    QByteArray Find(const std::function<bool(const QByteArray&)>& wanted, int from, bool take)
    {
        const int index = FindIndex([&](int i) { return wanted(m_lines[i]); }, from, m_stepMs);
        if (index < 0)
            return QByteArray();
        if (take)
            m_next = index + 1;
        return m_lines[index];
    }

    // The index of the first line from `from` on that satisfies the
    // condition, waiting up to limitMs for it; -1 when none came in time or
    // the program ended.
    int FindIndex(const std::function<bool(int)>& wanted, int from, int limitMs)
    {
        testsupport::WaitStarts();
        QElapsedTimer timer;
        timer.start();
        for (int i = from;;) {
            while (m_process.canReadLine())
                m_lines.append(m_process.readLine().trimmed());
            for (; i < m_lines.size(); ++i) {
                if (wanted(i))
                    return i;
            }
            if (m_process.state() == QProcess::NotRunning)
                return -1;
            if (timer.elapsed() > limitMs) {
                testsupport::WaitRanOut("a line of " + m_name.toStdString() + "'s, after " +
                                            std::to_string(m_lines.size()) + " read",
                                        limitMs);
                return -1;
            }
            WaitForReadyRead(50);
        }
    }

    QByteArray m_name;
    int m_stepMs = kStepMs;
    int m_next = 0;
    std::set<int> m_eventsTaken;
    bool m_started = false;
    // The program was told to end here (SIGTERM or SIGKILL): a signal that
    // ended it is no crash.
    bool m_endAsked = false;
    QProcess m_process;
    QList<QByteArray> m_lines;
    QByteArray m_errors;
};

// A private HOME and XDG folders (the runtime one the owner's only) under
// root, named in the environment with what every program started here runs
// with: headless, every server on 127.0.0.1, no port mapping. False when a
// folder could not be made.
inline bool PutPrivateFolders(const QTemporaryDir& root, QProcessEnvironment* environment)
{
    for (const char* folder : {"home", "data", "config", "cache", "runtime"}) {
        if (!QDir().mkpath(root.filePath(folder)))
            return false;
    }
    if (!QFile::setPermissions(root.filePath("runtime"),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
    environment->insert("HOME", root.filePath("home"));
    environment->insert("XDG_DATA_HOME", root.filePath("data"));
    environment->insert("XDG_CONFIG_HOME", root.filePath("config"));
    environment->insert("XDG_CACHE_HOME", root.filePath("cache"));
    environment->insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    environment->insert("QT_QPA_PLATFORM", "offscreen");
    environment->insert("MARLPINE_SERVER_HOST", "127.0.0.1");
    environment->insert("MARLPINE_WEB_HOST", "127.0.0.1:9");
    environment->insert("MARLPINE_NO_PORT_MAPPING", "1");
    return true;
}

// The CPU time the process has used, its threads' user and system time
// together, in ms; -1 when it cannot be read.
inline double CpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The program's name, in parentheses, may hold spaces: the fields
    // counted here start after it, with the state (field 3).
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

} // namespace e2e
