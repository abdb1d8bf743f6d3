// The real Varn program with a question open on its screen, waiting for the
// user: the "Privileges Status" window that the server's answer opens, and
// at a second start the notice that the listening port is taken. Meanwhile
// a private message is still acknowledged to the server and shown, a peer
// is answered, a peer that never says who it is is closed when its minute
// is up (the program's clock moved on through its test hook), and a peer
// that connects to the port used instead is taken.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "wiretestsupport.h"

#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

using e2e::Child;
using e2e::PeerInit;
using e2e::PM_USER_INFO_REPLY;
using e2e::PM_USER_INFO_REQUEST;
using e2e::Str;
using e2e::Wire;

constexpr quint32 SM_MESSAGE_USER = 22;
constexpr quint32 SM_MESSAGE_ACKED = 23;

class VarnModalTest : public e2e::VarnServerTest {
protected:
    // The server shows every acknowledgement of a private message.
    QStringList ServerOptions() const override
    {
        return {"--direct-search", "--show-frames", QString::number(SM_MESSAGE_ACKED)};
    }

    // A peer that says who it is and asks for the user information: whether
    // the answer came.
    static bool Answered(quint16 port)
    {
        Wire peer;
        if (!peer.Connect(port))
            return false;
        peer.Send(PeerInit("bob", "P"));
        peer.Send(PM_USER_INFO_REQUEST, QByteArray());
        return !peer.NextWithCode(PM_USER_INFO_REPLY).isNull();
    }
};

TEST_F(VarnModalTest, WhileAWindowWaitsForTheUserMessagesPeersAndTimeLimitsAreServed)
{
    ASSERT_NO_FATAL_FAILURE(e2e::MakeVarnAccount(MARLPINE_VARN, m_environment, m_port));
    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    ASSERT_TRUE(varn.WaitForExact("status Logged in as alice")) << varn.Transcript();

    // bob, over the wire, finds alice's listening port.
    Wire bob;
    ASSERT_TRUE(bob.Connect(m_port));
    ASSERT_TRUE(e2e::WireLogIn(bob, "bob", "bobpw")) << m_server.Transcript();
    const quint16 port = e2e::WirePeerPort(bob, "alice");
    ASSERT_NE(port, 0) << varn.Transcript();

    // The user asks for the privileges status; the server's answer opens
    // the window, and the user leaves it open.
    varn.Tell("menu 32860");
    ASSERT_TRUE(varn.WaitForExact("dialog privilegesStatusDialog")) << varn.Transcript();

    // bob's private message is acknowledged and shown.
    bob.Send(SM_MESSAGE_USER, Str("alice") + Str("are you there"));
    EXPECT_FALSE(m_server.WaitForPrefix("frame alice " + QByteArray::number(SM_MESSAGE_ACKED) + " ").isNull())
        << varn.Transcript() << m_server.Transcript();
    varn.Tell("chat bob");
    EXPECT_TRUE(varn.WaitForPrefix("chat bob ").contains("are you there")) << varn.Transcript();

    // A peer connects and says nothing. A second one, connected after it,
    // is answered: by then the first has been taken and its minute runs.
    Wire silent;
    ASSERT_TRUE(silent.Connect(port));
    EXPECT_TRUE(Answered(port)) << varn.Transcript();
    varn.Tell("tick 61");
    ASSERT_TRUE(varn.WaitForExact("tick 61")) << varn.Transcript();
    EXPECT_TRUE(silent.WaitForEnd()) << "still open after its minute\n" << varn.Transcript();

    // The window is still open: the end of the test closes it first.
    EXPECT_FALSE(varn.Showed("error ")) << varn.Transcript();
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
}

TEST_F(VarnModalTest, APeerIsTakenOnThePortUsedInsteadWhileTheNoticeIsRead)
{
    // A first start chooses the listening port and keeps it.
    quint16 chosen = 0;
    {
        Child first("Varn (first start)");
        ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(first, MARLPINE_VARN, m_environment, m_port));
        ASSERT_TRUE(first.WaitForExact("dialog userDialog")) << first.Transcript();
        first.Tell("fill userDialog alice secret");
        const QByteArray prefix = "box The marlpine client will be accepting connections on TCP port ";
        const QByteArray notice = first.WaitForPrefix(prefix);
        ASSERT_FALSE(notice.isNull()) << first.Transcript();
        chosen = notice.mid(prefix.size()).split('.').value(0).toUShort();
        ASSERT_NE(chosen, 0) << notice.toStdString();
        ASSERT_TRUE(first.WaitForExact("status Logged in as alice")) << first.Transcript();
        ASSERT_TRUE(first.Quit()) << first.Transcript();
    }

    // Another program takes it; the next start tells the user so, and the
    // user takes a while to read the notice.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::Any, chosen)) << "port " << chosen;
    QProcessEnvironment environment = m_environment;
    environment.insert("MARLPINE_TEST_DRIVE", "hold");
    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, environment, m_port));
    const QByteArray notice =
        varn.WaitForPrefix("box The marlpine client can't accept connections on your configured listening port: " +
                           QByteArray::number(chosen) + ",");
    ASSERT_FALSE(notice.isNull()) << varn.Transcript();
    const QRegularExpressionMatch used =
        QRegularExpression(QStringLiteral("Port (\\d+) will be used instead\\.$")).match(QString::fromUtf8(notice));
    ASSERT_TRUE(used.hasMatch()) << notice.toStdString();

    EXPECT_TRUE(Answered(quint16(used.captured(1).toUInt()))) << varn.Transcript();

    varn.Tell("release");
    EXPECT_TRUE(varn.WaitForExact("status Logged in as alice")) << varn.Transcript();
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
}

} // namespace
