#include "classic/platform/tests/loopback.h"

#include "classic/platform/net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace plat::net;

TEST(PlatformNet, AddressTextRoundTripsInHostOrder)
{
    EXPECT_EQ(AddressToText(2130706433u), "127.0.0.1");
    uint32_t address = 0;
    ASSERT_TRUE(TextToAddress("10.1.2.3", address));
    EXPECT_EQ(address, 0x0A010203u);
    EXPECT_FALSE(TextToAddress("10.1.2", address));
    ASSERT_TRUE(ResolveIPv4("127.0.0.1", address));
    EXPECT_EQ(address, testnet::kLoopback);
    ASSERT_TRUE(ResolveIPv4("localhost", address));
    // localhost may resolve to any address in 127/8, so only the top byte is checked.
    EXPECT_EQ(address >> 24, 127u);
}

TEST(PlatformNet, LocalAddressIsDottedIPv4)
{
    uint32_t address = 0;
    EXPECT_TRUE(TextToAddress(GetLocalAddress(), address));
}

TEST(PlatformNet, ConnectAcceptAndTransferKeepsBlockingMode)
{
    testnet::Pair pair = testnet::Connected();
    // Connect restores the mode it found: blocking.
    EXPECT_EQ(fcntl(pair.near, F_GETFL) & O_NONBLOCK, 0);
    const char text[] = "hello";
    EXPECT_EQ(Send(pair.near, text, 5), 5);
    char got[8] = {};
    EXPECT_EQ(Recv(pair.far, got, 5), 5);
    EXPECT_STREQ(got, "hello");
    uint32_t address = 0;
    uint16_t port = 0;
    ASSERT_TRUE(GetPeerName(pair.far, address, port));
    EXPECT_EQ(address, testnet::kLoopback);
    testnet::Close(pair);
}

TEST(PlatformNet, ConnectToAClosedPortFails)
{
    uint16_t port = 0;
    SOCKET listening = testnet::ListenAny(port);
    CloseSocket(listening); // nothing listens there now
    SOCKET s = CreateTcpSocket();
    EXPECT_FALSE(Connect(s, testnet::kLoopback, port, 5000));
    EXPECT_EQ(LastError(), ECONNREFUSED);
    CloseSocket(s);
}

TEST(PlatformNet, ConnectGivesUpAfterItsLimit)
{
    // A listener that never accepts and whose queue is full drops further
    // connection attempts: the peer never answers.
    uint16_t port = 0;
    // A backlog of 0 keeps the pending queue as short as possible, so within the eight attempts
    // one connect is expected to meet a full queue and time out after its 200 ms.
    SOCKET listening = testnet::ListenAny(port, 0);
    std::vector<SOCKET> fillers;
    bool blocked = false;
    for (int i = 0; i < 8 && !blocked; ++i) {
        SOCKET s = CreateTcpSocket();
        if (Connect(s, testnet::kLoopback, port, 200)) {
            fillers.push_back(s);
        } else {
            EXPECT_EQ(LastError(), ETIMEDOUT);
            blocked = true;
            CloseSocket(s);
        }
    }
    EXPECT_TRUE(blocked);
    for (SOCKET s : fillers)
        CloseSocket(s);
    CloseSocket(listening);
}

TEST(PlatformNet, SendToAClosedPeerReportsAnErrorInsteadOfASignal)
{
    testnet::Pair pair = testnet::Connected();
    CloseSocket(pair.far);
    pair.far = -1;
    // Blocks of 64 KiB fill the socket buffers quickly; within 64 sends the reset from the closed
    // peer is expected to arrive and turn the result negative.
    std::vector<char> block(65536, 'x');
    int result = 0;
    // The first sends may still be taken; once the reset arrives, an error.
    for (int i = 0; i < 64 && result >= 0; ++i)
        result = Send(pair.near, block.data(), block.size());
    EXPECT_LT(result, 0);
    EXPECT_TRUE(LastError() == EPIPE || LastError() == ECONNRESET);
    testnet::Close(pair);
}

TEST(PlatformNet, PollReadableSeesConnectionsAndItsWakeDescriptor)
{
    uint16_t port = 0;
    SOCKET listening = testnet::ListenAny(port);
    EXPECT_TRUE(SetNonBlocking(listening, true));
    EXPECT_EQ(Accept(listening), INVALID_SOCKET); // nothing waits; no blocking
    // An eventfd whose counter is set to 1 is already readable, so as the wake descriptor it makes
    // PollReadable return 0 at once, despite the -1 timeout that sets no limit.
    const int wake = eventfd(0, EFD_CLOEXEC);
    const uint64_t one = 1;
    ASSERT_EQ(write(wake, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    EXPECT_EQ(PollReadable(listening, -1, wake), 0); // woken, nothing to accept

    SOCKET client = CreateTcpSocket();
    ASSERT_TRUE(Connect(client, testnet::kLoopback, port, 5000));
    EXPECT_EQ(PollReadable(listening, 5000), 1);
    SOCKET accepted = Accept(listening);
    EXPECT_NE(accepted, INVALID_SOCKET);
    // The listener is non-blocking, yet the socket it accepts must come out blocking.
    EXPECT_EQ(fcntl(accepted, F_GETFL) & O_NONBLOCK, 0);
    CloseSocket(accepted);
    CloseSocket(client);
    CloseSocket(listening);
    close(wake);
}

TEST(PlatformNet, ListeningSocketsCanRebindAfterTheirConnectionsClosed)
{
    // A port whose last connection sits in TIME_WAIT can be listened on again.
    uint16_t port = 0;
    SOCKET listening = testnet::ListenAny(port);
    SOCKET client = CreateTcpSocket();
    ASSERT_TRUE(Connect(client, testnet::kLoopback, port, 5000));
    SOCKET accepted = Accept(listening);
    // Closing the accepted side first leaves the connection in TIME_WAIT on the server's port,
    // which is why the later Bind needs SetReuseAddress.
    CloseSocket(accepted); // the server side closes first: TIME_WAIT there
    CloseSocket(client);
    CloseSocket(listening);

    SOCKET again = CreateTcpSocket();
    ASSERT_TRUE(SetReuseAddress(again, true));
    EXPECT_TRUE(Bind(again, testnet::kLoopback, port));
    CloseSocket(again);
}

// A session's soft limit of 1,024 is raised towards the hard limit, to the
// target at most; a limit above the target stays as it is.
TEST(PlatformNet, TheDescriptorLimitIsRaisedTowardsTheHardOne)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max <= 1024)
        GTEST_SKIP() << "the hard limit leaves nothing to raise";
    struct Case {
        rlim_t soft;
        uint64_t target;
    };
    // There are three cases: 1024 raised towards 4096; a target far above any hard limit, which is
    // clamped to the hard limit; and a soft limit of 2048 already above its 1500 target, which
    // stays as it is. The expected result is max(soft, min(hard, target)); for example, hard 4096,
    // soft 1024 and target 1<<40 give 4096.
    const Case cases[] = {{1024, 4096}, {1024, uint64_t(1) << 40}, {2048, 1500}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        rlimit lowered = saved;
        lowered.rlim_cur = c.soft;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        const uint64_t raised = RaiseDescriptorLimit(c.target);
        rlimit now{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
        EXPECT_EQ(raised, uint64_t(now.rlim_cur));
        // RLIM_INFINITY maps to UINT64_MAX, so the min in the next check always picks the target.
        const uint64_t hard = saved.rlim_max == RLIM_INFINITY ? UINT64_MAX : uint64_t(saved.rlim_max);
        EXPECT_EQ(uint64_t(now.rlim_cur), std::max<uint64_t>(c.soft, std::min(hard, c.target)));
        EXPECT_EQ(now.rlim_max, saved.rlim_max);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

TEST(PlatformNet, AcceptedConnectionsLiveAboveTheDescriptorsSelectCanWaitOn)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // A soft limit of FD_SETSIZE + 64 leaves room above FD_SETSIZE, where the accepted socket is
    // expected to land; a limit of exactly FD_SETSIZE leaves none, so the socket must land below
    // it.
    struct Case {
        rlim_t soft;
        bool high;
    };
    // With no room above FD_SETSIZE the accept still succeeds, low.
    const Case cases[] = {{rlim_t(FD_SETSIZE) + 64, true}, {rlim_t(FD_SETSIZE), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.soft);
        if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < c.soft)
            GTEST_SKIP() << "the hard limit leaves no descriptors above " << FD_SETSIZE;
        rlimit changed = saved;
        changed.rlim_cur = c.soft;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &changed), 0);
        testnet::Pair pair = testnet::Connected();
        ASSERT_NE(pair.far, INVALID_SOCKET);
        EXPECT_EQ(pair.far >= FD_SETSIZE, c.high);
        // The client's own sockets keep the lowest free numbers.
        EXPECT_LT(pair.near, FD_SETSIZE);
        const char text[] = "hi";
        EXPECT_EQ(Send(pair.near, text, 2), 2);
        char got[4] = {};
        EXPECT_EQ(Recv(pair.far, got, 2), 2);
        // The accepted socket must also be close-on-exec, which is read from its descriptor flags.
        EXPECT_EQ(fcntl(pair.far, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        testnet::Close(pair);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    }
}

} // namespace
