#include "classic/core/hasattributes.h"
#include "classic/core/socket.h"
#include "classic/core/sockethandle.h"
#include "classic/core/tests/pumpdrain.h"
#include "classic/core/threadpump.h"

#include "classic/platform/tests/loopback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>

namespace {

TEST(SocketAttributes, ValuesPrintAsTheDumpShowsThem)
{
    struct Case {
        AttributeValue value;
        const char *text;
    };
    const Case cases[] = {
        {AttributeValue(), ""},         {AttributeValue("bob"), "bob"},    {AttributeValue(3.0), "3"},
        {AttributeValue(-7), "-7"},     {AttributeValue(2.5), "2.500000"}, {AttributeValue(-0.25), "-0.250000"},
        {AttributeValue(true), "true"}, {AttributeValue(false), "false"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.value.ToString(), c.text);
}

TEST(SocketAttributes, MapPrintsInKeyOrder)
{
    HasAttributes attributes;
    EXPECT_EQ(attributes.ToString(), "");
    attributes["user"] = "bob";
    attributes["type"] = "P";
    attributes["outgoing"] = false;
    EXPECT_EQ(attributes.ToString(), "outgoing=false, type=P, user=bob");
    EXPECT_EQ(attributes.GetAttribute("user").text, "bob");
    EXPECT_EQ(attributes.GetAttribute("missing").kind, AttributeValue::Empty);
}

class SocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetApplicationPump(&m_pump);
        m_handles = SocketHandle::GetCount();
    }
    void TearDown() override { SetApplicationPump(nullptr); }

    // A pass of the application pump on this (the window) thread, and more
    // while calls posted meanwhile wait: a pass ends after a short time,
    // which a slow build on a busy machine reaches before they ran.
    void Pass() { pumptest::RunPassesUntilNoneWait(m_pump); }

    RCPtr<Socket> Wrap(int sock) { return RCPtr<Socket>(new Socket(new SocketHandle(sock))); }

    ThreadPump m_pump;
    int m_handles = 0;
};

TEST_F(SocketTest, ReadsAndWritesBlockingAndDescribesItself)
{
    uint16_t port = 0;
    int listening = testnet::ListenAny(port);
    ASSERT_TRUE(plat::net::SetNonBlocking(listening, true));
    int client = plat::net::CreateTcpSocket();
    ASSERT_TRUE(plat::net::Connect(client, testnet::kLoopback, port, 5000));
    ASSERT_EQ(plat::net::PollReadable(listening, 5000), 1);
    RCPtr<Socket> socket = Wrap(plat::net::Accept(listening));
    EXPECT_EQ(SocketHandle::GetCount(), m_handles + 1);
    EXPECT_EQ(Socket::GetRegistry().count(socket.Get()), 1u);

    (*socket)["user"] = "bob";
    (*socket)["type"] = "P";
    (*socket)["outgoing"] = false;
    EXPECT_EQ(socket->Describe(), "open, has socket handle, outgoing=false, type=P, user=bob");

    std::thread peer([&] { plat::net::Send(client, "0123456789", 10); });
    char got[10];
    EXPECT_TRUE(socket->Read(got, 0));
    EXPECT_TRUE(socket->Read(got, 10)); // blocking: waits for every byte
    peer.join();
    EXPECT_EQ(std::string(got, 10), "0123456789");
    EXPECT_TRUE(socket->Write("ok", 2));
    char reply[2];
    EXPECT_EQ(plat::net::Recv(client, reply, 2), 2);

    plat::net::CloseSocket(client); // the peer goes: a read fails and closes
    EXPECT_FALSE(socket->Read(got, 1));
    EXPECT_FALSE(socket->IsOpen());
    EXPECT_EQ(socket->Describe(), "closed, doesn't have socket handle, outgoing=false, type=P, user=bob");
    EXPECT_EQ(SocketHandle::GetCount(), m_handles);
    Socket *raw = socket.Get();
    socket = nullptr;
    Pass();
    EXPECT_EQ(Socket::GetRegistry().count(raw), 0u);
    plat::net::CloseSocket(listening);
}

// Each socket is named by the next number of one process-wide counter; a
// number is never given twice.
TEST_F(SocketTest, EverySocketGetsTheNextSerialNumber)
{
    RCPtr<Socket> first = Wrap(plat::net::CreateTcpSocket());
    RCPtr<Socket> second = Wrap(plat::net::CreateTcpSocket());
    EXPECT_GT(first->GetSerial(), 0u);
    EXPECT_EQ(second->GetSerial(), first->GetSerial() + 1);
    first = nullptr;
    second = nullptr;
    Pass();
}

TEST_F(SocketTest, CloseFromAWorkerShutsDownAtOnceAndFreesTheHandleOnThePump)
{
    Pass(); // this thread is now the pump thread
    testnet::Pair pair = testnet::Connected();
    RCPtr<Socket> socket = Wrap(pair.near);
    std::thread([&] { socket->Close(); }).join();
    // Shut down: the peer sees the end at once; the socket is still open.
    char byte;
    EXPECT_EQ(plat::net::Recv(pair.far, &byte, 1), 0);
    EXPECT_TRUE(socket->IsOpen());
    EXPECT_EQ(SocketHandle::GetCount(), m_handles + 1);
    Pass();
    EXPECT_FALSE(socket->IsOpen());
    EXPECT_EQ(SocketHandle::GetCount(), m_handles);
    pair.near = -1;
    testnet::Close(pair);
}

TEST_F(SocketTest, CloseOnThePumpThreadEndsAReadBlockedOnAnotherThread)
{
    Pass();
    testnet::Pair pair = testnet::Connected();
    RCPtr<Socket> socket = Wrap(pair.near);
    std::atomic<bool> entered{false}, result{true};
    std::thread reader([&] {
        RCPtr<Socket> mine = socket;
        char buffer[4];
        entered.store(true);
        result.store(mine->Read(buffer, 4)); // nothing comes: blocks
    });
    while (!entered.load())
        std::this_thread::yield();
    // Whether the read has blocked yet or not, it must end and fail.
    socket->Close();
    EXPECT_FALSE(socket->IsOpen());
    reader.join();
    EXPECT_FALSE(result.load());
    EXPECT_EQ(SocketHandle::GetCount(), m_handles); // freed once the read returned
    Pass();
    pair.near = -1;
    testnet::Close(pair);
}

TEST_F(SocketTest, LingeringCloseClosesOnceAndLaterIoFails)
{
    testnet::Pair pair = testnet::Connected();
    RCPtr<Socket> socket = Wrap(pair.near);
    EXPECT_TRUE(socket->Write("last", 4));
    socket->CloseWithLinger();
    char got[4];
    EXPECT_EQ(plat::net::Recv(pair.far, got, 4), 4);
    EXPECT_EQ(plat::net::Recv(pair.far, got, 1), 0); // closed after the data
    EXPECT_FALSE(socket->Write("x", 1));
    EXPECT_FALSE(socket->Read(got, 1));
    EXPECT_EQ(SocketHandle::GetCount(), m_handles + 1);
    socket = nullptr;
    Pass(); // the posted CloseNow and the deletion
    EXPECT_EQ(SocketHandle::GetCount(), m_handles);
    pair.near = -1;
    testnet::Close(pair);
}

// Whether a lingering close has begun on the socket: its end of the stream
// is queued (or, for a close that lingers inside the system, the
// descriptor is gone already).
bool LingerBegun(int sock)
{
    if (fcntl(sock, F_GETFD) < 0)
        return true;
    tcp_info info{};
    socklen_t length = sizeof info;
    return getsockopt(sock, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state != TCP_ESTABLISHED;
}

// A transfer thread lingers over the last bytes for a peer that may never
// take them; deleting the transfer closes the socket from the window
// thread, which waits for the thread: the close must end the linger.
TEST_F(SocketTest, ACloseFromThePumpThreadEndsALingerAtOnce)
{
    Pass();
    testnet::Pair pair = testnet::Connected();
    // The peer takes nothing: its window and our send buffer fill up.
    ASSERT_TRUE(plat::net::SetNonBlocking(pair.near, true));
    const std::string chunk(64 * 1024, 'x');
    while (plat::net::Send(pair.near, chunk.data(), chunk.size(), MSG_DONTWAIT) > 0) {}
    RCPtr<Socket> socket = Wrap(pair.near);
    ASSERT_GT(plat::net::UnacknowledgedBytes(pair.near), 0);

    std::atomic<bool> returned{false};
    std::thread closer([&] {
        RCPtr<Socket> mine = socket;
        mine->CloseWithLinger();
        returned.store(true);
    });
    const auto waitFor = [](const std::function<bool()> &done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return LingerBegun(pair.near); }));
    socket->Close();
    EXPECT_TRUE(waitFor([&] { return returned.load(); })) << "the linger outlived the close";
    closer.join();
    socket = nullptr;
    Pass();
    EXPECT_EQ(SocketHandle::GetCount(), m_handles);
    pair.near = -1;
    testnet::Close(pair);
}

TEST_F(SocketTest, DetachHandleKeepsTheConnectionOpen)
{
    testnet::Pair pair = testnet::Connected();
    RCPtr<Socket> socket = Wrap(pair.near);
    SocketHandle *handle = socket->DetachHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(socket->IsOpen());
    EXPECT_EQ(socket->DetachHandle(), nullptr);
    EXPECT_EQ(SocketHandle::GetCount(), m_handles + 1);
    EXPECT_TRUE(handle->IsOwned());
    EXPECT_EQ(plat::net::Send(handle->GetSocket(), "x", 1), 1);
    socket = nullptr;
    Pass();
    EXPECT_EQ(SocketHandle::GetCount(), m_handles + 1);
    delete handle;
    EXPECT_EQ(SocketHandle::GetCount(), m_handles);
    pair.near = -1;
    testnet::Close(pair);
}

TEST_F(SocketTest, HandleUsesItsSocketOnlyWhileItOwnsIt)
{
    testnet::Pair pair = testnet::Connected();
    SocketHandle handle(pair.near);
    int seen = -1;
    EXPECT_TRUE(handle.UseSocket([&](int s) { seen = s; }));
    EXPECT_EQ(seen, pair.near);
    handle.CloseSocket();
    handle.CloseSocket(); // a second close does nothing
    EXPECT_FALSE(handle.UseSocket([&](int) { ADD_FAILURE() << "closed socket used"; }));
    EXPECT_EQ(handle.TakeSocket(), plat::net::INVALID_SOCKET);
    EXPECT_EQ(SocketHandle::GetCount(), m_handles + 1); // the record lives on
    pair.near = -1;
    testnet::Close(pair);
}

} // namespace
