#pragma once

// The multiple-document main window of the window layer: child frames in an
// MDI area, docking bars, a one-pane status bar, a menu bar built from a
// table, and command routing from the active child to the frame. The
// program's frame derives from it and overrides the hooks.

#include "classic/platform/menutable.h"

#include <QMainWindow>
#include <QMdiSubWindow>

#include <functional>

class QDockWidget;
class QLabel;
class QMdiArea;
class QToolBar;

namespace ui {

// A window that handles commands (a view, a bar, the frame).
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    virtual bool HandlesCommand(int id) const = 0;
    virtual void OnCommand(int id) = 0;
};

class ChildFrame : public QMdiSubWindow {
public:
    explicit ChildFrame(QWidget *parent = nullptr);

    // Fired when the frame is asked to close, before it closes.
    std::function<void()> onClosing;
    // Fired after the frame was minimised.
    std::function<void()> onMinimized;
    // The view's command handling, when it has any.
    CommandTarget *commands = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
};

// A child frame whose close only minimises it.
class ConstantFrame : public ChildFrame {
public:
    using ChildFrame::ChildFrame;

protected:
    void closeEvent(QCloseEvent *event) override;
};

class MdiFrame : public QMainWindow, public CommandTarget {
public:
    MdiFrame();
    ~MdiFrame() override;

    QMdiArea *Mdi() const { return m_mdi; }
    // Adds a child frame holding the view; shown unless the caller places
    // it first and shows it then (a window shown while the active one is
    // maximised opens maximised, its place kept for when it is restored).
    ChildFrame *AddChild(QWidget *view, bool constant, bool show = true);
    ChildFrame *ActiveChild() const;

    void SetStatusText(const QString &text);
    QString StatusText() const;
    // Told every status text set (the program's test hook follows it).
    std::function<void(const QString &)> onStatusText;

    // The menu bar from a table; commands go through RouteCommand.
    void SetMenuTable(const std::vector<MenuItem> &popups);
    // The active child's handler first, then the frame's.
    void RouteCommand(int id);
    bool CanRoute(int id) const;

    // A docking bar holding the content, docked at the area.
    QDockWidget *AddDockBar(QWidget *content, const QString &title, const QString &objectName,
                            Qt::DockWidgetAreas allowed, Qt::DockWidgetArea area);
    // A thin bar across the top in a row of its own (a tool bar that can be
    // moved to the bottom), below the rows already there.
    QToolBar *AddRowBar(QWidget *content, const QString &title, const QString &objectName);
    // Docks the second bar directly below the first, in its dock row.
    void DockBelow(QDockWidget *upper, QDockWidget *lower);

    void Cascade();
    void Tile();

    bool IsActiveWindow() const { return isActiveWindow(); }

    // The frame's own commands: none by default.
    bool HandlesCommand(int) const override { return false; }
    void OnCommand(int) override {}

protected:
    // Asked before the window closes; false keeps it open.
    virtual bool CanClose() { return true; }
    // Asked when the user minimises the window: true when the frame dealt
    // with it (hid into the tray); false minimises normally.
    virtual bool OnMinimize() { return false; }
    // The window became active (true) or inactive (false).
    virtual void OnActivation(bool active) {}

    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QMdiArea *m_mdi;
    QLabel *m_status;
};

} // namespace ui
