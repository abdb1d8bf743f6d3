// TreeWidget: a tree that reports every key press before it acts on it.
#pragma once

#include <QTreeWidget>

class QKeyEvent;

class TreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeWidget(QWidget* parent = nullptr);

signals:
    // Emitted first; the tree's own key handling runs after it.
    void KeyPressed(QKeyEvent* ip_event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
