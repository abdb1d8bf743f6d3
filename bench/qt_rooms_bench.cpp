// MarlpineQt's room windows at the network's scale, on the window thread: the
// join reply of a room with 5,000 and with 20,000 members (and the same join
// again, as after a reconnection), a room list of 50,000 rooms (and the list
// again with new counts), and members joining and leaving a large room one
// message at a time. The whole program runs, main window and all, started from stored
// data; every message comes from a central server on 127.0.0.1 over the
// client's own connection and is handled as the program handles it. A figure
// is the time the window thread spends from the message's arrival to the
// window showing the result (the lists filled, sorted and painted). A private
// message written right behind the join or the room list shows how long it
// waits for the window thread. The figures are printed next to their goals at
// the end of the run.
#include "bench/benchsupport.h"
#include "qtclient/forms/chat/chathistory.h"
#include "qtclient/forms/chat/roomform.h"
#include "qtclient/forms/chat/roomsform.h"
#include "qtclient/mainwindow/mainwindow.h"
#include "qtclient/mainwindow/mainwindowlayout.h"
#include "qtclient/mainwindow/tests/mainwindowtestsupport.h"
#include "qtclient/shell/server.h"
#include "qtclient/shell/servercodes.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/quitting.h"
#include "qtclient/uikit/textbrowser.h"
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
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

// Longest a single delivery may take before the run gives up on it.
constexpr qint64 kGiveUpMs = 600000;

// The time the window thread has run, in ns: what a figure counts, whatever
// else the machine does meanwhile.
qint64 ThreadNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A message body as the central server writes it.
class Body : public qttest::ByteWriter<Body> {
public:
    explicit Body(quint32 code) { u32(code); }
    // Average speed, a 64-bit field, the shared files and a last field.
    Body& Stats(quint32 speed, quint32 files) { return u32(speed).u32(0).u32(0).u32(files).u32(0); }
    QByteArray Frame() const { return qttest::Frame(bytes()); }
};

// Member names as the network has them: mixed case, digits, varied lengths,
// in no order.
std::vector<QByteArray> MemberNames(int count, unsigned seed)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    std::mt19937 random(seed);
    std::vector<QByteArray> names;
    names.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        QByteArray name;
        const int length = 4 + int(random() % 12);
        for (int c = 0; c < length; ++c)
            name.append(kLetters[random() % (sizeof kLetters - 1)]);
        name.append(QByteArray::number(i)); // unique
        names.push_back(name);
    }
    return names;
}

QByteArray JoinRoomFrame(const QByteArray& room, const std::vector<QByteArray>& members)
{
    Body body(SM_JOIN_ROOM);
    body.str(room).u32(quint32(members.size()));
    for (const QByteArray& name : members)
        body.str(name);
    body.u32(quint32(members.size()));
    for (size_t i = 0; i < members.size(); ++i)
        body.u32(1);
    body.u32(quint32(members.size()));
    for (size_t i = 0; i < members.size(); ++i)
        body.Stats(quint32(i * 97 % 500000), quint32(i * 31 % 20000));
    body.u32(quint32(members.size()));
    for (size_t i = 0; i < members.size(); ++i)
        body.u32(0);
    static const char* const kCountries[] = {"DE", "US", "FR", "BR", "", "PL", "JP", "GB"};
    body.u32(quint32(members.size()));
    for (size_t i = 0; i < members.size(); ++i)
        body.str(kCountries[i % 8]);
    return body.Frame();
}

QByteArray PrivateMessageFrame(quint32 id)
{
    return Body(SM_MESSAGE_USER).u32(id).u32(1700000000).str("friend").str("are you there?").u8(1).Frame();
}

// The whole program, main window and all, started from its stored data and
// logged in to a central server of the benchmark's own on 127.0.0.1.
class Session {
public:
    Session()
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
            // Any modal box the start-up shows is closed, as a user would.
            mainwindowtest::ModalCloser closer;
            m_window = std::make_unique<MainWindow>();
            m_window->resize(1200, 800);
            m_window->show();
            m_window->Initialize();
            Wait([this] { return m_link && !m_received.isEmpty(); });
        }
        Server* server = m_window->client().server();
        QObject::connect(server, &Server::PrivateChat, [this] { m_privateChatAt = ThreadNs() - m_start; });
        m_link->write(Body(SM_LOGIN).u8(1).str("hello").u32(0x7F000001).str("x").u8(0).Frame());
        Wait([server] { return server->IsLoggedIn(); });
        // The user looks at the rooms page.
        QTabWidget* tabs = m_window->form()->tabControl;
        tabs->setCurrentIndex(tabs->indexOf(m_window->form()->roomsTab));
        Settle();
    }

    ~Session()
    {
        m_window.reset();
        mainwindowtest::EndProgramStore(m_store);
    }

    RoomsForm& Rooms() { return *m_window->form()->roomsForm; }
    QTreeWidget* Members(const QString& room)
    {
        RoomForm* tab = Rooms().FindRoomTab(room);
        return tab ? tab->UserList() : nullptr;
    }
    int MemberRows(const QString& room)
    {
        QTreeWidget* list = Members(room);
        return list ? list->topLevelItemCount() : -1;
    }

    // Writes the frames and runs the window thread until done holds and the
    // window has caught up; the time from the write to then, in ns, or -1.
    qint64 Deliver(const QByteArray& frames, const std::function<bool()>& done)
    {
        m_privateChatAt = -1;
        m_start = ThreadNs();
        m_link->write(frames);
        m_link->flush();
        if (!Wait(done))
            return -1;
        Settle();
        return ThreadNs() - m_start;
    }
    // Writes each frame when its time (seconds from now) has come, running
    // the window thread in between, as the server's messages arrive over the
    // network; every private message's id with when it was written and when
    // its acknowledgement came back (or none), and the window thread's share
    // of the time. at() is called once a second of the stream with its time.
    struct Streamed {
        std::map<quint32, std::pair<qint64, qint64>> messages; // id: written, acknowledged (ms)
        double busy = 0;
    };
    Streamed Stream(const std::vector<std::pair<double, QByteArray>>& frames, const std::map<size_t, quint32>& privates,
                    const std::function<void(double)>& at = nullptr)
    {
        Streamed result;
        QElapsedTimer clock;
        clock.start();
        const qint64 threadStart = ThreadNs();
        size_t next = 0;
        int scanned = m_received.size();
        int lastSecond = -1;
        auto scanAcks = [&] {
            // Frames the client sent: length, code, body.
            while (m_received.size() - scanned >= 8) {
                const quint32 length = qFromLittleEndian<quint32>(m_received.constData() + scanned);
                if (m_received.size() - scanned < int(4 + length))
                    break;
                const quint32 code = qFromLittleEndian<quint32>(m_received.constData() + scanned + 4);
                if (code == SM_MESSAGE_ACKED && length >= 8) {
                    const quint32 id = qFromLittleEndian<quint32>(m_received.constData() + scanned + 8);
                    auto found = result.messages.find(id);
                    if (found != result.messages.end() && found->second.second < 0)
                        found->second.second = clock.elapsed();
                }
                scanned += int(4 + length);
            }
        };
        while (next < frames.size()) {
            const double now = double(clock.elapsed()) / 1000;
            QByteArray due;
            for (; next < frames.size() && frames[next].first <= now; ++next) {
                const auto id = privates.find(next);
                if (id != privates.end())
                    result.messages[id->second] = {qint64(frames[next].first * 1000), -1};
                due += frames[next].second;
            }
            if (!due.isEmpty()) {
                m_link->write(due);
                m_link->flush();
            }
            if (at && int(now) != lastSecond) {
                lastSecond = int(now);
                at(now);
            }
            // Idle until something happens or the next frames are due.
            const int untilDue = next < frames.size() ? int(frames[next].first * 1000) - int(clock.elapsed()) : 0;
            if (untilDue > 0) {
                QEventLoop idle;
                QTimer::singleShot(std::min(untilDue, 20), &idle, &QEventLoop::quit);
                idle.exec();
            } else {
                QCoreApplication::processEvents();
            }
            scanAcks();
        }
        // Over the stream's own length: on a busy machine the thread gets
        // less of a core, and the figure stays what the stream asks of it.
        result.busy = double(ThreadNs() - threadStart) / 1e9 / std::max(1.0, frames.back().first);
        // What is still on its way: at most the longest wait allowed.
        QElapsedTimer rest;
        rest.start();
        while (rest.elapsed() < 3000) {
            bool all = true;
            for (const auto& message : result.messages)
                all = all && message.second.second >= 0;
            if (all)
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            scanAcks();
        }
        return result;
    }

    // ns from the last delivery's write to the handling of the private
    // message behind it, or -1.
    qint64 PrivateChatAt() const { return m_privateChatAt; }
    // Whether the server got the acknowledgement of that message.
    bool Acknowledged(quint32 id)
    {
        Body ack(SM_MESSAGE_ACKED);
        ack.u32(id);
        const QByteArray expected = ack.Frame();
        return Wait([&] { return m_received.contains(expected); });
    }

    static bool Wait(const std::function<bool()>& condition)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > kGiveUpMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
        return true;
    }

    // The window as the user sees it next: what the loop still holds for it
    // (deferred work, layout and the paint of what changed).
    void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

private:
    QTcpServer m_listener;
    QTcpSocket* m_link = nullptr;
    QByteArray m_received;
    std::unique_ptr<ScopedDataStore> m_store;
    std::unique_ptr<MainWindow> m_window;
    qint64 m_start = 0;
    qint64 m_privateChatAt = -1;
};

// The worst figure of each measurement, in ms, and the private message's.
std::map<int, double> g_joinMs;
std::map<int, double> g_joinMessageMs;
std::map<int, double> g_rejoinMs;
std::map<int, double> g_roomListMs;
std::map<int, double> g_roomListMessageMs;
std::map<int, double> g_roomListRefreshMs;
// Per change, a member joining and one leaving.
std::map<int, std::pair<double, double>> g_changeMs;

double Ms(qint64 ns)
{
    return double(ns) / 1e6;
}

void BM_RoomJoin(benchmark::State& state)
{
    const int members = int(state.range(0));
    const std::vector<QByteArray> names = MemberNames(members, 7);
    const QByteArray frames = JoinRoomFrame("lobby", names) + PrivateMessageFrame(41);
    for (auto _ : state) {
        Session session;
        const qint64 ns = session.Deliver(frames, [&] { return session.MemberRows("lobby") == members; });
        if (ns < 0 || !session.Acknowledged(41)) {
            state.SkipWithError("the join was not shown or the message not acknowledged");
            return;
        }
        state.SetIterationTime(double(ns) / 1e9);
        g_joinMs[members] = std::max(g_joinMs[members], Ms(ns));
        g_joinMessageMs[members] = std::max(g_joinMessageMs[members], Ms(session.PrivateChatAt()));
        // The same room joined again, as after a lost connection: every
        // member leaves the list and comes back in one message.
        const QByteArray again = JoinRoomFrame("lobby", names) + PrivateMessageFrame(43);
        const qint64 rejoin = session.Deliver(
            again, [&] { return session.PrivateChatAt() >= 0 && session.MemberRows("lobby") == members; });
        if (rejoin < 0 || !session.Acknowledged(43)) {
            state.SkipWithError("the rejoin was not shown or the message not acknowledged");
            return;
        }
        g_rejoinMs[members] = std::max(g_rejoinMs[members], Ms(rejoin));
    }
}
BENCHMARK(BM_RoomJoin)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The server's room list: every public room with its count, then the own
// private rooms; the counts move between one list and the next.
QByteArray RoomListFrame(const std::vector<QByteArray>& names, int shift)
{
    Body body(SM_ROOM_LIST);
    body.u32(quint32(names.size()));
    for (const QByteArray& name : names)
        body.str(name);
    body.u32(quint32(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        body.u32(quint32((i * 37 + size_t(shift)) % 3000));
    // Two owned rooms and three member rooms, one of them operated.
    body.u32(2).str("own one").str("own two").u32(2).u32(5).u32(9);
    body.u32(3).str("member one").str("member two").str("member three").u32(3).u32(1).u32(2).u32(3);
    body.u32(1).str("member two");
    return body.Frame();
}

void BM_RoomList(benchmark::State& state)
{
    const int rooms = int(state.range(0));
    const std::vector<QByteArray> names = MemberNames(rooms, 11);
    const QByteArray frames = RoomListFrame(names, 0) + PrivateMessageFrame(42);
    for (auto _ : state) {
        Session session;
        // As after the log-in or when the user asks for the list.
        SetGlobalSetting("accept_room_list", "yes");
        QTreeWidget* list = session.Rooms().RoomList();
        const qint64 ns = session.Deliver(frames, [&] { return list->topLevelItemCount() == rooms + 5; });
        if (ns < 0 || !session.Acknowledged(42) || list->topLevelItem(0)->text(0) != QLatin1String("own one")) {
            state.SkipWithError("the room list was not shown in order or the message not acknowledged");
            return;
        }
        state.SetIterationTime(double(ns) / 1e9);
        g_roomListMs[rooms] = std::max(g_roomListMs[rooms], Ms(ns));
        g_roomListMessageMs[rooms] = std::max(g_roomListMessageMs[rooms], Ms(session.PrivateChatAt()));
        // The list again, every count changed: shown by name, then by the
        // counts.
        for (int column : {0, 1}) {
            list->sortByColumn(column, Qt::AscendingOrder);
            const quint32 id = quint32(44 + column);
            const qint64 again = session.Deliver(RoomListFrame(names, 1 + column) + PrivateMessageFrame(id),
                                                 [&] { return session.PrivateChatAt() >= 0; });
            if (again < 0 || !session.Acknowledged(id)) {
                state.SkipWithError("a later room list was not handled");
                return;
            }
            g_roomListRefreshMs[rooms] = std::max(g_roomListRefreshMs[rooms], Ms(again));
        }
    }
}
BENCHMARK(BM_RoomList)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// Members joining and leaving a room of the given size, each message on its
// own as the server sends them; the time per message.
void BM_MemberJoinLeaveStream(benchmark::State& state)
{
    constexpr int kChanges = 200;
    const int members = int(state.range(0));
    Session session;
    const qint64 joined = session.Deliver(JoinRoomFrame("lobby", MemberNames(members, 7)),
                                          [&] { return session.MemberRows("lobby") == members; });
    if (joined < 0) {
        state.SkipWithError("the join was not shown");
        return;
    }
    const std::vector<QByteArray> newcomers = MemberNames(kChanges, 13);
    qint64 joins = 0;
    qint64 leaves = 0;
    for (auto _ : state) {
        joins = 0;
        leaves = 0;
        for (const QByteArray& name : newcomers) {
            const QByteArray in = Body(SM_USER_JOINED_ROOM)
                                      .str("lobby")
                                      .str("new" + name)
                                      .u32(1)
                                      .Stats(2048, 10)
                                      .u32(0)
                                      .str("DE")
                                      .Frame();
            const QByteArray out = Body(SM_USER_LEFT_ROOM).str("lobby").str("new" + name).Frame();
            const qint64 a = session.Deliver(in, [&] { return session.MemberRows("lobby") == members + 1; });
            const qint64 b = session.Deliver(out, [&] { return session.MemberRows("lobby") == members; });
            if (a < 0 || b < 0) {
                state.SkipWithError("a change was not shown");
                return;
            }
            joins += a;
            leaves += b;
        }
        state.SetIterationTime(double(joins + leaves) / 1e9 / (2 * kChanges));
    }
    g_changeMs[members] = {Ms(joins) / kChanges, Ms(leaves) / kChanges};
}
BENCHMARK(BM_MemberJoinLeaveStream)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1);

// --- Streams in real time ---------------------------------------------------

QByteArray SaidFrame(const QByteArray& room, const QByteArray& user, const QByteArray& text)
{
    return Body(SM_SAY_CHATROOM).str(room).str(user).str(text).Frame();
}

QByteArray JoinedFrame(const QByteArray& room, const QByteArray& user)
{
    return Body(SM_USER_JOINED_ROOM).str(room).str(user).u32(1).Stats(2048, 10).u32(0).str("DE").Frame();
}

QByteArray LeftFrame(const QByteArray& room, const QByteArray& user)
{
    return Body(SM_USER_LEFT_ROOM).str(room).str(user).Frame();
}

// Text of the given length, in words, as people write.
QByteArray Words(int length, int seed)
{
    static const char* const kWords[] = {"hello", "room",  "anyone",  "seen",  "the",   "new",   "album",  "yes",
                                         "no",    "maybe", "tonight", "share", "files", "great", "thanks", "lol"};
    QByteArray text = QByteArray::number(seed);
    for (int i = seed; text.size() < length; ++i)
        text += ' ' + QByteArray(kWords[(i * 7 + i / 3) % 16]);
    text.truncate(length);
    return text;
}

struct StreamFigures {
    double worstAckMs = -1;
    int unanswered = 0;
    double busy = 0;
};

// A private message from a member every quarter of a second of the stream.
void AddPrivateMessages(std::vector<std::pair<double, QByteArray>>& frames, double from, double to, quint32 id)
{
    for (double t = from; t < to; t += 0.25)
        frames.push_back({t, PrivateMessageFrame(id++)});
}

StreamFigures RunStream(Session& session, std::vector<std::pair<double, QByteArray>> frames,
                        const std::function<void(double)>& at = nullptr)
{
    std::stable_sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<size_t, quint32> privates;
    const QByteArray privateCode = QByteArray::fromRawData("\x16\0\0\0", 4);
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].second.mid(4, 4) == privateCode)
            privates[i] = qFromLittleEndian<quint32>(frames[i].second.constData() + 8);
    }
    const Session::Streamed streamed = session.Stream(frames, privates, at);
    StreamFigures figures;
    figures.busy = streamed.busy;
    for (const auto& message : streamed.messages) {
        if (message.second.second < 0)
            ++figures.unanswered;
        else
            figures.worstAckMs = std::max(figures.worstAckMs, double(message.second.second - message.second.first));
    }
    return figures;
}

StreamFigures g_joinLeave;
StreamFigures g_flood;
double g_floodActionsMiB = 0;

// 1,500 joins and 1,500 leaves a second in a room of 20,000, with 200 lines a
// second from its members, for 20 seconds.
void BM_JoinLeaveStream(benchmark::State& state)
{
    const std::vector<QByteArray> names = MemberNames(20000, 7);
    for (auto _ : state) {
        Session session;
        if (session.Deliver(JoinRoomFrame("crowd", names), [&] { return session.MemberRows("crowd") == 20000; }) < 0) {
            state.SkipWithError("the join was not shown");
            return;
        }
        std::deque<QByteArray> present(names.begin(), names.end());
        std::mt19937 random(3);
        std::vector<std::pair<double, QByteArray>> frames;
        for (int i = 0; i < 20 * 1500; ++i) {
            const double t = i / 1500.0;
            const QByteArray newcomer = "newcomer" + QByteArray::number(i);
            frames.push_back({t, JoinedFrame("crowd", newcomer)});
            present.push_back(newcomer);
            frames.push_back({t + 0.0003, LeftFrame("crowd", present.front())});
            present.pop_front();
            if (i % 15 == 0)
                frames.push_back({t + 0.0001, SaidFrame("crowd", present[random() % present.size()], Words(80, i))});
        }
        AddPrivateMessages(frames, 0, 20, 1000);
        g_joinLeave = RunStream(session, frames);
        if (session.MemberRows("crowd") != 20000)
            state.SkipWithError("the member list lost count");
    }
    state.counters["worst_ack_ms"] = g_joinLeave.worstAckMs;
    state.counters["busy"] = g_joinLeave.busy;
}
BENCHMARK(BM_JoinLeaveStream)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// 300 lines a second of 1,000 characters for 20 seconds, then one member's
// 400 actions ("/me ...") a second of 1,000 characters for 35 seconds, then
// ordinary chat of 20 short lines a second, in a room of 20,000.
void BM_FloodStream(benchmark::State& state)
{
    const std::vector<QByteArray> names = MemberNames(20000, 9);
    for (auto _ : state) {
        Session session;
        if (session.Deliver(JoinRoomFrame("flood", names), [&] { return session.MemberRows("flood") == 20000; }) < 0) {
            state.SkipWithError("the join was not shown");
            return;
        }
        std::vector<std::pair<double, QByteArray>> frames;
        for (int i = 0; i < 20 * 300; ++i)
            frames.push_back({i / 300.0, SaidFrame("flood", names[size_t(i * 13) % names.size()], Words(1000, i))});
        for (int i = 0; i < 35 * 400; ++i)
            frames.push_back({20 + i / 400.0, SaidFrame("flood", names[7], "/me " + Words(996, i))});
        for (int i = 0; i < 10 * 20; ++i)
            frames.push_back({55 + i / 20.0, SaidFrame("flood", names[size_t(i * 31) % names.size()], Words(60, i))});
        AddPrivateMessages(frames, 0, 65, 5000);
        double before = -1;
        double after = -1;
        g_flood = RunStream(session, frames, [&](double now) {
            if (before < 0 && now >= 20)
                before = bench::ResidentMiB();
            if (after < 0 && now >= 55)
                after = bench::ResidentMiB();
        });
        g_floodActionsMiB = after - before;
    }
    state.counters["worst_ack_ms"] = g_flood.worstAckMs;
    state.counters["actions_MiB"] = g_floodActionsMiB;
}
BENCHMARK(BM_FloodStream)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// One line at a time into the room's view once it holds the given number of
// lines of history (the view keeps its bound): ordinary lines and actions of
// 300 characters, each shown before the next comes.
std::map<std::pair<int, bool>, double> g_lineUs;

void BM_RoomLineIntoHistory(benchmark::State& state)
{
    const int history = int(state.range(0));
    const bool action = state.range(1) != 0;
    const std::vector<QByteArray> names = MemberNames(20000, 5);
    Session session;
    if (session.Deliver(JoinRoomFrame("talk", names), [&] { return session.MemberRows("talk") == 20000; }) < 0) {
        state.SkipWithError("the join was not shown");
        return;
    }
    RoomForm* tab = session.Rooms().FindRoomTab("talk");
    // Each text starts with its own token; a line is shown when the view's
    // last paragraph holds it.
    auto text = [action](int n) { return (action ? "/me L" : "L") + QByteArray::number(n) + ": " + Words(290, n); };
    auto shown = [tab](int n) {
        return [tab, n] {
            return tab->ChatView()->document()->lastBlock().text().contains(QStringLiteral("L%1: ").arg(n));
        };
    };
    for (int done = 0; done < history;) {
        QByteArray chunk;
        for (int i = 0; i < 1000 && done < history; ++i, ++done)
            chunk += SaidFrame("talk", names[size_t(done) % names.size()], text(done));
        if (session.Deliver(chunk, shown(done - 1)) < 0) {
            state.SkipWithError("the history was not shown");
            return;
        }
    }
    qint64 total = 0;
    int lines = 0;
    for (auto _ : state) {
        const int n = history + lines;
        // Until the line waits for the view's next frame; then the frame,
        // drawn.
        qint64 ns = session.Deliver(SaidFrame("talk", names[size_t(n) % names.size()], text(n)),
                                    [tab] { return tab->History().HasPending(); });
        const qint64 frameStart = ThreadNs();
        tab->History().ShowPending();
        session.Settle();
        ns = ns < 0 || !shown(n)() ? -1 : ns + ThreadNs() - frameStart;
        if (ns < 0) {
            state.SkipWithError("a line was not shown");
            return;
        }
        state.SetIterationTime(double(ns) / 1e9);
        total += ns;
        ++lines;
    }
    g_lineUs[{history, action}] = double(total) / 1e3 / std::max(1, lines);
}
BENCHMARK(BM_RoomLineIntoHistory)
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({1000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(300);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MARLPINE_NO_PORT_MAPPING", "1");
    qputenv("MARLPINE_SERVER_HOST", "127.0.0.1");
    // Where nothing answers: the program's web requests go nowhere.
    qputenv("MARLPINE_WEB_HOST", "127.0.0.1:9");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath("config"));
    if (!bench::RunBenchmarks(&argc, argv))
        return 1;
    for (const auto& join : g_joinMs) {
        const double goal = join.first <= 5000 ? 500 : 2000;
        std::printf("room join of %d members into the room window: %.0f ms (goal: under %.0f ms); a private "
                    "message behind it handled after %.0f ms (goal: under 1000 ms)\n",
                    join.first, join.second, goal, g_joinMessageMs[join.first]);
        std::printf("the same room joined again after a reconnection: %.0f ms (goal: under %.0f ms)\n",
                    g_rejoinMs[join.first], goal);
    }
    // The smaller list shows that the cost grows with the list, not faster.
    for (const auto& list : g_roomListMs)
        std::printf("room list of %d rooms into the room list: %.0f ms (goal: %s); a private message behind it "
                    "handled after %.0f ms (goal: under 1000 ms)\n",
                    list.first, list.second,
                    list.first >= 50000 ? "under 1000 ms" : "at most a tenth of the 50,000 rooms'",
                    g_roomListMessageMs[list.first]);
    for (const auto& list : g_roomListRefreshMs)
        std::printf("the same %d rooms listed again with new counts, the list sorted by name or by the counts: %.0f "
                    "ms (goal: under 1000 ms at 50,000)\n",
                    list.first, list.second);
    for (const auto& change : g_changeMs)
        std::printf("in a room of %d members, one member joining: %.2f ms, one leaving: %.2f ms (goal: under 16 "
                    "ms each, one frame)\n",
                    change.first, change.second.first, change.second.second);
    for (const auto& line : g_lineUs)
        std::printf("one %s of 300 characters into a room's view holding %d lines of history, shown: %.0f us "
                    "(goal: under 4000 us, and no more at 100,000 lines than at 1,000)\n",
                    line.first.second ? "action" : "line", line.first.first, line.second);
    if (g_joinLeave.busy > 0)
        std::printf("room of 20,000 with 1,500 joins, 1,500 leaves and 200 lines a second for 20 s: every private "
                    "message acknowledged within %.0f ms (goal: under 2000 ms), %d unanswered (goal: 0); window "
                    "thread needs %.0f%% of a core\n",
                    g_joinLeave.worstAckMs, g_joinLeave.unanswered, 100 * g_joinLeave.busy);
    if (g_flood.busy > 0)
        std::printf("room of 20,000 flooded (300 lines/s of 1,000 characters for 20 s, 400 actions/s for 35 s, then "
                    "chat): every private message acknowledged within %.0f ms (goal: under 2000 ms), %d unanswered "
                    "(goal: 0); memory grew by %.1f MiB over the actions (goal: under 16 MiB); window thread needs "
                    "%.0f%% of a core\n",
                    g_flood.worstAckMs, g_flood.unanswered, g_floodActionsMiB, 100 * g_flood.busy);
    return 0;
}
