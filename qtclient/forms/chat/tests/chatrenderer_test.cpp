#include "qtclient/forms/chat/chatrenderer.h"

#include "qtclient/forms/chat/chathistory.h"

#include "chattestsupport.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {

using chattest::ChatStoreTest;

const QDateTime kMorning(QDate(2026, 12, 3), QTime(9, 5, 7));
const QDateTime kAfternoon(QDate(2026, 12, 3), QTime(16, 5, 9));

const QString kShort = QStringLiteral("[<font color=\"#0066ff\">9:05:07</font>]");
const QString kLong = QStringLiteral("[<font color=\"#0066ff\">Dec 3 9:05:07 am</font>]");
QString Name(const QString& escaped)
{
    return QStringLiteral("[<font color=\"#0033ff\">%1</font>] ").arg(escaped);
}

using ChatRendererTest = ChatStoreTest;

TEST_F(ChatRendererTest, ChatLinesPerTimeStampModeWithHostileText)
{
    const QString longText(100000, QLatin1Char('x'));
    const struct {
        const char* mode;
        QString user;
        QString text;
        QString expected;
    } cases[] = {
        {"per_message_short", "bob", "a<b", kShort + Name("bob") + "a&lt;b"},
        {"per_message_long", "bob", "a<b", kLong + Name("bob") + "a&lt;b"},
        {"no_timestamps", "bob", "a<b", Name("bob") + "a&lt;b"},
        {"activity_based", "bob", "a<b", Name("bob") + "a&lt;b"},
        {"", "bob", "x", Name("bob") + "x"},
        // The mode is compared exactly.
        {"PER_MESSAGE_SHORT", "bob", "x", Name("bob") + "x"},
        // Markup from a name or a text shows literally.
        {"per_message_short", "<img src=x>", "<b>hi</b> & \"q\"",
         kShort + Name("&lt;img src=x&gt;") + "&lt;b&gt;hi&lt;/b&gt; &amp; \"q\""},
        {"no_timestamps", "bob", "a  b", Name("bob") + "a &nbsp;b"},
        // Control characters neither vanish nor break the line.
        {"no_timestamps", "b\x01ob", QString::fromUtf8("a\x02z\nq\tr", 7),
         Name(QString::fromUtf8("b\xef\xbf\xbdob")) + QString::fromUtf8("a\xef\xbf\xbdz q r")},
        {"no_timestamps", "bob", longText, Name("bob") + longText},
        // Only http and https become links, after escaping.
        {"no_timestamps", "bob", "see http://x.org/a?b=1&c=2.",
         Name("bob") + "see <a href=\"http://x.org/a?b=1&amp;c=2\">http://x.org/a?b=1&amp;c=2</a>."},
        {"no_timestamps", "bob", "javascript:alert(1) ftp://x", Name("bob") + "javascript:alert(1) ftp://x"},
        {"no_timestamps", "bob", "http://x.org/\"><script>",
         Name("bob") + "<a href=\"http://x.org/\">http://x.org/</a>\"&gt;&lt;script&gt;"},
        // Own lines stand out; a name differing in case is someone else.
        {"no_timestamps", "me", "hi", Name("me") + "<b><font color=\"#00aaff\">hi</font></b>"},
        {"no_timestamps", "Me", "hi", Name("Me") + "hi"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChatRenderer::ChatLineHtml(c.mode, c.user, c.text, kMorning, "me"), c.expected)
            << c.mode << " " << c.text.left(40).toStdString();
    }
    EXPECT_EQ(ChatRenderer::ChatLineHtml("per_message_long", "bob", "x", kAfternoon, "me"),
              "[<font color=\"#0066ff\">Dec 3 4:05:09 pm</font>]" + Name("bob") + "x");
}

// A line is one line of the view however it is written: every character
// that ends a line or a paragraph somewhere becomes a blank, and those a text
// document reads as the bounds of a frame become U+FFFD.
TEST_F(ChatRendererTest, LineAndParagraphBreaksOfEveryKindKeepALineOneLine)
{
    const struct {
        ushort code;
        QChar shown;
    } cases[] = {
        {0x2029, ' '}, {0x2028, ' '}, {'\r', ' '},      {'\n', ' '},      {0x0b, ' '},
        {0x0c, ' '},   {0x85, ' '},   {0xfdd0, 0xfffd}, {0xfdd1, 0xfffd}, {0xfdef, 0xfffd},
    };
    for (const auto& c : cases) {
        const QString text = QStringLiteral("a%1b%1%1c").arg(QChar(c.code));
        const QString expected = QStringLiteral("a%1b%1%1c").arg(c.shown);
        EXPECT_EQ(ChatRenderer::Escape(text), expected.toHtmlEscaped().replace("  ", " &nbsp;")) << c.code;
        // As a room view adds a line, and as a plain text view would.
        for (const QString& html :
             {ChatRenderer::ChatLineHtml("no_timestamps", "b" + QString(QChar(c.code)) + "ob", text, kMorning, "me"),
              ChatRenderer::StatusLineHtml(text)}) {
            QTextDocument document;
            QTextCursor(&document).insertHtml(html);
            EXPECT_EQ(document.blockCount(), 1) << c.code;
        }
        QTextDocument plain;
        plain.setTextWidth(100000);
        QTextCursor(&plain).insertText(ChatRenderer::Escape(text));
        plain.adjustSize();
        EXPECT_EQ(plain.blockCount(), 1) << c.code;
        EXPECT_EQ(plain.firstBlock().layout()->lineCount(), 1) << c.code;
    }
    // Ordinary text reads as before.
    EXPECT_EQ(ChatRenderer::Escape(QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac"
                                                     "5 \xf0\x9f\x98\x80")),
              QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac"
                                "5 \xf0\x9f\x98\x80"));
}

TEST_F(ChatRendererTest, StatusLinesAreEscapedAndKeepLinks)
{
    EXPECT_EQ(
        ChatRenderer::StatusLineHtml("bob <i>waves</i> at https://a.b/c"),
        "* <font color=\"#339933\">bob &lt;i&gt;waves&lt;/i&gt; at <a href=\"https://a.b/c\">https://a.b/c</a></font>");
}

TEST_F(ChatRendererTest, ActionsAreRecognisedAfterTrimming)
{
    const struct {
        QString text;
        QString action; // null: no action
    } cases[] = {
        {"/me waves", "waves"},   {"  /me  waves  ", "waves"}, {"/me", QString()},           {"/mewaves", QString()},
        {"/ME waves", QString()}, {"/me ", QString()},         {"say /me waves", QString()},
    };
    for (const auto& c : cases) {
        const QString action = ChatRenderer::Action(c.text);
        EXPECT_EQ(action.isNull(), c.action.isNull()) << c.text.toStdString();
        if (!c.action.isNull()) {
            EXPECT_EQ(action, c.action);
        }
    }
}

TEST_F(ChatRendererTest, ActivityPeriodsOpenWithTheFirstLineAndEndAfterFiveQuietMinutes)
{
    ChatActivity activity(kMorning);
    EXPECT_TRUE(activity.Tick("activity_based", kMorning.addSecs(600)).isNull());
    EXPECT_EQ(activity.LineShown("activity_based", kAfternoon, kMorning), "Chat started Dec 3 4:05:09 pm");
    EXPECT_TRUE(activity.LineShown("activity_based", kAfternoon, kMorning.addSecs(10)).isNull());
    const QDateTime last = kMorning.addSecs(10);
    EXPECT_TRUE(activity.Tick("activity_based", last.addMSecs(299999)).isNull());
    EXPECT_EQ(activity.Tick("activity_based", last.addMSecs(300000)), "Chat ended Dec 3 9:05:17 am");
    EXPECT_FALSE(activity.Started());

    // Under another mode the period opens and ends without a line.
    EXPECT_TRUE(activity.LineShown("per_message_short", kMorning, kMorning).isNull());
    EXPECT_TRUE(activity.Started());
    EXPECT_TRUE(activity.Tick("per_message_short", kMorning.addSecs(400)).isNull());
    EXPECT_FALSE(activity.Started());
}

// The room history's bound as the text of the view's HTML states it: over
// kMaxHistoryCharacters, the first kCutCharacters go with the rest of the
// HTML line they end in, and what is left follows the empty document.
//
// The view's HTML is written out only to cut it. In between, its length is
// followed line by line: what appending the line to a view that holds a
// line already adds to that view's HTML, measured in a view of its own. Each
// time the HTML is written out, the length followed must be its length.
class CutAsText {
public:
    CutAsText() : m_initial(m_view.toHtml())
    {
        m_scratch.setHtml(m_initial);
        m_scratch.append(QStringLiteral("x"));
        m_scratchBase = m_scratch.toHtml().size();
        m_scratch.document()->setUndoRedoEnabled(true);
    }

    void Append(const QString& html)
    {
        if (m_size > ChatRenderer::kMaxHistoryCharacters) {
            QString document = m_view.toHtml();
            ASSERT_EQ(document.size(), m_size) << "the HTML's length followed line by line";
            document.remove(0, ChatRenderer::kCutCharacters);
            const int lineEnd = document.indexOf(QLatin1Char('\n'));
            if (lineEnd >= 0)
                document.remove(0, lineEnd + 1);
            m_view.setHtml(m_initial);
            m_view.append(document);
            m_size = m_view.toHtml().size();
        }
        if (m_view.document()->isEmpty()) {
            // The first line takes the empty document's paragraph.
            m_view.append(html);
            m_size = m_view.toHtml().size();
            return;
        }
        m_view.append(html);
        m_size += Added(html);
    }

    QString PlainText() const { return m_view.toPlainText(); }
    // The length of the HTML, written out.
    int HtmlSize() const { return m_view.toHtml().size(); }
    qint64 FollowedSize() const { return m_size; }

private:
    // What appending the line adds to the HTML of a view that holds a line.
    qint64 Added(const QString& html)
    {
        m_scratch.append(html);
        const qint64 added = m_scratch.toHtml().size() - m_scratchBase;
        m_scratch.document()->undo();
        return added;
    }

    QTextBrowser m_view;
    const QString m_initial;
    QTextBrowser m_scratch;
    qint64 m_scratchBase = 0;
    qint64 m_size = 0;
};

// Lines of every kind a room tab shows, of lengths that move the HTML across
// the bound at ever different points.
QString MixedLine(int i)
{
    switch (i % 4) {
    case 0: return ChatRenderer::StatusLineHtml(QStringLiteral("bob waves %1 ").arg(i) + QString(i % 700, 'x'));
    case 1:
        return ChatRenderer::ChatLineHtml(
            "per_message_short", "bob", QStringLiteral("%1 see http://127.0.0.1/%1 & ").arg(i) + QString(i % 300, 'y'),
            kMorning, "me");
    case 2: return ChatRenderer::ChatLineHtml("no_timestamps", "me", QStringLiteral("own %1").arg(i), kMorning, "me");
    default: return ChatRenderer::StatusLineHtml(QStringLiteral("Disconnected at %1.").arg(i));
    }
}

TEST_F(ChatRendererTest, RoomHistoryKeepsWhatCuttingItsHtmlTextKeeps)
{
    QTextBrowser view;
    ChatHistory history(&view);
    CutAsText reference;
    int cuts = 0;
    int previousBlocks = 0;
    for (int i = 0; i < 2500; ++i) {
        history.Append(MixedLine(i));
        ASSERT_NO_FATAL_FAILURE(reference.Append(MixedLine(i))) << "line " << i;
        if (i % 7 != 0 && i < 2490)
            continue;
        history.ShowPending();
        ASSERT_EQ(view.toPlainText(), reference.PlainText()) << "after line " << i;
        const bool cut = view.document()->blockCount() < previousBlocks;
        if (cut)
            ++cuts;
        previousBlocks = view.document()->blockCount();
        // The length is kept without writing the document out, and to the
        // character: checked after each cut and every few frames, since each
        // check writes out the whole document.
        if (cut || i % 98 == 0 || i >= 2490)
            ASSERT_EQ(history.HtmlSize(), view.toHtml().size()) << "after line " << i;
    }
    EXPECT_EQ(reference.HtmlSize(), reference.FollowedSize());
    EXPECT_GT(cuts, 10);
    EXPECT_LE(view.toHtml().size(), ChatRenderer::kMaxHistoryCharacters + MixedLine(2499).size() + 400);
}

// A line whose HTML makes several paragraphs is counted and cut as one
// line: the view stays bounded and begins with a whole line.
TEST_F(ChatRendererTest, RoomHistoryCutsALineOfSeveralParagraphsWhole)
{
    QTextBrowser view;
    ChatHistory history(&view);
    const QChar paragraph = QChar::ParagraphSeparator;
    int cuts = 0;
    int previousLines = 0;
    for (int i = 0; i < 1500; ++i) {
        history.Append(QStringLiteral("line %1").arg(i) + paragraph + QString(i % 300, 'p') + paragraph + "end");
        if (i % 9 != 0 && i < 1499)
            continue;
        history.ShowPending();
        ASSERT_EQ(view.document()->blockCount(), 3 * history.LineCount()) << "after line " << i;
        ASSERT_TRUE(view.document()->firstBlock().text().startsWith("line ")) << "after line " << i;
        if (history.LineCount() < previousLines)
            ++cuts;
        previousLines = history.LineCount();
        if (i % 45 == 0 || i == 1499) {
            const int size = view.toHtml().size();
            ASSERT_EQ(history.HtmlSize(), size) << "after line " << i;
            ASSERT_LE(size, ChatRenderer::kMaxHistoryCharacters + 2000) << "after line " << i;
        }
    }
    EXPECT_GT(cuts, 5);
    EXPECT_EQ(view.document()->lastBlock().previous().previous().text(), "line 1499");
}

TEST_F(ChatRendererTest, RoomHistoryShowsAFrameOfLinesInOneChangeAndCutsOnlyTheFront)
{
    QTextBrowser view;
    ChatHistory history(&view);
    const QString line =
        ChatRenderer::ChatLineHtml("no_timestamps", "bob", QString(1000, QLatin1Char('z')), kMorning, "me");
    QSignalSpy changes(view.document(), &QTextDocument::contentsChange);
    for (int i = 0; i < 50; ++i)
        history.Append(line);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(history.HasPending());
    history.ShowPending();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(view.document()->blockCount(), 50);
    EXPECT_FALSE(history.HasPending());

    // Over the bound, every further frame removes paragraphs from the front
    // and adds the new ones at the end: what stays is neither written out
    // nor put in again.
    for (int i = 0; i < 400; ++i) {
        history.Append(QString::number(i) + line);
        if (i % 10 == 9)
            history.ShowPending();
    }
    for (int frame = 0; frame < 5; ++frame) {
        changes.clear();
        for (int i = 0; i < 3; ++i)
            history.Append(line);
        history.ShowPending();
        int inserted = 0;
        for (const QList<QVariant>& change : changes) {
            const int from = change.at(0).toInt();
            const int added = change.at(2).toInt();
            if (from == 0) {
                EXPECT_EQ(added, 0) << "the front is only removed";
            }
            inserted += added;
        }
        EXPECT_LE(inserted, 3 * 1010);
        EXPECT_LE(view.toHtml().size(), ChatRenderer::kMaxHistoryCharacters + 2 * line.size());
    }
}

} // namespace
