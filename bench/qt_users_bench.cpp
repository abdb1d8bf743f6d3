// MarlpineQt's user list at the size an imported list reaches: 10,000
// members, and 20,000 to show how the cost grows. The whole program runs, main window and all, with the Users page
// in front; the list comes in through the import of the classic client's
// file, and every server message comes from a central server of the
// benchmark's own on 127.0.0.1 over the client's own connection.
// - The log-in: the server's answers for every member (the reply to the
//   request to watch him, his status and his statistics) arrive together,
//   with a private message behind them. The figure is the time the window
//   thread spends from their arrival until the list shows them and the
//   private message is handled.
// - A status storm: for ten seconds, 2,500 status changes and 2,500
//   statistics updates a second for members, each written when it is due,
//   with a private message every 200 ms among them. The figures are how long
//   the slowest private message waited from being due to being handled, and
//   the window thread's time per second of the storm (a client that needs a
//   second or more for a second's updates falls behind without end).
// The figures are printed next to their goals at the end of the run.
#include "bench/benchsupport.h"
#include "qtclient/forms/users/userlistform.h"
#include "qtclient/forms/users/userlistimport.h"
#include "qtclient/mainwindow/mainwindow.h"
#include "qtclient/mainwindow/mainwindowlayout.h"
#include "qtclient/mainwindow/tests/mainwindowtestsupport.h"
#include "qtclient/shell/server.h"
#include "qtclient/shell/servercodes.h"
#include "qtclient/store/datastore.h"
#include "tests/support/qttestsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QSettings>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kMemberCounts[] = {10000, 20000};
// Longest a single delivery may take before the run gives up on it.
constexpr qint64 kGiveUpMs = 600000;

// The time the window thread has run, in ns.
qint64 ThreadNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double Ms(qint64 ns)
{
    return double(ns) / 1e6;
}

class Body : public qttest::ByteWriter<Body> {
public:
    explicit Body(quint32 code) { u32(code); }
    // Average speed, a 64-bit field, the shared files and a last field.
    Body& Stats(quint32 speed, quint32 files) { return u32(speed).u32(0).u32(0).u32(files).u32(0); }
    QByteArray Frame() const { return qttest::Frame(bytes()); }
};

// Names as the network has them: mixed case, digits, varied lengths.
std::vector<QByteArray> MemberNames(int count)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    std::mt19937 random(3);
    std::vector<QByteArray> names;
    for (int i = 0; i < count; ++i) {
        QByteArray name;
        const int length = 4 + int(random() % 12);
        for (int c = 0; c < length; ++c)
            name.append(kLetters[random() % (sizeof kLetters - 1)]);
        name.append(QByteArray::number(i));
        names.push_back(name);
    }
    return names;
}

// The classic client's user list file holding the names.
QByteArray HotList(const std::vector<QByteArray>& names)
{
    qttest::Bytes file;
    file.u32(quint32(names.size()));
    for (const QByteArray& name : names)
        file.str(name);
    return file;
}

// 0 offline, 1 away, 2 online: most members online, some away, some not.
quint32 StatusOf(size_t i)
{
    return i % 10 < 6 ? 2 : i % 10 < 7 ? 1 : 0;
}

QByteArray PrivateMessageFrame(quint32 id)
{
    return Body(SM_MESSAGE_USER)
        .u32(id)
        .u32(1700000000)
        .str("friend")
        .str("ping " + QByteArray::number(id))
        .u8(1)
        .Frame();
}

// What the server answers after the log-in, for every member: the reply to
// the request to watch him, his status and his statistics.
QByteArray LogInAnswers(const std::vector<QByteArray>& names)
{
    QByteArray frames;
    for (size_t i = 0; i < names.size(); ++i) {
        Body add(SM_ADD_USER);
        add.str(names[i]).u8(1).u32(StatusOf(i)).Stats(quint32(i * 97 % 500000), quint32(i * 31 % 20000));
        if (StatusOf(i) > 0)
            add.str("DE");
        frames += add.Frame();
    }
    for (size_t i = 0; i < names.size(); ++i)
        frames += Body(SM_GET_USER_STATUS).str(names[i]).u32(StatusOf(i)).u8(i % 50 == 0).Frame();
    for (size_t i = 0; i < names.size(); ++i)
        frames +=
            Body(SM_GET_USER_STATS).str(names[i]).Stats(quint32(i * 97 % 500000), quint32(i * 31 % 20000)).Frame();
    return frames;
}

// The program started from stored data, with the classic list imported and
// the Users page in front, at the point of its log-in.
class Session {
public:
    explicit Session(const std::vector<QByteArray>& names)
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_listener, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_listener.nextPendingConnection()) {
                m_link = s;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { m_received.append(s->readAll()); });
            }
        });
        const QString copies = ClientDataLocation() + QStringLiteral("/1");
        QDir(copies).removeRecursively();
        QDir().mkpath(copies);
        QFile seed(copies + QStringLiteral("/marlpine-client.dat.1000"));
        seed.open(QIODevice::WriteOnly);
        seed.write(qttest::ClientDataWithSettings({{"username", "me"},
                                                   {"password", "pw"},
                                                   {"server_port", QByteArray::number(m_listener.serverPort())},
                                                   {"enable_listening_ports", "no"},
                                                   {"data_version", "1"}}));
        seed.close();

        m_store = mainwindowtest::StartProgramStore();
        {
            mainwindowtest::ModalCloser closer;
            m_window = std::make_unique<MainWindow>();
            m_window->resize(1200, 800);
            m_window->show();
            m_window->Initialize();
            Wait([this] { return m_link && !m_received.isEmpty(); });
        }
        QFile hotList(m_files.filePath(QStringLiteral("hotlist.cfg")));
        hotList.open(QIODevice::WriteOnly);
        hotList.write(HotList(names));
        hotList.close();
        if (!ImportUserList(hotList.fileName()))
            std::abort();
        QTabWidget* tabs = m_window->form()->tabControl;
        tabs->setCurrentIndex(tabs->indexOf(m_window->form()->tab_2));
        Settle();
        Server* server = m_window->client().server();
        QObject::connect(server, &Server::PrivateChat, [this](const QString&, const QString& chat) {
            m_handledAt[chat.mid(5).toUInt()] = ThreadNs();
            m_handledWallAt[chat.mid(5).toUInt()] = m_wall.nsecsElapsed();
        });
        m_wall.start();
    }

    ~Session()
    {
        m_window.reset();
        mainwindowtest::EndProgramStore(m_store);
    }

    UserListForm* Form() { return m_window->form()->userListForm; }
    QTreeWidget* List() { return Form()->userList(); }
    Server* server() { return m_window->client().server(); }

    void LogIn()
    {
        m_link->write(Body(SM_LOGIN).u8(1).str("hello").u32(0x7F000001).str("x").u8(0).Frame());
        Server* s = server();
        Wait([s] { return s->IsLoggedIn(); });
        Settle();
        m_received.clear();
    }

    // Writes the frames, runs the window thread until the private message
    // with the id is handled and the window has caught up; the window
    // thread's time from the write to then, in ns, or -1.
    qint64 Deliver(const QByteArray& frames, quint32 id)
    {
        const qint64 start = ThreadNs();
        m_link->write(frames);
        m_link->flush();
        UserListForm* form = Form();
        if (!Wait([&] { return m_handledAt.count(id) != 0 && form->RowsInPlace(); }))
            return -1;
        Settle();
        return ThreadNs() - start;
    }

    // Writes each frame when it is due (ns from the start) and runs the
    // window thread meanwhile; for each private message in the run, how
    // long it waited from being due to being handled, in ns.
    std::vector<qint64> Stream(const std::vector<std::pair<qint64, QByteArray>>& frames,
                               const std::vector<std::pair<qint64, quint32>>& messages)
    {
        size_t next = 0;
        const qint64 start = m_wall.nsecsElapsed();
        QTimer feeder;
        feeder.setInterval(1);
        QObject::connect(&feeder, &QTimer::timeout, [&] {
            const qint64 now = m_wall.nsecsElapsed() - start;
            QByteArray due;
            while (next < frames.size() && frames[next].first <= now)
                due += frames[next++].second;
            if (!due.isEmpty()) {
                m_link->write(due);
                m_link->flush();
            }
        });
        feeder.start();
        const quint32 last = messages.back().second;
        UserListForm* form = Form();
        Wait([&] { return next == frames.size() && m_handledWallAt.count(last) != 0 && form->RowsInPlace(); });
        feeder.stop();
        Settle();
        std::vector<qint64> waits;
        for (const auto& message : messages) {
            const auto handled = m_handledWallAt.find(message.second);
            waits.push_back(handled == m_handledWallAt.end() ? -1 : handled->second - start - message.first);
        }
        return waits;
    }

    // Runs the window thread until the condition holds; between events the
    // thread sleeps (a tick wakes it to look at the clock), so that the
    // figures count the client's work and not the wait.
    static bool Wait(const std::function<bool()>& condition)
    {
        QElapsedTimer clock;
        clock.start();
        QTimer tick;
        tick.start(50);
        while (!condition()) {
            if (clock.elapsed() > kGiveUpMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

private:
    // The window as the user sees it next: deferred work, layout and the
    // paint of what changed.
    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_files;
    QTcpServer m_listener;
    QTcpSocket* m_link = nullptr;
    QByteArray m_received;
    std::unique_ptr<ScopedDataStore> m_store;
    std::unique_ptr<MainWindow> m_window;
    QElapsedTimer m_wall;
    std::map<quint32, qint64> m_handledAt;
    std::map<quint32, qint64> m_handledWallAt;
};

// The figures of each list size.
struct Figures {
    double logInMs = -1;
    double stormWorstMs = -1;
    double stormMedianMs = -1;
    // The window thread's time per second of the storm: at 1,000 ms or more
    // it falls further behind with every second the storm lasts.
    double stormBusyMsPerSecond = -1;
};
std::map<int, Figures> g_figures;

// The row of a member, read back from the list.
QTreeWidgetItem* RowOf(QTreeWidget* list, const QByteArray& name)
{
    const QList<QTreeWidgetItem*> rows = list->findItems(QString::fromUtf8(name), Qt::MatchExactly, 0);
    return rows.isEmpty() ? nullptr : rows.first();
}

void BM_LogInAnswers(benchmark::State& state)
{
    const int members = int(state.range(0));
    Figures& figures = g_figures[members];
    const std::vector<QByteArray> names = MemberNames(members);
    const QByteArray frames = LogInAnswers(names) + PrivateMessageFrame(7);
    for (auto _ : state) {
        Session session(names);
        session.LogIn();
        const qint64 ns = session.Deliver(frames, 7);
        QTreeWidgetItem* last = RowOf(session.List(), names.back());
        if (ns < 0 || session.List()->topLevelItemCount() != members || !last || last->text(1).isEmpty()) {
            state.SkipWithError("the answers were not shown or the message not handled");
            return;
        }
        state.SetIterationTime(double(ns) / 1e9);
        figures.logInMs = std::max(figures.logInMs, Ms(ns));
    }
}
BENCHMARK(BM_LogInAnswers)
    ->Arg(kMemberCounts[0])
    ->Arg(kMemberCounts[1])
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

void BM_StatusStorm(benchmark::State& state)
{
    constexpr int kSeconds = 10;
    constexpr int kPerSecond = 2500;
    const int members = int(state.range(0));
    Figures& figures = g_figures[members];
    const std::vector<QByteArray> names = MemberNames(members);
    Session session(names);
    session.LogIn();
    if (session.Deliver(LogInAnswers(names) + PrivateMessageFrame(1), 1) < 0) {
        state.SkipWithError("the log-in answers were not handled");
        return;
    }
    std::mt19937 random(17);
    std::vector<quint32> status(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        status[i] = StatusOf(i);
    std::vector<std::pair<qint64, QByteArray>> frames;
    std::vector<std::pair<qint64, quint32>> messages;
    quint32 id = 100;
    for (auto _ : state) {
        frames.clear();
        messages.clear();
        const qint64 step = 1000000000LL / kPerSecond;
        for (qint64 i = 0; i < qint64(kSeconds) * kPerSecond; ++i) {
            const qint64 due = i * step;
            // A member's status moves (online, away, offline), another's
            // statistics change.
            const size_t who = random() % names.size();
            status[who] = (status[who] + 1 + random() % 2) % 3;
            frames.emplace_back(due, Body(SM_GET_USER_STATUS).str(names[who]).u32(status[who]).u8(0).Frame());
            const size_t other = random() % names.size();
            frames.emplace_back(due + step / 2, Body(SM_GET_USER_STATS)
                                                    .str(names[other])
                                                    .Stats(quint32(random() % 500000), quint32(random() % 20000))
                                                    .Frame());
            if (i % (kPerSecond / 5) == kPerSecond / 10) {
                frames.emplace_back(due + step / 2, PrivateMessageFrame(id));
                messages.emplace_back(due + step / 2, id++);
            }
        }
        const qint64 busyFrom = ThreadNs();
        const std::vector<qint64> waits = session.Stream(frames, messages);
        figures.stormBusyMsPerSecond = Ms(ThreadNs() - busyFrom) / kSeconds;
        if (std::find(waits.begin(), waits.end(), -1) != waits.end()) {
            state.SkipWithError("a private message was not handled");
            return;
        }
        std::vector<qint64> sorted = waits;
        std::sort(sorted.begin(), sorted.end());
        figures.stormWorstMs = std::max(figures.stormWorstMs, Ms(sorted.back()));
        figures.stormMedianMs = Ms(sorted[sorted.size() / 2]);
        state.SetIterationTime(double(sorted.back()) / 1e9);
    }
    // Every change the storm made is in the list: once the window thread
    // has read the last of it (a private message behind it says so) and the
    // rows waiting for their places have moved, the rows stand in order.
    if (session.Deliver(PrivateMessageFrame(id), id) < 0) {
        state.SkipWithError("the message behind the storm was not handled");
        return;
    }
    QTreeWidget* list = session.List();
    for (int row = 1; row < list->topLevelItemCount(); ++row) {
        if (*list->topLevelItem(row) < *list->topLevelItem(row - 1)) {
            state.SkipWithError("the list is out of order after the storm");
            return;
        }
    }
}
BENCHMARK(BM_StatusStorm)
    ->Arg(kMemberCounts[0])
    ->Arg(kMemberCounts[1])
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MARLPINE_NO_PORT_MAPPING", "1");
    qputenv("MARLPINE_SERVER_HOST", "127.0.0.1");
    qputenv("MARLPINE_WEB_HOST", "127.0.0.1:9");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath("config"));
    if (!bench::RunBenchmarks(&argc, argv))
        return 1;
    // The goals hold for 10,000 members; twice the list should take about
    // twice the time, as the work per answer and per status change does not
    // grow with the list.
    const Figures& base = g_figures[kMemberCounts[0]];
    for (const auto& entry : g_figures) {
        const Figures& figures = entry.second;
        const bool first = entry.first == kMemberCounts[0];
        const double factor = double(entry.first) / kMemberCounts[0];
        if (figures.logInMs >= 0 && first)
            std::printf("log-in with %d members in the user list: the server's answers hold the window thread %.0f ms "
                        "(goal: under 1000 ms)\n",
                        entry.first, figures.logInMs);
        else if (figures.logInMs >= 0 && base.logInMs > 0)
            std::printf("log-in with %d members in the user list: %.0f ms, %.1f times the figure for %d (goal: about "
                        "%.0f, growing linearly)\n",
                        entry.first, figures.logInMs, figures.logInMs / base.logInMs, kMemberCounts[0], factor);
        if (figures.stormWorstMs >= 0)
            std::printf("2,500 status changes and 2,500 statistics updates a second for members of a list of %d: "
                        "private messages handled after at most %.0f ms, median %.0f ms (goal: each under 500 ms); "
                        "the window thread busy %.0f ms per second of it (at 1000 ms it would fall behind)\n",
                        entry.first, figures.stormWorstMs, figures.stormMedianMs, figures.stormBusyMsPerSecond);
    }
    return 0;
}
