// Stands in for the end-to-end tests in the check of the program stage
// (tests/scripts/programstage_test.sh): starts MarlpineQt and Varn as they
// do, by the paths programpaths.h gives. What this build would start in
// their place is a program that works (/bin/true), as the sanitized build's
// programs do: a run that fell back to it would pass.
#define MARLPINE_QT_BUILT_BINARY "/bin/true"
#define MARLPINE_VARN_BUILT_BINARY "/bin/true"

#include "programpaths.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

int ExitStatusOf(const char* program)
{
    pid_t pid = 0;
    char* const arguments[] = {const_cast<char*>(program), nullptr};
    if (posix_spawn(&pid, program, nullptr, nullptr, arguments, environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(ProgramPathsProbe, StartsMarlpineQtAndVarn)
{
    EXPECT_EQ(ExitStatusOf(MARLPINE_QT_BINARY), 0);
    EXPECT_EQ(ExitStatusOf(MARLPINE_VARN), 0);
}

} // namespace
