// The one list of leaks the tests and the fuzz targets excuse: what the
// libraries under our code allocate and keep on their own. The test
// executables and the fuzz targets (fuzz/fuzzsupport.cpp) return it from
// __lsan_default_suppressions; tests that start programs of their own write it
// to a file for those programs' LSAN_OPTIONS.
//
// LeakSanitizer excuses a leak when any frame of the stack it recorded for the
// allocation matches an entry. Our code runs inside Qt's: a slot is called by
// Qt Core's signals and event loop (and GLib's under it), an event handler by
// Qt Widgets and Qt Gui, a platform plugin delivers window events while it
// runs, Qt Multimedia calls back what a sound's signals are connected to. An
// entry naming one of those libraries would excuse a leak of ours made in any
// of them, so none does: an entry names a library that never calls code of
// ours, or the Qt function that makes what Qt keeps and calls nothing of ours.
// Every other leak fails the test.
//
// Each entry is used by some run: a run with LSAN_OPTIONS=print_suppressions=1
// (for the programs the tests start, with log_path=<file> too, as their
// output is kept only when a test fails) lists those it used. An entry no
// run uses goes: it could only ever excuse something new.
#pragma once

namespace testsupport {

inline constexpr const char* kLeakSuppressions =
    // Qt 5.15's platform plugins never delete their screens: with the
    // private part the screen makes goes its QScreen and all they point to.
    // Every test executable and program that makes a QGuiApplication.
    "leak:QPlatformScreen::QPlatformScreen\n"
    // The font configuration fontconfig caches for the process, which calls
    // nothing of ours: the fuzz targets that make a QApplication.
    "leak:libfontconfig.so\n";

} // namespace testsupport
