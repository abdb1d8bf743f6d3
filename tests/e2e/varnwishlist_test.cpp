// The real Varn program against the local central server: a term added in
// the wish list window is searched at the server once the wish list's
// interval has passed.
#include "drivertestsupport.h"

#include <gtest/gtest.h>

namespace {

TEST(VarnWishListTest, ATermAddedInTheWishListWindowIsSearchedAtTheServer)
{
    QTemporaryDir root;
    QProcessEnvironment environment;
    ASSERT_NO_FATAL_FAILURE(e2e::MakePrivateEnvironment(root, &environment, "leak:libQt5Multimedia.so\n"));
    const QByteArray code = QByteArray::number(103); // the wish search
    e2e::Child server("marlpine-localserver");
    quint16 port = 0;
    ASSERT_NO_FATAL_FAILURE(
        e2e::StartLocalServer(server, MARLPINE_LOCALSERVER_FOR_VARN, environment, &port, {"--show-frames", code}));

    e2e::Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, environment, port));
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

    const QByteArray prefix = "frame alice " + code + " ";
    const QByteArray frame = server.WaitForPrefix(prefix);
    ASSERT_FALSE(frame.isNull()) << varn.Transcript() << server.Transcript();
    const QByteArray body = QByteArray::fromHex(frame.mid(prefix.size()));
    // A token, then the term as the wire writes text.
    ASSERT_EQ(body.size(), 4 + 4 + term.size()) << frame.toStdString();
    EXPECT_EQ(body.mid(4), e2e::Str(term));
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
}

} // namespace
