#pragma once

// The read-only text display of the chat views: one growing, bounded text
// laid out into display lines (newlines and word wrap), coloured ranges and
// marks, mouse selection with copy, and a view that follows new text at the
// bottom unless the user has scrolled up.

#include <QFont>
#include <QHash>
#include <QMultiHash>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

class QScrollBar;

// Colours are 0x00BBGGRR values.
struct ColorRange {
    int start = 0;
    int end = 0; // exclusive
    uint32_t color = 0;
    uint32_t background = 0; // 0: none of its own
};

struct TextLine {
    QString text;
    std::list<ColorRange> ranges; // relative to the line's first character
    std::vector<int> edges;       // running pixel width after each character
    int start = 0;
    int consumed = 0;
};

struct TextMark {
    uint32_t color = 0;
    uint32_t background = 0;
    int offset = 0;
    int length = 0;
    QString key; // the key as the lines hold it
};

class CTextCtrl : public QWidget {
public:
    static constexpr int kMaxText = 50000;
    static constexpr int kTrimBlock = 10000;
    // Text that comes faster than a screen shows it is drawn once per frame.
    static constexpr int kFrameMs = 16;

    enum ScrollCode {
        SB_LINEUP,
        SB_LINEDOWN,
        SB_PAGEUP,
        SB_PAGEDOWN,
        SB_THUMBPOSITION,
        SB_TOP,
        SB_BOTTOM,
        SB_ENDSCROLL
    };

    explicit CTextCtrl(QWidget *parent = nullptr);

    // Ranges are relative to the added text, in its byte offsets.
    void AppendText(const std::string &text, const std::list<ColorRange> &ranges = {});
    void MarkText(const std::string &key, uint32_t color, int offset, int length);
    void UnmarkText(const std::string &key);
    void ClearMarks();
    void CopySelection();
    // Draws the control at the next frame: every change until then is
    // drawn with it.
    void Redraw();
    bool RedrawPending() const { return m_frame.isActive(); }
    // The frame's drawing (run by its timer).
    void DrawFrame();

    void OnVScroll(ScrollCode code, int thumb = 0);

    // For the owner and tests.
    const QString &Text() const { return m_text; }
    const std::vector<TextLine> &Lines() const { return m_lines; }
    const std::list<ColorRange> &Ranges() const { return m_ranges; }
    int BottomLine() const { return m_bottomLine; }
    int VisibleCount() const { return m_visibleCount; }
    QString Selection() const { return m_selection; }
    const std::map<std::string, TextMark> &Marks() const { return m_marks; }
    // The mark a line is painted with: the first, in key order, whose key
    // the line holds; none when it holds no key.
    const TextMark *MarkOf(const QString &line) const;
    int LineHeight() const { return m_lineHeight; }
    QScrollBar *ScrollBar() const { return m_scrollBar; }
    // The text offset under a client point, -1 when none.
    int HitTest(int x, int y) const;
    QRect TextRect() const;

    // Overlays a range on a line's ranges, keeping them in text order.
    static void OverlayRange(std::list<ColorRange> &ranges, const ColorRange &range);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void Relayout();
    void LayoutFrom(int offset);
    // Characters dropped from the front (0 when none).
    int TrimText();
    // After a cut, keeps the layout of the lines it did not reach; false
    // when it cannot (the caller lays everything out).
    bool LayoutAfterCut(int cut, int from);
    // The display line from offset a (moved past the newlines it skips),
    // and where the next begins; false at the end of the text.
    bool BuildLine(int &a, int wrap, TextLine &line, int &next);
    // The parts of the ranges, from the cursor on, that fall in the line.
    void TakeRanges(TextLine &line, int next, std::list<ColorRange>::const_iterator &cursor) const;
    void UpdateScrollBar();
    void PlaceScrollBar();
    int CharWidth(QChar c);
    int LastLine() const { return m_lines.empty() ? 0 : static_cast<int>(m_lines.size()) - 1; }

    std::vector<TextLine> m_lines;
    QString m_text;
    std::list<ColorRange> m_ranges;
    std::map<std::string, TextMark> m_marks;
    bool m_dragging = false;
    int m_anchor = 0;
    int m_extent = 0;
    QString m_selection;
    int m_lineHeight = 1;
    int m_visibleCount = 0;
    int m_bottomLine = 0;
    QScrollBar *m_scrollBar;
    QFont m_font;
    QHash<QChar, int> m_widths;
    bool m_updatingScrollBar = false;
    QTimer m_frame;
    bool m_scrollBarStale = false;
    // Marks whose keys are not "[...]": looked for one by one.
    int m_unbracketedMarks = 0;
    // The marks' keys as the lines hold them.
    QMultiHash<QString, const std::string *> m_markKeys;
};
