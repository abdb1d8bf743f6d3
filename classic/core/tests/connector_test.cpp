#include "classic/core/connector.h"
#include "classic/core/sockethandle.h"

#include "classic/core/tests/sockettestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/socket.h>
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
    // A listener whose accept queue is full drops further connection
    // attempts without an answer: the connect would otherwise wait for
    // the system's retries.
    uint16_t port = 0;
    const plat::net::SOCKET listening = testnet::ListenAny(port, 0);
    std::vector<plat::net::SOCKET> queued;
    bool full = false;
    for (int i = 0; i < 8 && !full; ++i) {
        const plat::net::SOCKET s = plat::net::CreateTcpSocket();
        if (plat::net::Connect(s, kLoopback, port, 100)) {
            queued.push_back(s);
        } else {
            full = true;
            plat::net::CloseSocket(s);
        }
    }
    ASSERT_TRUE(full) << "the accept queue never filled";

    m_connector->SetConnectTimeout(200);
    ConnectRequester requester(m_env);
    requester.Request(*m_connector, kLoopback, port);
    // Without the limit the attempt would outlast this wait.
    ASSERT_TRUE(m_env.PumpUntil([&] { return requester.results.size() == 1; }, 10000));
    EXPECT_EQ(requester.results[0].second, nullptr);

    for (plat::net::SOCKET s : queued)
        plat::net::CloseSocket(s);
    plat::net::CloseSocket(listening);
}

// A connect that waits until the test lets it go, and counts how many wait
// at once.
struct ConnectGate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    int waiting = 0;
    int mostWaiting = 0;
};
ConnectGate g_gate;

SocketHandle *GatedConnect(uint32_t, uint16_t, uint32_t)
{
    std::unique_lock<std::mutex> lock(g_gate.mutex);
    g_gate.mostWaiting = std::max(g_gate.mostWaiting, ++g_gate.waiting);
    g_gate.opened.wait(lock, [] { return g_gate.open; });
    --g_gate.waiting;
    return nullptr;
}

TEST(ConnectorBoundsTest, ConnectThreadsAreBoundedAndRequestsPastTheWaitingRoomFailAtOnce)
{
    {
        std::lock_guard<std::mutex> lock(g_gate.mutex);
        g_gate.open = false;
        g_gate.mostWaiting = 0;
    }
    PumpEnv env;
    sockettest::ConnectorGuards guards;
    Connector connector(guards.admission, guards.frames, &plat::net::Accept, &GatedConnect);
    ConnectRequester requester(env);
    const size_t beyond = 50;
    const size_t requests = Connector::kMaxConnectThreads + Connector::kMaxWaitingConnects + beyond;
    std::vector<uint32_t> ids;
    const auto threadsWaiting = [] {
        std::lock_guard<std::mutex> lock(g_gate.mutex);
        return g_gate.waiting;
    };
    // Each thread has taken its request before more come: the waiting room
    // holds exactly what no thread took.
    for (int i = 0; i < Connector::kMaxConnectThreads; ++i)
        ids.push_back(requester.Request(connector, kLoopback, 9));
    ASSERT_TRUE(env.PollUntil([&] { return threadsWaiting() == Connector::kMaxConnectThreads; }));
    while (ids.size() < requests)
        ids.push_back(requester.Request(connector, kLoopback, 9));

    // While every thread waits in its connect, those with no room fail.
    ASSERT_TRUE(env.PumpUntil([&] { return requester.results.size() == beyond; }));
    for (size_t i = 0; i < beyond; ++i) {
        EXPECT_EQ(requester.results[i].first, ids[requests - beyond + i]);
        EXPECT_EQ(requester.results[i].second, nullptr);
    }
    {
        std::lock_guard<std::mutex> lock(g_gate.mutex);
        EXPECT_EQ(g_gate.waiting, Connector::kMaxConnectThreads);
        g_gate.open = true;
    }
    g_gate.opened.notify_all();

    // The threads take the waiting requests in turn, never more at once.
    ASSERT_TRUE(env.PumpUntil([&] { return requester.results.size() == requests; }, 60000));
    std::set<uint32_t> answered;
    for (const auto &result : requester.results)
        answered.insert(result.first);
    EXPECT_EQ(answered, std::set<uint32_t>(ids.begin(), ids.end())) << "each request is answered once";
    std::lock_guard<std::mutex> lock(g_gate.mutex);
    EXPECT_EQ(g_gate.mostWaiting, Connector::kMaxConnectThreads);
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
