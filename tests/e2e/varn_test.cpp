// The real Varn program against the local central server, steered through
// its test hook: a first start asks for the account and logs in (also
// while the listening port's notice is still being read), the
// status bar and the views bar show it, a lost server connection is shown
// and followed by a new login unless the user chose Disconnect, and quitting
// saves the state from which a second start logs in without asking.
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

class VarnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(e2e::MakePrivateEnvironment(m_root, &m_environment));
        StartServer(0);
    }

    // A server on the port (0: one the system picks, kept for restarts).
    void StartServer(quint16 port)
    {
        m_server = std::make_unique<e2e::Child>("marlpine-localserver");
        m_port = port;
        ASSERT_NO_FATAL_FAILURE(
            e2e::StartLocalServer(*m_server, MARLPINE_LOCALSERVER_FOR_VARN, m_environment, &m_port));
    }

    std::unique_ptr<e2e::Child> StartVarn()
    {
        auto varn = std::make_unique<e2e::Child>("Varn");
        EXPECT_NO_FATAL_FAILURE(e2e::StartVarn(*varn, MARLPINE_VARN, m_environment, m_port));
        return varn;
    }

    QString Folder() const { return m_root.filePath("config") + "/MarlPine"; }

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    std::unique_ptr<e2e::Child> m_server;
    quint16 m_port = 0;
};

TEST_F(VarnTest, LogsInFollowsTheConnectionAndRemembersTheAccount)
{
    {
        auto varn = StartVarn();
        // A first start: the disclaimer, the account, and only then the
        // listening port's notice; nothing claims a connection before an
        // account exists.
        EXPECT_TRUE(varn->Showed("dialog disclaimerDialog"));
        ASSERT_TRUE(varn->WaitForExact("dialog userDialog")) << varn->Transcript();
        EXPECT_EQ(varn->Count("box The marlpine client will be accepting connections"), 0) << varn->Transcript();
        EXPECT_EQ(varn->Count("status Connecting to the server..."), 0) << varn->Transcript();
        // The notice stays open a while, as a person reads it.
        varn->Tell("hold");
        varn->Tell("fill userDialog alice secret");
        ASSERT_FALSE(varn->WaitForPrefix("box The marlpine client will be accepting connections on TCP port ").isNull())
            << varn->Transcript();
        varn->Tell("views"); // answered from the notice's loop
        ASSERT_TRUE(varn->WaitForExact("views Transfers|Web")) << varn->Transcript();
        varn->Tell("release");
        ASSERT_TRUE(varn->WaitForExact("status Logged in as alice")) << varn->Transcript();

        varn->Tell("views");
        EXPECT_TRUE(varn->WaitForExact("views Transfers|Web")) << varn->Transcript();
        varn->Tell("row");
        EXPECT_TRUE(varn->WaitForExact(
            "row Search Files|File Sharing|Toggle Away|Wishlist|Things I Like|Tile Windows|User list"));

        // The server goes away: shown, and a new login once it is back.
        m_server.reset();
        ASSERT_TRUE(varn->WaitForExact("status Connection to the server lost")) << varn->Transcript();
        StartServer(m_port);
        varn->Tell("reconnect");
        ASSERT_TRUE(varn->WaitForExact("status Connecting to the server...")) << varn->Transcript();
        ASSERT_TRUE(varn->WaitForExact("status Logged in as alice")) << varn->Transcript();

        // Lost again, but the user chooses Disconnect: no automatic login.
        m_server.reset();
        ASSERT_TRUE(varn->WaitForExact("status Connection to the server lost")) << varn->Transcript();
        StartServer(m_port);
        varn->Tell("tray 32795");
        varn->Tell("reconnect");
        varn->Tell("views");
        const QByteArray next = varn->WaitForLine(
            [](const QByteArray &line) { return line.startsWith("views") || line.startsWith("status"); });
        EXPECT_EQ(next, QByteArray("views Transfers|Web")) << varn->Transcript();

        // The user's own Connect still works.
        varn->Tell("menu 32786");
        ASSERT_TRUE(varn->WaitForExact("status Logged in as alice")) << varn->Transcript();

        // The user list is docked on the right; the user makes the window
        // larger before quitting.
        varn->Tell("frame 1100 720");
        EXPECT_TRUE(varn->WaitForExact("frame 1100 720 right")) << varn->Transcript();
        EXPECT_TRUE(varn->Quit()) << varn->Transcript();
    }

    // Quitting saved the interface state and the account, readable by the owner only.
    const QFileInfo ui(Folder() + "/ui.cfg");
    ASSERT_TRUE(ui.exists());
    EXPECT_EQ(ui.size(), 10);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(Folder() + "/login.cfg").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(Folder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A second start asks nothing and logs in with what it saved, in the
    // window the user left.
    auto varn = StartVarn();
    ASSERT_TRUE(varn->WaitForExact("status Logged in as alice")) << varn->Transcript();
    EXPECT_FALSE(varn->Showed("dialog"));
    EXPECT_FALSE(varn->Showed("box"));
    varn->Tell("frame");
    EXPECT_TRUE(varn->WaitForExact("frame 1100 720 right")) << varn->Transcript();
    EXPECT_TRUE(varn->Quit()) << varn->Transcript();
}

#ifdef MARLPINE_QT_PEER_DRIVER
// Asks Varn for a report until it holds the text (each answer is awaited,
// so this follows Varn's own pace); the last answer when it never does within
// a step's time. The bound is time, not a number of questions: Varn answers
// in a fraction of a millisecond, faster than a message from another client
// crosses the server on a busy machine.
QByteArray AskUntil(e2e::Child &varn, const QByteArray &command, const QByteArray &prefix, const QByteArray &text)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    do {
        varn.Tell(command);
        answer = varn.WaitForPrefix(prefix);
        if (answer.isNull() || answer.contains(text))
            return answer;
    } while (clock.elapsed() < e2e::kStepMs);
    return answer;
}

TEST_F(VarnTest, RoomMembersShowTheFilesTheyShareAndTheBanListShowsWhoWasBanned)
{
    QTemporaryDir share;
    ASSERT_TRUE(share.isValid());
    for (const char *name : {"one.mp3", "two.mp3", "three.mp3"}) {
        QFile file(share.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
    }
    auto varn = StartVarn();
    ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(*varn));
    // A user of the classic client, who tells the server what he shares
    // once his folders are indexed.
    QProcessEnvironment environment = m_environment;
    environment.insert("MARLPINE_SERVER_PORT", QString::number(m_port));
    e2e::Child bob("classic-peer-driver");
    ASSERT_TRUE(bob.Start(MARLPINE_CLASSIC_PEER_DRIVER, {"bob", "bobpw"}, environment));
    ASSERT_TRUE(bob.WaitForExact("connected")) << bob.Transcript();
    bob.Tell("share " + share.path().toUtf8());
    ASSERT_TRUE(bob.WaitForExact("shared 3")) << bob.Transcript();
    bob.Tell("join lobby");
    ASSERT_FALSE(bob.WaitForPrefix("room-joined lobby").isNull()) << bob.Transcript();
    varn->Tell("join lobby");
    ASSERT_TRUE(bob.WaitForExact("room-user-joined lobby alice")) << bob.Transcript() << varn->Transcript();
    // The count the server holds for bob reaches his row in Varn's room window.
    EXPECT_TRUE(AskUntil(*varn, "figures lobby", "figures lobby", "bob:3:").contains("bob:3:")) << varn->Transcript();

    // Banned through the user popup; the Options menu's item shows him listed.
    varn->Tell("usermenu bob 32823");
    ASSERT_TRUE(varn->WaitForExact("usermenu done")) << varn->Transcript();
    varn->Tell("banlist");
    EXPECT_TRUE(varn->WaitForExact("banlist hidden bob")) << varn->Transcript();
    varn->Tell("menu 32820");
    varn->Tell("banlist");
    EXPECT_TRUE(varn->WaitForExact("banlist shown bob")) << varn->Transcript();
    EXPECT_TRUE(bob.Quit()) << bob.Transcript();
    EXPECT_TRUE(varn->Quit()) << varn->Transcript();
}

TEST_F(VarnTest, ChatsWithAQtUserInARoomAndPrivately)
{
    auto varn = StartVarn();
    ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(*varn));

    e2e::Child bob("qt-peer-driver");
    ASSERT_NO_FATAL_FAILURE(e2e::StartQtDriver(bob, "bob", m_port, m_environment));
    bob.Tell("join lobby");
    varn->Tell("join lobby");
    ASSERT_TRUE(bob.WaitForExact("room-user-joined lobby alice")) << bob.Transcript() << varn->Transcript();

    // Markup in a line is shown as it was typed.
    const QByteArray bobLine = "<b>hi</b> from bob";
    bob.Tell("say lobby " + bobLine.toHex());
    EXPECT_TRUE(AskUntil(*varn, "room lobby", "room lobby", "[bob] " + bobLine).contains("[bob] " + bobLine))
        << varn->Transcript();
    EXPECT_TRUE(AskUntil(*varn, "room lobby", "members lobby", "bob").contains("alice|bob")) << varn->Transcript();
    const QByteArray aliceLine = "hello bob";
    varn->Tell("say lobby " + aliceLine.toHex());
    EXPECT_TRUE(bob.WaitForExact("room-chat lobby alice " + aliceLine.toHex())) << bob.Transcript();
    EXPECT_TRUE(AskUntil(*varn, "room lobby", "room lobby", "[alice] " + aliceLine).contains("[alice] " + aliceLine));

    // A private chat both ways, in Varn's private chat window.
    bob.Tell("pm alice " + QByteArray("psst").toHex());
    EXPECT_TRUE(AskUntil(*varn, "chat bob", "chat bob", "[bob] psst").contains("[bob] psst")) << varn->Transcript();
    varn->Tell("pm bob " + QByteArray("got it").toHex());
    EXPECT_TRUE(bob.WaitForExact("pm alice " + QByteArray("got it").toHex() + " 1")) << bob.Transcript();
    EXPECT_TRUE(AskUntil(*varn, "chat bob", "chat bob", "[alice] got it").contains("[alice] got it"));

    EXPECT_TRUE(bob.Quit()) << bob.Transcript();
    EXPECT_TRUE(varn->Quit()) << varn->Transcript();
}
#endif

} // namespace
