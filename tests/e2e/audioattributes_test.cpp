// A real MP3 shared by a user of one client shows its bitrate and length in
// the other client's search results and browse window: Varn (the real
// program) with a Qt user (the headless driver) sharing, and MarlpineQt
// (the real program, steered through its control channel) with Varn
// sharing. Both go through the local central server; every wait is for
// real traffic on 127.0.0.1 and bounded in time.
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using e2e::Child;

// A five-second constant 128 kbit/s MP3.
constexpr int kSeconds = 5;
constexpr int kKbps = 128;

void MakeMp3(const QString &path)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("sox").isEmpty()) << "sox is installed by scripts/install-deps";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QProcess sox;
    sox.start("sox", {"-q", "-n", "-r", "44100", "-c", "2", "-C", QString::number(kKbps), path, "synth",
                      QString::number(kSeconds), "sine", "440"});
    ASSERT_TRUE(sox.waitForFinished(60000));
    ASSERT_EQ(sox.exitCode(), 0) << sox.readAllStandardError().toStdString();
    ASSERT_GT(QFileInfo(path).size(), 0);
}

QList<QByteArray> HexCells(const QByteArray &joined)
{
    QList<QByteArray> cells;
    for (const QByteArray &hex : joined.split('|'))
        cells << QByteArray::fromHex(hex);
    return cells;
}

class AudioAttributesTest : public e2e::VarnServerTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(e2e::VarnServerTest::SetUp());
        m_environment.insert("MARLPINE_SERVER_PORT", QString::number(m_port));
    }
};

TEST_F(AudioAttributesTest, VarnShowsAQtUsersMp3BitrateAndLength)
{
    const QString share = m_root.filePath("Carol Music");
    ASSERT_NO_FATAL_FAILURE(MakeMp3(share + "/Harbor Tune.mp3"));
    Child carol("qt-peer-driver carol");
    ASSERT_NO_FATAL_FAILURE(e2e::StartQtDriver(carol, "carol", m_port, m_environment));
    carol.Tell("share " + share.toUtf8());
    ASSERT_TRUE(carol.WaitForExact("shared 1")) << carol.Transcript();

    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(varn));
    auto transcripts = [&] { return varn.Transcript() + carol.Transcript(); };
    const QByteArray expected =
        "Bitrate: " + QByteArray::number(kKbps) + ", Length: 00:0" + QByteArray::number(kSeconds);
    const QByteArray name = QByteArray("Harbor Tune.mp3").toHex();

    // The search window's "Attributes" column.
    varn.Tell("searchview " + QByteArray("harbor tune").toHex());
    ASSERT_FALSE(varn.WaitForPrefix("result carol ").isNull()) << transcripts();
    varn.Tell("resultcells " + name);
    const QByteArray result = varn.WaitForPrefix("resultcells " + name + " ");
    ASSERT_FALSE(result.isNull()) << transcripts();
    const QList<QByteArray> resultCells = HexCells(result.mid(result.lastIndexOf(' ') + 1));
    ASSERT_EQ(resultCells.size(), 7) << result.toStdString();
    EXPECT_EQ(resultCells[0], "Harbor Tune.mp3");
    EXPECT_EQ(resultCells[6], expected);

    // The browse window's file list, "Attributes" its third column.
    QByteArray folder;
    ASSERT_NO_FATAL_FAILURE(e2e::FindVarnBrowseFolder(varn, "carol", "\\Carol Music", &folder, transcripts));
    varn.Tell("filecells carol " + folder);
    const QByteArray files = varn.WaitForPrefix("filecells carol ");
    ASSERT_FALSE(files.isNull()) << transcripts();
    const QList<QByteArray> fileCells = HexCells(files.mid(int(qstrlen("filecells carol "))));
    ASSERT_EQ(fileCells.size(), 3) << files.toStdString();
    EXPECT_EQ(fileCells[0], "Harbor Tune.mp3");
    EXPECT_EQ(fileCells[2], expected);

    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
    EXPECT_TRUE(carol.Quit()) << carol.Transcript();
}

TEST_F(AudioAttributesTest, MarlpineQtShowsAVarnUsersMp3BitrateAndLength)
{
    const QString share = m_root.filePath("Varn Music");
    ASSERT_NO_FATAL_FAILURE(MakeMp3(share + "/Lantern Waltz.mp3"));
    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(varn));
    varn.Tell("sharefolder " + share.toUtf8().toHex() + " all");
    ASSERT_TRUE(varn.WaitForExact("sharing set")) << varn.Transcript();

    // bob's program starts from stored data naming his account.
    ASSERT_NO_FATAL_FAILURE(e2e::SeedProgramData(
        m_root.filePath("data"), QList<QPair<QByteArray, QByteArray>>{{"username", "bob"},
                                                                      {"password", "bobpw"},
                                                                      {"server_port", QByteArray::number(m_port)},
                                                                      {"use_upnp", "no"},
                                                                      {"use_natpmp", "no"}} +
                                     e2e::OwnListeningPorts()));
    e2e::ControlledProgram bob;
    ASSERT_TRUE(bob.Start(MARLPINE_QT_BINARY, m_environment));
    ASSERT_TRUE(bob.AskUntil({"title", "MainWindow"}, e2e::Contains("[bob]")));
    // Logged in: a search made before goes nowhere.
    ASSERT_TRUE(
        bob.AskUntil({"text", "MainWindow", "statusButton"}, [](const QString &text) { return text == "Available"; }));
    auto transcripts = [&] { return varn.Transcript() + bob.Transcript(); };

    // The search window: Varn answers once its index holds the folder, so
    // the search is made again until the file shows.
    bob.Result({"tab", "MainWindow", "tabControl", "searchTab"});
    bob.Result({"set", "MainWindow", "searchEditLine", "lantern waltz"});
    QString rows;
    QElapsedTimer clock;
    clock.start();
    for (qint64 nextSearch = 0;
         !rows.contains("Lantern Waltz.mp3") && clock.elapsed() < e2e::ControlledProgram::kPollLimitMs;) {
        if (clock.elapsed() >= nextSearch) {
            bob.Result({"click", "MainWindow", "searchButton"});
            nextSearch = clock.elapsed() + 5000;
        }
        rows = bob.Result({"treerows", "MainWindow", "searchResultsTreeWidget"});
        bob.WaitForOutput(100);
    }
    QString fileRow;
    for (const QString &row : rows.split('|'))
        if (row.contains("Lantern Waltz.mp3"))
            fileRow = row;
    ASSERT_FALSE(fileRow.isEmpty()) << rows.toStdString() << transcripts();
    const QString attributes = fileRow.section(';', -1);
    EXPECT_EQ(attributes, QString("%1kbps, 0m%2s").arg(kKbps).arg(kSeconds)) << fileRow.toStdString();

    // The Browse page's file list (Varn names its folders in lower case).
    bob.Result({"invoke", "sharesForm", "BrowseUser", "alice"});
    QString folders;
    ASSERT_TRUE(bob.AskUntil(
        {"rows", "MainWindow", "folderTree"}, [](const QString &answer) { return answer.contains("varn music"); },
        &folders))
        << transcripts();
    bob.Result({"select", "MainWindow", "folderTree", "varn music"});
    const QString files = bob.Result({"rows", "MainWindow", "fileList"});
    const QStringList cells = files.split('|');
    ASSERT_EQ(cells.size(), 3) << files.toStdString();
    EXPECT_EQ(cells[0], "Lantern Waltz.mp3");
    EXPECT_EQ(cells[2], attributes) << "the same text as in the search results";

    EXPECT_TRUE(bob.Terminate()) << bob.Transcript();
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
}

} // namespace
