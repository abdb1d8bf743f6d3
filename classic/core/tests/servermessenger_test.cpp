/*
 * Tests ServerMessenger over real connected socket pairs: Send writes a length-prefixed frame
 * holding a 4-byte code and then the payload, and received frames go to the MessageReceived
 * connections keyed by their code. Messages that arrive before SetSocket are held and handed out
 * when the socket is set. Only the close of the current socket stops sending. The fixture owns
 * every pair and MessageSocket; its destructor closes the sockets still registered and waits until
 * they leave the registry before it closes the pairs.
 */
#include "classic/core/messagesocket.h"
#include "classic/core/servermessenger.h"
#include "classic/core/sockethandle.h"

#include "classic/core/tests/sockettestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace sockettest;

namespace {

// The bytes from the read position to the end, which shows what a subscriber left unread.
std::string Unread(MemStream &stream)
{
    return std::string(reinterpret_cast<const char *>(stream.GetData()) + stream.GetReadPosition(),
                       stream.GetRemaining());
}

// A whole frame as the server would send it: the code's four bytes come first in the framed body.
std::string Message(uint32_t code, const std::string &payload)
{
    return Frame(U32(code) + payload);
}

// A length-prefixed string, the layout that body >> text reads in the shared-stream test.
std::string EncodedString(const std::string &text)
{
    return U32(static_cast<uint32_t>(text.size())) + text;
}

// A component subscribed to server codes; it records what each call left
// unread, and may read a string first.
class Component : public Weakable {
public:
    explicit Component(PumpEnv &env, bool readsString = false) : m_env(env), m_readsString(readsString) {}
    // Reads a string first when asked, then records the rest, and calls Notify so that PumpUntil
    // tests its condition again.
    void OnMessage(MemStream &body)
    {
        if (m_readsString) {
            std::string text;
            body >> text;
            strings.push_back(text);
        }
        calls.push_back(Unread(body));
        m_env.Notify();
    }
    std::vector<std::string> calls;
    std::vector<std::string> strings;

private:
    PumpEnv &m_env;
    bool m_readsString;
};

class ClosedRecorder : public Weakable {
public:
    explicit ClosedRecorder(PumpEnv &env) : m_env(env) {}
    void OnClosed(MessageSocket *socket)
    {
        closed.push_back(socket);
        m_env.Notify();
    }
    std::vector<MessageSocket *> closed;

private:
    PumpEnv &m_env;
};

class ServerMessengerTest : public ::testing::Test {
protected:
    ~ServerMessengerTest() override
    {
        // The registry check skips sockets that are already gone, so a deleted socket is never
        // touched.
        for (MessageSocket *socket : m_sockets) {
            if (MessageSocket::GetRegistry().count(socket) && socket->IsOpen())
                socket->Close();
        }
        // A close waits for the frames still being written.
        EXPECT_TRUE(m_env.PollUntil([this] {
            for (MessageSocket *socket : m_sockets) {
                if (MessageSocket::GetRegistry().count(socket))
                    return false;
            }
            return true;
        }));
        for (testnet::Pair &pair : m_pairs)
            testnet::Close(pair);
    }

    // A new server connection: the message socket and the server's end.
    MessageSocket *Connect(int &far)
    {
        m_pairs.push_back(testnet::Connected());
        // The handle takes the near descriptor; the pair's copy is set to -1 so that the pair no
        // longer names it.
        auto *socket = new MessageSocket(new SocketHandle(m_pairs.back().near));
        m_pairs.back().near = -1;
        far = m_pairs.back().far;
        m_sockets.push_back(socket);
        return socket;
    }

    PumpEnv m_env;
    ServerMessenger m_messenger;
    std::vector<testnet::Pair> m_pairs;
    std::vector<MessageSocket *> m_sockets;
};

TEST_F(ServerMessengerTest, SendWithoutAConnectionFails)
{
    EXPECT_EQ(m_messenger.GetSocket(), nullptr);
    MemStream payload;
    WriteValue(payload, uint32_t(7));
    EXPECT_FALSE(m_messenger.Send(1, payload));
    EXPECT_EQ(ServerMessenger::GetInstance(), &m_messenger);
}

TEST_F(ServerMessengerTest, SendPutsTheCodeBeforeTheWholePayload)
{
    int far = -1;
    m_messenger.SetSocket(Connect(far));
    MemStream payload;
    payload.Write("0123456789", 10);
    char skipped[3];
    // Moves the read position to 3, to show that Send still writes all ten bytes.
    ASSERT_TRUE(payload.Read(skipped, 3));
    EXPECT_TRUE(m_messenger.Send(1, payload));
    EXPECT_TRUE(m_messenger.Send(82, MemStream()));

    // The I/O thread writes the frames; the window thread is not needed.
    EXPECT_EQ(ReadBytes(far, 18 + 8), U32(14) + U32(1) + "0123456789" + U32(4) + U32(82));
    EXPECT_EQ(payload.GetReadPosition(), 3u) << "the payload itself is not consumed";
}

TEST_F(ServerMessengerTest, MessagesReachOnlyTheSubscribersOfTheirCode)
{
    int far = -1;
    m_messenger.SetSocket(Connect(far));
    Component onOne(m_env), onTwo(m_env), onOneAndThree(m_env);
    auto gone = std::make_unique<Component>(m_env);
    m_messenger.MessageReceived.Connect(&onOne, &Component::OnMessage, 1u);
    m_messenger.MessageReceived.Connect(&onTwo, &Component::OnMessage, 2u);
    m_messenger.MessageReceived.Connect(&onOneAndThree, &Component::OnMessage, 1u);
    m_messenger.MessageReceived.Connect(&onOneAndThree, &Component::OnMessage, 3u);
    // Its connections stay registered after the reset, and no call may reach the destroyed
    // component.
    m_messenger.MessageReceived.Connect(gone.get(), &Component::OnMessage, 1u);
    m_messenger.MessageReceived.Connect(gone.get(), &Component::OnMessage, 2u);
    gone.reset();

    // Code 4 has no subscriber, and "xyz" is too short to hold a code; neither reaches anyone or
    // closes the socket, and the empty body of code 1 still arrives as "".
    WriteAll(far, Message(1, "a") + Message(2, "b") + Message(3, "c") + Message(4, "d") + Frame("xyz") +
                      Message(1, "") + Message(2, "e"));
    // The last frame carries code 2, so once onTwo has both calls the earlier frames have been
    // handled.
    ASSERT_TRUE(m_env.PumpUntil([&] { return onTwo.calls.size() == 2; }));

    EXPECT_EQ(onOne.calls, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(onTwo.calls, (std::vector<std::string>{"b", "e"}));
    EXPECT_EQ(onOneAndThree.calls, (std::vector<std::string>{"a", "c", ""}));
    EXPECT_NE(m_messenger.GetSocket(), nullptr) << "unknown codes and short bodies change nothing";
}

TEST_F(ServerMessengerTest, SubscribersOfOneCodeShareTheStream)
{
    int far = -1;
    m_messenger.SetSocket(Connect(far));
    Component first(m_env, true), second(m_env, true);
    m_messenger.MessageReceived.Connect(&first, &Component::OnMessage, 5u);
    m_messenger.MessageReceived.Connect(&second, &Component::OnMessage, 5u);
    WriteAll(far, Message(5, EncodedString("s1") + EncodedString("s2") + "rest"));
    // Both subscribers read from one body: whichever runs first takes "s1", and the second then
    // reads "s2" and leaves "rest".
    ASSERT_TRUE(m_env.PumpUntil([&] { return first.calls.size() + second.calls.size() == 2; }));

    // Whichever runs first reads "s1"; the other starts after it.
    std::vector<std::string> read = {first.strings[0], second.strings[0]};
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<std::string>{"s1", "s2"}));
    // The subscriber that read "s2" ran second, so its unread rest must be "rest".
    const std::string last = first.strings[0] == "s2" ? first.calls[0] : second.calls[0];
    EXPECT_EQ(last, "rest");
}

TEST_F(ServerMessengerTest, MessagesReceivedBeforeSetSocketAreDispatched)
{
    int far = -1;
    MessageSocket *socket = Connect(far);
    ClosedRecorder closes(m_env);
    socket->Closed.Connect(&closes, &ClosedRecorder::OnClosed);
    Component onSeven(m_env);
    m_messenger.MessageReceived.Connect(&onSeven, &Component::OnMessage, 7u);
    // The server greets and hangs up before the messenger has the socket.
    WriteAll(far, Message(7, "hello") + Message(7, "bye"));
    plat::net::Shutdown(far, plat::net::SD_SEND);
    // The socket closes on the server's shutdown while no messenger holds it, and its two messages
    // stay undelivered.
    ASSERT_TRUE(m_env.PumpUntil([&] { return closes.closed.size() == 1; }));
    EXPECT_TRUE(onSeven.calls.empty());

    m_messenger.SetSocket(socket);
    // Checked with no pumping in between: SetSocket hands out the held messages itself, in order.
    EXPECT_EQ(onSeven.calls, (std::vector<std::string>{"hello", "bye"}));
    EXPECT_EQ(m_messenger.GetSocket(), nullptr) << "a closed socket is not kept";
    EXPECT_FALSE(m_messenger.Send(1, MemStream()));
}

TEST_F(ServerMessengerTest, OnlyTheCloseOfTheCurrentSocketEndsSending)
{
    int oldFar = -1;
    int newFar = -1;
    MessageSocket *old = Connect(oldFar);
    MessageSocket *current = Connect(newFar);
    ClosedRecorder closes(m_env);
    old->Closed.Connect(&closes, &ClosedRecorder::OnClosed);
    current->Closed.Connect(&closes, &ClosedRecorder::OnClosed);
    m_messenger.SetSocket(old);
    m_messenger.SetSocket(current);

    // Closing a socket that the messenger no longer holds leaves the current one in place.
    old->Close();
    EXPECT_EQ(m_messenger.GetSocket(), current);
    EXPECT_TRUE(m_messenger.Send(3, MemStream()));
    // An empty payload gives a frame of length 4 that holds only the code.
    EXPECT_EQ(ReadBytes(newFar, 8), U32(4) + U32(3));

    // The server ends the connection: sending fails until the next one.
    plat::net::Shutdown(newFar, plat::net::SD_SEND);
    ASSERT_TRUE(m_env.PumpUntil([&] { return closes.closed.size() == 2; }));
    EXPECT_EQ(m_messenger.GetSocket(), nullptr);
    EXPECT_FALSE(m_messenger.Send(3, MemStream()));

    int nextFar = -1;
    m_messenger.SetSocket(Connect(nextFar));
    EXPECT_TRUE(m_messenger.Send(3, MemStream()));
}

} // namespace
