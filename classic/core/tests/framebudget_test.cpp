#include "classic/core/framebudget.h"
#include "classic/core/messagesocket.h"
#include "classic/core/sockethandle.h"

#include "classic/core/tests/sockettestsupport.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <functional>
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

// What a connection holds for a frame of that length when sent bytes of it
// have come: the parts received whole and the buffer of the next.
uint64_t HeldFor(uint64_t sent, uint64_t length)
{
    const uint64_t part = MessageSocket::kBodyPart;
    const uint64_t whole = sent / part * part;
    return whole >= length ? 0 : whole + std::min(part, length - whole);
}

// Each connection announces a frame and sends some of it: the budget counts
// what came, not the length announced. The one whose frame would take its
// address past its share is closed; when all of them together would pass
// the total, the connection of the address holding the most whose frame
// moved last the longest ago makes way. A complete frame and every close
// give back what they held.
TEST_F(FrameBudgetTest, FramesCountAsTheyArriveAndAFullTotalClosesTheStalestHolder)
{
    struct Link {
        uint32_t host;
        uint32_t length;
        uint32_t sent;
    };
    struct Case {
        const char *name;
        uint64_t perAddress;
        uint64_t total;
        std::vector<Link> links; // opened in this order
        int closed;              // the one closed, -1 none
        int closedBy;            // the link whose frame closed it
    };
    // 160 KiB frames of which 64 KiB came hold 96 KiB each; the shares leave
    // room for the frame that is completed at the end.
    const Case cases[] = {
        {"one address past its share",
         260 * KiB,
         1024 * KiB,
         {{1, 160 * KiB, 64 * KiB}, {1, 160 * KiB, 64 * KiB}, {1, 160 * KiB, 64 * KiB}},
         2,
         2},
        {"each address has its own share",
         260 * KiB,
         1024 * KiB,
         {{1, 160 * KiB, 64 * KiB}, {1, 160 * KiB, 64 * KiB}, {2, 160 * KiB, 64 * KiB}, {2, 160 * KiB, 64 * KiB}},
         -1,
         -1},
        {"a full total closes the first frame of the address holding most",
         200 * KiB,
         360 * KiB,
         {{2, 160 * KiB, 64 * KiB}, {1, 160 * KiB, 64 * KiB}, {1, 160 * KiB, 64 * KiB}, {3, 160 * KiB, 64 * KiB}},
         1,
         3},
        {"an announced length alone holds nothing",
         1500 * KiB,
         1500 * KiB,
         {{4, 1024 * KiB, 64 * KiB}, {4, 1024 * KiB, 64 * KiB}},
         -1,
         -1},
        {"a frame alone larger than the share",
         200 * KiB,
         1024 * KiB,
         {{5, 160 * KiB, 64 * KiB}, {6, 480 * KiB, 240 * KiB}},
         1,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t now = 1000;
        FrameBudget &budget = NewBudget(c.perAddress, c.total);
        budget.SetClock([&now] { return now; });
        std::vector<BudgetedLink> links;
        for (size_t i = 0; i < c.links.size(); ++i) {
            // Long enough for the bytes sent at once to stop counting as
            // moving: 64 KiB in a frame's first seconds could be its pace.
            now += 3000;
            links.push_back(Open(budget, c.links[i].host));
            const Link &l = c.links[i];
            WriteAll(links[i].far, U32(l.length) + Pattern(l.sent, static_cast<unsigned>(i)));
            const uint64_t held = HeldFor(l.sent, l.length);
            if (static_cast<int>(i) == c.closedBy) {
                ASSERT_TRUE(m_env.PumpUntil([&] { return m_watch.IsClosed(links[size_t(c.closed)].socket); }));
                if (c.closed != c.closedBy) {
                    ASSERT_TRUE(m_env.PollUntil([&] { return links[i].socket->GetClaimedFrameBytes() == held; }));
                }
            } else {
                ASSERT_TRUE(m_env.PollUntil([&] { return links[i].socket->GetClaimedFrameBytes() == held; }));
            }
        }
        uint64_t held = 0;
        for (size_t i = 0; i < links.size(); ++i) {
            const bool closed = static_cast<int>(i) == c.closed;
            EXPECT_EQ(m_watch.IsClosed(links[i].socket), closed) << "connection " << i;
            if (closed) {
                EXPECT_TRUE(AtEndOfStream(links[i].far));
            } else {
                held += HeldFor(c.links[i].sent, c.links[i].length);
            }
        }
        EXPECT_EQ(budget.GetTotalClaimed(), held);
        EXPECT_LE(budget.GetTotalClaimed(), c.total);

        // A frame that completes gives back its bytes, and its connection
        // goes on.
        const size_t done = c.closed == 0 ? 1 : 0;
        const Link &finished = c.links[done];
        WriteAll(links[done].far, Pattern(finished.length - finished.sent, 9));
        ASSERT_TRUE(m_env.PumpUntil([&] { return !m_watch.messages.empty(); }));
        EXPECT_EQ(m_watch.messages.back(), finished.length);
        EXPECT_EQ(budget.GetTotalClaimed(), held - HeldFor(finished.sent, finished.length));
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
        EXPECT_EQ(budget.GetHolderCount(), 0u);
        m_watch.closed.clear();
        m_watch.messages.clear();
    }
}

TEST_F(FrameBudgetTest, AFrameWithoutProgressForAMinuteIsClosed)
{
    const uint32_t part = MessageSocket::kBodyPart;
    uint32_t now = 5000;
    FrameBudget &budget = NewBudget(FrameBudget::kPerAddressBytes, FrameBudget::kTotalBytes);
    budget.SetClock([&now] { return now; });
    const BudgetedLink stalled = Open(budget, 1);
    const BudgetedLink moving = Open(budget, 2);
    const BudgetedLink between = Open(budget, 3);
    // The stalled frame's first part never completes.
    WriteAll(stalled.far, U32(4 * part) + Pattern(KiB));
    WriteAll(moving.far, U32(4 * part) + Pattern(part));
    WriteAll(between.far, Frame(Pattern(KiB)));
    ASSERT_TRUE(m_env.PollUntil([&] {
        return stalled.socket->GetClaimedFrameBytes() == part && moving.socket->GetClaimedFrameBytes() == 2 * part &&
               m_watch.messages.size() == 1;
    }));

    now += FrameBudget::kStallMs - 1;
    WriteAll(moving.far, Pattern(part));
    ASSERT_TRUE(m_env.PollUntil([&] { return moving.socket->GetClaimedFrameBytes() == 3 * part; }));
    EXPECT_EQ(budget.CloseStalled(), 0u);

    now += 1;
    EXPECT_EQ(budget.CloseStalled(), 1u);
    ASSERT_TRUE(m_env.PumpUntil([&] { return m_watch.IsClosed(stalled.socket); }));
    EXPECT_TRUE(AtEndOfStream(stalled.far));
    EXPECT_TRUE(moving.socket->IsOpen());
    EXPECT_TRUE(between.socket->IsOpen());
    EXPECT_EQ(budget.GetTotalClaimed(), 3u * part);
}

// The bytes of a part count as they come, not once the part is whole: a
// frame that gets less than a part in a minute has not stopped.
TEST_F(FrameBudgetTest, BytesWithinAPartCountAsTheyCome)
{
    const uint32_t part = MessageSocket::kBodyPart;
    uint32_t now = 5000;
    FrameBudget &budget = NewBudget(FrameBudget::kPerAddressBytes, FrameBudget::kTotalBytes);
    budget.SetClock([&now] { return now; });
    const BudgetedLink slow = Open(budget, 1);
    // Nothing of what came waits in the system any more. A byte that came
    // while a receive waited for the next one is taken alone, and the rest
    // only once that receive's completion has been handled: then the bytes
    // that came have been counted.
    auto allRead = [&slow] {
        int waiting = -1;
        slow.socket->GetSocketHandle()->UseSocket([&waiting](plat::net::SOCKET sock) {
            if (ioctl(sock, FIONREAD, &waiting) != 0)
                waiting = -1;
        });
        return waiting == 0;
    };
    WriteAll(slow.far, U32(4 * part) + Pattern(KiB));
    ASSERT_TRUE(m_env.PollUntil([&] { return slow.socket->GetClaimedFrameBytes() == part && allRead(); }));

    now += FrameBudget::kStallMs - 1000;
    WriteAll(slow.far, Pattern(KiB, 2));
    ASSERT_TRUE(m_env.PollUntil(allRead));
    now += 1000;
    EXPECT_EQ(budget.CloseStalled(), 0u);
    EXPECT_TRUE(slow.socket->IsOpen());
    EXPECT_EQ(slow.socket->GetClaimedFrameBytes(), part);

    // Nothing more for a minute: it has stopped.
    now += FrameBudget::kStallMs - 1000;
    EXPECT_EQ(budget.CloseStalled(), 1u);
    ASSERT_TRUE(m_env.PumpUntil([&] { return m_watch.IsClosed(slow.socket); }));
    EXPECT_EQ(budget.GetTotalClaimed(), 0u);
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

struct HoldStep {
    const char *what;
    int holder;
    uint64_t bytes;
    bool granted;
    std::vector<int> closed; // the holders closed so far
};

TEST(FrameBudgetCountsTest, AFullTotalClosesTheLargestStalestHoldersNotTheNewcomer)
{
    uint32_t now = 0;
    FrameBudget budget(100, 250);
    budget.SetClock([&now] { return now; });
    std::vector<int> closed;
    std::vector<FrameBudget::HolderId> h;
    const std::pair<uint32_t, bool> holders[] = {
        {1, true}, {1, true}, {2, true}, {3, false} /* cannot be closed */, {4, true}, {4, true}, {5, true},
    };
    for (const auto &holder : holders) {
        const int index = static_cast<int>(h.size());
        h.push_back(budget.Join(holder.first, holder.second
                                                  ? std::function<void()>([&closed, index] { closed.push_back(index); })
                                                  : std::function<void()>()));
    }
    const HoldStep steps[] = {
        {"1's first frame", 0, 50, true, {}},
        {"1's second, later", 1, 40, true, {}},
        {"2's frame", 2, 60, true, {}},
        {"3's frame, up to the total", 3, 100, true, {}},
        // 1 holds the most (90): its holder that moved first goes, and that
        // is room enough.
        {"a newcomer grows into the full total", 4, 30, true, {0}},
        // 1 holds 40, 2 holds 60: 2's holder goes.
        {"and again", 4, 80, true, {0, 2}},
        {"the address share still refuses", 5, 30, false, {0, 2}},
        {"within it, with room", 5, 20, true, {0, 2}},
        // 4 holds the most now (100): its holder that moved first goes.
        {"another newcomer", 6, 50, true, {0, 2, 4}},
    };
    for (const HoldStep &step : steps) {
        SCOPED_TRACE(step.what);
        // A second apart: past the first second of each frame, when its
        // pace tells that it does not move.
        now += 1000;
        EXPECT_EQ(budget.Hold(h[static_cast<size_t>(step.holder)], step.bytes), step.granted);
        EXPECT_EQ(closed, step.closed);
        EXPECT_LE(budget.GetTotalClaimed(), 250u);
    }
    // A closed holder holds nothing and cannot grow again.
    EXPECT_TRUE(budget.IsClosed(h[0]));
    EXPECT_EQ(budget.GetHeld(h[0]), 0u);
    EXPECT_FALSE(budget.Hold(h[0], 1));
    EXPECT_EQ(budget.GetClaimed(1), 40u);
    EXPECT_EQ(budget.GetTotalClaimed(), 40u + 100u + 20u + 50u);
    // Leaving gives back what is held.
    for (FrameBudget::HolderId id : h)
        budget.Leave(id);
    EXPECT_EQ(budget.GetTotalClaimed(), 0u);
    EXPECT_EQ(budget.GetHolderCount(), 0u);

    // When nothing may be closed, the growth is refused.
    FrameBudget small(100, 100);
    const FrameBudget::HolderId kept = small.Join(1, nullptr);
    ASSERT_TRUE(small.Hold(kept, 100));
    bool newcomerClosed = false;
    const FrameBudget::HolderId newcomer = small.Join(2, [&newcomerClosed] { newcomerClosed = true; });
    EXPECT_FALSE(small.Hold(newcomer, 1));
    EXPECT_FALSE(newcomerClosed);
    EXPECT_EQ(small.GetTotalClaimed(), 100u);
}

// Bytes arriving for a holder: every stepMs from fromMs until before toMs,
// that many bytes.
struct Arrivals {
    uint32_t fromMs;
    uint32_t toMs;
    uint32_t stepMs;
    uint64_t bytes;
};

struct PacedHolder {
    uint32_t address;
    std::vector<Arrivals> arrivals;
    bool closable = true;
    // The length its frame announces (0: not told).
    uint64_t length = 0;
};

struct PaceCase {
    const char *what;
    std::vector<PacedHolder> holders;
    // Then, at endMs, the holder grows by growth (-1: a newcomer from an
    // address of its own).
    uint32_t endMs;
    int grower;
    uint64_t growth;
    bool granted;
    std::vector<int> closed; // in the order they were closed
};

constexpr uint64_t MiB = 1024 * KiB;

// Against 4 MiB per address and 8 MiB in all.
TEST(FrameBudgetCountsTest, RoomComesFromFramesThatAreNotMoving)
{
    std::vector<PacedHolder> idleAndMoving;
    // Six holders of 1 MiB that came at once, the first the longest ago.
    for (uint32_t i = 0; i < 6; ++i)
        idleAndMoving.push_back({i + 1, {{i * 100, i * 100 + 1, 1, MiB}}});
    // 256 KiB/s for ten seconds: 2.5 MiB, more than any idle one holds.
    idleAndMoving.push_back({7, {{1000, 11000, 100, 25 * KiB + 614}}});
    const PaceCase cases[] = {
        // The moving frame fills the total on its way and makes the stalest
        // idle one go; the newcomer then takes the next, not the moving one.
        {"idle holders make way for a moving frame larger than each", idleAndMoving, 11000, -1, MiB, true, {0, 1}},
        {"a byte now and then does not make a holder move",
         {
             {1, {{0, 1, 1, MiB}, {5000, 20001, 5000, 1}}},
             {2, {{5000, 20000, 100, 10 * KiB}}}, // 100 KiB/s
             {3, {{0, 1, 1, 2700 * KiB}}, false},
             {4, {{0, 1, 1, 2700 * KiB}}, false},
         },
         20000,
         -1,
         MiB / 2,
         true,
         {0}},
        // Frames of 1 MiB and a byte whose 1 MiB came within 0.6 s, ending
        // 1.4 s ago: the pace of their bytes lately would make them move and
        // lets them lack little, yet they stopped.
        {"frames that stopped a byte short of their end make way for an answer at its pace",
         {
             {1, {{0, 601, 150, MiB / 5}}, true, MiB / 5 * 5 + 1},
             {2, {{1, 602, 150, MiB / 5}}, true, MiB / 5 * 5 + 1},
             {3, {{2, 603, 150, MiB / 5}}, true, MiB / 5 * 5 + 1},
             {4, {{3, 604, 150, MiB / 5}}, true, MiB / 5 * 5 + 1},
             {5, {{4, 605, 150, MiB / 5}}, true, MiB / 5 * 5 + 1},
             {6, {{5, 606, 150, MiB / 5}}, true, MiB / 5 * 5 + 1},
             // 0.75 MiB/s for 1.5 s of its 6 MiB.
             {7, {{500, 2000, 50, 39322}}, true, 6 * MiB},
         },
         2000,
         -1,
         MiB,
         true,
         {0}},
        // The same, their 1 MiB all at once 0.6 s ago: too young for their
        // pace to tell, yet lacking a byte for longer than it would take.
        {"frames begun lately that stopped a byte short of their end make way for an answer begun later",
         {
             {1, {{0, 1, 1, MiB}}, true, MiB + 1},
             {2, {{1, 2, 1, MiB}}, true, MiB + 1},
             {3, {{2, 3, 1, MiB}}, true, MiB + 1},
             {4, {{3, 4, 1, MiB}}, true, MiB + 1},
             {5, {{4, 5, 1, MiB}}, true, MiB + 1},
             {6, {{5, 6, 1, MiB}}, true, MiB + 1},
             // 0.75 MiB/s for 0.3 s of its 6 MiB.
             {7, {{300, 600, 50, 39322}}, true, 6 * MiB},
         },
         600,
         -1,
         2 * MiB,
         true,
         {0}},
        {"an address's share refuses a moving frame all the same",
         {
             {1, {{0, 3900, 100, 100 * KiB}}},
             {2, {{0, 1, 1, MiB}}},
         },
         4000,
         0,
         MiB / 2,
         false,
         {}},
        // Every frame that can go moves: the one that would hold the most
        // for the longest goes, not the one that holds the most but is
        // nearly whole, nor the one too young to tell.
        {"a fresh peer is answered among moving frames",
         {
             {1, {{0, 10000, 500, 32 * KiB}}, true, 8 * MiB},    // 64 KiB/s, 7.4 MiB to come
             {2, {{4000, 10000, 100, 64 * KiB}}, true, 4 * MiB}, // 640 KiB/s, 0.25 MiB to come
             {3, {{9800, 9801, 1, 32 * KiB}}},                   // begun 200 ms ago
             {4, {{0, 1, 1, 3584 * KiB}}, false},
         },
         10000,
         -1,
         MiB / 4,
         true,
         {0}},
    };
    for (const PaceCase &c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t now = 0xFFFFC000u; // the clock wraps on the way
        const uint32_t start = now;
        FrameBudget budget(4 * MiB, 8 * MiB);
        budget.SetClock([&now] { return now; });
        std::vector<int> closed;
        std::vector<FrameBudget::HolderId> h;
        for (const PacedHolder &holder : c.holders) {
            const int index = static_cast<int>(h.size());
            h.push_back(budget.Join(
                holder.address, holder.closable ? std::function<void()>([&closed, index] { closed.push_back(index); })
                                                : std::function<void()>()));
        }
        struct Arrival {
            uint32_t atMs;
            size_t holder;
            uint64_t bytes;
        };
        std::vector<Arrival> arrivals;
        for (size_t i = 0; i < c.holders.size(); ++i) {
            for (const Arrivals &run : c.holders[i].arrivals) {
                for (uint32_t at = run.fromMs; at < run.toMs; at += run.stepMs)
                    arrivals.push_back({at, i, run.bytes});
            }
        }
        std::stable_sort(arrivals.begin(), arrivals.end(),
                         [](const Arrival &a, const Arrival &b) { return a.atMs < b.atMs; });
        for (const Arrival &arrival : arrivals) {
            now = start + arrival.atMs;
            const FrameBudget::HolderId holder = h[arrival.holder];
            if (budget.IsClosed(holder))
                continue;
            if (budget.GetHeld(holder) == 0 && c.holders[arrival.holder].length > 0)
                budget.Expect(holder, c.holders[arrival.holder].length);
            ASSERT_TRUE(budget.Hold(holder, budget.GetHeld(holder) + arrival.bytes)) << "at " << arrival.atMs;
            budget.Progress(holder, arrival.bytes);
        }
        now = start + c.endMs;
        const FrameBudget::HolderId newcomer = budget.Join(99, [] {});
        const FrameBudget::HolderId grower = c.grower < 0 ? newcomer : h[static_cast<size_t>(c.grower)];
        EXPECT_EQ(budget.Hold(grower, budget.GetHeld(grower) + c.growth), c.granted);
        EXPECT_EQ(closed, c.closed);
        EXPECT_LE(budget.GetTotalClaimed(), 8 * MiB);
    }
}

// Eight holders from four addresses, 1 MiB each that came at once long
// ago, trickling at 24 to 30 KiB/s, and a frame from a fifth address, in a
// budget of 4 MiB per address and 16 MiB in all. The scene moves the
// budget's clock, which wraps on the way.
class TricklingScene {
public:
    static constexpr int kHolders = 8;
    // The frame's holder.
    static constexpr int kAnswer = kHolders;

    explicit TricklingScene(FrameBudget::Waiting waiting = nullptr)
    {
        m_budget.SetClock([this] { return m_now; });
        for (int i = 0; i < kHolders; ++i)
            m_holders.push_back(
                m_budget.Join(LoopbackHost(1 + static_cast<uint32_t>(i / 2)), [this, i] { m_closed.push_back(i); }));
        m_holders.push_back(m_budget.Join(
            LoopbackHost(9), [this] { m_closed.push_back(kAnswer); }, std::move(waiting)));
        for (int i = 0; i < kHolders; ++i) {
            At(static_cast<uint32_t>(i));
            Arrive(i, MiB);
        }
    }
    TricklingScene(const TricklingScene &) = delete;
    TricklingScene &operator=(const TricklingScene &) = delete;

    FrameBudget &Budget() { return m_budget; }
    FrameBudget::HolderId Holder(int index) const { return m_holders[static_cast<size_t>(index)]; }
    // The holders the budget closed, in order.
    const std::vector<int> &Closed() const { return m_closed; }

    // The clock at ms after the scene began.
    void At(uint32_t ms) { m_now = kStart + ms; }
    // Bytes of a holder's frame come and are read.
    void Arrive(int index, uint64_t bytes)
    {
        const FrameBudget::HolderId holder = Holder(index);
        ASSERT_TRUE(m_budget.Hold(holder, m_budget.GetHeld(holder) + bytes)) << "at " << m_now - kStart << " ms";
        m_budget.Progress(holder, bytes);
    }
    // The clock at ms after the scene began, each holder trickling a
    // twentieth of its second's bytes: each quarter second has as many.
    void Trickle(uint32_t ms)
    {
        At(ms);
        for (int i = 0; i < kHolders; ++i)
            Arrive(i, (24 * KiB + 6 * KiB * static_cast<uint64_t>(i) / 7) / 20);
    }
    // A newcomer needs a byte more than is free, and gets it.
    void MakeRoomForANewcomer()
    {
        const FrameBudget::HolderId newcomer = m_budget.Join(LoopbackHost(99), [] {});
        EXPECT_TRUE(m_budget.Hold(newcomer, 16 * MiB - m_budget.GetTotalClaimed() + 1));
    }

private:
    static constexpr uint32_t kStart = 0xFFFFC000u;

    uint32_t m_now = kStart;
    FrameBudget m_budget{4 * MiB, 16 * MiB};
    std::vector<FrameBudget::HolderId> m_holders;
    std::vector<int> m_closed;
};

// The trickling holders; then the frame comes at a steady 48 KiB/s. At
// each of these moments of its first seconds a newcomer needs a byte more
// than is free: the room comes from the slowest holder, never from the
// faster frame, whose pace tells from its first second on (counted over all
// the time the bytes count for, it would read 19 KiB/s at 1 s and 30 KiB/s
// at 2 s).
TEST(FrameBudgetCountsTest, ASteadyFrameFasterThanTricklingHoldersIsNeverTheirVictim)
{
    constexpr uint32_t kBeginsMs = 20000;
    const uint32_t moments[] = {500, 1000, 1250, 1500, 2000, 3000, 6000};
    for (uint32_t moment : moments) {
        SCOPED_TRACE(std::to_string(moment) + " ms after the frame began");
        TricklingScene scene;
        for (uint32_t at = 50; at <= kBeginsMs + moment; at += 50) {
            scene.Trickle(at);
            if (at >= kBeginsMs)
                scene.Arrive(TricklingScene::kAnswer, 48 * KiB / 20);
        }
        ASSERT_TRUE(scene.Closed().empty());
        scene.MakeRoomForANewcomer();
        EXPECT_EQ(scene.Closed(), std::vector<int>{0});
    }
}

// The same holders; the frame's bytes come at a steady 48 KiB/s as well,
// but its reader is late, busy with the others: it takes them in lumps,
// every lagMs, and meanwhile they wait in the system, which the budget
// learns. At each of these moments, just before the reader comes round and
// just after, and near the frame's end, a newcomer needs a byte more than
// is free: the room comes from the slowest holder, never from the frame,
// whose waiting bytes show it has not stopped and whose lumps count over
// the time they took to come.
TEST(FrameBudgetCountsTest, ASteadyFrameTheReaderTakesLateIsNeverTheVictimOfSlowerHolders)
{
    constexpr uint32_t kBeginsMs = 20000;
    constexpr uint64_t kLength = 384 * KiB;
    struct Moment {
        uint32_t lagMs;
        uint32_t atMs; // after the frame began
    };
    const Moment moments[] = {{600, 1150},  {600, 1200},  {1500, 2950}, {1500, 3000}, {1500, 4400},
                              {1500, 7450}, {2500, 4950}, {2500, 5000}, {2500, 7950}};
    for (const Moment &moment : moments) {
        SCOPED_TRACE("read every " + std::to_string(moment.lagMs) + " ms, " + std::to_string(moment.atMs) +
                     " ms after the frame began");
        uint64_t waiting = 0;
        TricklingScene scene([&waiting] { return waiting; });
        for (uint32_t at = 50; at <= kBeginsMs + moment.atMs; at += 50) {
            scene.Trickle(at);
            if (at == kBeginsMs)
                scene.Budget().Expect(scene.Holder(TricklingScene::kAnswer), kLength);
            if (at > kBeginsMs)
                waiting += 48 * KiB / 20;
            if (at > kBeginsMs && (at - kBeginsMs) % moment.lagMs == 0) {
                scene.Arrive(TricklingScene::kAnswer, waiting);
                waiting = 0;
            }
        }
        scene.At(kBeginsMs + moment.atMs);
        ASSERT_TRUE(scene.Closed().empty());
        scene.MakeRoomForANewcomer();
        EXPECT_EQ(scene.Closed(), std::vector<int>{0});
    }
}

// The trickling holders; the frame comes at a steady 48 KiB/s, and its last
// bytes come late, as after a lost packet (which comes again after 200 ms
// at the least) or from a busy sender. While they are late a newcomer
// needs a byte more than is free: the frame has not stopped, and the room
// comes from the slowest holder.
TEST(FrameBudgetCountsTest, AFrameWhoseLastBytesComeLateIsNotTakenForOneThatStopped)
{
    constexpr uint32_t kBeginsMs = 20000;
    constexpr uint64_t kStep = 48 * KiB / 20;
    constexpr uint64_t kLength = 80 * kStep;
    for (uint32_t lateMs : {250u, 300u, 400u}) {
        SCOPED_TRACE(std::to_string(lateMs) + " ms late");
        TricklingScene scene;
        uint32_t at = 50;
        for (uint64_t came = 0; came + kStep < kLength; at += 50) {
            scene.Trickle(at);
            if (at == kBeginsMs)
                scene.Budget().Expect(scene.Holder(TricklingScene::kAnswer), kLength);
            if (at > kBeginsMs) {
                scene.Arrive(TricklingScene::kAnswer, kStep);
                came += kStep;
            }
        }
        const uint32_t last = at - 50;
        for (; at <= last + lateMs; at += 50)
            scene.Trickle(at);
        scene.At(last + lateMs);
        ASSERT_TRUE(scene.Closed().empty());
        scene.MakeRoomForANewcomer();
        EXPECT_EQ(scene.Closed(), std::vector<int>{0});
    }
}

// Holders from a dozen addresses whose frames open with a burst and then
// trickle, each connecting again 1.2 s after it is closed, keep the total
// full with fresh bursts; a friend's answer then arrives at a steady pace
// among them. Each holds what came of its frame and the part it waits for,
// as a message socket does.
struct BurstScene {
    const char *what;
    int perAddress;
    uint64_t holderFrame;
    uint64_t burst;
    uint64_t holderPerSecond;
    uint64_t answer;
    uint64_t answerPerSecond;
};

TEST(FrameBudgetCountsTest, AnOpeningBurstBuysNoTimeOverASteadyAnswer)
{
    constexpr uint32_t kAddresses = 12;
    constexpr uint32_t kStepMs = 10;
    // What a message socket reads of a burst at a time.
    constexpr uint64_t kRead = MiB;
    constexpr uint32_t kReturnMs = 1200;
    constexpr uint32_t kAnswerBeginsMs = 15000;
    // Frames of 9.5 MiB: a message socket takes none of 10 MiB or more.
    const BurstScene scenes[] = {
        {"3 MiB of 9.5 at once, then 30 KiB/s, beside 1.5 MiB at 48 KiB/s", 8, 9728 * KiB, 3 * MiB, 30 * KiB,
         1536 * KiB, 48 * KiB},
        {"a short answer", 8, 9728 * KiB, 3 * MiB, 30 * KiB, 192 * KiB, 48 * KiB},
        {"a larger answer at a faster pace", 8, 9728 * KiB, 3 * MiB, 30 * KiB, 3 * MiB, 400 * KiB},
        {"smaller bursts from more holders", 12, 9728 * KiB, 2 * MiB, 30 * KiB, 1536 * KiB, 48 * KiB},
    };
    for (const BurstScene &scene : scenes) {
        SCOPED_TRACE(scene.what);
        const uint32_t start = 0xFFFFC000u; // the clock wraps on the way
        uint32_t now = start;
        FrameBudget budget;
        budget.SetClock([&now] { return now; });
        struct Stream {
            FrameBudget::HolderId id = 0;
            bool closed = false;
            uint64_t length = 0;
            uint64_t partEnd = 0;
            uint64_t came = 0;
            uint32_t began = 0;
            uint32_t returnAt = 0;
        };
        const size_t holders = kAddresses * static_cast<size_t>(scene.perAddress);
        std::vector<Stream> streams(holders + 1);
        Stream &answer = streams.back();
        int closures = 0;
        // A frame of that length begins: its header came, and the first part
        // is held for it.
        auto begin = [&](size_t index, uint32_t from, uint64_t length) {
            Stream &stream = streams[index];
            stream = Stream();
            stream.id = budget.Join(from, [&streams, index] { streams[index].closed = true; });
            stream.length = length;
            stream.began = now - start;
            stream.partEnd = std::min<uint64_t>(length, MessageSocket::kBodyPart);
            if (!budget.Hold(stream.id, stream.partEnd))
                return false;
            budget.Progress(stream.id, 4);
            budget.Expect(stream.id, 4 + length);
            return true;
        };
        // Its bytes that are due by now came; false when the budget refused
        // them.
        auto arrive = [&](Stream &stream, uint64_t due) {
            due = std::min(due, stream.length);
            while (stream.came < due && !stream.closed) {
                const uint64_t bytes = std::min(due, stream.partEnd) - stream.came;
                budget.Progress(stream.id, bytes);
                stream.came += bytes;
                if (stream.came == stream.partEnd && stream.came < stream.length) {
                    stream.partEnd += std::min<uint64_t>(stream.length - stream.came, MessageSocket::kBodyPart);
                    if (!budget.Hold(stream.id, stream.partEnd))
                        return false;
                }
            }
            return true;
        };
        bool whole = false;
        for (uint32_t at = 0; at < kAnswerBeginsMs + 60000 && !whole; at += kStepMs) {
            now = start + at;
            for (size_t i = 0; i < holders; ++i) {
                Stream &stream = streams[i];
                if (stream.id != 0 && stream.closed) {
                    budget.Leave(stream.id);
                    stream.id = 0;
                    stream.returnAt = at + kReturnMs;
                    ++closures;
                }
                if (stream.id == 0 && at >= stream.returnAt &&
                    !begin(i, LoopbackHost(1 + static_cast<uint32_t>(i) % kAddresses), scene.holderFrame))
                    stream.closed = true;
                if (stream.closed)
                    continue;
                const uint64_t trickled =
                    static_cast<uint64_t>(at - stream.began > kStepMs ? at - stream.began - kStepMs : 0) *
                    scene.holderPerSecond / 1000;
                // The connection is closed when its address has no room left.
                if (!arrive(stream, std::min(scene.burst, stream.came + kRead) + trickled))
                    stream.closed = true;
            }
            if (at == kAnswerBeginsMs)
                ASSERT_TRUE(begin(holders, LoopbackHost(200), scene.answer));
            if (at >= kAnswerBeginsMs) {
                ASSERT_FALSE(answer.closed)
                    << "after " << answer.came << " bytes, " << at - kAnswerBeginsMs << " ms after it began";
                ASSERT_TRUE(arrive(answer, (at - kAnswerBeginsMs) * scene.answerPerSecond / 1000))
                    << "after " << answer.came << " bytes";
                whole = answer.came == scene.answer;
            }
            ASSERT_LE(budget.GetTotalClaimed(), FrameBudget::kTotalBytes);
        }
        EXPECT_TRUE(whole);
        EXPECT_FALSE(answer.closed);
        // The holders did fill the total: room was made from them.
        EXPECT_GT(closures, static_cast<int>(holders));
    }
}

TEST(FrameBudgetCountsTest, FramesWithoutProgressForAMinuteAreClosed)
{
    uint32_t now = 0xFFFFF000u; // the clock wraps on the way
    FrameBudget budget;
    budget.SetClock([&now] { return now; });
    std::vector<int> closed;
    std::vector<FrameBudget::HolderId> h;
    for (int i = 0; i < 4; ++i)
        h.push_back(budget.Join(1, [&closed, i] { closed.push_back(i); }));
    budget.Progress(h[0]); // a frame begun, no body byte yet
    budget.Hold(h[1], 500);
    budget.Hold(h[2], 500);
    budget.Hold(h[3], 500);
    budget.Hold(h[3], 0); // finished: between frames
    now += FrameBudget::kStallMs - 1;
    budget.Progress(h[2]);
    EXPECT_EQ(budget.CloseStalled(), 0u);
    now += 1;
    EXPECT_EQ(budget.CloseStalled(), 2u);
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, (std::vector<int>{0, 1}));
    EXPECT_EQ(budget.GetTotalClaimed(), 500u);
    now += FrameBudget::kStallMs;
    EXPECT_EQ(budget.CloseStalled(), 1u);
    EXPECT_EQ(closed, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(budget.GetTotalClaimed(), 0u);
}

} // namespace
