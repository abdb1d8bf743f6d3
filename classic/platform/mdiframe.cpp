/*
 * Qt widgets of the window layer: child frames report closing and minimising through callbacks,
 * constant frames minimise instead of closing, and MdiFrame holds the MDI area, status label,
 * docks and tool bars. Menu commands reach RouteCommand, which asks the active child's
 * CommandTarget before the frame; CanRoute applies the same order to enable menu items.
 */
#include "classic/platform/mdiframe.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindowStateChangeEvent>

namespace ui {

ChildFrame::ChildFrame(QWidget *parent) : QMdiSubWindow(parent)
{
    // Qt deletes the frame, and with it the view it holds, once a close is accepted.
    setAttribute(Qt::WA_DeleteOnClose);
}

void ChildFrame::closeEvent(QCloseEvent *event)
{
    // Fired before the base handler, while the frame and its view still exist.
    if (onClosing)
        onClosing();
    QMdiSubWindow::closeEvent(event);
}

void ChildFrame::changeEvent(QEvent *event)
{
    QMdiSubWindow::changeEvent(event);
    // Checked after the base handler; unlike MdiFrame::changeEvent, the old state is not compared.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && onMinimized)
        onMinimized();
}

void ConstantFrame::closeEvent(QCloseEvent *event)
{
    // Ignoring the close keeps the frame and its view alive; onClosing is not fired.
    event->ignore();
    showMinimized();
}

MdiFrame::MdiFrame() : m_mdi(new QMdiArea(this)), m_status(new QLabel(this))
{
    setCentralWidget(m_mdi);
    m_status->setObjectName(QStringLiteral("statusText"));
    m_status->setTextFormat(Qt::PlainText);
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->addWidget(m_status, 1);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
}

MdiFrame::~MdiFrame() = default;

ChildFrame *MdiFrame::AddChild(QWidget *view, bool constant, bool show)
{
    // Title and icon are copied once; later changes on the view are not followed.
    ChildFrame *frame = constant ? new ConstantFrame : new ChildFrame;
    frame->setWidget(view);
    frame->setWindowTitle(view->windowTitle());
    frame->setWindowIcon(view->windowIcon());
    m_mdi->addSubWindow(frame);
    if (show)
        frame->show();
    return frame;
}

ChildFrame *MdiFrame::ActiveChild() const
{
    // Null when no window is active or the active one is a plain QMdiSubWindow, so callers need no
    // further check.
    return dynamic_cast<ChildFrame *>(m_mdi->activeSubWindow());
}

void MdiFrame::SetStatusText(const QString &text)
{
    m_status->setText(text);
    if (onStatusText)
        onStatusText(text);
}

QString MdiFrame::StatusText() const
{
    return m_status->text();
}

void MdiFrame::SetMenuTable(const std::vector<MenuItem> &popups)
{
    FillMenuBar(
        menuBar(), popups, [this](int id) { RouteCommand(id); }, [this](int id) { return CanRoute(id); });
}

void MdiFrame::RouteCommand(int id)
{
    // Only ids the child's CommandTarget claims stay with it; any other id falls to the frame,
    // which by default handles none.
    if (ChildFrame *child = ActiveChild()) {
        if (child->commands && child->commands->HandlesCommand(id)) {
            child->commands->OnCommand(id);
            return;
        }
    }
    if (HandlesCommand(id))
        OnCommand(id);
}

bool MdiFrame::CanRoute(int id) const
{
    if (ChildFrame *child = ActiveChild()) {
        if (child->commands && child->commands->HandlesCommand(id))
            return true;
    }
    return HandlesCommand(id);
}

QDockWidget *MdiFrame::AddDockBar(QWidget *content, const QString &title, const QString &objectName,
                                  Qt::DockWidgetAreas allowed, Qt::DockWidgetArea area)
{
    auto *dock = new QDockWidget(title, this);
    dock->setObjectName(objectName);
    dock->setWidget(content);
    dock->setAllowedAreas(allowed);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // Bars across the top carry no title, as the frame's thin bars.
    if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea)
        dock->setTitleBarWidget(new QWidget(dock));
    addDockWidget(area, dock);
    return dock;
}

QToolBar *MdiFrame::AddRowBar(QWidget *content, const QString &title, const QString &objectName)
{
    // A break before every bar after the first puts each in a row of its own.
    if (!findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
        addToolBarBreak(Qt::TopToolBarArea);
    auto *bar = new QToolBar(title, this);
    bar->setObjectName(objectName);
    bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    bar->setFloatable(false);
    bar->addWidget(content);
    addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

void MdiFrame::DockBelow(QDockWidget *upper, QDockWidget *lower)
{
    // The lower bar joins the upper's area first; the split then gives it the lower part of the
    // upper's space.
    addDockWidget(dockWidgetArea(upper), lower);
    splitDockWidget(upper, lower, Qt::Vertical);
}

void MdiFrame::Cascade()
{
    m_mdi->cascadeSubWindows();
}

void MdiFrame::Tile()
{
    m_mdi->tileSubWindows();
}

void MdiFrame::closeEvent(QCloseEvent *event)
{
    // Refusing keeps the window open and skips the base handler.
    if (!CanClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MdiFrame::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        auto *change = static_cast<QWindowStateChangeEvent *>(event);
        // Only the change into the minimised state counts, not later changes while it stays
        // minimised.
        if (isMinimized() && !(change->oldState() & Qt::WindowMinimized)) {
            // Hiding from inside the state change confuses some window
            // managers: the frame decides once the change is done.
            QTimer::singleShot(0, this, [this] {
                // The lambda has this as context, so Qt drops it if the frame is destroyed first;
                // the state is checked again, and true from OnMinimize clears the minimised flag.
                if (isMinimized() && OnMinimize())
                    setWindowState(windowState() & ~Qt::WindowMinimized);
            });
        }
    } else if (event->type() == QEvent::ActivationChange) {
        OnActivation(isActiveWindow());
    }
}

} // namespace ui
