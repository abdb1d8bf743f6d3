#include "qtclient/uikit/tabwidget.h"

#include "qtclient/uikit/widgetchain.h"

#include <QColor>
#include <QTabBar>

TabWidget::TabWidget(QWidget* parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, &TabWidget::OnTabChanged);
}

void TabWidget::OnTabChanged(int i_tabIndex)
{
    if (i_tabIndex == -1)
        return;
    if (QWidget* page = widget(i_tabIndex))
        FocusHighestPriority(page, 0);
    // Showing the page ends a highlight left by an event.
    tabBar()->setTabTextColor(i_tabIndex, QColor());
}
