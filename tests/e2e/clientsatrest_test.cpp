// Each real program, logged in at the local central server with nothing to
// do, uses almost no CPU: under 1% of one over five seconds, measured from
// the process's own user and system time. Once more after connections to
// and from a peer (a Qt user run headless) have been made and closed: the
// user's program asked the peer for something, the peer browsed the user,
// and the peer left.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time;
// the seconds are the stretches the CPU time is measured over.
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using e2e::Child;

// A program at rest wakes now and then for its timers; a thread that
// spins holds a whole CPU.
constexpr double kAtRest = 0.01;

void Report(const char *program, double loggedIn, double afterPeers)
{
    std::cout << program << " at rest: " << loggedIn * 100 << "% of a CPU logged in, " << afterPeers * 100
              << "% after the connections to a peer" << std::endl;
}

// A folder of one file the peer shares, so that a browse has something to show.
void WriteShare(const QString &folder)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + "/Evening Tide.mp3");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2000, 'x'));
}

class VarnAtRestTest : public e2e::VarnServerTest {
protected:
    QStringList ServerOptions() const override { return {}; }
};

TEST_F(VarnAtRestTest, LoggedInItUsesUnderOnePercentOfACpuBeforeAndAfterConnectionsToAPeer)
{
    const QString shared = m_root.filePath("carolshare");
    ASSERT_NO_FATAL_FAILURE(WriteShare(shared));
    Child carol("qt-peer-driver carol");
    ASSERT_NO_FATAL_FAILURE(e2e::StartQtDriver(carol, "carol", m_port, m_environment));
    carol.Tell("share " + shared.toUtf8());
    ASSERT_TRUE(carol.WaitForExact("shared 1")) << carol.Transcript();

    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(varn));
    // What came before a command has been dealt with once it is answered.
    varn.Tell("views");
    ASSERT_FALSE(varn.WaitForPrefix("views").isNull()) << varn.Transcript();
    const double loggedIn = e2e::RestingCpuShare(varn.ProcessId(), kAtRest);
    EXPECT_GE(loggedIn, 0);
    EXPECT_LT(loggedIn, kAtRest) << "logged in, at rest";

    // Varn connects to carol for her user info and her share; carol
    // connects to Varn for its share; then she leaves.
    varn.Tell("userinfo carol");
    ASSERT_FALSE(varn.WaitForPrefix("userinfo carol ").isNull()) << varn.Transcript() << carol.Transcript();
    QByteArray folder;
    ASSERT_NO_FATAL_FAILURE(
        e2e::FindVarnBrowseFolder(varn, "carol", "carolshare", &folder, [&] { return varn.Transcript(); }));
    carol.Tell("browse alice");
    ASSERT_FALSE(carol.WaitForPrefix("user-share alice ").isNull()) << carol.Transcript() << varn.Transcript();
    EXPECT_TRUE(carol.Quit()) << carol.Transcript();
    varn.Tell("views");
    ASSERT_FALSE(varn.WaitForPrefix("views").isNull()) << varn.Transcript();
    const double afterPeers = e2e::RestingCpuShare(varn.ProcessId(), kAtRest);
    EXPECT_GE(afterPeers, 0);
    EXPECT_LT(afterPeers, kAtRest) << "after connections to and from a peer ended";
    Report("Varn", loggedIn, afterPeers);
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
}

class MarlpineQtAtRestTest : public e2e::DriverTest {
protected:
    // The keyboard focus on the tab bar: a text field that has it blinks
    // its cursor, repainting itself twice a second as in every program,
    // which is the toolkit's work, not the program's.
    void FocusOffTheTextFields() { m_alice.Result({"focus", "MainWindow", "tabControl"}); }

    e2e::ControlledProgram m_alice;
};

TEST_F(MarlpineQtAtRestTest, LoggedInItUsesUnderOnePercentOfACpuBeforeAndAfterConnectionsToAPeer)
{
    const QString shared = m_root.filePath("carolshare/Album");
    ASSERT_NO_FATAL_FAILURE(WriteShare(shared));
    Child carol("qt-peer-driver carol");
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(carol, "carol"));
    carol.Tell("share " + shared.toUtf8());
    ASSERT_TRUE(carol.WaitForExact("shared 1")) << carol.Transcript();

    // Alice's program starts from stored data naming her account.
    ASSERT_NO_FATAL_FAILURE(e2e::SeedProgramData(
        m_root.filePath("data"), QList<QPair<QByteArray, QByteArray>>{{"username", "alice"},
                                                                      {"password", "alicepw"},
                                                                      {"server_port", QByteArray::number(m_serverPort)},
                                                                      {"use_upnp", "no"},
                                                                      {"use_natpmp", "no"}} +
                                     e2e::OwnListeningPorts()));
    ASSERT_TRUE(m_alice.Start(MARLPINE_QT_BINARY, m_environment));
    ASSERT_TRUE(m_alice.AskUntil({"title", "MainWindow"}, e2e::Contains("[alice]")));
    FocusOffTheTextFields();
    const double loggedIn = e2e::RestingCpuShare(m_alice.ProcessId(), kAtRest);
    EXPECT_GE(loggedIn, 0);
    EXPECT_LT(loggedIn, kAtRest) << "logged in, at rest";

    // Alice browses carol; carol browses alice; then carol leaves.
    m_alice.Result({"invoke", "sharesForm", "BrowseUser", "carol"});
    ASSERT_TRUE(m_alice.AskUntil({"rows", "MainWindow", "folderTree"}, e2e::Contains("Album")));
    carol.Tell("browse alice");
    ASSERT_FALSE(carol.WaitForPrefix("user-share alice ").isNull()) << carol.Transcript() << m_alice.Transcript();
    EXPECT_TRUE(carol.Quit()) << carol.Transcript();
    FocusOffTheTextFields();
    const double afterPeers = e2e::RestingCpuShare(m_alice.ProcessId(), kAtRest);
    EXPECT_GE(afterPeers, 0);
    EXPECT_LT(afterPeers, kAtRest) << "after connections to and from a peer ended";
    Report("MarlpineQt", loggedIn, afterPeers);
    m_alice.Tell("invoke\tMainWindow\tonQuit");
    EXPECT_TRUE(m_alice.Quit()) << m_alice.Transcript();
}

} // namespace
