// Linked into every test executable: the environment every test runs in, whatever
// started it (ctest, a debugger, a developer's shell).
#include <cstdlib>

extern "C" {
// Qt's own libraries and the offscreen platform plugin keep a few allocations until
// exit; only those libraries are excused, every other leak still fails the test.
const char* __lsan_default_suppressions()
{
    return "leak:libQt5Core.so\n"
           "leak:libQt5Gui.so\n"
           "leak:libQt5Widgets.so\n"
           "leak:libQt5Network.so\n"
           "leak:libqoffscreen.so\n"
           "leak:libfontconfig.so\n";
}
}

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        // Tests reach nothing but this machine, and never map ports on a router.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("MARLPINE_SERVER_HOST", "127.0.0.1", 1);
        setenv("MARLPINE_WEB_HOST", "127.0.0.1:9", 1);
        setenv("MARLPINE_NO_PORT_MAPPING", "1", 1);
    }
};

const TestEnvironment environment;

} // namespace
