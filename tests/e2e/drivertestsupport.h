// Shared pieces of the tests that steer peer driver programs and the real
// programs through the local central server: body builders, MarlpineQt
// steered through its control channel, and a fixture that starts the server in
// a private environment (the child programs themselves: childprogram.h).
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#pragma once

#include "tests/e2e/childprogram.h"
#include "tests/support/desktopsession.h"
#include "tests/support/leaksuppressions.h"
#include "tests/support/qttestsupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace e2e {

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

// Bytes that differ all over a file, so that a piece written twice, left
// out or moved shows in a comparison.
inline QByteArray Content(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = seed * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

// A shared folder as another user sees it, with the folder code that
// stands for the shared root's parent ("@@", five letters, "\\") cut off.
inline QByteArray WithoutFolderCode(const QByteArray& folder)
{
    if (folder.size() < 8 || !folder.startsWith("@@") || folder[7] != '\\')
        return "no folder code: " + folder;
    return folder.mid(8);
}

// Two different ports on which nothing listens, for the listening ports of
// a client that starts later (the Qt client refuses port 0). They lie below
// the system's range of automatic ports, so no outgoing connection or
// port-0 listener of another test can take them meanwhile; both probes stay
// open until both are chosen, so the pair is never one port twice.
inline std::pair<quint16, quint16> ClosedPortPair()
{
    int automaticFrom = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const int from = range.readAll().simplified().split(' ').value(0).toInt();
        if (from > 1024)
            automaticFrom = from;
    }
    const int lowest = qMax(1025, automaticFrom - 12000);
    QTcpServer probes[2];
    quint16 ports[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        for (int attempt = 0; attempt < 200 && ports[i] == 0; ++attempt) {
            const quint16 port = quint16(QRandomGenerator::global()->bounded(lowest, automaticFrom));
            if (probes[i].listen(QHostAddress::Any, port))
                ports[i] = port;
        }
    }
    return {ports[0], ports[1]};
}

// Settings that give a MarlpineQt program listening ports of its own (two
// different free ones, see ClosedPortPair). Left to itself, a first run draws
// them from a generator seeded with the time in seconds, so two programs
// started in the same second (tests running side by side) draw the same
// pair: one cannot listen, and the peers it announces its ports to reach the
// other program.
inline QList<QPair<QByteArray, QByteArray>> OwnListeningPorts()
{
    const std::pair<quint16, quint16> ports = ClosedPortPair();
    return {{"listening_port", QByteArray::number(ports.first)},
            {"obfuscated_listening_port", QByteArray::number(ports.second)}};
}

// A copy of the client data file holding the items and relations given, laid
// out as the data file's writer lays it out.
class ClientDataCopy {
public:
    // The item of the type with the name; the same one when asked again.
    quint32 Item(const QByteArray& type, const QByteArray& name)
    {
        auto& items = m_types[type];
        for (const auto& item : items) {
            if (item.second == name)
                return item.first;
        }
        items.emplace_back(m_nextId, name);
        return m_nextId++;
    }
    void Relate(quint32 a, quint32 b) { m_relations.emplace_back(a, b); }
    void Setting(const QByteArray& key, const QByteArray& value)
    {
        Relate(Item("global", key), Item("global_value", value));
    }

    QByteArray Bytes() const
    {
        QByteArray out = U32(quint32(m_types.size()));
        for (const auto& type : m_types) {
            out += Str(type.first) + U32(quint32(type.second.size()));
            for (const auto& item : type.second)
                out += U32(item.first) + Str(item.second);
        }
        out += U32(quint32(m_relations.size()));
        for (const auto& relation : m_relations)
            out += U32(relation.first) + U32(relation.second);
        return out;
    }

private:
    std::map<QByteArray, std::vector<std::pair<quint32, QByteArray>>> m_types;
    std::vector<std::pair<quint32, quint32>> m_relations;
    quint32 m_nextId = 1;
};

// Writes a client data copy holding the settings where a MarlpineQt program
// whose XDG_DATA_HOME is dataHome reads it at start-up.
inline void SeedProgramData(const QString& dataHome, const QList<QPair<QByteArray, QByteArray>>& settings)
{
    const QString copies = dataHome + "/MarlpineQt/MarlpineQt/1";
    ASSERT_TRUE(QDir().mkpath(copies));
    QFile seed(copies + "/marlpine-client.dat.1000");
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    ASSERT_TRUE(seed.write(qttest::ClientDataWithSettings(settings)) > 0);
}

// Private folders under root (PutPrivateFolders: headless, every server on
// 127.0.0.1, no port mapping) and the environment for a real program started
// there, with none of the desktop session's plugins, scaling or message bus
// (testsupport::kDesktopSessionVariables), and no OpenGL. In a sanitised
// build the program's leak report excuses only what the test executables'
// does.
inline void MakePrivateEnvironment(const QTemporaryDir& root, QProcessEnvironment* environment)
{
    ASSERT_TRUE(root.isValid());
    *environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : testsupport::kDesktopSessionVariables)
        environment->remove(variable);
    environment->insert("DBUS_SESSION_BUS_ADDRESS", testsupport::kNoMessageBus);
    // On an X display Qt would load the machine's OpenGL driver, which nothing
    // the tests start needs (Varn's web engine draws without it too): which
    // driver it is, and what it allocates and keeps, differs from machine to
    // machine, and it is unloaded before the leak report, whose stacks then
    // cannot name it.
    environment->insert("QT_XCB_GL_INTEGRATION", "none");
    ASSERT_TRUE(PutPrivateFolders(root, environment)) << root.path().toStdString();
    const QString suppressions = root.filePath("lsan.supp");
    QFile file(suppressions);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testsupport::kLeakSuppressions);
    file.close();
    // Options given to the tests come after these, and a later one wins:
    // LSAN_OPTIONS=print_suppressions=1:log_path=<file> shows which entries
    // the programs use.
    QString options = "suppressions=" + suppressions + ":print_suppressions=0";
    const QString given = environment->value("LSAN_OPTIONS");
    if (!given.isEmpty())
        options += ":" + given;
    environment->insert("LSAN_OPTIONS", options);
}

// The lines a driver reports after a summary line, "<prefix><hex folder>
// <count>" for each of `lines` folders, as a map from the folder.
inline std::map<QByteArray, int> FolderCounts(Child& driver, const QByteArray& prefix, int lines)
{
    std::map<QByteArray, int> folders;
    for (int i = 0; i < lines; ++i) {
        const QByteArray line = driver.WaitForPrefix(prefix);
        const QList<QByteArray> words = line.mid(prefix.size()).split(' ');
        EXPECT_EQ(words.size(), 2) << driver.Transcript();
        if (words.size() != 2)
            break;
        folders[QByteArray::fromHex(words[0])] = words[1].toInt();
    }
    return folders;
}

// A driver's report "<prefix><number>" with the number above 0; the number,
// or -1 when none came.
inline qint64 WaitForPositive(Child& driver, const QByteArray& prefix)
{
    const QByteArray line = driver.WaitForLine(
        [&](const QByteArray& l) { return l.startsWith(prefix) && l.mid(prefix.size()).toLongLong() > 0; });
    return line.isNull() ? -1 : line.mid(prefix.size()).toLongLong();
}

// The environment with the sanitizer's quarantine of freed memory kept
// small, so that what a program shows resident is what it holds.
inline QProcessEnvironment WithFreedMemoryReturned(QProcessEnvironment environment)
{
    const QString asan = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") + "quarantine_size_mb=4");
    return environment;
}

// One field of /proc/<pid>/status, in KiB; -1 when it cannot be read.
inline qint64 StatusKiB(qint64 pid, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ":"))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The share of one CPU the process uses over the next ms milliseconds,
// while the test only lets its event loop read what the programs it runs
// write (a pipe nobody empties would block them): a measurement of the
// CPU the process consumes, not a wait for anything; -1 when it cannot be
// read.
inline double CpuShareOver(qint64 pid, int ms)
{
    QElapsedTimer clock;
    clock.start();
    const double before = CpuMs(pid);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    const double after = CpuMs(pid);
    if (before < 0 || after < 0)
        return -1;
    return (after - before) / double(clock.elapsed());
}

// The share of one CPU a program at rest uses: measured over five seconds
// at a time until it comes under the bound, at most six times, the lowest
// share seen (-1 when it cannot be read). What a program has just been
// asked for (a log-in brings lists to show and settings to save) ends
// within the first of them; a program that keeps working, or a thread that
// spins, never comes under.
inline double RestingCpuShare(qint64 pid, double bound)
{
    double lowest = -1;
    for (int i = 0; i < 6 && (lowest < 0 || lowest >= bound); ++i) {
        const double share = CpuShareOver(pid, 5000);
        if (share < 0)
            return -1;
        if (lowest < 0 || share < lowest)
            lowest = share;
    }
    return lowest;
}

// Makes the process count its peak resident memory (VmHWM) from now on.
inline void ResetPeakMemory(qint64 pid)
{
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    clear.write("5");
}

// Writes a file holding the content, making its folder first.
inline void WriteFile(const QString& path, const QByteArray& content)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
}

// Starts the local central server (binary) on *port, 0 for a port of the
// system's choosing, with the options beyond the port, and waits until it
// serves; *port is then the port it listens on.
inline void StartLocalServer(Child& server, const QString& binary, const QProcessEnvironment& environment,
                             quint16* port, const QStringList& options = {})
{
    ASSERT_TRUE(server.Start(binary, QStringList{"--port", QString::number(*port)} + options, environment));
    const QByteArray prefix = "listening 127.0.0.1:";
    const QByteArray listening = server.WaitForPrefix(prefix);
    ASSERT_FALSE(listening.isNull()) << server.Transcript();
    *port = listening.mid(prefix.size()).toUShort();
    ASSERT_NE(*port, 0) << server.Transcript();
    ASSERT_TRUE(server.WaitForExact("ready")) << server.Transcript();
}

#ifdef MARLPINE_QT_PEER_DRIVER
// Starts the Qt client's headless driver logged in as user, with the
// password user + "pw", at the local server on port, and waits until it is
// connected.
inline void StartQtDriver(Child& driver, const QByteArray& user, quint16 port, const QProcessEnvironment& environment)
{
    ASSERT_TRUE(driver.Start(MARLPINE_QT_PEER_DRIVER, {user, user + "pw", QString::number(port)}, environment));
    ASSERT_TRUE(driver.WaitForExact("connected")) << driver.Transcript();
}
#endif

// A Qt driver searches for the words and downloads the file of that name
// that Varn ("alice") shares. Varn answers once its index holds the folder;
// until then a search gets no answer and is sent again.
inline void DownloadFromVarn(Child& qt, const QByteArray& words, const QByteArray& name,
                             const std::function<std::string()>& transcripts)
{
    QList<QByteArray> found;
    for (int attempt = 0; attempt < 5 && found.isEmpty(); ++attempt) {
        qt.Tell("search " + words.toHex());
        const QList<QByteArray> sent = qt.WaitForPrefix("searched ").split(' ');
        ASSERT_EQ(sent.size(), 3) << qt.Transcript();
        const QByteArray prefix = "search-result-file alice " + sent[1] + " ";
        const QByteArray line = qt.WaitForPrefix(prefix);
        if (!line.isNull())
            found = line.mid(prefix.size()).split(' ');
    }
    ASSERT_EQ(found.size(), 3) << transcripts();
    EXPECT_EQ(QByteArray::fromHex(found[1]), name);
    qt.Tell("download alice " + found[0] + " " + found[1] + " " + found[2]);
}

// Changes a driver's setting and waits until the driver confirms it.
inline void Set(Child& driver, const QByteArray& setting, const QByteArray& value)
{
    driver.Tell("set " + setting + " " + value);
    ASSERT_TRUE(driver.WaitForExact("set " + setting + " " + value)) << driver.Transcript();
}

// Varn steered through its test hook (MARLPINE_TEST_DRIVE, "1" unless the
// environment sets it) against the local server on port: started, up to
// its "ready".
inline void StartVarn(Child& varn, const QString& binary, QProcessEnvironment environment, quint16 port)
{
    environment.insert("MARLPINE_SERVER_PORT", QString::number(port));
    if (!environment.contains("MARLPINE_TEST_DRIVE"))
        environment.insert("MARLPINE_TEST_DRIVE", "1");
    ASSERT_TRUE(varn.Start(binary, {}, environment));
    ASSERT_TRUE(varn.WaitForExact("ready")) << varn.Transcript();
}

// A first start of Varn logs in as alice through the account dialog.
inline void LogInVarn(Child& varn)
{
    ASSERT_TRUE(varn.WaitForExact("dialog userDialog")) << varn.Transcript();
    varn.Tell("fill userDialog alice secret");
    ASSERT_TRUE(varn.WaitForExact("status Logged in as alice")) << varn.Transcript();
}

// Varn's first start against the server on port, logged in as alice
// through the account dialog and quit: its saved files hold the account.
inline void MakeVarnAccount(const QString& binary, const QProcessEnvironment& environment, quint16 port)
{
    Child first("Varn (first start)");
    ASSERT_NO_FATAL_FAILURE(StartVarn(first, binary, environment, port));
    ASSERT_NO_FATAL_FAILURE(LogInVarn(first));
    ASSERT_TRUE(first.Quit()) << first.Transcript();
}

// Varn's saved shared folders (its shared.cfg): no folders of the old kind,
// then each folder with its access, 0 everyone and 1 the user list.
inline QByteArray VarnSharedFolders(const QList<QPair<QString, quint32>>& folders)
{
    QByteArray bytes = U32(0) + U32(0) + QByteArray(2, '\0') + U32(quint32(folders.size()));
    for (const auto& folder : folders)
        bytes += Str(folder.first.toUtf8()) + U32(folder.second);
    return bytes;
}

// Opens Varn's browse window on the user's share and finds the folder whose
// path ends with the text: *folder is its path in hex, as Varn lists it and
// its commands take it.
inline void FindVarnBrowseFolder(Child& varn, const QByteArray& user, const QByteArray& ending, QByteArray* folder,
                                 const std::function<std::string()>& transcripts)
{
    varn.Tell("browse " + user);
    const QByteArray prefix = "folders " + user + " ";
    const QByteArray folders = varn.WaitForPrefix(prefix);
    ASSERT_FALSE(folders.isNull()) << transcripts();
    for (const QByteArray& hex : folders.mid(prefix.size()).split('|')) {
        if (QByteArray::fromHex(hex).endsWith(ending))
            *folder = hex;
    }
    ASSERT_FALSE(folder->isEmpty()) << folders.toStdString();
}

// A condition on a control channel's answer: that it contains the text.
inline std::function<bool(const QString&)> Contains(const QString& text)
{
    return [text](const QString& answer) { return answer.contains(text); };
}

// MarlpineQt steered through its control channel (MARLPINE_TEST_CONTROL=
// stdio): each command is a line of tab-separated words, answered by one
// line "ok[\t<result>]" or "error\t<why>"; the program also reports every
// window it shows, "shown\t<name>\t<title>", at a time of its own.
class ControlledProgram : public Child {
public:
    // How long a question is asked again until its answer is the one
    // awaited (downloads and searches under the sanitisers take a while).
    static constexpr int kPollLimitMs = 90000;

    // A sanitised program under load may take long to start and log in:
    // each wait for a reply or a window lasts as long as a poll.
    explicit ControlledProgram(const char* name = "MarlpineQt") : Child(name) { SetStepLimit(kPollLimitMs); }

    bool Start(const QString& binary, QProcessEnvironment environment)
    {
        environment.insert("MARLPINE_TEST_CONTROL", "stdio");
        return Child::Start(binary, {}, environment);
    }

    // The reply to one command ("ok..." or "error\t..."), or a null array
    // when none came in time.
    QByteArray Ask(const QStringList& command)
    {
        Tell(command.join(QLatin1Char('\t')).toUtf8());
        // Lines come trimmed: an empty result is a bare "ok".
        return WaitForLine([](const QByteArray& line) {
            return line == "ok" || line.startsWith("ok\t") || line.startsWith("error\t");
        });
    }
    // The result of a command that must succeed (what follows "ok\t").
    QString Result(const QStringList& command)
    {
        const QByteArray reply = Ask(command);
        EXPECT_TRUE(reply.startsWith("ok")) << command.join(' ').toStdString() << " -> " << reply.toStdString();
        return QString::fromUtf8(reply.mid(3));
    }
    // Asks until the result satisfies the condition (the widget asked about
    // may not exist yet); its result goes to *result. Each question is a
    // round trip; between two, the program's next output or a few
    // milliseconds pass.
    bool AskUntil(const QStringList& command, const std::function<bool(const QString&)>& condition,
                  QString* result = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        QByteArray last;
        while (clock.elapsed() < kPollLimitMs && IsRunning()) {
            last = Ask(command);
            const QString answer = QString::fromUtf8(last.mid(3));
            if (last.startsWith("ok") && condition(answer)) {
                if (result)
                    *result = answer;
                return true;
            }
            WaitForOutput(20);
        }
        if (IsRunning())
            testsupport::WaitRanOut("the answer awaited to " + command.join(' ').toStdString(), kPollLimitMs);
        ADD_FAILURE() << command.join(' ').toStdString() << " last answered " << last.toStdString();
        return false;
    }
    // Waits for a window to be shown (a report read before counts, once);
    // its title, or a null text when it did not come.
    QString WaitShown(const QString& name)
    {
        const QByteArray prefix = "shown\t" + name.toUtf8() + '\t';
        // An empty title leaves no tab at the end of a trimmed line.
        const QByteArray line =
            WaitForEvent([&](const QByteArray& l) { return l.startsWith(prefix) || l == prefix.chopped(1); });
        if (line.isNull())
            return QString();
        return line.size() > prefix.size() ? QString::fromUtf8(line.mid(prefix.size())) : QStringLiteral("");
    }
    // The questions after a first log-in: no folder to share now, and the
    // note on sharing later read.
    void DeclineFirstShare()
    {
        ASSERT_EQ(WaitShown("QMessageBox"), "Share a folder?") << Transcript();
        Result({"press", "QMessageBox", "No"});
        ASSERT_EQ(WaitShown("QMessageBox"), "In the future") << Transcript();
        Result({"press", "QMessageBox", "OK"});
    }
    // A first run over an empty home: the log-in dialog filled in (after
    // the settings given, each a name and a value), then no folder to share.
    void FirstRunLogIn(quint16 serverPort, const QString& user, const QString& password,
                       const QList<QStringList>& settings = {})
    {
        ASSERT_EQ(WaitShown("LoginAsDialog"), "Set Username/Password") << Transcript();
        Result({"setting", "server_port", QString::number(serverPort)});
        for (const QStringList& setting : settings)
            Result(QStringList{"setting"} + setting);
        Result({"set", "LoginAsDialog", "usernameEdit", user});
        Result({"set", "LoginAsDialog", "passwordEdit", password});
        Result({"click", "LoginAsDialog", "loginButton"});
        DeclineFirstShare();
    }
};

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
        ASSERT_NO_FATAL_FAILURE(
            StartLocalServer(m_server, MARLPINE_LOCALSERVER, m_environment, &m_serverPort, ServerOptions()));
        m_environment.insert("MARLPINE_SERVER_PORT", QString::number(m_serverPort));
    }

#ifdef MARLPINE_QT_PEER_DRIVER
    // Starts the Qt client's headless driver logged in at the server as
    // user, with the password user + "pw", and waits until it is connected.
    void StartQtDriver(Child& driver, const QByteArray& user)
    {
        e2e::StartQtDriver(driver, user, m_serverPort, m_environment);
    }
#endif

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    Child m_server{"marlpine-localserver"};
    quint16 m_serverPort = 0;
};

#ifdef MARLPINE_LOCALSERVER_FOR_VARN
// Starts the local central server for a test of the real Varn program, in a
// private environment; by default searches go straight to every user.
class VarnServerTest : public ::testing::Test {
protected:
    // Options of the local server beyond its port.
    virtual QStringList ServerOptions() const { return {"--direct-search"}; }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakePrivateEnvironment(m_root, &m_environment));
        ASSERT_NO_FATAL_FAILURE(
            StartLocalServer(m_server, MARLPINE_LOCALSERVER_FOR_VARN, m_environment, &m_port, ServerOptions()));
    }

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    Child m_server{"marlpine-localserver"};
    quint16 m_port = 0;
};
#endif

} // namespace e2e
