// The real Varn program with a question open on its screen, waiting for the
// user: the "Privileges Status" window that the server's answer opens, and
// at a second start the notice that the listening port is taken. Meanwhile
// a private message is still acknowledged to the server and shown, a peer
// is answered, a peer that never says who it is is closed when its minute
// is up (the program's clock moved on through its test hook), and a peer
// that connects to the port used instead is taken.
//
// A room window whose entry the server refuses while its chat menu or its
// "Set Ticker" dialog is open closes with what it had open, and Varn goes
// on answering.
//
// A server that sends thousands of empty recommendation results while two
// recommendation windows are open gets one notice box per window, shown for
// real, and Varn goes on answering and ends on SIGTERM.
//
// A fresh Varn, which has no save folder, asks for one when the user opens a
// search result; the user answers only after the download's time limit has
// passed (the program's clock moved on through its test hook), and the
// download is still made and finishes.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "tests/e2e/programpaths.h"
#include "wiretestsupport.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using e2e::Child;
using e2e::PeerInit;
using e2e::PM_USER_INFO_REPLY;
using e2e::PM_USER_INFO_REQUEST;
using e2e::SM_MESSAGE_ACKED;
using e2e::SM_MESSAGE_USER;
using e2e::Str;
using e2e::Wire;

constexpr quint32 SM_JOIN_ROOM = 14;
constexpr quint32 SE_CANT_CREATE_ROOM = 1002;
constexpr quint32 SM_GET_RECOMMENDATIONS = 54;
constexpr quint32 SM_GET_GLOBAL_RECOMMENDATIONS = 56;
constexpr quint32 SM_GET_RECOMMENDED_USERS = 110;

// From the server's first refusal of a room on, what the server says to
// Varn waits until the test releases it: the test chooses what Varn has
// open on its screen when the refusal comes.
class RefusalHold : public e2e::ServerRelay {
public:
    using e2e::ServerRelay::ServerRelay;

    // Whether the refusal came and is held, waiting for it up to a step.
    bool WaitForHeld()
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_holding && clock.elapsed() < e2e::kStepMs) {
            if (m_server)
                m_server->waitForReadyRead(50);
            QCoreApplication::processEvents();
        }
        return m_holding;
    }

    // Passes on what was held; later refusals pass at once.
    void Release()
    {
        m_holding = false;
        m_armed = false;
        SendToVarn(m_held);
        m_held.clear();
    }

protected:
    // A refusal is known by its code.
    bool Pass(const QByteArray &frame) override
    {
        if (m_armed && e2e::ToU32(frame, 4) == SE_CANT_CREATE_ROOM)
            m_holding = true;
        if (m_holding)
            m_held += frame;
        return !m_holding;
    }

private:
    QByteArray m_held;
    bool m_armed = true;
    bool m_holding = false;
};

class VarnModalTest : public e2e::VarnServerTest {
protected:
    // The server shows every acknowledgement of a private message.
    QStringList ServerOptions() const override
    {
        return {"--direct-search", "--show-frames", QString::number(SM_MESSAGE_ACKED)};
    }

    // A peer that says who it is and asks for the user information: whether
    // the answer came.
    static bool Answered(quint16 port)
    {
        Wire peer;
        if (!peer.Connect(port))
            return false;
        peer.Send(PeerInit("bob", "P"));
        peer.Send(PM_USER_INFO_REQUEST, QByteArray());
        return !peer.NextWithCode(PM_USER_INFO_REPLY).isNull();
    }
};

TEST_F(VarnModalTest, WhileAWindowWaitsForTheUserMessagesPeersAndTimeLimitsAreServed)
{
    ASSERT_NO_FATAL_FAILURE(e2e::MakeVarnAccount(MARLPINE_VARN, m_environment, m_port));
    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    ASSERT_TRUE(varn.WaitForExact("status Logged in as alice")) << varn.Transcript();

    // bob, over the wire, finds alice's listening port.
    Wire bob;
    ASSERT_TRUE(bob.Connect(m_port));
    ASSERT_TRUE(e2e::WireLogIn(bob, "bob", "bobpw")) << m_server.Transcript();
    const quint16 port = e2e::WirePeerPort(bob, "alice");
    ASSERT_NE(port, 0) << varn.Transcript();

    // The user asks for the privileges status; the server's answer opens
    // the window, and the user leaves it open.
    varn.Tell("menu 32860");
    ASSERT_TRUE(varn.WaitForExact("dialog privilegesStatusDialog")) << varn.Transcript();

    // bob's private message is acknowledged and shown.
    bob.Send(SM_MESSAGE_USER, Str("alice") + Str("are you there"));
    EXPECT_FALSE(m_server.WaitForPrefix("frame alice " + QByteArray::number(SM_MESSAGE_ACKED) + " ").isNull())
        << varn.Transcript() << m_server.Transcript();
    varn.Tell("chat bob");
    EXPECT_TRUE(varn.WaitForPrefix("chat bob ").contains("are you there")) << varn.Transcript();

    // A peer connects and says nothing. A second one, connected after it,
    // is answered: by then the first has been taken and its minute runs.
    Wire silent;
    ASSERT_TRUE(silent.Connect(port));
    EXPECT_TRUE(Answered(port)) << varn.Transcript();
    varn.Tell("tick 61");
    ASSERT_TRUE(varn.WaitForExact("tick 61")) << varn.Transcript();
    EXPECT_TRUE(silent.WaitForEnd()) << "still open after its minute\n" << varn.Transcript();

    // The window is still open: the end of the test closes it first.
    EXPECT_FALSE(varn.Showed("error ")) << varn.Transcript();
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
}

TEST_F(VarnModalTest, APeerIsTakenOnThePortUsedInsteadWhileTheNoticeIsRead)
{
    // A first start chooses the listening port and keeps it.
    quint16 chosen = 0;
    {
        Child first("Varn (first start)");
        ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(first, MARLPINE_VARN, m_environment, m_port));
        ASSERT_TRUE(first.WaitForExact("dialog userDialog")) << first.Transcript();
        first.Tell("fill userDialog alice secret");
        const QByteArray prefix = "box The marlpine client will be accepting connections on TCP port ";
        const QByteArray notice = first.WaitForPrefix(prefix);
        ASSERT_FALSE(notice.isNull()) << first.Transcript();
        chosen = notice.mid(prefix.size()).split('.').value(0).toUShort();
        ASSERT_NE(chosen, 0) << notice.toStdString();
        ASSERT_TRUE(first.WaitForExact("status Logged in as alice")) << first.Transcript();
        ASSERT_TRUE(first.Quit()) << first.Transcript();
    }

    // Another program takes it; the next start tells the user so, and the
    // user takes a while to read the notice.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::Any, chosen)) << "port " << chosen;
    QProcessEnvironment environment = m_environment;
    environment.insert("MARLPINE_TEST_DRIVE", "hold");
    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, environment, m_port));
    const QByteArray notice =
        varn.WaitForPrefix("box The marlpine client can't accept connections on your configured listening port: " +
                           QByteArray::number(chosen) + ",");
    ASSERT_FALSE(notice.isNull()) << varn.Transcript();
    const QRegularExpressionMatch used =
        QRegularExpression(QStringLiteral("Port (\\d+) will be used instead\\.$")).match(QString::fromUtf8(notice));
    ASSERT_TRUE(used.hasMatch()) << notice.toStdString();

    EXPECT_TRUE(Answered(quint16(used.captured(1).toUInt()))) << varn.Transcript();

    varn.Tell("release");
    EXPECT_TRUE(varn.WaitForExact("status Logged in as alice")) << varn.Transcript();
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
}

// What the user has open in the room window when the refusal comes: the
// menu of its chat text, or the dialog one of its items opens.
struct OpenInRoom {
    const char *name;
    QByteArray menuItem; // chosen in the chat text's menu; empty: none
    QByteArray shown;    // Varn's report of it on the screen
};

void PrintTo(const OpenInRoom &open, std::ostream *out)
{
    *out << open.name;
}

class VarnRoomRefusedTest : public VarnModalTest, public ::testing::WithParamInterface<OpenInRoom> {};

TEST_P(VarnRoomRefusedTest, TheRoomWindowClosesWithWhatItHadOpenAndVarnGoesOn)
{
    const OpenInRoom &open = GetParam();
    ASSERT_NO_FATAL_FAILURE(e2e::MakeVarnAccount(MARLPINE_VARN, m_environment, m_port));
    RefusalHold relay(m_port);
    ASSERT_NE(relay.Port(), 0);

    // bob's private room: the server refuses alice's entry.
    Wire bob;
    ASSERT_TRUE(bob.Connect(m_port));
    ASSERT_TRUE(e2e::WireLogIn(bob, "bob", "bobpw")) << m_server.Transcript();
    bob.Send(SM_JOIN_ROOM, Str("den") + e2e::U32(1));
    ASSERT_FALSE(bob.NextWithCode(SM_JOIN_ROOM).isNull()) << m_server.Transcript();

    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, relay.Port()));
    ASSERT_TRUE(varn.WaitForExact("status Logged in as alice")) << varn.Transcript();

    // The window opens as alice asks to enter; the answer is held back.
    varn.Tell("join den");
    ASSERT_TRUE(relay.WaitForHeld()) << varn.Transcript() << m_server.Transcript();
    varn.Tell("views");
    ASSERT_TRUE(varn.WaitForPrefix("views ").mid(6).split('|').contains("den")) << varn.Transcript();

    varn.Tell("roommenu den" + (open.menuItem.isEmpty() ? QByteArray() : " " + open.menuItem.toHex()));
    ASSERT_TRUE(varn.WaitForExact(open.shown)) << varn.Transcript();
    relay.Release();
    EXPECT_TRUE(varn.WaitForExact("roommenu den done")) << varn.Transcript();

    // The window is gone once the click has been dealt with.
    QByteArray views;
    for (int attempt = 0; attempt < 50 && varn.IsRunning(); ++attempt) {
        varn.Tell("views");
        views = varn.WaitForPrefix("views");
        if (!views.isNull() && !views.mid(6).split('|').contains("den"))
            break;
    }
    EXPECT_FALSE(views.isNull()) << varn.Transcript();
    EXPECT_FALSE(views.mid(6).split('|').contains("den")) << views.toStdString();

    // bob's private message is acknowledged and shown.
    bob.Send(SM_MESSAGE_USER, Str("alice") + Str("still there"));
    EXPECT_FALSE(m_server.WaitForPrefix("frame alice " + QByteArray::number(SM_MESSAGE_ACKED) + " ").isNull())
        << varn.Transcript() << m_server.Transcript();
    varn.Tell("chat bob");
    EXPECT_TRUE(varn.WaitForPrefix("chat bob ").contains("still there")) << varn.Transcript();

    EXPECT_FALSE(varn.Showed("error ")) << varn.Transcript();
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
}

INSTANTIATE_TEST_SUITE_P(UnderTheUser, VarnRoomRefusedTest,
                         ::testing::Values(OpenInRoom{"ChatMenu", QByteArray(), "menu chatroomMenu"},
                                           OpenInRoom{"TickerDialog", "Set Personal &Ticker",
                                                      "dialog setTickerDialog"}),
                         [](const ::testing::TestParamInfo<OpenInRoom> &info) { return std::string(info.param.name); });

TEST_F(VarnModalTest, EmptyRecommendationResultsOpenOneNoticePerWindowAndVarnGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(e2e::MakeVarnAccount(MARLPINE_VARN, m_environment, m_port));
    e2e::ServerRelay relay(m_port);
    ASSERT_NE(relay.Port(), 0);
    Wire bob;
    ASSERT_TRUE(bob.Connect(m_port));
    ASSERT_TRUE(e2e::WireLogIn(bob, "bob", "bobpw")) << m_server.Transcript();

    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, relay.Port()));
    ASSERT_TRUE(varn.WaitForExact("status Logged in as alice")) << varn.Transcript();

    // Two "Things I Like" windows; from now on the boxes are on the screen,
    // as a person has them.
    varn.Tell("menu 32834");
    varn.Tell("menu 32834");
    varn.Tell("views");
    ASSERT_EQ(varn.WaitForPrefix("views ").mid(6).split('|').count("Things I Like"), 2) << varn.Transcript();
    varn.Tell("realboxes");
    ASSERT_TRUE(varn.WaitForExact("realboxes on")) << varn.Transcript();

    // Empty results that nobody asked for, one after the other: each would
    // be a notice in each window.
    constexpr int kResults = 3000;
    QByteArray flood;
    for (int i = 0; i < kResults; ++i) {
        switch (i % 3) {
        case 0: flood += e2e::Framed(e2e::U32(SM_GET_RECOMMENDATIONS) + e2e::U32(0) + e2e::U32(0)); break;
        case 1: flood += e2e::Framed(e2e::U32(SM_GET_GLOBAL_RECOMMENDATIONS) + e2e::U32(0) + e2e::U32(0)); break;
        default: flood += e2e::Framed(e2e::U32(SM_GET_RECOMMENDED_USERS) + e2e::U32(0)); break;
        }
    }
    relay.SendToVarn(flood);

    // bob's private message, which the server passes on after them, is
    // acknowledged and shown.
    bob.Send(SM_MESSAGE_USER, Str("alice") + Str("still there"));
    EXPECT_FALSE(m_server.WaitForPrefix("frame alice " + QByteArray::number(SM_MESSAGE_ACKED) + " ").isNull())
        << varn.Transcript() << m_server.Transcript();
    varn.Tell("chat bob");
    EXPECT_TRUE(varn.WaitForPrefix("chat bob ").contains("still there")) << varn.Transcript();

    // One notice for each window, showing the last result's text.
    varn.Tell("boxes");
    const QByteArray boxes = varn.WaitForPrefix("boxes ");
    EXPECT_EQ(boxes, "boxes 2 No similar users!|No similar users!") << varn.Transcript();
    EXPECT_EQ(varn.Count("box No "), 2) << varn.Transcript();

    // The end of the desktop session closes the notices and ends Varn.
    EXPECT_FALSE(varn.Showed("error ")) << varn.Transcript();
    EXPECT_TRUE(varn.Terminate()) << varn.Transcript();
}

#ifdef MARLPINE_CLASSIC_PEER_DRIVER
TEST_F(VarnModalTest, TheUsersDownloadIsMadeWhenTheSaveFolderQuestionIsAnsweredPastItsTimeLimit)
{
    // dave shares a file and lets it be downloaded.
    const QString offered = m_root.filePath("dave");
    const QByteArray content = e2e::Content(5000, 7);
    ASSERT_NO_FATAL_FAILURE(e2e::WriteFile(offered + "/Harbour Lights.bin", content));
    QProcessEnvironment daveEnvironment = m_environment;
    daveEnvironment.insert("MARLPINE_SERVER_PORT", QString::number(m_port));
    Child dave("classic-peer-driver dave");
    ASSERT_TRUE(dave.Start(MARLPINE_CLASSIC_PEER_DRIVER, {"dave", "davepw"}, daveEnvironment));
    ASSERT_TRUE(dave.WaitForExact("connected")) << dave.Transcript();
    dave.Tell("share " + offered.toUtf8());
    ASSERT_TRUE(dave.WaitForExact("shared 1")) << dave.Transcript();

    // A fresh Varn: no save folder yet.
    ASSERT_NO_FATAL_FAILURE(e2e::MakeVarnAccount(MARLPINE_VARN, m_environment, m_port));
    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    ASSERT_TRUE(varn.WaitForExact("status Logged in as alice")) << varn.Transcript();
    const QByteArray name = QByteArray("Harbour Lights.bin").toHex();
    varn.Tell("searchview " + QByteArray("harbour").toHex());
    ASSERT_FALSE(varn.WaitForPrefix("result dave ").isNull()) << varn.Transcript() << dave.Transcript();

    // The user opens the result and is asked for a save folder, and takes
    // longer than the download's time limit to make one and choose it.
    varn.Tell("getresult " + name);
    ASSERT_TRUE(varn.WaitForExact("dialog noSaveFolderDialog")) << varn.Transcript();
    varn.Tell("tick 125");
    ASSERT_TRUE(varn.WaitForExact("tick 125")) << varn.Transcript();
    const QString downloads = m_root.filePath("chosen downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    varn.Tell("fill noSaveFolderDialog - -");
    ASSERT_TRUE(varn.WaitForExact("dialog folderDialog")) << varn.Transcript();
    varn.Tell("type folderDialog fileNameEdit " + downloads.toUtf8().toHex());
    varn.Tell("fill folderDialog - -");

    // The download gets its row, dave is asked for the file, and it comes.
    EXPECT_FALSE(varn.WaitForPrefix("transfersrow down " + name + " ").isNull()) << varn.Transcript();
    EXPECT_FALSE(varn.WaitForPrefix("downloaded ").isNull()) << varn.Transcript() << dave.Transcript();
    QFile received(downloads + "/Harbour Lights.bin");
    ASSERT_TRUE(received.open(QIODevice::ReadOnly)) << varn.Transcript();
    EXPECT_EQ(received.readAll(), content);

    EXPECT_FALSE(varn.Showed("error ")) << varn.Transcript();
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
    EXPECT_TRUE(dave.Quit()) << dave.Transcript();
}
#endif

} // namespace
