// Which connections from other users the client takes in: a cap below the
// open-file limit that leaves a reserve for the client's own work, the oldest
// connection that has done nothing useful pushed out first when the table is
// full, and a listener that rests after an accept failed for want of
// descriptors instead of trying again at once.
#include "qtclient/peer/peeradmission.h"
#include "qtclient/peer/peerlistener.h"
#include "qtclient/peer/tests/peertestsupport.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/resource.h>
#include <sys/select.h>
#include <vector>

using namespace peertest;

namespace {

struct LimitsCase {
    qint64 openFiles;
    int reserve;
    int cap;
};

TEST(PeerAdmissionLimits, TheCapLeavesAReserveOfTheOpenFileLimit)
{
    const LimitsCase cases[] = {
        // An ordinary desktop session's limit.
        {1024, 256, 768},
        // What the start-up asks for: the largest table.
        {PeerAdmission::kWantedOpenFiles, 2048, PeerAdmission::kMaxAdmitted},
        // A generous limit takes no more connections than that.
        {1048576, 262144, PeerAdmission::kMaxAdmitted},
        // Small limits keep at least the smallest reserve, or half.
        {256, 128, 128},
        {64, 32, 32},
    };
    for (const LimitsCase& c : cases) {
        SCOPED_TRACE(c.openFiles);
        const PeerAdmission::Limits limits = PeerAdmission::LimitsFor(c.openFiles);
        EXPECT_EQ(limits.openFiles, c.openFiles);
        EXPECT_EQ(limits.reserve, c.reserve);
        EXPECT_EQ(limits.cap, c.cap);
        EXPECT_LE(limits.cap + limits.reserve, c.openFiles);
    }
}

// Outcome of one step on a table with room for three.
struct AdmissionStep {
    const char* what;
    std::function<PeerAdmission::Decision()> run;
    bool admitted;
    int pushedOut; // index of the connection pushed out, or -1
};

TEST(PeerAdmissionTable, AFullTablePushesOutTheOldestIdleConnectionAndRefusesWhenAllAreUseful)
{
    PeerAdmission::Limits limits;
    limits.cap = 3;
    PeerAdmission admission(limits);
    std::vector<std::unique_ptr<QObject>> c;
    for (int i = 0; i < 8; ++i)
        c.push_back(std::make_unique<QObject>());
    auto admit = [&](int i) { return [&, i] { return admission.Admit(c[size_t(i)].get()); }; };
    auto then = [&](std::function<void()> before, int i) {
        return [&, before, i] {
            before();
            return admission.Admit(c[size_t(i)].get());
        };
    };

    const AdmissionStep steps[] = {
        {"room for the first three", admit(0), true, -1},
        {"room for the first three", admit(1), true, -1},
        {"room for the first three", admit(2), true, -1},
        // 1 sent a message: 0 is the oldest idle one.
        {"oldest idle goes", then([&] { admission.Useful(c[1].get()); }, 3), true, 0},
        // 1 is useful, 2 is now the oldest idle one.
        {"useful ones stay", admit(4), true, 2},
        // Everything in the table has been useful: no room.
        {"all useful: refused",
         then(
             [&] {
                 admission.Useful(c[3].get());
                 admission.Useful(c[4].get());
             },
             5),
         false, -1},
        // One of them closes: room again.
        {"a closed one makes room", then([&] { admission.Release(c[3].get()); }, 5), true, -1},
        // A connection handed to another component counts until it is
        // gone, however it goes.
        {"handed over and deleted", then([&] { c[4].reset(); }, 6), true, -1},
        {"full again", admit(7), true, 5},
    };
    for (const AdmissionStep& step : steps) {
        SCOPED_TRACE(step.what);
        const PeerAdmission::Decision decision = step.run();
        EXPECT_EQ(decision.admitted, step.admitted);
        const QObject* expected = step.pushedOut < 0 ? nullptr : c[size_t(step.pushedOut)].get();
        EXPECT_EQ(decision.pushedOut, expected);
        EXPECT_LE(admission.Count(), 3);
    }
    for (int kept : {1, 6, 7})
        EXPECT_TRUE(admission.Holds(c[size_t(kept)].get())) << kept;
    EXPECT_EQ(admission.Idle(), 2);
}

TEST(PeerAdmissionLimits, StartUpRaisesTheSoftLimitTowardsTheHardOneAndNeverLowersIt)
{
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < 512)
        GTEST_SKIP() << "hard open-file limit below 512";
    const rlim_t wanted = before.rlim_max == RLIM_INFINITY
                              ? rlim_t(PeerAdmission::kWantedOpenFiles)
                              : std::min(before.rlim_max, rlim_t(PeerAdmission::kWantedOpenFiles));
    const struct {
        rlim_t soft;
        rlim_t after;
    } cases[] = {
        {256, wanted},
        // Already higher than the start-up asks for: left as it is.
        {std::max(wanted, before.rlim_cur), std::max(wanted, before.rlim_cur)},
    };
    for (const auto& c : cases) {
        rlimit lowered = before;
        lowered.rlim_cur = c.soft;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        EXPECT_EQ(PeerAdmission::RaiseOpenFileLimit(), qint64(c.after));
        rlimit now{};
        getrlimit(RLIMIT_NOFILE, &now);
        EXPECT_EQ(now.rlim_cur, c.after);
        EXPECT_EQ(now.rlim_max, before.rlim_max);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
}

// The messenger with room for three accepted connections.
class AdmissionTest : public PeerFixture {
protected:
    PeerAdmission::Limits AdmissionLimits() const override
    {
        PeerAdmission::Limits limits;
        limits.cap = 3;
        return limits;
    }
    void SetUp() override
    {
        PeerFixture::SetUp();
        Listen();
    }
    // A messaging connection from the user that has sent one message.
    std::unique_ptr<RawPeer> Useful(const QByteArray& user)
    {
        auto peer = Connect(false);
        peer->Write(PlainFrame(PeerInitBody(user, "P")) + PlainFrame(MessageBody(15)));
        const QString line = "Peer Messenger: Received PM_USER_INFO_REQUEST message from user " + user;
        EXPECT_TRUE(WaitUntil([&] { return m_log.Contains(line); }));
        return peer;
    }
};

TEST_F(AdmissionTest, TheOldestConnectionThatSentNothingMakesRoomAndUsefulOnesStay)
{
    // In order of arrival: one that sends nothing, one that sends a message,
    // one that only says who it is.
    auto silent = Connect(false);
    auto useful = Useful("bob");
    auto introduced = Connect(true);
    introduced->Write(ObfuscatedFrame(PeerInitBody("carol", "P")));
    ASSERT_TRUE(WaitUntil([&] { return PeerSockets("carol").Size() == 1; }));
    EXPECT_EQ(m_admission->Count(), 3);

    // A fourth: the oldest that has sent nothing goes.
    auto fourth = Connect(false);
    EXPECT_TRUE(silent->WaitClosed());
    EXPECT_TRUE(useful->IsOpen());
    EXPECT_TRUE(introduced->IsOpen());
    EXPECT_TRUE(fourth->IsOpen());

    // A fifth: the one that only said who it is goes next.
    auto fifth = Connect(false);
    EXPECT_TRUE(introduced->WaitClosed());
    EXPECT_EQ(PeerSockets("carol").Size(), 0);
    EXPECT_TRUE(useful->IsOpen());
    EXPECT_EQ(m_admission->Count(), 3);
    EXPECT_EQ(ItemSet::AllOfType("uninitialized_socket").Size(), 2);

    // Once every connection has been useful, a new one is refused and the
    // others stay.
    fourth->Write(PlainFrame(PeerInitBody("dave", "P")) + PlainFrame(MessageBody(15)));
    fifth->Write(PlainFrame(PeerInitBody("erin", "P")) + PlainFrame(MessageBody(15)));
    ASSERT_TRUE(WaitUntil([&] { return m_admission->Idle() == 0; }));
    QTcpSocket refused;
    bool closed = false;
    QObject::connect(&refused, &QTcpSocket::disconnected, [&closed] { closed = true; });
    refused.connectToHost(QHostAddress::LocalHost, m_plainPort);
    EXPECT_TRUE(WaitUntil([&closed] { return closed; }));
    for (RawPeer* kept : {useful.get(), fourth.get(), fifth.get()})
        EXPECT_TRUE(kept->IsOpen());
    EXPECT_EQ(m_admission->Count(), 3);

    // A closed connection makes room again.
    useful.reset();
    ASSERT_TRUE(WaitUntil([&] { return m_admission->Count() == 2; }));
    auto later = Connect(false);
    EXPECT_TRUE(later->IsOpen());
}

// The listener with an accept that fails, for want of descriptors or
// otherwise, while the test says so, and counts every call.
class ListenerRestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeclareSettingTypes(m_store);
        m_port = UseFreeListeningPorts().first;
        m_listener =
            std::make_unique<PeerListener>([] { return qint64(0); }, [] { return QDateTime::currentDateTime(); },
                                           [this](int descriptor) {
                                               ++m_attempts;
                                               if (m_failures > 0) {
                                                   --m_failures;
                                                   return PeerListener::AcceptResult{-1, m_error};
                                               }
                                               return PeerListener::SystemAccept(descriptor);
                                           },
                                           [this](QTcpSocket* socket, bool) { m_accepted.emplace_back(socket); });
        m_listener->SetListenAddress(QHostAddress::LocalHost);
        m_listener->Enable(true);
        ASSERT_TRUE(m_listener->PlainServer().isListening());
    }
    void TearDown() override
    {
        m_accepted.clear();
        m_listener.reset();
    }
    // Turns of the event loop, each of which sees a waiting connection.
    static void Turns(int count)
    {
        for (int i = 0; i < count; ++i)
            QCoreApplication::processEvents();
    }

    ScopedDataStore m_store;
    std::unique_ptr<PeerListener> m_listener;
    quint16 m_port = 0;
    int m_attempts = 0;
    int m_failures = 0;
    int m_error = 0;
    std::vector<std::unique_ptr<QTcpSocket>> m_accepted;
};

TEST_F(ListenerRestTest, NoDescriptorForAConnectionRestsTheListenerWhichThenTakesIt)
{
    for (int error : {EMFILE, ENFILE, ENOBUFS, ENOMEM}) {
        SCOPED_TRACE(error);
        m_attempts = 0;
        m_error = error;
        m_failures = 1000;
        RawPeer peer;
        ASSERT_TRUE(peer.ConnectTo(m_port));
        ASSERT_TRUE(WaitUntil([&] { return m_attempts > 0; }));
        // The connection waits, the descriptor is still missing: many turns
        // of the loop try no more.
        Turns(200);
        EXPECT_EQ(m_attempts, 1);
        EXPECT_TRUE(m_listener->IsResting());
        EXPECT_TRUE(m_accepted.empty());

        // At the end of the rest the listener tries again, once, and rests
        // again while there is still none.
        m_listener->EndRest();
        Turns(200);
        EXPECT_EQ(m_attempts, 2);
        EXPECT_TRUE(m_listener->IsResting());

        // A descriptor is free: the connection is taken at the next try.
        m_failures = 0;
        m_listener->EndRest();
        ASSERT_TRUE(WaitUntil([&] { return m_accepted.size() == 1; }));
        EXPECT_FALSE(m_listener->IsResting());
        EXPECT_LE(m_attempts, 4);
        m_accepted.clear();
    }
}

TEST_F(ListenerRestTest, AFailureThatTakesTheConnectionAwayDoesNotRest)
{
    // The failed connection is gone from the queue; the next one is taken
    // in the same turn.
    m_error = ECONNABORTED;
    m_failures = 1;
    RawPeer peer;
    ASSERT_TRUE(peer.ConnectTo(m_port));
    ASSERT_TRUE(WaitUntil([&] { return m_accepted.size() == 1; }));
    EXPECT_FALSE(m_listener->IsResting());
}

} // namespace

namespace {

TEST_F(ListenerRestTest, ConnectionsTakeDescriptorsAboveThoseSelectCanWaitOn)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur <= rlim_t(FD_SETSIZE) + 16)
        GTEST_SKIP() << "no descriptors above " << FD_SETSIZE;
    RawPeer peer;
    ASSERT_TRUE(peer.ConnectTo(m_port));
    ASSERT_TRUE(WaitUntil([&] { return m_accepted.size() == 1; }));
    EXPECT_GE(m_accepted.front()->socketDescriptor(), FD_SETSIZE);
    // The client's own sockets still get the lowest free descriptor.
    QTcpSocket own;
    own.connectToHost(QHostAddress::LocalHost, m_port);
    ASSERT_TRUE(WaitUntil([&] { return own.state() == QAbstractSocket::ConnectedState; }));
    EXPECT_LT(own.socketDescriptor(), FD_SETSIZE);
}

} // namespace
