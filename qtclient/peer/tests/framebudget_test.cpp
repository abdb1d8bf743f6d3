// The memory frames still arriving may hold: per remote address and in all,
// counted while each frame arrives and given back when it completes or its
// connection goes, for messaging and distributed connections alike.
#include "qtclient/peer/dnetmanager.h"
#include "qtclient/peer/framebudget.h"
#include "qtclient/peer/tests/peertestsupport.h"

#include <algorithm>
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

struct ClosingStep {
    const char* what;
    int holding;
    qint64 bytes;
    bool granted;
    std::vector<int> closed; // the holdings closed so far
};

TEST(FrameBudgetCounts, AFullTotalClosesTheLargestStalestHoldersNotTheNewcomer)
{
    qint64 now = 0;
    FrameBudget budget(100, 250);
    budget.SetClock([&now] { return now; });
    std::vector<int> closed;
    std::vector<FrameBudget::Holding> h;
    auto add = [&](const char* address, bool closable) {
        const int index = int(h.size());
        h.push_back(
            closable ? budget.Hold(QHostAddress(QLatin1String(address)), [&closed, index] { closed.push_back(index); })
                     : budget.Hold(QHostAddress(QLatin1String(address))));
    };
    add("10.0.0.1", true);  // 0
    add("10.0.0.1", true);  // 1
    add("10.0.0.2", true);  // 2
    add("10.0.0.3", false); // 3: cannot be closed
    add("10.0.0.4", true);  // 4: the newcomer
    add("10.0.0.4", true);  // 5
    add("10.0.0.5", true);  // 6
    const ClosingStep steps[] = {
        {"a's first frame", 0, 50, true, {}},
        {"a's second, later", 1, 40, true, {}},
        {"b's frame", 2, 60, true, {}},
        {"c's frame, up to the total", 3, 100, true, {}},
        // a holds the most (90): its connection that moved first goes, and
        // that is room enough.
        {"the newcomer grows into the full total", 4, 30, true, {0}},
        // a holds 40, b 60: b's connection goes.
        {"and again", 4, 80, true, {0, 2}},
        {"within it, with room", 5, 20, true, {0, 2}},
        // d holds the most now (100): its connection that moved first goes.
        {"another newcomer", 6, 50, true, {0, 2, 4}},
    };
    for (const ClosingStep& step : steps) {
        SCOPED_TRACE(step.what);
        // A second apart: past the first second of each frame, when its
        // pace tells that it does not move.
        now += 1000;
        EXPECT_EQ(h[size_t(step.holding)].Resize(step.bytes), step.granted);
        EXPECT_EQ(closed, step.closed);
        EXPECT_LE(budget.TotalBytes(), 250);
    }
    // A closed holding holds nothing and cannot grow again.
    EXPECT_TRUE(h[0].Closed());
    EXPECT_EQ(h[0].Bytes(), 0);
    EXPECT_FALSE(h[0].Resize(1));
    EXPECT_EQ(budget.BytesFrom(QHostAddress("10.0.0.1")), 40);
    EXPECT_EQ(budget.TotalBytes(), 40 + 100 + 20 + 50);

    // When nothing may be closed, the growth is refused.
    FrameBudget small(100, 100);
    FrameBudget::Holding kept = small.Hold(QHostAddress("10.0.0.1"));
    ASSERT_TRUE(kept.Resize(100));
    bool newcomerClosed = false;
    FrameBudget::Holding newcomer = small.Hold(QHostAddress("10.0.0.2"), [&] { newcomerClosed = true; });
    EXPECT_FALSE(newcomer.Resize(1));
    EXPECT_FALSE(newcomerClosed);
    EXPECT_EQ(small.TotalBytes(), 100);
}

// Bytes arriving on a holding: every stepMs from fromMs until before toMs,
// that many bytes.
struct Arrivals {
    int fromMs;
    int toMs;
    int stepMs;
    qint64 bytes;
};

struct PacedHolding {
    const char* address;
    std::vector<Arrivals> arrivals;
    bool closable = true;
    // What its bytes are: storage, whose arrivals Progress tells (a message
    // body), or the bytes that came (a distributed connection's).
    FrameBudget::Kind kind = FrameBudget::Kind::Storage; // The length its frame announces (0: not told).
    qint64 length = 0;
};

struct PaceCase {
    const char* what;
    std::vector<PacedHolding> holdings;
    // Then, at endMs, the holding grows by growth (-1: a newcomer from an
    // address of its own).
    int endMs;
    int grower;
    qint64 growth;
    bool granted;
    std::vector<int> closed; // in the order they were closed
};

constexpr qint64 kPaceKiB = 1024;
constexpr qint64 kPaceMiB = 1024 * kPaceKiB;

// Against 4 MiB per address and 8 MiB in all.
TEST(FrameBudgetCounts, RoomComesFromFramesThatAreNotMoving)
{
    std::vector<PacedHolding> idleSix;
    for (int i = 0; i < 6; ++i) {
        // Each 1 MiB at once, the first the longest ago.
        static const char* const addresses[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"};
        idleSix.push_back({addresses[i], {{i * 100, i * 100 + 1, 1, kPaceMiB}}});
    }
    auto withMoving = [&](FrameBudget::Kind kind) {
        std::vector<PacedHolding> holdings = idleSix;
        // 256 KiB/s for ten seconds: 2.5 MiB, more than any idle one holds.
        holdings.push_back({"10.0.0.7", {{1000, 11000, 100, 25 * kPaceKiB + 614}}, true, kind});
        return holdings;
    };
    const PaceCase cases[] = {
        // The moving frame fills the total on its way and makes the stalest
        // idle one go; the newcomer then takes the next, not the moving one.
        {"idle holders make way for a moving frame larger than each",
         withMoving(FrameBudget::Kind::Storage),
         11000,
         -1,
         kPaceMiB,
         true,
         {0, 1}},
        {"a frame whose bytes are what came moves as much",
         withMoving(FrameBudget::Kind::Arrived),
         11000,
         -1,
         kPaceMiB,
         true,
         {0, 1}},
        {"a byte now and then does not make a holder move",
         {
             {"10.0.0.1", {{0, 1, 1, kPaceMiB}, {5000, 20001, 5000, 1}}},
             {"10.0.0.2", {{5000, 20000, 100, 10 * kPaceKiB}}}, // 100 KiB/s
             {"10.0.0.3", {{0, 1, 1, 2700 * kPaceKiB}}, false},
             {"10.0.0.4", {{0, 1, 1, 2700 * kPaceKiB}}, false},
         },
         20000,
         -1,
         kPaceMiB / 2,
         true,
         {0}},
        // Frames of 1 MiB and a byte whose 1 MiB came within 0.6 s, ending
        // 1.4 s ago: the pace of their bytes lately would make them move and
        // lets them lack little, yet they stopped.
        {"frames that stopped a byte short of their end make way for an answer at its pace",
         {
             {"10.0.0.1", {{0, 601, 150, kPaceMiB / 5}}, true, FrameBudget::Kind::Storage, kPaceMiB / 5 * 5 + 1},
             {"10.0.0.2", {{1, 602, 150, kPaceMiB / 5}}, true, FrameBudget::Kind::Storage, kPaceMiB / 5 * 5 + 1},
             {"10.0.0.3", {{2, 603, 150, kPaceMiB / 5}}, true, FrameBudget::Kind::Storage, kPaceMiB / 5 * 5 + 1},
             {"10.0.0.4", {{3, 604, 150, kPaceMiB / 5}}, true, FrameBudget::Kind::Storage, kPaceMiB / 5 * 5 + 1},
             {"10.0.0.5", {{4, 605, 150, kPaceMiB / 5}}, true, FrameBudget::Kind::Storage, kPaceMiB / 5 * 5 + 1},
             {"10.0.0.6", {{5, 606, 150, kPaceMiB / 5}}, true, FrameBudget::Kind::Storage, kPaceMiB / 5 * 5 + 1},
             // 0.75 MiB/s for 1.5 s of its 6 MiB.
             {"10.0.1.1", {{500, 2000, 50, 39322}}, true, FrameBudget::Kind::Storage, 6 * kPaceMiB},
         },
         2000,
         -1,
         kPaceMiB,
         true,
         {0}},
        // The same, their 1 MiB all at once 0.6 s ago: too young for their
        // pace to tell, yet lacking a byte for longer than it would take.
        {"frames begun lately that stopped a byte short of their end make way for an answer begun later",
         {
             {"10.0.0.1", {{0, 1, 1, kPaceMiB}}, true, FrameBudget::Kind::Storage, kPaceMiB + 1},
             {"10.0.0.2", {{1, 2, 1, kPaceMiB}}, true, FrameBudget::Kind::Storage, kPaceMiB + 1},
             {"10.0.0.3", {{2, 3, 1, kPaceMiB}}, true, FrameBudget::Kind::Storage, kPaceMiB + 1},
             {"10.0.0.4", {{3, 4, 1, kPaceMiB}}, true, FrameBudget::Kind::Storage, kPaceMiB + 1},
             {"10.0.0.5", {{4, 5, 1, kPaceMiB}}, true, FrameBudget::Kind::Storage, kPaceMiB + 1},
             {"10.0.0.6", {{5, 6, 1, kPaceMiB}}, true, FrameBudget::Kind::Storage, kPaceMiB + 1},
             // 0.75 MiB/s for 0.3 s of its 6 MiB.
             {"10.0.1.1", {{300, 600, 50, 39322}}, true, FrameBudget::Kind::Storage, 6 * kPaceMiB},
         },
         600,
         -1,
         2 * kPaceMiB,
         true,
         {0}},
        {"an address's share refuses a moving frame all the same",
         {
             {"10.0.0.1", {{0, 3900, 100, 100 * kPaceKiB}}},
             {"10.0.0.2", {{0, 1, 1, kPaceMiB}}},
         },
         4000,
         0,
         kPaceMiB / 2,
         false,
         {}},
        // Every frame that can go moves: the one that would hold the most
        // for the longest goes, not the one that holds the most but is
        // nearly whole, nor the one too young to tell.
        {"a fresh peer is answered among moving frames",
         {
             // 64 KiB/s, 7.4 MiB to come.
             {"10.0.0.1", {{0, 10000, 500, 32 * kPaceKiB}}, true, FrameBudget::Kind::Storage, 8 * kPaceMiB},
             // 640 KiB/s, 0.25 MiB to come.
             {"10.0.0.2", {{4000, 10000, 100, 64 * kPaceKiB}}, true, FrameBudget::Kind::Storage, 4 * kPaceMiB},
             {"10.0.0.3", {{9800, 9801, 1, 32 * kPaceKiB}}}, // begun 200 ms ago
             {"10.0.0.4", {{0, 1, 1, 3584 * kPaceKiB}}, false},
         },
         10000,
         -1,
         kPaceMiB / 4,
         true,
         {0}},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        qint64 now = 0;
        FrameBudget budget(4 * kPaceMiB, 8 * kPaceMiB);
        budget.SetClock([&now] { return now; });
        std::vector<int> closed;
        std::vector<FrameBudget::Holding> h;
        for (const PacedHolding& holding : c.holdings) {
            const int index = int(h.size());
            h.push_back(budget.Hold(QHostAddress(QLatin1String(holding.address)),
                                    holding.closable
                                        ? std::function<void()>([&closed, index] { closed.push_back(index); })
                                        : std::function<void()>(),
                                    holding.kind));
        }
        struct Arrival {
            int atMs;
            int holding;
            qint64 bytes;
        };
        std::vector<Arrival> arrivals;
        for (size_t i = 0; i < c.holdings.size(); ++i) {
            for (const Arrivals& run : c.holdings[i].arrivals) {
                for (int at = run.fromMs; at < run.toMs; at += run.stepMs)
                    arrivals.push_back({at, int(i), run.bytes});
            }
        }
        std::stable_sort(arrivals.begin(), arrivals.end(),
                         [](const Arrival& a, const Arrival& b) { return a.atMs < b.atMs; });
        for (const Arrival& arrival : arrivals) {
            now = arrival.atMs;
            FrameBudget::Holding& holding = h[size_t(arrival.holding)];
            if (holding.Closed())
                continue;
            if (holding.Bytes() == 0 && c.holdings[size_t(arrival.holding)].length > 0)
                holding.Expect(c.holdings[size_t(arrival.holding)].length);
            ASSERT_TRUE(holding.Resize(holding.Bytes() + arrival.bytes)) << "at " << now << " ms";
            if (c.holdings[size_t(arrival.holding)].kind == FrameBudget::Kind::Storage)
                holding.Progress(arrival.bytes);
        }
        now = c.endMs;
        FrameBudget::Holding newcomer = budget.Hold(QHostAddress("10.0.9.9"), [] {});
        FrameBudget::Holding& grower = c.grower < 0 ? newcomer : h[size_t(c.grower)];
        EXPECT_EQ(grower.Resize(grower.Bytes() + c.growth), c.granted);
        EXPECT_EQ(closed, c.closed);
        EXPECT_LE(budget.TotalBytes(), 8 * kPaceMiB);
    }
}

// Eight holders from four addresses, 1 MiB each that came at once long
// ago, trickling at 24 to 30 KiB/s, and a frame from another address, all
// holdings of one kind, in a budget of 4 MiB per address and 16 MiB in all
// whose clock the scene moves.
class TricklingScene {
public:
    static constexpr int kHolders = 8;
    // The frame's holding.
    static constexpr int kAnswer = kHolders;

    explicit TricklingScene(FrameBudget::Kind kind, FrameBudget::Waiting waiting = nullptr)
    {
        m_budget.SetClock([this] { return m_now; });
        for (int i = 0; i < kHolders; ++i) {
            m_holdings.push_back(m_budget.Hold(
                QHostAddress(QStringLiteral("10.0.0.%1").arg(1 + i / 2)), [this, i] { m_closed.push_back(i); }, kind));
        }
        m_holdings.push_back(m_budget.Hold(
            QHostAddress("10.0.1.1"), [this] { m_closed.push_back(kAnswer); }, kind, std::move(waiting)));
        for (int i = 0; i < kHolders; ++i) {
            At(i);
            Arrive(i, kPaceMiB);
        }
    }
    TricklingScene(const TricklingScene&) = delete;
    TricklingScene& operator=(const TricklingScene&) = delete;

    FrameBudget::Holding& HoldingAt(int index) { return m_holdings[size_t(index)]; }
    // The holdings the budget closed, in order.
    const std::vector<int>& Closed() const { return m_closed; }

    // The clock at ms after the scene began.
    void At(qint64 ms) { m_now = ms; }
    // Bytes of a holding's frame come and are read.
    void Arrive(int index, qint64 bytes)
    {
        FrameBudget::Holding& holding = HoldingAt(index);
        ASSERT_TRUE(holding.Resize(holding.Bytes() + bytes)) << "at " << m_now << " ms";
        holding.Progress(bytes);
    }
    // The clock at ms after the scene began, each holder trickling a
    // twentieth of its second's bytes: each quarter second has as many.
    void Trickle(qint64 ms)
    {
        At(ms);
        for (int i = 0; i < kHolders; ++i)
            Arrive(i, (24 * kPaceKiB + 6 * kPaceKiB * i / 7) / 20);
    }
    // A newcomer needs a byte more than is free, and gets it.
    void MakeRoomForANewcomer()
    {
        m_newcomers.push_back(m_budget.Hold(QHostAddress("10.0.9.9"), [] {}));
        EXPECT_TRUE(m_newcomers.back().Resize(m_budget.TotalLimit() - m_budget.TotalBytes() + 1));
    }

private:
    qint64 m_now = 0;
    FrameBudget m_budget{4 * kPaceMiB, 16 * kPaceMiB};
    std::vector<int> m_closed;
    std::vector<FrameBudget::Holding> m_holdings;
    std::vector<FrameBudget::Holding> m_newcomers;
};

// The trickling holders; then the frame comes at a steady 48 KiB/s. At
// each of these moments of its first seconds a newcomer needs a byte more
// than is free: the room comes from the slowest holder, never from the
// faster frame, whose pace tells from its first second on (counted over all
// the time the bytes count for, it would read 19 KiB/s at 1 s and 30 KiB/s
// at 2 s).
TEST(FrameBudgetCounts, ASteadyFrameFasterThanTricklingHoldersIsNeverTheirVictim)
{
    constexpr int kBeginsMs = 20000;
    const int moments[] = {500, 1000, 1250, 1500, 2000, 3000, 6000};
    for (int moment : moments) {
        SCOPED_TRACE(QStringLiteral("%1 ms after the frame began").arg(moment).toStdString());
        TricklingScene scene(FrameBudget::Kind::Arrived);
        for (int at = 50; at <= kBeginsMs + moment; at += 50) {
            scene.Trickle(at);
            if (at >= kBeginsMs)
                scene.Arrive(TricklingScene::kAnswer, 48 * kPaceKiB / 20);
        }
        scene.At(kBeginsMs + moment);
        ASSERT_TRUE(scene.Closed().empty());
        scene.MakeRoomForANewcomer();
        EXPECT_EQ(scene.Closed(), std::vector<int>{0});
    }
}

// The same holders, read as their bytes come; the frame's bytes come at a
// steady 48 KiB/s as well, but its reader is late, busy with the others: it
// takes them in lumps, every lagMs, and meanwhile they wait in the system,
// which the budget learns. At each of these moments, just before the reader
// comes round and just after, and near the frame's end, a newcomer needs a
// byte more than is free: the room comes from the slowest holder, never
// from the frame, whose waiting bytes show it has not stopped and whose
// lumps count over the time they took to come.
TEST(FrameBudgetCounts, ASteadyFrameTheReaderTakesLateIsNeverTheVictimOfSlowerHolders)
{
    constexpr int kBeginsMs = 20000;
    constexpr qint64 kLength = 384 * kPaceKiB;
    struct Moment {
        int lagMs;
        int atMs; // after the frame began
    };
    const Moment moments[] = {{600, 1150},  {600, 1200},  {1500, 2950}, {1500, 3000}, {1500, 4400},
                              {1500, 7450}, {2500, 4950}, {2500, 5000}, {2500, 7950}};
    for (const Moment& moment : moments) {
        SCOPED_TRACE(QStringLiteral("read every %1 ms, %2 ms after the frame began")
                         .arg(moment.lagMs)
                         .arg(moment.atMs)
                         .toStdString());
        qint64 waiting = 0;
        TricklingScene scene(FrameBudget::Kind::Storage, [&waiting] { return waiting; });
        for (int at = 50; at <= kBeginsMs + moment.atMs; at += 50) {
            scene.Trickle(at);
            if (at == kBeginsMs)
                scene.HoldingAt(TricklingScene::kAnswer).Expect(kLength);
            if (at > kBeginsMs)
                waiting += 48 * kPaceKiB / 20;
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
TEST(FrameBudgetCounts, AFrameWhoseLastBytesComeLateIsNotTakenForOneThatStopped)
{
    constexpr int kBeginsMs = 20000;
    constexpr qint64 kStep = 48 * kPaceKiB / 20;
    constexpr qint64 kLength = 80 * kStep;
    for (int lateMs : {250, 300, 400}) {
        SCOPED_TRACE(QStringLiteral("%1 ms late").arg(lateMs).toStdString());
        TricklingScene scene(FrameBudget::Kind::Arrived);
        int at = 50;
        for (qint64 came = 0; came + kStep < kLength; at += 50) {
            scene.Trickle(at);
            if (at == kBeginsMs)
                scene.HoldingAt(TricklingScene::kAnswer).Expect(kLength);
            if (at > kBeginsMs) {
                scene.Arrive(TricklingScene::kAnswer, kStep);
                came += kStep;
            }
        }
        const int last = at - 50;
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
// among them. Each connection's storage grows as a message body's does: by
// doubling, never past its frame's length.
struct BurstScene {
    const char* what;
    int perAddress;
    qint64 holderFrame;
    qint64 burst;
    qint64 holderPerSecond;
    qint64 answer;
    qint64 answerPerSecond;
};

TEST(FrameBudgetCounts, AnOpeningBurstBuysNoTimeOverASteadyAnswer)
{
    constexpr int kAddresses = 12;
    constexpr qint64 kStepMs = 10;
    // What the messenger reads of a burst at a time.
    constexpr qint64 kRead = 4 * kPaceMiB;
    constexpr qint64 kReturnMs = 1200;
    constexpr qint64 kAnswerBeginsMs = 15000;
    const BurstScene scenes[] = {
        {"16 MiB of 48 at once, then 30 KiB/s, beside 1.5 MiB at 48 KiB/s", 1, 48 * kPaceMiB, 16 * kPaceMiB,
         30 * kPaceKiB, 1536 * kPaceKiB, 48 * kPaceKiB},
        {"two such holders from each address", 2, 48 * kPaceMiB, 16 * kPaceMiB, 30 * kPaceKiB, 1536 * kPaceKiB,
         48 * kPaceKiB},
        {"a short answer", 2, 48 * kPaceMiB, 16 * kPaceMiB, 30 * kPaceKiB, 192 * kPaceKiB, 48 * kPaceKiB},
        {"a larger answer at a faster pace", 2, 48 * kPaceMiB, 16 * kPaceMiB, 30 * kPaceKiB, 6 * kPaceMiB,
         768 * kPaceKiB},
        {"smaller bursts of larger frames", 2, 50 * kPaceMiB, 8 * kPaceMiB, 30 * kPaceKiB, 1536 * kPaceKiB,
         48 * kPaceKiB},
    };
    for (const BurstScene& scene : scenes) {
        SCOPED_TRACE(scene.what);
        qint64 now = 0;
        FrameBudget budget;
        budget.SetClock([&now] { return now; });
        struct Stream {
            FrameBudget::Holding held;
            bool closed = false;
            qint64 length = 0;
            qint64 capacity = 0;
            qint64 came = 0;
            qint64 began = 0;
            qint64 returnAt = 0;
        };
        const int holders = kAddresses * scene.perAddress;
        std::vector<Stream> streams(size_t(holders) + 1);
        Stream& answer = streams.back();
        int closures = 0;
        auto begin = [&](size_t index, const QHostAddress& from, qint64 length) {
            Stream& stream = streams[index];
            stream = Stream();
            stream.held = budget.Hold(
                from, [&streams, index] { streams[index].closed = true; }, FrameBudget::Kind::Storage);
            stream.length = length;
            stream.began = now;
            stream.held.Expect(length);
        };
        // Its bytes that are due by now came; false when the budget refused
        // them.
        auto arrive = [&](Stream& stream, qint64 due, qint64 most) {
            due = qMin(due, stream.length);
            while (stream.came < due && !stream.closed) {
                const qint64 bytes = qMin(due - stream.came, most);
                const qint64 needed = stream.came + bytes;
                if (needed > stream.capacity) {
                    const qint64 capacity = qMin(qMax(needed, 2 * stream.capacity), qMax(needed, stream.length));
                    if (!stream.held.Resize(capacity))
                        return false;
                    stream.capacity = capacity;
                }
                stream.held.Progress(bytes);
                stream.came += bytes;
            }
            return true;
        };
        bool whole = false;
        for (now = 0; now < kAnswerBeginsMs + 60000 && !whole; now += kStepMs) {
            for (int i = 0; i < holders; ++i) {
                Stream& stream = streams[size_t(i)];
                if (stream.held && stream.closed) {
                    stream.held = FrameBudget::Holding();
                    stream.returnAt = now + kReturnMs;
                    ++closures;
                }
                if (!stream.held && now >= stream.returnAt)
                    begin(size_t(i), QHostAddress(QStringLiteral("10.1.0.%1").arg(1 + i % kAddresses)),
                          scene.holderFrame);
                const qint64 trickled = qMax<qint64>(now - stream.began - kStepMs, 0) * scene.holderPerSecond / 1000;
                // The connection is closed when its address has no room left.
                if (!arrive(stream, qMin(scene.burst, stream.came + kRead) + trickled, kRead))
                    stream.closed = true;
            }
            if (now == kAnswerBeginsMs)
                begin(streams.size() - 1, QHostAddress("10.2.0.1"), scene.answer);
            if (now >= kAnswerBeginsMs) {
                ASSERT_FALSE(answer.closed)
                    << "after " << answer.came << " bytes, " << now - kAnswerBeginsMs << " ms after it began";
                ASSERT_TRUE(arrive(answer, (now - kAnswerBeginsMs) * scene.answerPerSecond / 1000, scene.answer))
                    << "after " << answer.came << " bytes";
                whole = answer.came == scene.answer;
            }
            ASSERT_LE(budget.TotalBytes(), budget.TotalLimit());
        }
        EXPECT_TRUE(whole);
        EXPECT_FALSE(answer.closed);
        // The holders did fill the total: room was made from them.
        EXPECT_GT(closures, holders);
    }
}

TEST(FrameBudgetCounts, FramesWithoutProgressForAMinuteAreClosed)
{
    qint64 now = 1000;
    FrameBudget budget;
    budget.SetClock([&now] { return now; });
    std::vector<int> closed;
    std::vector<FrameBudget::Holding> h;
    for (int i = 0; i < 4; ++i)
        h.push_back(budget.Hold(QHostAddress("10.0.0.1"), [&closed, i] { closed.push_back(i); }));
    h[0].Progress(); // a frame begun, no body byte yet
    h[1].Resize(500);
    h[2].Resize(500);
    h[3].Resize(500);
    h[3].Resize(0); // finished: between frames
    now += FrameBudget::kStallMs - 1;
    h[2].Progress();
    EXPECT_EQ(budget.CloseStalled(), 0);
    now += 1;
    EXPECT_EQ(budget.CloseStalled(), 2);
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, (std::vector<int>{0, 1}));
    EXPECT_EQ(budget.TotalBytes(), 500);
    now += FrameBudget::kStallMs;
    EXPECT_EQ(budget.CloseStalled(), 1);
    EXPECT_EQ(closed, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(budget.TotalBytes(), 0);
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
    // last KiB of a frame, once the messenger has read them all (or closed
    // the connection). The messenger's storage for a frame doubles from
    // what each read needs, and the system splits the bytes into reads as it
    // likes: the same bytes sent at once may be held in 599 KiB or in
    // 600 KiB, while the budget makes room from the address that holds the
    // most first. So they go in steps, each ending within twice the storage
    // the frame has and read before the next: the storage doubles at the
    // same points whatever the reads, up to the frame's length.
    std::unique_ptr<RawPeer> Partial(const QByteArray& user, const QHostAddress& from)
    {
        auto peer = Connect(false, from);
        const QPointer<QTcpSocket> accepted = AcceptedSocket(*peer);
        const QByteArray body = FrameStart();
        peer->Write(PlainFrame(PeerInitBody(user, "P")) + Bytes().u32(kFrameBytes));
        for (int sent = 0; Read(*peer, accepted) && sent < body.size();) {
            const int storage = m_messenger->ReadBufferCapacity(accepted);
            const int step = qMin(body.size() - sent, qMax(2 * storage - sent, 1));
            peer->Write(body.mid(sent, step));
            sent += step;
        }
        return peer;
    }
    // Waits until the messenger has read what the peer wrote; false when the
    // connection was closed instead.
    static bool Read(RawPeer& peer, const QPointer<QTcpSocket>& accepted)
    {
        WaitUntil([&] { return peer.Closed() || !accepted || qttest::AllTaken(*peer.Socket(), *accepted); });
        return !peer.Closed() && accepted;
    }
    // The frame's body up to its last KiB: a code no client acts on, then
    // filler.
    static QByteArray FrameStart() { return MessageBody(0x7FFFFFF0) + QByteArray(kFrameBytes - 4 - kKiB, 'x'); }
    static QHostAddress Local(int last) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(last)); }
};

TEST_F(FrameBudgetTest, AFullBudgetClosesTheStalestLargestHolderAndKeepsTheNewcomer)
{
    m_frameBudget->SetClock([this] { return m_clock.monotonicMs; });
    // Per address: the second from 127.0.0.1 would pass 1 MiB.
    auto first = Partial("a1", Local(1));
    ASSERT_TRUE(first->IsOpen());
    auto second = Partial("a2", Local(1));
    EXPECT_TRUE(second->WaitClosed());
    EXPECT_TRUE(first->IsOpen());
    EXPECT_LE(m_frameBudget->BytesFrom(Local(1)), 1024 * kKiB);

    // In all: a third address fits; a fourth would pass 2 MiB, so the
    // connection whose frame moved last the longest ago makes way for it.
    m_clock.Advance(1000);
    auto b = Partial("b", Local(2));
    m_clock.Advance(1000);
    auto c = Partial("c", Local(3));
    EXPECT_TRUE(b->IsOpen());
    EXPECT_TRUE(c->IsOpen());
    // Each address holds as much, so the one whose frame moved last the
    // longest ago is the one to go.
    EXPECT_EQ(m_frameBudget->BytesFrom(Local(1)), kFrameBytes);
    EXPECT_EQ(m_frameBudget->BytesFrom(Local(2)), kFrameBytes);
    EXPECT_EQ(m_frameBudget->BytesFrom(Local(3)), kFrameBytes);
    m_clock.Advance(1000);
    auto d = Partial("d", Local(4));
    EXPECT_TRUE(first->WaitClosed());
    ASSERT_TRUE(WaitUntil([&] { return m_frameBudget->BytesFrom(Local(4)) >= kFrameBytes - kKiB; }));
    for (RawPeer* kept : {b.get(), c.get(), d.get()})
        EXPECT_TRUE(kept->IsOpen());
    EXPECT_EQ(m_frameBudget->BytesFrom(Local(1)), 0);
    EXPECT_LE(m_frameBudget->TotalBytes(), 2048 * kKiB);

    // A frame that completes gives its bytes back and the connection stays.
    b->Write(QByteArray(kKiB, 'x'));
    ASSERT_TRUE(WaitUntil([&] { return m_frameBudget->BytesFrom(Local(2)) == 0; }));
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Received 2147483632 (unknown) message from user b"));
    EXPECT_TRUE(b->IsOpen());

    // Connections that go give back everything they held.
    for (auto* peer : {&first, &second, &b, &c, &d})
        peer->reset();
    EXPECT_TRUE(WaitUntil([&] { return m_frameBudget->Holdings() == 0; }));
    EXPECT_EQ(m_frameBudget->TotalBytes(), 0);
}

TEST_F(FrameBudgetTest, AFrameWithoutProgressForAMinuteIsClosed)
{
    m_frameBudget->SetClock([this] { return m_clock.monotonicMs; });
    auto stalled = Partial("s", Local(1));
    ASSERT_TRUE(stalled->IsOpen());
    // A frame whose bytes keep coming: 10 KiB now, 100 KiB later, which the
    // storage for the first cannot take.
    auto moving = Connect(false, Local(2));
    moving->Write(PlainFrame(PeerInitBody("m", "P")) + Bytes().u32(kFrameBytes).raw(FrameStart().left(10 * kKiB)));
    ASSERT_TRUE(WaitUntil([&] { return m_frameBudget->BytesFrom(Local(2)) >= 10 * kKiB; }));
    // A connection between frames has nothing under way.
    auto idle = Connect(false, Local(3));
    idle->Write(PlainFrame(PeerInitBody("i", "P")));
    ASSERT_TRUE(WaitUntil([&] { return PeerSockets("i").Size() == 1; }));

    m_clock.Advance(FrameBudget::kStallMs - 1000);
    moving->Write(QByteArray(100 * kKiB, 'x'));
    ASSERT_TRUE(WaitUntil([&] { return m_frameBudget->BytesFrom(Local(2)) >= 110 * kKiB; }));
    EXPECT_EQ(m_frameBudget->CloseStalled(), 0);

    m_clock.Advance(1000);
    EXPECT_EQ(m_frameBudget->CloseStalled(), 1);
    EXPECT_TRUE(stalled->WaitClosed());
    EXPECT_EQ(m_frameBudget->BytesFrom(Local(1)), 0);
    EXPECT_TRUE(moving->IsOpen());
    EXPECT_TRUE(idle->IsOpen());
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

TEST_F(FrameBudgetTest, ADistributedFrameWithoutProgressForAMinuteIsClosed)
{
    m_frameBudget->SetClock([this] { return m_clock.monotonicMs; });
    DNetManager dnet(*m_frameBudget);
    auto peer = Connect(false);
    peer->Write(PlainFrame(PeerInitBody("kid", "D")));
    ASSERT_TRUE(WaitUntil([&] { return ItemSet::AllOfType("dnet_child").Size() == 1; }));
    const qint64 handedOver = m_frameBudget->TotalBytes();
    peer->Write(DepthFrameStart(DNetManager::kMaxFrameLength));
    ASSERT_TRUE(WaitUntil([&] { return m_frameBudget->TotalBytes() >= handedOver + kFrameBytes - kKiB; }));

    m_clock.Advance(FrameBudget::kStallMs);
    EXPECT_EQ(m_frameBudget->CloseStalled(), 1);
    EXPECT_TRUE(peer->WaitClosed());
    EXPECT_TRUE(WaitUntil([&] { return m_frameBudget->TotalBytes() == 0; }));
}

} // namespace
