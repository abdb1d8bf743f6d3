// What a desktop session puts in the environment that changes how a Qt
// program runs: plugins of the session's choice (a platform theme, a style,
// an input method, accessibility), another scale for drawing, and the
// session's message bus and session manager, which a program would join. The
// tests and the programs they start run without them: the same in a desktop's
// terminal as on a machine without a desktop, and with no library beyond those
// every run loads.
#pragma once

namespace testsupport {

inline constexpr const char* kDesktopSessionVariables[] = {"QT_QPA_PLATFORMTHEME",
                                                           "QT_STYLE_OVERRIDE",
                                                           "QT_IM_MODULE",
                                                           "XMODIFIERS",
                                                           "GTK_MODULES",
                                                           "XDG_CURRENT_DESKTOP",
                                                           "XDG_SESSION_DESKTOP",
                                                           "DESKTOP_SESSION",
                                                           "KDE_FULL_SESSION",
                                                           "KDE_SESSION_VERSION",
                                                           "GNOME_DESKTOP_SESSION_ID",
                                                           "QT_ACCESSIBILITY",
                                                           "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
                                                           "QT_PLUGIN_PATH",
                                                           "QT_QPA_PLATFORM_PLUGIN_PATH",
                                                           "QT_SCALE_FACTOR",
                                                           "QT_SCREEN_SCALE_FACTORS",
                                                           "QT_AUTO_SCREEN_SCALE_FACTOR",
                                                           "QT_ENABLE_HIGHDPI_SCALING",
                                                           "QT_FONT_DPI",
                                                           "SESSION_MANAGER"};

// The message bus address of a run: one where no bus listens. Unset, the
// D-Bus library may start a bus of its own (dbus-launch) for the X display a
// program is shown on.
inline constexpr const char* kNoMessageBus = "unix:path=/dev/null/no-bus";

} // namespace testsupport
