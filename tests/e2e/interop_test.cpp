// The two clients talking to each other through the local central server:
// the Qt client's peer messenger and the classic client's peer proxy, each in
// a driver program of its own (the clients share no code and cannot live in
// one process), exchange peer messages over a direct messaging connection
// and over one the server relays, byte for byte.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "tests/e2e/drivertestsupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using e2e::Child;
using e2e::ClosedPort;
using e2e::kStepMs;
using e2e::Str;
using e2e::U32;
using e2e::U64;

class InteropTest : public e2e::DriverTest {
protected:
    // No possible parents: a client would otherwise learn the other's real
    // port from the offer and reach it before a test announces a refusing one.
    QStringList ServerOptions() const override { return {"--max-possible-parents", "0"}; }

    void SetUp() override
    {
        e2e::DriverTest::SetUp();
        if (HasFatalFailure())
            return;

        // "alice" on the Qt client, "bob" on the classic one (reporting the
        // codes the tests send).
        ASSERT_TRUE(
            m_qt.Start(MARLPINE_QT_PEER_DRIVER, {"alice", "alicepw", QString::number(m_serverPort)}, m_environment));
        ASSERT_TRUE(m_classic.Start(MARLPINE_CLASSIC_PEER_DRIVER, {"bob", "bobpw", "44", "46", "60"}, m_environment));
        const QByteArray qtPorts = m_qt.WaitForPrefix("listening ");
        ASSERT_FALSE(qtPorts.isNull()) << m_qt.Transcript();
        ASSERT_NE(qtPorts.split(' ').value(1).toUShort(), 0) << m_qt.Transcript();
        m_classicPort = m_classic.WaitForPrefix("listening ").split(' ').value(1).toUShort();
        ASSERT_NE(m_classicPort, 0) << m_classic.Transcript();
        ASSERT_TRUE(m_qt.WaitForExact("connected")) << m_qt.Transcript();
        ASSERT_TRUE(m_classic.WaitForExact("connected")) << m_classic.Transcript();
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_qt.Quit()) << m_qt.Transcript();
        EXPECT_TRUE(m_classic.Quit()) << m_classic.Transcript();
    }

    // Waits until the server hands out that port for the user, asked
    // through the classic client; announcements of another connection may
    // still be on their way.
    void AwaitAnnouncedPort(const QByteArray& user, quint16 port)
    {
        QElapsedTimer timer;
        timer.start();
        const QByteArray expected = "address " + user + " " + QByteArray::number(port);
        for (;;) {
            m_classic.Tell("address " + user);
            const QByteArray answer = m_classic.WaitForPrefix("address " + user + " ");
            if (answer == expected)
                return;
            ASSERT_FALSE(answer.isNull()) << m_classic.Transcript();
            ASSERT_LT(timer.elapsed(), kStepMs) << "last answer: " << answer.toStdString();
        }
    }

    // The Qt client sends; the classic one reports the body byte for byte.
    void QtToClassic(int code, const QByteArray& body)
    {
        SCOPED_TRACE("code " + std::to_string(code));
        m_qt.Tell("send bob " + QByteArray::number(code) + " " + body.toHex());
        EXPECT_TRUE(m_classic.WaitForExact("peer-message alice " + QByteArray::number(code) + " " + body.toHex()))
            << m_classic.Transcript() << m_qt.Transcript();
    }

    // The classic client sends; the Qt one reports the fields it read,
    // written again as a body.
    void ClassicToQt(int code, const QByteArray& body)
    {
        SCOPED_TRACE("code " + std::to_string(code));
        m_classic.Tell("send alice " + QByteArray::number(code) + " " + body.toHex());
        EXPECT_TRUE(m_qt.WaitForExact("peer-message bob " + QByteArray::number(code) + " " + body.toHex()))
            << m_qt.Transcript() << m_classic.Transcript();
        EXPECT_FALSE(m_classic.WaitForPrefix("sent ").endsWith("failed")) << m_classic.Transcript();
    }

    Child m_qt{"qt-peer-driver"};
    Child m_classic{"classic-peer-driver"};
    quint16 m_classicPort = 0;
};

// Strings the Qt client reads up to a NUL byte; every other byte value,
// also what is no valid UTF-8, must travel untouched.
const QByteArray kFileName = QByteArray("music\\jazz\\") + "\x01\x7f\x80\xc3\xa9\xfe\xff" + " take 2.flac";

TEST_F(InteropTest, DirectMessagingConnectionCarriesExactBytesBothWays)
{
    // To the classic client, which hands over every body raw: NUL bytes,
    // an empty string and a long body too.
    const struct {
        int code;
        QByteArray body;
    } toClassic[] = {
        {46, Str(kFileName)},
        {44, Str(QByteArray("a\0b", 3)) + U32(0xfffffffe)},
        {60, Str(QByteArray()) + U64(0x0102030405060708ull)},
        {46, Str(QByteArray(70000, '\xa5'))},
    };
    // The classic client tells the server its port after logging in: until
    // the server has it, alice would find no port to connect to and take the
    // relayed way.
    ASSERT_NO_FATAL_FAILURE(AwaitAnnouncedPort("bob", m_classicPort));
    for (const auto& message : toClassic)
        QtToClassic(message.code, message.body);
    EXPECT_TRUE(m_qt.Shows("Direct connection of type P to user bob successful")) << m_qt.Transcript();

    // And back.
    ClassicToQt(46, Str(kFileName));
    ClassicToQt(44, Str(kFileName) + U32(7));
    ClassicToQt(60, Str(kFileName) + U64(0x7fffffff00000001ull));
}

TEST_F(InteropTest, RelayedConnectionOpenedByTheClassicClientCarriesMessagesBothWays)
{
    // Bob's announced port refuses connections: alice's direct attempt
    // fails, and bob answers the request the server relays by connecting
    // to her.
    const quint16 closed = ClosedPort();
    m_classic.Tell("announce-port " + QByteArray::number(closed));
    AwaitAnnouncedPort("bob", closed);

    QtToClassic(46, Str(kFileName));
    EXPECT_TRUE(m_qt.Shows("Direct connection of type P to user bob failed")) << m_qt.Transcript();
    EXPECT_TRUE(m_qt.Shows("Found req, accepted indirect connection to user bob, connection type P"))
        << m_qt.Transcript();

    // The reply goes back on that connection.
    ClassicToQt(44, Str(kFileName) + U32(3));
    QtToClassic(60, Str(kFileName) + U64(123456789));
}

TEST_F(InteropTest, RelayedConnectionOpenedByTheQtClientCarriesMessagesBothWays)
{
    // Alice's announced ports refuse connections: bob's direct attempt
    // fails, and alice answers the request the server relays by connecting
    // to him.
    const quint16 closed = ClosedPort();
    m_qt.Tell("announce-port " + QByteArray::number(closed) + " 0");
    AwaitAnnouncedPort("alice", closed);

    ClassicToQt(46, Str(kFileName));
    EXPECT_TRUE(m_qt.Shows("Indirect peer connection requested from user bob")) << m_qt.Transcript();
    EXPECT_TRUE(m_qt.Shows("Response connection to indirect request from bob, type P opened")) << m_qt.Transcript();

    QtToClassic(44, Str(kFileName) + U32(0x01020304));
    ClassicToQt(60, Str(kFileName) + U64(42));
}

} // namespace
