// The two clients' social sides meeting through the local central server:
// chat rooms, private messages, the ignore list and user information, with
// the Qt client's and the classic client's drivers, each in a program of
// its own. Interests go through the server between two classic clients.
//
// Every wait is for a line a driver prints, bounded in time.
#include "drivertestsupport.h"

#include <gtest/gtest.h>

namespace {

using e2e::Child;

QByteArray HexBytes(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QByteArray("-") : bytes.toHex();
}

class SocialTest : public e2e::DriverTest {
protected:
    void SetUp() override
    {
        e2e::DriverTest::SetUp();
        if (HasFatalFailure())
            return;
        m_qt = std::make_unique<Child>("qt-peer-driver");
        m_classic = std::make_unique<Child>("classic-peer-driver");
        StartBoth();
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_qt->Quit()) << m_qt->Transcript();
        EXPECT_TRUE(m_classic->Quit()) << m_classic->Transcript();
    }

    // "alice" on the Qt client, "bob" on the classic one.
    void StartBoth()
    {
        ASSERT_TRUE(
            m_qt->Start(MARLPINE_QT_PEER_DRIVER, {"alice", "alicepw", QString::number(m_serverPort)}, m_environment));
        ASSERT_TRUE(m_classic->Start(MARLPINE_CLASSIC_PEER_DRIVER, {"bob", "bobpw"}, m_environment));
        ASSERT_TRUE(m_qt->WaitForExact("connected")) << m_qt->Transcript();
        ASSERT_TRUE(m_classic->WaitForExact("connected")) << m_classic->Transcript();
    }

    // Both in one room, each having seen the other come in.
    void BothInRoom(const QByteArray& room)
    {
        m_classic->Tell("join " + room);
        ASSERT_TRUE(m_classic->WaitForExact("room-joined " + room + " bob")) << m_classic->Transcript();
        m_qt->Tell("join " + room);
        ASSERT_TRUE(m_classic->WaitForExact("room-user-joined " + room + " alice")) << m_classic->Transcript();
        ASSERT_TRUE(m_qt->WaitForExact("room-user-joined " + room + " bob")) << m_qt->Transcript();
    }

    std::unique_ptr<Child> m_qt;
    std::unique_ptr<Child> m_classic;
};

// Bytes beyond ASCII travel as they are.
const QByteArray kLine = "caf\xc3\xa9 and <b>tags</b> stay text";

TEST_F(SocialTest, TwoClientsInOneRoomSeeEachOthersLinesJoinsAndLeaves)
{
    BothInRoom("lobby");

    m_classic->Tell("say lobby " + kLine.toHex());
    EXPECT_TRUE(m_qt->WaitForExact("room-chat lobby bob " + kLine.toHex())) << m_qt->Transcript();
    // The own line comes back from the server like any other.
    EXPECT_TRUE(m_classic->WaitForExact("room-chat lobby bob " + kLine.toHex())) << m_classic->Transcript();

    const QByteArray answer = "hello from the other client";
    m_qt->Tell("say lobby " + answer.toHex());
    EXPECT_TRUE(m_classic->WaitForExact("room-chat lobby alice " + answer.toHex())) << m_classic->Transcript();

    m_qt->Tell("leave lobby");
    EXPECT_TRUE(m_classic->WaitForExact("room-user-left lobby alice")) << m_classic->Transcript();
    m_qt->Tell("join lobby");
    EXPECT_TRUE(m_classic->WaitForExact("room-user-joined lobby alice")) << m_classic->Transcript();
    m_classic->Tell("leave lobby");
    EXPECT_TRUE(m_classic->WaitForExact("room-left lobby")) << m_classic->Transcript();
    EXPECT_TRUE(m_qt->WaitForExact("room-user-left lobby bob")) << m_qt->Transcript();
}

TEST_F(SocialTest, APrivateMessageEachWayIsDeliveredAndAcknowledgedOnce)
{
    const QByteArray toQt = "hi alice, caf\xc3\xa9";
    m_classic->Tell("pm alice " + toQt.toHex());
    EXPECT_TRUE(m_classic->WaitForExact("pm-sent ok")) << m_classic->Transcript();
    EXPECT_TRUE(m_qt->WaitForExact("pm bob " + toQt.toHex() + " 1")) << m_qt->Transcript();

    const QByteArray toClassic = "hi bob";
    m_qt->Tell("pm bob " + toClassic.toHex());
    EXPECT_TRUE(m_classic->WaitForExact("pm alice " + toClassic.toHex() + " 1")) << m_classic->Transcript();

    // Both acknowledged theirs: at the next login the server offers
    // nothing again. The server hands kept messages over with its login
    // reply, before a room can be joined.
    EXPECT_TRUE(m_qt->Quit()) << m_qt->Transcript();
    EXPECT_TRUE(m_classic->Quit()) << m_classic->Transcript();
    m_qt = std::make_unique<Child>("qt-peer-driver");
    m_classic = std::make_unique<Child>("classic-peer-driver");
    StartBoth();
    BothInRoom("after");
    EXPECT_FALSE(m_qt->Showed("pm ")) << m_qt->Transcript();
    EXPECT_FALSE(m_classic->Showed("server-message 22")) << m_classic->Transcript();
}

TEST_F(SocialTest, IgnoringAUserDropsTheirPrivateMessagesAndRoomLines)
{
    BothInRoom("lobby");
    m_classic->Tell("ignore alice");
    ASSERT_TRUE(m_classic->WaitForExact("ignored alice")) << m_classic->Transcript();

    m_qt->Tell("pm bob " + QByteArray("dropped").toHex());
    ASSERT_TRUE(m_classic->WaitForExact("server-message 22")) << m_classic->Transcript();
    m_qt->Tell("say lobby " + QByteArray("dropped line").toHex());
    ASSERT_TRUE(m_classic->WaitForExact("server-message 13")) << m_classic->Transcript();
    // A command after them: both arrivals have been handled in full.
    m_classic->Tell("ignore alice");
    ASSERT_TRUE(m_classic->WaitForExact("ignored alice")) << m_classic->Transcript();
    EXPECT_FALSE(m_classic->Showed("pm alice")) << m_classic->Transcript();
    EXPECT_FALSE(m_classic->Showed("room-chat lobby alice")) << m_classic->Transcript();

    m_classic->Tell("unignore alice");
    ASSERT_TRUE(m_classic->WaitForExact("unignored alice")) << m_classic->Transcript();
    m_qt->Tell("pm bob " + QByteArray("heard").toHex());
    EXPECT_TRUE(m_classic->WaitForExact("pm alice " + QByteArray("heard").toHex() + " 1")) << m_classic->Transcript();

    // The ignored message was acknowledged all the same: it is not offered
    // again at the next login.
    EXPECT_TRUE(m_classic->Quit()) << m_classic->Transcript();
    m_classic = std::make_unique<Child>("classic-peer-driver");
    ASSERT_TRUE(m_classic->Start(MARLPINE_CLASSIC_PEER_DRIVER, {"bob", "bobpw"}, m_environment));
    ASSERT_TRUE(m_classic->WaitForExact("connected")) << m_classic->Transcript();
    m_classic->Tell("join sync");
    ASSERT_TRUE(m_classic->WaitForExact("room-joined sync bob")) << m_classic->Transcript();
    EXPECT_FALSE(m_classic->Showed("server-message 22")) << m_classic->Transcript();
}

TEST_F(SocialTest, EachClientShowsTheOthersUserInformation)
{
    const QByteArray classicDescription = "Varn user, caf\xc3\xa9";
    const QByteArray classicPicture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(2000, '\x07');
    m_classic->Tell("my-info " + classicDescription.toHex() + " " + classicPicture.toHex() + " 3");
    ASSERT_TRUE(m_classic->WaitForExact("my-info set")) << m_classic->Transcript();
    m_qt->Tell("user-info bob");
    EXPECT_TRUE(
        m_qt->WaitForExact("user-info bob " + classicDescription.toHex() + " " + classicPicture.toHex() + " 3 0 1"))
        << m_qt->Transcript() << m_classic->Transcript();

    const QByteArray qtDescription = "MarlpineQt user";
    const QByteArray qtPicture = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(1500, 'j');
    m_qt->Tell("my-info " + qtDescription.toHex() + " " + qtPicture.toHex() + " 2");
    ASSERT_TRUE(m_qt->WaitForExact("my-info set")) << m_qt->Transcript();
    m_classic->Tell("user-info alice");
    // The Qt client's reply ends with the free-slot flag: no upload
    // permission follows, which the classic client reads as 0.
    EXPECT_TRUE(
        m_classic->WaitForExact("user-info alice " + qtDescription.toHex() + " " + qtPicture.toHex() + " 2 0 1 0"))
        << m_classic->Transcript() << m_qt->Transcript();

    // An empty description and no free slot; the picture stays until
    // another one is chosen.
    m_classic->Tell("my-info " + HexBytes("") + " " + HexBytes("") + " 0");
    ASSERT_TRUE(m_classic->WaitForExact("my-info set")) << m_classic->Transcript();
    m_qt->Tell("user-info bob");
    EXPECT_TRUE(m_qt->WaitForExact("user-info bob - " + classicPicture.toHex() + " 0 0 0")) << m_qt->Transcript();
}

TEST_F(SocialTest, InterestsMeetThroughTheServer)
{
    Child carol("classic-peer-driver");
    ASSERT_TRUE(carol.Start(MARLPINE_CLASSIC_PEER_DRIVER, {"carol", "carolpw"}, m_environment));
    ASSERT_TRUE(carol.WaitForExact("connected")) << carol.Transcript();

    m_classic->Tell("like " + QByteArray("Jazz").toHex());
    ASSERT_TRUE(m_classic->WaitForExact("liked " + QByteArray("jazz").toHex())) << m_classic->Transcript();
    carol.Tell("like " + QByteArray("jazz").toHex());
    carol.Tell("like " + QByteArray("Polka").toHex());
    ASSERT_TRUE(carol.WaitForExact("liked " + QByteArray("polka").toHex())) << carol.Transcript();

    // Carol's likes are in once the server answers her own question.
    carol.Tell("interests carol");
    ASSERT_TRUE(
        carol.WaitForExact("interests carol " + QByteArray("jazz").toHex() + "," + QByteArray("polka").toHex() + " -"))
        << carol.Transcript();
    m_classic->Tell("similar-users");
    EXPECT_TRUE(m_classic->WaitForExact("similar-users carol:1")) << m_classic->Transcript();
    m_classic->Tell("interests carol");
    EXPECT_TRUE(m_classic->WaitForExact("interests carol " + QByteArray("jazz").toHex() + "," +
                                        QByteArray("polka").toHex() + " -"))
        << m_classic->Transcript();
    EXPECT_TRUE(carol.Quit()) << carol.Transcript();
}

} // namespace
