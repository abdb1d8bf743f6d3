// A node of the distributed network under a parent that floods it with
// searches, in each client: two children that read at once beside forty
// that never read. The stalled children's queues fill the bound of all
// children together, and they lose searches and then their connections;
// the reading children get every search all the same.
//
// The test is the parent: a stranger logged in at the local server before
// the client, which the server offers the client as its parent. The
// children are plain sockets connected to the client's listening port from
// 127.0.0.2 on; the server tells the client its own address is 127.0.0.250,
// since a client takes children only from addresses below its own.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "tests/e2e/wiretestsupport.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using e2e::Child;
using e2e::Framed;
using e2e::PeerInit;
using e2e::SM_CAN_PARENT;
using e2e::SM_SET_WAIT_PORT;
using e2e::Str;
using e2e::U32;

constexpr quint32 kSearchCode = 49;
constexpr int kReadingChildren = 2;
constexpr int kStalledChildren = 40;
// The flood: with queries this long, the stalled children's queues reach
// the bound of all children after some 800 searches, and the children are
// closed some 500 searches later. Until then a reading child that was
// judged by its last send's completion lost most searches.
constexpr int kSearchesPerSecond = 500;
constexpr int kFloodSearches = 2000;
constexpr int kQueryLength = 300;
// Tokens of the searches before the flood and of the one after it.
constexpr quint32 kFirstHelloToken = 1000000;
constexpr quint32 kLastToken = 2000000;

QByteArray SearchBody(quint32 token, const QByteArray& query)
{
    return QByteArray(1, '\3') + U32(kSearchCode) + Str("seeker") + U32(token) + Str(query);
}

QByteArray FloodQuery(int i)
{
    QByteArray query = "flood " + QByteArray::number(i) + " ";
    return query + QByteArray(kQueryLength - query.size(), 'x');
}

QHostAddress ChildAddress(int i)
{
    return QHostAddress(quint32(0x7F000002u + quint32(i)));
}

// A child that reads at once: the tokens of the searches that came.
class ReadingChild {
public:
    bool Connect(quint16 port, const QHostAddress& from, const QByteArray& user)
    {
        if (!m_socket.bind(from))
            return false;
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(e2e::kStepMs))
            return false;
        m_socket.write(Framed(PeerInit(user, "D")));
        return true;
    }
    void Read()
    {
        m_pending += m_socket.readAll();
        while (m_pending.size() >= 4) {
            const int length = int(e2e::ToU32(m_pending));
            if (m_pending.size() < 4 + length)
                break;
            const QByteArray body = m_pending.mid(4, length);
            m_pending.remove(0, 4 + length);
            // Code 3, inner code, then the user (a length and "seeker").
            const int tokenAt = 1 + 4 + 4 + 6;
            if (body.size() >= tokenAt + 4 && e2e::ToU32(body, 1) == kSearchCode)
                ++tokens[e2e::ToU32(body, tokenAt)];
        }
    }
    bool Closed() const { return m_socket.state() != QAbstractSocket::ConnectedState; }
    bool HasData() const { return !tokens.empty(); }

    std::map<quint32, int> tokens;

private:
    QTcpSocket m_socket;
    QByteArray m_pending;
};

// A child that never reads, over a connection that takes little into the
// system's buffers, as one over a slow line does: what it does not read
// soon waits in the node. -1 when the connection fails.
int StalledChild(quint16 port, const QHostAddress& from, const QByteArray& user)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int receiveBuffer = 4096;
    const int segment = 536;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from.toIPv4Address());
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const QByteArray init = Framed(PeerInit(user, "D"));
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0 ||
        ::send(fd, init.constData(), size_t(init.size()), MSG_NOSIGNAL) != init.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether something the node sent waits unread on a stalled child's
// connection; false also when the node closed it.
bool HasData(int fd)
{
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
}

class DNetFloodTest : public e2e::DriverTest {
protected:
    QStringList ServerOptions() const override
    {
        return {"--login-address", "127.0.0.250", "--show-frames", QString::number(SM_CAN_PARENT)};
    }

    void TearDown() override
    {
        for (int fd : m_stalled)
            ::close(fd);
        m_readers.clear();
        EXPECT_TRUE(m_client.Quit()) << m_client.Transcript();
    }

    // The stranger logs in, listens, and tells the server that it can take
    // children: every client that logs in later is offered it as a parent.
    void OfferAParent()
    {
        ASSERT_TRUE(m_listener.listen(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(m_serverLink.Connect(m_serverPort));
        ASSERT_TRUE(e2e::WireLogIn(m_serverLink, "papa", "papapw")) << m_server.Transcript();
        m_serverLink.Send(SM_SET_WAIT_PORT, U32(m_listener.serverPort()) + U32(0) + U32(0));
        m_serverLink.Send(SM_CAN_PARENT, QByteArray(1, '\1'));
        // The server answers a later question only once it has read these.
        ASSERT_EQ(e2e::WirePeerPort(m_serverLink, "papa"), m_listener.serverPort()) << m_server.Transcript();
    }

    // Runs the event loop (the programs' output is read meanwhile) until the
    // condition holds or a step's time is up.
    bool Await(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        QTimer tick;
        tick.start(5);
        while (!done()) {
            if (clock.elapsed() > e2e::kStepMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    void ReadAll()
    {
        for (auto& reader : m_readers)
            reader->Read();
    }

    // The client, logged in as alice, connects to the parent; the children
    // connect to it; the parent's first searches reach every child, and
    // then it floods the client. The reading children get every search.
    void FloodAndCount()
    {
        ASSERT_TRUE(Await([&] { return m_listener.hasPendingConnections(); })) << Transcripts();
        std::unique_ptr<QTcpSocket> parent(m_listener.nextPendingConnection());
        const quint16 port = e2e::WirePeerPort(m_serverLink, "alice");
        ASSERT_NE(port, 0) << Transcripts();

        for (int i = 0; i < kReadingChildren; ++i) {
            m_readers.push_back(std::make_unique<ReadingChild>());
            ASSERT_TRUE(m_readers.back()->Connect(port, ChildAddress(i), "reader" + QByteArray::number(i)));
        }
        for (int i = 0; i < kStalledChildren; ++i) {
            m_stalled.push_back(
                StalledChild(port, ChildAddress(kReadingChildren + i), "stalled" + QByteArray::number(i)));
            ASSERT_GE(m_stalled.back(), 0);
        }
        // Searches go out until every child has one: all are taken.
        quint32 hello = kFirstHelloToken;
        const auto everyChildHasOne = [&] {
            ReadAll();
            for (const auto& reader : m_readers) {
                if (!reader->HasData())
                    return false;
            }
            for (int fd : m_stalled) {
                if (!HasData(fd))
                    return false;
            }
            return true;
        };
        QElapsedTimer sinceHello;
        ASSERT_TRUE(Await([&] {
            if (everyChildHasOne())
                return true;
            if (!sinceHello.isValid() || sinceHello.elapsed() > 200) {
                parent->write(Framed(SearchBody(hello++, "hello")));
                sinceHello.start();
            }
            return false;
        })) << Transcripts();

        // The flood, paced by the clock.
        QElapsedTimer clock;
        clock.start();
        int sent = 0;
        ASSERT_TRUE(Await([&] {
            const int due = std::min<int>(kFloodSearches, int(clock.elapsed() * kSearchesPerSecond / 1000) + 1);
            QByteArray frames;
            for (; sent < due; ++sent)
                frames += Framed(SearchBody(quint32(sent), FloodQuery(sent)));
            if (!frames.isEmpty())
                parent->write(frames);
            ReadAll();
            return sent == kFloodSearches;
        }));
        // Behind the flood, a search that tells the readers all has come
        // that will (sent again while a reader lacks it, in case it is lost).
        QElapsedTimer sinceLast;
        for (size_t i = 0; i < m_readers.size(); ++i) {
            ReadingChild& reader = *m_readers[i];
            const std::string which = "reader " + std::to_string(i);
            ASSERT_TRUE(Await([&] {
                reader.Read();
                if (reader.tokens.count(kLastToken) != 0 || reader.Closed())
                    return true;
                if (!sinceLast.isValid() || sinceLast.elapsed() > 1000) {
                    parent->write(Framed(SearchBody(kLastToken, "last")));
                    sinceLast.start();
                }
                return false;
            })) << which + "\n" + Transcripts();
            int missing = 0;
            int repeated = 0;
            for (int token = 0; token < kFloodSearches; ++token) {
                const auto found = reader.tokens.find(quint32(token));
                missing += found == reader.tokens.end() ? 1 : 0;
                repeated += found != reader.tokens.end() && found->second > 1 ? 1 : 0;
            }
            EXPECT_EQ(missing, 0) << which << " lost searches";
            EXPECT_EQ(repeated, 0) << which;
            EXPECT_FALSE(reader.Closed()) << which;
        }
    }

    std::string Transcripts() { return m_client.Transcript() + m_server.Transcript(); }

    QTcpServer m_listener;
    e2e::Wire m_serverLink;
    Child m_client{"client"};
    std::vector<std::unique_ptr<ReadingChild>> m_readers;
    std::vector<int> m_stalled;
};

TEST_F(DNetFloodTest, VarnsReadingChildrenGetEverySearchBesideStalledOnes)
{
    ASSERT_NO_FATAL_FAILURE(OfferAParent());
    ASSERT_TRUE(m_client.Start(MARLPINE_CLASSIC_PEER_DRIVER, {"alice", "alicepw"}, m_environment));
    ASSERT_TRUE(m_client.WaitForExact("connected")) << m_client.Transcript();
    // Varn takes children once it knows its speed, and then tells the
    // server it can.
    ASSERT_TRUE(m_server.WaitForExact("frame alice 100 01")) << Transcripts();
    ASSERT_NO_FATAL_FAILURE(FloodAndCount());
    EXPECT_TRUE(m_client.Shows("dnet-parent papa")) << Transcripts();
}

TEST_F(DNetFloodTest, MarlpineQtsReadingChildrenGetEverySearchBesideStalledOnes)
{
    ASSERT_NO_FATAL_FAILURE(OfferAParent());
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(m_client, "alice"));
    ASSERT_NO_FATAL_FAILURE(FloodAndCount());
    EXPECT_TRUE(m_client.Shows("dnet-parent papa")) << Transcripts();
}

} // namespace
