// The real Varn program, started from its saved files (an account, a public
// folder and a folder for its user list), against a stranger who speaks to
// it only over the wire: logged in to the local server like any client,
// connected to Varn's listening port like any peer. Every spelling of a
// path that climbs out of the public folder is refused, by a transfer
// request and by a queue request, and no byte of a private file ever comes
// back, while a file of the public folder is served. A search reply of
// under 2 KB that would repeat a large record leaves Varn's memory as it
// was, and Varn still answers.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "drivertestsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

using e2e::Str;
using e2e::U32;
using e2e::U64;

constexpr quint32 SM_LOGIN = 1;
constexpr quint32 SM_GET_PEER_ADDRESS = 3;
constexpr quint32 SM_FILE_SEARCH = 26;
constexpr quint32 PM_FILE_SEARCH_RESULT = 9;
constexpr quint32 PM_USER_INFO_REQUEST = 15;
constexpr quint32 PM_USER_INFO_REPLY = 16;
constexpr quint32 PM_TRANSFER_REQUEST = 40;
constexpr quint32 PM_TRANSFER_RESPONSE = 41;
constexpr quint32 PM_QUEUE_UPLOAD = 43;
constexpr quint32 PM_UPLOAD_DENIED = 50;

quint32 ToU32(const QByteArray &bytes, int at = 0)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// A connection the test speaks the wire on: frames out, frames in, and
// every byte that ever came in.
class Wire {
public:
    bool Connect(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        return m_socket.waitForConnected(e2e::kStepMs);
    }
    void SendRaw(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(e2e::kStepMs)) {}
    }
    void Send(const QByteArray &body) { SendRaw(U32(quint32(body.size())) + body); }
    void Send(quint32 code, const QByteArray &payload) { Send(U32(code) + payload); }

    // The next frame body; null when none came in time or the connection
    // ended first.
    QByteArray Next()
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (m_buffer.size() >= 4) {
                const int length = int(ToU32(m_buffer));
                if (m_buffer.size() >= 4 + length) {
                    const QByteArray body = m_buffer.mid(4, length);
                    m_buffer.remove(0, 4 + length);
                    return body;
                }
            }
            if (!Read(clock))
                return QByteArray();
        }
    }
    // The next message with the code (its payload, after the code).
    QByteArray NextWithCode(quint32 code)
    {
        for (QByteArray body = Next(); !body.isNull(); body = Next()) {
            if (body.size() >= 4 && ToU32(body) == code)
                return body.mid(4);
        }
        return QByteArray();
    }
    // Reads until the far end closes; false when it stays open past a step.
    bool WaitForEnd()
    {
        QElapsedTimer clock;
        clock.start();
        while (Read(clock)) {}
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }

    const QByteArray &Received() const { return m_received; }

private:
    // Waits for more bytes, letting the other programs' output be read
    // meanwhile; false at the end of the stream or of the step.
    bool Read(QElapsedTimer &clock)
    {
        while (m_socket.bytesAvailable() == 0) {
            if (m_socket.state() != QAbstractSocket::ConnectedState || clock.elapsed() > e2e::kStepMs)
                return false;
            m_socket.waitForReadyRead(50);
            QCoreApplication::processEvents();
        }
        const QByteArray bytes = m_socket.readAll();
        m_buffer += bytes;
        m_received += bytes;
        return true;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QByteArray m_received;
};

// A file transfer response: the refusal's reason, or "accepted" and the size.
struct Response {
    QByteArray reason;
    quint64 size = 0;
};

Response ReadResponse(const QByteArray &payload)
{
    Response response;
    if (payload.size() < 5)
        return {"unreadable", 0};
    if (payload[4] != 0) {
        response.reason = "accepted";
        if (payload.size() >= 13)
            response.size = qFromLittleEndian<quint64>(payload.constData() + 5);
        return response;
    }
    response.reason = payload.mid(9, int(ToU32(payload, 5)));
    return response;
}

// One field of /proc/<pid>/status, in KiB.
qint64 StatusKiB(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ":"))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

class VarnHostileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(e2e::MakePrivateEnvironment(m_root, &m_environment, "leak:libQt5Multimedia.so\n"));
        ASSERT_TRUE(m_server.Start(MARLPINE_LOCALSERVER_FOR_VARN, {"--port", "0", "--direct-search"}, m_environment));
        const QByteArray listening = m_server.WaitForPrefix("listening 127.0.0.1:");
        ASSERT_FALSE(listening.isNull()) << m_server.Transcript();
        m_port = listening.mid(int(qstrlen("listening 127.0.0.1:"))).toUShort();
        ASSERT_TRUE(m_server.WaitForExact("ready")) << m_server.Transcript();

        MakeFile("Public/a.txt", kPublicBytes);
        MakeFile("Public/sub/bluegrove song.txt", "a public song");
        MakeFile("Private/secret.txt", kPrivateBytes);
        MakeFile("Outside/other.txt", kPrivateBytes + " outside");
        ASSERT_EQ(symlink(QFile::encodeName(m_root.filePath("Private")).constData(),
                          QFile::encodeName(m_root.filePath("Public/privatelink")).constData()),
                  0);
        ASSERT_EQ(symlink(QFile::encodeName(m_root.filePath("Private/secret.txt")).constData(),
                          QFile::encodeName(m_root.filePath("Public/secretlink.txt")).constData()),
                  0);

        // A first start makes the account; then the folders are shared in
        // the saved files, and Varn starts from them.
        {
            e2e::Child first("Varn (first start)");
            ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(first, MARLPINE_VARN, m_environment, m_port));
            ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(first));
            ASSERT_TRUE(first.Quit()) << first.Transcript();
        }
        QFile shared(m_root.filePath("config") + "/MarlPine/shared.cfg");
        ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
        shared.write(U32(0) + U32(0) + QByteArray(2, '\0') + U32(2) + Str(m_root.filePath("Public").toUtf8()) + U32(0) +
                     Str(m_root.filePath("Private").toUtf8()) + U32(1));
        shared.close();
        ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(m_varn, MARLPINE_VARN, m_environment, m_port));
        ASSERT_TRUE(m_varn.WaitForExact("status Logged in as alice")) << m_varn.Transcript();

        // The stranger logs in and finds Varn's listening port.
        ASSERT_TRUE(m_serverLink.Connect(m_port));
        const QByteArray digest = QCryptographicHash::hash("mallorypw2", QCryptographicHash::Md5).toHex();
        m_serverLink.Send(SM_LOGIN, Str("mallory") + Str("pw2") + U32(156) + Str(digest) + U32(1));
        const QByteArray login = m_serverLink.NextWithCode(SM_LOGIN);
        ASSERT_TRUE(!login.isEmpty() && login[0] == 1) << m_server.Transcript();
        QElapsedTimer clock;
        clock.start();
        while (m_varnPort == 0 && clock.elapsed() < e2e::kStepMs) {
            m_serverLink.Send(SM_GET_PEER_ADDRESS, Str("alice"));
            const QByteArray address = m_serverLink.NextWithCode(SM_GET_PEER_ADDRESS);
            if (address.size() >= 4 + 5 + 8)
                m_varnPort = quint16(ToU32(address, 4 + 5 + 4));
        }
        ASSERT_NE(m_varnPort, 0) << m_varn.Transcript();
        ASSERT_TRUE(m_peer.Connect(m_varnPort));
        m_peer.Send(PeerInit("P"));
    }

    void TearDown() override { EXPECT_TRUE(m_varn.Quit()) << m_varn.Transcript(); }

    void MakeFile(const QString &relative, const QByteArray &content)
    {
        const QString path = m_root.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    static QByteArray PeerInit(const QByteArray &type)
    {
        return QByteArray(1, '\1') + Str("mallory") + Str(type) + U32(0);
    }

    // A folder as Varn names it to other users: its full path with
    // backslashes, lower-cased.
    QByteArray Shared(const QString &relative) const
    {
        return m_root.filePath(relative).toUtf8().replace('/', '\\').toLower();
    }

    // A file connection carrying the token and a resume offset of 0; what
    // comes back until Varn closes it.
    QByteArray FileConnection(quint32 token, quint64 expected)
    {
        Wire file;
        EXPECT_TRUE(file.Connect(m_varnPort));
        file.Send(PeerInit("F"));
        file.SendRaw(U32(token) + U64(0));
        EXPECT_TRUE(file.WaitForEnd()) << "the file connection stays open";
        EXPECT_EQ(quint64(file.Received().size()), expected);
        m_fromVarn += file.Received();
        return file.Received();
    }

    std::string Transcripts() { return m_varn.Transcript() + m_server.Transcript(); }

    const QByteArray kPublicBytes = "the public file, served to anyone";
    const QByteArray kPrivateBytes = "PRIVATE: for the user list only, never for a stranger";

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    e2e::Child m_server{"marlpine-localserver"};
    e2e::Child m_varn{"Varn"};
    quint16 m_port = 0;
    quint16 m_varnPort = 0;
    Wire m_serverLink;
    Wire m_peer;
    QByteArray m_fromVarn; // on every connection but the first
};

TEST_F(VarnHostileTest, NoSpellingOfAPathLeadsOutOfThePublicFolder)
{
    const QByteArray pub = Shared("Public"), priv = Shared("Private");
    const QByteArray escapes[] = {
        pub + "\\..\\Private\\secret.txt",
        pub + "\\../Private/secret.txt",
        pub + "\\.\\..\\Private\\secret.txt",
        pub + "\\sub\\..\\..\\Private\\secret.txt",
        pub + "\\sub/../../Private/secret.txt",
        pub + "\\\\..\\\\Private\\\\secret.txt",
        pub + "\\..\\Private\\.\\secret.txt",
        pub + "\\..\\Private\\secret.txt\\",
        pub.toUpper() + "\\..\\Private\\secret.txt",
        pub + "/../Private/secret.txt",
        pub + "\\privatelink\\secret.txt",
        pub + "\\privatelink/secret.txt",
        pub + "\\secretlink.txt",
        pub + "\\..\\Outside\\other.txt",
        pub + "\\sub\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd",
        priv + "\\secret.txt",
        m_root.filePath("Private/secret.txt").toUtf8(),
    };

    // A file of the public folder is served; a spelling that stays inside
    // the folder is not refused either (the one upload slot may make it
    // wait in the queue).
    quint32 token = 100;
    m_peer.Send(PM_TRANSFER_REQUEST, U32(0) + U32(++token) + Str(pub + "\\a.txt"));
    QByteArray payload = m_peer.NextWithCode(PM_TRANSFER_RESPONSE);
    ASSERT_FALSE(payload.isNull()) << Transcripts();
    const Response response = ReadResponse(payload);
    ASSERT_EQ(response.reason, "accepted");
    EXPECT_EQ(response.size, quint64(kPublicBytes.size()));
    EXPECT_EQ(FileConnection(token, response.size), kPublicBytes);
    m_peer.Send(PM_TRANSFER_REQUEST, U32(0) + U32(++token) + Str(pub + "\\sub\\..\\a.txt"));
    payload = m_peer.NextWithCode(PM_TRANSFER_RESPONSE);
    ASSERT_FALSE(payload.isNull()) << Transcripts();
    EXPECT_NE(ReadResponse(payload).reason, "File not shared.");

    for (const QByteArray &path : escapes) {
        SCOPED_TRACE(path.toStdString());
        m_peer.Send(PM_TRANSFER_REQUEST, U32(0) + U32(++token) + Str(path));
        const QByteArray payload = m_peer.NextWithCode(PM_TRANSFER_RESPONSE);
        ASSERT_FALSE(payload.isNull()) << Transcripts();
        EXPECT_EQ(ToU32(payload), token);
        EXPECT_EQ(ReadResponse(payload).reason, "File not shared.");
        // Offering the token on a file connection gets nothing either.
        EXPECT_TRUE(FileConnection(token, 0).isEmpty());

        m_peer.Send(PM_QUEUE_UPLOAD, Str(path));
        const QByteArray denied = m_peer.NextWithCode(PM_UPLOAD_DENIED);
        ASSERT_FALSE(denied.isNull()) << Transcripts();
        EXPECT_EQ(denied, Str(path) + Str("File not shared."));
    }

    // A marker behind every request: whatever Varn does about them has
    // been done once it answers.
    m_peer.Send(PM_USER_INFO_REQUEST, QByteArray());
    ASSERT_FALSE(m_peer.NextWithCode(PM_USER_INFO_REPLY).isNull()) << Transcripts();
    EXPECT_FALSE(m_peer.Received().contains(kPrivateBytes.left(16)));
    EXPECT_FALSE(m_fromVarn.contains(kPrivateBytes.left(16)));
    EXPECT_TRUE(m_varn.IsRunning());
}

TEST_F(VarnHostileTest, ASmallSearchReplyCannotRepeatALargeRecordIntoVarnsMemory)
{
    // One record with a 128 KiB name and a map of 0x20000 attribute pairs,
    // then 0x1FFFF records of nothing, each a copy of it: some 150 GiB.
    QByteArray record = QByteArray(1, '\1') + Str(QByteArray(0x20000, 'n')) + U64(1) + Str("mp3") + U32(0x20000);
    record += QByteArray(8 * 0x20000, '\0');
    const QByteArray reply = Str("mallory") + U32(777) + U32(0x20000) + record + QByteArray(0x1FFFF, '\0');
    const QByteArray body = qCompress(reply, 9).mid(4);
    ASSERT_LT(body.size(), 2048);

    const qint64 pid = m_varn.ProcessId();
    ASSERT_GT(pid, 0);
    const qint64 before = StatusKiB(pid, "VmRSS");
    ASSERT_GT(before, 0);
    {
        // Count the peak from here.
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
        ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
        clear.write("5");
    }
    m_peer.Send(U32(PM_FILE_SEARCH_RESULT) + body);
    // Messages of one connection are handled in order: the reply has been
    // read once the next request is answered.
    m_peer.Send(PM_USER_INFO_REQUEST, QByteArray());
    ASSERT_FALSE(m_peer.NextWithCode(PM_USER_INFO_REPLY).isNull()) << Transcripts();

    // And Varn still answers the server's searches.
    m_serverLink.Send(SM_FILE_SEARCH, U32(4242) + Str("bluegrove"));
    QByteArray answer;
    for (QByteArray found = m_peer.NextWithCode(PM_FILE_SEARCH_RESULT); !found.isNull();
         found = m_peer.NextWithCode(PM_FILE_SEARCH_RESULT)) {
        // qUncompress wants the size first (big-endian); 1 MiB is ample.
        answer = qUncompress(QByteArray("\x00\x10\x00\x00", 4) + found);
        if (answer.contains("bluegrove song.txt"))
            break;
    }
    EXPECT_TRUE(answer.contains("bluegrove song.txt")) << Transcripts();

    const qint64 peak = StatusKiB(pid, "VmHWM");
    EXPECT_LT(peak - before, 100 * 1024) << "KiB before " << before << ", peak since " << peak;
    EXPECT_TRUE(m_varn.IsRunning());
}

} // namespace
