// Varn's user list at the size an imported list reaches: 10,000 members,
// read from the stored user list as the program starts, in the program as
// its application object puts it together (main frame, user list bar shown),
// headless. Server messages are handed to the server messenger as the
// server socket hands them.
// - The log-in: the server's answers for every member (the reply to the
//   request to watch him, then his status and his statistics) arrive
//   together, with a private message behind them. The figure is the time the
//   window thread spends from their arrival until the bar shows them, every
//   event they left is handled and the private message is acknowledged.
// - The global user list naming the same members, into its window.
// - A status storm: for ten seconds, 2,500 status changes and 2,500
//   statistics updates a second for members (shown in the bar and in the
//   global user list), each handed over when it is due, with a private
//   message every 200 ms among them. The figures are how long the slowest
//   private message waited from being due to being acknowledged, and the
//   window thread's time per second of the storm.
// Each figure is printed next to its goal at the end.
#include "classic/core/memstream.h"
#include "classic/core/servermessenger.h"
#include "classic/network/loginmanager.h"
#include "classic/network/tests/logintestsupport.h"
#include "classic/network/userstatusmanager.h"
#include "classic/platform/modal.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/systemtray.h"
#include "classic/shell/varnapp.h"
#include "classic/social/messagingmanager.h"
#include "classic/social/serverlink.h"
#include "classic/social/userlistmanager.h"
#include "classic/views/globaluserlistview.h"
#include "classic/views/userlistbar.h"
#include "classic/views/userlistctrl.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kMembers = 10000;

// The time the window thread has run, in ns.
int64_t ThreadNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QElapsedTimer g_wall;
// Wall time (ns since g_wall started) of each private message's
// acknowledgement, by message id.
std::map<uint32_t, int64_t> g_acks;

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

std::vector<std::string> MemberNames(int count)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    std::mt19937 random(3);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name;
        const int length = 4 + int(random() % 12);
        for (int c = 0; c < length; ++c)
            name += kLetters[random() % (sizeof kLetters - 1)];
        name += std::to_string(i);
        names.push_back(name);
    }
    return names;
}

UserStatus StatusOf(size_t i)
{
    return i % 10 < 6 ? US_ONLINE : i % 10 < 7 ? US_AWAY : US_OFFLINE;
}

// The program started with the members in its stored user list, logged in.
class Program {
public:
    explicit Program(const std::vector<std::string> &names)
    {
        if (!m_config.isValid())
            std::abort();
        setenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit().constData(), 1);
        const std::string folder = m_config.path().toStdString() + "/MarlPine";
        ::mkdir(folder.c_str(), 0700);
        {
            // The user list as the program writes it.
            MemStream list;
            WriteValue(list, uint32_t(names.size()));
            for (const std::string &name : names)
                list << name;
            std::ofstream file(folder + "/hotlist.cfg", std::ios::binary);
            file.write(reinterpret_cast<const char *>(list.GetData()), list.GetSize());
        }
        ui::SetModalDriver(&m_driver);
        CSystemTray::SetAvailableForTests(0);
        m_previousHook = social::SetServerSendHook([](uint32_t code, const MemStream &body) {
            if (code == MessagingManager::SM_MESSAGE_ACKED && body.GetSize() >= 4) {
                const unsigned char *b = body.GetData();
                g_acks[uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24] =
                    g_wall.nsecsElapsed();
            }
            return true;
        });
        m_driver.dialogResults.push_back(QDialog::Accepted); // the disclaimer
        m_app = std::make_unique<CVarnApp>();
        if (!m_app->InitInstance() || !m_app->MainFrame())
            std::abort();
        m_app->MainFrame()->resize(1200, 800);
        m_app->MainFrame()->show();
        Settle();
        Deliver(LoginManager::SM_LOGIN, logintest::AcceptedLogIn(*Client().Login(), "benchuser", "secret"));
        Settle();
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
    CUserListCtrl *List() { return CUserListBar::GetInstance()->List(); }

    void Deliver(uint32_t code, const MemStream &body)
    {
        MemStream message;
        WriteValue(message, code);
        message.Write(body.GetData(), body.GetSize());
        Client().Messenger()->OnSocketMessage(nullptr, message);
    }

private:
    QTemporaryDir m_config;
    ui::RecordingDriver m_driver;
    social::ServerSendHook m_previousHook;
    std::unique_ptr<CVarnApp> m_app;
};

struct Message {
    uint32_t code;
    MemStream body;
};

Message AddUserReply(const std::string &name)
{
    MemStream body;
    body << name;
    WriteValue(body, uint8_t(1));
    return {UserStatusManager::SM_ADD_USER, body};
}

Message StatusMessage(const std::string &name, UserStatus status, bool privileged)
{
    MemStream body;
    body << name;
    WriteValue(body, uint32_t(status));
    WriteValue(body, uint8_t(privileged ? 1 : 0));
    return {UserStatusManager::SM_GET_USER_STATUS, body};
}

Message StatsMessage(const std::string &name, uint32_t speed, uint32_t files)
{
    MemStream body;
    body << name;
    UserStats stats;
    stats.averageSpeed = speed;
    stats.sharedFiles = files;
    stats.WriteTo(body);
    return {UserStatusManager::SM_GET_USER_STATS, body};
}

Message PrivateMessage(uint32_t id)
{
    MemStream body;
    WriteValue(body, id);
    WriteValue(body, uint32_t(1700000000));
    body << std::string("friend");
    body << ("ping " + std::to_string(id));
    WriteValue(body, uint8_t(1));
    return {MessagingManager::SM_MESSAGE_USER, body};
}

// The server's global user list naming every member, as the program asks
// for it: names, statuses, statistics and queued downloads by position.
Message GlobalUserList(const std::vector<std::string> &names)
{
    MemStream body;
    WriteValue(body, uint32_t(names.size()));
    for (const std::string &name : names)
        body << name;
    WriteValue(body, uint32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        WriteValue(body, uint32_t(StatusOf(i)));
    WriteValue(body, uint32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        UserStats stats;
        stats.averageSpeed = uint32_t(i * 97 % 500000);
        stats.sharedFiles = uint32_t(i * 31 % 20000);
        stats.WriteTo(body);
    }
    WriteValue(body, uint32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        WriteValue(body, uint32_t(i % 3));
    return {UserStatusManager::SM_GLOBAL_USER_LIST, body};
}

std::vector<Message> LogInAnswers(const std::vector<std::string> &names)
{
    std::vector<Message> messages;
    for (const std::string &name : names)
        messages.push_back(AddUserReply(name));
    for (size_t i = 0; i < names.size(); ++i)
        messages.push_back(StatusMessage(names[i], StatusOf(i), i % 50 == 0));
    for (size_t i = 0; i < names.size(); ++i)
        messages.push_back(StatsMessage(names[i], uint32_t(i * 97 % 500000), uint32_t(i * 31 % 20000)));
    return messages;
}

double g_logInMs = -1;
// By the column the user list bar is sorted by.
struct StormFigures {
    double worstMs = -1;
    double medianMs = -1;
    double busyMsPerSecond = -1;
};
std::map<int, StormFigures> g_storms;
double g_globalListMs = -1;

void BM_ClassicLogInAnswers(benchmark::State &state)
{
    const std::vector<std::string> names = MemberNames(kMembers);
    std::vector<Message> answers = LogInAnswers(names);
    answers.push_back(PrivateMessage(7));
    for (auto _ : state) {
        Program program(names);
        if (program.List()->topLevelItemCount() != kMembers) {
            state.SkipWithError("the user list bar does not hold every member");
            return;
        }
        g_acks.clear();
        const int64_t start = ThreadNs();
        for (const Message &message : answers)
            program.Deliver(message.code, message.body);
        Settle();
        const int64_t ns = ThreadNs() - start;
        const int row = program.List()->FindRow(names.back());
        if (!g_acks.count(7) || row < 0 ||
            program.List()->topLevelItem(row)->text(CUserListCtrl::kFilesColumn).isEmpty()) {
            state.SkipWithError("the answers were not shown or the message not acknowledged");
            return;
        }
        state.SetIterationTime(double(ns) / 1e9);
        g_logInMs = std::max(g_logInMs, double(ns) / 1e6);
    }
}
BENCHMARK(BM_ClassicLogInAnswers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_ClassicStatusStorm(benchmark::State &state)
{
    constexpr int kSeconds = 10;
    constexpr int kPerSecond = 2500;
    const std::vector<std::string> names = MemberNames(kMembers);
    Program program(names);
    for (const Message &message : LogInAnswers(names))
        program.Deliver(message.code, message.body);
    Settle();
    // The same members in a global user list window: the storm reaches it
    // too.
    const Message global = GlobalUserList(names);
    const int64_t globalFrom = ThreadNs();
    program.Deliver(global.code, global.body);
    Settle();
    g_globalListMs = double(ThreadNs() - globalFrom) / 1e6;
    CGlobalUserListView *globalView = CGlobalUserListView::GetNewest();
    if (!globalView || globalView->List()->topLevelItemCount() != kMembers) {
        state.SkipWithError("the global user list does not show every member");
        return;
    }
    // The bar as the user sorted it: by the status (as it starts) or by
    // the shared files.
    const int column = int(state.range(0));
    if (program.List()->GetSortColumn() != column)
        program.List()->OnHeaderItemClick(column);
    Settle();
    StormFigures &figures = g_storms[column];
    std::mt19937 random(17);
    std::vector<UserStatus> status(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        status[i] = StatusOf(i);
    uint32_t id = 100;
    for (auto _ : state) {
        struct Due {
            int64_t at;
            Message message;
        };
        std::vector<Due> stream;
        std::vector<std::pair<int64_t, uint32_t>> pings;
        const int64_t step = 1000000000LL / kPerSecond;
        for (int64_t i = 0; i < int64_t(kSeconds) * kPerSecond; ++i) {
            const int64_t due = i * step;
            const size_t who = random() % names.size();
            status[who] = UserStatus((status[who] + 1 + random() % 2) % 3);
            stream.push_back({due, StatusMessage(names[who], status[who], false)});
            const size_t other = random() % names.size();
            stream.push_back(
                {due + step / 2, StatsMessage(names[other], uint32_t(random() % 500000), uint32_t(random() % 20000))});
            if (i % (kPerSecond / 5) == kPerSecond / 10) {
                stream.push_back({due + step / 2, PrivateMessage(id)});
                pings.emplace_back(due + step / 2, id++);
            }
        }
        g_acks.clear();
        const int64_t busyFrom = ThreadNs();
        const int64_t start = g_wall.nsecsElapsed();
        size_t next = 0;
        // Each message is handed over once it is due; between the handovers
        // the window thread does what they left (layout, paint) and waits.
        QEventLoop loop;
        QTimer feeder;
        feeder.setInterval(1);
        QObject::connect(&feeder, &QTimer::timeout, [&] {
            const int64_t now = g_wall.nsecsElapsed() - start;
            while (next < stream.size() && stream[next].at <= now) {
                program.Deliver(stream[next].message.code, stream[next].message.body);
                ++next;
            }
            if (next == stream.size())
                loop.quit();
        });
        feeder.start();
        loop.exec();
        feeder.stop();
        Settle();
        figures.busyMsPerSecond = double(ThreadNs() - busyFrom) / 1e6 / kSeconds;
        std::vector<int64_t> waits;
        for (const auto &ping : pings) {
            const auto ack = g_acks.find(ping.second);
            if (ack == g_acks.end()) {
                state.SkipWithError("a private message was not acknowledged");
                return;
            }
            waits.push_back(ack->second - start - ping.first);
        }
        std::sort(waits.begin(), waits.end());
        figures.worstMs = std::max(figures.worstMs, double(waits.back()) / 1e6);
        figures.medianMs = double(waits[waits.size() / 2]) / 1e6;
        state.SetIterationTime(double(waits.back()) / 1e9);
    }
}
BENCHMARK(BM_ClassicStatusStorm)
    ->Arg(CUserListCtrl::kStatusColumn)
    ->Arg(CUserListCtrl::kFilesColumn)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Nothing but this machine is reached, and no port is mapped on a router.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("MARLPINE_SERVER_HOST", "127.0.0.1", 1);
    setenv("MARLPINE_WEB_HOST", "127.0.0.1:9", 1);
    setenv("MARLPINE_NO_PORT_MAPPING", "1", 1);
    QApplication app(argc, argv);
    g_wall.start();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_logInMs >= 0)
        std::printf("classic log-in with %d members in the user list: the server's answers hold the window thread "
                    "%.0f ms (goal: under 3000 ms)\n",
                    kMembers, g_logInMs);
    if (g_globalListMs >= 0)
        std::printf("classic global user list of the %d members into its window: %.0f ms (goal: under 3000 ms)\n",
                    kMembers, g_globalListMs);
    for (const auto &storm : g_storms)
        std::printf("classic: 2,500 status changes and 2,500 statistics updates a second for members of a list of "
                    "%d, shown in the user list bar (sorted by %s) and a global user list: private messages "
                    "acknowledged after at most %.0f ms, median %.0f ms (goal: under 2000 ms); the window thread "
                    "busy %.0f ms per second of it (at 1000 ms it would fall behind)\n",
                    kMembers, storm.first == CUserListCtrl::kStatusColumn ? "status" : "files", storm.second.worstMs,
                    storm.second.medianMs, storm.second.busyMsPerSecond);
    return 0;
}
