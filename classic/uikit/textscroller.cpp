/*
 * Draws one line of text that moves kStep pixels left on each painted frame, with repaints
 * requested every kTickMs by a repeating task on the application pump, when one exists. SetText
 * records the next text and its pixel width. paintEvent swaps that text in only once the shown one
 * has fully left the strip, or at once while the shown text has no width, painting the strip in
 * the window colour in that case.
 */
#include "classic/uikit/textscroller.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"

#include <QFontMetrics>
#include <QPainter>

CTextScroller::CTextScroller(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("textScroller"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<CTextScroller>(this, &CTextScroller::OnTick), kTickMs, true);
}

void CTextScroller::OnTick()
{
    repaint();
}

void CTextScroller::SetText(const QString &text)
{
    m_next = text;
    m_stripWidth = width();
    m_nextWidth = QFontMetrics(font()).horizontalAdvance(text);
    // A zero position, as on a fresh strip, starts the new text from the right edge at once
    // instead of queueing it.
    if (m_position == 0) {
        m_position = m_stripWidth;
        m_shown = m_next;
        m_shownWidth = m_nextWidth;
    }
}

void CTextScroller::paintEvent(QPaintEvent *)
{
    if (!isVisible() || visibleRegion().isEmpty())
        return; // a hidden strip does not move
    QPainter p(this);
    if (m_shownWidth <= 0) {
        if (m_next != m_shown) {
            m_shown = m_next;
            m_shownWidth = m_nextWidth;
        }
        // Nothing to scroll: the strip blends into the window rather than
        // standing there as an empty black bar.
        p.fillRect(rect(), palette().window());
        return;
    }
    p.fillRect(rect(), Qt::black);
    p.setPen(QColor(0, 0xFF, 0));
    // Example: a 900-pixel text has left once the position reaches -900; the queued text then
    // restarts at the right edge.
    if (-m_position >= m_shownWidth) {
        m_position = width();
        m_shown = m_next;
        m_shownWidth = m_nextWidth;
    }
    p.drawText(m_position, 2 + QFontMetrics(font()).ascent(), m_shown);
    m_position -= kStep;
}
