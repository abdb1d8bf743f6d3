// The real Varn program uploads slowly (its transfers window's upload
// limit) to a Qt user (the headless driver) through the local central
// server, is ended by a desktop session's end (SIGTERM, which saves), and
// is started again from the files it saved: the interrupted upload starts
// again by itself, with nothing done on the downloader's side, and goes on
// from where the downloader's file stands.
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::Child;

// The downloader's next report of the file's data arriving, "<prefix><hex
// name> <bytes>" with more than `above` bytes; the bytes, or -1 when none
// came in time.
qint64 NextBytesAbove(Child &qt, const QByteArray &prefix, const QByteArray &name, qint64 above)
{
    const QByteArray head = prefix + name.toHex() + " ";
    const QByteArray line = qt.WaitForLine(
        [&](const QByteArray &l) { return l.startsWith(head) && l.mid(head.size()).toLongLong() > above; });
    return line.isNull() ? -1 : line.mid(head.size()).toLongLong();
}

using VarnUploadRestartTest = e2e::VarnServerTest;

TEST_F(VarnUploadRestartTest, AnUploadCutByARestartStartsAgainWithoutTheDownloader)
{
    const QString offered = m_root.filePath("Varn Offered");
    const QByteArray name = "Driftwood Anthem.bin";
    const QByteArray content = e2e::Content(400 * 1024, 23);
    ASSERT_NO_FATAL_FAILURE(e2e::WriteFile(offered + "/" + QString::fromUtf8(name), content));

    Child carol("qt-peer-driver carol");
    ASSERT_NO_FATAL_FAILURE(e2e::StartQtDriver(carol, "carol", m_port, m_environment));

    qint64 before = 0;
    {
        Child varn("Varn");
        ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
        ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(varn));
        // Slow enough to be running still when the program ends.
        varn.Tell("type mainFrame maxUploadSpeed " + QByteArray("2").toHex());
        varn.Tell("sharefolder " + offered.toUtf8().toHex() + " all");
        ASSERT_TRUE(varn.WaitForExact("sharing set")) << varn.Transcript();

        // carol finds the file and downloads it.
        ASSERT_NO_FATAL_FAILURE(e2e::DownloadFromVarn(carol, "driftwood anthem", name,
                                                      [&] { return varn.Transcript() + carol.Transcript(); }));
        ASSERT_TRUE(varn.WaitForEvent([&](const QByteArray &line) {
                            return line.startsWith("transfersrow up " + name.toHex() + " 0|");
                        })
                        .size() > 0)
            << varn.Transcript() << carol.Transcript();
        before = NextBytesAbove(carol, "download-progress ", name, 0);
        ASSERT_GT(before, 0) << varn.Transcript() << carol.Transcript();
        ASSERT_LT(before, qint64(content.size())) << "the upload ran too fast to be cut";

        EXPECT_TRUE(varn.Terminate()) << varn.Transcript();
        ASSERT_TRUE(carol.WaitForExact("download-status " + name.toHex() + " aborted")) << carol.Transcript();
    }

    // The next start logs in from the saved account and finds the upload in
    // its queue; carol is not told to do anything.
    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    ASSERT_TRUE(varn.WaitForExact("status Logged in as alice")) << varn.Transcript();
    // Nothing happens on its own for ten minutes on carol's side (her next
    // re-queue): within a minute the upload must be running again.
    carol.SetStepLimit(60000);
    const qint64 resumedFrom = NextBytesAbove(carol, "download-start ", name, -1);
    ASSERT_GE(resumedFrom, 0) << varn.Transcript() << carol.Transcript();
    EXPECT_GT(resumedFrom, 0) << "the download goes on from its incomplete file";
    EXPECT_GT(NextBytesAbove(carol, "download-progress ", name, resumedFrom), resumedFrom)
        << varn.Transcript() << carol.Transcript();
    // The restored row may be reported after the log-in and the bytes.
    EXPECT_TRUE(varn.Shows("transfersrow up " + name.toHex() + " ")) << varn.Transcript();
    EXPECT_FALSE(varn.Showed("error ")) << varn.Transcript();

    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
    EXPECT_TRUE(carol.Quit()) << carol.Transcript();
}

} // namespace
