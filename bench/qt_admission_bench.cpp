// The Qt client's listening port under a connection flood, with the open-file
// limit of an ordinary desktop session (1,024): the real peer messenger, its
// admission and listener, taking connections that a second process opens.
//
// - Flood: with the table of accepted connections full of connections that
//   have sent nothing, 1,000 more arrive; each is accepted and pushes out the
//   oldest. Wall time and the client's CPU time per 1,000.
// - Hold: 1,100 connections that said who they are and then wait, more than
//   the limit allows; the client's CPU use while they are held, as a share
//   of one core (goal: under a tenth).
//
// The flooding process is forked before anything else, so its CPU time is
// not the client's. Figures are printed next to their goals at the end.
#include "bench/qtpeerbenchsupport.h"
#include "qtclient/peer/framebudget.h"
#include "qtclient/peer/peeradmission.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/peer/tests/listeningports.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSessionOpenFiles = 1024;
constexpr int kFlood = 1000;
constexpr int kHeld = 1100;
constexpr int kHoldMs = 6000;

// --- the flooding process ----------------------------------------------------

// Connections opened at once: fewer than the listening queue holds, so that
// none is dropped there while the client is busy.
constexpr int kBatch = 16;

// Commands, one line each, answered by one line:
//   open <port> <count>    opens count connections (at most a batch) and
//                          waits until each is connected; "opened <n>"
//   flood <port> <count>   opens count connections, a batch at a time, each
//                          batch once the client has closed as many of the
//                          ones held (it takes a new one by pushing out an
//                          old one); "flooded <connections closed>"
//   init                   a peer init on every connection held; "ok"
//   close-all              "ok"
class Flooder {
public:
    Flooder(int in, int out) : m_in(in), m_out(out) {}

    void Run()
    {
        std::string line;
        char c;
        while (::read(m_in, &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            Handle(line);
            line.clear();
        }
    }

private:
    void Handle(const std::string& line)
    {
        unsigned port = 0;
        int count = 0;
        if (std::sscanf(line.c_str(), "open %u %d", &port, &count) == 2) {
            Reply("opened " + std::to_string(Open(quint16(port), count)));
        } else if (std::sscanf(line.c_str(), "flood %u %d", &port, &count) == 2) {
            int closed = 0;
            for (int opened = 0; opened < count;) {
                const int batch = std::min(kBatch, count - opened);
                opened += batch;
                if (Open(quint16(port), batch) < batch)
                    break;
                closed += AwaitClosed(batch);
            }
            Reply("flooded " + std::to_string(closed));
        } else if (line == "init") {
            for (int fd : m_fds)
                SendInit(fd);
            Reply("ok");
        } else if (line == "close-all") {
            for (int fd : m_fds)
                ::close(fd);
            m_fds.clear();
            Reply("ok");
        }
    }

    void Reply(const std::string& text)
    {
        const std::string line = text + "\n";
        if (::write(m_out, line.data(), line.size()) < 0)
            _exit(1);
    }

    int Open(quint16 port, int count)
    {
        std::vector<pollfd> batch;
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                break;
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            batch.push_back({fd, POLLOUT, 0});
            m_fds.push_back(fd);
        }
        for (int waited = 0; waited < 10000; waited += 10) {
            ::poll(batch.data(), batch.size(), 10);
            int ready = 0;
            for (const pollfd& p : batch)
                ready += p.revents != 0 ? 1 : 0;
            if (ready == int(batch.size()))
                break;
        }
        return int(batch.size());
    }

    // Waits until the client has closed count of the connections held, and
    // closes those here too.
    int AwaitClosed(int count)
    {
        int closed = 0;
        for (int waited = 0; waited < 10000 && closed < count; waited += 1) {
            std::vector<int> open;
            for (int fd : m_fds) {
                char byte;
                const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
                if (got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE))) {
                    ::close(fd);
                    ++closed;
                } else {
                    open.push_back(fd);
                }
            }
            m_fds = open;
            if (closed < count)
                ::poll(nullptr, 0, 1);
        }
        return closed;
    }

    static void SendInit(int fd)
    {
        std::string body(1, '\x01');
        AppendString(body, "idle" + std::to_string(fd));
        AppendString(body, "P");
        AppendU32(body, 0);
        std::string frame;
        AppendU32(frame, quint32(body.size()));
        frame += body;
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    }
    static void AppendU32(std::string& to, quint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        to.append(bytes, 4);
    }
    static void AppendString(std::string& to, const std::string& text)
    {
        AppendU32(to, quint32(text.size()));
        to += text;
    }

    int m_in;
    int m_out;
    std::vector<int> m_fds;
};

// --- the client ----------------------------------------------------------------

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The peer layer of a client whose process may hold 1,024 files, listening
// on the loopback address.
struct Client : bench::PeerClient {
    Client() : bench::PeerClient(kSessionOpenFiles) {}
};

int g_toFlooder = -1;
int g_fromFlooder = -1;
std::unique_ptr<Client> g_client;

// Sends a command to the flooder and runs the client's event loop until the
// answer comes.
std::string Ask(const std::string& command)
{
    const std::string line = command + "\n";
    if (::write(g_toFlooder, line.data(), line.size()) < 0)
        return std::string();
    std::string answer;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{g_fromFlooder, POLLIN, 0};
        if (::poll(&p, 1, 1) <= 0)
            continue;
        char c;
        if (::read(g_fromFlooder, &c, 1) != 1)
            return answer;
        if (c == '\n')
            return answer;
        answer += c;
    }
}

Client& TheClient()
{
    if (!g_client)
        g_client = std::make_unique<Client>();
    return *g_client;
}

// Fills the client's table with connections that send nothing, a batch at a
// time, each batch once the client has taken the one before.
void Fill(Client& client, int count)
{
    for (int filled = client.admission.Count(); filled < count;) {
        const int batch = std::min(kBatch, count - filled);
        Ask("open " + std::to_string(client.port) + " " + std::to_string(batch));
        filled += batch;
        QElapsedTimer clock;
        clock.start();
        while (client.admission.Count() < filled && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

double g_floodMs = 0;
double g_floodCpuMs = 0;
double g_holdShare = -1;
int g_held = 0;

void BM_FloodAcceptedAndShed(benchmark::State& state)
{
    Client& client = TheClient();
    const int cap = client.admission.Cap();
    // The table full of connections that sent nothing.
    Fill(client, cap);
    double wallMs = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpu = CpuSeconds();
        const std::string closed = Ask("flood " + std::to_string(client.port) + " " + std::to_string(kFlood));
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        wallMs += ms;
        cpuMs += (CpuSeconds() - cpu) * 1000;
        if (closed != "flooded " + std::to_string(kFlood))
            state.SkipWithError(("the client closed too few: " + closed).c_str());
    }
    Ask("close-all");
    g_floodMs = wallMs / double(state.iterations());
    g_floodCpuMs = cpuMs / double(state.iterations());
    state.counters["cpu_ms_per_1000"] = g_floodCpuMs;
}
BENCHMARK(BM_FloodAcceptedAndShed)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_HoldIdleConnections(benchmark::State& state)
{
    Client& client = TheClient();
    for (auto _ : state) {
        // Whatever an earlier round left is gone first.
        QElapsedTimer settle;
        settle.start();
        while (client.admission.Count() > 0 && settle.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // More than the table holds, then each says who it is.
        Fill(client, client.admission.Cap());
        Ask("flood " + std::to_string(client.port) + " " + std::to_string(kHeld - client.admission.Cap()));
        Ask("init");
        // The client settles on the ones it keeps.
        QEventLoop settling;
        QTimer::singleShot(500, &settling, &QEventLoop::quit);
        settling.exec();
        g_held = client.admission.Count();

        QElapsedTimer clock;
        clock.start();
        const double cpu = CpuSeconds();
        QEventLoop holding;
        QTimer::singleShot(kHoldMs, &holding, &QEventLoop::quit);
        holding.exec();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        g_holdShare = (CpuSeconds() - cpu) / seconds;
        state.SetIterationTime(seconds);
        Ask("close-all");
    }
    state.counters["held"] = g_held;
    state.counters["core_share"] = g_holdShare;
}
BENCHMARK(BM_HoldIdleConnections)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    int toFlooder[2];
    int fromFlooder[2];
    if (::pipe(toFlooder) != 0 || ::pipe(fromFlooder) != 0)
        return 1;
    const pid_t flooder = ::fork();
    if (flooder == 0) {
        ::close(toFlooder[1]);
        ::close(fromFlooder[0]);
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        Flooder(toFlooder[0], fromFlooder[1]).Run();
        _exit(0);
    }
    ::close(toFlooder[0]);
    ::close(fromFlooder[1]);
    g_toFlooder = toFlooder[1];
    g_fromFlooder = fromFlooder[0];

    // The client's process as an ordinary desktop session starts it.
    rlimit session{};
    getrlimit(RLIMIT_NOFILE, &session);
    session.rlim_cur = std::min<rlim_t>(session.rlim_max, kSessionOpenFiles);
    setrlimit(RLIMIT_NOFILE, &session);

    int result = 0;
    {
        QCoreApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            result = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
        g_client.reset();
    }
    ::close(g_toFlooder);
    ::waitpid(flooder, nullptr, 0);

    if (g_floodMs > 0)
        std::printf("flood of %d connections accepted and shed at the cap of %d: %.0f ms, %.0f ms of the client's "
                    "CPU (goal: under 1000 ms each)\n",
                    kFlood, PeerAdmission::LimitsFor(kSessionOpenFiles).cap, g_floodMs, g_floodCpuMs);
    if (g_holdShare >= 0)
        std::printf("%d idle connections held (%d kept) with an open-file limit of %d: %.3f of a core "
                    "(goal: under 0.1)\n",
                    kHeld, g_held, kSessionOpenFiles, g_holdShare);
    return result;
}
