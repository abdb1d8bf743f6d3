// Entry point of the end-to-end tests: they drive client processes from a
// plain event loop and need no windows of their own.
//
// A test whose every failed check came right after one of its waits ran past
// its deadline (tests/support/waitdeadline.h), and that saw no other fault,
// says so in one line when it ends; tests/support/run-ctest gives such a test,
// and no other, a second run.
#include "tests/support/waitdeadline.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

class WaitVerdict : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        testsupport::Waits() = testsupport::WaitRecord();
        m_excused = 0;
        m_unexcused = 0;
    }

    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        if (testsupport::Waits().ranOutLast && !testsupport::Waits().fault)
            ++m_excused;
        else
            ++m_unexcused;
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (!info.result()->Failed() || m_unexcused > 0 || m_excused == 0 || testsupport::Waits().fault)
            return;
        std::cout << "marlpine-e2e: every failure of " << info.test_suite_name() << '.' << info.name()
                  << " came when a wait ran out" << std::endl;
    }

    int m_excused = 0;
    int m_unexcused = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::FaultReporterOfTests() = [](const std::string& what) { ADD_FAILURE() << what; };
    ::testing::UnitTest::GetInstance()->listeners().Append(new WaitVerdict);
    return RUN_ALL_TESTS();
}
