// The real Varn program downloads five files at once from a Qt user (the
// headless driver) through the local central server with its download
// limit at 5 KB/s over its five download slots: each transfer moves about
// one kilobyte a second for well over a minute and a half, and every one
// keeps going to its end, byte-identical, none cut by the stall check (the
// transfers window never shows one "Failed").
// Long by nature: it runs in an executable of its own, started first.
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using e2e::Child;

constexpr int kFiles = 5;
constexpr int kFileBytes = 96 * 1024;
// Five downloads sharing 5 KB/s: together 480 KiB take about 96 seconds.
constexpr qint64 kAtLeastMs = 90000;

using VarnLowLimitTest = e2e::VarnServerTest;

TEST_F(VarnLowLimitTest, FiveDownloadsAt5KBPerSecondKeepGoingPast90Seconds)
{
    const QString offered = m_root.filePath("Offered");
    std::map<QByteArray, QByteArray> contents; // by file name
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray name = "Slowpoke Ballad " + QByteArray::number(i + 1) + ".bin";
        contents[name] = e2e::Content(kFileBytes, quint32(i + 11));
        ASSERT_NO_FATAL_FAILURE(e2e::WriteFile(offered + "/" + QString::fromUtf8(name), contents[name]));
    }

    Child carol("qt-peer-driver carol");
    ASSERT_NO_FATAL_FAILURE(e2e::StartQtDriver(carol, "carol", m_port, m_environment));
    ASSERT_NO_FATAL_FAILURE(e2e::Set(carol, "upload_slots", QByteArray::number(kFiles)));
    carol.Tell("share " + offered.toUtf8());
    ASSERT_TRUE(carol.WaitForExact("shared " + QByteArray::number(kFiles))) << carol.Transcript();

    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_port));
    ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(varn));
    const QString saveFolder = m_root.filePath("downloads");
    ASSERT_TRUE(QDir().mkpath(saveFolder));
    varn.Tell("savefolder " + saveFolder.toUtf8().toHex());
    // The transfers window's "Max D/L" stays at its five; its "Max D/L KBPS"
    // becomes 5.
    varn.Tell("type mainFrame maxDownloadSpeed " + QByteArray("5").toHex());

    varn.Tell("searchview " + QByteArray("slowpoke ballad").toHex());
    for (int i = 0; i < kFiles; ++i)
        ASSERT_FALSE(varn.WaitForPrefix("result carol ").isNull()) << varn.Transcript() << carol.Transcript();
    QElapsedTimer timer;
    timer.start();
    for (const auto &file : contents)
        varn.Tell("getresult " + file.first.toHex());

    // The transfers window's rows: each download must reach "Finished"
    // without ever showing "Failed" (a download cut by the stall check
    // fails, and is then asked for again).
    varn.SetStepLimit(240000);
    std::set<QByteArray> finished;
    while (int(finished.size()) < kFiles) {
        const QByteArray line = varn.WaitForLine([&](const QByteArray &l) {
            return l.startsWith("transfersrow down ") && (l.contains(" Finished|") || l.contains(" Failed|") ||
                                                          l.contains(" Remote: ") || l.contains(" Local: "));
        });
        ASSERT_FALSE(line.isNull()) << varn.Transcript() << carol.Transcript();
        ASSERT_TRUE(line.contains(" Finished|")) << line.toStdString() << "\n"
                                                 << varn.Transcript() << carol.Transcript();
        finished.insert(line.split(' ').value(2));
    }
    const qint64 elapsed = timer.elapsed();
    EXPECT_GE(elapsed, kAtLeastMs) << "the limit held the five downloads back";

    for (const auto &file : contents) {
        QFile received(saveFolder + "/" + QString::fromUtf8(file.first));
        ASSERT_TRUE(received.open(QIODevice::ReadOnly)) << file.first.toStdString();
        EXPECT_TRUE(received.readAll() == file.second) << file.first.toStdString() << " differs";
    }
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
    EXPECT_TRUE(carol.Quit()) << carol.Transcript();
}

} // namespace
