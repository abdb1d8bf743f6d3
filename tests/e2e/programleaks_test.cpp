// The leak check of the programs the tests start: a program of ours shown on a
// private X display, with the environment and leak suppressions MarlpineQt and
// Varn get there, fails when it leaks one object of its own, wherever Qt
// calls the code that leaks it from (its event loop, Qt Widgets, Qt
// Multimedia); what the libraries under it keep fails nothing. No graphics
// driver is loaded into it: a driver's leaks differ from machine to machine,
// and one unloaded before the report could not even be named.
#include "tests/e2e/drivertestsupport.h"
#include "tests/e2e/privatedisplay.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct LeakCase {
    const char* where; // leak-probe's argument
    bool leaks;
};

void PrintTo(const LeakCase& leakCase, std::ostream* out)
{
    *out << leakCase.where;
}

class ProgramLeakTest : public ::testing::TestWithParam<LeakCase> {};

TEST_P(ProgramLeakTest, OneObjectOfOursLeakedFailsTheProgramAndTheLibrariesLeaksDoNot)
{
    QTemporaryDir root;
    QProcessEnvironment environment;
    ASSERT_NO_FATAL_FAILURE(e2e::MakePrivateEnvironment(root, &environment));
    e2e::PrivateDisplay display;
    ASSERT_TRUE(display.Start());
    display.ShowProgramsHere(&environment);

    e2e::Child probe("leak-probe");
    ASSERT_TRUE(probe.Start(MARLPINE_LEAK_PROBE, {GetParam().where}, environment));
    EXPECT_FALSE(probe.WaitForPrefix("drivers ").isNull()) << probe.Transcript();
    EXPECT_TRUE(probe.Showed("drivers none")) << probe.Transcript();
    const bool passed = probe.WaitForExit();
    const std::string transcript = probe.Transcript();
    if (!GetParam().leaks) {
        EXPECT_TRUE(passed) << transcript;
        return;
    }
    EXPECT_FALSE(passed) << transcript;
    // Reported as ours: where it was made.
    EXPECT_NE(transcript.find("ERROR: LeakSanitizer"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("LeakOneProbeRecord"), std::string::npos) << transcript;
}

INSTANTIATE_TEST_SUITE_P(Places, ProgramLeakTest,
                         ::testing::Values(LeakCase{"none", false}, LeakCase{"slot", true}, LeakCase{"paint", true},
                                           LeakCase{"sound", true}),
                         [](const ::testing::TestParamInfo<LeakCase>& info) { return std::string(info.param.where); });

} // namespace
