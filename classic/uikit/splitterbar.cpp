/*
 * CSplitterBar is a raised strip over the seam between two sibling panes. Pressing it starts a
 * drag and a rubber-band ghost follows the pointer. On release the bar jumps to the clamped
 * position, the panes are refitted around it, and onDragged runs. SetPanes places the bar and sets
 * its limits. CDragger draws the same way but only reports pointer positions, each kept 10 pixels
 * inside the parent.
 */
#include "classic/uikit/splitterbar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <algorithm>

namespace {
// Light top and left edges against dark bottom and right edges make the strip look raised.
void PaintRaised(QWidget *widget)
{
    QPainter p(widget);
    const QRect r = widget->rect().adjusted(0, 0, -1, -1);
    const QPalette &palette = widget->palette();
    p.setPen(palette.color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette.color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}
} // namespace

CSplitterBar::CSplitterBar(QWidget *parent, bool alongY) : QWidget(parent), m_alongY(alongY)
{
    setObjectName(QStringLiteral("splitterBar"));
    setCursor(alongY ? Qt::SplitVCursor : Qt::SplitHCursor);
    raise();
    // Until SetPanes runs, the limits span the whole parent along the drag axis.
    if (parent) {
        m_low = 0;
        m_high = alongY ? parent->height() : parent->width();
    }
    m_start = geometry();
}

void CSplitterBar::SetPanes(QWidget *first, QWidget *second)
{
    m_first = first;
    m_second = second;
    // The bar is centred on the first pane's far edge. For a left pane whose right+1 is 100, an
    // upright bar of width 4 covers x 98 to 101.
    const QRect pane = first->geometry();
    if (m_alongY)
        setGeometry(pane.left(), pane.bottom() + 1 - kFrame / 2, pane.width(), kFrame);
    else
        setGeometry(pane.right() + 1 - kFrame / 2, pane.top(), kFrame, pane.height());
    LayoutPanes();
    // The limits are read after LayoutPanes has refitted the panes. They run from the first pane's
    // near edge to the second pane's far edge.
    if (m_alongY) {
        m_low = m_first->geometry().top();
        m_high = m_second->geometry().bottom() + 1;
    } else {
        m_low = m_first->geometry().left();
        m_high = m_second->geometry().right() + 1;
    }
    m_start = geometry();
}

// Each pane is cut to reach kBorder pixels under the bar. With the bar at x 98 to 101, the first
// pane ends at 98 and the second starts at 101, so the seams stay hidden beneath it.
void CSplitterBar::LayoutPanes()
{
    if (!m_first || !m_second)
        return;
    const QRect bar = geometry();
    QRect a = m_first->geometry();
    QRect b = m_second->geometry();
    if (m_alongY) {
        a.setBottom(bar.top() + kBorder - 1);
        b.setTop(bar.bottom() + 1 - kBorder);
    } else {
        a.setRight(bar.left() + kBorder - 1);
        b.setLeft(bar.right() + 1 - kBorder);
    }
    m_first->setGeometry(a);
    m_second->setGeometry(b);
    // raise keeps the bar above the panes, which overlap it on each side.
    raise();
    if (parentWidget())
        parentWidget()->update();
}

// The ghost is the bar's drag-start rectangle moved so its top or left edge sits at the pointer.
// Unlike the final move, it is not clamped. The rubber band is created on the first drag and
// reused afterwards.
void CSplitterBar::DrawGhost(const QPoint &global)
{
    QRect ghost = m_start;
    const QPoint at = parentWidget()->mapFromGlobal(global);
    if (m_alongY)
        ghost.moveTop(at.y());
    else
        ghost.moveLeft(at.x());
    if (!m_ghost)
        m_ghost = new QRubberBand(QRubberBand::Rectangle, parentWidget());
    m_ghost->setGeometry(ghost);
    m_ghost->show();
}

void CSplitterBar::paintEvent(QPaintEvent *)
{
    PaintRaised(this);
}

void CSplitterBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // This is recorded again so the ghost and the final move start from where the bar is now.
    m_start = geometry();
    DrawGhost(event->globalPos());
}

void CSplitterBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        DrawGhost(event->globalPos());
}

void CSplitterBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    DrawGhost(event->globalPos());
    // The leading edge lands on the pointer, clamped to the limits. For example, with limits 0 to
    // 300, a release at x 350 puts the left edge at 300.
    const QPoint at = parentWidget()->mapFromGlobal(event->globalPos());
    QRect moved = m_start;
    if (m_alongY)
        moved.moveTop(std::clamp(at.y(), m_low, m_high));
    else
        moved.moveLeft(std::clamp(at.x(), m_low, m_high));
    setGeometry(moved);
    update();
    m_dragging = false;
    if (m_ghost)
        m_ghost->hide();
    // The panes are refitted before onDragged runs, so the callback sees the final geometry.
    LayoutPanes();
    if (onDragged)
        onDragged();
}

CDragger::CDragger(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dragger"));
    setCursor(Qt::SplitHCursor);
}

void CDragger::SetVertical()
{
    m_alongX = false;
    setCursor(Qt::SplitVCursor);
}

void CDragger::paintEvent(QPaintEvent *)
{
    PaintRaised(this);
}

void CDragger::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = true;
}

void CDragger::mouseReleaseEvent(QMouseEvent *)
{
    // The release of any button ends the drag, not only the left one.
    m_dragging = false;
}

void CDragger::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !parentWidget())
        return;
    // The pointer's position along the axis, in parent coordinates, is the event point plus the
    // dragger's own offset.
    const int position = m_alongX ? event->pos().x() + x() : event->pos().y() + y();
    const int extent = m_alongX ? parentWidget()->width() : parentWidget()->height();
    // Positions within 10 pixels of either parent edge are dropped. In a 200-wide parent, only 10
    // to 190 fire.
    if (position < 10 || position > extent - 10)
        return;
    QPoint point = mapToParent(event->pos());
    if (m_alongX)
        point.setX(position);
    else
        point.setY(position);
    m_dragEvent.Fire(point);
}
