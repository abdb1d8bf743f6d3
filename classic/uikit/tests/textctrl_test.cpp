// The chat text display: layout into lines, the bound on its text, the
// view that follows the end unless scrolled up, mouse selection and copy,
// and the ordering of overlaid colour ranges.
#include "classic/uikit/textctrl.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class TextCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctrl.resize(300, 200);
        ctrl.show();
    }

    // The client point of a character of the bottom line.
    QPoint OnBottomLine(int index) const
    {
        const TextLine &line = ctrl.Lines()[static_cast<size_t>(ctrl.BottomLine())];
        const int previous = index == 0 ? 0 : line.edges[static_cast<size_t>(index - 1)];
        const int x = 3 + (previous + line.edges[static_cast<size_t>(index)]) / 2;
        const QRect area = ctrl.TextRect();
        return QPoint(x, area.top() + area.height() - 2 - ctrl.LineHeight() / 2);
    }

    void Mouse(QEvent::Type type, const QPoint &at)
    {
        QMouseEvent event(type, at, ctrl.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&ctrl, &event);
    }

    CTextCtrl ctrl;
};

TEST_F(TextCtrlTest, NewlinesEndLinesAndEmptyLinesAreSkipped)
{
    ctrl.AppendText("a\n\nb\n");
    ASSERT_EQ(ctrl.Lines().size(), 2u);
    EXPECT_EQ(ctrl.Lines()[0].text, QStringLiteral("a"));
    EXPECT_EQ(ctrl.Lines()[0].consumed, 2);
    EXPECT_EQ(ctrl.Lines()[1].text, QStringLiteral("b"));
    EXPECT_EQ(ctrl.Lines()[1].consumed, 3);
    EXPECT_EQ(ctrl.Lines()[1].start, 3);

    // An append continues the last line.
    ctrl.AppendText("c");
    ctrl.AppendText("d");
    ASSERT_EQ(ctrl.Lines().size(), 3u);
    EXPECT_EQ(ctrl.Lines()[2].text, QStringLiteral("cd"));
}

TEST_F(TextCtrlTest, TrimsOldTextInBlocksAndKeepsRangesInPlace)
{
    struct Case {
        int before;
        int expected;
    };
    for (const Case c : {Case{49998, 50000}, Case{49999, 40001}}) {
        CTextCtrl fresh;
        fresh.resize(300, 200);
        std::list<ColorRange> ranges = {{5, 20000, 0xFF, 0}, {20000, 20010, 0xFF00, 0}};
        fresh.AppendText(std::string(static_cast<size_t>(c.before), 'x'), ranges);
        fresh.AppendText("yz");
        EXPECT_EQ(fresh.Text().size(), c.expected) << c.before;
        if (c.expected == 40001) {
            ASSERT_EQ(fresh.Ranges().size(), 1u); // the range starting in the cut is gone
            EXPECT_EQ(fresh.Ranges().front().start, 10000);
            EXPECT_EQ(fresh.Ranges().front().end, 10010);
            EXPECT_EQ(fresh.Text().right(2), QStringLiteral("yz"));
        }
    }
}

// What a layout made of the lines, to compare two layouts.
std::vector<std::string> Described(const std::vector<TextLine> &lines)
{
    std::vector<std::string> described;
    for (const TextLine &line : lines) {
        std::string text = line.text.toStdString() + "|" + std::to_string(line.start) + "|" +
                           std::to_string(line.consumed) + "|" + std::to_string(line.edges.size()) + "|";
        for (const ColorRange &range : line.ranges)
            text +=
                std::to_string(range.start) + "-" + std::to_string(range.end) + ":" + std::to_string(range.color) + ",";
        described.push_back(text);
    }
    return described;
}

TEST_F(TextCtrlTest, ACutLaysOutAgainOnlyTheLinesItReached)
{
    int cuts = 0;
    for (int i = 0; i < 2000; ++i) {
        // Lines that wrap and lines that do not, each coloured in parts.
        std::string line = "[user" + std::to_string(i % 17) + "] " + std::string(size_t(i % 7) * 23, 'w') + " said " +
                           std::string(size_t(i % 3) * 9, 'v') + "\n";
        if (i % 11 == 0)
            line += "\n\n";
        const std::list<ColorRange> ranges = {{0, 6, 0xFF, 0}, {6, int(line.size()), 0xFF00, 0}};
        const bool cutting = ctrl.Text().size() + int(line.size()) > CTextCtrl::kMaxText;
        const std::vector<TextLine> previous = cutting ? ctrl.Lines() : std::vector<TextLine>();
        ctrl.AppendText(line, ranges);
        if (!cutting)
            continue;
        ++cuts;
        // The last line before the append that a full layout would lay out
        // anew is the one kept as it was.
        const TextLine &last = previous[previous.size() - 2];
        const auto same = std::find_if(ctrl.Lines().begin(), ctrl.Lines().end(),
                                       [&](const TextLine &now) { return now.text.isSharedWith(last.text); });
        EXPECT_NE(same, ctrl.Lines().end()) << "laid out again after the cut at line " << i;
        // And the lines are those of a layout of the whole text.
        const std::vector<std::string> kept = Described(ctrl.Lines());
        const int bottom = ctrl.BottomLine();
        QResizeEvent resize(ctrl.size(), ctrl.size());
        QApplication::sendEvent(&ctrl, &resize);
        ASSERT_EQ(kept, Described(ctrl.Lines())) << "after the cut at line " << i;
        EXPECT_EQ(bottom, ctrl.BottomLine());
    }
    EXPECT_GT(cuts, 5);
}

TEST_F(TextCtrlTest, TextStaysBoundedWhateverOneAppendHolds)
{
    for (int round = 0; round < 3; ++round) {
        ctrl.AppendText(std::string(131072, 'm') + "\nend" + std::to_string(round));
        EXPECT_LE(ctrl.Text().size(), CTextCtrl::kMaxText);
        EXPECT_TRUE(ctrl.Text().endsWith(QStringLiteral("end") + QString::number(round)));
    }
}

TEST_F(TextCtrlTest, WrapsAtTheWidthAndCutsWordsLongerThanIt)
{
    ctrl.AppendText(std::string(400, 'w'));
    ASSERT_GT(ctrl.Lines().size(), 1u);
    const int wrap = ctrl.TextRect().width();
    for (const TextLine &line : ctrl.Lines()) {
        ASSERT_FALSE(line.text.isEmpty());
        // A line holds characters up to the one whose width brings it to the
        // wrap width less 5; that character starts the next line.
        if (&line != &ctrl.Lines().back()) {
            EXPECT_LT(line.edges[static_cast<size_t>(line.text.size()) - 1], wrap - 5);
        }
    }

    CTextCtrl words;
    words.resize(300, 200);
    words.AppendText("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho");
    ASSERT_GT(words.Lines().size(), 1u);
    // Broken after a blank, which the line keeps.
    EXPECT_TRUE(words.Lines()[0].text.endsWith(QLatin1Char(' ')));
}

TEST_F(TextCtrlTest, FollowsTheEndUnlessScrolledUp)
{
    for (int i = 0; i < 40; ++i)
        ctrl.AppendText("line " + std::to_string(i) + "\n");
    const int last = static_cast<int>(ctrl.Lines().size()) - 1;
    EXPECT_EQ(ctrl.BottomLine(), last);
    ctrl.DrawFrame(); // the bar follows at the frame
    EXPECT_EQ(ctrl.ScrollBar()->value(), last);

    ctrl.OnVScroll(CTextCtrl::SB_LINEUP);
    ctrl.OnVScroll(CTextCtrl::SB_LINEUP);
    ctrl.AppendText("more\n");
    EXPECT_EQ(ctrl.BottomLine(), last - 2);

    ctrl.OnVScroll(CTextCtrl::SB_BOTTOM);
    ctrl.AppendText("again\n");
    EXPECT_EQ(ctrl.BottomLine(), static_cast<int>(ctrl.Lines().size()) - 1);

    struct Step {
        CTextCtrl::ScrollCode code;
        int thumb;
        int expected;
    };
    const int visible = ctrl.VisibleCount();
    ASSERT_GT(visible, 1);
    const Step steps[] = {
        {CTextCtrl::SB_THUMBPOSITION, 3, 3},  {CTextCtrl::SB_PAGEUP, 0, 0}, // near the top: stops at line 0
        {CTextCtrl::SB_LINEUP, 0, 0},                                       // already 0
        {CTextCtrl::SB_PAGEDOWN, 0, visible}, {CTextCtrl::SB_TOP, 0, 0},    {CTextCtrl::SB_ENDSCROLL, 0, 0},
    };
    for (const Step &step : steps) {
        ctrl.OnVScroll(step.code, step.thumb);
        EXPECT_EQ(ctrl.BottomLine(), step.expected) << step.code;
    }
}

TEST_F(TextCtrlTest, SelectsWithTheMouseAndCopies)
{
    QApplication::clipboard()->clear();
    ctrl.AppendText("hello world");

    // Press and release on one character: no selection, nothing copied.
    Mouse(QEvent::MouseButtonPress, OnBottomLine(1));
    Mouse(QEvent::MouseMove, OnBottomLine(1));
    Mouse(QEvent::MouseButtonRelease, OnBottomLine(1));
    EXPECT_TRUE(ctrl.Selection().isEmpty());
    ctrl.CopySelection();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());

    // From the first to the third character: all three.
    Mouse(QEvent::MouseButtonPress, OnBottomLine(0));
    Mouse(QEvent::MouseMove, OnBottomLine(2));
    Mouse(QEvent::MouseButtonRelease, OnBottomLine(2));
    EXPECT_EQ(ctrl.Selection(), QStringLiteral("hel"));
    ctrl.CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hel"));

    // Backwards selects the same way.
    Mouse(QEvent::MouseButtonPress, OnBottomLine(10));
    Mouse(QEvent::MouseMove, OnBottomLine(6));
    Mouse(QEvent::MouseButtonRelease, OnBottomLine(6));
    EXPECT_EQ(ctrl.Selection(), QStringLiteral("world"));
}

TEST_F(TextCtrlTest, RangesInBytesMarkTheSameCharactersOfDecodedText)
{
    // "é" takes two bytes; the range covers the bytes of "bé".
    ctrl.AppendText("a b\xc3\xa9 c", {{2, 5, 0xFF, 0}});
    ASSERT_EQ(ctrl.Ranges().size(), 1u);
    EXPECT_EQ(ctrl.Text().mid(ctrl.Ranges().front().start, ctrl.Ranges().front().end - ctrl.Ranges().front().start),
              QString::fromUtf8("b\xc3\xa9"));
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

TEST_F(TextCtrlTest, LinesOfOneFrameAreDrawnOnce)
{
    QApplication::processEvents();
    PaintCounter counter(&ctrl);
    // Each line handled in a pass of its own, as a busy room's lines come:
    // what was posted runs, the frame's timer has not yet fired.
    for (int i = 0; i < 40; ++i) {
        ctrl.AppendText("line " + std::to_string(i) + "\n");
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(counter.paints, 0);
    ASSERT_TRUE(ctrl.RedrawPending());
    ctrl.DrawFrame();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_FALSE(ctrl.RedrawPending());
    EXPECT_EQ(ctrl.Lines().back().text, QStringLiteral("line 39"));
    EXPECT_EQ(ctrl.ScrollBar()->value(), ctrl.BottomLine());
}

TEST_F(TextCtrlTest, ALineTakesTheFirstMarkInKeyOrderAmongManyNames)
{
    for (int i = 0; i < 5000; ++i)
        ctrl.MarkText("[user" + std::to_string(i) + "]", 0x0000FF, 1, 5);
    ctrl.MarkText("[amy]", 0x00FF00, 1, 3);
    ctrl.MarkText("[bob]", 0xFF0000, 1, 3);
    const struct {
        const char *line;
        const char *key; // nullptr: no mark
    } cases[] = {
        {"[bob] said hi to [amy]", "[amy]"},  {"[bob] [user17] hi", "[bob]"},
        {"[user9] and [user10]", "[user10]"}, {"[carl] hi", nullptr},
        {"[bob hi] amy]", nullptr},           {"x[amy]x", "[amy]"},
    };
    for (const auto &c : cases) {
        const TextMark *mark = ctrl.MarkOf(QString::fromLatin1(c.line));
        if (!c.key) {
            EXPECT_EQ(mark, nullptr) << c.line;
            continue;
        }
        ASSERT_NE(mark, nullptr) << c.line;
        EXPECT_EQ(mark->key, QString::fromLatin1(c.key)) << c.line;
    }
    // A key that is no bracketed name is looked for as text.
    ctrl.MarkText("said", 0x00FFFF, 0, 4);
    ASSERT_NE(ctrl.MarkOf(QStringLiteral("[bob] said hi to [amy]")), nullptr);
    EXPECT_EQ(ctrl.MarkOf(QStringLiteral("[bob] said hi to [amy]"))->key, QStringLiteral("[amy]"));
    EXPECT_EQ(ctrl.MarkOf(QStringLiteral("she said"))->key, QStringLiteral("said"));
    ctrl.UnmarkText("[amy]");
    EXPECT_EQ(ctrl.MarkOf(QStringLiteral("[bob] said hi to [amy]"))->key, QStringLiteral("[bob]"));
}

TEST(TextCtrlOverlay, CutsSplitsAndKeepsTextOrder)
{
    struct Case {
        const char *name;
        std::list<ColorRange> before;
        ColorRange overlay;
        std::vector<std::pair<int, int>> after;
    };
    const Case cases[] = {
        {"inside is removed", {{2, 4, 1, 0}}, {1, 5, 9, 0}, {{1, 5}}},
        {"tail is cut", {{0, 4, 1, 0}}, {2, 6, 9, 0}, {{0, 2}, {2, 6}}},
        {"head is cut", {{3, 8, 1, 0}}, {1, 5, 9, 0}, {{1, 5}, {5, 8}}},
        {"around is split", {{0, 10, 1, 0}}, {3, 5, 9, 0}, {{0, 3}, {3, 5}, {5, 10}}},
        {"gap between ranges", {{0, 2, 1, 0}, {6, 8, 2, 0}}, {3, 5, 9, 0}, {{0, 2}, {3, 5}, {6, 8}}},
        {"after everything", {{0, 2, 1, 0}}, {4, 6, 9, 0}, {{0, 2}, {4, 6}}},
    };
    for (const Case &c : cases) {
        std::list<ColorRange> ranges = c.before;
        CTextCtrl::OverlayRange(ranges, c.overlay);
        std::vector<std::pair<int, int>> spans;
        for (const ColorRange &r : ranges)
            spans.emplace_back(r.start, r.end);
        EXPECT_EQ(spans, c.after) << c.name;
    }
}

} // namespace
