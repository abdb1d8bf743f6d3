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
#include "tests/e2e/programpaths.h"
#include "wiretestsupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using e2e::PM_FILE_SEARCH_RESULT;
using e2e::PM_QUEUE_UPLOAD;
using e2e::PM_TRANSFER_REQUEST;
using e2e::PM_TRANSFER_RESPONSE;
using e2e::PM_UPLOAD_DENIED;
using e2e::PM_USER_INFO_REPLY;
using e2e::PM_USER_INFO_REQUEST;
using e2e::SM_FILE_SEARCH;
using e2e::Str;
using e2e::ToU32;
using e2e::U32;
using e2e::U64;
using e2e::Wire;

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

class VarnHostileTest : public e2e::VarnServerTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(e2e::VarnServerTest::SetUp());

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
        ASSERT_NO_FATAL_FAILURE(e2e::MakeVarnAccount(MARLPINE_VARN, m_environment, m_port));
        ASSERT_NO_FATAL_FAILURE(
            e2e::WriteFile(m_root.filePath("config") + "/MarlPine/shared.cfg",
                           e2e::VarnSharedFolders({{m_root.filePath("Public"), 0}, {m_root.filePath("Private"), 1}})));
        ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(m_varn, MARLPINE_VARN, m_environment, m_port));
        ASSERT_TRUE(m_varn.WaitForExact("status Logged in as alice")) << m_varn.Transcript();

        // The stranger logs in and finds Varn's listening port.
        ASSERT_TRUE(m_serverLink.Connect(m_port));
        ASSERT_TRUE(e2e::WireLogIn(m_serverLink, "mallory", "pw2")) << m_server.Transcript();
        m_varnPort = e2e::WirePeerPort(m_serverLink, "alice");
        ASSERT_NE(m_varnPort, 0) << m_varn.Transcript();
        ASSERT_TRUE(m_peer.Connect(m_varnPort));
        m_peer.Send(PeerInit("P"));
    }

    void TearDown() override { EXPECT_TRUE(m_varn.Quit()) << m_varn.Transcript(); }

    void MakeFile(const QString &relative, const QByteArray &content)
    {
        e2e::WriteFile(m_root.filePath(relative), content);
    }

    static QByteArray PeerInit(const QByteArray &type) { return e2e::PeerInit("mallory", type); }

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

    e2e::Child m_varn{"Varn"};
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
    const qint64 before = e2e::StatusKiB(pid, "VmRSS");
    ASSERT_GT(before, 0);
    ASSERT_NO_FATAL_FAILURE(e2e::ResetPeakMemory(pid));
    m_peer.Send(U32(PM_FILE_SEARCH_RESULT) + body);
    // Messages of one connection are handled in order: the reply has been
    // read once the next request is answered.
    m_peer.Send(PM_USER_INFO_REQUEST, QByteArray());
    ASSERT_FALSE(m_peer.NextWithCode(PM_USER_INFO_REPLY).isNull()) << Transcripts();

    // And Varn still answers the server's searches.
    m_serverLink.Send(SM_FILE_SEARCH, U32(4242) + Str("bluegrove"));
    EXPECT_TRUE(e2e::SearchReplyNaming(m_peer, "bluegrove song.txt").contains("bluegrove song.txt")) << Transcripts();

    const qint64 peak = e2e::StatusKiB(pid, "VmHWM");
    EXPECT_LT(peak - before, 100 * 1024) << "KiB before " << before << ", peak since " << peak;
    EXPECT_TRUE(m_varn.IsRunning());
}

} // namespace
