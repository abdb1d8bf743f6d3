// The connection's states: attempts, log-in, refusal, time-out, loss,
// reconnection, the post-log-in routine and the setting migrations.
#include "qtclient/shell/tests/servertestsupport.h"

using namespace servertest;

namespace {

using ServerConnectionTest = ServerFixture;

TEST_F(ServerConnectionTest, WithoutAUserNameNothingHappens)
{
    UseScripted(QByteArray(), "pw");
    // An attempt starts within the call: announced, and the state changed.
    m_server->Connect();
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_EQ(m_server->GetState(), Server::StateDisconnected);
    // With a name, the next call makes the only connection the server sees.
    SetGlobalSetting("username", "me");
    m_server->Connect();
    ASSERT_TRUE(WaitUntil([this] { return m_scripted.Codes() == QList<quint32>{SM_LOGIN}; }));
    EXPECT_EQ(m_scripted.Connections(), 1);
    EXPECT_EQ(m_events, QStringList{"Connecting"});
}

TEST_F(ServerConnectionTest, AMissingPasswordFailsWithoutLoggingInAsAnyoneElse)
{
    UseScripted("me", QByteArray());
    m_server->Connect();
    ASSERT_TRUE(WaitUntil([this] { return m_events.size() >= 2; }));
    EXPECT_EQ(m_events, (QStringList{"Connecting", "ConnectionFailed:EMPTYPASSWORD"}));
    // The client closes the connection: whatever it wrote before has arrived
    // once the server sees the end.
    ASSERT_TRUE(WaitUntil([this] { return m_scripted.Connections() == 1 && !m_scripted.HasClient(); }));
    EXPECT_TRUE(m_scripted.Received().isEmpty()); // no log-in of any kind
    EXPECT_EQ(GlobalSetting("username"), "me");
    EXPECT_TRUE(m_store["global"].FindItem("password").IsNull());
    EXPECT_EQ(m_server->GetState(), Server::StateDisconnected);
}

TEST_F(ServerConnectionTest, RepeatedConnectAndEarlyDisconnectChangeNothing)
{
    UseScripted();
    m_server->Connect();
    m_server->Connect();
    m_server->Disconnect(); // only a logged-in connection is ended
    ASSERT_TRUE(m_scripted.WaitForClient());
    ASSERT_TRUE(WaitUntil([this] { return m_scripted.Codes() == QList<quint32>{SM_LOGIN}; }));
    EXPECT_EQ(m_events, QStringList{"Connecting"});
    EXPECT_EQ(m_scripted.Connections(), 1);
}

TEST_F(ServerConnectionTest, ARefusedLogInReportsTheServersReason)
{
    UseScripted();
    m_server->Connect();
    ASSERT_TRUE(WaitUntil([this] { return !m_scripted.Codes().isEmpty(); }));
    m_scripted.Write(Body(SM_LOGIN).u8(0).str("INVALIDPASS").frame());
    ASSERT_TRUE(WaitUntil([this] { return m_events.size() >= 2; }));
    EXPECT_EQ(m_events, (QStringList{"Connecting", "ConnectionFailed:INVALIDPASS"}));
    EXPECT_EQ(m_server->GetState(), Server::StateDisconnected);
    EXPECT_FALSE(m_server->IsAutoReconnectEnabled());
    EXPECT_TRUE(WaitUntil([this] { return !m_scripted.HasClient(); }));
}

TEST_F(ServerConnectionTest, ASilentServerTimesOutLikeASocketErrorAndReconnectionGoesOn)
{
    UseScripted();
    LogIn();
    m_scripted.CloseClient();
    ASSERT_TRUE(WaitUntil([this] { return m_events.contains("Disconnected"); }));
    m_events.clear();

    // The server accepts the connection but never answers the log-in.
    m_server->AttemptReconnect();
    ASSERT_TRUE(WaitUntil([this] { return m_scripted.Connections() == 2 && !m_scripted.Codes().isEmpty(); }));
    m_server->OnLogInTimeout();
    EXPECT_EQ(m_events, (QStringList{"Connecting", "ConnectionFailed:socket error"}));
    EXPECT_EQ(m_server->GetState(), Server::StateDisconnected);
    EXPECT_TRUE(m_server->IsAutoReconnectEnabled());
    EXPECT_TRUE(WaitUntil([this] { return !m_scripted.HasClient(); }));

    // The next 30-second tick tries again.
    m_events.clear();
    m_server->AttemptReconnect();
    ASSERT_TRUE(WaitUntil([this] { return m_scripted.Connections() == 3 && !m_scripted.Codes().isEmpty(); }));
    m_scripted.AcceptLogIn();
    ASSERT_TRUE(WaitUntil([this] { return m_server->IsLoggedIn(); }));
    EXPECT_EQ(m_events, (QStringList{"Connecting", "Connected"}));
    // Logged in, the time-out is no longer armed.
    m_server->OnLogInTimeout();
    EXPECT_TRUE(m_server->IsLoggedIn());
}

TEST_F(ServerConnectionTest, ALostConnectionShowsEveryoneOfflineAndIsReestablished)
{
    UseScripted();
    LogIn();
    m_store["user"]["ann"].Ensure("is_online");
    m_store["user"]["bob"].Ensure("is_online");
    m_store["user"]["cid"].Ensure("is_offline");
    m_events.clear();
    m_scripted.CloseClient();
    ASSERT_TRUE(WaitUntil([this] { return m_events.contains("Disconnected"); }));
    // Nobody's status is known without the connection, offline no more
    // than online.
    for (const char* name : {"ann", "bob", "cid"}) {
        EXPECT_FALSE(m_store["user"][name].Has("is_online")) << name;
        EXPECT_FALSE(m_store["user"][name].Has("is_offline")) << name;
    }
    EXPECT_TRUE(m_server->IsAutoReconnectEnabled());

    // The new attempt ends the old socket for good: the error and the close
    // of the lost connection were one loss.
    m_server->AttemptReconnect();
    ASSERT_TRUE(WaitUntil([this] { return m_scripted.Connections() == 2 && !m_scripted.Codes().isEmpty(); }));
    EXPECT_EQ(m_events, (QStringList{"Disconnected", "Connecting"}));
}

TEST_F(ServerConnectionTest, DisconnectOnRequestOrLoggedInElsewhereStopsReconnection)
{
    UseScripted();
    LogIn();
    m_server->Disconnect();
    EXPECT_EQ(m_events.last(), "Disconnected");
    EXPECT_FALSE(m_server->IsAutoReconnectEnabled());
    // An attempt starts within the call: announced, and the state changed.
    m_server->AttemptReconnect();
    EXPECT_EQ(m_events.last(), "Disconnected");
    EXPECT_EQ(m_server->GetState(), Server::StateDisconnected);

    m_server->Connect();
    ASSERT_TRUE(WaitUntil([this] { return m_scripted.Connections() == 2 && !m_scripted.Codes().isEmpty(); }));
    m_scripted.AcceptLogIn();
    ASSERT_TRUE(WaitUntil([this] { return m_server->IsLoggedIn(); }));
    bool elsewhere = false;
    QObject::connect(m_server.get(), &Server::LoggedInElsewhere, [&] { elsewhere = true; });
    m_scripted.Write(Body(SM_RELOGGED).frame());
    ASSERT_TRUE(WaitUntil([&] { return elsewhere; }));
    EXPECT_FALSE(m_server->IsAutoReconnectEnabled());
    m_scripted.CloseClient();
    ASSERT_TRUE(WaitUntil([this] { return !m_server->IsLoggedIn(); }));
    m_server->AttemptReconnect();
    EXPECT_EQ(m_events.last(), "Disconnected");
    EXPECT_EQ(m_server->GetState(), Server::StateDisconnected);
    EXPECT_EQ(m_scripted.Connections(), 2);
}

TEST_F(ServerConnectionTest, ALogInReplyCountsOnlyWhileConnecting)
{
    UseScripted();
    SetGlobalSetting("is_supporter", "yes");
    LogIn();
    EXPECT_TRUE(m_store["global"].FindItem("is_supporter").Get("global_value").IsNull());
    m_scripted.AcceptLogIn();
    // Frames are read in order: once the notice behind it is handled, the
    // second reply has been too.
    bool elsewhere = false;
    QObject::connect(m_server.get(), &Server::LoggedInElsewhere, [&] { elsewhere = true; });
    m_scripted.Write(Body(SM_RELOGGED).frame());
    ASSERT_TRUE(WaitUntil([&] { return elsewhere; }));
    EXPECT_EQ(m_events.count("Connected"), 1);
}

TEST_F(ServerConnectionTest, PostLogInRejoinsRoomsOnceThenAnnouncesUsersAndPendingAddresses)
{
    UseScripted();
    m_store["room"]["jazz"].Ensure("room_autojoin");
    m_store["room"]["rock"].Ensure("room_autojoin");
    m_store["room"]["quiet"];
    for (const char* name : {"ann", "bob", "cid"})
        m_server->TrackUser(name); // not logged in: recorded, not sent
    m_server->RequestPeerAddress("bob");
    SetGlobalSetting("accept_room_list", "no");

    // A listener's own send on Connected comes after everything the routine
    // sent: Connected is its last step.
    auto listener = QObject::connect(m_server.get(), &Server::Connected, [this] { m_server->SendUploadSpeed(1); });
    m_server->Connect();
    ASSERT_TRUE(WaitUntil([this] { return !m_scripted.Codes().isEmpty(); }));
    m_scripted.ClearReceived();
    m_scripted.AcceptLogIn();
    const QList<quint32> expected{SM_JOIN_ROOM, SM_JOIN_ROOM,        SM_ADD_USER,    SM_ADD_USER,
                                  SM_ADD_USER,  SM_GET_PEER_ADDRESS, SM_UPLOAD_SPEED};
    ASSERT_TRUE(WaitUntil([&] { return m_scripted.Codes().size() >= expected.size(); }));
    EXPECT_EQ(m_scripted.Codes(), expected);
    QObject::disconnect(listener);
    EXPECT_EQ(m_events, (QStringList{"Connecting", "Connected"}));
    EXPECT_EQ(GlobalSetting("accept_room_list"), "yes");
    const QList<QByteArray> bodies = m_scripted.Bodies();
    EXPECT_EQ(Hex(bodies[5]), Hex(Body(SM_GET_PEER_ADDRESS).str("bob").bytes()));

    // A reconnection later in the run rejoins no room.
    m_scripted.CloseClient();
    ASSERT_TRUE(WaitUntil([this] { return !m_server->IsLoggedIn(); }));
    m_server->AttemptReconnect();
    ASSERT_TRUE(WaitUntil([this] { return m_scripted.Connections() == 2 && !m_scripted.Codes().isEmpty(); }));
    m_scripted.ClearReceived();
    m_scripted.AcceptLogIn();
    ASSERT_TRUE(WaitUntil([this] { return m_scripted.Codes().size() >= 4; }));
    UpToMarker();
    EXPECT_EQ(m_scripted.Codes(), (QList<quint32>{SM_ADD_USER, SM_ADD_USER, SM_ADD_USER, SM_GET_PEER_ADDRESS}));
}

TEST_F(ServerConnectionTest, ThePasswordIsNeverLogged)
{
    LogCapture log;
    UseScripted("me", "hunter22");
    LogIn();
    ASSERT_FALSE(log.lines.isEmpty());
    for (const QString& line : qAsConst(log.lines))
        EXPECT_FALSE(line.contains("hunter22")) << line.toStdString();
}

TEST_F(ServerConnectionTest, LoadedSettingsAreMigrated)
{
    const struct {
        const char* port;   // stored server_port, or null
        const char* natpmp; // stored use_natpmp, or null (never written)
        const char* upnp;   // stored use_upnp, or null
        const char* portAfter;
        const char* upnpAfter;
    } cases[] = {
        {nullptr, nullptr, nullptr, "2416", "yes"}, // a fresh start
        {"80", "no", "no", "2416", "no"},
        {"2240", "no", "yes", "2240", "yes"},
        {"x80", nullptr, "no", "x80", "yes"},
    };
    for (const auto& c : cases) {
        m_store["global"].RemoveAllItems();
        SetGlobalSetting("server_port", "2416"); // the default written before the load
        if (c.port)
            SetGlobalSetting("server_port", c.port);
        if (c.natpmp)
            SetGlobalSetting("use_natpmp", c.natpmp);
        if (c.upnp)
            SetGlobalSetting("use_upnp", c.upnp);
        emit m_saver->dataLoaded();
        EXPECT_EQ(GlobalSetting("server_port"), c.portAfter) << c.port;
        EXPECT_EQ(GlobalSetting("use_upnp"), c.upnpAfter) << c.port;
    }
}

} // namespace
