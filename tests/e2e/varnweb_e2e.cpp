// Varn's Web window on a private X display, with the network's web site on
// 127.0.0.1 (MARLPINE_WEB_HOST names a small server of the test's own): once
// the user has logged in, the window goes to the user's page. The program as
// users get it embeds Qt WebEngine: the site is asked for the page, the
// engine loads it and the window holds the title the page gives, and the
// engine's own processes end with the program, whether it quits or the
// desktop session ends it. The sanitized build leaves the engine out: there
// the window shows the page's address, and the site is asked for nothing.
#include "tests/e2e/drivertestsupport.h"
#include "tests/e2e/privatedisplay.h"
#include "tests/e2e/programpaths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Whether the Varn started embeds the engine: this build's program when it is
// the one started; the program as users get it (scripts/program-options)
// wherever the engine is installed.
bool StartedVarnEmbedsTheEngine()
{
    const char* named = std::getenv("MARLPINE_E2E_VARN");
    return named && *named ? MARLPINE_WEBENGINE_INSTALLED : MARLPINE_VARN_BUILT_WITH_WEBENGINE;
}

// The network's web site: answers the user's page with a title that names
// the user it was asked for, and nothing else (404); keeps the request lines.
class LoopbackSite {
public:
    bool Start()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
            }
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    const QList<QByteArray>& Requests() const { return m_requests; }

    static QString TitleFor(const QString& user) { return QStringLiteral("Marlpine page of ") + user; }

private:
    void Read(QTcpSocket* socket)
    {
        QByteArray& request = m_pending[socket];
        request += socket->readAll();
        const int end = request.indexOf("\r\n\r\n");
        if (end < 0) {
            if (request.size() > 65536)
                socket->abort();
            return;
        }
        const QByteArray line = request.left(request.indexOf("\r\n"));
        m_pending.remove(socket);
        m_requests.append(line);
        const QList<QByteArray> words = line.split(' ');
        const QUrl target(QString::fromLatin1(words.value(1)));
        QByteArray answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        if (words.value(0) == "GET" && target.path() == QLatin1String("/userlogin.php")) {
            const QString user = QUrlQuery(target).queryItemValue(QStringLiteral("username"));
            const QByteArray body = "<html><head><title>" + TitleFor(user).toHtmlEscaped().toUtf8() +
                                    "</title></head><body><p>Your page.</p></body></html>";
            answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        }
        socket->write(answer);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<QByteArray> m_requests;
};

// A process the program started, known by its id and its start time (a
// process that ended may leave its id to another).
struct StartedProcess {
    qint64 pid = 0;
    QByteArray startTime;
    QByteArray commandLine;
};

// Fields of /proc/<pid>/stat after the command's name: [0] state, [1] parent,
// [19] start time.
QList<QByteArray> StatFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// Every process under the program now, children of children included.
QList<StartedProcess> ProcessesUnder(qint64 root)
{
    QMultiHash<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = StatFields(pid);
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), pid);
    }
    QList<StartedProcess> found;
    QList<qint64> next = children.values(root);
    while (!next.isEmpty()) {
        const qint64 pid = next.takeFirst();
        next += children.values(pid);
        const QList<QByteArray> fields = StatFields(pid);
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (fields.size() < 20 || !command.open(QIODevice::ReadOnly))
            continue;
        found.append({pid, fields[19], command.readAll().replace('\0', ' ').trimmed()});
    }
    return found;
}

// Whether the process runs (a zombie has ended).
bool Runs(const StartedProcess& process)
{
    const QList<QByteArray> fields = StatFields(process.pid);
    return fields.size() >= 20 && fields[19] == process.startTime && fields[0] != "Z";
}

// Waits up to the step's time for the process to end; true when it has.
bool WaitForEnd(const StartedProcess& process)
{
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(process.pid), 0));
    if (handle < 0)
        return errno == ESRCH || !Runs(process);
    // The handle is for the process named, unless its id was taken over
    // between the listing and now.
    bool ended = !Runs(process);
    if (!ended) {
        pollfd ready{handle, POLLIN, 0};
        ended = poll(&ready, 1, e2e::kStepMs) == 1;
    }
    close(handle);
    return ended;
}

// How the program ends: its "Exit" (the quit command) or the end of the
// desktop session (SIGTERM).
enum class End { Quit, SessionEnd };

const char* NameOf(End end)
{
    return end == End::Quit ? "Quit" : "SessionEnd";
}
void PrintTo(End end, std::ostream* out)
{
    *out << NameOf(end);
}

class VarnWebTest : public e2e::VarnServerTest, public ::testing::WithParamInterface<End> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(e2e::VarnServerTest::SetUp());
        ASSERT_TRUE(m_display.Start());
        ASSERT_TRUE(m_site.Start());
        m_display.ShowProgramsHere(&m_environment);
        m_environment.insert("MARLPINE_WEB_HOST", m_site.Host());
        // The engine runs as it does for a user who turned its sandbox off
        // (as root it must be): the page is the test's own.
        m_environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // The program has no OpenGL (e2e::MakePrivateEnvironment), nor does the
        // engine: it draws the same on every machine, whatever its graphics
        // driver.
        m_environment.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }

    void TearDown() override
    {
        // A test that failed midway leaves none of the engine's processes.
        for (const StartedProcess& process : m_engine) {
            if (Runs(process))
                ::kill(static_cast<pid_t>(process.pid), SIGKILL);
        }
    }

    e2e::PrivateDisplay m_display;
    LoopbackSite m_site;
    QList<StartedProcess> m_engine;
};

TEST_P(VarnWebTest, TheWebWindowShowsTheUsersPageAndTheEngineEndsWithTheProgram)
{
    e2e::Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    const QByteArray portNotice = "box The marlpine client will be accepting connections on TCP port ";
    ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(varn));
    const QByteArray notice = varn.WaitForEvent([&](const QByteArray& line) { return line.startsWith(portNotice); });
    ASSERT_FALSE(notice.isNull()) << varn.Transcript();
    const QByteArray listeningPort = notice.mid(portNotice.size()).split('.').value(0);
    const QByteArray page = "/userlogin.php?username=alice&version=156.1&port=" + listeningPort;
    const QByteArray address = "http://" + m_site.Host().toLatin1() + page;
    const QByteArray title = LoopbackSite::TitleFor("alice").toUtf8();

    if (StartedVarnEmbedsTheEngine()) {
        // Loaded by the engine: the window holds the title of the page the
        // site gave for the user's address.
        ASSERT_FALSE(
            varn.WaitForEvent([&](const QByteArray& line) { return line == "webpage loaded ok " + title; }).isNull())
            << varn.Transcript();
        EXPECT_TRUE(m_site.Requests().contains("GET " + page + " HTTP/1.1")) << varn.Transcript();
        varn.Tell("webpage");
        EXPECT_TRUE(varn.WaitForExact("webpage engine " + address + " " + title)) << varn.Transcript();
        m_engine = ProcessesUnder(varn.ProcessId());
        EXPECT_FALSE(m_engine.isEmpty()) << "the engine runs in no process of its own";
    } else {
        varn.Tell("webpage");
        EXPECT_TRUE(varn.WaitForExact("webpage address " + address)) << varn.Transcript();
        EXPECT_TRUE(ProcessesUnder(varn.ProcessId()).isEmpty());
    }

    if (GetParam() == End::Quit)
        EXPECT_TRUE(varn.Quit()) << varn.Transcript();
    else
        EXPECT_TRUE(varn.Terminate()) << varn.Transcript();
    for (const StartedProcess& process : m_engine)
        EXPECT_TRUE(WaitForEnd(process)) << process.commandLine.toStdString() << " outlived the program";

    if (!StartedVarnEmbedsTheEngine()) {
        for (const QByteArray& request : m_site.Requests())
            EXPECT_FALSE(request.contains("/userlogin.php")) << request.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, VarnWebTest, ::testing::Values(End::Quit, End::SessionEnd),
                         [](const ::testing::TestParamInfo<End>& info) { return std::string(NameOf(info.param)); });

} // namespace
