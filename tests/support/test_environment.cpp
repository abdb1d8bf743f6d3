// Linked into every test executable: the environment every test runs in, whatever
// started it (ctest, a debugger, a developer's shell).
#include "tests/support/desktopsession.h"
#include "tests/support/leaksuppressions.h"
#include "tests/support/qtthreadsanitizer.h"

#include <cstdlib>

extern "C" {
// Only the libraries in the shared list are excused; every other leak still
// fails the test.
const char* __lsan_default_suppressions()
{
    return testsupport::kLeakSuppressions;
}

// ThreadSanitizer reads two orders of the request queues' locks as a cycle:
// a finished connection starts a receive (the connect queue's lock, then the
// receive queue's), and this test starts a new log-in from inside the
// delivery of a message, as a question's loop does (the receive queue's,
// then the connect queue's). Both are taken there by the window thread alone,
// so the two orders cannot meet in two threads. And the copies Qt's event
// queue makes of what a queued call carries (qtthreadsanitizer.h).
const char* __tsan_default_suppressions()
{
    return "deadlock:LoginTest_WhatHappensWhileAStateIsToldStands_Test\n" MARLPINE_QT_QUEUE_TSAN_SUPPRESSIONS;
}

// A helper that writes to a variable of a test that has already returned is
// caught where it writes, not when the stack is reused much later.
const char* __asan_default_options()
{
    return "detect_stack_use_after_return=1";
}
}

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        // Tests reach nothing but this machine, and never map ports on a router.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        for (const char* variable : testsupport::kDesktopSessionVariables)
            unsetenv(variable);
        setenv("DBUS_SESSION_BUS_ADDRESS", testsupport::kNoMessageBus, 1);
        setenv("MARLPINE_SERVER_HOST", "127.0.0.1", 1);
        setenv("MARLPINE_WEB_HOST", "127.0.0.1:9", 1);
        setenv("MARLPINE_NO_PORT_MAPPING", "1", 1);
    }
};

const TestEnvironment environment;

} // namespace
