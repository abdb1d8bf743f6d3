// Stand-in end-to-end tests for tests/scripts/e2eretry_test.sh, with the
// tests' own main, wait helpers and child programs: each fails its first run
// in one way and passes after (a file per test in the folder
// MARLPINE_PROBE_STATE tells them apart). Only a failure that comes of a wait
// running out may earn a second run.
#include "tests/e2e/childprogram.h"
#include "tests/support/waituntil.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Whether this is the test's first run; the next is not.
bool FirstRun()
{
    const char* folder = std::getenv("MARLPINE_PROBE_STATE");
    if (!folder)
        return true;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QFile state(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(test->name())));
    if (state.exists())
        return false;
    state.open(QIODevice::WriteOnly);
    return true;
}

// A shell that runs the script, then waits to be ended.
bool StartShell(e2e::Child& shell, const QString& script)
{
    return shell.Start(QStringLiteral("/bin/sh"), {"-c", script + "; exec sleep 120"},
                       QProcessEnvironment::systemEnvironment());
}

constexpr int kShortMs = 200;

TEST(RetryProbe, AWaitRunsOut)
{
    const bool first = FirstRun();
    ASSERT_TRUE(qttest::WaitUntil([&] { return !first; }, kShortMs));
}

TEST(RetryProbe, AProgramsLineDoesNotCome)
{
    const bool first = FirstRun();
    e2e::Child shell("shell");
    ASSERT_TRUE(StartShell(shell, first ? "echo started" : "echo started; echo done"));
    shell.SetStepLimit(first ? kShortMs : e2e::kStepMs);
    EXPECT_TRUE(shell.WaitForExact("done")) << shell.Transcript();
}

TEST(RetryProbe, AResultIsWrong)
{
    const bool first = FirstRun();
    EXPECT_EQ(first ? 2 : 1, 1);
}

TEST(RetryProbe, AResultIsWrongAfterAWaitRanOutAndAnotherCame)
{
    const bool first = FirstRun();
    EXPECT_TRUE(qttest::WaitUntil([&] { return !first; }, kShortMs));
    EXPECT_TRUE(qttest::WaitUntil([] { return true; }));
    EXPECT_EQ(first ? 2 : 1, 1);
}

TEST(RetryProbe, AProgramWritesASanitizerReportWhileAWaitRunsOut)
{
    const bool first = FirstRun();
    e2e::Child shell("shell");
    ASSERT_TRUE(StartShell(shell, first ? "echo '==1==ERROR: AddressSanitizer: heap-use-after-free' >&2; echo ready"
                                        : "echo ready"));
    ASSERT_TRUE(shell.WaitForExact("ready"));
    ASSERT_TRUE(qttest::WaitUntil([&] { return !first; }, kShortMs));
}

TEST(RetryProbe, AProgramCrashesWhileAWaitRunsOut)
{
    const bool first = FirstRun();
    e2e::Child shell("shell");
    ASSERT_TRUE(StartShell(shell, first ? "echo ready; kill -SEGV $$" : "echo ready"));
    ASSERT_TRUE(shell.WaitForExact("ready"));
    // The crash first, then a wait that runs out.
    qttest::WaitUntil([&] { return !first || !shell.IsRunning(); });
    ASSERT_TRUE(qttest::WaitUntil([&] { return !first; }, kShortMs));
}

} // namespace
