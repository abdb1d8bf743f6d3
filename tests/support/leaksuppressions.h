// The one list of leaks the tests excuse: a few allocations that Qt's own
// libraries, its offscreen platform plugin and fontconfig keep until exit.
// Every other leak fails the test. The test executables return it from
// __lsan_default_suppressions; tests that start programs of their own write it
// to a file for those programs' LSAN_OPTIONS.
#pragma once

namespace testsupport {

inline constexpr const char* kLeakSuppressions = "leak:libQt5Core.so\n"
                                                 "leak:libQt5Gui.so\n"
                                                 "leak:libQt5Widgets.so\n"
                                                 "leak:libQt5Network.so\n"
                                                 "leak:libqoffscreen.so\n"
                                                 "leak:libfontconfig.so\n";

} // namespace testsupport
