// The real Varn program uploads to two Qt users (headless drivers) through
// the local central server, one upload slot at a time: the active upload's
// "Time Elapsed" counts up, "&Abort" on it in the transfers window ends it,
// the downloader hears that the upload failed (PM 46), and the freed slot
// goes to the upload that waited in the queue. Varn shares its folder through its File Sharing
// dialog, as a person does.
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using e2e::Child;

QByteArray HexArg(const QByteArray &bytes)
{
    return bytes.toHex();
}

// The Qt user searches for the words of the file's name (a word with a dot
// in it is no word of Varn's index) and downloads the file Varn ("alice")
// shares.
void Download(Child &qt, const QByteArray &name, const std::function<std::string()> &transcripts)
{
    e2e::DownloadFromVarn(qt, name.left(name.lastIndexOf('.')), name, transcripts);
}

using VarnUploadAbortTest = e2e::VarnServerTest;

TEST_F(VarnUploadAbortTest, AbortingTheActiveUploadFreesItsSlotForTheNextAndTellsTheDownloader)
{
    const QString offered = m_root.filePath("Varn Offered");
    const QByteArray first = "Tidewater Reel One.bin", second = "Tidewater Reel Two.bin";
    for (const QByteArray &name : {first, second})
        ASSERT_NO_FATAL_FAILURE(
            e2e::WriteFile(offered + "/" + QString::fromUtf8(name), e2e::Content(100 * 1024, quint32(name.size()))));

    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(varn));
    // One upload at a time, slow enough to be still running when aborted.
    varn.Tell("type mainFrame maxUploads " + HexArg("1"));
    varn.Tell("type mainFrame maxUploadSpeed " + HexArg("1"));
    varn.Tell("menu 32780"); // "File Sharing"
    varn.Tell("press fileSharingDialog addSharedFolder");
    ASSERT_TRUE(varn.WaitForExact("dialog folderDialog")) << varn.Transcript();
    varn.Tell("type folderDialog fileNameEdit " + HexArg(offered.toUtf8()));
    varn.Tell("fill folderDialog - -");
    ASSERT_TRUE(varn.WaitForExact("dialog accessLevelDialog")) << varn.Transcript();
    varn.Tell("fill accessLevelDialog - -");
    varn.Tell("fill fileSharingDialog - -");

    Child carol("qt-peer-driver carol"), dave("qt-peer-driver dave");
    ASSERT_NO_FATAL_FAILURE(e2e::StartQtDriver(carol, "carol", m_port, m_environment));
    ASSERT_NO_FATAL_FAILURE(e2e::StartQtDriver(dave, "dave", m_port, m_environment));
    auto transcripts = [&] { return varn.Transcript() + carol.Transcript() + dave.Transcript(); };

    // carol's download takes the only slot; dave's waits in Varn's queue.
    ASSERT_NO_FATAL_FAILURE(Download(carol, first, transcripts));
    ASSERT_TRUE(varn.WaitForEvent([&](const QByteArray &line) {
                        return line.startsWith("transfersrow up " + HexArg(first) + " 0|");
                    })
                    .size() > 0)
        << transcripts();
    ASSERT_NO_FATAL_FAILURE(Download(dave, second, transcripts));
    ASSERT_TRUE(varn.WaitForEvent([&](const QByteArray &line) {
                        return line.startsWith("transfersrow up " + HexArg(second) + " Locally Queued|");
                    })
                    .size() > 0)
        << transcripts();

    // carol's upload counts its "Time Elapsed" while it runs.
    QByteArray elapsed;
    QElapsedTimer clock;
    clock.start();
    const QByteArray cellsPrefix = "transferscells up " + HexArg(first) + " ";
    while (clock.elapsed() < e2e::kStepMs) {
        varn.Tell("transferscells up " + HexArg(first));
        const QByteArray cells = varn.WaitForPrefix(cellsPrefix);
        ASSERT_FALSE(cells.isNull()) << transcripts();
        elapsed = QByteArray::fromHex(cells.mid(cellsPrefix.size()).split('|').value(3));
        if (elapsed != "0" && elapsed != "00:00")
            break;
        varn.WaitForOutput(250); // paces the questions
    }
    EXPECT_TRUE(elapsed.startsWith("00:") && elapsed != "00:00") << elapsed.toStdString() << "\n" << transcripts();

    varn.Tell("transfersmenu up " + HexArg(first) + " " + HexArg("&Abort"));
    // The transfer ends, and its row leaves the transfer: "Failed", or
    // waiting again at once when the downloader asks anew (both are read
    // from the row after the change).
    EXPECT_TRUE(varn.WaitForEvent([&](const QByteArray &line) {
                        return line.startsWith("transfer up carol ") && line.contains(HexArg(first)) &&
                               line.endsWith(" TS_TRANSFER_ABORTED");
                    })
                    .size() > 0)
        << transcripts();
    EXPECT_TRUE(varn.WaitForEvent([&](const QByteArray &line) {
                        return line.startsWith("transfersrow up " + HexArg(first) + " Failed|") ||
                               line.startsWith("transfersrow up " + HexArg(first) + " Locally Queued|");
                    })
                    .size() > 0)
        << transcripts();
    // The downloader hears the upload failed, for that file.
    const QByteArray failed = carol.WaitForPrefix("peer-message alice 46 ");
    EXPECT_TRUE(failed.endsWith(HexArg(first))) << transcripts();
    EXPECT_TRUE(varn.WaitForEvent([&](const QByteArray &line) {
                        return line.startsWith("transfersrow up " + HexArg(second) + " ") &&
                               !line.contains(" Locally Queued|");
                    })
                    .size() > 0)
        << "the freed slot goes to the waiting upload\n"
        << transcripts();
    EXPECT_FALSE(varn.Showed("error ")) << transcripts();

    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
    EXPECT_TRUE(carol.Quit()) << carol.Transcript();
    EXPECT_TRUE(dave.Quit()) << dave.Transcript();
}

} // namespace
