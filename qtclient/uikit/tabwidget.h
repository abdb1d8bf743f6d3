// TabWidget: a tab widget that, when a page is shown, gives the keyboard
// focus to the page's widget of highest focus priority and clears the page's
// highlight.
#pragma once

#include <QTabWidget>

class TabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit TabWidget(QWidget* parent = nullptr);

public slots:
    void OnTabChanged(int i_tabIndex);
};
