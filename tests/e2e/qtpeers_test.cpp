// Two Qt clients, each in a driver program of its own, logged in at the local
// central server: a peer message queued while no connection exists reaches
// the other user byte for byte, over whichever way the connection came
// about, and the answer comes back on that connection. A folder of thousands
// of files queued for download while its user is offline reaches the user
// whole once he logs in.
//
// Which way carries the connection is made certain rather than left to a
// race: the server hands out, for the user whose way must not succeed, a
// port on which nothing listens.
#include "tests/e2e/drivertestsupport.h"

#include <QElapsedTimer>
#include <QSet>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using e2e::Child;
using e2e::kStepMs;
using e2e::Str;
using e2e::U32;
using e2e::U64;

// What the server hands out as a user's listening ports.
enum class Ports {
    AsAtLogin, // the plain and the obfuscated port the client listens on
    PlainOnly, // the plain port, and no obfuscated one
    Refusing,  // ports on which nothing listens
};

// What the sender's log shows when each way carried the connection.
const QByteArray kDirectPlain = "Direct connection of type P to user bob successful";
const QByteArray kDirectObfuscated = "Direct obfuscated connection of type P to user bob successful";
const QByteArray kRelayed = "accepted indirect connection to user bob";

struct Route {
    const char* name;
    Ports alice;        // the sender
    Ports bob;          // the receiver
    QByteArray carrier; // one of the three lines above
    std::vector<QByteArray> aliceLog;
    std::vector<QByteArray> bobLog;
};

void PrintTo(const Route& route, std::ostream* out)
{
    *out << route.name;
}

const Route kRoutes[] = {
    {"Direct", Ports::Refusing, Ports::PlainOnly, kDirectPlain, {}, {"Accepted messaging connection to user alice"}},
    {"RelayedWithDirectPathRefused",
     Ports::PlainOnly,
     Ports::Refusing,
     kRelayed,
     {"Direct connection of type P to user bob failed",
      "Found req, accepted indirect connection to user bob, connection type P"},
     {"Indirect peer connection requested from user alice",
      "Response connection to indirect request from alice, type P opened"}},
    {"Obfuscated",
     Ports::Refusing,
     Ports::AsAtLogin,
     kDirectObfuscated,
     {},
     {"Accepted obfuscated messaging connection to user alice"}},
};

// Strings the Qt client reads up to a NUL byte; every other byte value,
// also what is no valid UTF-8, must travel untouched.
const QByteArray kPeerFileName = QByteArray("music\\jazz\\") + "\x01\x7f\x80\xc3\xa9\xfe\xff" + " take 2.flac";

class QtPeersTest : public e2e::DriverTest, public ::testing::WithParamInterface<Route> {
protected:
    void SetUp() override
    {
        e2e::DriverTest::SetUp();
        if (HasFatalFailure())
            return;
        StartDriver(m_alice, "alice", m_aliceListening);
        if (HasFatalFailure())
            return;
        StartDriver(m_bob, "bob", m_bobListening);
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_alice.Quit()) << m_alice.Transcript();
        EXPECT_TRUE(m_bob.Quit()) << m_bob.Transcript();
    }

    void StartDriver(Child& driver, const QByteArray& user, QByteArray& listening)
    {
        ASSERT_TRUE(
            driver.Start(MARLPINE_QT_PEER_DRIVER, {user, user + "pw", QString::number(m_serverPort)}, m_environment));
        const QList<QByteArray> ports = driver.WaitForPrefix("listening ").split(' ');
        ASSERT_EQ(ports.size(), 3) << driver.Transcript();
        ASSERT_NE(ports[1].toUShort(), 0) << driver.Transcript();
        ASSERT_NE(ports[2].toUShort(), 0) << driver.Transcript();
        listening = ports[1] + " " + ports[2];
        ASSERT_TRUE(driver.WaitForExact("connected")) << driver.Transcript();
    }

    // Makes the server hand out those ports for the user of the driver and
    // waits until the other driver is told them.
    void Announce(Child& driver, const QByteArray& user, Ports ports, const QByteArray& listening, Child& asker)
    {
        QByteArray announced = listening;
        if (ports == Ports::PlainOnly)
            announced = listening.split(' ')[0] + " 0";
        else if (ports == Ports::Refusing)
            announced = QByteArray::number(e2e::ClosedPort()) + " " + QByteArray::number(e2e::ClosedPort());
        if (ports != Ports::AsAtLogin) {
            driver.Tell("announce-port " + announced);
            ASSERT_TRUE(driver.WaitForExact("announced " + announced)) << driver.Transcript();
        }
        // Announcements travel on another connection than the question.
        QElapsedTimer timer;
        timer.start();
        const QByteArray expected = "address " + user + " " + announced;
        for (;;) {
            asker.Tell("address " + user);
            const QByteArray answer = asker.WaitForPrefix("address " + user + " ");
            if (answer == expected)
                return;
            ASSERT_FALSE(answer.isNull()) << asker.Transcript();
            ASSERT_LT(timer.elapsed(), kStepMs) << "last answer: " << answer.toStdString();
        }
    }

    void Send(Child& from, const QByteArray& to, int code, const QByteArray& body)
    {
        from.Tell("send " + to + " " + QByteArray::number(code) + " " + body.toHex());
    }

    bool Receives(Child& driver, const QByteArray& from, int code, const QByteArray& body)
    {
        return driver.WaitForExact("peer-message " + from + " " + QByteArray::number(code) + " " + body.toHex());
    }

    Child m_alice{"qt-peer-driver alice"};
    Child m_bob{"qt-peer-driver bob"};
    QByteArray m_aliceListening;
    QByteArray m_bobListening;
};

TEST_P(QtPeersTest, QueuedMessagesArriveIntactOverTheOnlyWayThatConnects)
{
    const Route& route = GetParam();
    Announce(m_alice, "alice", route.alice, m_aliceListening, m_bob);
    ASSERT_FALSE(HasFatalFailure());
    Announce(m_bob, "bob", route.bob, m_bobListening, m_alice);
    ASSERT_FALSE(HasFatalFailure());

    // Both wait in alice's queue for the connection, and leave it in order.
    const QByteArray first = Str(kPeerFileName);
    const QByteArray second = Str(QByteArray(70000, '\xa5')) + U64(0x0102030405060708ull);
    Send(m_alice, "bob", 46, first);
    Send(m_alice, "bob", 60, second);
    EXPECT_TRUE(Receives(m_bob, "alice", 46, first)) << m_bob.Transcript() << m_alice.Transcript();
    EXPECT_TRUE(Receives(m_bob, "alice", 60, second)) << m_bob.Transcript() << m_alice.Transcript();

    // The answer takes the connection that exists.
    const QByteArray answer = Str(kPeerFileName) + U32(0xfffffffe);
    Send(m_bob, "alice", 44, answer);
    EXPECT_TRUE(Receives(m_alice, "bob", 44, answer)) << m_alice.Transcript() << m_bob.Transcript();

    EXPECT_TRUE(m_alice.Shows(route.carrier)) << m_alice.Transcript();
    for (const QByteArray& line : route.aliceLog)
        EXPECT_TRUE(m_alice.Shows(line)) << line.toStdString() << "\n" << m_alice.Transcript();
    for (const QByteArray& line : route.bobLog)
        EXPECT_TRUE(m_bob.Shows(line)) << line.toStdString() << "\n" << m_bob.Transcript();
    for (const QByteArray& other : {kDirectPlain, kDirectObfuscated, kRelayed}) {
        if (other != route.carrier) {
            EXPECT_FALSE(m_alice.Showed(other)) << other.toStdString() << "\n" << m_alice.Transcript();
        }
    }
    EXPECT_FALSE(m_bob.Showed("connection-to-user-failed")) << m_bob.Transcript();
}

INSTANTIATE_TEST_SUITE_P(Routes, QtPeersTest, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

class QtPeersQueueTest : public e2e::DriverTest {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(m_alice.Quit()) << m_alice.Transcript();
        EXPECT_TRUE(m_bob.Quit()) << m_bob.Transcript();
    }

    Child m_alice{"qt-peer-driver alice"};
    Child m_bob{"qt-peer-driver bob"};
};

// When bob logs in, alice's client asks him for every file of the folder at
// once, before any connection to him can open: more queue requests than the
// bounds on what peers make a client send let wait. Bob shares nothing, so
// he refuses each file he is asked for, and alice shows each refusal.
TEST_F(QtPeersQueueTest, AFolderOfThousandsOfFilesQueuedWhileItsUserIsOfflineReachesHimWhole)
{
    // Bob's account exists, and he is offline.
    {
        Child firstRun{"qt-peer-driver bob (first run)"};
        StartQtDriver(firstRun, "bob");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(firstRun.Quit()) << firstRun.Transcript();
    }
    StartQtDriver(m_alice, "alice");
    ASSERT_FALSE(HasFatalFailure());

    constexpr int kFiles = 2500;
    const QByteArray folder = "music\\box set";
    QList<QByteArray> downloads;
    QSet<QByteArray> unanswered;
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray name = "disc " + QByteArray::number(i / 20) + " track " + QByteArray::number(i) + ".flac";
        downloads.append("download bob " + folder.toHex() + " " + name.toHex() + " 1000");
        unanswered.insert(name.toHex());
    }
    m_alice.Tell(downloads.join('\n'));
    // The driver takes its commands in order: this answer comes once every
    // download is queued.
    m_alice.Tell("setting username");
    ASSERT_TRUE(m_alice.WaitForExact("setting username alice"));

    StartQtDriver(m_bob, "bob");
    ASSERT_FALSE(HasFatalFailure());
    m_alice.SetStepLimit(3 * e2e::kStepMs);
    const QByteArray last = m_alice.WaitForLine([&](const QByteArray& line) {
        if (line.startsWith("denied "))
            unanswered.remove(line.split(' ').value(1));
        return unanswered.isEmpty();
    });
    EXPECT_FALSE(last.isNull()) << unanswered.size() << " of " << kFiles << " files never reached bob; "
                                << m_alice.Count("message dropped") << " messages dropped unsent";
}

} // namespace
