#include "classic/core/connector.h"
#include "classic/core/peeradmission.h"
#include "classic/core/sockethandle.h"

#include "classic/core/tests/sockettestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace sockettest;

namespace {

// Open descriptors of this process.
int OpenDescriptorCount()
{
    int count = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

bool SocketOption(int fd, int name)
{
    int value = 0;
    socklen_t length = sizeof value;
    return getsockopt(fd, SOL_SOCKET, name, &value, &length) == 0 && value != 0;
}

// True when the other end has closed the connection (no waiting).
bool PeerHasClosed(int fd)
{
    pollfd pfd{fd, POLLIN, 0};
    char byte;
    return poll(&pfd, 1, 0) == 1 && recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// A port on 127.0.0.1 where nothing listens.
uint16_t ClosedPort()
{
    uint16_t port = 0;
    const plat::net::SOCKET s = testnet::ListenAny(port);
    plat::net::CloseSocket(s);
    return port;
}

class ConnectRequester : public Weakable {
public:
    explicit ConnectRequester(PumpEnv &env) : m_env(env) {}
    ~ConnectRequester() override
    {
        for (auto &result : results)
            delete result.second;
    }
    uint32_t Request(Connector &connector, uint32_t address, uint16_t port)
    {
        return connector.GetConnectQueue().Start(address, port, this, &ConnectRequester::OnConnectDone);
    }
    void OnConnectDone(uint32_t id, SocketHandle *handle)
    {
        results.emplace_back(id, handle);
        m_env.Notify();
    }
    std::vector<std::pair<uint32_t, SocketHandle *>> results;

private:
    PumpEnv &m_env;
};

class ConnectorTest : public ::testing::Test {
protected:
    void SetUp() override { m_baseline = SocketHandle::GetCount(); }
    void TearDown() override
    {
        m_connector.reset();
        m_env.RunPass();
        EXPECT_EQ(SocketHandle::GetCount(), m_baseline) << "a socket handle was leaked";
    }

    PumpEnv m_env;
    std::unique_ptr<Connector> m_connector{new TestConnector};
    int m_baseline = 0;
};

TEST_F(ConnectorTest, ListensOnTheSystemsPortAndHandsOverEachConnectionOnce)
{
    AcceptRecorder recorder(m_env);
    m_connector->Accepted.Connect(&recorder, &AcceptRecorder::OnAccepted);
    const uint16_t port = m_connector->Listen(0, kLoopback);
    ASSERT_NE(port, 0);
    EXPECT_TRUE(m_connector->IsListening());

    const plat::net::SOCKET client = plat::net::CreateTcpSocket();
    ASSERT_TRUE(plat::net::Connect(client, kLoopback, port, 5000));
    ASSERT_TRUE(m_env.PumpUntil([&] { return recorder.accepted.size() == 1; }));

    const plat::net::SOCKET sock = recorder.accepted[0]->GetSocket();
    EXPECT_TRUE(SocketOption(sock, SO_KEEPALIVE));
    EXPECT_TRUE(SocketOption(sock, SO_REUSEADDR));
    uint32_t peerAddress = 0;
    uint16_t peerPort = 0;
    ASSERT_TRUE(plat::net::GetPeerName(sock, peerAddress, peerPort));
    EXPECT_EQ(peerAddress, kLoopback);
    uint32_t clientAddress = 0;
    uint16_t clientPort = 0;
    ASSERT_TRUE(plat::net::GetSocketName(client, clientAddress, clientPort));
    EXPECT_EQ(peerPort, clientPort);
    // Blocking, whatever the listening socket's mode.
    WriteAll(client, "hi");
    char bytes[2] = {};
    ASSERT_EQ(plat::net::Recv(sock, bytes, 2, MSG_WAITALL), 2);
    EXPECT_EQ(std::string(bytes, 2), "hi");

    m_env.RunPass();
    EXPECT_EQ(recorder.accepted.size(), 1u);

    m_connector->StopListening();
    EXPECT_FALSE(m_connector->IsListening());
    const plat::net::SOCKET late = plat::net::CreateTcpSocket();
    EXPECT_FALSE(plat::net::Connect(late, kLoopback, port, 5000));
    plat::net::CloseSocket(late);
    plat::net::CloseSocket(client);
}

TEST_F(ConnectorTest, ListenOnATakenPortFailsAndLeavesNoSocketBehind)
{
    uint16_t port = 0;
    const plat::net::SOCKET other = testnet::ListenAny(port);
    const int descriptors = OpenDescriptorCount();

    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(m_connector->Listen(port, kLoopback), 0);
        EXPECT_FALSE(m_connector->IsListening());
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);

    // The next candidate works, and stopping still cleans up.
    EXPECT_NE(m_connector->Listen(0, kLoopback), 0);
    EXPECT_EQ(m_connector->Listen(0, kLoopback), 0) << "already listening";
    m_connector->StopListening();
    m_env.RunPass();
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    plat::net::CloseSocket(other);
}

TEST_F(ConnectorTest, StopListeningWithoutListeningIsHarmless)
{
    m_connector->StopListening();
    m_connector->StopListening();
    EXPECT_NE(m_connector->Listen(0, kLoopback), 0);
}

TEST_F(ConnectorTest, ConnectRequestsCompleteIndependentlyOnTheWindowThread)
{
    uint16_t openPort = 0;
    const plat::net::SOCKET listening = testnet::ListenAny(openPort);
    const uint16_t closedPort = ClosedPort();

    struct Case {
        uint16_t port;
        bool connects;
    };
    const Case cases[] = {{openPort, true}, {closedPort, false}, {openPort, true}, {closedPort, false}};

    ConnectRequester requester(m_env);
    std::vector<uint32_t> ids;
    for (const Case &c : cases)
        ids.push_back(requester.Request(*m_connector, kLoopback, c.port));
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(requester.results.empty()) << "no result before the pump runs";
    ASSERT_TRUE(m_env.PumpUntil([&] { return requester.results.size() == 4; }));

    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        SocketHandle *handle = nullptr;
        for (auto &result : requester.results) {
            if (result.first == ids[i])
                handle = result.second;
        }
        if (!cases[i].connects) {
            EXPECT_EQ(handle, nullptr);
            continue;
        }
        ASSERT_NE(handle, nullptr);
        uint32_t address = 0;
        uint16_t port = 0;
        ASSERT_TRUE(plat::net::GetPeerName(handle->GetSocket(), address, port));
        EXPECT_EQ(address, kLoopback);
        EXPECT_EQ(port, openPort);
        EXPECT_TRUE(SocketOption(handle->GetSocket(), SO_KEEPALIVE));
    }
    EXPECT_EQ(m_connector->GetConnectQueue().GetPendingCount(), 0u);
    EXPECT_EQ(SocketHandle::GetCount(), m_baseline + 2) << "failed attempts keep no handle";
    plat::net::CloseSocket(listening);
}

TEST_F(ConnectorTest, ConnectGivesUpAfterItsTimeLimit)
{
    DeadEndListener deadEnd;
    ASSERT_TRUE(deadEnd.Full()) << "the accept queue never filled";

    m_connector->SetConnectTimeout(200);
    ConnectRequester requester(m_env);
    requester.Request(*m_connector, kLoopback, deadEnd.Port());
    // Without the limit the attempt would outlast this wait.
    ASSERT_TRUE(m_env.PumpUntil([&] { return requester.results.size() == 1; }, 10000));
    EXPECT_EQ(requester.results[0].second, nullptr);
}

// The threads of this process, as the system counts them.
int ThreadCount()
{
    FILE *status = fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    int threads = -1;
    while (fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "Threads:", 8) == 0)
            threads = std::atoi(line + 8);
    }
    fclose(status);
    return threads;
}

// One thread waits for all the connects; the margin is for threads that
// earlier tests' objects end or sanitizers start meanwhile, far below the
// hundreds that a thread per connect would add.
constexpr int kThreadMargin = 4;

// Takes the server's connects, as the login does.
class ServerConnectRequester : public ConnectRequester {
public:
    using ConnectRequester::ConnectRequester;
    uint32_t Request(Connector &connector, uint32_t address, uint16_t port)
    {
        return connector.GetServerConnectQueue().Start(address, port, this, &ConnectRequester::OnConnectDone);
    }
};

class ConnectorBoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_deadEnd.Full()) << "the accept queue never filled";
        m_live = testnet::ListenAny(m_livePort);
        m_descriptorsBefore = OpenDescriptorCount();
        m_threadsBefore = ThreadCount();
    }
    void TearDown() override
    {
        // Ending the connector ends its connects under way, at once.
        m_connector.reset();
        m_env.RunPass();
        for (ConnectRequester *requester : {&m_requester, static_cast<ConnectRequester *>(&m_serverRequester)}) {
            for (auto &result : requester->results)
                delete result.second;
            requester->results.clear();
        }
        EXPECT_EQ(OpenDescriptorCount(), m_descriptorsBefore) << "a connect under way kept its socket";
        plat::net::CloseSocket(m_live);
    }

    // Asks for count connects to the dead end.
    void RequestDeadEnds(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            m_deadEndIds.insert(m_requester.Request(*m_connector, kLoopback, m_deadEnd.Port()));
    }
    // The result for id, once it came (null when it failed).
    static const std::pair<uint32_t, SocketHandle *> *ResultFor(const ConnectRequester &requester, uint32_t id)
    {
        for (const auto &result : requester.results) {
            if (result.first == id)
                return &result;
        }
        return nullptr;
    }
    size_t DeadEndResults() const
    {
        size_t count = 0;
        for (const auto &result : m_requester.results)
            count += m_deadEndIds.count(result.first);
        return count;
    }

    PumpEnv m_env;
    DeadEndListener m_deadEnd;
    uint16_t m_livePort = 0;
    plat::net::SOCKET m_live = plat::net::INVALID_SOCKET;
    int m_descriptorsBefore = 0;
    int m_threadsBefore = 0;
    std::unique_ptr<Connector> m_connector{new TestConnector};
    ConnectRequester m_requester{m_env};
    ServerConnectRequester m_serverRequester{m_env};
    std::set<uint32_t> m_deadEndIds;
};

TEST_F(ConnectorBoundsTest, UnreachablePeersHoldUpNeitherALivePeerNorTheServer)
{
    // Hundreds under way, as peers behind firewalls give a real network.
    RequestDeadEnds(300);
    const uint32_t peer = m_requester.Request(*m_connector, kLoopback, m_livePort);
    const uint32_t server = m_serverRequester.Request(*m_connector, kLoopback, m_livePort);
    ASSERT_TRUE(m_env.PumpUntil([&] { return ResultFor(m_requester, peer) && ResultFor(m_serverRequester, server); }))
        << "behind the unreachable ones";
    EXPECT_NE(ResultFor(m_requester, peer)->second, nullptr);
    EXPECT_NE(ResultFor(m_serverRequester, server)->second, nullptr);
    EXPECT_EQ(DeadEndResults(), 0u) << "the unreachable ones are still under way";
    EXPECT_EQ(m_connector->GetConnectQueue().GetPendingCount(), 300u);
    EXPECT_LE(ThreadCount(), m_threadsBefore + kThreadMargin) << "the threads grow with the connects";
}

TEST_F(ConnectorBoundsTest, PeerConnectsPastTheBoundFailAtOnceAndTheServersStillConnects)
{
    const size_t bound = m_connector->GetConnectBound();
    const size_t beyond = 50;
    const uint64_t needed = static_cast<uint64_t>(m_descriptorsBefore) + bound + beyond + 64;
    ASSERT_GE(plat::net::RaiseDescriptorLimit(needed), needed) << "the system allows too few descriptors";
    RequestDeadEnds(bound + beyond);
    const uint32_t peer = m_requester.Request(*m_connector, kLoopback, m_livePort);
    const uint32_t server = m_serverRequester.Request(*m_connector, kLoopback, m_livePort);

    // Those with no room fail while the others are still under way; the
    // server's connection is made all the same.
    ASSERT_TRUE(m_env.PumpUntil(
        [&] {
            return DeadEndResults() == beyond && ResultFor(m_requester, peer) && ResultFor(m_serverRequester, server);
        },
        60000));
    for (const auto &result : m_requester.results)
        EXPECT_EQ(result.second, nullptr);
    EXPECT_NE(ResultFor(m_serverRequester, server)->second, nullptr);
    EXPECT_EQ(m_connector->GetConnectQueue().GetPendingCount(), bound);
    EXPECT_LE(ThreadCount(), m_threadsBefore + kThreadMargin) << "the threads grow with the connects";
}

// Takes connects on another user's behalf, as the answer to the server's
// relayed request does.
class RelayedConnectRequester : public ConnectRequester {
public:
    using ConnectRequester::ConnectRequester;
    uint32_t Request(Connector &connector, uint32_t address, uint16_t port)
    {
        return connector.GetRelayedConnectQueue().Start(address, port, this, &ConnectRequester::OnConnectDone);
    }
};

// The user's own connects, then the server's relayed ones, all to peers
// that never answer, then one relayed to a live peer. The relayed ones use
// their places and those the user's own leave free; past that, the one
// pending longest makes way for the newest, and fails as a connect that
// found nobody would, its socket closed. The user's own are never ended.
TEST_F(ConnectorBoundsTest, RelayedConnectsPastTheirPlacesMakeWayOldestFirstAndLeaveTheUsersOwn)
{
    const size_t bound = m_connector->GetConnectBound();
    const size_t relayedBound = m_connector->GetRelayedConnectBound();
    ASSERT_GE(relayedBound, 4u);
    ASSERT_LE(2 * relayedBound, bound);
    const uint64_t needed = static_cast<uint64_t>(m_descriptorsBefore) + bound + 64;
    ASSERT_GE(plat::net::RaiseDescriptorLimit(needed), needed) << "the system allows too few descriptors";
    struct Case {
        const char *name;
        size_t own;
        size_t relayed;
        size_t madeWay; // the oldest relayed ones that fail
        bool liveReached;
    };
    const Case cases[] = {
        {"room left", 0, relayedBound - 1, 0, true},
        {"the last place taken: the oldest makes way for the live one", 0, relayedBound, 1, true},
        {"past their places, the oldest first", 0, relayedBound + 100, 101, true},
        {"the user's own left 50 places free", bound - 50, 80, 31, true},
        {"the user's own took every place", bound, 3, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Connector> connector(new TestConnector);
        connector->SetConnectTimeout(120000);
        ConnectRequester own(m_env);
        RelayedConnectRequester relayed(m_env);
        const int descriptorsBefore = OpenDescriptorCount();
        for (size_t i = 0; i < c.own; ++i)
            own.Request(*connector, kLoopback, m_deadEnd.Port());
        std::vector<uint32_t> doomed;
        for (size_t i = 0; i < c.relayed; ++i)
            doomed.push_back(relayed.Request(*connector, kLoopback, m_deadEnd.Port()));
        const uint32_t live = relayed.Request(*connector, kLoopback, m_livePort);
        ASSERT_TRUE(m_env.PumpUntil([&] { return relayed.results.size() == c.madeWay + 1; }))
            << relayed.results.size() << " relayed results";
        m_env.RunPass();

        // The oldest made way, in order; the live one came, or had no
        // place at all.
        ASSERT_EQ(relayed.results.size(), c.madeWay + 1);
        std::vector<uint32_t> failed;
        for (const auto &result : relayed.results) {
            if (result.first != live) {
                EXPECT_EQ(result.second, nullptr);
                failed.push_back(result.first);
            }
        }
        std::sort(failed.begin(), failed.end());
        EXPECT_EQ(failed, std::vector<uint32_t>(doomed.begin(), doomed.begin() + std::min(c.madeWay, doomed.size())));
        const auto *reached = ResultFor(relayed, live);
        ASSERT_NE(reached, nullptr);
        EXPECT_EQ(reached->second != nullptr, c.liveReached);
        EXPECT_TRUE(own.results.empty()) << "a connect of the user's own was ended";

        // Those that made way hold no socket: the connecting thread's two
        // descriptors, the connects under way and the live connection.
        const size_t underWay = c.own + c.relayed - std::min(c.madeWay, c.relayed);
        const int expected = descriptorsBefore + 2 + static_cast<int>(underWay) + (c.liveReached ? 1 : 0);
        EXPECT_TRUE(m_env.PollUntil([&] { return OpenDescriptorCount() == expected; }))
            << OpenDescriptorCount() << " descriptors open, " << expected << " expected";
        EXPECT_EQ(connector->GetRelayedConnectQueue().GetPendingCount(), c.relayed - std::min(c.madeWay, c.relayed));
        connector.reset();
        m_env.RunPass();
    }
}

TEST_F(ConnectorBoundsTest, ARelayedConnectGivenUpEndsAtOnceWithItsSocket)
{
    m_connector->SetConnectTimeout(120000);
    RelayedConnectRequester relayed(m_env);
    const uint32_t first = relayed.Request(*m_connector, kLoopback, m_deadEnd.Port());
    const uint32_t second = relayed.Request(*m_connector, kLoopback, m_deadEnd.Port());
    // Under way: both sockets open beside the connecting thread's two.
    ASSERT_TRUE(m_env.PollUntil([&] { return OpenDescriptorCount() == m_descriptorsBefore + 4; }));
    m_connector->CancelRelayedConnect(first);
    ASSERT_TRUE(m_env.PumpUntil([&] { return ResultFor(relayed, first) != nullptr; }));
    EXPECT_EQ(ResultFor(relayed, first)->second, nullptr);
    EXPECT_TRUE(m_env.PollUntil([&] { return OpenDescriptorCount() == m_descriptorsBefore + 3; }));
    // Once ended, giving it up again does nothing; the other goes on.
    m_connector->CancelRelayedConnect(first);
    m_env.RunPass();
    EXPECT_EQ(relayed.results.size(), 1u);
    EXPECT_EQ(m_connector->GetRelayedConnectQueue().GetPendingCount(), 1u);
    EXPECT_EQ(ResultFor(relayed, second), nullptr);
}

// The CPU time this process has used, in ms.
double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The share of one CPU the process used over half a second in which the
// test thread only waits: a measurement of what the connector's threads
// consume at rest, not a wait for anything. A thread that spins shows as a
// large share even on a loaded machine; threads that wait, as almost none.
double CpuShareAtRest()
{
    const auto wallBefore = std::chrono::steady_clock::now();
    const double cpuBefore = ProcessCpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpu = ProcessCpuMs() - cpuBefore;
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallBefore).count();
    return cpu / wall;
}

// Far above what waiting threads use, far below what a spinning one does.
constexpr double kAtRest = 0.05;

TEST_F(ConnectorTest, TheConnectingThreadRestsOnceEachConnectHasEnded)
{
    uint16_t livePort = 0;
    const plat::net::SOCKET live = testnet::ListenAny(livePort);
    DeadEndListener deadEnd;
    ASSERT_TRUE(deadEnd.Full()) << "the accept queue never filled";

    struct Case {
        const char *name;
        uint16_t port;
        bool server; // through the server's lane
        bool keep;   // the requester keeps the connection made
        bool connects;
    };
    const Case cases[] = {
        {"a peer connection kept", livePort, false, true, true},
        {"the server connection kept", livePort, true, true, true},
        {"a connection closed by its requester", livePort, false, false, true},
        {"a connect refused", ClosedPort(), false, false, false},
        {"a connect that timed out", deadEnd.Port(), false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Connector> connector(new TestConnector);
        connector->SetConnectTimeout(200);
        ConnectRequester requester(m_env);
        if (c.server)
            connector->GetServerConnectQueue().Start(kLoopback, c.port, &requester, &ConnectRequester::OnConnectDone);
        else
            requester.Request(*connector, kLoopback, c.port);
        ASSERT_TRUE(m_env.PumpUntil([&] { return requester.results.size() == 1; }));
        ASSERT_EQ(requester.results[0].second != nullptr, c.connects);
        if (!c.keep) {
            delete requester.results[0].second;
            requester.results.clear();
        }
        EXPECT_LT(CpuShareAtRest(), kAtRest) << "the connecting thread spins";
        connector.reset();
        m_env.RunPass();
    }
    plat::net::CloseSocket(live);
}

// Takes every descriptor number below the limit but the spare ones: fills
// the free numbers below the highest open one and lowers the soft limit
// just above, until it ends.
class DescriptorShortage {
public:
    explicit DescriptorShortage(int spare)
    {
        if (getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
            return;
        int highest = -1;
        if (DIR *dir = opendir("/proc/self/fd")) {
            while (dirent *entry = readdir(dir))
                highest = std::max(highest, std::atoi(entry->d_name));
            closedir(dir);
        }
        int first = -1;
        for (;;) {
            const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            if (fd > highest) {
                first = fd;
                close(fd);
                break;
            }
            m_fillers.push_back(fd);
        }
        rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(first + spare);
        m_lowered = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorShortage() { End(); }
    DescriptorShortage(const DescriptorShortage &) = delete;
    DescriptorShortage &operator=(const DescriptorShortage &) = delete;

    bool InForce() const { return m_lowered; }
    void End()
    {
        if (m_lowered)
            setrlimit(RLIMIT_NOFILE, &m_saved);
        m_lowered = false;
        for (int fd : m_fillers)
            close(fd);
        m_fillers.clear();
    }

private:
    rlimit m_saved{};
    bool m_lowered = false;
    std::vector<int> m_fillers;
};

TEST_F(ConnectorTest, ConnectsWithoutADescriptorForThePollerFailWithoutSpinningUntilOneIsFree)
{
    uint16_t livePort = 0;
    const plat::net::SOCKET live = testnet::ListenAny(livePort);
    {
        // The undefined-behaviour checks of the calls made below learn
        // their types first: learning one opens a pipe, for which the
        // shortage leaves no descriptor.
        TestConnector other;
        ConnectRequester first(m_env);
        first.Request(other, kLoopback, livePort);
        ASSERT_TRUE(m_env.PumpUntil([&] { return first.results.size() == 1; }));
    }
    ConnectRequester requester(m_env);
    {
        // One descriptor left: the connecting thread's wake takes it, and
        // its poller finds none.
        DescriptorShortage shortage(1);
        ASSERT_TRUE(shortage.InForce());
        requester.Request(*m_connector, kLoopback, livePort);
        ASSERT_TRUE(m_env.PumpUntil([&] { return requester.results.size() == 1; }));
        EXPECT_EQ(requester.results[0].second, nullptr);
        EXPECT_LT(CpuShareAtRest(), kAtRest) << "the connecting thread spins without its poller";
        requester.Request(*m_connector, kLoopback, livePort);
        ASSERT_TRUE(m_env.PumpUntil([&] { return requester.results.size() == 2; }));
        EXPECT_EQ(requester.results[1].second, nullptr);
    }
    // Descriptors are free again: the next request makes the poller and
    // connects.
    requester.Request(*m_connector, kLoopback, livePort);
    ASSERT_TRUE(m_env.PumpUntil([&] { return requester.results.size() == 3; }));
    EXPECT_NE(requester.results[2].second, nullptr) << "connects still fail once descriptors are free";
    EXPECT_LT(CpuShareAtRest(), kAtRest);
    plat::net::CloseSocket(live);
}

// A connection made on another user's behalf is a peer's connection, as an
// accepted one is: the admission counts it from the connect on, makes room
// for it by closing an idle one, or refuses it, and then the request fails.
// The user's own connections are not counted.
TEST_F(ConnectorTest, RelayedConnectionsMadeAreAdmittedAsAcceptedOnesAre)
{
    PeerAdmission::Limits limits;
    limits.admitted = 2;
    limits.closing = 1;
    limits.connects = 8;
    limits.relayed = 4;
    limits.acceptRestMs = 1;
    auto *small = new TestConnector(limits);
    m_connector.reset(small);
    PeerAdmission &admission = small->Admission();
    // Takes every connection and never says a word.
    uint16_t port = 0;
    const plat::net::SOCKET silent = testnet::ListenAny(port, 64);
    ConnectRequester own(m_env);
    RelayedConnectRequester relayed(m_env);
    const auto connect = [&](ConnectRequester &requester, bool relayedOne) {
        const size_t before = requester.results.size();
        if (relayedOne)
            static_cast<RelayedConnectRequester &>(requester).Request(*m_connector, kLoopback, port);
        else
            requester.Request(*m_connector, kLoopback, port);
        EXPECT_TRUE(m_env.PumpUntil([&] { return requester.results.size() == before + 1; }));
        return requester.results.size() == before + 1 ? requester.results.back().second : nullptr;
    };

    SocketHandle *first = connect(relayed, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(admission.GetCounts().admitted, 1u);
    ASSERT_NE(connect(own, false), nullptr);
    EXPECT_EQ(admission.GetCounts().admitted, 1u) << "the user's own connection counted as a peer's";
    SocketHandle *second = connect(relayed, true);
    ASSERT_NE(second, nullptr);

    // The table is full: the oldest that did nothing yet makes room.
    SocketHandle *third = connect(relayed, true);
    ASSERT_NE(third, nullptr);
    char byte = 0;
    EXPECT_EQ(recv(first->GetSocket(), &byte, 1, MSG_DONTWAIT), 0) << "the oldest idle one was not closed";
    EXPECT_EQ(admission.GetCounts().closedForRoom, 1u);
    EXPECT_EQ(admission.GetCounts().admitted, 3u) << "the one being closed counts until it is let go";

    // Its owner lets go; both left are at work: the next is refused, and
    // its request fails.
    delete first;
    relayed.results.front().second = nullptr;
    PeerAdmission::NoteMessage(second);
    PeerAdmission::NoteMessage(third);
    EXPECT_EQ(connect(relayed, true), nullptr);
    EXPECT_EQ(admission.GetCounts().refused, 1u);
    EXPECT_EQ(admission.GetCounts().admitted, 2u);

    for (auto &result : relayed.results) {
        delete result.second;
        result.second = nullptr;
    }
    EXPECT_EQ(admission.GetCounts().admitted, 0u);
    plat::net::CloseSocket(silent);
}

TEST_F(ConnectorTest, HandlesThatReachNobodyAreClosed)
{
    uint16_t port = 0;
    const plat::net::SOCKET listening = testnet::ListenAny(port);

    // The requester is gone before its connection arrives.
    auto *requester = new ConnectRequester(m_env);
    requester->Request(*m_connector, kLoopback, port);
    delete requester;
    const plat::net::SOCKET far = plat::net::Accept(listening);
    ASSERT_NE(far, plat::net::INVALID_SOCKET);
    EXPECT_TRUE(m_env.PollUntil([&] { return PeerHasClosed(far); }));
    EXPECT_EQ(SocketHandle::GetCount(), m_baseline);

    // Nobody listens for accepted connections.
    const uint16_t listenPort = m_connector->Listen(0, kLoopback);
    ASSERT_NE(listenPort, 0);
    const plat::net::SOCKET client = plat::net::CreateTcpSocket();
    ASSERT_TRUE(plat::net::Connect(client, kLoopback, listenPort, 5000));
    EXPECT_TRUE(m_env.PollUntil([&] { return PeerHasClosed(client); }));
    EXPECT_EQ(SocketHandle::GetCount(), m_baseline);

    plat::net::CloseSocket(far);
    plat::net::CloseSocket(client);
    plat::net::CloseSocket(listening);
}

TEST_F(ConnectorTest, DestroyingTheConnectorClosesResultsNobodyTook)
{
    uint16_t port = 0;
    const plat::net::SOCKET listening = testnet::ListenAny(port);
    ConnectRequester requester(m_env);
    requester.Request(*m_connector, kLoopback, port);
    requester.Request(*m_connector, kLoopback, port);
    // Waits for both connect threads; their results never run.
    m_connector.reset();
    m_env.RunPass();
    EXPECT_TRUE(requester.results.empty());
    EXPECT_EQ(SocketHandle::GetCount(), m_baseline);
    plat::net::CloseSocket(listening);
}

TEST(ConnectorLocalAddressTest, WritesDottedIPv4Text)
{
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    Connector::GetLocalAddress(buffer);
    const std::string text(buffer);
    EXPECT_LT(text.size(), 16u);
    uint32_t address = 0;
    EXPECT_TRUE(plat::net::TextToAddress(text, address)) << text;
}

} // namespace
