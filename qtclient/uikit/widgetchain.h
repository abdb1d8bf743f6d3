// Functions that work on the chain of parent widgets: focus priorities,
// bringing a widget to the front through every enclosing tab, finding the tab
// that holds a widget and marking the tabs that lead to it.
#pragma once

class QTabWidget;
class QWidget;

// The dynamic property that holds a widget's focus priority.
constexpr const char* kFocusPriorityProperty = "get_focus";

// Stores the priority; a visible widget also takes the focus at once.
void SetFocusPriority(QWidget* widget, int priority);

// Gives the focus, within the visible widgets under root, to the one of
// highest priority above best (the first met among equals); returns the
// highest priority met, or best.
int FocusHighestPriority(QWidget* root, int best);

// Activates the widget's window, focuses the widget and selects its page in
// every enclosing tab widget, from the inside outward.
void BringWidgetToFront(QWidget* widget);

// The nearest tab widget with the widget or one of its ancestors as a page,
// with the page's index written through index; null (index untouched) when
// there is none.
QTabWidget* FindEnclosingTabWidget(QWidget* widget, int* index);

// Colours blue the tab leading to the widget in every enclosing TabWidget
// where that tab is not the current one.
void HighlightEnclosingTabs(QWidget* widget);
