// Helpers for widgets, header-only.
#pragma once

#include <QTabWidget>
#include <QWidget>

#include <vector>

// Brings a widget to the front: activates its window, gives it the keyboard
// focus and makes every tab widget above it show the page that holds it.
inline void ActivateWidget(QWidget* widget)
{
    if (!widget)
        return;
    widget->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);

    std::vector<QWidget*> chain{widget};
    for (QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(ancestor)) {
            // The page is the first widget below the tab widget on the chain
            // that is one of its tabs (a page's parent is the tab widget's
            // inner stack, not the tab widget).
            for (auto below = chain.rbegin(); below != chain.rend(); ++below) {
                const int index = tabs->indexOf(*below);
                if (index >= 0) {
                    tabs->setCurrentIndex(index);
                    break;
                }
            }
        }
        chain.push_back(ancestor);
    }
}
