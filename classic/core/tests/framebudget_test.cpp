#include "classic/core/framebudget.h"
#include "classic/core/messagesocket.h"
#include "classic/core/sockethandle.h"

#include "classic/core/tests/sockettestsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace sockettest;

namespace {

constexpr uint32_t KiB = 1024;

// 127.0.0.<last>: every such address reaches the loopback listener, and the
// accepted connection sees it as its peer.
uint32_t LoopbackHost(uint32_t last)
{
    return 0x7F000000u | last;
}

// Watches the message sockets of one case.
class BudgetWatch : public Weakable {
public:
    explicit BudgetWatch(PumpEnv &env) : m_env(env) {}
    void Watch(MessageSocket *socket)
    {
        socket->Closed.Connect(this, &BudgetWatch::OnClosed);
        socket->ConnectMessageReceived(this, &BudgetWatch::OnMessage);
    }
    void OnClosed(MessageSocket *socket)
    {
        closed.push_back(socket);
        m_env.Notify();
    }
    void OnMessage(MessageSocket *, MemStream &body)
    {
        messages.push_back(body.GetSize());
        m_env.Notify();
    }
    bool IsClosed(MessageSocket *socket) const
    {
        for (MessageSocket *c : closed) {
            if (c == socket)
                return true;
        }
        return false;
    }
    std::vector<MessageSocket *> closed;
    std::vector<unsigned> messages;

private:
    PumpEnv &m_env;
};

// A message socket over a connection accepted from 127.0.0.<host>, drawing
// on the budget, and the far end the test writes frames to.
struct BudgetedLink {
    MessageSocket *socket = nullptr;
    int far = -1;
};

class FrameBudgetTest : public ::testing::Test {
protected:
    FrameBudgetTest() { m_listening = testnet::ListenAny(m_port, 64); }
    ~FrameBudgetTest() override
    {
        for (MessageSocket *socket : std::set<MessageSocket *>(MessageSocket::GetRegistry()))
            socket->Close();
        m_env.PollUntil([] { return MessageSocket::GetRegistry().empty(); });
        for (const BudgetedLink &link : m_links)
            plat::net::CloseSocket(link.far);
        plat::net::CloseSocket(m_listening);
    }

    BudgetedLink Open(FrameBudget &budget, uint32_t host)
    {
        BudgetedLink link;
        link.far = plat::net::CreateTcpSocket();
        EXPECT_TRUE(plat::net::Bind(link.far, LoopbackHost(host), 0));
        EXPECT_TRUE(plat::net::Connect(link.far, testnet::kLoopback, m_port, 5000));
        auto *handle = new SocketHandle(plat::net::Accept(m_listening));
        handle->SetFrameBudget(&budget);
        link.socket = new MessageSocket(handle);
        m_watch.Watch(link.socket);
        m_links.push_back(link);
        return link;
    }

    // Budgets outlive the sockets that claim from them, also when a case
    // ends early.
    FrameBudget &NewBudget(uint64_t perAddress, uint64_t total)
    {
        m_budgets.emplace_back(new FrameBudget(perAddress, total));
        return *m_budgets.back();
    }

    std::vector<std::unique_ptr<FrameBudget>> m_budgets;
    PumpEnv m_env;
    BudgetWatch m_watch{m_env};
    plat::net::SOCKET m_listening = -1;
    uint16_t m_port = 0;
    std::vector<BudgetedLink> m_links;
};

// Each connection announces a frame and sends half of it. The one whose
// frame would take its address, or all of them together, past the share
// is closed; the others keep receiving; a complete frame and every close
// give back what they claimed.
TEST_F(FrameBudgetTest, AFrameThatWouldPassEitherShareClosesItsConnection)
{
    struct Link {
        uint32_t host;
        uint32_t length;
    };
    struct Case {
        const char *name;
        uint64_t perAddress;
        uint64_t total;
        std::vector<Link> links; // opened in this order
        int closed;              // the one closed, -1 none
    };
    const Case cases[] = {
        {"one address past its share", 100 * KiB, 1024 * KiB, {{1, 40 * KiB}, {1, 40 * KiB}, {1, 40 * KiB}}, 2},
        {"each address has its own share",
         100 * KiB,
         1024 * KiB,
         {{1, 40 * KiB}, {1, 40 * KiB}, {2, 40 * KiB}, {2, 40 * KiB}},
         -1},
        {"all addresses past the total",
         100 * KiB,
         150 * KiB,
         {{1, 40 * KiB}, {2, 40 * KiB}, {3, 40 * KiB}, {4, 40 * KiB}},
         3},
        {"a frame alone larger than the share", 100 * KiB, 1024 * KiB, {{5, 30 * KiB}, {6, 120 * KiB}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameBudget &budget = NewBudget(c.perAddress, c.total);
        std::vector<BudgetedLink> links;
        uint64_t claimed = 0;
        for (size_t i = 0; i < c.links.size(); ++i) {
            links.push_back(Open(budget, c.links[i].host));
            const uint32_t length = c.links[i].length;
            WriteAll(links[i].far, U32(length) + Pattern(length / 2, static_cast<unsigned>(i)));
            const bool refused = static_cast<int>(i) == c.closed;
            if (!refused)
                claimed += length;
            ASSERT_TRUE(m_env.PollUntil(
                [&] { return refused ? m_watch.IsClosed(links[i].socket) : budget.GetTotalClaimed() == claimed; }));
            if (!refused) {
                EXPECT_EQ(links[i].socket->GetClaimedFrameBytes(), length);
            }
        }
        for (size_t i = 0; i < links.size(); ++i) {
            const bool refused = static_cast<int>(i) == c.closed;
            EXPECT_EQ(m_watch.IsClosed(links[i].socket), refused) << "connection " << i;
            if (refused) {
                EXPECT_TRUE(AtEndOfStream(links[i].far));
            }
        }
        EXPECT_EQ(budget.GetTotalClaimed(), claimed);

        // A frame that completes gives back its claim, and its connection
        // goes on.
        const size_t done = c.closed == 0 ? 1 : 0;
        const uint32_t length = c.links[done].length;
        WriteAll(links[done].far, Pattern(length - length / 2, 9));
        ASSERT_TRUE(m_env.PumpUntil([&] { return !m_watch.messages.empty(); }));
        EXPECT_EQ(m_watch.messages.back(), length);
        EXPECT_EQ(budget.GetTotalClaimed(), claimed - length);
        EXPECT_EQ(links[done].socket->GetClaimedFrameBytes(), 0u);
        EXPECT_TRUE(links[done].socket->IsOpen());

        // Every close gives back the rest.
        for (const BudgetedLink &link : links) {
            // The refused one may be gone already.
            if (!m_watch.IsClosed(link.socket))
                link.socket->Close();
        }
        EXPECT_EQ(budget.GetTotalClaimed(), 0u);
        for (const Link &link : c.links)
            EXPECT_EQ(budget.GetClaimed(LoopbackHost(link.host)), 0u);
        ASSERT_TRUE(m_env.PollUntil([] { return MessageSocket::GetRegistry().empty(); }));
        m_watch.closed.clear();
        m_watch.messages.clear();
    }
}

TEST_F(FrameBudgetTest, ASocketThatLeftTheBudgetClaimsNothing)
{
    FrameBudget &budget = NewBudget(100 * KiB, 100 * KiB);
    const BudgetedLink link = Open(budget, 7);
    link.socket->LeaveFrameBudget();
    WriteAll(link.far, Frame(Pattern(200 * KiB)));
    ASSERT_TRUE(m_env.PumpUntil([&] { return !m_watch.messages.empty(); }));
    EXPECT_EQ(m_watch.messages.back(), 200 * KiB);
    EXPECT_TRUE(link.socket->IsOpen());
    EXPECT_EQ(budget.GetTotalClaimed(), 0u);
}

TEST(FrameBudgetCountsTest, ClaimsAreCountedPerAddressAndInSum)
{
    FrameBudget budget(10, 15);
    EXPECT_TRUE(budget.Claim(1, 10));
    EXPECT_FALSE(budget.Claim(1, 1));
    EXPECT_TRUE(budget.Claim(2, 5));
    EXPECT_FALSE(budget.Claim(3, 1));
    EXPECT_EQ(budget.GetClaimed(1), 10u);
    EXPECT_EQ(budget.GetTotalClaimed(), 15u);
    budget.Release(1, 10);
    EXPECT_TRUE(budget.Claim(3, 10));
    budget.Release(2, 5);
    budget.Release(3, 10);
    EXPECT_EQ(budget.GetTotalClaimed(), 0u);
    // A release of more than was claimed cannot make the counts wrap.
    budget.Release(3, 10);
    EXPECT_EQ(budget.GetTotalClaimed(), 0u);
    EXPECT_TRUE(budget.Claim(3, 10));
}

} // namespace
