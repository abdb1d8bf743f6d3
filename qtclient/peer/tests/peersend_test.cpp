// Sending to users (the newest messaging connection, else the queue), the
// housekeeping pass on the test's clock, the listening ports chosen at data
// load and the flood guard.
#include "qtclient/peer/tests/peertestsupport.h"

using namespace peertest;

namespace {

using SendTest = PeerFixture;

struct PortCase {
    const char* name;
    const char* listening; // stored values; null = absent
    const char* obfuscated;
    const char* newPort;
    int expectedListening;  // 0 = a random port of the range
    int expectedObfuscated; // 0 = listening + 1
};

TEST_F(SendTest, PortsAreChosenAndRepairedAtDataLoad)
{
    const PortCase cases[] = {
        {"nothing stored", nullptr, nullptr, nullptr, 0, 0},
        {"obfuscated port missing", "50500", nullptr, nullptr, 50500, 50501},
        {"stored pair kept", "50500", "40000", nullptr, 50500, 40000},
        {"new port applied", "50500", "50501", "50000", 50000, 50001},
        {"new port without an obfuscated port refused", "50500", "50501", "65535", 50500, 50501},
        {"stored port without an obfuscated port repaired", "65535", "0", nullptr, 0, 0},
        {"stored port out of range repaired", "70000", "70001", nullptr, 0, 0},
    };
    Type& global = m_store.GetType("global");
    SetGlobalSetting("enable_listening_ports", "no");
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* key : {"listening_port", "obfuscated_listening_port", "new_listening_port"})
            global.FindItem(key).Remove();
        if (c.listening)
            SetGlobalSetting("listening_port", c.listening);
        if (c.obfuscated)
            SetGlobalSetting("obfuscated_listening_port", c.obfuscated);
        if (c.newPort)
            SetGlobalSetting("new_listening_port", c.newPort);

        m_messenger->OnDataLoaded();

        const int listening = GlobalSetting("listening_port").toInt();
        const int obfuscated = GlobalSetting("obfuscated_listening_port").toInt();
        if (c.expectedListening) {
            EXPECT_EQ(listening, c.expectedListening);
        } else {
            EXPECT_GE(listening, 49152);
            EXPECT_LE(listening, 65533);
        }
        EXPECT_EQ(obfuscated, c.expectedObfuscated ? c.expectedObfuscated : listening + 1);
        EXPECT_FALSE(global.FindItem("new_listening_port"));
        EXPECT_FALSE(m_messenger->PlainServer().isListening());
    }
    EXPECT_TRUE(m_log.Contains("Peer Messenger: New listening port 65535 refused: its obfuscated port would be 65536"));
}

TEST_F(SendTest, ListensOnlyWhenTheSettingIsExactlyYes)
{
    for (const char* value : {"Yes", "no", "yes"}) {
        SCOPED_TRACE(value);
        SetGlobalSetting("listening_port", ClosedPort());
        SetGlobalSetting("obfuscated_listening_port", ClosedPort());
        SetGlobalSetting("enable_listening_ports", value);
        m_messenger->OnDataLoaded();
        const bool expected = QByteArray(value) == "yes";
        EXPECT_EQ(m_messenger->PlainServer().isListening(), expected);
        EXPECT_EQ(m_messenger->ObfuscatedServer().isListening(), expected);
    }
    m_messenger->EnableListeningPorts(false);
    EXPECT_FALSE(m_messenger->PlainServer().isListening());
    EXPECT_FALSE(m_messenger->ObfuscatedServer().isListening());
    m_messenger->EnableListeningPorts(true);
    EXPECT_EQ(m_messenger->PlainServer().serverPort(), GlobalSetting("listening_port").toInt());
    EXPECT_EQ(m_messenger->ObfuscatedServer().serverPort(), GlobalSetting("obfuscated_listening_port").toInt());
}

TEST_F(SendTest, MessageGoesToTheConnectionOpenedLatest)
{
    Listen();
    // Open times count in whole seconds: of two connections opened within
    // one second the first is kept.
    const std::pair<qint64, int> cases[] = {{1000, 1}, {300, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const QString user = QString("wes%1").arg(c.first);
        std::unique_ptr<RawPeer> peers[2];
        for (int i = 0; i < 2; ++i) {
            if (i == 1)
                m_clock.Advance(c.first);
            peers[i] = Connect(false);
            peers[i]->Write(PlainFrame(PeerInitBody(user.toUtf8(), "P")));
            ASSERT_TRUE(WaitUntil([&] { return PeerSockets(user).Size() == i + 1; }));
        }
        m_messenger->SendMessageToUser(user, Message(4));
        EXPECT_EQ(SentBeforeMarker(*peers[c.second], user), QList<QByteArray>{MessageBody(4)});
        // Alone, the other connection gets the next message: nothing came
        // before it.
        peers[c.second].reset();
        ASSERT_TRUE(WaitUntil([&] { return PeerSockets(user).Size() == 1; }));
        EXPECT_TRUE(SentBeforeMarker(*peers[1 - c.second], user).isEmpty());
        // Back on a whole second for the next case.
        m_clock.Advance(1000 - (m_clock.monotonicMs % 1000));
    }
}

TEST_F(SendTest, QueuedMessagesExpireAfterFiveMinutes)
{
    m_messenger->SendMessageToUser("xan", Message(4));
    m_clock.Advance(100000);
    m_messenger->SendMessageToUser("xan", Message(15));
    EXPECT_EQ(Unsent("xan"), 2);
    // One attempt for both.
    EXPECT_EQ(ItemSet::AllOfType("connect_to_peer_request").Size(), 1);

    m_clock.Advance(PeerMessenger::kUnsentMessageLifetimeMs - 100000 - 1);
    m_messenger->everyFiveSeconds();
    EXPECT_EQ(Unsent("xan"), 2);
    m_clock.Advance(1);
    m_messenger->everyFiveSeconds();
    ASSERT_EQ(Unsent("xan"), 1);
    const Item left = m_store.GetType("user").FindItem("xan").Related("unsent_message").First();
    EXPECT_EQ(left.Get("send_order").toInt(), 1);
    m_clock.Advance(100000);
    m_messenger->everyFiveSeconds();
    EXPECT_EQ(Unsent("xan"), 0);
}

// What waits unsent is bounded for each user and for everyone, in messages
// and in bytes: past a bound a message is dropped rather than queued, and
// only a user's own bound keeps another user's message from waiting.
TEST_F(SendTest, UnsentMessagesAreBoundedForEachUserAndForEveryone)
{
    using Queue = UnsentMessageQueue;
    const int kKiB = 1024;
    const struct {
        const char* name;
        int size;  // of each message
        int users; // that fill their share
        bool everyone;
    } cases[] = {
        {"messages of one user", 4, 1, false},
        {"bytes of one user", 64 * kKiB, 1, false},
        {"messages of everyone", 4, Queue::kMaxMessages / Queue::kMaxMessagesPerUser, true},
        {"bytes of everyone", 1024 * kKiB, int(Queue::kMaxBytes / Queue::kMaxBytesPerUser), true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One message, whose copies share its bytes.
        const MemStream message = Message(4, QByteArray(c.size - 4, 'm'));
        const int each = int(std::min<qint64>(Queue::kMaxMessagesPerUser, Queue::kMaxBytesPerUser / c.size));
        QString user;
        // Thousands of messages: without their log lines.
        SetGlobalSetting("show_diagnostics", "no");
        for (int u = 0; u < c.users; ++u) {
            user = QString("filler%1").arg(++n);
            for (int i = 0; i < each; ++i)
                m_messenger->SendMessageToUser(user, message);
            ASSERT_EQ(Unsent(user), each);
        }
        SetGlobalSetting("show_diagnostics", "yes");
        m_messenger->SendMessageToUser(user, message);
        EXPECT_EQ(Unsent(user), each);
        const QString other = QString("other%1").arg(n);
        m_messenger->SendMessageToUser(other, message);
        EXPECT_EQ(Unsent(other), c.everyone ? 0 : 1);
        EXPECT_TRUE(m_log.Contains(QString("Peer Messenger: Too much waiting to be sent to user %1 or to everyone, "
                                           "PM_GET_SHARED_FILE_LIST message dropped")
                                       .arg(user)));
        // Expired, they make room again.
        m_clock.Advance(PeerMessenger::kUnsentMessageLifetimeMs);
        m_messenger->everyFiveSeconds();
        m_messenger->SendMessageToUser(user, message);
        EXPECT_EQ(Unsent(user), 1);
        m_clock.Advance(PeerMessenger::kUnsentMessageLifetimeMs);
        m_messenger->everyFiveSeconds();
    }
}

// A folder of thousands of files queued from a user not yet connected: the
// user's own queue requests are not what the bounds on unsent messages are
// for. They all wait and go out, in order, once the connection opens, and
// they leave the user's share of the bounds to what peers make us send.
TEST_F(SendTest, QueueRequestsPastTheUnsentBoundsAllGoOutWhenTheConnectionOpens)
{
    using Queue = UnsentMessageQueue;
    Listen();
    const struct {
        const char* name;
        int files;
        int nameBytes;
    } cases[] = {
        {"more files than a user's share", Queue::kMaxMessagesPerUser + 500, 40},
        {"more bytes than a user's share", int(Queue::kMaxBytesPerUser / 8192) + 100, 8192},
        {"more files than everyone's share", Queue::kMaxMessages + 500, 40},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString user = QString("downloaded%1").arg(++n);
        QList<QByteArray> expected;
        // Thousands of messages: without their log lines.
        SetGlobalSetting("show_diagnostics", "no");
        for (int i = 0; i < c.files; ++i) {
            const QByteArray number = QByteArray::number(i);
            const QByteArray file =
                "music\\album\\" + QByteArray(c.nameBytes - 16 - number.size(), 'f') + number + ".flac";
            m_messenger->SendQueueUpload(user, file.toStdString());
            expected.append(MessageBody(43, Bytes().str(file)));
        }
        SetGlobalSetting("show_diagnostics", "yes");
        EXPECT_EQ(Unsent(user), c.files);
        // What peers make us send still finds room beside them.
        m_messenger->SendMessageToUser(user, Message(15));
        EXPECT_EQ(Unsent(user), c.files + 1);
        expected.append(MessageBody(15));

        auto peer = Connect(false);
        peer->Write(PlainFrame(PeerInitBody(user.toUtf8(), "P")));
        const QList<QByteArray> sent = SentBeforeMarker(*peer, user);
        EXPECT_EQ(sent.size(), expected.size());
        int firstDifferent = 0;
        while (firstDifferent < std::min(sent.size(), expected.size()) &&
               sent[firstDifferent] == expected[firstDifferent])
            ++firstDifferent;
        EXPECT_EQ(firstDifferent, expected.size());
        EXPECT_EQ(Unsent(user), 0);
    }
}

// Searches come under any name, and each answer waits for its user: a user
// made only for an answer goes once it is given up and the attempts to reach
// the user are over, as one known only from his connection does. A user made
// for another message, or known before, stays.
TEST_F(SendTest, AUserMadeOnlyForASearchAnswerGoesWhenTheAnswerIsGivenUp)
{
    LogIn();
    m_store.GetType("user").GetItem("friend").Ensure("in_user_list");
    const struct {
        const char* user;
        quint32 code;
        bool kept;
    } cases[] = {{"seeker", 9, false}, {"asked", 15, true}, {"friend", 9, true}};
    const quint16 closed = ClosedPort();
    for (const auto& c : cases) {
        m_messenger->SendMessageToUser(c.user, Message(c.code, "results"));
        // The server knows where the user is; nobody listens there.
        m_central.Write(PlainFrame(
            Bytes().u32(SM_GET_PEER_ADDRESS).str(c.user).u32(0x7F000001).u32(closed).u32(0).raw(QByteArray(2, '\0'))));
    }
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& c : cases) {
            if (m_store.GetType("user").FindItem(c.user).Has("user_address_request"))
                return false;
        }
        return ItemSet::AllOfType("connect_to_peer_request_socket").IsEmpty();
    }));
    // The relayed halves expire, the answers still wait.
    m_clock.Advance(PeerMessenger::kConnectAttemptLifetimeMs);
    m_messenger->everyFiveSeconds();
    EXPECT_TRUE(ItemSet::AllOfType("connect_to_peer_request").IsEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(Unsent(c.user), 1);
    }
    m_clock.Advance(PeerMessenger::kUnsentMessageLifetimeMs);
    m_messenger->everyFiveSeconds();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(bool(m_store.GetType("user").FindItem(c.user)), c.kept);
    }
}

TEST_F(SendTest, FailedFlushKeepsTheFailedMessageAndTheRestQueued)
{
    Listen();
    for (quint32 code : {4u, 15u, 36u})
        m_messenger->SendMessageToUser("yan", Message(code));

    // A messaging connection whose socket can no longer be written.
    QTcpSocket broken;
    const Item brokenItem = m_store.GetType("peer_socket").CreateItem(ItemKey(static_cast<const void*>(&broken)));
    brokenItem.Relate(m_store.GetType("user").FindItem("yan"));
    m_messenger->FlushUnsentMessages("yan");
    EXPECT_EQ(Unsent("yan"), 3);
    brokenItem.Remove();

    // The next connection gets all three, in order.
    auto peer = Connect(false);
    peer->Write(PlainFrame(PeerInitBody("yan", "P")));
    const FrameReader reader;
    for (quint32 code : {4u, 15u, 36u})
        EXPECT_EQ(Hex(peer->NextBody(reader)), Hex(MessageBody(code)));
    EXPECT_EQ(Unsent("yan"), 0);
}

TEST_F(SendTest, IdleConnectionIsClosedAfterTwoMinutesOfSilence)
{
    Listen();
    auto peer = Connect(false);
    peer->Write(PlainFrame(PeerInitBody("yul", "P")));
    ASSERT_TRUE(WaitUntil([&] { return PeerSockets("yul").Size() == 1; }));

    // Sending and receiving both count as activity.
    m_clock.Advance(60000);
    m_messenger->SendMessageToUser("yul", Message(4));
    ASSERT_TRUE(peer->WaitForBytes(8));
    m_clock.Advance(60000);
    peer->Write(PlainFrame(MessageBody(15)));
    ASSERT_TRUE(WaitUntil(
        [&] { return m_log.Contains("Peer Messenger: Received PM_USER_INFO_REQUEST message from user yul"); }));

    // The messenger closes within the pass.
    m_clock.Advance(PeerMessenger::kIdleConnectionLifetimeMs - 1);
    m_messenger->everyFiveSeconds();
    EXPECT_EQ(PeerSockets("yul").Size(), 1);
    EXPECT_TRUE(peer->IsOpen());
    m_clock.Advance(1);
    m_messenger->everyFiveSeconds();
    EXPECT_TRUE(peer->WaitClosed());
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Peer connection to user yul expired, closing."));
    EXPECT_TRUE(PeerSockets("yul").IsEmpty());

    // The next message waits for a new connection.
    m_messenger->SendMessageToUser("yul", Message(4));
    EXPECT_EQ(Unsent("yul"), 1);
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Attempting peer connection of type P to user yul"));
}

TEST_F(SendTest, WallClockJumpsExpireNothing)
{
    Listen();
    auto peer = Connect(false);
    peer->Write(PlainFrame(PeerInitBody("zed", "P")));
    ASSERT_TRUE(WaitUntil([&] { return PeerSockets("zed").Size() == 1; }));
    auto silent = Connect(true);
    m_messenger->SendMessageToUser("zoe", Message(4));
    m_messenger->ConnectToUser("zoe", "F");

    // The local time moves by hours (a daylight-saving change, a corrected
    // clock); only a few seconds really pass.
    for (qint64 jump : {qint64(3600000) * 2, qint64(-3600000) * 4}) {
        m_clock.wall = m_clock.wall.addMSecs(jump);
        m_clock.monotonicMs += 5000;
        // The messenger closes and gives up within the pass.
        m_messenger->everyFiveSeconds();
        EXPECT_EQ(PeerSockets("zed").Size(), 1);
        EXPECT_NE(AcceptedSocket(*silent), nullptr);
        EXPECT_EQ(Unsent("zoe"), 1);
        EXPECT_EQ(ItemSet::AllOfType("indirect_connect_to_peer_request").Size(), 2);
        EXPECT_EQ(ItemSet::AllOfType("connect_to_peer_request").Size(), 2);
        EXPECT_TRUE(peer->IsOpen());
        EXPECT_TRUE(silent->IsOpen());
        EXPECT_TRUE(m_failures.isEmpty());
    }
    // The text attributes still carry the local time.
    const Item queued = ItemSet::AllOfType("unsent_message").First();
    EXPECT_TRUE(QDateTime::fromString(queued.Get("send_time").toQString(), Qt::TextDate).isValid());
}

TEST_F(SendTest, FloodGuardPausesTheListeningPortsAndHonoursTheSettingAfterwards)
{
    SetGlobalSetting("auto_disable_listening_ports", "yes");
    SetGlobalSetting("auto_disable_listening_ports_connection_count", "3");
    SetGlobalSetting("auto_disable_listening_ports_connection_seconds", "60");
    SetGlobalSetting("auto_disable_listening_ports_for_seconds", "60");
    for (bool stillWanted : {true, false}) {
        SCOPED_TRACE(stillWanted ? "ports wanted" : "ports turned off meanwhile");
        m_log.lines.clear();
        Listen();
        std::vector<std::unique_ptr<RawPeer>> peers;
        peers.push_back(Connect(false));
        peers.push_back(Connect(true));
        // Older than the window: no longer counted.
        m_clock.Advance(60001);
        peers.push_back(Connect(false));
        peers.push_back(Connect(false));
        EXPECT_TRUE(m_messenger->PlainServer().isListening());
        peers.push_back(Connect(true));
        EXPECT_FALSE(m_messenger->PlainServer().isListening());
        EXPECT_FALSE(m_messenger->ObfuscatedServer().isListening());
        EXPECT_TRUE(
            m_log.Contains("Auto Disable Ports: Disabling listening ports, 3 connection attempts in last 60 seconds"));
        EXPECT_NE(VolatileSetting("auto_disable_ports_time").toLongLong(), 0);

        if (!stillWanted)
            SetGlobalSetting("enable_listening_ports", "no");
        m_clock.Advance(60000);
        m_messenger->everyFiveSeconds();
        EXPECT_FALSE(m_messenger->PlainServer().isListening());
        m_clock.Advance(1);
        m_messenger->everyFiveSeconds();
        EXPECT_EQ(m_messenger->PlainServer().isListening(), stillWanted);
        EXPECT_EQ(m_messenger->ObfuscatedServer().isListening(), stillWanted);
        EXPECT_EQ(m_log.Contains("Auto Disable Ports: Re-enabling listening ports"), stillWanted);
        EXPECT_EQ(VolatileSetting("auto_disable_ports_time").toLongLong(), 0);
        peers.clear();
        m_clock.Advance(60001);
    }
}

TEST_F(SendTest, FloodGuardIsOffUnlessItsSettingIsYes)
{
    SetGlobalSetting("auto_disable_listening_ports", "Yes");
    SetGlobalSetting("auto_disable_listening_ports_connection_count", "1");
    Listen();
    auto a = Connect(false);
    auto b = Connect(true);
    EXPECT_TRUE(m_messenger->PlainServer().isListening());
    EXPECT_TRUE(m_messenger->ObfuscatedServer().isListening());
}

} // namespace
