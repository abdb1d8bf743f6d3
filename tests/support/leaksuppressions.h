// The one list of leaks the tests excuse: what the libraries under our code
// allocate and keep on their own. The test executables return it from
// __lsan_default_suppressions; tests that start programs of their own write it
// to a file for those programs' LSAN_OPTIONS.
//
// LeakSanitizer excuses a leak when any frame of the stack it recorded for the
// allocation matches an entry. Our code runs inside Qt's: a slot is called by
// Qt Core's signals and event loop (and GLib's under it), an event handler by
// Qt Widgets and Qt Gui, a platform plugin delivers window events while it
// runs. An entry naming one of those libraries would excuse a leak of ours made
// in any of them, so none does: an entry names a library that never calls code
// of ours, or the Qt function that makes what Qt keeps and calls nothing of
// ours. Every other leak fails the test.
#pragma once

namespace testsupport {

inline constexpr const char* kLeakSuppressions =
    // Qt 5.15's platform plugins never delete their screens: with the
    // private part the screen makes goes its QScreen and all they point to.
    "leak:QPlatformScreen::QPlatformScreen\n"
    // Libraries under Qt that call nothing of ours, so that no stack of an
    // allocation of ours runs through them: fonts, the X display and its
    // keyboard, the message bus, sound.
    "leak:libfontconfig.so\n"
    "leak:libfreetype.so\n"
    "leak:libxcb\n"
    "leak:libX11.so\n"
    "leak:libxkbcommon\n"
    "leak:libdbus-1.so\n"
    "leak:libpulse\n"
    "leak:libasound.so\n";

} // namespace testsupport
