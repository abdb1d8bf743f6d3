#pragma once

// The border between two panes of a view. CSplitterBar moves itself and
// resizes both panes when a drag ends (a ghost follows the drag); CDragger
// only reports the drag position and leaves the layout to its owner.

#include "classic/core/event.h"
#include "classic/core/weakref.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

class QRubberBand;

class CSplitterBar : public QWidget {
public:
    // The frame and border thickness the bar is laid out with.
    static constexpr int kFrame = 4;
    static constexpr int kBorder = 1;

    // alongY false: an upright bar between a left and a right pane.
    CSplitterBar(QWidget *parent, bool alongY);

    void SetPanes(QWidget *first, QWidget *second);

    int LowLimit() const { return m_low; }
    int HighLimit() const { return m_high; }

    // Fired after each completed drag (the parent may lay out again).
    std::function<void()> onDragged;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void LayoutPanes();
    void DrawGhost(const QPoint &global);

    QRect m_start; // in the parent's coordinates
    bool m_dragging = false;
    QWidget *m_first = nullptr;
    QWidget *m_second = nullptr;
    int m_low = 0;
    int m_high = 0;
    bool m_alongY;
    QRubberBand *m_ghost = nullptr;
};

class CDragger : public QWidget, public Weakable {
public:
    explicit CDragger(QWidget *parent);
    // Moves along y from now on.
    void SetVertical();

    event1<QPoint> m_dragEvent;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_dragging = false;
    bool m_alongX = true;
};
