/*
 * Works on a widget's parents and children. Focus priorities live in a dynamic property, and a
 * depth-first search over visible widgets resolves them. WalkEnclosingTabs climbs the parent chain
 * and gives each enclosing tab widget's page index, innermost first, to the functions that select,
 * find or colour tabs.
 */
#include "qtclient/uikit/widgetchain.h"

#include "qtclient/uikit/tabwidget.h"

#include <QColor>
#include <QTabBar>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

#include <deque>
#include <functional>

namespace {

// Walks from the widget up through its parents. At every tab widget the
// visitor gets the index of the page that leads to the widget (a page is
// usually reached through the tab widget's inner stack, which is no page
// itself); it returns false to stop the walk.
void WalkEnclosingTabs(QWidget* widget, const std::function<bool(QTabWidget*, int)>& visit)
{
    if (!widget)
        return;
    std::deque<QObject*> passed{widget}; // newest first
    for (QObject* parent = widget->parent(); parent; parent = parent->parent()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(parent)) {
            // The nearest passed objects are tried first. For widget, then inner stack, then tab
            // widget, the stack gives -1 and the widget itself gives the index.
            for (QObject* below : passed) {
                auto* page = qobject_cast<QWidget*>(below);
                const int index = page ? tabs->indexOf(page) : -1;
                if (index != -1) {
                    if (!visit(tabs, index))
                        return;
                    // At most one page per tab widget; the walk then goes on outward.
                    break;
                }
            }
        }
        passed.push_front(parent);
    }
}

} // namespace

void SetFocusPriority(QWidget* widget, int priority)
{
    if (!widget)
        return;
    widget->setProperty(kFocusPriorityProperty, priority);
    // An invisible widget keeps only the property, which a later FocusHighestPriority reads.
    if (widget->isVisible())
        widget->setFocus(Qt::OtherFocusReason);
}

int FocusHighestPriority(QWidget* root, int best)
{
    if (!root || !root->isVisible())
        return best;
    const QVariant property = root->property(kFocusPriorityProperty);
    if (property.isValid()) {
        const int priority = property.toInt();
        // The test is strictly greater, so among equal priorities the first met in depth-first
        // order keeps the focus.
        if (best < priority) {
            root->setFocus(Qt::OtherFocusReason);
            best = priority;
        }
    }
    for (QObject* child : root->children()) {
        if (auto* childWidget = qobject_cast<QWidget*>(child))
            best = qMax(best, FocusHighestPriority(childWidget, best));
    }
    return best;
}

void BringWidgetToFront(QWidget* widget)
{
    if (!widget)
        return;
    widget->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    WalkEnclosingTabs(widget, [](QTabWidget* tabs, int index) {
        tabs->setCurrentIndex(index);
        return true;
    });
}

QTabWidget* FindEnclosingTabWidget(QWidget* widget, int* index)
{
    QTabWidget* found = nullptr;
    WalkEnclosingTabs(widget, [&](QTabWidget* tabs, int pageIndex) {
        found = tabs;
        if (index)
            *index = pageIndex;
        // Stops the walk at the innermost enclosing tab widget.
        return false;
    });
    return found;
}

void HighlightEnclosingTabs(QWidget* widget)
{
    WalkEnclosingTabs(widget, [](QTabWidget* tabs, int index) {
        // Only TabWidget instances are coloured, and a tab already current is left as it is.
        if (qobject_cast<TabWidget*>(tabs) && index != tabs->currentIndex())
            tabs->tabBar()->setTabTextColor(index, QColor(Qt::blue));
        return true;
    });
}
