#pragma once

// What the windows need of the main frame they live in, without knowing the
// frame: where a new view goes, the parent of their dialogs, the frame's
// hidden state and option bytes, the status bar, and the command and views
// bars. The main frame implements it and is the host while it exists; before
// that (and in tests that make windows on their own) there is none.

#include "classic/core/event.h"

#include <string>

class CFormViewBase;
class QString;
class QWidget;

namespace ui {
class ChildFrame;
class CommandTarget;
} // namespace ui

class FrameHost {
public:
    FrameHost(const FrameHost &) = delete;
    FrameHost &operator=(const FrameHost &) = delete;

    // The host, or null.
    static FrameHost *GetInstance();

    // The window the windows' dialogs belong to.
    virtual QWidget *HostWindow() = 0;
    // True while the frame is hidden in the tray; m_shownEvent fires when
    // it comes back, m_hiddenEvent when it goes.
    virtual bool IsHidden() const = 0;
    // Places the view in a new child frame and announces it.
    virtual ui::ChildFrame *OpenView(CFormViewBase *view, bool constant = false) = 0;
    virtual void ShowStatusText(const QString &text) = 0;
    // The one-time note on searches, before the first search window.
    virtual void ShowSearchNotice() = 0;
    virtual bool GetSoundNotifications() const = 0;
    virtual void SetSoundNotifications(bool on) = 0;
    virtual bool GetRefreshTrayIcon() const = 0;
    virtual void SetRefreshTrayIcon(bool on) = 0;

    // The command bar: buttons a window class shows while one of its
    // windows has the focus, and the window that has it.
    virtual void AddCommand(const std::string &windowClass, int bitmap, const std::string &text, int command) = 0;
    virtual void SetCommandTarget(ui::CommandTarget *window, const std::string &windowClass) = 0;
    virtual ui::CommandTarget *CommandTarget() const = 0;
    // The views bar: a tab that no close removes.
    virtual void AddPermanentView(CFormViewBase *view) = 0;

    event1<int> m_hiddenEvent;
    event1<int> m_shownEvent;

protected:
    // Becomes the host.
    FrameHost();
    virtual ~FrameHost();
};
