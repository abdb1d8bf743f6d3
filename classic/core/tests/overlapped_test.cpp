/*
 * Exercises an overlapped socket manager whose receive and send queues report results through a
 * thread pump. ReceiveRequester starts requests on the manager's queues and records every
 * completion in a shared Outcome list, stopping the pump once a wanted count is reached. Guard is
 * a scheduled timer target that also stops the pump, so a run that never gets its results still
 * ends. The fixture installs its pump as the application pump before creating and initializing the
 * manager, and removes the pump only after destroying the manager. Each test then starts requests,
 * runs the pump through RunUntil, and checks ids, success flags, buffers and bytes.
 */
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/sockethandle.h"
#include "classic/core/threadpump.h"

#include "classic/platform/tests/loopback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// One recorded completion. bytes is a copy of the buffer's contents taken inside the callback,
// while buffer is kept only to compare pointers, never to read through.
struct Outcome {
    uint32_t id;
    bool success;
    void *buffer;
    int32_t length;
    std::string bytes;
};

// Requests overlapped operations and stops the pump once it has the number
// of results it waits for.
class ReceiveRequester : public Weakable {
public:
    ReceiveRequester(ThreadPump &pump, std::vector<Outcome> &outcomes) : m_pump(pump), m_outcomes(outcomes) {}

    // The buffer is zeroed so a test can tell which bytes a receive never wrote, e.g. the eight
    // NULs expected in the handle-closing test. The returned value is the queue's request id,
    // which tests match against Outcome::id.
    uint32_t Receive(OverlappedSocketManager &manager, int sock, int length, void **buffer = nullptr)
    {
        void *b = OverlappedSocketManager::AllocateBuffer(static_cast<size_t>(length));
        std::memset(b, 0, static_cast<size_t>(length));
        if (buffer)
            *buffer = b;
        return manager.GetReceiveQueue().Start(static_cast<unsigned>(sock), b, length, this, &ReceiveRequester::OnDone);
    }
    // Sends go through the same OnDone callback as receives, so send and receive results land in
    // one list in completion order.
    uint32_t Send(OverlappedSocketManager &manager, int sock, const std::string &bytes)
    {
        void *b = OverlappedSocketManager::AllocateBuffer(bytes.size());
        std::memcpy(b, bytes.data(), bytes.size());
        return manager.GetSendQueue().Start(static_cast<unsigned>(sock), b, static_cast<int>(bytes.size()), this,
                                            &ReceiveRequester::OnDone);
    }
    void OnDone(uint32_t id, OverlappedResult *result)
    {
        // The buffer is freed after this returns: copy what is needed.
        m_outcomes.push_back({id, result->success, result->buffer, result->length,
                              std::string(static_cast<char *>(result->buffer), static_cast<size_t>(result->length))});
        // Uses >= so any result at or past the target requests a stop, not just the one that
        // reaches it exactly.
        if (m_outcomes.size() >= m_wanted)
            m_pump.RequestStop();
    }
    void Want(size_t count) { m_wanted = count; }

private:
    ThreadPump &m_pump;
    std::vector<Outcome> &m_outcomes;
    // Defaults to 1 so a pump run without RunUntil, as in the uninitialized-manager test, stops at
    // the first result.
    size_t m_wanted = 1;
};

// Timer target whose expired flag tells a caller that the run ended by timeout rather than by
// results.
class Guard : public Weakable {
public:
    explicit Guard(ThreadPump &pump) : m_pump(pump) {}
    void Expire()
    {
        expired = true;
        m_pump.RequestStop();
    }
    bool expired = false;

private:
    ThreadPump &m_pump;
};

class OverlappedTest : public ::testing::Test {
protected:
    // The pump is installed before the manager exists, and TearDown destroys the manager before
    // clearing the pump.
    void SetUp() override
    {
        SetApplicationPump(&m_pump);
        m_manager.reset(new OverlappedSocketManager);
        ASSERT_TRUE(m_manager->Initialize());
        EXPECT_EQ(m_manager->GetStateText(), "Overlapped socket manager is active.");
    }
    void TearDown() override
    {
        m_manager.reset();
        SetApplicationPump(nullptr);
    }

    // Runs the application pump until the requester has `count` results;
    // the guard only ends a run that would otherwise never end.
    void RunUntil(ReceiveRequester &requester, size_t count)
    {
        // Returns early because running the pump with every result already recorded would leave
        // only the guard to stop it.
        if (m_outcomes.size() >= count)
            return;
        requester.Want(count);
        Guard guard(m_pump);
        m_pump.Schedule(new member_call0<Guard>(&guard, &Guard::Expire), 20000, false);
        m_pump.Run(false);
        // If the guard stopped the run, fewer than count results arrived and this assertion fails
        // the test.
        ASSERT_FALSE(guard.expired) << "results did not arrive";
    }

    ThreadPump m_pump;
    std::unique_ptr<OverlappedSocketManager> m_manager;
    std::vector<Outcome> m_outcomes;
};

TEST_F(OverlappedTest, LargeReceiveArrivingInPiecesCompletesOnceWithAllBytes)
{
    testnet::Pair pair = testnet::Connected();
    // Each byte depends on its position, so misplaced or repeated chunks show up. For example i =
    // 1 gives 10, and i = 37 gives 262, truncated to 6.
    std::string sent(100000, '\0');
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i * 7 + 3);
    ReceiveRequester requester(m_pump, m_outcomes);
    void *buffer = nullptr;
    // One receive asks for all 100000 bytes, while the writer delivers them as ten 10000-byte
    // sends. The test expects a single completion, not one completion per piece.
    const uint32_t id = requester.Receive(*m_manager, pair.near, 100000, &buffer);

    // The writer runs on its own thread so pieces arrive while the pump runs. The yield gives the
    // receive side a chance to see partial data between sends.
    std::thread writer([&] {
        for (size_t at = 0; at < sent.size(); at += 10000) {
            ASSERT_EQ(plat::net::Send(pair.far, sent.data() + at, 10000), 10000);
            std::this_thread::yield();
        }
    });
    RunUntil(requester, 1);
    // Joined only after the run, because the writer and the pump must overlap for the data to
    // arrive in pieces.
    writer.join();

    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_EQ(m_outcomes[0].id, id);
    EXPECT_TRUE(m_outcomes[0].success);
    EXPECT_EQ(m_outcomes[0].buffer, buffer);
    EXPECT_EQ(m_outcomes[0].length, 100000);
    EXPECT_TRUE(m_outcomes[0].bytes == sent);
    testnet::Close(pair);
}

TEST_F(OverlappedTest, RequestIdsWrapFromTheLargestValueToOne)
{
    testnet::Pair pair = testnet::Connected();
    ReceiveRequester requester(m_pump, m_outcomes);
    // Both queues start at the largest id. The expectations show the next id after it is 1, so 0
    // is skipped.
    m_manager->GetSendQueue().SetNextId(0xFFFFFFFFu);
    m_manager->GetReceiveQueue().SetNextId(0xFFFFFFFFu);
    const uint32_t sendIds[] = {requester.Send(*m_manager, pair.near, "first"),
                                requester.Send(*m_manager, pair.near, "second")};
    EXPECT_EQ(sendIds[0], 0xFFFFFFFFu);
    EXPECT_EQ(sendIds[1], 1u);
    // Waits for both send completions before reading the far end.
    RunUntil(requester, 2);

    char got[11] = {};
    size_t total = 0;
    // Loops because a single Recv may return fewer bytes than asked. The target is 5 + 6 = 11
    // bytes, for "first" and "second".
    while (total < 11) {
        const int n = plat::net::Recv(pair.far, got + total, 11 - total);
        ASSERT_GT(n, 0);
        total += static_cast<size_t>(n);
    }
    EXPECT_EQ(std::string(got, 11), "firstsecond");

    // Two 3-byte receives on the same socket are expected to be filled in the order they were
    // started: "abc" first, then "def".
    const uint32_t receiveIds[] = {requester.Receive(*m_manager, pair.near, 3),
                                   requester.Receive(*m_manager, pair.near, 3)};
    EXPECT_EQ(receiveIds[0], 0xFFFFFFFFu);
    EXPECT_EQ(receiveIds[1], 1u);
    ASSERT_EQ(plat::net::Send(pair.far, "abcdef", 6), 6);
    // Waits for 4 results because the list still holds the two send results.
    RunUntil(requester, 4);

    ASSERT_EQ(m_outcomes.size(), 4u);
    const uint32_t ids[] = {0xFFFFFFFFu, 1u, 0xFFFFFFFFu, 1u};
    const char *bytes[] = {"first", "second", "abc", "def"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m_outcomes[i].id, ids[i]) << i;
        EXPECT_TRUE(m_outcomes[i].success) << i;
        EXPECT_EQ(m_outcomes[i].bytes, bytes[i]) << i;
    }
    testnet::Close(pair);
}

TEST_F(OverlappedTest, PeerClosingDuringAReceiveFailsItWithTheSuppliedBuffer)
{
    testnet::Pair pair = testnet::Connected();
    ReceiveRequester requester(m_pump, m_outcomes);
    void *buffer = nullptr;
    // Asks for 4 bytes while the peer sends only 2 and then closes. The failed result still
    // carries the caller's buffer and the requested length, with the 2 received bytes at its
    // start.
    requester.Receive(*m_manager, pair.near, 4, &buffer);
    ASSERT_EQ(plat::net::Send(pair.far, "ab", 2), 2);
    plat::net::CloseSocket(pair.far);
    // Set to -1 because that socket is already closed here.
    pair.far = -1;
    RunUntil(requester, 1);
    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_FALSE(m_outcomes[0].success);
    EXPECT_EQ(m_outcomes[0].buffer, buffer);
    EXPECT_EQ(m_outcomes[0].length, 4);
    EXPECT_EQ(m_outcomes[0].bytes.substr(0, 2), "ab");
    testnet::Close(pair);
}

TEST_F(OverlappedTest, ZeroLengthRequestFails)
{
    testnet::Pair pair = testnet::Connected();
    ReceiveRequester requester(m_pump, m_outcomes);
    // A zero-length receive is expected to complete as a failure rather than stay pending.
    requester.Receive(*m_manager, pair.near, 0);
    RunUntil(requester, 1);
    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_FALSE(m_outcomes[0].success);
    testnet::Close(pair);
}

TEST_F(OverlappedTest, DestroyedRequesterIsNotCalledAndItsBufferIsStillFreed)
{
    testnet::Pair pair = testnet::Connected();
    auto *gone = new ReceiveRequester(m_pump, m_outcomes);
    // This receive stays pending after its requester is deleted. It still consumes the first 4
    // bytes, "1234", without a callback, which is why the live requester gets "5678".
    gone->Receive(*m_manager, pair.near, 4);
    delete gone;
    ReceiveRequester requester(m_pump, m_outcomes);
    const uint32_t second = requester.Receive(*m_manager, pair.near, 4);
    ASSERT_EQ(plat::net::Send(pair.far, "12345678", 8), 8);
    RunUntil(requester, 1);
    ASSERT_EQ(m_outcomes.size(), 1u); // only the live requester was called
    EXPECT_EQ(m_outcomes[0].id, second);
    EXPECT_EQ(m_outcomes[0].bytes, "5678"); // the first receive took its bytes
    testnet::Close(pair);
}

TEST_F(OverlappedTest, ClosingAHandleFailsItsOperationsBeforeTheNumberIsReused)
{
    // Runs the same scenario twice: once deleting the SocketHandle, and once calling CloseSocket
    // on it.
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "handle destroyed" : "handle closed");
        m_outcomes.clear();
        testnet::Pair old = testnet::Connected();
        auto *handle = new SocketHandle(old.near);
        // The number is saved because the handle may be deleted before it is needed again.
        const int number = handle->GetSocket();
        ReceiveRequester requester(m_pump, m_outcomes);
        const uint32_t oldId = requester.Receive(*m_manager, number, 8);
        if (destroy) {
            delete handle;
            handle = nullptr;
        } else {
            handle->CloseSocket();
            EXPECT_FALSE(handle->IsOwned());
        }
        // Marked -1 because closing or deleting the handle has already closed this socket.
        old.near = -1;

        // A new connection gets the freed number and sends at once.
        testnet::Pair fresh = testnet::Connected();
        // Depends on the platform handing the freed number to the next socket. If that does not
        // happen, the check cannot be made and the test stops here.
        ASSERT_TRUE(fresh.near == number || fresh.far == number) << "number not reused; cannot check";
        const int reused = number;
        const int peer = fresh.near == number ? fresh.far : fresh.near;
        // Data is sent before the new receive starts. The old receive, if it were still attached
        // to the number, could take these bytes, but it is expected to fail with its zeroed buffer
        // untouched.
        ASSERT_EQ(plat::net::Send(peer, "NEWBYTES", 8), 8);
        const uint32_t newId = requester.Receive(*m_manager, reused, 8);
        RunUntil(requester, 2);

        ASSERT_EQ(m_outcomes.size(), 2u);
        EXPECT_EQ(m_outcomes[0].id, oldId);
        EXPECT_FALSE(m_outcomes[0].success);
        EXPECT_EQ(m_outcomes[0].bytes, std::string(8, '\0')); // nothing of the new connection
        EXPECT_EQ(m_outcomes[1].id, newId);
        EXPECT_TRUE(m_outcomes[1].success);
        EXPECT_EQ(m_outcomes[1].bytes, "NEWBYTES");
        // In the destroy pass handle is nullptr here, so this delete does nothing.
        delete handle;
        testnet::Close(old);
        testnet::Close(fresh);
    }
}

TEST_F(OverlappedTest, ManagerDestroyedWithOperationsPendingCallsNobody)
{
    testnet::Pair pair = testnet::Connected();
    ReceiveRequester requester(m_pump, m_outcomes);
    requester.Receive(*m_manager, pair.near, 16);
    requester.Send(*m_manager, pair.near, std::string(16, 'x'));
    // The pending receive and send are dropped together with the manager, and the requester must
    // never hear of them.
    m_manager.reset(); // buffers of what is pending are freed (leak check)
    Guard guard(m_pump);
    // A delay of 0 lets the pump process whatever was already posted, then stop.
    m_pump.Schedule(new member_call0<Guard>(&guard, &Guard::Expire), 0, false);
    m_pump.Run(false); // results already posted find the manager gone
    EXPECT_TRUE(m_outcomes.empty());
    testnet::Close(pair);
}

// Without Initialize the manager is inactive, yet GetInstance returns it while it lives and
// nullptr once it is gone. Its requests fail, and that failure's callback, with the default wanted
// count of 1, is what ends pump.Run.
TEST(OverlappedManager, UninitializedManagerIsInactiveAndFailsRequests)
{
    ThreadPump pump;
    SetApplicationPump(&pump);
    {
        OverlappedSocketManager manager;
        EXPECT_FALSE(manager.IsActive());
        EXPECT_EQ(manager.GetStateText(), "Overlapped socket manager is inactive.");
        EXPECT_EQ(OverlappedSocketManager::GetInstance(), &manager);
        std::vector<Outcome> outcomes;
        ReceiveRequester requester(pump, outcomes);
        testnet::Pair pair = testnet::Connected();
        requester.Receive(manager, pair.near, 4);
        pump.Run(false);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_FALSE(outcomes[0].success);
        testnet::Close(pair);
    }
    EXPECT_EQ(OverlappedSocketManager::GetInstance(), nullptr);
    SetApplicationPump(nullptr);
}

} // namespace
