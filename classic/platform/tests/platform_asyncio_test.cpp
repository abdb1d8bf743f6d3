/*
 * Tests AsyncIo over loopback TCP pairs. Each operation is submitted with a buffer, a length and
 * an id, and its completion is appended to m_done through the callback. The test thread drives
 * Poll itself, except in the cancellation race, where a separate thread polls. The cases cover a
 * receive that fills in pieces, a peer that closes mid-receive, ordering of queued receives and
 * sends, and immediate failures. They also cover cancellation followed by descriptor reuse,
 * cancellation from another thread, and Interrupt ending a wait.
 */
#include "classic/platform/tests/loopback.h"

#include "classic/platform/asyncio.h"
#include "classic/platform/net.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using plat::AsyncIo;

// Collects completions; the test thread itself runs Poll, so the order of
// events is the test's to decide.
class AsyncIoTest : public ::testing::Test {
protected:
    // ASSERT in SetUp skips the test body if Open fails.
    void SetUp() override { ASSERT_TRUE(m_io.Open()); }

    std::vector<AsyncIo::Completion> Done()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns a copy taken under the lock, so a caller can look at it while another thread
        // appends.
        return m_done;
    }

    // Polls until `count` completions arrived (bounded by `rounds` polls).
    void PollUntil(size_t count, int rounds = 200)
    {
        // Stops as soon as enough completions arrived, or after `rounds` calls of Poll(50),
        // whichever comes first.
        for (int i = 0; i < rounds && Done().size() < count; ++i)
            m_io.Poll(50);
    }

    std::mutex m_mutex;
    std::vector<AsyncIo::Completion> m_done;
    // Completions can arrive inside Submit or on whichever thread polls, hence the mutex.
    AsyncIo m_io{[this](const AsyncIo::Completion &c) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done.push_back(c);
    }};
};

std::vector<char> Pattern(size_t size, int seed)
{
    std::vector<char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed) & 0xff);
    return bytes;
}

void SendAll(int fd, const std::vector<char> &bytes, size_t from, size_t to)
{
    while (from < to) {
        const int n = plat::net::Send(fd, bytes.data() + from, to - from);
        // Send may take fewer bytes than asked, hence the loop; a fatal failure here returns only
        // from this helper, not from the test.
        ASSERT_GT(n, 0);
        from += static_cast<size_t>(n);
    }
}

TEST_F(AsyncIoTest, LargeReceiveArrivingInPiecesCompletesOnceWithAllBytes)
{
    testnet::Pair pair = testnet::Connected();
    const std::vector<char> sent = Pattern(100000, 7);
    std::vector<char> buffer(100000, 0);
    m_io.Submit(AsyncIo::Kind::Receive, pair.near, buffer.data(), 100000, 42);

    SendAll(pair.far, sent, 0, 30000);
    for (int i = 0; i < 5; ++i)
        m_io.Poll(20);
    // A receive completes only when its full length has arrived, not on partial data.
    EXPECT_TRUE(Done().empty()); // 30000 of 100000 bytes: still pending
    EXPECT_EQ(m_io.PendingCount(), 1u);

    // The remaining 70000 bytes come in two pieces, 31000 then 39000, still for one completion.
    SendAll(pair.far, sent, 30000, 61000);
    m_io.Poll(20);
    SendAll(pair.far, sent, 61000, 100000);
    PollUntil(1);

    const auto done = Done();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].success);
    EXPECT_EQ(done[0].id, 42u);
    // The completion reports the submitted buffer and the requested length.
    EXPECT_EQ(done[0].buffer, buffer.data());
    EXPECT_EQ(done[0].length, 100000);
    EXPECT_EQ(buffer, sent);
    EXPECT_EQ(m_io.PendingCount(), 0u);
    testnet::Close(pair);
}

TEST_F(AsyncIoTest, PeerClosingInTheMiddleOfAReceiveFailsIt)
{
    testnet::Pair pair = testnet::Connected();
    char buffer[100];
    m_io.Submit(AsyncIo::Kind::Receive, pair.near, buffer, 100, 5);
    ASSERT_EQ(plat::net::Send(pair.far, "ab", 2), 2);
    plat::net::CloseSocket(pair.far);
    pair.far = -1;
    PollUntil(1);
    const auto done = Done();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].success);
    EXPECT_EQ(done[0].buffer, buffer);
    // Even after a failure, the length is the 100 asked for, not the 2 received, and the 2 bytes
    // are already in the buffer.
    EXPECT_EQ(done[0].length, 100);
    EXPECT_EQ(std::memcmp(buffer, "ab", 2), 0);
    testnet::Close(pair);
}

TEST_F(AsyncIoTest, QueuedReceivesFillInOrder)
{
    testnet::Pair pair = testnet::Connected();
    char first[4], second[6];
    m_io.Submit(AsyncIo::Kind::Receive, pair.near, first, 4, 1);
    m_io.Submit(AsyncIo::Kind::Receive, pair.near, second, 6, 2);
    ASSERT_EQ(plat::net::Send(pair.far, "0123456789", 10), 10);
    // Ten bytes fill the first receive with 4 and the second with 6, in submission order.
    PollUntil(2);
    const auto done = Done();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].id, 1u);
    EXPECT_EQ(done[1].id, 2u);
    EXPECT_EQ(std::string(first, 4), "0123");
    EXPECT_EQ(std::string(second, 6), "456789");
    testnet::Close(pair);
}

TEST_F(AsyncIoTest, SendsLeaveInSubmissionOrderEvenWhenTheyBlock)
{
    testnet::Pair pair = testnet::Connected();
    // Large enough that the socket buffers fill and sends wait part-way.
    const size_t size = 2 * 1024 * 1024;
    // 6 MiB in all, far more than the socket buffers hold, so each send must wait for space.
    std::vector<std::vector<char>> blocks = {Pattern(size, 1), Pattern(size, 2), Pattern(size, 3)};
    for (uint32_t i = 0; i < blocks.size(); ++i)
        m_io.Submit(AsyncIo::Kind::Send, pair.near, blocks[i].data(), static_cast<int>(size), i + 1);

    std::vector<char> received(3 * size);
    // The reader runs on its own thread because the test thread is busy in Poll, pushing sends as
    // space frees.
    std::thread reader([&] {
        size_t total = 0;
        while (total < received.size()) {
            const int n = plat::net::Recv(pair.far, received.data() + total, received.size() - total);
            if (n <= 0)
                break;
            total += static_cast<size_t>(n);
        }
    });
    // A larger bound, since moving 6 MiB takes many polls.
    PollUntil(3, 2000);
    reader.join();

    const auto done = Done();
    ASSERT_EQ(done.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(done[i].id, i + 1);
        EXPECT_TRUE(done[i].success);
        // Block i must land at offset i * size; block 2, for instance, starts at 4 MiB.
        EXPECT_TRUE(std::equal(blocks[i].begin(), blocks[i].end(), received.begin() + i * size)) << i;
    }
    testnet::Close(pair);
}

TEST_F(AsyncIoTest, ZeroLengthAndBadDescriptorsFailAtOnce)
{
    char buffer[4];
    struct Case {
        int fd;
        int length;
    };
    testnet::Pair pair = testnet::Connected();
    // Zero length, negative length, descriptor -1, and a descriptor number with nothing open
    // behind it.
    const Case cases[] = {{pair.near, 0}, {pair.near, -1}, {-1, 4}, {987654, 4}};
    uint32_t id = 1;
    for (const Case &c : cases)
        m_io.Submit(AsyncIo::Kind::Receive, c.fd, buffer, c.length, id++);
    // These failures are delivered from inside Submit itself.
    const auto done = Done(); // reported without any Poll
    ASSERT_EQ(done.size(), 4u);
    for (const auto &c : done)
        EXPECT_FALSE(c.success) << c.id;
    EXPECT_EQ(m_io.PendingCount(), 0u);
    testnet::Close(pair);
}

TEST_F(AsyncIoTest, CancelledDescriptorReusedByANewConnectionNeverSeesTheOldOperation)
{
    testnet::Pair old = testnet::Connected();
    char oldBuffer[8] = {};
    m_io.Submit(AsyncIo::Kind::Receive, old.near, oldBuffer, 8, 100);
    m_io.Submit(AsyncIo::Kind::Send, old.near, const_cast<char *>("x"), 1, 101);
    // Poll(0) does not wait; it lets the one-byte send finish while the receive stays pending.
    m_io.Poll(0); // the send goes; the receive is now watched

    const int number = old.near;
    m_io.CancelFd(number); // before the close, as a socket close does
    // CancelFd reports at once: the send already done (101, success) and the cancelled receive
    // (100, failed).
    auto done = Done();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].id, 101u);
    EXPECT_TRUE(done[0].success);
    EXPECT_EQ(done[1].id, 100u);
    EXPECT_FALSE(done[1].success);
    plat::net::CloseSocket(old.near);
    old.near = -1;

    // The lowest free number is taken again by the next connection.
    testnet::Pair fresh = testnet::Connected();
    const bool reused = fresh.near == number || fresh.far == number;
    // The reused number may land on either end of the new pair; the test uses that end and sends
    // from the other one.
    const int reusedFd = fresh.near == number ? fresh.near : fresh.far;
    const int peerFd = fresh.near == number ? fresh.far : fresh.near;
    ASSERT_TRUE(reused) << "the descriptor number was not reused; cannot check";
    ASSERT_EQ(plat::net::Send(peerFd, "NEWBYTES", 8), 8);
    for (int i = 0; i < 5; ++i)
        m_io.Poll(10);
    EXPECT_EQ(Done().size(), 2u); // nothing more for the cancelled operation
    // The old buffer is still all zero: nothing arrived for the cancelled receive.
    EXPECT_EQ(std::string(oldBuffer, 8), std::string(8, '\0'));

    char freshBuffer[8];
    // A new receive on the reused number does complete, with the new bytes.
    m_io.Submit(AsyncIo::Kind::Receive, reusedFd, freshBuffer, 8, 200);
    PollUntil(3);
    done = Done();
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[2].id, 200u);
    EXPECT_TRUE(done[2].success);
    EXPECT_EQ(std::string(freshBuffer, 8), "NEWBYTES");
    testnet::Close(old);
    testnet::Close(fresh);
}

TEST_F(AsyncIoTest, CancelFromAnotherThreadWhileTheIoThreadPolls)
{
    // The I/O thread runs as in the program; cancellations race with it.
    std::atomic<bool> stop{false};
    // Poll(20) returns regularly, so the loop sees the stop flag; the Interrupt below only
    // shortens the last wait.
    std::thread ioThread([&] {
        while (!stop.load())
            m_io.Poll(20);
    });
    for (int round = 0; round < 20; ++round) {
        testnet::Pair pair = testnet::Connected();
        char buffer[64];
        m_io.Submit(AsyncIo::Kind::Receive, pair.near, buffer, 64, round);
        // Only 7 of 64 bytes are sent, so the receive cannot complete by itself; each round's one
        // failed completion must come from the cancel, making 20 in all.
        plat::net::Send(pair.far, "partial", 7);
        m_io.CancelFd(pair.near);
        testnet::Close(pair);
    }
    stop.store(true);
    m_io.Interrupt();
    ioThread.join();
    const auto done = Done();
    ASSERT_EQ(done.size(), 20u);
    for (const auto &c : done)
        EXPECT_FALSE(c.success);
    EXPECT_EQ(m_io.PendingCount(), 0u);
}

TEST_F(AsyncIoTest, InterruptEndsAWaitingPoll)
{
    // Twice: an interrupt is used up by the poll it ends, and the next one
    // works as well. Each poll may end only after its interrupt was asked
    // for (it waits for ever otherwise), and completes nothing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> interrupted{false};
        std::thread waker([&] {
            // The flag is set before Interrupt is called, so a Poll returning with it still false
            // would have ended without being interrupted.
            interrupted.store(true);
            m_io.Interrupt();
        });
        // -1 waits with no time limit; only the interrupt can end it.
        m_io.Poll(-1);
        EXPECT_TRUE(interrupted.load());
        waker.join();
    }
    // An interrupt completes no operation.
    EXPECT_TRUE(Done().empty());
    EXPECT_EQ(m_io.PendingCount(), 0u);
}

} // namespace
