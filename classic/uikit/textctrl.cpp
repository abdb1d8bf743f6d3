/*
 * Keeps a bounded QString of appended text, splits it into wrapped display lines with per-line
 * colour ranges, and paints them upward from m_bottomLine. AppendText decodes bytes, maps
 * byte-offset ranges to character offsets, trims the front past kMaxText, then rebuilds only the
 * tail (or, after a trim, only the lines before the first surviving newline). Line starts,
 * m_ranges, m_anchor and m_extent all index m_text, so a trim must shift every one of them.
 * Scroll-bar syncing waits for the frame timer, and painting overlays marks and the selection on a
 * copy of each line's ranges.
 */
#include "classic/uikit/textctrl.h"

#include "classic/platform/uitext.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Red is the low byte: 0x404040 gives 0x40 in each channel, and the top byte is ignored.
QColor FromColorRef(uint32_t value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Character offsets of the decoded text for each byte offset of the bytes
// (one more entry than there are bytes), so byte-offset ranges keep marking
// the same characters.
std::vector<int> ByteToCharOffsets(const std::string &bytes, const QString &decoded)
{
    // Entry i is the character offset where byte i begins; the extra entry lets an exclusive range
    // end equal to bytes.size() map to the end of the decoded text.
    std::vector<int> map(bytes.size() + 1, 0);
    // Decoding changed the length or differs from a Latin-1 reading, so the bytes are counted as
    // UTF-8; otherwise each byte is one character.
    const bool utf8 = decoded.size() != static_cast<int>(bytes.size()) ||
                      QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size())) != decoded;
    int chars = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        map[i] = chars;
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (!utf8)
            ++chars;
        else if ((c & 0xC0) != 0x80)
            chars += (c >= 0xF0) ? 2 : 1; // four-byte sequences are two UTF-16 units
    }
    // The end entry comes from the decoded length, not the running count.
    map[bytes.size()] = decoded.size();
    return map;
}

} // namespace

CTextCtrl::CTextCtrl(QWidget *parent) : QWidget(parent), m_scrollBar(new QScrollBar(Qt::Vertical, this))
{
    setObjectName(QStringLiteral("textCtrl"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_lines.reserve(5000);
    m_text.reserve(100000);
    m_font = QApplication::font();
    m_font.setPointSize(10);
    m_scrollBar->setObjectName(QStringLiteral("textScrollBar"));
    // The guard flag keeps UpdateScrollBar's own setValue from being fed back as a thumb scroll.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_updatingScrollBar)
            OnVScroll(SB_THUMBPOSITION, value);
    });
    // At least 1, so later divisions by the line height cannot divide by zero.
    m_lineHeight = std::max(1, QFontMetrics(m_font).height());
    UpdateScrollBar();
    // Single-shot, so a burst of Redraw calls ends in one DrawFrame.
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    connect(&m_frame, &QTimer::timeout, this, &CTextCtrl::DrawFrame);
}

void CTextCtrl::Redraw()
{
    // Restarting an active timer would push the frame back; skipping it keeps a steady stream of
    // appends drawing every 16 ms.
    if (!m_frame.isActive())
        m_frame.start();
}

void CTextCtrl::DrawFrame()
{
    // DrawFrame is public, so a direct call cancels the pending tick rather than drawing twice.
    m_frame.stop();
    if (m_scrollBarStale)
        UpdateScrollBar();
    update();
}

QRect CTextCtrl::TextRect() const
{
    // Left margin 4, right 17 for the scroll-bar column, top 2: a 200-pixel-wide widget wraps at
    // 179.
    return QRect(4, 2, std::max(0, width() - 4 - 17), std::max(0, height() - 2));
}

int CTextCtrl::CharWidth(QChar c)
{
    // Widths are cached per character, since layout measures every character of every line.
    auto it = m_widths.constFind(c);
    if (it != m_widths.constEnd())
        return *it;
    const int w = QFontMetrics(m_font).horizontalAdvance(c);
    m_widths.insert(c, w);
    return w;
}

void CTextCtrl::AppendText(const std::string &bytes, const std::list<ColorRange> &ranges)
{
    const QString added = ui::Ui(bytes);
    const std::vector<int> offsets = ByteToCharOffsets(bytes, added);
    // Taken before appending: the character offset where the new text will begin.
    const int base = m_text.size();
    for (const ColorRange &range : ranges) {
        // Clamped to the byte count so the offsets lookup stays in range; a negative start becomes
        // 0.
        const int s = std::clamp(range.start, 0, static_cast<int>(bytes.size()));
        const int e = std::clamp(range.end, 0, static_cast<int>(bytes.size()));
        m_ranges.push_back(ColorRange{base + offsets[s], base + offsets[e], range.color, range.background});
    }

    int from = base;
    if (!m_lines.empty()) {
        // Laid out again from where the last line began: its newlines
        // skipped, and not the newlines the text ends in after it.
        const TextLine &last = m_lines.back();
        const int lineEnd = last.start + last.text.size();
        // Example: the last line began its build at 95, skipped 5 newlines to start at 100, held
        // 20 characters and consumed 26 with its ending newline; lineEnd 120 is a newline, so next
        // is 121 and from is 95 again.
        const int next = lineEnd < base && m_text[lineEnd] == QLatin1Char('\n') ? lineEnd + 1 : lineEnd;
        from = next - last.consumed;
        // Popped because the appended text may extend it; LayoutFrom rebuilds it from from.
        m_lines.pop_back();
    }
    m_text += added;
    // Bounded whatever the length of one append: old text goes in blocks
    // until the whole fits.
    const int cut = TrimText();
    // Without a trim the old lines still hold and only the tail is rebuilt; after one, every
    // offset moved by cut, so the lines are shifted where possible or laid out again.
    if (cut == 0)
        LayoutFrom(from);
    else if (!LayoutAfterCut(cut, from))
        Relayout();
}

int CTextCtrl::TrimText()
{
    int trimmed = 0;
    // Example: 65000 characters lose two blocks of 10000, leaving 45000 and returning 20000.
    while (m_text.size() > kMaxText) {
        const int cut = std::min(kTrimBlock, m_text.size());
        m_text.remove(0, cut);
        for (auto it = m_ranges.begin(); it != m_ranges.end();) {
            // A range beginning in the removed block is dropped whole; the rest move down by cut.
            if (it->start < cut) {
                it = m_ranges.erase(it);
            } else {
                it->start -= cut;
                it->end -= cut;
                ++it;
            }
        }
        m_anchor = std::max(0, m_anchor - cut);
        m_extent = std::max(0, m_extent - cut);
        trimmed += cut;
    }
    return trimmed;
}

void CTextCtrl::Relayout()
{
    m_lineHeight = std::max(1, QFontMetrics(m_font).height());
    m_lines.clear();
    if (!m_text.isEmpty())
        LayoutFrom(0);
    else
        UpdateScrollBar();
}

bool CTextCtrl::BuildLine(int &a, int wrap, TextLine &line, int &next)
{
    const int length = m_text.size();
    // b keeps the offset before skipped newlines, so consumed counts them and AppendText can
    // recover where this line's build began.
    const int b = a;
    int g = 0;
    std::vector<int> edges;
    int lineEnd = length;
    next = length;
    for (int i = a; i < length; ++i) {
        const QChar c = m_text[i];
        if (c == QLatin1Char('\n')) {
            if (i == a) {
                ++a; // consecutive newlines never make empty lines
                continue;
            }
            lineEnd = i;
            next = i + 1;
            break;
        }
        g += CharWidth(c);
        edges.push_back(g);
        // Breaks once the line is at least 50 pixels wide, within 5 of the wrap width and past its
        // first character: with wrap 179, at 174 pixels.
        if (g >= 50 && g >= wrap - 5 && i > a) {
            int j = i - 1;
            // Looks back for a non-space followed by a space: in "ab cd" breaking at 'd', j is 1,
            // the line is "ab " and the next starts at 'c'.
            for (; j >= a + 1; --j) {
                if (m_text[j] != QLatin1Char(' ') && m_text[j + 1] == QLatin1Char(' '))
                    break;
            }
            if (j >= a + 1) {
                lineEnd = j + 2;
                next = j + 2;
            } else {
                // No word break: the character that crossed the width begins the next line.
                lineEnd = i;
                next = i;
            }
            break;
        }
    }
    // a at the end means only skipped newlines remained, so no line is made.
    if (a >= length)
        return false;
    line.text = m_text.mid(a, lineEnd - a);
    line.edges = std::move(edges);
    line.start = a;
    line.consumed = next - b;
    line.ranges.clear();
    return true;
}

void CTextCtrl::TakeRanges(TextLine &line, int next, std::list<ColorRange>::const_iterator &cursor) const
{
    const int a = line.start;
    const int lineEnd = a + line.text.size();
    while (cursor != m_ranges.cend()) {
        // The cursor only moves forward, so m_ranges must be in text order for ranges to reach the
        // right lines.
        if (cursor->end <= a) {
            ++cursor;
            continue;
        }
        // Belongs to a later line; the cursor stays on it.
        if (cursor->start >= next)
            break;
        // Clipped to the line's text and made line-relative; a range covering only the ending
        // newline gives an empty piece, which painting skips.
        line.ranges.push_back(ColorRange{std::max(cursor->start, a) - a, std::min(cursor->end, lineEnd) - a,
                                         cursor->color, cursor->background});
        // Reaches past this line: the cursor stays so the next line takes the remainder.
        if (cursor->end > next)
            break;
        ++cursor;
    }
}

void CTextCtrl::LayoutFrom(int a)
{
    const int wrap = TextRect().width();
    const int before = static_cast<int>(m_lines.size());
    auto cursor = m_ranges.cbegin();
    TextLine line;
    int next = 0;
    while (BuildLine(a, wrap, line, next)) {
        TakeRanges(line, next, cursor);
        m_lines.push_back(std::move(line));
        a = next;
    }

    // Follows new text only when the view was near the end: after AppendText pops one of 10 lines,
    // before is 9, and a bottom line of 8 or more jumps to the new last line.
    if (before == 0 || m_bottomLine >= before - 1)
        m_bottomLine = LastLine();
    // The bar moves with the text, at the next frame.
    m_scrollBarStale = true;
    Redraw();
}

bool CTextCtrl::LayoutAfterCut(int cut, int from)
{
    // Past the first newline after the cut, lines start where they started
    // and are laid out as they were: only the part before it is laid out
    // again.
    const int newline = m_text.indexOf(QLatin1Char('\n'));
    // No newline in the kept text, or the first one lies at or past the tail being rebuilt:
    // nothing to keep.
    if (newline < 0 || newline + cut >= from)
        return false;
    const auto kept =
        std::find_if(m_lines.begin(), m_lines.end(), [&](const TextLine &old) { return old.start > newline + cut; });
    if (kept == m_lines.end())
        return false;
    const int target = kept->start - cut;
    const int wrap = TextRect().width();
    std::vector<TextLine> lines;
    TextLine line;
    int a = 0;
    int next = 0;
    while (BuildLine(a, wrap, line, next)) {
        // Overshooting the target means wrapping came out differently, so everything is laid out
        // again.
        if (line.start > target)
            return false;
        lines.push_back(std::move(line));
        a = next;
        if (lines.back().start == target)
            break;
    }
    if (lines.empty() || lines.back().start != target)
        return false;
    // kept itself was rebuilt as the last new line; the lines after it keep text and consumed,
    // only their start moves.
    for (auto old = kept + 1; old != m_lines.end(); ++old) {
        old->start -= cut;
        lines.push_back(std::move(*old));
    }
    m_lines = std::move(lines);
    // The ranges that went with the cut text leave the lines they reached.
    auto cursor = m_ranges.cbegin();
    int begins = 0;
    // TrimText shifted or dropped ranges, so each line takes them again; begins sums consumed from
    // 0 to give each line's next.
    for (TextLine &shown : m_lines) {
        const int lineNext = begins + shown.consumed;
        shown.ranges.clear();
        TakeRanges(shown, lineNext, cursor);
        begins = lineNext;
    }
    // As after laying out everything: the end in view.
    m_bottomLine = static_cast<int>(m_lines.size());
    LayoutFrom(from - cut);
    return true;
}

void CTextCtrl::UpdateScrollBar()
{
    m_scrollBarStale = false;
    m_updatingScrollBar = true;
    m_scrollBar->setRange(0, LastLine());
    // A page is the number of whole lines that fit, at least 1.
    m_scrollBar->setPageStep(std::max(1, m_visibleCount));
    m_scrollBar->setValue(m_bottomLine);
    m_updatingScrollBar = false;
}

void CTextCtrl::PlaceScrollBar()
{
    // Fills the 17-pixel column TextRect leaves, inside the 2-pixel border.
    m_scrollBar->setGeometry(width() - 19, 2, 17, std::max(0, height() - 4));
}

void CTextCtrl::OnVScroll(ScrollCode code, int thumb)
{
    int line = m_bottomLine;
    switch (code) {
    case SB_LINEUP:
        if (line > 0)
            --line;
        break;
    case SB_LINEDOWN:
        if (line < LastLine())
            ++line;
        break;
    case SB_PAGEUP: line = std::max(0, line - m_visibleCount); break;
    case SB_PAGEDOWN: line = std::min(LastLine(), line + m_visibleCount); break;
    case SB_THUMBPOSITION: line = std::clamp(thumb, 0, LastLine()); break;
    case SB_TOP: line = 0; break;
    case SB_BOTTOM: line = LastLine(); break;
    case SB_ENDSCROLL: break;
    }
    // Only a real change resyncs the bar and repaints, at once rather than at the next frame.
    if (line != m_bottomLine) {
        m_bottomLine = line;
        UpdateScrollBar();
        update();
    }
}

void CTextCtrl::resizeEvent(QResizeEvent *)
{
    // Relayout clears the lines, so LayoutFrom sees no earlier lines and every resize returns the
    // view to the end.
    m_visibleCount = TextRect().height() / m_lineHeight;
    Relayout();
    PlaceScrollBar();
}

void CTextCtrl::wheelEvent(QWheelEvent *event)
{
    // One line per 120-unit notch, partial notches dropped: -240 scrolls down two lines.
    const int steps = event->angleDelta().y() / 120;
    for (int i = 0; i < std::abs(steps); ++i)
        OnVScroll(steps > 0 ? SB_LINEUP : SB_LINEDOWN);
}

void CTextCtrl::OverlayRange(std::list<ColorRange> &ranges, const ColorRange &n)
{
    auto insertAt = ranges.end();
    for (auto it = ranges.begin(); it != ranges.end();) {
        // Ranges wholly inside n are removed.
        if (it->start >= n.start && it->end <= n.end) {
            it = ranges.erase(it);
            continue;
        }
        // Overlaps n's start only: cut back to end there.
        if (it->start < n.start && it->end > n.start && it->end <= n.end) {
            it->end = n.start;
        } else if (it->start >= n.start && it->start < n.end && it->end > n.end) {
            it->start = n.end;
            if (insertAt == ranges.end())
                insertAt = it;
        } else if (it->start < n.start && it->end > n.end) {
            ColorRange front = *it;
            front.end = n.start;
            ranges.insert(it, front);
            it->start = n.end;
            if (insertAt == ranges.end())
                insertAt = it;
        }
        ++it;
    }
    // Example: [0,10) with n [3,5) becomes [0,3), [3,5), [5,10); with nothing after n, it goes
    // before the first range not ending at or before n.start.
    if (insertAt == ranges.end()) {
        insertAt = ranges.begin();
        while (insertAt != ranges.end() && insertAt->end <= n.start)
            ++insertAt;
    }
    ranges.insert(insertAt, n);
}

void CTextCtrl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A two-pixel sunken border.
    p.setPen(FromColorRef(0x808080));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(FromColorRef(0x404040));
    p.drawLine(1, 1, width() - 2, 1);
    p.drawLine(1, 1, 1, height() - 2);
    p.setPen(FromColorRef(0xFFFFFF));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.setPen(FromColorRef(0xC0C0C0));
    p.drawLine(1, height() - 2, width() - 2, height() - 2);
    p.drawLine(width() - 2, 1, width() - 2, height() - 2);
    // White text area inside the border, left of the scroll-bar column.
    p.fillRect(QRect(2, 2, width() - 2 - 17, height() - 4), Qt::white);

    if (m_bottomLine < 0 || m_bottomLine >= static_cast<int>(m_lines.size()))
        return;
    const QRect area = TextRect();
    m_visibleCount = area.height() / m_lineHeight;
    // y is the top of the bottom line within the area, moving up one line height per line: height
    // 100 and lines of 16 give 82, 66, 50, 34, 18, so five lines.
    int y = area.height() - m_lineHeight - 2;
    if (y <= 3)
        return;
    p.setFont(m_font);
    const QFontMetrics metrics(m_font);
    p.setClipRect(QRect(2, 2, width() - 2 - 17, height() - 4));
    for (int k = m_bottomLine; k >= 0 && y >= 4; --k, y -= m_lineHeight) {
        const TextLine &line = m_lines[static_cast<size_t>(k)];
        // A copy, so marks and the selection never change the stored ranges.
        std::list<ColorRange> ranges = line.ranges;
        if (const TextMark *mark = MarkOf(line.text)) {
            // The mark's offset counts from the first place the line holds its key.
            const int at = line.text.indexOf(mark->key);
            OverlayRange(ranges, ColorRange{at + mark->offset, at + mark->offset + mark->length, mark->color, 0});
        }
        if (!m_selection.isEmpty()) {
            // Both selection ends are inclusive (hence +1), clipped to this line and made
            // line-relative.
            const int s = std::max(std::min(m_anchor, m_extent), line.start);
            const int e = std::min(std::max(m_anchor, m_extent) + 1, line.start + line.text.size());
            if (s < e)
                OverlayRange(ranges, ColorRange{s - line.start, e - line.start, 0xFFFFFF, 0x900000});
        }
        int x = area.left();
        int done = 0;
        const int baseline = area.top() + y + metrics.ascent();
        // Clamping makes reversed or out-of-line pieces empty; x advances by each piece's measured
        // width.
        auto draw = [&](int from, int to, const QColor &fg, const QColor *bg) {
            from = std::clamp(from, 0, line.text.size());
            to = std::clamp(to, from, line.text.size());
            if (from == to)
                return;
            const QString part = line.text.mid(from, to - from);
            const int w = metrics.horizontalAdvance(part);
            if (bg)
                p.fillRect(QRect(x, area.top() + y, w, m_lineHeight), *bg);
            p.setPen(fg);
            p.drawText(x, baseline, part);
            x += w;
        };
        for (const ColorRange &range : ranges) {
            draw(done, range.start, Qt::black, nullptr);
            const QColor bg = FromColorRef(range.background ? range.background : 0xFFFFFF);
            // Starting at done keeps characters already drawn by an earlier overlapping range from
            // being drawn twice.
            draw(std::max(done, range.start), range.end, FromColorRef(range.color), &bg);
            done = std::max(done, range.end);
        }
        draw(done, line.text.size(), Qt::black, nullptr);
    }
}

int CTextCtrl::HitTest(int x, int y) const
{
    const QRect area = TextRect();
    // Mirrors paintEvent: the bottom line's top sits one line height above this.
    const int bottom = area.height() - 2;
    if (y > area.top() + bottom || m_lines.empty())
        return -1;
    int k = m_bottomLine;
    int lineTop = area.top() + bottom - m_lineHeight;
    // Walks up one line per line height from the bottom line; above the first line is a miss.
    while (y < lineTop) {
        --k;
        lineTop -= m_lineHeight;
        if (k < 0)
            return -1;
    }
    if (k < 0 || k >= static_cast<int>(m_lines.size()))
        return -1;
    const TextLine &line = m_lines[static_cast<size_t>(k)];
    if (line.edges.empty())
        return line.start;
    // Converts the client x to the pixel scale of edges, which starts at 0 for the line's first
    // character.
    const int px = x - 3 - area.left() + 4;
    // A point past the last edge falls on the last character.
    int index = static_cast<int>(line.edges.size()) - 1;
    int previous = 0;
    for (size_t i = 0; i < line.edges.size(); ++i) {
        if (px >= previous && px < line.edges[i]) {
            index = static_cast<int>(i);
            break;
        }
        previous = line.edges[i];
    }
    // edges can hold one more entry than text when the line broke on the character that crossed
    // the width, so the index is held to the last character.
    index = std::min(index, std::max(0, line.text.size() - 1));
    return line.start + index;
}

void CTextCtrl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_selection.clear();
    update();
    const int hit = HitTest(event->pos().x(), event->pos().y());
    // A press that hits no character keeps the previous anchor.
    if (hit >= 0)
        m_anchor = hit;
    m_dragging = true; // the widget keeps the mouse until release
}

void CTextCtrl::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const int hit = HitTest(event->pos().x(), event->pos().y());
    if (hit < 0)
        return;
    // Back on the anchor: dragging does not select a single character.
    if (hit == m_anchor) {
        m_selection.clear();
        return;
    }
    m_extent = hit;
    const int from = std::min(m_anchor, m_extent);
    const int to = std::max(m_anchor, m_extent);
    // Both ends inclusive, matching the highlight in paintEvent.
    m_selection = m_text.mid(from, to - from + 1);
    update();
}

void CTextCtrl::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

namespace {

bool IsBracketed(const std::string &key)
{
    // "[x]" qualifies; "[" and "]" alone do not.
    return key.size() >= 2 && key.front() == '[' && key.back() == ']';
}

} // namespace

void CTextCtrl::MarkText(const std::string &key, uint32_t color, int offset, int length)
{
    // Re-marking a key replaces its values in place; the std::map node stays, so the pointer in
    // m_markKeys and the count remain right.
    const auto placed = m_marks.insert_or_assign(key, TextMark{color, 0, offset, length, ui::Ui(key)});
    if (!placed.second)
        return;
    // Points at the map's own key, which std::map does not move while other keys come and go.
    m_markKeys.insert(placed.first->second.key, &placed.first->first);
    if (!IsBracketed(key))
        ++m_unbracketedMarks;
}

void CTextCtrl::UnmarkText(const std::string &key)
{
    const auto found = m_marks.find(key);
    if (found == m_marks.end())
        return;
    // Removes just this key's pair before erase leaves its pointer dangling.
    m_markKeys.remove(found->second.key, &found->first);
    if (!IsBracketed(key))
        --m_unbracketedMarks;
    m_marks.erase(found);
}

void CTextCtrl::ClearMarks()
{
    m_marks.clear();
    m_markKeys.clear();
    m_unbracketedMarks = 0;
}

// A room marks thousands of names, a line holds a few: when every key is a
// bracketed name, the line's own bracketed texts are looked up among the
// keys instead of each key being looked for in the line.
const TextMark *CTextCtrl::MarkOf(const QString &line) const
{
    if (m_marks.empty())
        return nullptr;
    // Key order, first key the line contains, skipping empty keys.
    const auto byKeys = [&]() -> const TextMark * {
        for (const auto &mark : m_marks) {
            if (!mark.first.empty() && line.contains(mark.second.key))
                return &mark.second;
        }
        return nullptr;
    };
    // An unbracketed key can sit anywhere in a line, so every key must be searched.
    if (m_unbracketedMarks > 0)
        return byKeys();
    std::vector<int> opens;
    std::vector<int> closes;
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('['))
            opens.push_back(i);
        else if (line[i] == QLatin1Char(']'))
            closes.push_back(i);
    }
    // Example: 3 '[' and 4 ']' give up to 12 candidates; with only 10 marks, scanning the keys is
    // cheaper.
    if (double(opens.size()) * double(closes.size()) > double(m_marks.size()))
        return byKeys();
    const std::string *first = nullptr;
    for (const int open : opens) {
        // Every '[' paired with each later ']', nested or not, is a candidate key.
        for (auto close = std::upper_bound(closes.begin(), closes.end(), open); close != closes.end(); ++close) {
            const QString key = line.mid(open, *close - open + 1);
            for (auto found = m_markKeys.constFind(key); found != m_markKeys.constEnd() && found.key() == key;
                 ++found) {
                // The smallest std::string key wins, as in byKeys' key order.
                if (!first || **found < *first)
                    first = *found;
            }
        }
    }
    return first ? &m_marks.find(*first)->second : nullptr;
}

void CTextCtrl::CopySelection()
{
    if (m_selection.isEmpty())
        return;
    QApplication::clipboard()->setText(m_selection);
}
