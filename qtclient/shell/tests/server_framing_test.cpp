// Cutting the server's byte stream into messages, whatever chunks it arrives
// in, and refusing a length that would have the client allocate without bound.
#include "qtclient/shell/tests/servertestsupport.h"

using namespace servertest;

namespace {

class ServerFramingTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        UseScripted();
        LogIn();
        // SM_RELOGGED carries no fields and announces itself with a signal:
        // each one dispatched is one message cut from the stream.
        QObject::connect(m_server.get(), &Server::LoggedInElsewhere, [this] { ++m_dispatched; });
    }

    // Writes the bytes; when a count of dispatched messages is expected,
    // waits for it. A piece that completes no message is followed by one
    // that does: the count then shows what the piece left behind.
    void Deliver(const QByteArray& bytes, int dispatched = -1)
    {
        m_scripted.Write(bytes);
        if (dispatched >= 0) {
            EXPECT_TRUE(WaitUntil([&] { return m_dispatched >= dispatched; }));
        }
    }

    static QByteArray Relogged() { return Body(SM_RELOGGED).frame(); }

    int m_dispatched = 0;
};

TEST_F(ServerFramingTest, ALengthSplitInTwoIsReadOnceComplete)
{
    // A whole message ahead of the piece in the same write: once it is
    // dispatched, the piece has been read too.
    const QByteArray frame = Relogged();
    Deliver(Relogged() + frame.left(2), 1);
    EXPECT_EQ(m_dispatched, 1);
    Deliver(frame.mid(2, 2));
    Deliver(frame.mid(4), 2);
    EXPECT_EQ(m_dispatched, 2);
    // A length complete without its body.
    Deliver(Relogged() + frame.left(4), 3);
    EXPECT_EQ(m_dispatched, 3);
    Deliver(frame.mid(4), 4);
    EXPECT_EQ(m_dispatched, 4);
}

// A handler that lets the event loop turn (as a box waiting for the user
// would) leaves nothing that arrived meanwhile waiting for the server's next
// message: the socket buffers it without another readyRead, and the reader
// takes it once the handler returns.
TEST_F(ServerFramingTest, WhatArrivesWhileAHandlerWaitsIsReadWhenItReturns)
{
    QStringList chats;
    QObject::connect(m_server.get(), &Server::PrivateChat,
                     [&](const QString& user, const QString& text) { chats << user + ": " + text; });
    bool waited = false;
    QObject::connect(m_server.get(), &Server::LoggedInElsewhere, [&] {
        if (waited)
            return;
        waited = true;
        m_scripted.Write(Body(SM_MESSAGE_USER).u32(7).u32(1700000000).str("bob").str("hi").u8(1).frame());
        EXPECT_TRUE(m_scripted.WaitTakenByClient());
        EXPECT_TRUE(chats.isEmpty());
    });
    Deliver(Relogged(), 1);
    EXPECT_TRUE(WaitUntil([&] { return m_scripted.Codes().contains(SM_MESSAGE_ACKED); }));
    EXPECT_EQ(chats, QStringList{"bob: hi"});
    EXPECT_TRUE(m_scripted.Bodies().contains(Body(SM_MESSAGE_ACKED).u32(7).bytes()));
}

TEST_F(ServerFramingTest, SeveralFramesInOneReadAndTheRestInTheNext)
{
    const QByteArray third = Relogged();
    Deliver(Relogged() + Relogged() + third.left(6), 2);
    EXPECT_EQ(m_dispatched, 2);
    Deliver(third.mid(6), 3);
    EXPECT_EQ(m_dispatched, 3);
}

TEST_F(ServerFramingTest, BodiesTooShortForACodeAreDiscarded)
{
    const QByteArray shortBodies[] = {QByteArray(), QByteArray("\x29\0\0", 3)};
    for (const QByteArray& body : shortBodies) {
        m_dispatched = 0;
        Deliver(Frame(body) + Relogged(), 1);
        EXPECT_EQ(m_dispatched, 1) << body.size();
        // A short frame at the very end of a read is no obstacle either.
        Deliver(Frame(body));
        Deliver(Relogged(), 2);
        EXPECT_EQ(m_dispatched, 2) << body.size();
    }
    EXPECT_TRUE(m_server->IsLoggedIn());
}

TEST_F(ServerFramingTest, TheBufferGrowsWithTheBytesThatArrive)
{
    // Small frames fit the initial storage.
    Deliver(Relogged(), 1);
    EXPECT_EQ(m_server->ReceiveBufferCapacity(), MemStream::kInitialCapacity);

    // A whole frame of 1000 bytes arriving at once: storage of exactly 1000.
    QByteArray big = Body(SM_RELOGGED).bytes() + QByteArray(996, 'x');
    Deliver(Frame(big), 2);
    EXPECT_EQ(m_dispatched, 2);
    EXPECT_EQ(m_server->ReceiveBufferCapacity(), 1000);
    Deliver(Relogged(), 3);
    EXPECT_EQ(m_server->ReceiveBufferCapacity(), 1000);

    // A length of 40 MB with only a few bytes behind it allocates for the
    // bytes, not for the length.
    QByteArray header(4, '\0');
    qToLittleEndian<quint32>(40000000, header.data());
    Deliver(header + QByteArray(2000, 'y'));
    ASSERT_TRUE(WaitUntil([this] { return m_server->ReceiveBufferCapacity() >= 2000; }));
    EXPECT_TRUE(m_server->IsLoggedIn());
    EXPECT_LE(m_server->ReceiveBufferCapacity(), 4096);
    EXPECT_EQ(m_dispatched, 3);
}

TEST_F(ServerFramingTest, ALengthAboveTheBoundClosesTheConnection)
{
    QByteArray header(4, '\0');
    qToLittleEndian<quint32>(Server::kMaxFrameLength + 1, header.data());
    m_scripted.Write(header + Relogged());
    ASSERT_TRUE(WaitUntil([this] { return !m_server->IsLoggedIn(); }));
    EXPECT_EQ(m_dispatched, 0);
    EXPECT_EQ(m_events.last(), "Disconnected");
    EXPECT_FALSE(m_server->IsLoggedIn());
    EXPECT_TRUE(WaitUntil([this] { return !m_scripted.HasClient(); }));
    EXPECT_LE(m_server->ReceiveBufferCapacity(), MemStream::kInitialCapacity);
    // A lost connection, not a request to stay away: reconnection goes on.
    EXPECT_TRUE(m_server->IsAutoReconnectEnabled());
}

TEST_F(ServerFramingTest, AFrameCutByALostConnectionLeavesNothingBehind)
{
    Deliver(Relogged().left(6));
    m_scripted.CloseClient();
    ASSERT_TRUE(WaitUntil([this] { return !m_server->IsLoggedIn(); }));

    // The next connection's first message is read from its first byte.
    m_server->Connect();
    ASSERT_TRUE(WaitUntil([this] { return m_scripted.Connections() == 2 && !m_scripted.Codes().isEmpty(); }));
    m_scripted.AcceptLogIn();
    ASSERT_TRUE(WaitUntil([this] { return m_server->IsLoggedIn(); }));
}

} // namespace
