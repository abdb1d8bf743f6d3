// UiHost: what the tool bars of the UI kit need of the main window, which is
// built on top of this library and so cannot be called directly. The main
// window implements it; tests give a small fake.
#pragma once

#include <QString>

class UiHost {
public:
    virtual ~UiHost() = default;

    // True once the main window's start-up routine has finished.
    virtual bool IsInitialized() const = 0;
    // True while the main window is the application's active window.
    virtual bool IsMainWindowActive() const = 0;
    // A tray balloon with the text, where a system tray exists; else nothing.
    virtual void ShowTrayMessage(const QString& text) = 0;
    // Sets the application icon, the main window's icon and the tray icon.
    virtual void SetApplicationIcon(const QString& iconPath) = 0;
    // Shows the normal status icon (online, away or offline).
    virtual void UpdateStatusIcon() = 0;
};
