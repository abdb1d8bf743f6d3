// The real Varn program, logged in through a relay that passes on everything
// the local server says and adds what a server may say in numbers: 10,000
// proposed parents in one message and 3,000 requests to connect to a peer,
// all at an address whose connections never complete. Varn keeps a bounded
// number of threads however many connects are under way, still
// acknowledges a private message that arrives after them, and quits.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "tests/e2e/programpaths.h"
#include "wiretestsupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using e2e::Child;
using e2e::DeadEndPort;
using e2e::kLoopbackAddress;
using e2e::SM_MESSAGE_ACKED;
using e2e::SM_MESSAGE_USER;
using e2e::Str;
using e2e::U32;
using e2e::Wire;

constexpr quint32 SM_POSSIBLE_PARENTS = 102;
constexpr int kProposedParents = 10000;
constexpr int kRelayRequests = 3000;
// Varn's one connecting thread, which waits for all its connects at once,
// and a margin for its other threads that come and go.
constexpr int kConnectThreads = 1;
constexpr int kThreadMargin = 24;

// The threads of a process, as the system counts them; -1 when unknown.
int ThreadsOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

class VarnConnectFloodTest : public e2e::VarnServerTest {
protected:
    // The server shows every acknowledgement of a private message.
    QStringList ServerOptions() const override
    {
        return {"--direct-search", "--show-frames", QString::number(SM_MESSAGE_ACKED)};
    }
};

TEST_F(VarnConnectFloodTest, ThousandsOfProposedParentsAndRelayRequestsOpenABoundedNumberOfConnections)
{
    DeadEndPort deadEnd;
    ASSERT_TRUE(deadEnd.Full()) << "the accept queue never filled";
    ASSERT_NO_FATAL_FAILURE(e2e::MakeVarnAccount(MARLPINE_VARN, m_environment, m_port));
    e2e::ServerRelay relay(m_port);
    ASSERT_NE(relay.Port(), 0);
    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, relay.Port()));
    ASSERT_TRUE(varn.WaitForExact("status Logged in as alice")) << varn.Transcript();
    const int threadsBefore = ThreadsOf(varn.ProcessId());
    ASSERT_GT(threadsBefore, 0);

    QByteArray parents = U32(kProposedParents);
    for (int i = 0; i < kProposedParents; ++i)
        parents += Str("node" + QByteArray::number(i)) + U32(kLoopbackAddress) + U32(deadEnd.Port());
    QByteArray added = e2e::Framed(U32(SM_POSSIBLE_PARENTS) + parents);
    for (int i = 0; i < kRelayRequests; ++i)
        added += e2e::ConnectToPeer("asker" + QByteArray::number(i), deadEnd.Port(), quint32(1000 + i));
    relay.SendToVarn(added);

    // A private message after them is handled after them.
    Wire bob;
    ASSERT_TRUE(bob.Connect(m_port));
    ASSERT_TRUE(e2e::WireLogIn(bob, "bob", "bobpw")) << m_server.Transcript();
    bob.Send(SM_MESSAGE_USER, Str("alice") + Str("still there"));
    EXPECT_FALSE(m_server.WaitForPrefix("frame alice " + QByteArray::number(SM_MESSAGE_ACKED) + " ").isNull())
        << varn.Transcript() << m_server.Transcript();
    const int threadsAfter = ThreadsOf(varn.ProcessId());
    EXPECT_LE(threadsAfter - threadsBefore, kConnectThreads + kThreadMargin)
        << "threads before: " << threadsBefore << ", after: " << threadsAfter;

    varn.Tell("chat bob");
    EXPECT_TRUE(varn.WaitForPrefix("chat bob ").contains("still there")) << varn.Transcript();
    deadEnd.Close();
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
}

} // namespace
