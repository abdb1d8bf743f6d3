// The real Varn program started as a desktop session starts it, with an
// open-file limit of 1,024, soft and hard, logged in through a relay that
// passes on everything the local server says and adds the server's requests
// to connect to peers on their behalf (relayed requests). Hundreds of them
// go to addresses that never answer, each connect lasting until Varn's 21 s
// time-out, as a firewalled user's search answered by peers behind
// firewalls brings: live peers asking meanwhile are reached one after the
// other, before and after a new log-in, and so is a peer the user asks for.
// Relayed connections to a peer that takes them and never says a word keep
// Varn's descriptors within the peers' share of its limit.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "tests/e2e/programpaths.h"
#include "wiretestsupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// Named: the unity build puts this beside other tests' helpers of the same
// names.
namespace varnrelayed {

using e2e::Child;
using e2e::DeadEndPort;
using e2e::Str;
using e2e::U32;
using e2e::Wire;

constexpr quint32 kCantConnectToPeer = 1001;
// The session's open-file limit, and the quarter of it Varn keeps for its
// own files, saves and reconnects, which peers never reach.
constexpr int kSessionLimit = 1024;
constexpr int kReserve = kSessionLimit / 4;

// The reply Varn sends a peer it connected to for a relayed request.
QByteArray RelayedReply(quint32 token)
{
    return QByteArray(1, '\0') + U32(token);
}

// Descriptors the process holds; -1 when they cannot be counted.
int DescriptorsOf(qint64 pid)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    return fds.exists() ? int(fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()) : -1;
}

class VarnRelayedConnectsTest : public e2e::VarnServerTest {
protected:
    // The server shows every report that Varn could not connect.
    QStringList ServerOptions() const override
    {
        return {"--direct-search", "--show-frames", QString::number(kCantConnectToPeer)};
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(e2e::VarnServerTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(e2e::MakeVarnAccount(MARLPINE_VARN, m_environment, m_port));
        m_relay = std::make_unique<e2e::ServerRelay>(m_port);
        ASSERT_NE(m_relay->Port(), 0);
        QProcessEnvironment environment = m_environment;
        environment.insert("MARLPINE_SERVER_PORT", QString::number(m_relay->Port()));
        environment.insert("MARLPINE_TEST_DRIVE", "1");
        const QString limit = QString::number(kSessionLimit);
        ASSERT_TRUE(m_varn.Start(
            "/bin/sh", {"-c", "ulimit -Sn " + limit + " && ulimit -Hn " + limit + " && exec \"$0\"", MARLPINE_VARN},
            environment));
        ASSERT_TRUE(m_varn.WaitForExact("ready")) << m_varn.Transcript();
        ASSERT_TRUE(m_varn.WaitForExact("status Logged in as alice")) << m_varn.Transcript();
    }

    void TearDown() override { EXPECT_TRUE(m_varn.Quit()) << m_varn.Transcript(); }

    std::string Transcripts() { return m_varn.Transcript() + m_server.Transcript(); }

    // The server relays a live peer's request, and the peer is reached with
    // its token.
    void ExpectReached(QTcpServer &live, const QByteArray &user, quint32 token)
    {
        m_relay->SendToVarn(e2e::ConnectToPeer(user, live.serverPort(), token));
        std::unique_ptr<Wire> peer = e2e::AcceptedWire(live);
        ASSERT_NE(peer, nullptr) << user.toStdString() << " was not reached\n" << Transcripts();
        EXPECT_EQ(peer->Next(), RelayedReply(token)) << user.toStdString();
        m_reached.push_back(std::move(peer));
    }

    std::unique_ptr<e2e::ServerRelay> m_relay;
    Child m_varn{"Varn"};
    std::vector<std::unique_ptr<Wire>> m_reached;
};

TEST_F(VarnRelayedConnectsTest, LivePeersBehindHundredsOfDoomedRelayedRequestsAreReached)
{
    DeadEndPort deadEnd;
    ASSERT_TRUE(deadEnd.Full()) << "the accept queue never filled";
    // Bob is logged in and listens, for a connect of the user's own.
    QTcpServer bobListener;
    ASSERT_TRUE(bobListener.listen(QHostAddress::LocalHost, 0));
    Wire bob;
    ASSERT_TRUE(bob.Connect(m_port));
    ASSERT_TRUE(e2e::WireLogIn(bob, "bob", "bobpw")) << m_server.Transcript();
    bob.Send(e2e::SM_SET_WAIT_PORT, U32(bobListener.serverPort()) + U32(0) + U32(0));

    // More relayed requests than Varn has places for at this limit, all to
    // peers that never answer; the first live peer asks right behind them.
    constexpr int kDoomed = 300;
    QByteArray doomed;
    for (int i = 0; i < kDoomed; ++i)
        doomed += e2e::ConnectToPeer("hidden" + QByteArray::number(i), deadEnd.Port(), quint32(1000 + i));
    m_relay->SendToVarn(doomed);
    QTcpServer live;
    ASSERT_TRUE(live.listen(QHostAddress::LocalHost, 0));
    live.setMaxPendingConnections(64);
    ASSERT_NO_FATAL_FAILURE(ExpectReached(live, "reachable", 77));
    // The request waiting longest gave its place up, and its peer heard
    // that Varn could not connect, as after any failed attempt.
    EXPECT_TRUE(m_server.Shows("frame alice " + QByteArray::number(kCantConnectToPeer) + " " +
                               (U32(1000) + Str("hidden0")).toHex()))
        << Transcripts();

    // Fifty more, one after the other, while the doomed connects go on.
    for (quint32 i = 0; i < 50; ++i)
        ASSERT_NO_FATAL_FAILURE(ExpectReached(live, "live" + QByteArray::number(i), 100 + i));

    // The user's own connect finds its place: Varn asks Bob for his
    // information over a connection of its own.
    m_varn.Tell("userinfo bob");
    std::unique_ptr<Wire> own = e2e::AcceptedWire(bobListener);
    ASSERT_NE(own, nullptr) << "the user's own connect found no place\n" << Transcripts();
    EXPECT_EQ(own->Next(), e2e::PeerInit("alice", "P"));

    // After a new log-in, the next live peer is reached too.
    m_relay->DropVarn();
    ASSERT_TRUE(m_varn.WaitForExact("status Connection to the server lost")) << m_varn.Transcript();
    m_varn.Tell("reconnect");
    ASSERT_TRUE(m_varn.WaitForExact("status Logged in as alice")) << m_varn.Transcript();
    ASSERT_NO_FATAL_FAILURE(ExpectReached(live, "after log-in", 500));
    deadEnd.Close();
}

TEST_F(VarnRelayedConnectsTest, RelayedConnectionsToASilentPeerStayWithinThePeersShare)
{
    // This test holds the far end of every connection Varn keeps.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    ASSERT_GE(limit.rlim_max, rlim_t(2 * kSessionLimit)) << "the test needs more descriptors";
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    // A peer that takes every connection and never says a word.
    const int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr *>(&address), length), 0);
    ASSERT_EQ(listen(listening, 256), 0);
    ASSERT_EQ(getsockname(listening, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const quint16 port = ntohs(address.sin_port);
    std::vector<int> held;

    const qint64 pid = m_varn.ProcessId();
    ASSERT_GT(pid, 0);
    // In batches each within Varn's relayed places, a thousand in all: more
    // than the peers' share of its descriptors.
    constexpr int kBatch = 100;
    constexpr int kBatches = 10;
    int mostHeld = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
        QByteArray requests;
        for (int i = 0; i < kBatch; ++i) {
            const int n = batch * kBatch + i;
            requests += e2e::ConnectToPeer("mute" + QByteArray::number(n), port, quint32(5000 + n));
        }
        m_relay->SendToVarn(requests);
        // Every request makes a connection: Varn's reply comes on it, or it
        // ends at once when Varn has no room for it.
        int settled = 0;
        QElapsedTimer clock;
        clock.start();
        while (settled < kBatch && clock.elapsed() < e2e::kStepMs) {
            const int fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                pollfd wait{listening, POLLIN, 0};
                poll(&wait, 1, 50);
                QCoreApplication::processEvents();
                continue;
            }
            timeval step{e2e::kStepMs / 1000, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &step, sizeof step);
            char reply[9];
            const ssize_t got = recv(fd, reply, sizeof reply, MSG_WAITALL);
            ++settled;
            if (got == ssize_t(sizeof reply))
                held.push_back(fd);
            else
                close(fd);
        }
        ASSERT_EQ(settled, kBatch) << "in batch " << batch << "\n" << Transcripts();
        const int descriptors = DescriptorsOf(pid);
        mostHeld = std::max(mostHeld, descriptors);
        ASSERT_LE(descriptors, kSessionLimit - kReserve) << "after batch " << batch << ": the peers took the reserve";
    }
    std::cout << "Varn held at most " << mostHeld
              << " descriptors (the peers' share and its own: " << kSessionLimit - kReserve << ")" << std::endl;

    // Its own work still finds descriptors: a new log-in.
    m_relay->DropVarn();
    ASSERT_TRUE(m_varn.WaitForExact("status Connection to the server lost")) << m_varn.Transcript();
    m_varn.Tell("reconnect");
    EXPECT_TRUE(m_varn.WaitForExact("status Logged in as alice")) << m_varn.Transcript();
    for (int fd : held)
        close(fd);
    close(listening);
}

} // namespace varnrelayed
