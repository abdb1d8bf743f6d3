/*
 * Emits KeyPressed with each key event, then lets QTreeWidget handle the key as usual.
 */
#include "qtclient/uikit/treewidget.h"

#include <QKeyEvent>

TreeWidget::TreeWidget(QWidget* parent) : QTreeWidget(parent) {}

void TreeWidget::keyPressEvent(QKeyEvent* event)
{
    emit KeyPressed(event);
    QTreeWidget::keyPressEvent(event);
}
