// The real Varn program's file windows against the local central server and
// a Qt client (the headless driver) that shares a folder: Varn's search
// window finds the Qt client's file, and its browse window shows the Qt
// client's folders. Every wait is for real traffic on 127.0.0.1 and bounded
// in time.
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <set>

namespace {

using e2e::Child;

// Each pair is a path under carol's shared folder and that file's contents. There are three files,
// which is why SetUp waits for "shared 3", and the download tests compare saved files against the
// second column.
const char *const kVarnFiles[][2] = {
    {"music/rock/Bluegrove Song.txt", "first take"},
    {"albums/jazz/a.txt", "side a"},
    {"albums/jazz/live/b.txt", "side b, recorded live"},
};

// The fixture runs carol's Qt driver sharing kVarnFiles, then Varn logged in on the same local
// server, and quits both in TearDown. Tests use Varn's hex-encoded command lines for requests and
// results.
class VarnFilesTest : public e2e::VarnServerTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(e2e::VarnServerTest::SetUp());
        // The port is added before either child starts, so both the driver and Varn are started
        // with it in their environment.
        m_environment.insert("MARLPINE_SERVER_PORT", QString::number(m_port));

        const QString share = m_root.filePath("Carol Share");
        for (const auto &file : kVarnFiles)
            ASSERT_NO_FATAL_FAILURE(e2e::WriteFile(share + "/" + QString::fromUtf8(file[0]), file[1]));
        ASSERT_NO_FATAL_FAILURE(e2e::StartQtDriver(m_qt, "carol", m_port, m_environment));
        m_qt.Tell("share " + share.toUtf8());
        // Varn starts only after the driver reports all three files shared, so no search or browse
        // can run before carol's share is in place.
        ASSERT_TRUE(m_qt.WaitForExact("shared 3")) << m_qt.Transcript();

        ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(m_varn, MARLPINE_VARN, m_environment, m_port));
        ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(m_varn));
        m_downloads = m_root.filePath("downloads");
        // Download tests point Varn at this folder with "savefolder" before fetching anything.
        ASSERT_TRUE(QDir().mkpath(m_downloads));
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_varn.Quit()) << m_varn.Transcript();
        EXPECT_TRUE(m_qt.Quit()) << m_qt.Transcript();
    }

    // Joins all three children's output for failure messages, since a fault may show up in any of
    // them.
    std::string Transcripts() { return m_varn.Transcript() + m_qt.Transcript() + m_server.Transcript(); }

    Child m_qt{"qt-peer-driver carol"};
    Child m_varn{"Varn"};
    QString m_downloads;
};

TEST_F(VarnFilesTest, TheSearchWindowFindsTheQtClientsFile)
{
    // The search term goes hex-encoded, and the path in the result line comes back the same way.
    m_varn.Tell("searchview " + QByteArray("bluegrove").toHex());
    const QByteArray line = m_varn.WaitForPrefix("result carol ");
    ASSERT_FALSE(line.isNull()) << Transcripts();
    // After the 13 characters of "result carol " comes the hex of carol's full path, with
    // backslash separators. Only its end is compared because what comes before "music" is not
    // fixed here.
    const QByteArray path = QByteArray::fromHex(line.mid(int(qstrlen("result carol "))));
    EXPECT_TRUE(path.endsWith("\\music\\rock\\Bluegrove Song.txt")) << path.toStdString();
}

TEST_F(VarnFilesTest, TheBrowseWindowShowsTheQtClientsFolders)
{
    m_varn.Tell("browse carol");
    const QByteArray line = m_varn.WaitForPrefix("folders carol ");
    ASSERT_FALSE(line.isNull()) << Transcripts();
    std::set<std::string> below;
    // The folder list is hex fields joined by '|'.
    for (const QByteArray &hex : line.mid(int(qstrlen("folders carol "))).split('|')) {
        const QByteArray folder = QByteArray::fromHex(hex);
        // The Qt client names its folders by a code ("@@" and five letters).
        below.insert(folder.size() > 8 ? folder.mid(8).toStdString() : folder.toStdString());
    }
    // A set comparison requires every folder to appear and no others, while ignoring order and
    // repeats.
    EXPECT_EQ(below, (std::set<std::string>{"Carol Share", "Carol Share\\albums", "Carol Share\\albums\\jazz",
                                            "Carol Share\\albums\\jazz\\live", "Carol Share\\music",
                                            "Carol Share\\music\\rock"}));
}

TEST_F(VarnFilesTest, ADownloadFromTheResultsFinishesAndASecondOneAsksThenResumesByItself)
{
    m_varn.Tell("savefolder " + m_downloads.toUtf8().toHex());
    m_varn.Tell("searchview " + QByteArray("bluegrove").toHex());
    ASSERT_FALSE(m_varn.WaitForPrefix("result carol ").isNull()) << Transcripts();
    const QByteArray name = QByteArray("Bluegrove Song.txt").toHex();
    m_varn.Tell("getresult " + name);
    // Nothing follows the bar for a search-result download; folder downloads below put the hex
    // subfolder there.
    ASSERT_TRUE(m_varn.WaitForExact("transfersrow down " + name + " Finished|")) << Transcripts();
    QFile first(m_downloads + "/Bluegrove Song.txt");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly)) << Transcripts();
    EXPECT_EQ(first.readAll(), QByteArray("first take"));

    // With "Auto-resume" off the same file again brings the question, which
    // answers itself once its countdown has run out: the download goes on
    // (an abort would leave it "Failed").
    m_varn.Tell("autoresume off");
    m_varn.Tell("getresult " + name);
    // The file from the first download is already in the folder, so this second request brings up
    // the file-exists question.
    ASSERT_TRUE(m_varn.WaitForExact("dialog fileExistsDialog")) << Transcripts();
    ASSERT_TRUE(m_varn.WaitForExact("transfersrow down " + name + " Initializing|")) << Transcripts();
}

TEST_F(VarnFilesTest, AFolderDownloadFromTheBrowseWindowKeepsItsSubfolders)
{
    m_varn.Tell("savefolder " + m_downloads.toUtf8().toHex());
    // FindVarnBrowseFolder stores the id of the jazz folder here for "getfolder". The lambda
    // supplies transcripts for its failure messages.
    QByteArray jazz;
    ASSERT_NO_FATAL_FAILURE(
        e2e::FindVarnBrowseFolder(m_varn, "carol", "\\albums\\jazz", &jazz, [this] { return Transcripts(); }));
    m_varn.Tell("getfolder carol " + jazz);
    std::set<QByteArray> finished;
    // Repeated rows do not grow the set, so the loop waits for two different finished files. A
    // null line means the wait timed out, and the ASSERT ends the test.
    while (finished.size() < 2) {
        const QByteArray row = m_varn.WaitForLine(
            [](const QByteArray &l) { return l.startsWith("transfersrow down ") && l.contains(" Finished|"); });
        ASSERT_FALSE(row.isNull()) << Transcripts();
        finished.insert(row);
    }
    // The subfolder field keeps the requested folder's own name, jazz, as the top, with live
    // beneath it.
    EXPECT_EQ(finished,
              (std::set<QByteArray>{
                  "transfersrow down " + QByteArray("a.txt").toHex() + " Finished|" + QByteArray("jazz").toHex(),
                  "transfersrow down " + QByteArray("b.txt").toHex() + " Finished|" + QByteArray("jazz\\live").toHex(),
              }));
    // On disk the same layout appears under the downloads folder, with each file holding the
    // contents carol shared.
    for (const auto &file :
         {std::make_pair("/jazz/a.txt", "side a"), std::make_pair("/jazz/live/b.txt", "side b, recorded live")}) {
        QFile saved(m_downloads + file.first);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << file.first << Transcripts();
        EXPECT_EQ(saved.readAll(), QByteArray(file.second));
    }
}

} // namespace
