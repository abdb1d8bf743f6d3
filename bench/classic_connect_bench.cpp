// The classic client's outgoing connects while many go unanswered. The
// connector and the window thread's pump run in this process, as in the
// client. An address that drops every packet is a listener on 127.0.0.1
// whose accept queue is full and who never accepts: a connect to it lasts
// until the client's time-out (21 s), as one to a peer behind a firewall
// that drops packets does.
//   For 0, 300 and 1,000 such connects under way, one connect to a peer
//   that listens, then the server's connection (its own lane). Reported:
//   the time until each is connected (goal: under 1 s, whatever is under
//   way), the threads and resident memory the client holds more than
//   before while they are under way (goals: one thread, under 16 MiB), and
//   the CPU time the process uses over the next 5 s, the connections made
//   kept open and the others still under way (goal: under 1% of a CPU,
//   50 ms).
#include "classic/core/connector.h"
#include "classic/core/framebudget.h"
#include "classic/core/functor.h"
#include "classic/core/peeradmission.h"
#include "classic/core/sockethandle.h"
#include "classic/core/threadpump.h"

#include "classic/platform/net.h"

#include "bench/benchsupport.h"
#include "bench/classicpumpsupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace {

constexpr uint32_t kLoopbackAddress = 0x7F000001u;
// The stretch the CPU at rest is measured over.
constexpr int kRestMs = 5000;
// The CPU over it at 2867fca, where the connecting thread kept the sockets
// it had handed over on its poller and spun, for 0, 300 and 1,000
// unanswered connects, on the machine of docs/performance.md.
double PreviousHeadRestCpuMs(int unanswered)
{
    return unanswered == 0 ? 4610 : 4860;
}

// The CPU time this process has used, in ms.
double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

int ProcessThreads()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    int threads = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "Threads:", 8) == 0)
            threads = std::atoi(line + 8);
    }
    std::fclose(status);
    return threads;
}

// A port whose connects never complete: its accept queue is full.
class UnansweringPort {
public:
    UnansweringPort()
    {
        uint32_t address = 0;
        m_listening = plat::net::CreateTcpSocket();
        if (!plat::net::Bind(m_listening, kLoopbackAddress, 0) || !plat::net::Listen(m_listening, 0) ||
            !plat::net::GetSocketName(m_listening, address, m_port))
            std::abort();
        for (int i = 0; i < 8; ++i) {
            const plat::net::SOCKET s = plat::net::CreateTcpSocket();
            if (!plat::net::Connect(s, kLoopbackAddress, m_port, 100)) {
                plat::net::CloseSocket(s);
                return;
            }
            m_queued.push_back(s);
        }
        std::fprintf(stderr, "the accept queue never filled\n");
        std::abort();
    }
    ~UnansweringPort()
    {
        for (plat::net::SOCKET s : m_queued)
            plat::net::CloseSocket(s);
        plat::net::CloseSocket(m_listening);
    }
    uint16_t Port() const { return m_port; }

private:
    plat::net::SOCKET m_listening = plat::net::INVALID_SOCKET;
    uint16_t m_port = 0;
    std::vector<plat::net::SOCKET> m_queued;
};

// The client's side: the connector and the window thread's pump.
class ConnectingSide : public Weakable {
public:
    ConnectingSide() { SetApplicationPump(&m_pump); }
    ~ConnectingSide() override
    {
        m_connector.reset();
        RunUntil([] { return true; });
        for (SocketHandle *handle : m_handles)
            delete handle;
        SetApplicationPump(nullptr);
    }
    Connector &GetConnector() { return *m_connector; }

    void OnPeerConnected(uint32_t id, SocketHandle *handle) { Note(m_peers, id, handle); }
    void OnServerConnected(uint32_t id, SocketHandle *handle) { Note(m_servers, id, handle); }
    bool PeerConnected(uint32_t id) const { return m_peers.count(id) != 0; }
    bool ServerConnected(uint32_t id) const { return m_servers.count(id) != 0; }

    // Runs the pump until the condition (tested on another thread) holds.
    void RunUntil(const std::function<bool()> &done)
    {
        bench::RunPumpWhileWatching(m_pump, done, std::chrono::milliseconds(1));
    }

private:
    void Note(std::set<uint32_t> &connected, uint32_t id, SocketHandle *handle)
    {
        if (!handle)
            return;
        m_handles.push_back(handle);
        connected.insert(id);
    }

    ThreadPump m_pump;
    PeerAdmission m_admission{PeerAdmission::LimitsFor(PeerAdmission::kDescriptorTarget)};
    FrameBudget m_frames;
    std::unique_ptr<Connector> m_connector{new Connector(m_admission, m_frames)};
    std::vector<SocketHandle *> m_handles;
    std::set<uint32_t> m_peers;
    std::set<uint32_t> m_servers;
};

void BM_LivePeerBesideUnansweredConnects(benchmark::State &state)
{
    plat::net::RaiseDescriptorLimit(PeerAdmission::kDescriptorTarget);
    const int unanswered = static_cast<int>(state.range(0));
    double peerMs = 0;
    double serverMs = 0;
    int moreThreads = 0;
    double moreMiB = 0;
    int endedMeanwhile = 0;
    double restCpuMs = 0;
    for (auto _ : state) {
        UnansweringPort deadEnd;
        uint16_t livePort = 0;
        uint32_t address = 0;
        const plat::net::SOCKET live = plat::net::CreateTcpSocket();
        if (!plat::net::Bind(live, kLoopbackAddress, 0) || !plat::net::Listen(live, 128) ||
            !plat::net::GetSocketName(live, address, livePort))
            std::abort();
        {
            ConnectingSide side;
            Connector &connector = side.GetConnector();
            const int threadsBefore = ProcessThreads();
            // The connecting thread comes with the first connect; what the memory
            // holds more is counted from there.
            const uint32_t warm =
                connector.GetConnectQueue().Start(kLoopbackAddress, livePort, &side, &ConnectingSide::OnPeerConnected);
            side.RunUntil([&] { return side.PeerConnected(warm); });
            const double memoryBefore = bench::ResidentMiB();

            for (int i = 0; i < unanswered; ++i)
                connector.GetConnectQueue().Start(kLoopbackAddress, deadEnd.Port(), &side,
                                                  &ConnectingSide::OnPeerConnected);
            const auto start = std::chrono::steady_clock::now();
            const uint32_t peer =
                connector.GetConnectQueue().Start(kLoopbackAddress, livePort, &side, &ConnectingSide::OnPeerConnected);
            side.RunUntil([&] { return side.PeerConnected(peer); });
            peerMs = bench::MsBetween(start, std::chrono::steady_clock::now());

            const auto serverStart = std::chrono::steady_clock::now();
            const uint32_t server = connector.GetServerConnectQueue().Start(kLoopbackAddress, livePort, &side,
                                                                            &ConnectingSide::OnServerConnected);
            side.RunUntil([&] { return side.ServerConnected(server); });
            serverMs = bench::MsBetween(serverStart, std::chrono::steady_clock::now());
            moreThreads = ProcessThreads() - threadsBefore;
            moreMiB = bench::ResidentMiB() - memoryBefore;
            // Nothing is asked of the connector meanwhile: the pump does
            // not run, and no connect under way ends within the 5 s.
            const double cpuBefore = ProcessCpuMs();
            std::this_thread::sleep_for(std::chrono::milliseconds(kRestMs));
            restCpuMs = ProcessCpuMs() - cpuBefore;
            // Those that gave up before the live peer was connected (none
            // should: it would have waited behind them).
            endedMeanwhile = unanswered - static_cast<int>(connector.GetConnectQueue().GetPendingCount());
        }
        plat::net::CloseSocket(live);
    }
    state.counters["peer_ms"] = peerMs;
    state.counters["server_ms"] = serverMs;
    state.counters["threads"] = moreThreads;
    state.counters["MiB"] = moreMiB;
    state.counters["rest_cpu_ms"] = restCpuMs;
    std::printf("%d unanswered connects under way: a live peer connected in %.1f ms, the server in %.1f ms "
                "(goal: under 1 s); %d more threads (goal: at most 1), %.2f MiB more resident (goal: under "
                "16 MiB); %d of them timed out meanwhile; %.0f ms of CPU over the next %d s (goal: under %d ms; at "
                "2867fca %.0f ms)\n",
                unanswered, peerMs, serverMs, moreThreads, moreMiB, endedMeanwhile, restCpuMs, kRestMs / 1000,
                kRestMs / 100, PreviousHeadRestCpuMs(unanswered));
}

BENCHMARK(BM_LivePeerBesideUnansweredConnects)
    ->Arg(0)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunBenchmarks(&argc, argv) ? 0 : 1;
}
