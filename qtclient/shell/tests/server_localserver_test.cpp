// The connection against the local central server program: log-in, the
// post-log-in messages as the server received them, loss of the server and
// reconnection once it is back.
#include "servertestsupport.h"

#include <QProcess>

using namespace servertest;

namespace {

// marlpine-localserver in a child process.
class LocalServerProcess {
public:
    ~LocalServerProcess() { Kill(); }

    // Starts on the port (0: a free one); returns the port bound, or 0.
    quint16 Start(quint16 port)
    {
        m_log.clear();
        m_process = std::make_unique<QProcess>();
        QObject::connect(m_process.get(), &QProcess::readyReadStandardError,
                         [this] { m_log.append(m_process->readAllStandardError()); });
        m_process->start(QStringLiteral(MARLPINE_LOCALSERVER), {"--port", QString::number(port)});
        if (!m_process->waitForStarted(10000))
            return 0;
        QByteArray out;
        quint16 bound = 0;
        WaitUntil([&] {
            out.append(m_process->readAllStandardOutput());
            return out.contains("ready\n") || m_process->state() == QProcess::NotRunning;
        }, 20000);
        const int at = out.indexOf("listening 127.0.0.1:");
        if (at >= 0)
            bound = static_cast<quint16>(out.mid(at + 20, out.indexOf('\n', at) - at - 20).toUInt());
        return bound;
    }

    void Kill()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
    }

    // The names of the messages received, in order, as the server logged them.
    QStringList Received() const
    {
        QStringList names;
        const QList<QByteArray> lines = m_log.split('\n');
        for (const QByteArray& line : lines) {
            const int at = line.indexOf(" SM_");
            if (at >= 0 && line.indexOf(' ', at + 1) < 0)
                names.append(QString::fromUtf8(line.mid(at + 1)));
        }
        return names;
    }

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_log;
};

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
    EXPECT_EQ(local.Received(),
              (QStringList{"SM_LOGIN", "SM_JOIN_ROOM", "SM_ADD_USER", "SM_GET_PEER_ADDRESS"}));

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
    ASSERT_TRUE(WaitUntil([&] { return local.Received().size() >= 3; }, 20000));
    EXPECT_EQ(local.Received(), (QStringList{"SM_LOGIN", "SM_ADD_USER", "SM_GET_PEER_ADDRESS"}));
}

}  // namespace
