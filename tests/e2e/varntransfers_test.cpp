// The real Varn program downloads from a Qt user, run headless, through the
// local central server: it finds the file by searching, queues it, and the
// file arrives byte-identical in the save folder.
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using VarnTransfersTest = e2e::VarnServerTest;

TEST_F(VarnTransfersTest, VarnDownloadsAFileAQtUserShares)
{
    const QString offered = m_root.filePath("Offered");
    QByteArray content(200 * 1024 + 3, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char((i * 131 + i / 97) & 0xFF);
    ASSERT_NO_FATAL_FAILURE(e2e::WriteFile(offered + "/Harbour Lights.bin", content));

    e2e::Child qt("qt-peer-driver carol");
    ASSERT_NO_FATAL_FAILURE(e2e::StartQtDriver(qt, "carol", m_port, m_environment));
    qt.Tell("share " + offered.toUtf8());
    ASSERT_TRUE(qt.WaitForExact("shared 1")) << qt.Transcript();

    e2e::Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(varn));

    const QString saveFolder = m_root.filePath("varn downloads");
    ASSERT_TRUE(QDir().mkpath(saveFolder));
    // The save folder in the sharing window, the file found in a search
    // window and downloaded by a double-click on its row.
    varn.Tell("savefolder " + saveFolder.toUtf8().toHex());
    ASSERT_TRUE(varn.WaitForExact("sharing set")) << varn.Transcript();
    varn.Tell("searchview " + QByteArray("harbour").toHex());
    const QList<QByteArray> found = varn.WaitForPrefix("result carol ").split(' ');
    ASSERT_EQ(found.size(), 3) << varn.Transcript();
    varn.Tell("getresult " + QByteArray("Harbour Lights.bin").toHex());
    EXPECT_TRUE(varn.WaitForExact("transfer down carol " + found[2] + " TS_FINISHED"))
        << varn.Transcript() << qt.Transcript();
    const QByteArray path = QByteArray::fromHex(varn.WaitForPrefix("downloaded ").mid(11));
    EXPECT_EQ(path, (saveFolder + "/Harbour Lights.bin").toUtf8());
    QFile received(QString::fromUtf8(path));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly)) << varn.Transcript();
    EXPECT_TRUE(received.readAll() == content) << "the received bytes differ from the shared file";

    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
    EXPECT_TRUE(qt.Quit()) << qt.Transcript();
}

} // namespace
