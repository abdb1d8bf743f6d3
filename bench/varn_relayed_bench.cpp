// Varn, as users run it from a desktop session with an open-file limit of
// 1,024 (soft and hard), logged in at the local central server through a
// relay that adds the server's requests to connect to peers on their behalf
// (relayed requests, code 18), and reads what Varn tells the server back
// (code 1001: it could not connect).
//   - a live peer behind doomed requests: 300 relayed requests to an address
//     that never answers (each connect lasts Varn's 21 s), then one to a live
//     peer, then 50 more live peers one after the other. Reported: the time
//     until the first live peer has Varn's reply, the slowest of the 50 and
//     how many were reached (goal: each within 1 s, all reached).
//   - silent peers: 2,000 relayed requests, in batches of 100, to a peer that
//     takes every connection and never says a word. Reported: the most
//     descriptors Varn held meanwhile (goal: within the limit less the
//     quarter kept for its own files, saves and reconnects, 768).
//
// The program is the one this build made, unless MARLPINE_BENCH_VARN names
// another (another build's, to compare). It runs with a private HOME and XDG
// folders, headless, every server on 127.0.0.1, no port mapping, through its
// test hook (MARLPINE_TEST_DRIVE), which fills in its log-in dialog.
#include "bench/benchsupport.h"
#include "bench/programsupport.h"
#include "tests/e2e/childprogram.h"
#include "tests/e2e/loopbackstandins.h"
#include "tests/support/qttestsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::PrivateEnvironment;
using bench::ProgramPath;

constexpr int kStepMs = 60000;
constexpr int kSessionLimit = 1024;
// What Varn keeps of that for its own work, which peers never reach.
constexpr int kReserve = kSessionLimit / 4;
constexpr quint32 kConnectToPeer = 18;
constexpr quint32 kCantConnectToPeer = 1001;
constexpr quint32 kLoopback = 0x7F000001;
// How long a live peer is waited for before it counts as not reached.
constexpr int kReachLimitMs = 5000;

QByteArray U32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray Str(const QByteArray &text)
{
    return U32(quint32(text.size())) + text;
}

QByteArray Framed(const QByteArray &body)
{
    return U32(quint32(body.size())) + body;
}

QByteArray ConnectToPeer(const QByteArray &user, quint16 port, quint32 token)
{
    return Framed(U32(kConnectToPeer) + Str(user) + Str("P") + U32(kLoopback) + U32(port) + U32(token) +
                  QByteArray(1, '\0'));
}

// The relay between Varn and the server, between whose frames the bench
// puts frames of its own; notes the tokens Varn reports it could not
// connect for.
class Relay : public e2e::ServerRelay {
public:
    using ServerRelay::ServerRelay;
    bool Refused(quint32 token) const { return m_refused.count(token) != 0; }
    size_t RefusedCount() const { return m_refused.size(); }

protected:
    void FromVarn(const QByteArray &bytes) override
    {
        m_fromVarn += bytes;
        while (m_fromVarn.size() >= 8) {
            const int length = int(qFromLittleEndian<quint32>(m_fromVarn.constData()));
            if (m_fromVarn.size() < 4 + length)
                break;
            if (length >= 8 && qFromLittleEndian<quint32>(m_fromVarn.constData() + 4) == kCantConnectToPeer)
                m_refused.insert(qFromLittleEndian<quint32>(m_fromVarn.constData() + 8));
            m_fromVarn.remove(0, 4 + length);
        }
    }

private:
    QByteArray m_fromVarn;
    std::set<quint32> m_refused;
};

// Varn at the session's limit through the relay, logged in through its
// log-in dialog.
class Session {
public:
    bool Start()
    {
        m_port = m_server.Start(0, {"--quiet"});
        if (m_port == 0)
            return false;
        m_relay = std::make_unique<Relay>(m_port);
        QProcessEnvironment environment = PrivateEnvironment(m_root, m_relay->Port());
        environment.insert("MARLPINE_TEST_DRIVE", "1");
        const QString limit = QString::number(kSessionLimit);
        m_varn.SetStepLimit(kStepMs);
        if (!m_varn.Start("/bin/sh",
                          {"-c", "ulimit -Sn " + limit + " && ulimit -Hn " + limit + " && exec \"$0\"",
                           ProgramPath("MARLPINE_BENCH_VARN", MARLPINE_BENCH_VARN_BUILT)},
                          environment) ||
            !m_varn.WaitForExact("ready") || !m_varn.WaitForExact("dialog userDialog"))
            return false;
        m_varn.Tell("fill userDialog alice secret");
        return m_varn.WaitForExact("status Logged in as alice");
    }
    ~Session()
    {
        m_varn.Tell("quit");
        m_varn.WaitForExit();
    }
    Relay &GetRelay() { return *m_relay; }
    qint64 Pid() const { return m_varn.ProcessId(); }
    // Lets the relay and the program's output move for a moment.
    static void Turn(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    QTemporaryDir m_root;
    qttest::LocalServerProcess m_server{MARLPINE_BENCH_LOCALSERVER};
    quint16 m_port = 0;
    std::unique_ptr<Relay> m_relay;
    e2e::Child m_varn{"Varn"};
};

int DescriptorsOf(qint64 pid)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    return fds.exists() ? int(fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()) : -1;
}

// A loopback listening socket; its port in *port.
int Listen(int backlog, quint16 *port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        std::abort();
    *port = ntohs(address.sin_port);
    return fd;
}

// Whether the live listener got Varn's reply to the token within the limit,
// and after how long; the relay and Varn's output move meanwhile.
bool Reached(Session &session, int listening, quint32 token, double *ms)
{
    QElapsedTimer clock;
    clock.start();
    int peer = -1;
    QByteArray got;
    const QByteArray expected = U32(5) + QByteArray(1, '\0') + U32(token);
    while (clock.elapsed() < kReachLimitMs && !session.GetRelay().Refused(token)) {
        if (peer < 0)
            peer = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer >= 0) {
            char buffer[64];
            const ssize_t n = recv(peer, buffer, sizeof buffer, 0);
            if (n > 0)
                got.append(buffer, int(n));
            if (got.size() >= expected.size())
                break;
        }
        pollfd wait{peer >= 0 ? peer : listening, POLLIN, 0};
        poll(&wait, 1, 2);
        QCoreApplication::processEvents();
    }
    *ms = double(clock.nsecsElapsed()) / 1e6;
    if (peer >= 0)
        close(peer);
    return got.startsWith(expected);
}

void BM_LivePeersBehindDoomedRelayedRequests(benchmark::State &state)
{
    double firstMs = -1;
    bool firstReached = false;
    double slowestMs = 0;
    int reached = 0;
    constexpr int kDoomed = 300;
    constexpr int kMore = 50;
    for (auto _ : state) {
        Session session;
        if (!session.Start()) {
            state.SkipWithError("Varn did not log in");
            return;
        }
        e2e::DeadEndPort deadEnd;
        if (!deadEnd.Full()) {
            state.SkipWithError("the accept queue never filled");
            return;
        }
        quint16 livePort = 0;
        const int live = Listen(64, &livePort);
        QByteArray doomed;
        for (int i = 0; i < kDoomed; ++i)
            doomed += ConnectToPeer("hidden" + QByteArray::number(i), deadEnd.Port(), quint32(1000 + i));
        session.GetRelay().SendToVarn(doomed + ConnectToPeer("reachable", livePort, 77));
        firstReached = Reached(session, live, 77, &firstMs);
        for (int i = 0; i < kMore; ++i) {
            const quint32 token = quint32(100 + i);
            session.GetRelay().SendToVarn(ConnectToPeer("live" + QByteArray::number(i), livePort, token));
            double ms = 0;
            if (Reached(session, live, token, &ms))
                ++reached;
            slowestMs = std::max(slowestMs, ms);
        }
        close(live);
    }
    state.counters["first_ms"] = firstMs;
    state.counters["slowest_ms"] = slowestMs;
    state.counters["reached"] = reached;
    std::printf("a live peer behind %d doomed relayed requests at an open-file limit of %d: %s in %.1f ms "
                "(goal: reached, under 1 s; at a0d0757 refused at once); %d more one after the other: %d of "
                "them reached, the slowest in %.1f ms (goal: all, each under 1 s)\n",
                kDoomed, kSessionLimit, firstReached ? "reached" : "not reached", firstMs, kMore, reached, slowestMs);
}

// Takes every connection to its port and never says a word; holds them
// until it ends.
class SilentPeer {
public:
    SilentPeer() : m_listening(Listen(1024, &m_port))
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~SilentPeer()
    {
        m_stop = true;
        m_thread.join();
        for (int fd : m_held)
            close(fd);
        close(m_listening);
    }
    quint16 Port() const { return m_port; }
    int Taken() const { return m_taken.load(); }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd wait{m_listening, POLLIN, 0};
            if (poll(&wait, 1, 20) <= 0)
                continue;
            for (;;) {
                const int fd = accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    break;
                m_held.push_back(fd);
                ++m_taken;
            }
        }
    }

    quint16 m_port = 0;
    int m_listening;
    std::vector<int> m_held;
    std::atomic<int> m_taken{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_SilentRelayedConnections(benchmark::State &state)
{
    constexpr int kBatch = 100;
    constexpr int kBatches = 20;
    int atRest = -1;
    int most = 0;
    int taken = 0;
    size_t refused = 0;
    for (auto _ : state) {
        // The silent peer holds the far ends, in this process.
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        Session session;
        if (!session.Start()) {
            state.SkipWithError("Varn did not log in");
            return;
        }
        SilentPeer silent;
        atRest = DescriptorsOf(session.Pid());
        for (int batch = 0; batch < kBatches; ++batch) {
            QByteArray requests;
            for (int i = 0; i < kBatch; ++i) {
                const int n = batch * kBatch + i;
                requests += ConnectToPeer("mute" + QByteArray::number(n), silent.Port(), quint32(5000 + n));
            }
            const int before = silent.Taken() + int(session.GetRelay().RefusedCount());
            session.GetRelay().SendToVarn(requests);
            // Each request is settled by a connection the peer takes, or by
            // Varn's report that it could not connect.
            QElapsedTimer clock;
            clock.start();
            while (silent.Taken() + int(session.GetRelay().RefusedCount()) - before < kBatch &&
                   clock.elapsed() < kReachLimitMs) {
                session.Turn(5);
                most = std::max(most, DescriptorsOf(session.Pid()));
            }
            most = std::max(most, DescriptorsOf(session.Pid()));
        }
        taken = silent.Taken();
        refused = session.GetRelay().RefusedCount();
    }
    state.counters["most_descriptors"] = most;
    std::printf("%d relayed requests to a peer that takes every connection and stays silent, at an open-file "
                "limit of %d: the peer took %d connections, Varn told the server of %zu it could not make or keep; "
                "Varn held at most %d descriptors, %d at rest before (goal: at most %d, the limit less its own "
                "%d)\n",
                kBatch * kBatches, kSessionLimit, taken, refused, most, atRest, kSessionLimit - kReserve, kReserve);
}

BENCHMARK(BM_LivePeersBehindDoomedRelayedRequests)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SilentRelayedConnections)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(&argc, argv) ? 0 : 1;
}
