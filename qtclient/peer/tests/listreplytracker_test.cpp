// The note of a user's shared-file list on its way: it holds while part of
// the list waits in its socket, the newest list of a user is the one noted,
// and every note goes with its socket.
#include "qtclient/peer/listreplytracker.h"

#include "tests/support/qttestsupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using qttest::WaitUntil;

// Connected loopback sockets whose written bytes the other ends read.
class LoopbackSockets {
public:
    explicit LoopbackSockets(int count)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
            EXPECT_TRUE(socket->waitForConnected(10000));
            EXPECT_TRUE(WaitUntil([this] { return m_server.hasPendingConnections(); }));
            QTcpSocket* remote = m_server.nextPendingConnection();
            QObject::connect(remote, &QTcpSocket::readyRead, [remote] { remote->readAll(); });
            m_sockets.push_back(std::move(socket));
        }
    }
    QTcpSocket* operator[](int i) const { return m_sockets.at(size_t(i)).get(); }
    void Close(int i) { m_sockets.at(size_t(i)).reset(); }

private:
    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
};

TEST(ListReplyTrackerTest, AListIsOnItsWayUntilOnlyWhatFollowedItWaits)
{
    LoopbackSockets sockets(1);
    QTcpSocket* socket = sockets[0];
    ListReplyTracker replies;
    EXPECT_FALSE(replies.InFlight("bob"));

    socket->write(QByteArray(4096, 'l'));
    replies.Note("bob", socket);
    EXPECT_TRUE(replies.InFlight("bob"));
    // Until the event loop runs, the list and what follows it all wait.
    replies.CountWrite(socket, 100);
    socket->write(QByteArray(100, 'f'));
    EXPECT_TRUE(replies.InFlight("bob"));
    EXPECT_EQ(replies.Count(), 1);

    ASSERT_TRUE(WaitUntil([socket] { return socket->bytesToWrite() == 0; }));
    EXPECT_FALSE(replies.InFlight("bob"));
    EXPECT_EQ(replies.Count(), 0);
}

TEST(ListReplyTrackerTest, TheNewestListOfAUserIsNotedAndEachNoteGoesWithItsSocket)
{
    LoopbackSockets sockets(3);
    ListReplyTracker replies;
    for (int i : {0, 1}) {
        sockets[i]->write(QByteArray(4096, 'l'));
        replies.Note("bob", sockets[i]);
    }
    EXPECT_TRUE(replies.InFlight("bob"));
    // The older connection going leaves the note of the newer one.
    replies.Forget(sockets[0]);
    EXPECT_TRUE(replies.InFlight("bob"));
    EXPECT_EQ(replies.Count(), 1);
    replies.Forget(sockets[1]);
    EXPECT_EQ(replies.Count(), 0);
    EXPECT_FALSE(replies.InFlight("bob"));

    // A socket destroyed before anyone asked: its list is no longer on its
    // way.
    sockets[2]->write(QByteArray(4096, 'l'));
    replies.Note("carol", sockets[2]);
    sockets.Close(2);
    EXPECT_FALSE(replies.InFlight("carol"));
    EXPECT_EQ(replies.Count(), 0);
}

} // namespace
