// The classic client's listener under a flood of connections, with the
// admission of a desktop session's descriptor limit (1,024: 335 peer
// connections admitted). The listener, the accept processes and the
// window thread's pump run in this process, as in the client; the
// connections come from a child process, so that the figures are the
// listener's alone.
//   - accepted and shed: the table is full of idle connections, and 1,000
//     more arrive; each is accepted and an idle one is closed to make room
//     (or, while too many are still on their way out, it is refused).
//     Reported: time and CPU per 1,000 (goals: under 2 s, which includes the
//     flood's own pace, and under 0.25 s of the client's CPU).
//   - idle: 1,100 connections that send nothing are held open while the
//     client waits. Reported: the client's CPU use, as a share of one core
//     (goal: under a tenth).
// MARLPINE_BENCH_IDLE_SECONDS sets how long the idle connections are held
// (default 5).
#include "bench/classicpumpsupport.h"

#include "classic/core/connector.h"
#include "classic/core/framebudget.h"
#include "classic/core/functor.h"
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/peeradmission.h"
#include "classic/core/threadpump.h"
#include "classic/network/peerconnector.h"

#include "classic/platform/net.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kLoopback = 0x7F000001u;
constexpr uint64_t kSessionLimit = 1024;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The child: on "<n>\n" opens n connections to the port and answers "<n>\n"
// once they are all open; each sends nothing and is never read. Ends when
// its parent closes the control channel.
void RunFlooder(int control, uint16_t port)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> held;
    std::string line;
    char byte;
    while (read(control, &byte, 1) == 1) {
        if (byte != '\n') {
            line += byte;
            continue;
        }
        const int count = std::atoi(line.c_str());
        line.clear();
        int opened = 0;
        for (int i = 0; i < count; ++i) {
            const int fd = plat::net::CreateTcpSocket();
            if (fd < 0)
                break;
            if (!plat::net::Connect(fd, kLoopback, port, 10000)) {
                close(fd);
                continue;
            }
            held.push_back(fd);
            ++opened;
        }
        const std::string reply = std::to_string(opened) + "\n";
        if (write(control, reply.data(), reply.size()) < 0)
            break;
    }
    _exit(0);
}

// The client's side: the listener with its admission, the peer connector's
// accept processes, the window thread's pump on this thread.
class ListenerSide : public Weakable {
public:
    ListenerSide()
    {
        SetApplicationPump(&m_pump);
        m_manager.Initialize();
        m_peers.reset(new PeerConnector);
        m_peers->SetUPnPEnabled(false);
        m_peers->SetBindAddress(kLoopback);
        m_peers->SetListenFunction([this](uint16_t) { return m_connector.Listen(0, kLoopback); });
        m_peers->Start();
    }
    ~ListenerSide() override
    {
        m_connector.StopListening();
        m_peers.reset();
        RunUntil([] { return true; });
        SetApplicationPump(nullptr);
    }

    uint16_t Port() const { return static_cast<uint16_t>(m_peers->GetListenPort()); }
    PeerAdmission &Admission() { return m_admission; }

    // Runs the pump for the time given; nothing else runs meanwhile.
    void RunFor(uint32_t ms)
    {
        m_pump.Schedule(new member_call0<ListenerSide>(this, &ListenerSide::Stop), ms, false);
        m_pump.Run(false);
    }
    void Stop() { m_pump.RequestStop(); }

    // Runs the pump until the condition (tested on another thread) holds.
    void RunUntil(const std::function<bool()> &done)
    {
        bench::RunPumpWhileWatching(m_pump, done, std::chrono::milliseconds(2));
    }

private:
    ThreadPump m_pump;
    PeerAdmission m_admission{PeerAdmission::LimitsFor(kSessionLimit)};
    FrameBudget m_frames;
    OverlappedSocketManager m_manager;
    Connector m_connector{m_admission, m_frames};
    std::unique_ptr<PeerConnector> m_peers;
};

// The flooding child and the channel that steers it.
class Flooder {
public:
    explicit Flooder(uint16_t port)
    {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            std::abort();
        m_pid = fork();
        if (m_pid == 0) {
            close(ends[0]);
            RunFlooder(ends[1], port);
        }
        close(ends[1]);
        m_control = ends[0];
    }
    ~Flooder()
    {
        close(m_control);
        waitpid(m_pid, nullptr, 0);
    }
    void Open(int count)
    {
        const std::string line = std::to_string(count) + "\n";
        if (write(m_control, line.data(), line.size()) < 0)
            std::abort();
    }
    // True once the child has answered; takes the answer.
    bool Answered()
    {
        pollfd pfd{m_control, POLLIN, 0};
        if (poll(&pfd, 1, 0) != 1)
            return false;
        char buffer[64];
        return read(m_control, buffer, sizeof buffer) > 0;
    }

private:
    pid_t m_pid = -1;
    int m_control = -1;
};

// Holds the client's own descriptor limit at a desktop session's for the
// run, as the scenario has it.
class SessionLimit {
public:
    SessionLimit()
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit session = m_saved;
        session.rlim_cur = std::min<rlim_t>(kSessionLimit, m_saved.rlim_max);
        setrlimit(RLIMIT_NOFILE, &session);
    }
    ~SessionLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved{};
};

void BM_AcceptedAndShed(benchmark::State &state)
{
    SessionLimit session;
    double wallPerThousand = 0;
    double cpuPerThousand = 0;
    uint64_t refused = 0;
    for (auto _ : state) {
        ListenerSide side;
        Flooder flooder(side.Port());
        const uint32_t cap = side.Admission().GetLimits().admitted;
        // A table full of idle connections.
        flooder.Open(static_cast<int>(cap));
        side.RunUntil([&] { return flooder.Answered(); });
        side.RunUntil([&] { return side.Admission().GetCounts().admitted >= cap; });

        const PeerAdmission::Counts before = side.Admission().GetCounts();
        const double wall0 = WallSeconds();
        const double cpu0 = CpuSeconds();
        flooder.Open(1000);
        bool answered = false;
        side.RunUntil([&] {
            answered = answered || flooder.Answered();
            const PeerAdmission::Counts counts = side.Admission().GetCounts();
            // A newcomer is refused instead while too many are on their way out.
            const uint64_t settled = counts.closedForRoom - before.closedForRoom + counts.refused - before.refused;
            return answered && settled >= 1000 && counts.closing == 0;
        });
        wallPerThousand = WallSeconds() - wall0;
        cpuPerThousand = CpuSeconds() - cpu0;
        refused = side.Admission().GetCounts().refused - before.refused;
    }
    state.counters["wall_s_per_1000"] = wallPerThousand;
    state.counters["cpu_s_per_1000"] = cpuPerThousand;
    std::printf("1,000 connections accepted and shed past a full table: %.3f s (goal: under 2 s), "
                "%.3f s of CPU (goal: under 0.25 s); %llu of them refused at once\n",
                wallPerThousand, cpuPerThousand, static_cast<unsigned long long>(refused));
}

void BM_IdleConnectionsHeld(benchmark::State &state)
{
    SessionLimit session;
    const char *text = std::getenv("MARLPINE_BENCH_IDLE_SECONDS");
    const double seconds = text ? std::atof(text) : 5.0;
    double share = 0;
    uint32_t admitted = 0;
    for (auto _ : state) {
        ListenerSide side;
        Flooder flooder(side.Port());
        const uint32_t cap = side.Admission().GetLimits().admitted;
        flooder.Open(1100);
        side.RunUntil([&] { return flooder.Answered(); });
        side.RunUntil([&] {
            const PeerAdmission::Counts counts = side.Admission().GetCounts();
            return counts.admitted >= cap && counts.closing == 0;
        });
        admitted = side.Admission().GetCounts().admitted;
        const double wall0 = WallSeconds();
        const double cpu0 = CpuSeconds();
        side.RunFor(static_cast<uint32_t>(seconds * 1000));
        share = (CpuSeconds() - cpu0) / (WallSeconds() - wall0);
    }
    state.counters["core_share"] = share;
    std::printf("1,100 idle connections held (%u admitted): %.3f of a core (goal: under 0.1)\n", admitted, share);
}

BENCHMARK(BM_AcceptedAndShed)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleConnectionsHeld)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
