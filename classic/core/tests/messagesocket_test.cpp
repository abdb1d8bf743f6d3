#include "classic/core/messagesocket.h"
#include "classic/core/sockethandle.h"

#include "classic/core/tests/sockettestsupport.h"

#include "classic/platform/tick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace sockettest;

namespace {

std::string Unread(MemStream &stream)
{
    return std::string(reinterpret_cast<const char *>(stream.GetData()) + stream.GetReadPosition(),
                       stream.GetRemaining());
}

MemStream StreamOf(const std::string &bytes)
{
    MemStream stream;
    stream.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
    return stream;
}

// Records what a message socket reports and wakes the test's pump run.
class Recorder : public Weakable {
public:
    explicit Recorder(PumpEnv &env) : m_env(env) {}

    void Watch(MessageSocket *socket)
    {
        socket->Closed.Connect(this, &Recorder::OnClosed);
        socket->ConnectMessageReceived(this, &Recorder::OnMessage);
    }
    void OnMessage(MessageSocket *socket, MemStream &body)
    {
        messages.push_back(Unread(body));
        if (closeOnMessage)
            socket->Close();
        if (loopOnMessage)
            m_env.RunPass(); // a question asked here runs the pump's posted calls
        m_env.Notify();
    }
    void OnClosed(MessageSocket *)
    {
        ++closed;
        m_env.Notify();
    }
    void OnSent(uint32_t id, bool written)
    {
        sent.emplace_back(id, written);
        m_env.Notify();
    }

    std::vector<std::string> messages;
    std::vector<std::pair<uint32_t, bool>> sent;
    int closed = 0;
    bool closeOnMessage = false;
    bool loopOnMessage = false;

private:
    PumpEnv &m_env;
};

bool IsRegistered(MessageSocket *socket)
{
    return MessageSocket::GetRegistry().count(socket) != 0;
}

class MessageSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_env.reset(new PumpEnv);
        Open();
    }
    void TearDown() override
    {
        Finish();
        m_env.reset();
    }

    void Open()
    {
        m_pair = testnet::Connected();
        m_socket = new MessageSocket(new SocketHandle(m_pair.near));
        m_pair.near = -1;
        m_far = m_pair.far;
    }
    // Closes what is still open and checks that nothing is left behind.
    void Finish()
    {
        if (IsRegistered(m_socket) && m_socket->IsOpen())
            m_socket->Close();
        EXPECT_TRUE(m_env->PollUntil([this] { return !IsRegistered(m_socket); })) << "the socket was not deleted";
        EXPECT_EQ(m_env->manager->GetPendingOperationCount(), 0u);
        testnet::Close(m_pair);
    }
    MemStream Send(const std::string &bytes, Recorder &recorder)
    {
        MemStream stream = StreamOf(bytes);
        m_socket->GetSendQueue().Start(stream, &recorder, &Recorder::OnSent);
        return stream;
    }

    std::unique_ptr<PumpEnv> m_env;
    testnet::Pair m_pair;
    MessageSocket *m_socket = nullptr;
    int m_far = -1;
};

TEST_F(MessageSocketTest, FramesAreFoundHoweverTheBytesArrive)
{
    const std::string stream = Frame("one") + Frame(std::string("t\0o", 3)) + Frame(Pattern(300));
    const std::vector<std::string> expected = {"one", std::string("t\0o", 3), Pattern(300)};
    struct Case {
        const char *name;
        std::vector<size_t> cuts; // the stream is written in pieces ending here
    };
    const Case cases[] = {
        {"all frames in one write", {}},
        {"header split", {2, 5, 8}},
        {"header split at every byte", {1, 2, 3}},
        {"body split", {5, 6}},
        {"frame boundary inside a write", {9, 12}},
        {"one byte at a time", {}},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            Finish();
            Open();
        }
        first = false;
        Recorder recorder(*m_env);
        recorder.Watch(m_socket);
        std::vector<size_t> cuts = c.cuts;
        if (std::string(c.name) == "one byte at a time") {
            for (size_t i = 1; i < stream.size(); ++i)
                cuts.push_back(i);
        }
        cuts.push_back(stream.size());
        size_t from = 0;
        for (size_t cut : cuts) {
            WriteAll(m_far, stream.substr(from, cut - from));
            from = cut;
            m_env->RunPass();
        }
        ASSERT_TRUE(m_env->PumpUntil([&] { return recorder.messages.size() == 3; }));
        EXPECT_EQ(recorder.messages, expected);
        EXPECT_EQ(recorder.closed, 0);
        EXPECT_TRUE(m_socket->IsOpen());
    }
}

TEST_F(MessageSocketTest, LargeFramesArriveWhole)
{
    const size_t sizes[] = {100000, MessageSocket::kMaxFrameLength - 1};
    bool first = true;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        if (!first) {
            Finish();
            Open();
        }
        first = false;
        Recorder recorder(*m_env);
        recorder.Watch(m_socket);
        const std::string body = Pattern(size, static_cast<unsigned>(size));
        std::thread writer([&] { WriteAll(m_far, Frame(body) + Frame("next")); });
        const bool arrived = m_env->PumpUntil([&] { return recorder.messages.size() == 2; });
        writer.join();
        ASSERT_TRUE(arrived);
        EXPECT_TRUE(recorder.messages[0] == body) << "the body differs";
        EXPECT_EQ(recorder.messages[1], "next");
    }
}

TEST_F(MessageSocketTest, RefusedLengthsAndEndsMidFrameCloseWithoutDelivering)
{
    struct Case {
        const char *name;
        std::string bytes;
        bool peerCloses;
    };
    const Case cases[] = {
        {"length at the limit", U32(MessageSocket::kMaxFrameLength) + "abcd", false},
        {"negative length", U32(0x80000000u) + "abcd", false},
        {"largest length", U32(0xFFFFFFFFu), false},
        {"empty frame", U32(0) + Frame("after"), false},
        {"peer closes inside the header", "\x05\x00", true},
        {"peer closes inside the body", U32(1000) + "0123456789", true},
        {"peer closes between frames", "", true},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            Finish();
            Open();
        }
        first = false;
        Recorder recorder(*m_env);
        recorder.Watch(m_socket);
        WriteAll(m_far, Frame("before") + c.bytes);
        if (c.peerCloses)
            plat::net::Shutdown(m_far, plat::net::SD_SEND);
        ASSERT_TRUE(m_env->PumpUntil([&] { return recorder.closed == 1; }));
        EXPECT_EQ(recorder.messages, std::vector<std::string>{"before"});
        EXPECT_FALSE(m_socket->IsOpen());
        EXPECT_TRUE(AtEndOfStream(m_far));
        // A send after the close fails at once.
        Send("late", recorder);
        ASSERT_EQ(recorder.sent.size(), 1u);
        EXPECT_FALSE(recorder.sent[0].second);
        m_env->RunPass();
        EXPECT_FALSE(IsRegistered(m_socket));
        EXPECT_EQ(recorder.closed, 1);
    }
}

TEST_F(MessageSocketTest, MessagesBeforeTheFirstSubscriberAreHandedToItInOrder)
{
    Recorder recorder(*m_env);
    m_socket->Closed.Connect(&recorder, &Recorder::OnClosed);
    WriteAll(m_far, Frame("m1") + Frame("m2") + Frame("m3"));
    plat::net::Shutdown(m_far, plat::net::SD_SEND);
    // The end of the stream comes after the three messages.
    ASSERT_TRUE(m_env->PumpUntil([&] { return recorder.closed == 1; }));
    EXPECT_TRUE(recorder.messages.empty());

    m_socket->ConnectMessageReceived(&recorder, &Recorder::OnMessage);
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"m1", "m2", "m3"}));
    Recorder second(*m_env);
    m_socket->ConnectMessageReceived(&second, &Recorder::OnMessage);
    EXPECT_TRUE(second.messages.empty()) << "held messages are handed over once";
}

TEST_F(MessageSocketTest, ASubscriberMayCloseFromItsHandler)
{
    Recorder recorder(*m_env);
    recorder.closeOnMessage = true;
    recorder.Watch(m_socket);
    WriteAll(m_far, Frame("first") + Frame("second") + Frame("third"));
    ASSERT_TRUE(m_env->PumpUntil([&] { return recorder.closed == 1; }));
    EXPECT_TRUE(IsRegistered(m_socket)) << "deleted only at a later pass";
    m_env->RunPass();
    EXPECT_FALSE(IsRegistered(m_socket));
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"first"});
    EXPECT_EQ(recorder.closed, 1);
    EXPECT_TRUE(AtEndOfStream(m_far));
}

// A handler that closes the connection and then waits in a loop of its own
// (a question to the user) lets the posted delete run under the delivery:
// the socket touches nothing of itself once the handler returns.
TEST_F(MessageSocketTest, AHandlerMayCloseAndRunThePumpBeforeItReturns)
{
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held messages handed over" : "delivered as they arrive");
        if (held) {
            Finish();
            Open();
        }
        Recorder recorder(*m_env);
        recorder.closeOnMessage = true;
        recorder.loopOnMessage = true;
        WriteAll(m_far, Frame("first") + Frame("second"));
        if (held)
            ASSERT_TRUE(m_env->PollUntil([&] { return m_socket->GetHeldBytes() == 11; }));
        recorder.Watch(m_socket);
        ASSERT_TRUE(m_env->PollUntil([&] { return !IsRegistered(m_socket); }));
        EXPECT_EQ(recorder.messages, std::vector<std::string>{"first"});
        EXPECT_EQ(recorder.closed, 1);
    }
}

TEST_F(MessageSocketTest, SendsLeaveAsFramesInOrderAndCompleteOnce)
{
    Recorder recorder(*m_env);
    recorder.Watch(m_socket);
    Send("alpha", recorder);
    MemStream partlyRead = StreamOf("0123456789");
    char skipped[4];
    ASSERT_TRUE(partlyRead.Read(skipped, 4));
    m_socket->GetSendQueue().Start(partlyRead, &recorder, &Recorder::OnSent);
    Send(Pattern(200000), recorder);
    m_socket->GetSendQueue().Start(StreamOf("no completion"));

    std::string frames;
    std::thread reader([&] {
        for (int i = 0; i < 4; ++i)
            frames += Frame(ReadFrame(m_far));
    });
    const bool done = m_env->PumpUntil([&] { return recorder.sent.size() == 3; });
    reader.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(frames == Frame("alpha") + Frame("0123456789") + Frame(Pattern(200000)) + Frame("no completion"));
    EXPECT_EQ(recorder.sent, (std::vector<std::pair<uint32_t, bool>>{{1, true}, {2, true}, {3, true}}));
    EXPECT_TRUE(m_env->PollUntil([&] { return m_socket->GetSendQueue().GetPendingCount() == 0; }));
    EXPECT_EQ(recorder.closed, 0);
}

// Counts the overlapped receives the socket layer is asked for.
class ReceiveCounter : public Weakable {
public:
    void OnStarted(uint32_t, unsigned int, void *, int) { ++count; }
    int count = 0;
};

// Frames already complete when one arrives are taken straight after it, not
// with two overlapped receives each: a peer that sends many small frames is
// read as fast as it sends them.
TEST_F(MessageSocketTest, FramesAlreadyWaitingAreTakenWithoutAReceiveEach)
{
    Recorder recorder(*m_env);
    recorder.Watch(m_socket);
    ReceiveCounter receives;
    m_env->manager->GetReceiveQueue().Started().Connect(&receives, &ReceiveCounter::OnStarted);
    std::vector<std::string> expected;
    std::string frames;
    for (int i = 0; i < 100; ++i) {
        expected.push_back("frame " + std::to_string(i));
        frames += Frame(expected.back());
    }
    WriteAll(m_far, frames);
    ASSERT_TRUE(m_env->PumpUntil([&] { return recorder.messages.size() == expected.size(); }));
    EXPECT_EQ(recorder.messages, expected);
    // Two for each frame would be 200; a run of frames taken straight from
    // the buffer now and then goes back to the overlapped receive.
    EXPECT_LE(receives.count, 20);
    EXPECT_EQ(recorder.closed, 0);
}

// Records each message and a call that its handling posts.
class Interleaving : public Weakable {
public:
    explicit Interleaving(PumpEnv &env) : m_env(env) {}
    void OnMessage(MessageSocket *, MemStream &body)
    {
        const std::string text = Unread(body);
        events.push_back("message " + text);
        GetApplicationPump()->Post(new member_call1<Interleaving, std::string>(this, &Interleaving::OnPosted, text));
    }
    void OnPosted(std::string text)
    {
        events.push_back("posted " + text);
        m_env.Notify();
    }
    std::vector<std::string> events;

private:
    PumpEnv &m_env;
};

// However fast frames come, what the handling of one message posts runs
// before the next message is handled.
TEST_F(MessageSocketTest, WhatAMessagePostsRunsBeforeTheNextMessage)
{
    Interleaving recorder(*m_env);
    m_socket->ConnectMessageReceived(&recorder, &Interleaving::OnMessage);
    WriteAll(m_far, Frame("a") + Frame("b") + Frame("c"));
    ASSERT_TRUE(m_env->PumpUntil([&] { return recorder.events.size() == 6; }));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"message a", "posted a", "message b", "posted b", "message c", "posted c"}));
}

// Frames queued while a batch is on its way leave together as the next
// batch: many small frames cost a few sends, and arrive in order, byte for
// byte.
TEST_F(MessageSocketTest, QueuedFramesLeaveInBatchesInOrder)
{
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        const std::string body = "frame " + std::to_string(i);
        m_socket->QueueFrame(StreamOf(body));
        expected += Frame(body);
    }
    EXPECT_EQ(m_socket->GetUnsentFrames(), 1u) << "one batch on its way, the rest waiting as one";
    EXPECT_EQ(m_socket->GetUnsentBytes(), expected.size());
    std::string frames;
    std::thread reader([&] {
        for (int i = 0; i < 1000; ++i)
            frames += Frame(ReadFrame(m_far));
    });
    const bool done = m_env->PollUntil([&] { return m_socket->GetUnsentBytes() == 0; });
    reader.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(frames == expected);
    EXPECT_TRUE(m_socket->IsOpen());
}

// A flush between frames hands what waits to the system at once, while
// the completions of the earlier batches have not run: what the system took
// is sent from then on, and is not counted off a second time when those
// completions run. The frames still arrive in order, byte for byte.
TEST_F(MessageSocketTest, AFlushCountsWhatTheSystemTookAndHandsOverWhatWaits)
{
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        const std::string body = "frame " + std::to_string(i);
        m_socket->QueueFrame(StreamOf(body));
        expected += Frame(body);
        if (i % 10 == 9) {
            m_socket->FlushSends();
            EXPECT_EQ(m_socket->GetUnsentBytes(), 0u) << i;
            EXPECT_EQ(m_socket->GetUnsentFrames(), 0u) << i;
        }
    }
    std::string frames;
    for (int i = 0; i < 100; ++i)
        frames += Frame(ReadFrame(m_far));
    EXPECT_TRUE(frames == expected);
    // The completions of every batch handed over run before that of a
    // send behind them.
    Recorder recorder(*m_env);
    Send("behind", recorder);
    ASSERT_TRUE(m_env->PumpUntil([&] { return recorder.sent.size() == 1; }));
    EXPECT_TRUE(recorder.sent[0].second);
    EXPECT_EQ(ReadFrame(m_far), "behind");
    EXPECT_EQ(m_socket->GetUnsentBytes(), 0u);
    EXPECT_EQ(m_socket->GetUnsentFrames(), 0u);
    // Batching goes on as before.
    m_socket->QueueFrame(StreamOf("one"));
    m_socket->QueueFrame(StreamOf("two"));
    EXPECT_EQ(m_socket->GetUnsentFrames(), 1u);
    EXPECT_EQ(ReadFrame(m_far), "one");
    ASSERT_TRUE(m_env->PollUntil([&] { return m_socket->GetUnsentBytes() == 0; }));
    EXPECT_EQ(ReadFrame(m_far), "two");
    EXPECT_TRUE(m_socket->IsOpen());
}

TEST_F(MessageSocketTest, CloseLetsFramesAlreadySentGoOutFirst)
{
    Recorder recorder(*m_env);
    recorder.Watch(m_socket);
    Send("one", recorder);
    Send(Pattern(50000), recorder);
    m_socket->Close();
    EXPECT_EQ(recorder.closed, 1) << "Closed fires at once";
    m_socket->Close(); // a second close does nothing
    EXPECT_EQ(recorder.closed, 1);
    EXPECT_FALSE(m_socket->IsOpen());
    Send("after close", recorder);
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(recorder.sent[0], std::make_pair(3u, false));

    ASSERT_TRUE(m_env->PumpUntil([&] { return recorder.sent.size() == 3; }));
    EXPECT_EQ(ReadFrame(m_far), "one");
    EXPECT_TRUE(ReadFrame(m_far) == Pattern(50000));
    EXPECT_TRUE(AtEndOfStream(m_far));
    EXPECT_TRUE(recorder.sent[1].second);
    EXPECT_TRUE(recorder.sent[2].second);
}

TEST_F(MessageSocketTest, ClosingNeverTouchesANewConnectionThatReusesTheNumber)
{
    Recorder recorder(*m_env);
    recorder.Watch(m_socket);
    const int number = m_socket->GetSocketHandle()->GetSocket();
    // The socket is closed under the message socket (as after a failed
    // receive); its number goes to the next connection made.
    m_socket->GetSocketHandle()->CloseSocket();
    testnet::Pair second = testnet::Connected();
    ASSERT_EQ(second.near, number) << "the system did not reuse the descriptor";

    // The pending receive failed when its socket closed: the message
    // socket closes, and must leave the new connection alone.
    ASSERT_TRUE(m_env->PumpUntil([&] { return recorder.closed == 1; }));
    uint32_t address = 0;
    uint16_t port = 0;
    EXPECT_FALSE(m_socket->GetPeerAddress(address, port));
    Send("never", recorder);
    EXPECT_EQ(recorder.sent, (std::vector<std::pair<uint32_t, bool>>{{1, false}}));
    m_env->RunPass();
    EXPECT_FALSE(IsRegistered(m_socket));

    WriteAll(second.far, "ping");
    EXPECT_EQ(ReadBytes(second.near, 4), "ping");
    WriteAll(second.near, "pong");
    EXPECT_EQ(ReadBytes(second.far, 4), "pong");
    pollfd pfd{second.far, POLLIN, 0};
    EXPECT_EQ(poll(&pfd, 1, 0), 0) << "nothing else reached the new connection";
    testnet::Close(second);
}

TEST_F(MessageSocketTest, PeerAddressIsKnownWhileOpen)
{
    uint32_t address = 0;
    uint16_t port = 0;
    ASSERT_TRUE(m_socket->GetPeerAddress(address, port));
    EXPECT_EQ(address, 2130706433u);
    uint32_t farAddress = 0;
    uint16_t farPort = 0;
    ASSERT_TRUE(plat::net::GetSocketName(m_far, farAddress, farPort));
    EXPECT_EQ(port, farPort);
    m_socket->Close();
    EXPECT_FALSE(m_socket->GetPeerAddress(address, port));
}

// The end of the program: the pump has stopped, so no completion, linger
// time or posted deletion comes any more. Whatever a socket was doing,
// DestroyAll frees it at once, a frame already handed over still goes out
// while the peer takes it (DestroyAll returns as soon as it is out, not when
// the linger time is up), every send completes once, and no overlapped
// operation is left behind (LeakSanitizer checks the memory). Where the
// frame goes out, the linger time is only a fail-safe: how long an 8 MiB
// frame takes to reach a reader depends on the machine's load and the
// sanitizer, not on the program.
TEST_F(MessageSocketTest, DestroyAllFreesEverySocketWhateverItsSendsAreDoing)
{
    constexpr uint32_t kFailSafeLingerMs = 30000;
    struct Case {
        const char *name;
        size_t frameSize; // 0: nothing sent
        bool closeFirst;
        uint32_t lingerMs;
        bool arrives; // the far end receives the frame whole
    };
    const Case cases[] = {
        {"open and idle", 0, false, MessageSocket::kQuitLingerMs, false},
        {"open with a send on its way", 100, false, kFailSafeLingerMs, true},
        // A quit right after a send: the frame is on its way, its completion
        // not yet delivered; a large one is still being written when the
        // quit comes.
        {"closed right after a send", 8 * 1024 * 1024, true, kFailSafeLingerMs, true},
        // More than the connection can buffer while the peer reads nothing:
        // given up at once without a linger time.
        {"closed with a send the peer never takes", 24 * 1024 * 1024, true, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder(*m_env);
        recorder.Watch(m_socket);
        const std::string frame = Pattern(c.frameSize);
        if (c.frameSize > 0)
            Send(frame, recorder);
        if (c.closeFirst)
            m_socket->Close();
        // Every socket goes, not only the one under test.
        testnet::Pair second = testnet::Connected();
        Recorder secondRecorder(*m_env);
        secondRecorder.Watch(new MessageSocket(new SocketHandle(second.near)));
        second.near = -1;

        // The peer reads while the program ends.
        std::string arrived;
        bool ended = false;
        std::thread reader;
        if (c.arrives)
            reader = std::thread([&] {
                arrived = ReadFrame(m_far);
                ended = AtEndOfStream(m_far);
            });

        const auto destroying = std::chrono::steady_clock::now();
        MessageSocket::DestroyAll(c.lingerMs);
        const long long destroyedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - destroying)
                .count();
        EXPECT_TRUE(MessageSocket::GetRegistry().empty());
        EXPECT_EQ(recorder.closed, 1) << "Closed fires once, also for a socket closed before";
        EXPECT_EQ(secondRecorder.closed, 1);
        EXPECT_EQ(recorder.sent.size(), c.frameSize > 0 ? 1u : 0u) << "every send completes once";
        EXPECT_EQ(m_env->manager->GetPendingOperationCount(), 0u);
        EXPECT_TRUE(AtEndOfStream(second.far));
        if (c.arrives) {
            reader.join();
            EXPECT_TRUE(arrived == frame) << arrived.size() << " bytes arrived";
            EXPECT_TRUE(ended);
            EXPECT_LT(destroyedMs, static_cast<long long>(c.lingerMs))
                << "DestroyAll waited out the linger time, not for the frame";
        }

        // What the cancelled operations posted finds nobody to call.
        m_env->RunPass();
        EXPECT_EQ(recorder.sent.size(), c.frameSize > 0 ? 1u : 0u);
        testnet::Close(second);
        testnet::Close(m_pair);
        Open();
    }
}

// Tests that move the tick clock: the clock outlives the pump.
class MessageSocketClockTest : public MessageSocketTest {
protected:
    MessageSocketClockTest() { m_installed.reset(new plat::ScopedTickClock(&m_clock)); }

    plat::FakeTickClock m_clock{1000};
    std::unique_ptr<plat::ScopedTickClock> m_installed;
};

TEST_F(MessageSocketClockTest, TrafficKeepsAnInactiveConnectionOpen)
{
    Recorder recorder(*m_env);
    recorder.Watch(m_socket);
    m_socket->SetInactivityTimeout(2); // checked every second

    m_clock.Set(2500);
    WriteAll(m_far, Frame("traffic"));
    ASSERT_TRUE(m_env->PumpUntil([&] { return recorder.messages.size() == 1; }));
    m_clock.Set(4000); // 3 s after construction, 1.5 s after the message
    m_env->RunPass();
    m_env->RunPass();
    EXPECT_EQ(recorder.closed, 0);

    m_clock.Set(6000); // 3.5 s idle
    m_env->RunPass();
    m_env->RunPass();
    EXPECT_EQ(recorder.closed, 1);
    EXPECT_TRUE(AtEndOfStream(m_far));
}

TEST_F(MessageSocketClockTest, AStuckSendIsGivenUpAfterTheLingerTimeAndStillCompletes)
{
    Recorder recorder(*m_env);
    recorder.Watch(m_socket);
    // More than the connection can buffer while the peer reads nothing.
    Send(Pattern(24 * 1024 * 1024), recorder);
    m_socket->Close();
    EXPECT_EQ(recorder.closed, 1);
    m_env->RunPass();
    EXPECT_TRUE(recorder.sent.empty()) << "the frame is still being sent";
    EXPECT_TRUE(IsRegistered(m_socket));

    m_clock.Advance(MessageSocket::kCloseLingerMs + 1);
    ASSERT_TRUE(m_env->PumpUntil([&] { return recorder.sent.size() == 1; }));
    EXPECT_FALSE(recorder.sent[0].second);
    m_env->RunPass();
    EXPECT_FALSE(IsRegistered(m_socket));
    EXPECT_EQ(recorder.closed, 1);
}

// A peer may make us keep only so much: the messages it sends while nobody
// takes them (a distributed child's, say), and what we send it that it
// does not take.
TEST_F(MessageSocketClockTest, APeerCannotMakeUsHoldOrQueueWithoutLimit)
{
    {
        SCOPED_TRACE("held");
        Recorder recorder(*m_env);
        m_socket->Closed.Connect(&recorder, &Recorder::OnClosed);
        const std::string body = Pattern(MessageSocket::kMaxFrameLength - 1);
        std::thread writer([&] { WriteAll(m_far, Frame(body) + Frame(body)); });
        const bool closed = m_env->PumpUntil([&] { return recorder.closed == 1; });
        writer.join();
        ASSERT_TRUE(closed) << "held " << m_socket->GetHeldBytes();
        EXPECT_EQ(m_socket->GetHeldBytes(), 0u);
        m_socket->ConnectMessageReceived(&recorder, &Recorder::OnMessage);
        EXPECT_TRUE(recorder.messages.empty()) << "what was held went with the connection";
    }
    Finish();
    Open();
    {
        SCOPED_TRACE("unsent");
        Recorder recorder(*m_env);
        recorder.Watch(m_socket);
        const std::string body = Pattern(7 * 1024 * 1024);
        int sends = 0;
        while (recorder.closed == 0 && sends < 10) {
            Send(body, recorder);
            ++sends;
            EXPECT_LE(m_socket->GetUnsentBytes(), MessageSocket::kDefaultMaxUnsentBytes);
        }
        EXPECT_EQ(recorder.closed, 1) << "the peer reads nothing, yet everything was queued";
        EXPECT_EQ(sends, 5);
        ASSERT_FALSE(recorder.sent.empty());
        EXPECT_EQ(recorder.sent.back(), std::make_pair(uint32_t(sends), false));
        m_clock.Advance(MessageSocket::kCloseLingerMs + 1);
        ASSERT_TRUE(m_env->PumpUntil([&] { return recorder.sent.size() == size_t(sends); }));
    }
}

// The end of the program: its pump has stopped and only runs the calls
// posted to it, so no linger time passes. A socket with a frame stuck in
// sending, open or already lingering after a close, must still go with the
// next posted calls.
TEST_F(MessageSocketTest, CloseNowGivesUpAStuckSendAndGoesWithTheNextPostedCalls)
{
    for (const bool lingering : {false, true}) {
        SCOPED_TRACE(lingering ? "already lingering" : "open");
        if (lingering) {
            Finish();
            Open();
        }
        Recorder recorder(*m_env);
        recorder.Watch(m_socket);
        // More than the connection can buffer while the peer reads nothing.
        Send(Pattern(24 * 1024 * 1024), recorder);
        if (lingering) {
            m_socket->Close();
            m_env->RunPass();
            ASSERT_TRUE(IsRegistered(m_socket)) << "the frame is still being sent";
        }

        m_socket->CloseNow();
        EXPECT_EQ(recorder.closed, 1);
        m_env->RunPass();
        EXPECT_FALSE(IsRegistered(m_socket));
        EXPECT_EQ(recorder.sent, (std::vector<std::pair<uint32_t, bool>>{{1, false}}));
        EXPECT_EQ(recorder.closed, 1);
    }
}

} // namespace
