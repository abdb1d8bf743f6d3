// The real MarlpineQt program from start to end: it starts as the one
// instance, loads its client data, turns away a second instance, and on
// SIGTERM (a desktop session ending) quits through its normal shut-down,
// leaving a readable copy of its data that only the owner can read; it does
// so also while a modal dialog of its first start waits for an answer. Where
// no system tray exists, closing its window ends it the same way.
//
// Each run gets its own HOME and XDG folders; the only address it may reach
// is 127.0.0.1, on a port where nothing listens.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include "tests/e2e/drivertestsupport.h"
#include "tests/e2e/programpaths.h"
#include "tests/support/qttestsupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

mode_t Mode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// Waits for a condition while the process runs; false when it did not come
// about in time or the process ended first.
template <typename Condition>
bool WaitFor(QProcess& process, Condition condition, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (process.state() == QProcess::NotRunning || timer.elapsed() > timeoutMs)
            return false;
        process.waitForFinished(50);
    }
    return true;
}

class MarlpineQtLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(e2e::MakePrivateEnvironment(m_root, &m_environment)); }

    QString dataLocation() const { return m_root.filePath("data") + "/MarlpineQt/MarlpineQt"; }
    QString copyFolder() const { return dataLocation() + "/1"; }

    void Start(QProcess& process)
    {
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(MARLPINE_QT_BINARY, QStringList());
        ASSERT_TRUE(process.waitForStarted(30000));
    }

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
};

TEST_F(MarlpineQtLifecycleTest, OneInstanceThenSigtermSavesThroughNormalShutdown)
{
    // The previous run left a copy with an account, so the start-up asks
    // nothing, and with diagnostics on it reports its load in the area file.
    const QString seeded = copyFolder() + "/marlpine-client.dat.1000";
    ASSERT_TRUE(QDir().mkpath(copyFolder()));
    {
        QFile file(seeded);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(qttest::ClientDataWithSettings({{"username", "e2e-user"},
                                                   {"server_port", QByteArray::number(e2e::ClosedPort())},
                                                   {"show_diagnostics", "yes"},
                                                   {"user_level_logging", "yes"},
                                                   {"use_upnp", "no"},
                                                   {"use_natpmp", "no"}}));
    }
    const QString logFolder = dataLocation() + "/mrpn-client-logs";
    ASSERT_TRUE(QDir().mkpath(logFolder));
    const QString configurationLog = logFolder + "/Configuration Data.log";

    QProcess first;
    Start(first);
    const bool started = WaitFor(first, [&] {
        QFile log(configurationLog);
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("Data loaded successfully.");
    });
    ASSERT_TRUE(started) << first.readAll().toStdString();
    QFile log(configurationLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The settings that switch the log on arrive with the load, so the line
    // before it is not written and the one after it opens the file.
    EXPECT_TRUE(log.readAll().startsWith("* Logging started at "));

    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(60000)) << "the second instance did not give way";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << "the running instance was disturbed";

    ASSERT_EQ(::kill(pid_t(first.processId()), SIGTERM), 0);
    ASSERT_TRUE(first.waitForFinished(60000));
    const QByteArray output = first.readAll();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(first.exitCode(), 0) << output.toStdString();

    // The shut-down saved a new copy beside the old one.
    const QFileInfoList copies = QDir(copyFolder()).entryInfoList({"marlpine-client.dat*"}, QDir::Files, QDir::Time);
    ASSERT_EQ(copies.size(), 2);
    const QString newest = copies.first().absoluteFilePath();
    EXPECT_NE(newest, seeded);
    QFile saved(newest);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.contains(qttest::Bytes().str("e2e-user")));
    // Written by this run: the running time is counted at every save.
    EXPECT_TRUE(bytes.contains(qttest::Bytes().str("total_session_seconds_elapsed")));
    EXPECT_TRUE(bytes.contains(qttest::Bytes().str("data_version")));
    EXPECT_EQ(Mode(newest), mode_t(0600));
    EXPECT_EQ(Mode(copyFolder()), mode_t(0700));

    // Nothing of the instance is left behind for the next start.
    EXPECT_TRUE(
        QDir(m_root.filePath("runtime")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(MarlpineQtLifecycleTest, SigtermWhileTheFirstRunDialogWaitsEndsThroughTheNormalShutdown)
{
    // An empty home: the first start asks for the account in a modal dialog.
    e2e::ControlledProgram program;
    ASSERT_TRUE(program.Start(MARLPINE_QT_BINARY, m_environment));
    ASSERT_EQ(program.WaitShown("LoginAsDialog"), "Set Username/Password") << program.Transcript();

    EXPECT_TRUE(program.Terminate()) << program.Transcript();
    // The shut-down saved the client data of this first run.
    EXPECT_FALSE(QDir(copyFolder()).entryList({"marlpine-client.dat*"}, QDir::Files).isEmpty());
}

TEST_F(MarlpineQtLifecycleTest, ClosingTheWindowWhereNoTrayExistsEndsThroughTheNormalShutdown)
{
    // An account whose server is not there: the start-up asks nothing.
    ASSERT_NO_FATAL_FAILURE(
        e2e::SeedProgramData(m_root.filePath("data"), {{"username", "e2e-user"},
                                                       {"server_port", QByteArray::number(e2e::ClosedPort())},
                                                       {"use_upnp", "no"},
                                                       {"use_natpmp", "no"}}));
    e2e::ControlledProgram program;
    ASSERT_TRUE(program.Start(MARLPINE_QT_BINARY, m_environment));
    ASSERT_FALSE(program.WaitShown("MainWindow").isNull()) << program.Transcript();
    // Started up: the load wrote the data version.
    ASSERT_TRUE(program.AskUntil({"setting", "data_version"}, [](const QString& value) { return value == "1"; }));
    // "Minimize to tray on close" is on, but there is no tray to close into.
    EXPECT_EQ(program.Result({"tray"}), "no");
    program.Result({"close", "MainWindow"});
    EXPECT_TRUE(program.WaitForExit()) << program.Transcript();
    EXPECT_EQ(QDir(copyFolder()).entryList({"marlpine-client.dat*"}, QDir::Files).size(), 2);
}

} // namespace
