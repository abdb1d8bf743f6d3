#include "classic/core/blockingsocket.h"
#include "classic/core/sockethandle.h"

#include "classic/core/tests/sockettestsupport.h"

#include "classic/platform/tick.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

using namespace sockettest;

namespace {

// Counts the closes that the inactivity check brings about.
class CountingSocket : public BlockingSocket {
public:
    using BlockingSocket::BlockingSocket;
    void Close() override
    {
        ++closes;
        BlockingSocket::Close();
    }
    int closes = 0;
};

TEST(BlockingSocketTest, ReadsExactCountsAndRecordsHowTheStreamEnded)
{
    struct Case {
        const char *name;
        bool reset; // the peer aborts the connection instead of closing it
        int32_t endState;
        int lastError;
    };
    const Case cases[] = {
        {"peer closes", false, BlockingSocket::kClosedByPeer, 0},
        {"peer resets", true, BlockingSocket::kError, ECONNRESET},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testnet::Pair pair = testnet::Connected();
        BlockingSocket socket(new SocketHandle(pair.near));
        pair.near = -1;

        WriteAll(pair.far, "hello");
        WriteAll(pair.far, " world");
        char buffer[11] = {};
        ASSERT_TRUE(socket.Read(buffer, 11));
        EXPECT_EQ(std::string(buffer, 11), "hello world");
        EXPECT_TRUE(socket.Read(buffer, 0));
        ASSERT_TRUE(socket.Write("pong", 4));
        EXPECT_EQ(ReadBytes(pair.far, 4), "pong");
        EXPECT_EQ(socket.GetEndState(), BlockingSocket::kOpen);

        if (c.reset)
            plat::net::SetLinger(pair.far, true, 0);
        testnet::Close(pair);
        EXPECT_FALSE(socket.Read(buffer, 1));
        EXPECT_EQ(socket.GetEndState(), c.endState);
        EXPECT_EQ(socket.GetLastError(), c.lastError);
        socket.Close();
    }
}

TEST(BlockingSocketTest, CloseFreesTheHandleAndLaterCallsFail)
{
    const int baseline = SocketHandle::GetCount();
    testnet::Pair pair = testnet::Connected();
    BlockingSocket socket(new SocketHandle(pair.near));
    pair.near = -1;
    EXPECT_EQ(SocketHandle::GetCount(), baseline + 1);

    socket.Close();
    EXPECT_EQ(socket.GetSocketHandle(), nullptr);
    EXPECT_EQ(SocketHandle::GetCount(), baseline);
    EXPECT_TRUE(AtEndOfStream(pair.far));
    char byte = 0;
    EXPECT_FALSE(socket.Read(&byte, 1));
    EXPECT_FALSE(socket.Write("x", 1));
    socket.Close(); // a second close is harmless
    testnet::Close(pair);
}

TEST(BlockingSocketTest, NeverUsesASocketNumberItNoLongerOwns)
{
    testnet::Pair first = testnet::Connected();
    const int number = first.near;
    BlockingSocket socket(new SocketHandle(first.near));
    first.near = -1;
    socket.GetSocketHandle()->CloseSocket();

    // The freed number goes to the next socket made: a new connection.
    testnet::Pair second = testnet::Connected();
    ASSERT_EQ(second.near, number) << "the system did not reuse the descriptor";
    WriteAll(second.far, "z");

    char byte = 0;
    EXPECT_FALSE(socket.Read(&byte, 1));
    EXPECT_FALSE(socket.Write("y", 1));
    // The new connection kept its byte, and nothing was written to it.
    ASSERT_TRUE(WaitReadable(second.near));
    ASSERT_EQ(plat::net::Recv(second.near, &byte, 1), 1);
    EXPECT_EQ(byte, 'z');
    pollfd pfd{second.far, POLLIN, 0};
    EXPECT_EQ(poll(&pfd, 1, 0), 0);

    socket.Close();
    testnet::Close(first);
    testnet::Close(second);
}

TEST(BlockingSocketTest, ReadAndWriteCountAsActivity)
{
    plat::FakeTickClock clock(1000);
    plat::ScopedTickClock installed(&clock);
    testnet::Pair pair = testnet::Connected();
    BlockingSocket socket(new SocketHandle(pair.near));
    pair.near = -1;
    EXPECT_EQ(socket.GetLastActivity(), 1000u);

    clock.Set(5000);
    ASSERT_TRUE(socket.Write("a", 1));
    EXPECT_EQ(socket.GetLastActivity(), 5000u);

    clock.Set(9000);
    WriteAll(pair.far, "b");
    char byte = 0;
    ASSERT_TRUE(socket.Read(&byte, 1));
    EXPECT_EQ(socket.GetLastActivity(), 9000u);

    // A failed read records nothing.
    clock.Set(12000);
    testnet::Close(pair);
    EXPECT_FALSE(socket.Read(&byte, 1));
    EXPECT_EQ(socket.GetLastActivity(), 9000u);
    socket.Close();
}

// One step of an inactivity scenario: move the clock (or change the limit),
// run the pump, and tell whether the socket has closed by then.
struct Step {
    uint32_t advanceMs;
    int setLimit; // -1: leave the limit
    bool closed;
};

struct InactivityCase {
    const char *name;
    uint32_t startTick;
    int limit;
    std::vector<Step> steps;
};

TEST(BlockingSocketTest, InactivityCheckClosesOnlyAfterTheLimit)
{
    const InactivityCase cases[] = {
        // Checks at 60 s (idle 60 s: keep) and at 120 s (idle just over the
        // limit: close through a posted call).
        {"two minutes", 1000, 120, {{60001, -1, false}, {59999, -1, false}, {2, -1, true}}},
        // Exactly the limit idle is not yet past it.
        {"strictly past the limit", 1000, 2, {{1001, -1, false}, {1000, -1, false}, {1001, -1, true}}},
        // A limit of one second checks at every pass.
        {"one second", 1000, 1, {{1, -1, false}, {999, -1, false}, {1, -1, true}}},
        {"tick counter wraps", 0xFFFFF000u, 2, {{1001, -1, false}, {1001, -1, true}}},
        // Set to 0, the check ends at its next run and does not start again.
        {"limit cleared", 1000, 4, {{0, 0, false}, {2001, -1, false}, {0, 4, false}, {100000, -1, false}}},
        // A new limit is used by the next check.
        {"limit raised", 1000, 2, {{0, 100, false}, {1001, -1, false}, {50000, -1, false}, {49000, -1, true}}},
    };
    for (const InactivityCase &c : cases) {
        SCOPED_TRACE(c.name);
        plat::FakeTickClock clock(c.startTick);
        plat::ScopedTickClock installed(&clock);
        PumpEnv env;
        testnet::Pair pair = testnet::Connected();
        auto *socket = new CountingSocket(new SocketHandle(pair.near));
        pair.near = -1;
        socket->SetInactivityTimeout(c.limit);
        int index = 0;
        for (const Step &step : c.steps) {
            SCOPED_TRACE(index++);
            clock.Advance(step.advanceMs);
            if (step.setLimit >= 0)
                socket->SetInactivityTimeout(step.setLimit);
            env.RunPass(); // the check runs
            env.RunPass(); // the close it posted runs
            EXPECT_EQ(socket->closes, step.closed ? 1 : 0);
        }
        socket->BlockingSocket::Close(); // the destructor leaves the handle to its owner
        delete socket;
        testnet::Close(pair);
    }
}

TEST(BlockingSocketTest, InactivityCheckOfADestroyedSocketDoesNothing)
{
    plat::FakeTickClock clock(1000);
    plat::ScopedTickClock installed(&clock);
    PumpEnv env;
    testnet::Pair pair = testnet::Connected();
    auto *socket = new CountingSocket(new SocketHandle(pair.near));
    pair.near = -1;
    socket->SetInactivityTimeout(2);
    socket->Close();
    delete socket;
    // A live socket with the same limit shows that the checks ran.
    testnet::Pair livePair = testnet::Connected();
    auto *live = new CountingSocket(new SocketHandle(livePair.near));
    livePair.near = -1;
    live->SetInactivityTimeout(2);
    clock.Advance(10000);
    env.RunPass();
    env.RunPass();
    EXPECT_EQ(live->closes, 1);
    live->BlockingSocket::Close();
    delete live;
    testnet::Close(livePair);
    testnet::Close(pair);
}

} // namespace
