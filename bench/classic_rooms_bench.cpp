// Varn's room windows at the network's scale, in the program as its
// application object puts it together (main frame, room list bar, room
// windows), headless: the window thread's time from a server message handed
// to the server messenger, as the server socket hands it, until the windows
// are updated and every event it left is handled.
// - a room join reply of 5,000 and of 20,000 members into the room's window,
//   and a private message right behind it, until it is acknowledged;
// - a room list of 50,000 rooms into the room list bar, first after the
//   login and then as a refresh where some rooms are gone and some new;
// - members joining and leaving a room of 20,000, one message at a time and
//   in a run.
// Each figure is printed next to its goal at the end.
#include "bench/benchsupport.h"
#include "classic/core/memstream.h"
#include "classic/core/servermessenger.h"
#include "classic/core/threadpump.h"
#include "classic/network/loginmanager.h"
#include "classic/network/tests/logintestsupport.h"
#include "classic/network/userstatusmanager.h"
#include "classic/platform/modal.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/systemtray.h"
#include "classic/shell/varnapp.h"
#include "classic/social/chatroommanager.h"
#include "classic/social/messagingmanager.h"
#include "classic/social/serverlink.h"
#include "classic/uikit/textctrl.h"
#include "classic/views/chatroomview.h"
#include "classic/views/roomlistctrl.h"
#include "classic/views/userlistctrl.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Lets every event the message left run: posted calls, delayed layouts and
// the repaint of what changed.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// When the program last sent the server a private message's acknowledgement,
// and when it acknowledged each message by its id.
Clock::time_point g_lastAck;
std::map<uint32_t, Clock::time_point> g_acks;

// The whole program without a server: the send hook swallows what it sends.
class Program {
public:
    Program()
    {
        if (!m_config.isValid())
            std::abort();
        setenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit().constData(), 1);
        ui::SetModalDriver(&m_driver);
        CSystemTray::SetAvailableForTests(0);
        m_previousHook = social::SetServerSendHook([](uint32_t code, const MemStream &body) {
            if (code == MessagingManager::SM_MESSAGE_ACKED) {
                g_lastAck = Clock::now();
                uint32_t id = 0;
                if (body.GetSize() >= 4) {
                    for (int i = 3; i >= 0; --i)
                        id = (id << 8) | body.GetData()[i];
                    g_acks[id] = g_lastAck;
                }
            }
            return true;
        });
        m_driver.dialogResults.push_back(QDialog::Accepted); // the disclaimer
        m_app = std::make_unique<CVarnApp>();
        if (!m_app->InitInstance() || !m_app->MainFrame())
            std::abort();
        m_app->MainFrame()->resize(1200, 800);
        Settle();
        LogIn();
    }
    ~Program()
    {
        if (QPointer<CMainFrame> frame = m_app->MainFrame()) {
            frame->CloseWithoutAsking();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        m_app.reset();
        social::SetServerSendHook(m_previousHook);
        CSystemTray::SetAvailableForTests(-1);
        ui::SetModalDriver(nullptr);
    }

    VarnClient &Client() { return *m_app->Client(); }
    CMainFrame *Frame() { return m_app->MainFrame(); }

    // A server message as the server socket hands it over: code, then body.
    void Deliver(uint32_t code, const MemStream &body)
    {
        MemStream message;
        WriteValue(message, code);
        message.Write(body.GetData(), body.GetSize());
        Client().Messenger()->OnSocketMessage(nullptr, message);
    }

    void LogIn()
    {
        Deliver(LoginManager::SM_LOGIN, logintest::AcceptedLogIn(*Client().Login(), "benchuser", "secret"));
        Settle();
    }
    void LogOut()
    {
        Client().Login()->SetState(LS_OFFLINE);
        Settle();
    }

    // Asks for the room: its window opens, waiting for the server's reply.
    CChatroomView *OpenRoom(const std::string &room)
    {
        Client().Rooms()->JoinRoom(room);
        Settle();
        return CChatroomView::LastCreated();
    }
    void CloseRoom(CChatroomView *view)
    {
        MemStream body;
        body << view->GetRoom();
        if (ui::ChildFrame *frame = view->Frame())
            frame->close();
        Deliver(ChatroomManager::SM_LEAVE_ROOM, body);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Settle();
    }

private:
    QTemporaryDir m_config;
    ui::RecordingDriver m_driver;
    social::ServerSendHook m_previousHook;
    std::unique_ptr<CVarnApp> m_app;
};

Program *g_program = nullptr;

std::string MemberName(const std::string &prefix, int i)
{
    static const char *const parts[] = {"Ka", "lo", "Mir", "sen", "tu", "Vad", "el", "qua"};
    return parts[i % 8] + prefix + std::to_string(i * 7919 % 1000003);
}

// A join reply listing the members in the server's order (not sorted),
// with the mix of states and figures of a real room.
MemStream JoinReply(const std::string &room, const std::vector<std::string> &members)
{
    std::mt19937 random(5);
    MemStream body;
    body << room;
    WriteValue(body, uint32_t(members.size()));
    for (const std::string &name : members)
        body << name;
    WriteValue(body, uint32_t(members.size()));
    for (size_t i = 0; i < members.size(); ++i)
        WriteValue(body, uint32_t(random() % 5 == 0 ? US_AWAY : US_ONLINE));
    WriteValue(body, uint32_t(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        UserStats stats;
        stats.averageSpeed = random() % 3 == 0 ? 0 : uint32_t(random() % 500000);
        stats.sharedFiles = random() % 4 == 0 ? 0 : uint32_t(random() % 20000);
        stats.WriteTo(body);
    }
    WriteValue(body, uint32_t(members.size()));
    for (size_t i = 0; i < members.size(); ++i)
        WriteValue(body, uint32_t(0));
    return body;
}

std::vector<std::string> Members(const std::string &prefix, int count)
{
    std::vector<std::string> members;
    members.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        members.push_back(MemberName(prefix, i));
    return members;
}

// A private message from a member of the room, as the server relays it.
MemStream PrivateMessage(uint32_t id, const std::string &sender)
{
    MemStream body;
    WriteValue(body, id);
    WriteValue(body, uint32_t(1700000000));
    body << sender;
    body << std::string("are you there?");
    WriteValue(body, uint8_t(1));
    return body;
}

double g_ack5k = 0, g_ack20k = 0;
double g_join5k = 0, g_join20k = 0, g_roomList = 0, g_roomRefresh = 0, g_streamAloneUs = 0, g_streamTogetherUs = 0;

void BM_RoomJoin(benchmark::State &state)
{
    const int count = int(state.range(0));
    std::vector<double> times, acks;
    int round = 0;
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string room = "big room " + std::to_string(count) + "/" + std::to_string(round);
        const std::vector<std::string> members = Members("r" + std::to_string(round++) + "u", count);
        const MemStream reply = JoinReply(room, members);
        const MemStream message = PrivateMessage(uint32_t(round), members.back());
        CChatroomView *view = g_program->OpenRoom(room);
        state.ResumeTiming();
        const auto start = Clock::now();
        g_program->Deliver(ChatroomManager::SM_JOIN_ROOM, reply);
        Settle();
        times.push_back(MsSince(start));
        // Right behind the reply, as if both came in one read: acknowledged
        // once the window thread is done with the join.
        g_lastAck = Clock::time_point();
        g_program->Deliver(MessagingManager::SM_MESSAGE_USER, message);
        Settle();
        acks.push_back(g_lastAck == Clock::time_point()
                           ? -1
                           : std::chrono::duration<double, std::milli>(g_lastAck - start).count());
        state.PauseTiming();
        rows = size_t(view->MemberList()->topLevelItemCount());
        g_program->CloseRoom(view);
        state.ResumeTiming();
    }
    if (rows != size_t(count))
        state.SkipWithError("the member list does not hold every member");
    if (std::find(acks.begin(), acks.end(), -1.0) != acks.end())
        state.SkipWithError("the private message was not acknowledged");
    (count == 5000 ? g_join5k : g_join20k) = Median(times);
    (count == 5000 ? g_ack5k : g_ack20k) = Median(acks);
    state.counters["median_ms"] = Median(times);
}
BENCHMARK(BM_RoomJoin)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

MemStream RoomList(int count, int shift)
{
    std::mt19937 random(uint32_t(9 + shift));
    MemStream body;
    WriteValue(body, uint32_t(count));
    for (int i = 0; i < count; ++i)
        body << ("room " + std::to_string((i + shift) * 104729 % 10000019));
    WriteValue(body, uint32_t(count));
    for (int i = 0; i < count; ++i)
        WriteValue(body, uint32_t(random() % 4 == 0 ? random() % 2000 : 1 + random() % 20));
    return body;
}

// The list the server sends after the login, then a refresh where 1% of
// the rooms are gone, 1% are new and the counts have moved.
void BM_RoomList(benchmark::State &state)
{
    const int count = int(state.range(0));
    const MemStream first = RoomList(count, 0);
    const MemStream refresh = RoomList(count, count / 100);
    CRoomListCtrl *list = g_program->Frame()->RoomListBar()->List();
    g_program->Frame()->RoomListBar()->show();
    std::vector<double> firsts, refreshes;
    for (auto _ : state) {
        state.PauseTiming();
        g_program->LogOut();
        g_program->LogIn();
        state.ResumeTiming();
        auto start = Clock::now();
        g_program->Deliver(ChatroomManager::SM_ROOM_LIST, first);
        Settle();
        firsts.push_back(MsSince(start));
        start = Clock::now();
        g_program->Deliver(ChatroomManager::SM_ROOM_LIST, refresh);
        Settle();
        refreshes.push_back(MsSince(start));
    }
    if (list->topLevelItemCount() != count)
        state.SkipWithError("the room list bar does not hold every room");
    g_roomList = Median(firsts);
    g_roomRefresh = Median(refreshes);
    state.counters["first_ms"] = g_roomList;
    state.counters["refresh_ms"] = g_roomRefresh;
}
BENCHMARK(BM_RoomList)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

MemStream UserJoined(const std::string &room, int next)
{
    MemStream joined;
    joined << room;
    joined << MemberName("n", next);
    WriteValue(joined, uint32_t(US_ONLINE));
    UserStats stats;
    stats.sharedFiles = uint32_t(next % 300);
    stats.averageSpeed = uint32_t(next * 37 % 90000);
    stats.WriteTo(joined);
    WriteValue(joined, uint32_t(0));
    return joined;
}

MemStream UserLeft(const std::string &room, const std::string &user)
{
    MemStream left;
    left << room;
    left << user;
    return left;
}

// Into a room of 20,000, 1,000 changes: a new user joins, an old one
// leaves. Alone, the window thread settles after each message, as when they
// come one at a time: the tree views lay out every row of the member list
// and of the room list bar (the room's count moves its row) again, and
// paint. Together, the messages are handled one after the other and the
// thread settles once, as when they arrive in one read: the cost of the
// changes themselves.
void BM_MemberStream(benchmark::State &state)
{
    const int count = int(state.range(0));
    const std::string room = "busy room";
    const std::vector<std::string> members = Members("s", count);
    CChatroomView *view = g_program->OpenRoom(room);
    g_program->Deliver(ChatroomManager::SM_JOIN_ROOM, JoinReply(room, members));
    Settle();
    int next = 0;
    std::vector<double> alone, together;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < 500; ++i, ++next) {
            g_program->Deliver(ChatroomManager::SM_USER_JOINED_ROOM, UserJoined(room, next));
            Settle();
            g_program->Deliver(ChatroomManager::SM_USER_LEFT_ROOM, UserLeft(room, members[size_t(next)]));
            Settle();
        }
        // Milliseconds for 1,000 changes are microseconds per change.
        alone.push_back(MsSince(start));
        start = Clock::now();
        for (int i = 0; i < 500; ++i, ++next) {
            g_program->Deliver(ChatroomManager::SM_USER_JOINED_ROOM, UserJoined(room, next));
            g_program->Deliver(ChatroomManager::SM_USER_LEFT_ROOM, UserLeft(room, members[size_t(next)]));
        }
        Settle();
        together.push_back(MsSince(start));
    }
    if (view->MemberList()->topLevelItemCount() != count)
        state.SkipWithError("the member list lost count");
    g_streamAloneUs = Median(alone);
    g_streamTogetherUs = Median(together);
    state.counters["alone_us_per_change"] = g_streamAloneUs;
    state.counters["together_us_per_change"] = g_streamTogetherUs;
    g_program->CloseRoom(view);
}
BENCHMARK(BM_MemberStream)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// --- Streams in real time ------------------------------------------------------
//
// A busy room as the server sends it, message after message at the times
// they arrive: each pass of the window thread takes every message that has
// arrived by then, as the server socket hands them over, and then lets the
// windows draw. A private message from a member arrives every quarter of a
// second; how long each waits for its acknowledgement is the figure.

struct Arrival {
    double at; // seconds from the start of the stream
    uint32_t code;
    MemStream body;
};

MemStream SaidInRoom(const std::string &room, const std::string &user, const std::string &text)
{
    MemStream body;
    body << room;
    body << user;
    body << text;
    return body;
}

// Text of the given length, in words, as people write.
std::string Words(size_t length, int seed)
{
    static const char *const words[] = {"hello", "room",  "anyone",  "seen",  "the",   "new",   "album",  "yes",
                                        "no",    "maybe", "tonight", "share", "files", "great", "thanks", "lol"};
    std::string text = std::to_string(seed);
    for (int i = seed; text.size() < length; ++i) {
        text += ' ';
        text += words[size_t(i * 7 + i / 3) % 16];
    }
    text.resize(length);
    return text;
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct StreamFigures {
    double worstAckMs = 0; // of every private message, the longest wait
    int unanswered = 0;    // messages not acknowledged when the stream ended and settled
    double busy = 0;       // window thread's time over the stream's length: 1 = one core all the time
    double worstAt = 0;    // when the message that waited longest arrived, in seconds of the stream
};

// Runs the arrivals in real time; the private messages are those of code
// SM_MESSAGE_USER, whose first field is their id. Between from and to
// seconds of the stream, mark() is called (for memory figures).
StreamFigures RunStream(const std::vector<Arrival> &arrivals, const std::function<void(double)> &at = nullptr)
{
    StreamFigures figures;
    std::map<uint32_t, Clock::time_point> due;
    g_acks.clear();
    const auto start = Clock::now();
    const double threadStart = ThreadSeconds();
    size_t next = 0;
    double lastMark = -1;
    while (next < arrivals.size()) {
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        for (; next < arrivals.size() && arrivals[next].at <= now; ++next) {
            const Arrival &arrival = arrivals[next];
            if (arrival.code == MessagingManager::SM_MESSAGE_USER) {
                const unsigned char *data = arrival.body.GetData();
                due[uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24] =
                    start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(arrival.at));
            }
            g_program->Deliver(arrival.code, arrival.body);
        }
        if (at && int(now) != int(lastMark)) {
            lastMark = now;
            at(now);
        }
        // The pump's pass: what was posted to the window thread (objects
        // freed on it) runs as in the program.
        if (ThreadPump *pump = GetApplicationPump())
            pump->RunPostedCalls();
        // Idle until something happens or the next messages are due.
        const double untilDue = next < arrivals.size() ? arrivals[next].at - now : 0;
        if (untilDue > 0.001) {
            QEventLoop idle;
            QTimer::singleShot(std::min(int(untilDue * 1000), 20), &idle, &QEventLoop::quit);
            idle.exec();
        } else {
            QApplication::processEvents();
        }
    }
    // Over the stream's own length, not the time it took: on a busy machine
    // the thread gets less of a core, and the figure stays what the stream
    // asks of it.
    figures.busy = (ThreadSeconds() - threadStart) / std::max(1.0, arrivals.back().at);
    Settle();
    for (const auto &message : due) {
        const auto acked = g_acks.find(message.first);
        if (acked == g_acks.end()) {
            ++figures.unanswered;
            continue;
        }
        const double waited = std::chrono::duration<double, std::milli>(acked->second - message.second).count();
        if (waited > figures.worstAckMs) {
            figures.worstAckMs = waited;
            figures.worstAt = std::chrono::duration<double>(message.second - start).count();
        }
    }
    return figures;
}

// Private messages from a member, every quarter of a second of the stream.
void AddPrivateMessages(std::vector<Arrival> &arrivals, double from, double to, uint32_t &id)
{
    for (double t = from; t < to; t += 0.25)
        arrivals.push_back({t, MessagingManager::SM_MESSAGE_USER, PrivateMessage(id++, "friend")});
}

void SortByArrival(std::vector<Arrival> &arrivals)
{
    std::stable_sort(arrivals.begin(), arrivals.end(), [](const Arrival &a, const Arrival &b) { return a.at < b.at; });
}

StreamFigures g_joinLeave;
StreamFigures g_flood;
double g_floodActionsMiB = 0;
double g_floodActionsHeapMiB = 0;

// What the program holds in its heap, in MiB (resident memory also counts
// freed blocks the allocator keeps).
double HeapMiB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// 1,500 joins and 1,500 leaves a second in a room of 20,000, with 200 lines a
// second from its members, for 20 seconds.
void BM_JoinLeaveStream(benchmark::State &state)
{
    const std::string room = "crowded room";
    const std::vector<std::string> members = Members("c", 20000);
    for (auto _ : state) {
        CChatroomView *view = g_program->OpenRoom(room);
        g_program->Deliver(ChatroomManager::SM_JOIN_ROOM, JoinReply(room, members));
        Settle();
        std::deque<std::string> present(members.begin(), members.end());
        std::mt19937 random(3);
        std::vector<Arrival> arrivals;
        uint32_t id = 1000;
        int joined = 0;
        const double seconds = 20;
        for (int i = 0; i < int(seconds * 1500); ++i) {
            const double t = i / 1500.0;
            arrivals.push_back({t, ChatroomManager::SM_USER_JOINED_ROOM, UserJoined(room, 100000 + joined)});
            present.push_back(MemberName("n", 100000 + joined++));
            arrivals.push_back({t + 0.0003, ChatroomManager::SM_USER_LEFT_ROOM, UserLeft(room, present.front())});
            present.pop_front();
            if (i % 15 == 0) {
                const std::string &speaker = present[random() % present.size()];
                arrivals.push_back(
                    {t + 0.0001, ChatroomManager::SM_SAY_CHATROOM, SaidInRoom(room, speaker, Words(80, i))});
            }
        }
        AddPrivateMessages(arrivals, 0, seconds, id);
        SortByArrival(arrivals);
        g_joinLeave = RunStream(arrivals);
        if (view->MemberList()->topLevelItemCount() != 20000)
            state.SkipWithError("the member list lost count");
        g_program->CloseRoom(view);
    }
    state.counters["worst_ack_ms"] = g_joinLeave.worstAckMs;
    state.counters["busy"] = g_joinLeave.busy;
}
BENCHMARK(BM_JoinLeaveStream)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// 300 lines a second of 1,000 characters for 20 seconds, then one member's
// 400 actions ("/me ...") a second of 1,000 characters for 35 seconds, then
// ordinary chat of 20 short lines a second, in a room of 20,000.
void BM_FloodStream(benchmark::State &state)
{
    const std::string room = "flooded room";
    const std::vector<std::string> members = Members("f", 20000);
    for (auto _ : state) {
        CChatroomView *view = g_program->OpenRoom(room);
        g_program->Deliver(ChatroomManager::SM_JOIN_ROOM, JoinReply(room, members));
        Settle();
        std::vector<Arrival> arrivals;
        uint32_t id = 5000;
        for (int i = 0; i < 20 * 300; ++i)
            arrivals.push_back({i / 300.0, ChatroomManager::SM_SAY_CHATROOM,
                                SaidInRoom(room, members[size_t(i * 13) % members.size()], Words(1000, i))});
        for (int i = 0; i < 35 * 400; ++i)
            arrivals.push_back({20 + i / 400.0, ChatroomManager::SM_SAY_CHATROOM,
                                SaidInRoom(room, members[7], "/me " + Words(996, i))});
        for (int i = 0; i < 10 * 20; ++i)
            arrivals.push_back({55 + i / 20.0, ChatroomManager::SM_SAY_CHATROOM,
                                SaidInRoom(room, members[size_t(i * 31) % members.size()], Words(60, i))});
        AddPrivateMessages(arrivals, 0, 65, id);
        SortByArrival(arrivals);
        double before = -1;
        double after = -1;
        double heapBefore = 0;
        double heapAfter = 0;
        g_flood = RunStream(arrivals, [&](double now) {
            if (before < 0 && now >= 20) {
                before = bench::ResidentMiB();
                heapBefore = HeapMiB();
            }
            if (after < 0 && now >= 55) {
                after = bench::ResidentMiB();
                heapAfter = HeapMiB();
            }
        });
        g_floodActionsMiB = after - before;
        g_floodActionsHeapMiB = heapAfter - heapBefore;
        g_program->CloseRoom(view);
    }
    state.counters["worst_ack_ms"] = g_flood.worstAckMs;
    state.counters["actions_MiB"] = g_floodActionsMiB;
}
BENCHMARK(BM_FloodStream)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// One line at a time into the room window's chat text once it holds the
// given number of lines of history (the text keeps its bound): ordinary
// lines and actions of 300 characters, each drawn before the next comes.
std::map<std::pair<int, bool>, double> g_lineUs;

void BM_RoomLineIntoHistory(benchmark::State &state)
{
    const int history = int(state.range(0));
    const bool action = state.range(1) != 0;
    const std::string room = "talk " + std::to_string(history) + (action ? " actions" : " lines");
    const std::vector<std::string> members = Members("t", 20000);
    CChatroomView *view = g_program->OpenRoom(room);
    g_program->Deliver(ChatroomManager::SM_JOIN_ROOM, JoinReply(room, members));
    Settle();
    auto text = [action](int n) { return (action ? "/me " : "") + Words(300, n); };
    for (int n = 0; n < history; ++n) {
        g_program->Deliver(ChatroomManager::SM_SAY_CHATROOM,
                           SaidInRoom(room, members[size_t(n) % members.size()], text(n)));
        if (n % 1000 == 999)
            Settle();
    }
    view->ChatText()->DrawFrame();
    Settle();
    double total = 0;
    int lines = 0;
    for (auto _ : state) {
        const int n = history + lines;
        const double start = ThreadSeconds();
        g_program->Deliver(ChatroomManager::SM_SAY_CHATROOM,
                           SaidInRoom(room, members[size_t(n) % members.size()], text(n)));
        view->ChatText()->DrawFrame();
        Settle();
        const double seconds = ThreadSeconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
        ++lines;
    }
    g_lineUs[{history, action}] = total * 1e6 / std::max(1, lines);
    g_program->CloseRoom(view);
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

int main(int argc, char **argv)
{
    // Nothing but this machine is reached, and no port is mapped on a router.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("MARLPINE_SERVER_HOST", "127.0.0.1", 1);
    setenv("MARLPINE_WEB_HOST", "127.0.0.1:9", 1);
    setenv("MARLPINE_NO_PORT_MAPPING", "1", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        Program program;
        g_program = &program;
        benchmark::RunSpecifiedBenchmarks();
        g_program = nullptr;
    }
    benchmark::Shutdown();
    if (g_join5k > 0)
        std::printf("classic room join of 5,000 members: %.1f ms (goal: under 500 ms); a private message behind it "
                    "acknowledged after %.1f ms (goal: under 1000 ms)\n",
                    g_join5k, g_ack5k);
    if (g_join20k > 0)
        std::printf("classic room join of 20,000 members: %.1f ms (goal: under 2000 ms); a private message behind "
                    "it acknowledged after %.1f ms (goal: under 1000 ms)\n",
                    g_join20k, g_ack20k);
    if (g_roomList > 0)
        std::printf("classic room list of 50,000 rooms: %.1f ms, refresh %.1f ms (goal: under 1000 ms each)\n",
                    g_roomList, g_roomRefresh);
    if (g_streamAloneUs > 0)
        std::printf(
            "classic member joins and leaves in a room of 20,000, one at a time: %.1f us per change (goal: under "
            "10000 us); one after the other: %.1f us per change (goal: under 200 us)\n",
            g_streamAloneUs, g_streamTogetherUs);
    for (const auto &line : g_lineUs)
        std::printf("classic: one %s of 300 characters into a room window holding %d lines of history, drawn: %.0f us "
                    "(goal: under 4000 us, and no more at 100,000 lines than at 1,000)\n",
                    line.first.second ? "action" : "line", line.first.first, line.second);
    if (g_joinLeave.busy > 0)
        std::printf("classic room of 20,000 with 1,500 joins, 1,500 leaves and 200 lines a second for 20 s: every "
                    "private message acknowledged within %.0f ms (goal: under 2000 ms), %d unanswered (goal: 0); "
                    "the window thread needs %.0f%% of a core; the longest wait began %.1f s into the stream\n",
                    g_joinLeave.worstAckMs, g_joinLeave.unanswered, 100 * g_joinLeave.busy, g_joinLeave.worstAt);
    if (g_flood.busy > 0)
        std::printf("classic room of 20,000 flooded (300 lines/s of 1,000 characters for 20 s, 400 actions/s for 35 "
                    "s, then chat): every private message acknowledged within %.0f ms (goal: under 2000 ms), %d "
                    "unanswered (goal: 0); memory grew by %.1f MiB over the actions (goal: under 16 MiB; the heap by "
                    "%.1f MiB); window "
                    "thread needs %.0f%% of a core; the longest wait began %.1f s into the stream\n",
                    g_flood.worstAckMs, g_flood.unanswered, g_floodActionsMiB, g_floodActionsHeapMiB,
                    100 * g_flood.busy, g_flood.worstAt);
    return 0;
}
