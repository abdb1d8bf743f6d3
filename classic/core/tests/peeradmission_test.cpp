#include "classic/core/connector.h"
#include "classic/core/framebudget.h"
#include "classic/core/peeradmission.h"
#include "classic/core/sockethandle.h"

#include "classic/core/tests/sockettestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace sockettest;

namespace {

// One end of a local stream pair held by a handle, as an accepted
// connection would be, and the other end the test watches.
struct AdmittedPair {
    SocketHandle *handle = nullptr;
    int far = -1;
};

AdmittedPair MakeAdmissionPair()
{
    int ends[2] = {-1, -1};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    return AdmittedPair{new SocketHandle(ends[0]), ends[1]};
}

// True when the client's end has been shut down (the peer sees the stream
// end); waits for nothing.
bool EndedForPeer(int fd)
{
    char byte;
    return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

PeerAdmission::Limits SmallLimits(uint32_t admitted, uint32_t closing, uint32_t restMs = 1)
{
    PeerAdmission::Limits limits;
    limits.admitted = admitted;
    limits.closing = closing;
    limits.acceptRestMs = restMs;
    return limits;
}

// Everything peers can make the client hold at once (admitted connections,
// those being closed, the newcomer an accept has taken before it is
// admitted or refused, and connects under way) leaves the client's own
// reserve of the descriptor limit alone; relayed requests leave at least
// half the connects to the user's own.
TEST(PeerAdmissionLimitsTest, PeersConnectionsAndConnectsTogetherLeaveTheClientsReserve)
{
    struct Case {
        uint64_t descriptors;
        uint32_t admitted;
        uint32_t closing;
        uint32_t connects;
        uint32_t relayed;
        uint64_t reserve; // at least this left for the client's own work
    };
    const Case cases[] = {
        {0, 335, 48, 384, 192, 256},          // not told: a desktop session's 1,024
        {16, 2, 1, 4, 2, 8},                  // too small for the least reserve: halves
        {100, 21, 3, 25, 12, 50},             //
        {256, 83, 12, 96, 48, 64},            // the least reserve, 64
        {1024, 335, 48, 384, 192, 256},       // a quarter kept
        {4096, 1343, 192, 1536, 768, 1024},   // a quarter kept, the most reserve
        {8192, 4096, 256, 2048, 1024, 1024},  // the most peers and connects
        {20000, 4096, 256, 2048, 1024, 1024}, //
        {1u << 20, 4096, 256, 2048, 1024, 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.descriptors);
        const PeerAdmission::Limits limits = PeerAdmission::LimitsFor(c.descriptors);
        EXPECT_EQ(limits.admitted, c.admitted);
        EXPECT_EQ(limits.closing, c.closing);
        EXPECT_EQ(limits.connects, c.connects);
        EXPECT_EQ(limits.relayed, c.relayed);
        EXPECT_GE(limits.acceptRestMs, 100u);
        EXPECT_LE(limits.acceptRestMs, 500u);
        const uint64_t limit = c.descriptors == 0 ? 1024 : c.descriptors;
        const uint64_t peers = uint64_t(limits.admitted) + limits.closing + 1 + limits.connects;
        ASSERT_LE(peers, limit);
        EXPECT_GE(limit - peers, c.reserve);
        EXPECT_LE(2 * limits.relayed, limits.connects);
    }
}

// A full table makes room by closing a connection that did nothing yet:
// the oldest unidentified one, else the oldest that identified itself but
// sent nothing; when every one is at work, the newcomer is refused.
TEST(PeerAdmissionTest, AFullTableClosesTheOldestIdleConnectionOrRefuses)
{
    enum Did { Nothing, Identified, Messaged };
    struct Case {
        const char *name;
        std::vector<Did> held; // oldest first
        int closed;            // index of the one closed for the newcomer; -1 none
        bool admitted;
    };
    const Case cases[] = {
        {"room left", {Nothing, Messaged}, -1, true},
        {"all unidentified: the oldest goes", {Nothing, Nothing, Nothing}, 0, true},
        {"unidentified before an older identified one", {Identified, Messaged, Nothing}, 2, true},
        {"the oldest of the unidentified", {Identified, Nothing, Nothing}, 1, true},
        {"none unidentified: the oldest silent one", {Messaged, Identified, Identified}, 1, true},
        {"a message makes a connection stay", {Messaged, Messaged, Identified}, 2, true},
        {"all at work: the newcomer is refused", {Messaged, Messaged, Messaged}, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PeerAdmission admission(SmallLimits(3, 2));
        std::vector<AdmittedPair> held;
        for (Did did : c.held) {
            held.push_back(MakeAdmissionPair());
            ASSERT_TRUE(admission.Admit(held.back().handle));
            if (did != Nothing)
                PeerAdmission::NoteIdentified(held.back().handle);
            if (did == Messaged)
                PeerAdmission::NoteMessage(held.back().handle);
        }
        AdmittedPair newcomer = MakeAdmissionPair();
        EXPECT_EQ(admission.Admit(newcomer.handle), c.admitted);
        for (size_t i = 0; i < held.size(); ++i)
            EXPECT_EQ(EndedForPeer(held[i].far), static_cast<int>(i) == c.closed) << "connection " << i;
        EXPECT_FALSE(EndedForPeer(newcomer.far));
        EXPECT_EQ(admission.GetCounts().closing, c.closed >= 0 ? 1u : 0u);
        EXPECT_EQ(admission.GetCounts().refused, c.admitted ? 0u : 1u);

        // Counted until the owners let go, and not a moment longer.
        held.push_back(newcomer);
        for (AdmittedPair &pair : held) {
            delete pair.handle;
            close(pair.far);
        }
        const PeerAdmission::Counts counts = admission.GetCounts();
        EXPECT_EQ(counts.admitted, 0u);
        EXPECT_EQ(counts.unidentified + counts.silent + counts.closing, 0u);
    }
}

TEST(PeerAdmissionTest, ConnectionsBeingClosedCountUntilTheirOwnersLetGo)
{
    PeerAdmission admission(SmallLimits(2, 1));
    std::vector<AdmittedPair> pairs;
    for (int i = 0; i < 3; ++i)
        pairs.push_back(MakeAdmissionPair());
    ASSERT_TRUE(admission.Admit(pairs[0].handle));
    ASSERT_TRUE(admission.Admit(pairs[1].handle));
    ASSERT_TRUE(admission.Admit(pairs[2].handle)); // closes the first
    EXPECT_TRUE(EndedForPeer(pairs[0].far));

    // The first still holds its descriptor: one more would pass what may be
    // on its way out, and is refused although the second is idle.
    AdmittedPair refused = MakeAdmissionPair();
    EXPECT_FALSE(admission.Admit(refused.handle));
    EXPECT_FALSE(EndedForPeer(pairs[1].far));
    delete refused.handle;
    close(refused.far);

    // Its owner lets go (a socket closed before the handle goes counts as
    // let go): room is made again.
    pairs[0].handle->CloseSocket();
    EXPECT_EQ(admission.GetCounts().closing, 0u);
    AdmittedPair next = MakeAdmissionPair();
    EXPECT_TRUE(admission.Admit(next.handle));
    EXPECT_TRUE(EndedForPeer(pairs[1].far));
    pairs.push_back(next);
    for (AdmittedPair &pair : pairs) {
        delete pair.handle;
        close(pair.far);
    }
    EXPECT_EQ(admission.GetCounts().admitted, 0u);
}

TEST(PeerAdmissionTest, HandlesOutlivingTheAdmissionAreLeftUncounted)
{
    AdmittedPair pair = MakeAdmissionPair();
    {
        PeerAdmission admission(SmallLimits(1, 1));
        ASSERT_TRUE(admission.Admit(pair.handle));
    }
    PeerAdmission::NoteIdentified(pair.handle);
    delete pair.handle; // reaches no freed admission
    close(pair.far);
}

// Admissions on one thread, the owners' reports and releases on others, as
// the polling thread, the window thread and the transfer threads do.
TEST(PeerAdmissionTest, TheCountsStayExactAcrossThreads)
{
    PeerAdmission admission(SmallLimits(16, 8));
    constexpr int kRounds = 400;
    std::vector<AdmittedPair> pairs(kRounds);
    for (AdmittedPair &pair : pairs)
        pair = MakeAdmissionPair();
    std::vector<std::thread> workers;
    std::atomic<int> next{0};
    std::atomic<int> admittedCount{0};
    std::mutex mutex;
    std::vector<SocketHandle *> admitted;
    workers.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (admission.Admit(pairs[i].handle)) {
                std::lock_guard<std::mutex> lock(mutex);
                admitted.push_back(pairs[i].handle);
                ++admittedCount;
            }
            next = i + 1;
        }
    });
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&, w] {
            for (;;) {
                SocketHandle *handle = nullptr;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (!admitted.empty()) {
                        handle = admitted.back();
                        admitted.pop_back();
                    }
                }
                if (!handle) {
                    if (next.load() == kRounds) {
                        std::lock_guard<std::mutex> lock(mutex);
                        if (admitted.empty())
                            return;
                    }
                    std::this_thread::yield();
                    continue;
                }
                PeerAdmission::NoteIdentified(handle);
                if (w == 0)
                    PeerAdmission::NoteMessage(handle);
                handle->CloseSocket();
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    const PeerAdmission::Counts counts = admission.GetCounts();
    EXPECT_EQ(counts.admitted, 0u);
    EXPECT_EQ(counts.unidentified + counts.silent + counts.closing, 0u);
    EXPECT_GT(admittedCount.load(), 0);
    for (AdmittedPair &pair : pairs) {
        delete pair.handle;
        close(pair.far);
    }
}

// ------------------------------------------------- the connector's listener

// Makes every new descriptor of this process fail with EMFILE while it
// lives; the limit is put back at its end.
// A system out of descriptors, for the listener: while it lasts every
// accept fails as it would there, and the connection stays waiting in the
// listen queue. (Really lowering the open-file limit would also starve the
// sanitizers, which need descriptors of their own for their checks.)
std::atomic<bool> g_descriptorsExhausted{false};

plat::net::SOCKET AcceptUnlessExhausted(plat::net::SOCKET listening)
{
    if (g_descriptorsExhausted.load()) {
        errno = EMFILE;
        return plat::net::INVALID_SOCKET;
    }
    return plat::net::Accept(listening);
}

class DescriptorsExhausted {
public:
    DescriptorsExhausted() { g_descriptorsExhausted.store(true); }
    ~DescriptorsExhausted() { Restore(); }
    void Restore() { g_descriptorsExhausted.store(false); }
};

class ListenerAdmissionTest : public ::testing::Test {
protected:
    void Start(PeerAdmission::Limits limits)
    {
        m_admission.reset(new PeerAdmission(limits));
        m_connector.reset(new Connector(*m_admission, m_frames, &AcceptUnlessExhausted));
        m_connector->Accepted.Connect(&m_recorder, &AcceptRecorder::OnAccepted);
        m_port = m_connector->Listen(0, kLoopback);
        ASSERT_NE(m_port, 0);
    }
    void TearDown() override
    {
        m_connector.reset();
        m_env.RunPass();
        for (int fd : m_clients)
            plat::net::CloseSocket(fd);
    }
    // A client connection to the listener (not yet accepted, perhaps).
    int Client(bool connect = true)
    {
        const int fd = plat::net::CreateTcpSocket();
        EXPECT_GE(fd, 0);
        m_clients.push_back(fd);
        if (connect) {
            EXPECT_TRUE(plat::net::Connect(fd, kLoopback, m_port, 5000));
        }
        return fd;
    }
    PeerAdmission::Counts Counts() const { return m_admission->GetCounts(); }

    PumpEnv m_env;
    FrameBudget m_frames;
    std::unique_ptr<PeerAdmission> m_admission;
    AcceptRecorder m_recorder{m_env};
    std::unique_ptr<Connector> m_connector;
    uint16_t m_port = 0;
    std::vector<int> m_clients;
};

TEST_F(ListenerAdmissionTest, PastTheCapTheOldestIdleConnectionMakesRoom)
{
    Start(SmallLimits(2, 4));
    const int first = Client();
    ASSERT_TRUE(m_env.PumpUntil([&] { return m_recorder.accepted.size() == 1; }));
    const int second = Client();
    ASSERT_TRUE(m_env.PumpUntil([&] { return m_recorder.accepted.size() == 2; }));
    // The first says who it is and sends a message: it stays.
    PeerAdmission::NoteIdentified(m_recorder.accepted[0]);
    PeerAdmission::NoteMessage(m_recorder.accepted[0]);

    const int third = Client();
    ASSERT_TRUE(m_env.PumpUntil([&] { return m_recorder.accepted.size() == 3; }));
    EXPECT_TRUE(AtEndOfStream(second));
    EXPECT_EQ(Counts().closedForRoom, 1u);
    WriteAll(first, "a");
    WriteAll(third, "c");
    char byte = 0;
    EXPECT_EQ(plat::net::Recv(m_recorder.accepted[0]->GetSocket(), &byte, 1, MSG_WAITALL), 1);
    EXPECT_EQ(plat::net::Recv(m_recorder.accepted[2]->GetSocket(), &byte, 1, MSG_WAITALL), 1);

    // Both left are at work now: the next is refused at once.
    PeerAdmission::NoteMessage(m_recorder.accepted[2]);
    const int fourth = Client();
    EXPECT_TRUE(AtEndOfStream(fourth));
    EXPECT_EQ(Counts().refused, 1u);
    EXPECT_EQ(m_recorder.accepted.size(), 3u);
}

// With no descriptor to take a connection with, the accept fails, and the
// connection is still waiting: the listener must not try again at once.
// The rest here is long, so a second attempt while the test works on is the
// spin; the stop ends the rest at once.
TEST_F(ListenerAdmissionTest, AFailedAcceptRestsInsteadOfSpinning)
{
    Start(SmallLimits(8, 4, 600000));
    const int waiting = Client(false);
    const int later = Client(false);
    {
        DescriptorsExhausted exhausted;
        ASSERT_TRUE(plat::net::Connect(waiting, kLoopback, m_port, 5000));
        ASSERT_TRUE(m_env.PollUntil([&] { return Counts().acceptFailures >= 1; }));
        // Events the listener would try again on, were it spinning: another
        // connection arriving, and the pump's passes.
        ASSERT_TRUE(plat::net::Connect(later, kLoopback, m_port, 5000));
        for (int i = 0; i < 200; ++i)
            m_env.RunPass();
        WriteAll(waiting, "x");
        EXPECT_EQ(Counts().acceptFailures, 1u);
        EXPECT_TRUE(m_recorder.accepted.empty());
    }
    m_connector->StopListening();
    EXPECT_EQ(Counts().acceptFailures, 1u);
}

TEST_F(ListenerAdmissionTest, AfterTheRestTheWaitingConnectionIsTaken)
{
    Start(SmallLimits(8, 4, 1));
    const int waiting = Client(false);
    DescriptorsExhausted exhausted;
    ASSERT_TRUE(plat::net::Connect(waiting, kLoopback, m_port, 5000));
    ASSERT_TRUE(m_env.PollUntil([&] { return Counts().acceptFailures >= 2; }));
    exhausted.Restore();
    ASSERT_TRUE(m_env.PumpUntil([&] { return m_recorder.accepted.size() == 1; }));
    WriteAll(waiting, "y");
    char byte = 0;
    EXPECT_EQ(plat::net::Recv(m_recorder.accepted[0]->GetSocket(), &byte, 1, MSG_WAITALL), 1);
    EXPECT_EQ(byte, 'y');
}

} // namespace
