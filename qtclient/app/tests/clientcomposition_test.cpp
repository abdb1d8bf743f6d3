// The client as the program builds it, with no window at all, logged in at
// the local central server: every collaborator its components need is there,
// shown by what another user sees of it on the wire (user info figures from
// the real slots and queue, search answers carrying the same, share lists),
// by the privileges and statistics asked for and the rooms joined again at
// each log-in, and by private messages stored without any window.
#include "qtclient/app/chatfilter.h"
#include "qtclient/app/chatlogger.h"
#include "qtclient/app/client.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/quitting.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include "qtclient/peer/tests/peertestsupport.h"
#include "tests/support/qttestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

#ifdef MARLPINE_LOCALSERVER

namespace {

using peertest::FrameReader;
using peertest::PeerInitBody;
using peertest::PlainFrame;
using peertest::RawClient;
using peertest::RawPeer;
using qttest::Bytes;
using qttest::WaitUntil;

constexpr int kWaitMs = 30000;

// Little-endian fields read off the front of a body.
class Fields {
public:
    explicit Fields(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    quint32 U32()
    {
        if (!Has(4))
            return 0;
        const quint32 value = qFromLittleEndian<quint32>(m_bytes.constData() + m_at);
        m_at += 4;
        return value;
    }
    quint64 U64()
    {
        const quint64 low = U32();
        return low | (quint64(U32()) << 32);
    }
    quint8 U8()
    {
        if (!Has(1))
            return 0;
        return quint8(m_bytes.at(m_at++));
    }
    QByteArray Str()
    {
        const int length = int(U32());
        if (!Has(length))
            return QByteArray();
        const QByteArray text = m_bytes.mid(m_at, length);
        m_at += length;
        return text;
    }
    bool ok() const { return m_ok; }

private:
    bool Has(int count)
    {
        m_ok = m_ok && count >= 0 && m_at + count <= m_bytes.size();
        return m_ok;
    }
    QByteArray m_bytes;
    int m_at = 0;
    bool m_ok = true;
};

QByteArray Inflate(const QByteArray& compressed)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    QByteArray out;
    char buffer[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, int(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

void WriteCompositionFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What the server connection reports, followed from the moment it exists.
class Reports : public ClientOwner {
public:
    Client* client = nullptr;
    int privileges = 0;
    QStringList statistics;
    QStringList filtered;

    void ServerCreated() override
    {
        QObject::connect(client->server(), &Server::ReceivedOwnPrivilegesStatus, [this] { ++privileges; });
        QObject::connect(client->server(), &Server::ReceivedUserStats,
                         [this](const QString& user) { statistics << user; });
    }
    void ChatTypesDeclared() override
    {
        QObject::connect(client->chatFilter(), &ChatFilter::ChatFiltered,
                         [this](const QString& line) { filtered << line; });
    }
};

class ClientCompositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.filePath("config"));
        g_quitting = false;
        m_store = std::make_unique<ScopedDataStore>();
        m_reports.client = &m_client;

        // Searches straight to every user, so that alice answers without a
        // place in the distributed network.
        // The users alice stops following are printed as she names them.
        m_serverPort = m_local.Start(0, {"--direct-search", "--quiet", "--show-frames", "6"}, kWaitMs);
        ASSERT_NE(m_serverPort, 0);
        // Both probes stay open until both ports are known.
        QTcpServer plain;
        QTcpServer obfuscated;
        plain.listen(QHostAddress::LocalHost, 0);
        obfuscated.listen(QHostAddress::LocalHost, 0);
        m_listeningPort = plain.serverPort();
        const QByteArray obfuscatedPort = QByteArray::number(obfuscated.serverPort());
        plain.close();
        obfuscated.close();
        // The account and ports of an earlier run, as its saved data holds them.
        WriteCompositionFile(DataSaver::CopyFolder(ClientDataLocation(), 1) + "/marlpine-client.dat.1000",
                             qttest::ClientDataWithSettings({{"username", "alice"},
                                                             {"password", "alicepw"},
                                                             {"server_port", QByteArray::number(m_serverPort)},
                                                             {"listening_port", QByteArray::number(m_listeningPort)},
                                                             {"obfuscated_listening_port", obfuscatedPort},
                                                             {"enable_listening_ports", "yes"},
                                                             {"use_upnp", "no"},
                                                             {"use_natpmp", "no"}}));
        m_client.Start();
        ASSERT_TRUE(WaitUntil([this] { return m_client.server()->IsLoggedIn(); }, kWaitMs));
        ASSERT_TRUE(m_bob.LogIn(m_serverPort, "bob"));
    }
    void TearDown() override
    {
        m_client.Shutdown();
        m_store.reset();
        g_quitting = false;
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    static Item User(const QString& name) { return DataStore::Instance()["user"][name]; }

    // bob's messaging connection to alice's listening port.
    void ConnectBob()
    {
        ASSERT_TRUE(m_bobPeer.ConnectTo(m_listeningPort));
        m_bobPeer.Write(PlainFrame(PeerInitBody("bob", "P", 0)));
    }
    void BobSends(quint32 code, const QByteArray& fields = QByteArray())
    {
        m_bobPeer.Write(PlainFrame(Bytes().u32(code).raw(fields)));
    }
    // The next body of that code alice sends bob; the ones before it are
    // dropped.
    QByteArray BobReceives(quint32 code)
    {
        FrameReader reader;
        QByteArray found;
        WaitUntil(
            [&] {
                for (QByteArray body = reader.Next(m_bobPeer.Received()); !body.isNull();
                     body = reader.Next(m_bobPeer.Received())) {
                    if (body.size() >= 4 && qFromLittleEndian<quint32>(body.constData()) == code) {
                        found = body.mid(4);
                        return true;
                    }
                }
                return false;
            },
            kWaitMs);
        return found;
    }

    // A shared folder of two files of 200 KiB (past the small files sent at
    // once), visible to everyone; their paths as other users see them.
    QStringList ShareTwoFiles()
    {
        const QString folder = m_home.filePath("share/composition");
        for (const char* name : {"composition one.bin", "composition two.bin"}) {
            QDir().mkpath(folder);
            QFile file(folder + "/" + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(200 * 1024, 'x'));
        }
        SharedFoldersManager* shares = m_client.sharesManager();
        shares->AddSharedFolder(folder).Ensure("shared_public");
        EXPECT_TRUE(WaitUntil([&] { return !shares->IsScanning() && shares->SharedFileCount() == 2; }, kWaitMs));
        QStringList paths;
        for (const Item& file : ItemSet::AllOfType("shared_file"))
            paths << shares->VirtualFilePath(file);
        paths.sort();
        return paths;
    }

    // The users alice told the server to stop reporting, in order.
    QStringList Untracked()
    {
        QStringList users;
        for (const QByteArray& line : m_local.Output().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() != 4 || words[0] != "frame" || words[2] != "6")
                continue;
            const QByteArray body = QByteArray::fromHex(words[3]);
            users << QString::fromUtf8(body.mid(4));
        }
        return users;
    }
    static Item Existing(const QString& name) { return DataStore::Instance()["user"].FindItem(name); }

    QTemporaryDir m_home;
    std::unique_ptr<ScopedDataStore> m_store;
    qttest::LocalServerProcess m_local{QStringLiteral(MARLPINE_LOCALSERVER)};
    quint16 m_serverPort = 0;
    quint16 m_listeningPort = 0;
    Reports m_reports;
    Client m_client{&m_reports};
    RawClient m_bob;
    RawPeer m_bobPeer;
};

struct QueueCase {
    const char* name;
    int uploadSlots;
    int queueRequests;
    // The figures both answers carry.
    quint32 queued;
    quint8 freeSlot;
};

class ClientQueueFiguresTest : public ClientCompositionTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(ClientQueueFiguresTest, UserInfoAndSearchAnswersCarryTheRealSlotsAndQueue)
{
    const QueueCase& c = GetParam();
    const QStringList paths = ShareTwoFiles();
    ASSERT_EQ(paths.size(), 2);
    // As the transfers window's slot box sets it.
    m_client.transferQueue()->SetUploadSlots(c.uploadSlots);
    ConnectBob();
    if (c.queueRequests > 0) {
        // bob is online in alice's eyes before he asks, as a listed user is.
        User("bob").Ensure("in_user_list");
        ASSERT_TRUE(WaitUntil([] { return User("bob").Has("is_online"); }, kWaitMs));
        for (int i = 0; i < c.queueRequests; ++i)
            BobSends(43, Bytes().str(paths.at(i).toUtf8()));
        // The first one is offered to bob at once.
        ASSERT_FALSE(BobReceives(40).isNull());
    }

    BobSends(15);
    Fields info(BobReceives(16));
    info.Str(); // description
    EXPECT_EQ(info.U8(), 0) << "no picture is set";
    EXPECT_EQ(info.U32(), quint32(c.uploadSlots));
    EXPECT_EQ(info.U32(), c.queued);
    EXPECT_EQ(info.U8(), c.freeSlot);
    EXPECT_TRUE(info.ok());

    m_bob.Send(Bytes().u32(SM_FILE_SEARCH).u32(77).str("composition"));
    const QByteArray answer = BobReceives(9);
    ASSERT_FALSE(answer.isNull());
    Fields result(Inflate(answer));
    EXPECT_EQ(result.Str(), "alice");
    EXPECT_EQ(result.U32(), 77u);
    const quint32 count = result.U32();
    EXPECT_EQ(count, 2u);
    for (quint32 i = 0; i < count && result.ok(); ++i) {
        result.U8();
        result.Str();
        result.U64();
        result.Str();
        for (quint32 pairs = result.U32(); pairs > 0; --pairs)
            result.U64();
    }
    EXPECT_EQ(result.U8(), c.freeSlot);
    result.U32(); // upload speed
    EXPECT_EQ(result.U32(), c.queued);
    EXPECT_TRUE(result.ok());
}

INSTANTIATE_TEST_SUITE_P(Queue, ClientQueueFiguresTest,
                         ::testing::Values(QueueCase{"Idle", 2, 0, 0, 1},
                                           QueueCase{"OneRunningOneWaiting", 1, 2, 1, 0}),
                         [](const ::testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

TEST_F(ClientCompositionTest, ShareListRequestIsAnswered)
{
    ShareTwoFiles();
    ConnectBob();
    BobSends(4);
    EXPECT_FALSE(BobReceives(5).isNull());
}

// Users who queued uploads, each held or not by something else of alice's.
// Once a user's last upload is gone and nothing else holds him, the server
// is told to stop reporting him and his item goes: at once, or once the
// connection he still has open is closed. A user held by anything else
// stays followed, as does one with an upload left.
TEST_F(ClientCompositionTest, AUserWhoseLastUploadWentIsNoLongerFollowedUnlessSomethingElseHoldsHim)
{
    const QStringList paths = ShareTwoFiles();
    ASSERT_EQ(paths.size(), 2);
    const struct {
        const char* user;
        const char* holder; // what else holds him, or how he is still there
        bool released;
    } cases[] = {
        {"listed", "user list", false},
        {"chatting", "private message", false},
        {"downloaded from", "download", false},
        {"in a window", "chat tab", false},
        {"twice queued", "upload", false},
        {"stranger", nullptr, true},
        {"connected stranger", "connection", true},
    };
    std::list<RawPeer> peers;
    for (const auto& c : cases) {
        peers.emplace_back();
        ASSERT_TRUE(peers.back().ConnectTo(m_listeningPort));
        peers.back().Write(PlainFrame(PeerInitBody(c.user, "P", 0)));
        const int asked = QByteArray(c.holder ? c.holder : "") == "upload" ? 2 : 1;
        for (int i = 0; i < asked; ++i)
            peers.back().Write(PlainFrame(Bytes().u32(43).str(paths.at(i).toUtf8())));
        ASSERT_TRUE(WaitUntil([&] { return Existing(c.user).CountRelated("upload_entry") == asked; }, kWaitMs))
            << c.user;
        EXPECT_TRUE(Existing(c.user).Has("is_tracked")) << c.user;
    }
    // What holds the held ones, as the user list, the chat, the download
    // and the chat tab hold a user.
    Existing("listed").Ensure("in_user_list");
    QString text = "hello";
    ASSERT_TRUE(m_client.server()->SendMessageUser("chatting", text));
    ASSERT_TRUE(Existing("chatting").Has("private_message"));
    m_client.transferQueue()->AddDownload("downloaded from", "song.mp3", "Music", 1000, true, 0, "", true);
    Existing("in a window").Relate(DataStore::Instance()["user_chat_widget"]["tab"]);
    // All but the last close their connections.
    for (auto peer = peers.begin(); std::next(peer) != peers.end(); ++peer)
        peer->Socket()->close();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return std::all_of(std::begin(cases), std::end(cases) - 1,
                               [](const auto& c) { return !Existing(c.user).Has("peer_socket"); });
        },
        kWaitMs));

    // One upload of each goes.
    for (const auto& c : cases)
        m_client.transferQueue()->RemoveUpload(Existing(c.user).Related("upload_entry").First());
    // A name tracked and untracked last shows that the server has read
    // everything alice sent before.
    ASSERT_TRUE(WaitUntil([] { return !Existing("stranger"); }, kWaitMs));
    m_client.server()->TrackUser("last");
    m_client.server()->UntrackUser("last");
    ASSERT_TRUE(WaitUntil([this] { return Untracked().contains("last"); }, kWaitMs));
    QStringList untracked = Untracked();
    untracked.sort();
    EXPECT_EQ(untracked, QStringList({"connected stranger", "last", "stranger"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        if (c.released) {
            EXPECT_FALSE(Existing(c.user).Has("is_tracked"));
        } else {
            ASSERT_TRUE(Existing(c.user));
            EXPECT_TRUE(Existing(c.user).Has("is_tracked"));
        }
    }
    // The connected stranger's item goes with his connection.
    ASSERT_TRUE(Existing("connected stranger"));
    peers.back().Socket()->close();
    EXPECT_TRUE(WaitUntil([] { return !Existing("connected stranger"); }, kWaitMs));
}

TEST_F(ClientCompositionTest, PrivilegesAndMembersStatisticsAreAskedForAtEachLogIn)
{
    EXPECT_TRUE(WaitUntil([this] { return m_reports.privileges == 1; }, kWaitMs));
    // A member joining the list: tracked and his statistics asked for.
    User("bob").Ensure("in_user_list");
    EXPECT_TRUE(WaitUntil([this] { return m_reports.statistics.count("bob") == 1; }, kWaitMs));
    EXPECT_TRUE(User("bob").Has("is_tracked"));

    m_client.server()->Disconnect();
    m_client.server()->Connect();
    ASSERT_TRUE(WaitUntil([this] { return m_client.server()->IsLoggedIn(); }, kWaitMs));
    EXPECT_TRUE(WaitUntil([this] { return m_reports.privileges == 2; }, kWaitMs));
    EXPECT_TRUE(WaitUntil([this] { return m_reports.statistics.count("bob") == 2; }, kWaitMs));
}

TEST_F(ClientCompositionTest, RoomsAreJoinedAgainAfterALostConnection)
{
    m_bob.Send(Bytes().u32(SM_JOIN_ROOM).str("lobby"));
    ASSERT_FALSE(m_bob.Next(SM_JOIN_ROOM).isNull());
    const QByteArray aliceJoined = Bytes().str("lobby").str("alice");
    m_client.server()->SendJoinRoom("lobby", false);
    ASSERT_EQ(m_bob.Next(SM_USER_JOINED_ROOM).left(aliceJoined.size()), aliceJoined);
    ASSERT_TRUE(WaitUntil([] { return DataStore::Instance()["room"]["lobby"].Has("in_room"); }, kWaitMs));

    m_client.server()->Disconnect();
    m_client.server()->Connect();
    ASSERT_TRUE(WaitUntil([this] { return m_client.server()->IsLoggedIn(); }, kWaitMs));
    EXPECT_EQ(m_bob.Next(SM_USER_JOINED_ROOM).left(aliceJoined.size()), aliceJoined);
}

TEST_F(ClientCompositionTest, PrivateMessagesAreStoredWithoutAnyWindowExceptWithheldOnes)
{
    // As the filter words dialog stores a word.
    DataStore::Instance()["filter_word"].CreateItem("spam");
    m_bob.Send(Bytes().u32(SM_MESSAGE_USER).str("alice").str("cheap spam"));
    m_bob.Send(Bytes().u32(SM_MESSAGE_USER).str("alice").str("hello alice"));
    ASSERT_TRUE(WaitUntil([] { return DataStore::Instance()["private_message"].ItemCount() == 1; }, kWaitMs));
    const Item received = ItemSet::AllOfType("private_message").First();
    EXPECT_EQ(received.Get("user").toQString(), "bob");
    EXPECT_EQ(received.Get("private_message_text").toQString(), "hello alice");
    EXPECT_EQ(received.Get("private_message_direction").toQString(), "from");
    EXPECT_EQ(m_reports.filtered, QStringList{"private: [bob] cheap spam"});
    // The conversation's user is followed from now on.
    EXPECT_TRUE(User("bob").Has("is_tracked"));

    QString text = "hello bob";
    ASSERT_TRUE(m_client.server()->SendMessageUser("bob", text));
    EXPECT_EQ(DataStore::Instance()["private_message"].ItemCount(), 2);
    EXPECT_EQ(User("bob").CountRelated("private_message"), 2);
    EXPECT_FALSE(m_bob.Next(SM_MESSAGE_USER).isNull());

    // Both received messages are in the log, the withheld one too.
    QFile log(ChatLogger::LogFilePath(ChatLogger::Users, "bob"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    EXPECT_TRUE(lines.contains("[bob] cheap spam"));
    EXPECT_TRUE(lines.contains("[bob] hello alice"));
    EXPECT_TRUE(lines.contains("[alice] hello bob"));
}

} // namespace

#endif
