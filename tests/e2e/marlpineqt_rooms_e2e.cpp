// MarlpineQt's room tabs across a lost connection, against the local central
// server, with a headless Qt client (qt-peer-driver) in the rooms to see who
// comes and goes: a tab the user closed while offline stays closed, and its
// room is not joined again at the next log-in, while a tab left open is.
//
// The program is steered through its control channel (MARLPINE_TEST_CONTROL).
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <functional>

namespace {

using e2e::Child;
using e2e::Contains;
using e2e::DriverTest;

class MarlpineQtRoomsTest : public DriverTest {
protected:
    // The connection commands are on the tool bar while the Login page of
    // the options has the focus.
    static void UseConnectionCommand(e2e::ControlledProgram& client, const QString& command, const QString& after)
    {
        client.Result({"tab", "MainWindow", "tabControl", "optionsTab"});
        client.Result({"tab", "MainWindow", "optionsTabControl", "loginOptionsTab"});
        client.Result({"focus", "MainWindow", "usernameEdit"});
        ASSERT_TRUE(client.AskUntil({"toolbar"}, Shows(command)));
        client.Result({"action", command});
        ASSERT_TRUE(client.AskUntil({"toolbar"}, Shows(after)));
    }
    static std::function<bool(const QString&)> Shows(const QString& caption)
    {
        return [caption](const QString& toolbar) { return toolbar.split(',').contains(caption); };
    }
};

TEST_F(MarlpineQtRoomsTest, ARoomClosedWhileOfflineIsNotJoinedAgainAtTheNextLogIn)
{
    Child bob("qt-peer-driver bob");
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(bob, "bob"));
    for (const QByteArray room : {"kept", "closed"}) {
        bob.Tell("join " + room);
        ASSERT_FALSE(bob.WaitForPrefix("room-user-joined " + room + " bob").isNull()) << bob.Transcript();
    }

    ASSERT_NO_FATAL_FAILURE(e2e::SeedProgramData(m_root.filePath("data"), e2e::OwnListeningPorts()));
    e2e::ControlledProgram alice;
    ASSERT_TRUE(alice.Start(MARLPINE_QT_BINARY, m_environment));
    ASSERT_NO_FATAL_FAILURE(alice.FirstRunLogIn(m_serverPort, "alice", "alicepw"));

    // Both rooms from the room list, each in a tab.
    alice.Result({"tab", "MainWindow", "tabControl", "roomsTab"});
    alice.Result({"focus", "MainWindow", "roomList"});
    ASSERT_TRUE(alice.AskUntil({"toolbar"}, Contains("Refresh Room List")));
    alice.Result({"action", "Refresh Room List"});
    ASSERT_TRUE(alice.AskUntil({"column", "MainWindow", "roomList", "0"},
                               [](const QString& rooms) { return rooms.split(',').size() == 2; }));
    for (const QByteArray room : {"kept", "closed"}) {
        alice.Result({"open", "MainWindow", "roomList", QString::fromUtf8(room)});
        ASSERT_FALSE(bob.WaitForPrefix("room-user-joined " + room + " alice").isNull()) << bob.Transcript();
    }

    // Offline (the server takes alice out of both rooms), the tab of one
    // room is closed.
    ASSERT_NO_FATAL_FAILURE(UseConnectionCommand(alice, "Disconnect", "Connect"));
    for (const QByteArray room : {"kept", "closed"}) {
        const QByteArray left = "room-user-left " + room + " alice";
        ASSERT_FALSE(bob.WaitForEvent([&](const QByteArray& line) { return line == left; }).isNull())
            << bob.Transcript();
    }
    alice.Result({"tab", "MainWindow", "tabControl", "roomsTab"});
    EXPECT_EQ(alice.Result({"tabs", "MainWindow", "roomTabs"}), "kept|closed");
    alice.Result({"closetab", "MainWindow", "roomTabs", "closed"});
    ASSERT_TRUE(alice.AskUntil({"tabs", "MainWindow", "roomTabs"}, [](const QString& tabs) { return tabs == "kept"; }));

    // Back online: the open tab's room is joined again, the closed one's not.
    ASSERT_NO_FATAL_FAILURE(UseConnectionCommand(alice, "Connect", "Disconnect"));
    ASSERT_FALSE(bob.WaitForPrefix("room-user-joined kept alice").isNull()) << bob.Transcript();
    // A line said in the open tab after the log-in: whatever the log-in sent
    // before it has been handled by the server when bob sees it.
    alice.Result({"tab", "MainWindow", "tabControl", "roomsTab"});
    alice.Result({"set", "MainWindow", "RoomForm/chatEdit", "back again"});
    alice.Result({"enter", "MainWindow", "RoomForm/chatEdit"});
    ASSERT_TRUE(bob.WaitForExact("room-chat kept alice " + QByteArray("back again").toHex())) << bob.Transcript();
    EXPECT_EQ(bob.CountExact("room-user-joined closed alice"), 1) << bob.Transcript();
    EXPECT_EQ(bob.CountExact("room-user-joined kept alice"), 2) << bob.Transcript();
    EXPECT_EQ(alice.Result({"tabs", "MainWindow", "roomTabs"}), "kept");

    EXPECT_TRUE(bob.Quit()) << bob.Transcript();
    EXPECT_TRUE(alice.Terminate()) << alice.Transcript();
}

} // namespace
