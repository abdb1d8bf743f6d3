#include "qtclient/forms/chat/chathistory.h"

#include "qtclient/forms/chat/chatrenderer.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>

namespace {

// Where the paragraphs of a document's HTML start and end: each is written
// as a line of its own, after the head and before the closing tags.
const QLatin1String kParagraphStart("\n<p ");
const QLatin1String kDocumentEnd("</body></html>");

} // namespace

ChatHistory::ChatHistory(QTextBrowser* view) : m_view(view)
{
    // Without undo steps the document drops the text it no longer holds.
    m_view->document()->setUndoRedoEnabled(false);
    m_scratch.setUndoRedoEnabled(false);
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    QObject::connect(&m_frame, &QTimer::timeout, [this] { ShowPending(); });
    MeasureFrame();
}

void ChatHistory::MeasureFrame()
{
    m_frameFont = m_view->document()->defaultFont();
    m_scratch.setDefaultFont(m_frameFont);
    m_scratch.clear();
    const QString empty = m_scratch.toHtml();
    const int start = empty.lastIndexOf(kParagraphStart);
    const int end = empty.lastIndexOf(kDocumentEnd);
    m_headerLength = start;
    m_emptyLength = end - start;
    m_frameLength = empty.size() - m_emptyLength;
}

int ChatHistory::Measure(const QString& html)
{
    m_scratch.clear();
    QTextCursor(&m_scratch).insertHtml(html);
    return m_scratch.toHtml().size() - m_frameLength;
}

qint64 ChatHistory::HtmlSize()
{
    if (m_view->document()->defaultFont() != m_frameFont)
        MeasureFrame();
    return m_frameLength + (LineCount() == 0 ? m_emptyLength : m_paragraphs);
}

void ChatHistory::Append(const QString& html)
{
    if (m_view->document()->defaultFont() != m_frameFont)
        MeasureFrame();
    const int length = Measure(html);
    if (HtmlSize() > ChatRenderer::kMaxHistoryCharacters)
        Cut();
    m_pending.push_back({html, length});
    m_paragraphs += length;
    if (!m_frame.isActive())
        m_frame.start();
}

// The oldest part of the HTML goes, kCutCharacters of it and the rest of the
// line they end in: every line that starts before that point.
void ChatHistory::Cut()
{
    qint64 start = m_headerLength;
    while (size_t(m_cutShown) < m_shown.size() && start < ChatRenderer::kCutCharacters) {
        const int length = m_shown[size_t(m_cutShown)].length;
        start += length;
        m_paragraphs -= length;
        ++m_cutShown;
    }
    while (!m_pending.empty() && start < ChatRenderer::kCutCharacters) {
        start += m_pending.front().length;
        m_paragraphs -= m_pending.front().length;
        m_pending.pop_front();
    }
}

void ChatHistory::ShowPending()
{
    m_frame.stop();
    if (!HasPending())
        return;
    QScrollBar* bar = m_view->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    QTextDocument* document = m_view->document();
    // Two changes, each laid out on its own: the front that goes, then the
    // end that comes. The lines between are only moved up.
    if (m_cutShown > 0) {
        QTextCursor cut(document);
        cut.beginEditBlock();
        if (size_t(m_cutShown) >= m_shown.size()) {
            cut.select(QTextCursor::Document);
        } else {
            int blocks = 0;
            for (auto line = m_shown.begin(); line != m_shown.begin() + m_cutShown; ++line)
                blocks += line->blocks;
            cut.setPosition(document->findBlockByNumber(blocks).position(), QTextCursor::KeepAnchor);
        }
        cut.removeSelectedText();
        cut.endEditBlock();
        m_shown.erase(m_shown.begin(), m_shown.begin() + m_cutShown);
        m_cutShown = 0;
    }
    if (!m_pending.empty()) {
        QTextCursor end(document);
        end.beginEditBlock();
        end.movePosition(QTextCursor::End);
        for (const Pending& line : m_pending) {
            // The first line takes the empty document's paragraph.
            const int before = m_shown.empty() ? 0 : document->blockCount();
            if (!m_shown.empty())
                end.insertBlock(QTextBlockFormat(), QTextCharFormat());
            end.insertHtml(line.html);
            m_shown.push_back({line.length, document->blockCount() - before});
        }
        end.endEditBlock();
        m_pending.clear();
    }
    if (atBottom)
        bar->setValue(bar->maximum());
}
