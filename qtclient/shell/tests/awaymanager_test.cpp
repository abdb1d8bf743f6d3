// The away manager: the user's choice, idleness and activity, the automatic
// switch, and what reaches the server.
#include "qtclient/shell/tests/servertestsupport.h"

#include "qtclient/shell/awaymanager.h"

using namespace servertest;

namespace {

// Stands in for the application object's idle and back signals.
class ActivitySource : public QObject {
    Q_OBJECT
signals:
    void UserActivityIdle();
    void UserActivityResumed();
};

// Before each test the fixture logs in against the scripted server, so status changes are sent at
// once. Every AwaySet the manager emits is recorded as away or available in m_announced.
class AwayManagerTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        UseScripted();
        LogIn();
        m_away = std::make_unique<AwayManager>();
        QObject::connect(m_away.get(), &AwayManager::AwaySet,
                         [this](bool away) { m_announced << (away ? "away" : "available"); });
    }
    void TearDown() override
    {
        m_away.reset();
        ServerFixture::TearDown();
    }

    // The SM_SET_STATUS values the server received since the last call.
    QList<quint32> TakeStatusesSent()
    {
        QList<quint32> statuses;
        // Each received body starts with its message code, little-endian. For SM_SET_STATUS the
        // status value follows at offset 4.
        for (const QByteArray& body : ScriptedServer::BodiesOf(UpToMarker())) {
            if (qFromLittleEndian<quint32>(body.constData()) == SM_SET_STATUS)
                statuses << qFromLittleEndian<quint32>(body.constData() + 4);
        }
        // Clearing what was received makes each call see only what was sent since the previous
        // one.
        m_scripted.ClearReceived();
        return statuses;
    }

    std::unique_ptr<AwayManager> m_away;
    QStringList m_announced;
};

TEST_F(AwayManagerTest, ConstructionWritesTheDefaults)
{
    // These values are the opposite of the defaults, to show that construction overwrites them
    // rather than keeping them.
    SetGlobalSetting("availability_status", "away");
    SetGlobalSetting("auto_away_on_idle", "no");
    AwayManager fresh;
    EXPECT_EQ(GlobalSetting("availability_status"), "available");
    EXPECT_EQ(GlobalSetting("auto_away_on_idle"), "yes");
    EXPECT_FALSE(fresh.IsAway());
    EXPECT_TRUE(fresh.IsAutoAwayOnIdle());
}

TEST_F(AwayManagerTest, TransitionsByHandByIdlenessAndByTheAutomaticSwitch)
{
    enum Action { Button, Idle, Resumed, AutoOff, AutoOn, LoggedIn };
    // Each step holds the action and the button's choice (used only by Button). It then holds the
    // expected stored status and by-hand state, the statuses sent (1 on going away, 2 on becoming
    // available, as the announcements beside them show) and the announcements.
    const struct {
        Action action;
        bool buttonAway; // for Button
        const char* status;
        bool byHand;
        QList<quint32> sent;
        QStringList announced;
    } steps[] = {
        {Idle, false, "away", false, {1}, {"away"}},
        {Resumed, false, "available", false, {2}, {"available"}},
        {Button, true, "away", true, {1}, {"away"}},
        {Idle, false, "away", true, {}, {}},
        {Resumed, false, "away", true, {}, {}},
        {LoggedIn, false, "away", true, {1}, {}},
        {Button, false, "available", false, {2}, {"available"}},
        {Idle, false, "away", false, {1}, {"away"}}, // the automatic switch works again
        {Idle, false, "away", false, {}, {}},        // already away
        {Button, false, "available", false, {2}, {"available"}},
        {Idle, false, "away", false, {1}, {"away"}},
        {AutoOff, false, "away", false, {}, {}},
        {Resumed, false, "away", false, {}, {}}, // stays away until the button
        {Button, false, "available", false, {2}, {"available"}},
        {Idle, false, "available", false, {}, {}},
        {LoggedIn, false, "available", false, {}, {}}, // an available user sends nothing
        {AutoOn, false, "available", false, {}, {}},
        {Idle, false, "away", false, {1}, {"away"}},
    };
    // Steps run in order, and each depends on the state the previous one left. After the button
    // sets away, idleness and activity change nothing, and a log-in resends 1 without an
    // announcement. Only pressing available gives control back to the automatic switch.
    int index = 0;
    for (const auto& step : steps) {
        switch (step.action) {
        case Button: m_away->ApplyAvailabilityStatus(step.buttonAway); break;
        case Idle: m_away->OnUserActivityIdle(); break;
        case Resumed: m_away->OnUserActivityResumed(); break;
        case AutoOff: m_away->SetAutoAwayOnIdle(false); break;
        case AutoOn: m_away->SetAutoAwayOnIdle(true); break;
        case LoggedIn: m_away->OnConnected(); break;
        }
        // The step index in each failure message names the row that went wrong.
        EXPECT_EQ(GlobalSetting("availability_status"), step.status) << "step " << index;
        EXPECT_EQ(m_away->IsAwayByHand(), step.byHand) << "step " << index;
        EXPECT_EQ(TakeStatusesSent(), step.sent) << "step " << index;
        EXPECT_EQ(m_announced, step.announced) << "step " << index;
        // Announcements are cleared after every step, so each row lists only its own.
        m_announced.clear();
        ++index;
    }
}

TEST_F(AwayManagerTest, AStoredAwayStatusActsAsAnAutomaticOne)
{
    // As after a restart: the data file said away, nobody pressed the button.
    SetGlobalSetting("availability_status", "away");
    // A stored away that no button set behaves as an automatic one. Idleness sends nothing because
    // the user is already away, and activity brings them back and sends 2.
    m_away->OnUserActivityIdle();
    EXPECT_EQ(TakeStatusesSent(), QList<quint32>());
    m_away->OnUserActivityResumed();
    EXPECT_FALSE(m_away->IsAway());
    EXPECT_EQ(TakeStatusesSent(), QList<quint32>{2});

    // Values other than the known ones: available, and no automatic switch.
    SetGlobalSetting("availability_status", "Away");
    SetGlobalSetting("auto_away_on_idle", "true");
    EXPECT_FALSE(m_away->IsAway());
    EXPECT_FALSE(m_away->IsAutoAwayOnIdle());
    m_away->OnUserActivityIdle();
    // The stored text stays as it was, and the only announcement is available.
    EXPECT_EQ(GlobalSetting("availability_status"), "Away");
    EXPECT_EQ(m_announced, QStringList{"available"});
}

TEST_F(AwayManagerTest, WhileOfflineTheStatusIsKeptAndToldAfterTheNextLogIn)
{
    // Disconnected, the choice is stored and announced, but nothing can reach the server.
    m_server->Disconnect();
    m_away->ApplyAvailabilityStatus(true);
    EXPECT_TRUE(m_away->IsAway());
    EXPECT_EQ(m_announced, QStringList{"away"});

    // The constructor connected the manager to the connection's Connected.
    m_scripted.ClearReceived();
    m_server->Connect();
    // The test waits for the client and its log-in request before clearing. That way only what
    // follows the accepted log-in counts.
    ASSERT_TRUE(WaitUntil([this] { return m_scripted.HasClient() && !m_scripted.Codes().isEmpty(); }));
    m_scripted.ClearReceived();
    m_scripted.AcceptLogIn();
    ASSERT_TRUE(WaitUntil([this] { return m_server->IsLoggedIn(); }));
    // The kept away status goes out once, after the log-in is accepted.
    EXPECT_EQ(TakeStatusesSent(), QList<quint32>{1});
}

TEST_F(AwayManagerTest, IdleAndBackArriveFromAnObjectThatHasTheSignals)
{
    QObject plain;
    // An object without the two signals is refused.
    EXPECT_FALSE(m_away->ConnectActivitySource(&plain));
    ActivitySource source;
    ASSERT_TRUE(m_away->ConnectActivitySource(&source));
    // A second call with the same source still returns true. The single announcement per emit
    // below shows no second connection was made.
    ASSERT_TRUE(m_away->ConnectActivitySource(&source)); // connected once only
    emit source.UserActivityIdle();
    emit source.UserActivityResumed();
    EXPECT_EQ(m_announced, (QStringList{"away", "available"}));
    EXPECT_EQ(TakeStatusesSent(), (QList<quint32>{1, 2}));
}

} // namespace

#include "awaymanager_test.moc"
