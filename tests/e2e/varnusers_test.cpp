// The real Varn program's user list bar against the local central server:
// a user of the Qt client, run headless, put on the list shows online with
// the online picture while connected and offline with the offline picture
// once gone, and the row's tool tip is the note kept for the user.
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class VarnUsersTest : public e2e::VarnServerTest {
protected:
    QStringList ServerOptions() const override { return {}; }
};

TEST_F(VarnUsersTest, AQtUserOnTheListShowsOnlineThenOfflineWithTheRightPictureAndNote)
{
    e2e::Child qt("qt-peer-driver carol");
    ASSERT_NO_FATAL_FAILURE(e2e::StartQtDriver(qt, "carol", m_port, m_environment));

    e2e::Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(varn));

    // Added through the bar's Add User dialog.
    varn.Tell("adduser");
    ASSERT_TRUE(varn.WaitForExact("dialog CAddUserDialog")) << varn.Transcript();
    varn.Tell("fill CAddUserDialog carol -");
    ASSERT_TRUE(varn.WaitForExact("user carol online icon online tip")) << varn.Transcript();

    varn.Tell("note carol lends me <i>records</i>");
    ASSERT_TRUE(varn.WaitForExact("user carol online icon online tip lends me <i>records</i>")) << varn.Transcript();

    EXPECT_TRUE(qt.Quit()) << qt.Transcript();
    ASSERT_TRUE(varn.WaitForExact("user carol offline icon offline tip lends me <i>records</i>")) << varn.Transcript();
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
}

TEST_F(VarnUsersTest, TheUserInfoWindowShowsAQtUsersDescriptionPictureAndSlots)
{
    e2e::Child qt("qt-peer-driver dora");
    ASSERT_NO_FATAL_FAILURE(e2e::StartQtDriver(qt, "dora", m_port, m_environment));
    // A 3 x 2 red picture.
    const QByteArray picture =
        "89504e470d0a1a0a0000000d49484452000000030000000208020000001216f14d0000001049444154789c63f8cfc0"
        "00410c70160041d205fb87f0b9480000000049454e44ae426082";
    qt.Tell("my-info " + QByteArray("I share <b>folk</b>").toHex() + " " + picture + " 3");
    ASSERT_TRUE(qt.WaitForExact("my-info set")) << qt.Transcript();

    e2e::Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(varn));

    varn.Tell("userinfo dora");
    const QByteArray shown = varn.WaitForPrefix("userinfo dora ");
    ASSERT_FALSE(shown.isNull()) << varn.Transcript();
    // The Qt client's reply carries no upload permission: Varn shows it as
    // unknown.
    EXPECT_EQ(shown, QByteArray("userinfo dora description I share <b>folk</b>|queue 3 total uploads allowed\\n"
                                "0 queued uploads\\nUpload slots available: YES\\nUploads accepted from: Unknown") +
                         "|button See Picture|picture 3x2")
        << varn.Transcript();
    EXPECT_TRUE(qt.Quit()) << qt.Transcript();
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
}

} // namespace
