// The connection against the local central server program: log-in, the
// post-log-in messages as the server received them, loss of the server and
// reconnection once it is back.
#include "qtclient/shell/tests/servertestsupport.h"

using namespace servertest;

namespace {

using ServerLocalServerTest = ServerFixture;

TEST_F(ServerLocalServerTest, LogsInToTheLocalServerAndReconnectsAfterItsRestart)
{
    LocalServerProcess local;
    const quint16 port = local.Start(0);
    ASSERT_NE(port, 0);
    SetGlobalSetting("server_port", QString::number(port));
    SetGlobalSetting("username", "tester");
    SetGlobalSetting("password", "secret");
    m_store["room"]["lounge"].Ensure("room_autojoin");
    m_server->TrackUser("friend");
    m_server->RequestPeerAddress("friend");

    m_server->Connect();
    ASSERT_TRUE(WaitUntil([this] { return m_server->IsLoggedIn(); }, 20000));
    EXPECT_EQ(m_events, (QStringList{"Connecting", "Connected"}));
    ASSERT_TRUE(WaitUntil([&] { return local.Received().size() >= 4; }, 20000));
    EXPECT_EQ(local.Received(), (QStringList{"SM_LOGIN", "SM_JOIN_ROOM", "SM_ADD_USER", "SM_GET_PEER_ADDRESS"}));
    // The server's answer clears the pending request; only then is it known
    // not to be repeated after the restart.
    ASSERT_TRUE(WaitUntil([this] { return !m_store["user"]["friend"].Has("user_address_request"); }, 20000));

    local.Kill();
    ASSERT_TRUE(WaitUntil([this] { return m_events.contains("Disconnected"); }, 20000));
    EXPECT_TRUE(m_server->IsAutoReconnectEnabled());
    m_events.clear();

    // The 30-second tick while the server is away: the attempt fails.
    m_server->AttemptReconnect();
    ASSERT_TRUE(WaitUntil([this] { return m_events.size() >= 2; }, 20000));
    EXPECT_EQ(m_events, (QStringList{"Connecting", "ConnectionFailed:socket error"}));
    m_events.clear();

    // Back on the same port: the next tick logs in again. The account exists
    // no longer (a new server), so it is created anew.
    ASSERT_EQ(local.Start(port), port);
    m_server->AttemptReconnect();
    ASSERT_TRUE(WaitUntil([this] { return m_server->IsLoggedIn(); }, 20000));
    EXPECT_EQ(m_events, (QStringList{"Connecting", "Connected"}));
    // The address request was answered before the restart, so it is not
    // repeated.
    ASSERT_TRUE(WaitUntil([&] { return local.Received().size() >= 2; }, 20000));
    EXPECT_EQ(local.Received(), (QStringList{"SM_LOGIN", "SM_ADD_USER"}));
}

} // namespace
