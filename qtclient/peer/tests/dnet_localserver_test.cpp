// End to end against the local central server program: the real client
// ("alice": server connection, peer messenger, distributed network) asks the
// server for searches, gets them as server messages while it has no parent,
// is offered "bob" (a raw client that may take children) as a parent, adopts
// bob at bob's first search, and relays every search to its own child.
#include "qtclient/peer/dnetmanager.h"
#include "qtclient/peer/tests/peertestsupport.h"

using namespace peertest;

namespace {

QByteArray SearchBody(const QByteArray& user, quint32 token, const QByteArray& query)
{
    return Bytes()
        .u8(DNetManager::kDistributedMessage)
        .u32(DNetManager::kSearchRequest)
        .str(user)
        .u32(token)
        .str(query);
}

class DNetLocalServerTest : public LocalServerFixture {
protected:
    void SetUp() override
    {
        LocalServerFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_dnet = std::make_unique<DNetManager>(*m_frameBudget);
        QObject::connect(m_dnet.get(), &DNetManager::DNetSearchRequest,
                         [this](QString user, quint32 token, QString query) {
                             m_searches << QString("%1/%2/%3").arg(user).arg(token).arg(query);
                         });
    }
    void TearDown() override
    {
        m_dnet.reset();
        qttest::DeletePending();
        LocalServerFixture::TearDown();
    }

    std::unique_ptr<DNetManager> m_dnet;
    QStringList m_searches;
};

TEST_F(DNetLocalServerTest, SearchesReachTheChildFromServerAndThenFromTheAdoptedParent)
{
    // bob may take children and listens for them.
    FakeListener bobListens;
    RawClient bob;
    ASSERT_TRUE(bob.LogIn(m_serverPort, "bob"));
    bob.Send(Bytes().u32(SM_SET_WAIT_PORT).u32(bobListens.Port()).u32(0).u32(0));
    bob.Send(Bytes().u32(SM_CAN_PARENT).u8(1));
    ASSERT_TRUE(bob.RoundTrip());
    RawClient carol;
    ASSERT_TRUE(carol.LogIn(m_serverPort, "carol"));

    // alice logs in: it asks for searches and the server offers bob.
    m_server->Connect();
    ASSERT_TRUE(WaitUntil([this] { return m_server->IsLoggedIn(); }, 20000));
    RawPeer child;
    ASSERT_TRUE(child.ConnectTo(m_plainPort));
    child.Write(PlainFrame(PeerInitBody("kid", "D")));
    ASSERT_TRUE(WaitUntil([this] { return m_dnet->ChildCount() == 1; }));
    FrameReader frames;
    EXPECT_EQ(Hex(child.NextBody(frames)), Hex(Bytes().u8(DNetManager::kLevelMessage).u32(0)));

    ASSERT_TRUE(bobListens.WaitForConnections(1));
    RawPeer& bobToAlice = bobListens.Peer(0);
    EXPECT_EQ(Hex(bobToAlice.NextBody(frames)), Hex(PeerInitBody("alice", "D")));
    ASSERT_TRUE(WaitUntil([this] { return m_dnet->CandidateCount() == 1; }));

    // Without a parent, carol's search comes from the server.
    carol.Send(Bytes().u32(SM_FILE_SEARCH).u32(41).str("jazz"));
    EXPECT_EQ(Hex(child.NextBody(frames)), Hex(SearchBody("carol", 41, "jazz")));
    EXPECT_EQ(m_searches, QStringList{"carol/41/jazz"});
    EXPECT_FALSE(m_dnet->HasParent());

    // bob's first search makes bob the parent; alice stops asking the server.
    bobToAlice.Write(PlainFrame(Bytes().u8(DNetManager::kLevelMessage).u32(0)));
    bobToAlice.Write(PlainFrame(SearchBody("carol", 42, "blues")));
    ASSERT_TRUE(WaitUntil([this] { return m_dnet->HasParent(); }));
    EXPECT_EQ(m_dnet->ParentUser(), "bob");
    EXPECT_EQ(m_dnet->Level(), 1);
    EXPECT_EQ(Hex(child.NextBody(frames)), Hex(Bytes().u8(DNetManager::kLevelMessage).u32(1)));
    EXPECT_EQ(Hex(child.NextBody(frames)), Hex(Bytes().u8(DNetManager::kGroupLeaderMessage).str("")));
    EXPECT_EQ(Hex(child.NextBody(frames)), Hex(SearchBody("carol", 42, "blues")));

    // The server now leaves alice to bob: carol's next search does not come
    // from the server. A private message carol sends behind it reaches alice
    // over the same connection a search from the server would have taken.
    ASSERT_TRUE(RoundTrip());
    QStringList chats;
    QObject::connect(m_server.get(), &Server::PrivateChat,
                     [&chats](const QString& user, const QString& text) { chats << user + ": " + text; });
    carol.Send(Bytes().u32(SM_FILE_SEARCH).u32(43).str("folk"));
    carol.Send(Bytes().u32(SM_MESSAGE_USER).str("alice").str("after the search"));
    ASSERT_TRUE(WaitUntil([&chats] { return !chats.isEmpty(); }));
    EXPECT_EQ(chats, QStringList{"carol: after the search"});
    EXPECT_EQ(m_searches, (QStringList{"carol/41/jazz", "carol/42/blues"}));
    EXPECT_TRUE(child.Received().isEmpty());

    // bob's copy is the only one: nothing reaches the child between it and
    // bob's next message.
    const QByteArray next = Bytes().u8(DNetManager::kDistributedMessage).u32(50).str("next");
    bobToAlice.Write(PlainFrame(SearchBody("carol", 43, "folk")) + PlainFrame(next));
    EXPECT_EQ(child.BodiesBefore(next, frames), QList<QByteArray>{SearchBody("carol", 43, "folk")});
    EXPECT_EQ(m_searches, (QStringList{"carol/41/jazz", "carol/42/blues", "carol/43/folk"}));
    EXPECT_TRUE(child.Received().isEmpty());
}

} // namespace
