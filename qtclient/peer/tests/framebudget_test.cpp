// The memory frames still arriving may hold: per remote address and in all,
// counted while each frame arrives and given back when it completes or its
// connection goes, for messaging and distributed connections alike.
#include "qtclient/peer/dnetmanager.h"
#include "qtclient/peer/framebudget.h"
#include "qtclient/peer/tests/peertestsupport.h"

#include <memory>
#include <vector>

using namespace peertest;

namespace {

struct BudgetStep {
    const char* what;
    int holding;
    qint64 bytes;
    bool granted;
    qint64 total;
};

TEST(FrameBudgetCounts, EachAddressAndAllConnectionsStayWithinTheirBudgets)
{
    FrameBudget budget(100, 250);
    const QHostAddress a("10.0.0.1");
    const QHostAddress v6("2001:db8::1");
    std::vector<FrameBudget::Holding> h;
    h.push_back(budget.Hold(a));                               // 0
    h.push_back(budget.Hold(a));                               // 1
    h.push_back(budget.Hold(QHostAddress("::ffff:10.0.0.1"))); // 2: the same address, mapped
    h.push_back(budget.Hold(QHostAddress("10.0.0.2")));        // 3
    h.push_back(budget.Hold(QHostAddress("10.0.0.3")));        // 4
    h.push_back(budget.Hold(v6));                              // 5
    h.push_back(budget.Hold(QHostAddress("2001:db8::2")));     // 6: the same /64
    h.push_back(budget.Hold(QHostAddress("2001:db8:0:1::1"))); // 7: another /64
    const BudgetStep steps[] = {
        {"first from a", 0, 60, true, 60},
        {"second from a passes a's budget", 1, 50, false, 60},
        {"second from a within it", 1, 40, true, 100},
        {"a's budget counts a mapped into IPv6", 2, 1, false, 100},
        {"another address", 3, 100, true, 200},
        {"all connections' budget", 4, 60, false, 200},
        {"up to all connections' budget", 4, 50, true, 250},
        {"giving back makes room", 0, 10, true, 200},
        {"for any address", 4, 100, true, 250},
        {"and shrinking always works", 3, 0, true, 150},
        {"an IPv6 network counts as one address", 5, 60, true, 210},
        {"its other hosts too", 6, 41, false, 210},
        {"another network does not", 7, 40, true, 250},
    };
    for (const BudgetStep& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(h[size_t(step.holding)].Resize(step.bytes), step.granted);
        EXPECT_EQ(budget.TotalBytes(), step.total);
    }
    EXPECT_EQ(budget.BytesFrom(a), 50);
    EXPECT_EQ(budget.BytesFrom(QHostAddress("2001:db8::ffff")), 60);

    // A holding moved keeps its bytes; the moved-from one holds nothing.
    FrameBudget::Holding moved = std::move(h[4]);
    EXPECT_EQ(moved.Bytes(), 100);
    EXPECT_EQ(budget.TotalBytes(), 250);
    h[4] = std::move(moved);
    EXPECT_EQ(budget.Holdings(), 8);

    // Every holding gives back what it held when it goes.
    h.clear();
    EXPECT_EQ(budget.TotalBytes(), 0);
    EXPECT_EQ(budget.BytesFrom(a), 0);
    EXPECT_EQ(budget.BytesFrom(v6), 0);
    EXPECT_EQ(budget.Holdings(), 0);
}

constexpr int kKiB = 1024;
// Frames of 600 KiB against budgets of 1 MiB per address and 2 MiB in all:
// one such frame per address fits, and three in all.
constexpr int kFrameBytes = 600 * kKiB;

class FrameBudgetTest : public PeerFixture {
protected:
    std::pair<qint64, qint64> FrameBudgetBytes() const override { return {1024 * kKiB, 2048 * kKiB}; }
    void SetUp() override
    {
        PeerFixture::SetUp();
        Listen();
    }
    // A messaging connection from the address that has sent all but the
    // last KiB of a frame; once the messenger has read them when it keeps
    // the connection.
    std::unique_ptr<RawPeer> Partial(const QByteArray& user, const QHostAddress& from)
    {
        auto peer = Connect(false, from);
        const qint64 before = m_frameBudget->TotalBytes();
        peer->Write(PlainFrame(PeerInitBody(user, "P")) + Bytes().u32(kFrameBytes).raw(FrameStart()));
        WaitUntil([&] { return peer->Closed() || m_frameBudget->TotalBytes() >= before + kFrameBytes - kKiB; });
        return peer;
    }
    // The frame's body up to its last KiB: a code no client acts on, then
    // filler.
    static QByteArray FrameStart() { return MessageBody(0x7FFFFFF0) + QByteArray(kFrameBytes - 4 - kKiB, 'x'); }
    static QHostAddress Local(int last) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(last)); }
};

TEST_F(FrameBudgetTest, AConnectionWhoseFramePassesABudgetIsClosedAndTheOthersKept)
{
    // Per address: the second from 127.0.0.1 would pass 1 MiB.
    auto first = Partial("a1", Local(1));
    ASSERT_TRUE(first->IsOpen());
    auto second = Partial("a2", Local(1));
    EXPECT_TRUE(second->WaitClosed());
    EXPECT_TRUE(first->IsOpen());
    EXPECT_LE(m_frameBudget->BytesFrom(Local(1)), 1024 * kKiB);

    // In all: a third address fits, a fourth would pass 2 MiB.
    auto b = Partial("b", Local(2));
    auto c = Partial("c", Local(3));
    EXPECT_TRUE(b->IsOpen());
    EXPECT_TRUE(c->IsOpen());
    auto d = Partial("d", Local(4));
    EXPECT_TRUE(d->WaitClosed());
    for (RawPeer* kept : {first.get(), b.get(), c.get()})
        EXPECT_TRUE(kept->IsOpen());
    EXPECT_LE(m_frameBudget->TotalBytes(), 2048 * kKiB);

    // A frame that completes gives its bytes back and the connection stays.
    first->Write(QByteArray(kKiB, 'x'));
    ASSERT_TRUE(WaitUntil([&] { return m_frameBudget->BytesFrom(Local(1)) == 0; }));
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Received 2147483632 (unknown) message from user a1"));
    EXPECT_TRUE(first->IsOpen());

    // There is room for a fresh peer again.
    auto fresh = Partial("e", Local(4));
    EXPECT_TRUE(fresh->IsOpen());

    // Connections that go give back everything they held.
    for (auto* peer : {&first, &second, &b, &c, &d, &fresh})
        peer->reset();
    EXPECT_TRUE(WaitUntil([&] { return m_frameBudget->Holdings() == 0; }));
    EXPECT_EQ(m_frameBudget->TotalBytes(), 0);
}

QByteArray DepthFrameStart(quint32 length)
{
    return Bytes().u32(length).u8(DNetManager::kChildDepthMessage).u32(1).raw(QByteArray(kFrameBytes - kKiB, 'x'));
}

TEST_F(FrameBudgetTest, DistributedConnectionsCountTheFrameWaitingInTheSocket)
{
    DNetManager dnet(*m_frameBudget);
    const quint32 length = DNetManager::kMaxFrameLength;
    auto child = [&](const QByteArray& user) {
        const int before = ItemSet::AllOfType("dnet_child").Size();
        auto peer = Connect(false);
        peer->Write(PlainFrame(PeerInitBody(user, "D")));
        EXPECT_TRUE(WaitUntil([&] { return ItemSet::AllOfType("dnet_child").Size() > before; }));
        return peer;
    };
    auto first = child("kid1");
    const qint64 handedOver = m_frameBudget->TotalBytes();
    first->Write(DepthFrameStart(length));
    ASSERT_TRUE(WaitUntil([&] { return m_frameBudget->TotalBytes() >= handedOver + kFrameBytes - kKiB; }));

    // A second child from the same address would pass its budget.
    auto second = child("kid2");
    second->Write(DepthFrameStart(length));
    EXPECT_TRUE(second->WaitClosed());
    EXPECT_TRUE(first->IsOpen());

    // The first child's connection goes: its bytes with it.
    first.reset();
    EXPECT_TRUE(WaitUntil([&] { return m_frameBudget->TotalBytes() == 0; }));
    second.reset();
    EXPECT_TRUE(WaitUntil([&] { return m_frameBudget->Holdings() == 0; }));
}

} // namespace
