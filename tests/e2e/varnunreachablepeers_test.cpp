// The real Varn program, logged in through a relay that passes on everything
// the local server says and adds what a server says on an unlucky network:
// hundreds of requests to connect to peers whose addresses drop every packet
// (each such connect lasts until Varn's 21 s time-out), or proposed parents
// that take the connection and never speak. A reachable peer is connected,
// a lost server connection is made again and a real parent is taken while
// those are still under way. On a quiet network, a proposed parent that only
// keeps its connection alive for a while is still taken at its first search.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time;
// where Varn's time must pass, its clock is moved on with the tick verb.
#include "tests/e2e/programpaths.h"
#include "wiretestsupport.h"

#include <gtest/gtest.h>

namespace {

using e2e::Child;
using e2e::DeadEndPort;
using e2e::kLoopbackAddress;
using e2e::Str;
using e2e::U32;
using e2e::Wire;

constexpr quint32 kPossibleParents = 102;
constexpr quint32 kSetParentInactivityBeforeDisconnect = 86;
constexpr quint32 kSetServerInactivityBeforeDisconnect = 87;
constexpr quint32 kSendDistributions = 71;
// Relayed requests to addresses that never answer: what a firewalled user's
// search answered by peers behind firewalls brings.
constexpr int kUnreachablePeers = 300;

class VarnUnreachablePeersTest : public e2e::VarnServerTest {
protected:
    // The server shows whether Varn still asks it for searches (1) or has
    // a parent (0).
    QStringList ServerOptions() const override
    {
        return {"--direct-search", "--show-frames", QString::number(kSendDistributions)};
    }

    void StartLoggedIn()
    {
        ASSERT_NO_FATAL_FAILURE(e2e::MakeVarnAccount(MARLPINE_VARN, m_environment, m_port));
        m_relay = std::make_unique<e2e::ServerRelay>(m_port);
        ASSERT_NE(m_relay->Port(), 0);
        ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(m_varn, MARLPINE_VARN, m_environment, m_relay->Port()));
        ASSERT_TRUE(m_varn.WaitForExact("status Logged in as alice")) << m_varn.Transcript();
    }

    std::unique_ptr<e2e::ServerRelay> m_relay;
    Child m_varn{"Varn"};
};

TEST_F(VarnUnreachablePeersTest, ALivePeerAndTheServerAreReachedWhileHundredsOfConnectsGoUnanswered)
{
    DeadEndPort deadEnd;
    ASSERT_TRUE(deadEnd.Full()) << "the accept queue never filled";
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn());

    QByteArray requests;
    for (int i = 0; i < kUnreachablePeers; ++i)
        requests += e2e::ConnectToPeer("hidden" + QByteArray::number(i), deadEnd.Port(), quint32(1000 + i));
    QTcpServer live;
    ASSERT_TRUE(live.listen(QHostAddress::LocalHost, 0));
    requests += e2e::ConnectToPeer("reachable", live.serverPort(), 77);
    m_relay->SendToVarn(requests);

    // Each wait here ends well before the first unanswered connect gives
    // up: nothing that waited behind them would come in time.
    const int beforeAnyGivesUp = 15000;
    std::unique_ptr<Wire> peer = e2e::AcceptedWire(live, beforeAnyGivesUp);
    ASSERT_NE(peer, nullptr) << "the reachable peer waited behind the unreachable ones";
    // Varn answers the relayed request with the token it carried.
    EXPECT_EQ(peer->Next(), QByteArray(1, '\0') + U32(77)) << m_varn.Transcript();

    // The server connection is lost; the user's Connect makes it again
    // as quickly as with nothing under way.
    m_relay->DropVarn();
    ASSERT_TRUE(m_varn.WaitForExact("status Connection to the server lost")) << m_varn.Transcript();
    m_varn.Tell("reconnect");
    m_varn.SetStepLimit(beforeAnyGivesUp);
    EXPECT_TRUE(m_varn.WaitForExact("status Logged in as alice")) << m_varn.Transcript();
    m_varn.SetStepLimit(e2e::kStepMs);
    deadEnd.Close();
    EXPECT_TRUE(m_varn.Quit()) << m_varn.Transcript();
}

TEST_F(VarnUnreachablePeersTest, SilentProposedParentsGiveTheirPlacesUpToARealOne)
{
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn());
    // Sixteen proposed parents take the connection and never say a word:
    // every place Varn tries parents in is theirs.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const int places = 16;
    QByteArray parents = U32(places);
    for (int i = 0; i < places; ++i)
        parents += Str("mute" + QByteArray::number(i)) + U32(kLoopbackAddress) + U32(silent.serverPort());
    QTcpServer real;
    ASSERT_TRUE(real.listen(QHostAddress::LocalHost, 0));
    m_relay->SendToVarn(
        e2e::Framed(U32(kPossibleParents) + parents) +
        e2e::Framed(U32(kPossibleParents) + U32(1) + Str("papa") + U32(kLoopbackAddress) + U32(real.serverPort())));
    std::vector<std::unique_ptr<Wire>> mute;
    while (mute.size() < size_t(places)) {
        std::unique_ptr<Wire> next = e2e::AcceptedWire(silent);
        ASSERT_NE(next, nullptr) << "only " << mute.size() << " silent parents tried";
        mute.push_back(std::move(next));
    }

    // Once they have been silent longer than a parent ever is (Varn's
    // 30 s, seen at its 10 s check), the real one is tried and taken.
    std::unique_ptr<Wire> parent = e2e::AcceptedWire(real, 2 * 40000);
    ASSERT_NE(parent, nullptr) << "the real parent was never tried";
    EXPECT_EQ(parent->Next(), e2e::PeerInit("alice", "D"));
    const QByteArray search = QByteArray(1, '\3') + U32(49) + Str("seeker") + U32(77) + Str("blue train");
    parent->Send(search);
    EXPECT_TRUE(m_server.WaitForExact("frame alice " + QByteArray::number(kSendDistributions) + " 00"))
        << m_varn.Transcript() << m_server.Transcript();
    for (const std::unique_ptr<Wire> &candidate : mute)
        EXPECT_TRUE(candidate->WaitForEnd()) << "a silent parent kept its place";
    EXPECT_TRUE(m_varn.Quit()) << m_varn.Transcript();
}

TEST_F(VarnUnreachablePeersTest, AParentOnAQuietNetworkIsTakenAtItsFirstSearch)
{
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn());
    // The server lets a parent stay five minutes without relaying.
    m_relay->SendToVarn(e2e::Framed(U32(kSetParentInactivityBeforeDisconnect) + U32(300)) +
                        e2e::Framed(U32(kSetServerInactivityBeforeDisconnect) + U32(300)));
    // The one parent proposed sends its children only keep-alives and what
    // it relays, and nobody searches for a while.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    m_relay->SendToVarn(
        e2e::Framed(U32(kPossibleParents) + U32(1) + Str("papa") + U32(kLoopbackAddress) + U32(listener.serverPort())));
    std::unique_ptr<Wire> parent = e2e::AcceptedWire(listener);
    ASSERT_NE(parent, nullptr) << "the parent was never tried" << m_varn.Transcript();
    EXPECT_EQ(parent->Next(), e2e::PeerInit("alice", "D"));

    // A keep-alive every 15 s, and the first search 45 s after the
    // connection.
    for (int second = 15; second <= 45; second += 15) {
        m_varn.Tell("tick 15");
        ASSERT_TRUE(m_varn.WaitForExact("tick 15")) << m_varn.Transcript();
        if (second < 45)
            parent->Send(QByteArray(1, '\0'));
    }
    parent->Send(QByteArray(1, '\3') + U32(49) + Str("seeker") + U32(78) + Str("quiet hour"));
    EXPECT_TRUE(m_server.WaitForExact("frame alice " + QByteArray::number(kSendDistributions) + " 00"))
        << "the parent was not taken\n"
        << m_varn.Transcript() << m_server.Transcript();
    EXPECT_TRUE(m_varn.Quit()) << m_varn.Transcript();
}

} // namespace
