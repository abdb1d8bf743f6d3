// The Qt client with a long user list, seen from the wire: 10,000 listed
// users whom the server reports online at the log-in, then a storm of their
// status changes and statistics, with private messages among them. The
// client (qt-peer-driver, the program's own composition root) talks to the
// local server through a relay that puts the server's answers for the
// listed users between the server's own frames.
#include "tests/e2e/pacedpeertestsupport.h"
#include "tests/e2e/wiretestsupport.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

using e2e::Child;
using e2e::Str;
using e2e::U32;

constexpr int kListed = 10000;
// What the relay injects, by the server's codes.
constexpr quint32 kAddUser = 5;
constexpr quint32 kUserStatus = 7;
constexpr quint32 kMessageUser = 22;
constexpr quint32 kUserStats = 36;
// A message must be handled within this long of its arrival. Under the
// sanitisers a client whose work per answer grows with the users online
// needs minutes for the log-in; one whose work does not needs seconds.
constexpr int kAnsweredWithinMs = 30000;

QByteArray Frame(quint32 code, const QByteArray& payload)
{
    return e2e::Framed(U32(code) + payload);
}

QByteArray Stats(quint32 speed, quint32 files)
{
    return U32(speed) + U32(0) + U32(0) + U32(files) + U32(0);
}

QByteArray ListedName(int i)
{
    return "listed" + QByteArray::number(i);
}

// The client's stored data: its account and the listed users, each with an
// entry of his own on the list.
QByteArray ClientData(const QList<QPair<QByteArray, QByteArray>>& settings)
{
    quint32 id = 1;
    QByteArray keys, values, users, members, relations;
    quint32 relationCount = 0;
    for (const auto& setting : settings) {
        keys += U32(id) + Str(setting.first);
        values += U32(id + 1) + Str(setting.second);
        relations += U32(id) + U32(id + 1);
        id += 2;
        ++relationCount;
    }
    for (int i = 0; i < kListed; ++i) {
        users += U32(id) + Str(ListedName(i));
        members += U32(id + 1) + Str(QByteArray::number(i + 1));
        relations += U32(id) + U32(id + 1);
        id += 2;
        ++relationCount;
    }
    const auto count = U32(quint32(settings.size()));
    const auto listed = U32(quint32(kListed));
    return U32(4) + Str("global") + count + keys + Str("global_value") + count + values + Str("user") + listed + users +
           Str("in_user_list") + listed + members + U32(relationCount) + relations;
}

QByteArray PrivateMessage(quint32 id)
{
    return Frame(kMessageUser, U32(id) + U32(1700000000) + Str("friend") + Str("ping " + QByteArray::number(id)) +
                                   QByteArray(1, '\1'));
}

// The driver's report of the message handled.
QByteArray Handled(quint32 id)
{
    return "pm friend " + ("ping " + QByteArray::number(id)).toHex() + " 1";
}

class QtUserListLogInTest : public e2e::DriverTest {
protected:
    QStringList ServerOptions() const override { return {"--quiet"}; }
    void TearDown() override { EXPECT_TRUE(m_alice.Quit()) << m_alice.Transcript(); }

    Child m_alice{"qt-peer-driver alice"};
};

// At the log-in the server answers for every listed user: the reply to the
// request to watch him (online), his status and his statistics; then, for
// four seconds, 2,500 status changes and 2,500 statistics updates a second.
// A private message behind the log-in's answers and one every 200 ms of the
// storm are each handled, in order, within a sanity bound: the client's work
// per answer does not grow with the users online.
TEST_F(QtUserListLogInTest, ListedUsersOnlineAtTheLogInAndTheirStatusStormLeavePrivateMessagesHandled)
{
    e2e::ServerRelay relay(m_serverPort);
    const QString seed = m_root.filePath("alice.dat");
    {
        QList<QPair<QByteArray, QByteArray>> settings = e2e::OwnListeningPorts();
        settings << qMakePair(QByteArray("use_upnp"), QByteArray("no"))
                 << qMakePair(QByteArray("use_natpmp"), QByteArray("no"));
        QFile file(seed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ClientData(settings));
    }
    ASSERT_TRUE(m_alice.Start(MARLPINE_QT_PEER_DRIVER,
                              {"alice", "alicepw", QString::number(relay.Port()), "seed=" + seed}, m_environment));
    ASSERT_TRUE(m_alice.WaitForExact("connected")) << m_alice.Transcript();

    // Waits for the message's report, reading the driver's output; false
    // when it did not come within the bound.
    const auto handled = [&](quint32 id) {
        m_alice.SetStepLimit(kAnsweredWithinMs);
        return m_alice.WaitForExact(Handled(id));
    };

    QByteArray logIn;
    for (int i = 0; i < kListed; ++i)
        logIn +=
            Frame(kAddUser, Str(ListedName(i)) + QByteArray(1, '\1') + U32(2) + Stats(quint32(i * 97), 3) + Str("DE"));
    for (int i = 0; i < kListed; ++i)
        logIn += Frame(kUserStatus, Str(ListedName(i)) + U32(2) + QByteArray(1, '\0'));
    for (int i = 0; i < kListed; ++i)
        logIn += Frame(kUserStats, Str(ListedName(i)) + Stats(quint32(i * 31), 5));
    relay.SendToVarn(logIn + PrivateMessage(1));
    ASSERT_TRUE(handled(1)) << "the log-in's answers held the client";

    // The storm, each frame written when it is due.
    constexpr int kSeconds = 4;
    constexpr int kPerSecond = 2500;
    std::mt19937 random(11);
    std::vector<quint32> status(kListed, 2);
    std::vector<std::pair<qint64, QByteArray>> frames;
    std::vector<quint32> messages;
    const qint64 step = 1000000000LL / kPerSecond;
    for (qint64 i = 0; i < qint64(kSeconds) * kPerSecond; ++i) {
        const int who = int(random() % kListed);
        status[size_t(who)] = (status[size_t(who)] + 1 + random() % 2) % 3;
        frames.emplace_back(i * step,
                            Frame(kUserStatus, Str(ListedName(who)) + U32(status[size_t(who)]) + QByteArray(1, '\0')));
        frames.emplace_back(i * step + step / 2, Frame(kUserStats, Str(ListedName(int(random() % kListed))) +
                                                                       Stats(random() % 500000, random() % 20000)));
        if (i % (kPerSecond / 5) == kPerSecond / 10) {
            messages.push_back(quint32(100 + messages.size()));
            frames.emplace_back(i * step + step / 2, PrivateMessage(messages.back()));
        }
    }
    size_t next = 0;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(e2e::PumpUntil(
        [&] {
            QByteArray due;
            while (next < frames.size() && frames[next].first <= clock.nsecsElapsed())
                due += frames[next++].second;
            relay.SendToVarn(due);
            return next == frames.size();
        },
        kSeconds * 1000 + kAnsweredWithinMs));
    for (quint32 id : messages)
        EXPECT_TRUE(handled(id)) << "message " << id << " of the storm";
}

} // namespace
