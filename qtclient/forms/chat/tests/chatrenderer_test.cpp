#include "qtclient/forms/chat/chatrenderer.h"

#include "chattestsupport.h"

#include <QTextBrowser>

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

TEST_F(ChatRendererTest, RoomHistoryIsCutBackWhenItGrowsTooLong)
{
    QTextBrowser view;
    const QString initial = view.toHtml();
    const QString line(20000, QLatin1Char('y'));
    int appended = 0;
    while (view.toHtml().size() <= ChatRenderer::kMaxHistoryCharacters) {
        ChatRenderer::AppendCapped(&view, initial, QStringLiteral("line %1 ").arg(appended) + line);
        ++appended;
    }
    const int before = view.toHtml().size();
    ChatRenderer::AppendCapped(&view, initial, QStringLiteral("newest"));
    const QString after = view.toHtml();
    EXPECT_LT(after.size(), before - ChatRenderer::kCutCharacters / 2);
    EXPECT_TRUE(view.toPlainText().endsWith("newest"));
    EXPECT_FALSE(view.toPlainText().contains("line 0 "));
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("line %1 ").arg(appended - 1)));
}

TEST_F(ChatRendererTest, RoomHistoryStaysBoundedWhileMeasuredOnlyNowAndThen)
{
    QTextBrowser view;
    ChatHistory history(&view);
    const QString line = QStringLiteral("[<font color=\"#0033ff\">bob</font>] ") + QString(1000, QLatin1Char('z'));
    int largest = 0;
    for (int i = 0; i < 300; ++i) {
        history.Append(QStringLiteral("%1 ").arg(i) + line);
        if (i % 100 == 0)
            largest = qMax(largest, view.toHtml().size());
    }
    EXPECT_LE(largest, ChatRenderer::kMaxHistoryCharacters + ChatHistory::ParagraphBound(line));
    EXPECT_LE(view.toHtml().size(), ChatRenderer::kMaxHistoryCharacters + ChatHistory::ParagraphBound(line));
    EXPECT_TRUE(view.toPlainText().endsWith("299 [bob] " + QString(1000, QLatin1Char('z'))));
    EXPECT_FALSE(view.toPlainText().contains("\n10 [bob]"));
    // Well above the cut: the bound is not reached by throwing most away.
    EXPECT_GT(view.toHtml().size(), ChatRenderer::kMaxHistoryCharacters - 2 * ChatRenderer::kCutCharacters);
}

} // namespace
