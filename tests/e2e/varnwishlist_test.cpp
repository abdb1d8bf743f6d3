// The real Varn program against the local central server: a term added in
// the wish list window is searched at the server once the wish list's
// interval has passed.
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <gtest/gtest.h>

namespace {

// The code of the wish search message.
constexpr int kWishSearchCode = 103;

// The server shows the frames of the wish search it receives.
class VarnWishListTest : public e2e::VarnServerTest {
protected:
    QStringList ServerOptions() const override { return {"--show-frames", QString::number(kWishSearchCode)}; }
};

TEST_F(VarnWishListTest, ATermAddedInTheWishListWindowIsSearchedAtTheServer)
{
    e2e::Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(varn));

    // The "Wishlist" command: its notice the first time, then the window.
    varn.Tell("menu 32832");
    ASSERT_FALSE(varn.WaitForPrefix("box Your wishlist is an active file searcher").isNull()) << varn.Transcript();
    const QByteArray term("rare bluegrove \xc3\xa9"
                          "dition");
    varn.Tell("type wishListDialog wishTerm " + term.toHex());
    varn.Tell("press wishListDialog addTerm");
    // An hour: longer than any interval the server or the wish count sets.
    varn.Tell("later 3600");

    const QByteArray prefix = "frame alice " + QByteArray::number(kWishSearchCode) + " ";
    const QByteArray frame = m_server.WaitForPrefix(prefix);
    ASSERT_FALSE(frame.isNull()) << varn.Transcript() << m_server.Transcript();
    const QByteArray body = QByteArray::fromHex(frame.mid(prefix.size()));
    // A token, then the term as the wire writes text.
    ASSERT_EQ(body.size(), 4 + 4 + term.size()) << frame.toStdString();
    EXPECT_EQ(body.mid(4), e2e::Str(term));
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
}

} // namespace
