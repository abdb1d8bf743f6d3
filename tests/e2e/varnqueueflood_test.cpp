// The real Varn program sharing 2,500 files, started from its saved files,
// while a stranger who speaks to it only over the wire asks to be queued for
// every one of them at once. Varn keeps 1,000 of the stranger's uploads and
// refuses the rest as the protocol refuses a queue request, each with its
// reason; meanwhile another user's private message is acknowledged and the
// stranger's own question is answered.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "tests/e2e/programpaths.h"
#include "wiretestsupport.h"

#include <gtest/gtest.h>

namespace {

using e2e::PM_QUEUE_UPLOAD;
using e2e::PM_UPLOAD_DENIED;
using e2e::PM_USER_INFO_REPLY;
using e2e::PM_USER_INFO_REQUEST;
using e2e::SM_MESSAGE_ACKED;
using e2e::SM_MESSAGE_USER;
using e2e::Str;
using e2e::ToU32;
using e2e::U32;
using e2e::Wire;

class VarnQueueFloodTest : public e2e::VarnServerTest {
protected:
    static constexpr int kFolders = 25;
    static constexpr int kFilesPerFolder = 100;
    static constexpr int kFiles = kFolders * kFilesPerFolder;
    static constexpr int kKept = 1000; // the uploads one user may have queued

    // The server shows every acknowledgement of a private message.
    QStringList ServerOptions() const override
    {
        return {"--direct-search", "--show-frames", QString::number(SM_MESSAGE_ACKED)};
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(e2e::VarnServerTest::SetUp());
        for (int f = 0; f < kFolders; ++f)
            for (int i = 0; i < kFilesPerFolder; ++i)
                ASSERT_NO_FATAL_FAILURE(
                    e2e::WriteFile(m_root.filePath(QString("Public/album %1/track %2.txt").arg(f).arg(i)), "x"));
        ASSERT_NO_FATAL_FAILURE(e2e::MakeVarnAccount(MARLPINE_VARN, m_environment, m_port));
        ASSERT_NO_FATAL_FAILURE(e2e::WriteFile(m_root.filePath("config") + "/MarlPine/shared.cfg",
                                               e2e::VarnSharedFolders({{m_root.filePath("Public"), 0}})));
        ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(m_varn, MARLPINE_VARN, m_environment, m_port));
        ASSERT_TRUE(m_varn.WaitForExact("status Logged in as alice")) << m_varn.Transcript();
        // Every file is shared once the folder is indexed.
        ASSERT_TRUE(m_varn.Shows("status All files indexed.")) << m_varn.Transcript();
    }

    void TearDown() override { EXPECT_TRUE(m_varn.Quit()) << m_varn.Transcript(); }

    // A file as Varn names it to other users: its full path with
    // backslashes, lower-cased.
    QByteArray Shared(int f, int i) const
    {
        return m_root.filePath(QString("Public/album %1/track %2.txt").arg(f).arg(i))
            .toUtf8()
            .replace('/', '\\')
            .toLower();
    }

    std::string Transcripts() { return m_varn.Transcript() + m_server.Transcript(); }

    e2e::Child m_varn{"Varn"};
};

TEST_F(VarnQueueFloodTest, OnePeersQueueRequestsForEveryFileAreBoundedAndVarnStillAnswers)
{
    // The stranger logs in, finds Varn's listening port and says who it is.
    Wire serverLink;
    ASSERT_TRUE(serverLink.Connect(m_port));
    ASSERT_TRUE(e2e::WireLogIn(serverLink, "mallory", "pw2")) << m_server.Transcript();
    const quint16 varnPort = e2e::WirePeerPort(serverLink, "alice");
    ASSERT_NE(varnPort, 0) << Transcripts();
    Wire peer;
    ASSERT_TRUE(peer.Connect(varnPort));
    peer.Send(e2e::PeerInit("mallory", "P"));
    // A user to send alice a private message.
    Wire bob;
    ASSERT_TRUE(bob.Connect(m_port));
    ASSERT_TRUE(e2e::WireLogIn(bob, "bob", "bobpw")) << m_server.Transcript();

    // A queue request for every shared file, all at once.
    QByteArray requests;
    for (int f = 0; f < kFolders; ++f)
        for (int i = 0; i < kFilesPerFolder; ++i)
            requests += e2e::Framed(U32(PM_QUEUE_UPLOAD) + Str(Shared(f, i)));
    peer.SendRaw(requests);
    // bob's private message comes while Varn deals with them; it is
    // acknowledged.
    bob.Send(SM_MESSAGE_USER, Str("alice") + Str("are you there"));
    EXPECT_FALSE(m_server.WaitForPrefix("frame alice " + QByteArray::number(SM_MESSAGE_ACKED) + " ").isNull())
        << Transcripts();

    // Past the first thousand, each request is refused with its reason;
    // none is refused for another.
    int refused = 0, other = 0;
    while (refused + other < kFiles - kKept) {
        const QByteArray denied = peer.NextWithCode(PM_UPLOAD_DENIED);
        if (denied.isNull())
            break;
        const int fileLength = int(ToU32(denied));
        const QByteArray reason = denied.mid(4 + fileLength + 4);
        (reason == "Too many files queued" ? refused : other) += 1;
    }
    EXPECT_EQ(refused, kFiles - kKept) << Transcripts();
    EXPECT_EQ(other, 0);
    // The stranger's own question behind them is answered.
    peer.Send(PM_USER_INFO_REQUEST, QByteArray());
    EXPECT_FALSE(peer.NextWithCode(PM_USER_INFO_REPLY).isNull()) << Transcripts();
    EXPECT_TRUE(m_varn.IsRunning());
}

} // namespace
