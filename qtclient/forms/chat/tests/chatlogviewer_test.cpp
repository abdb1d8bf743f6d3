// The chat log viewer's own thread: it reads the log and searches it while the
// window goes on, and the window shows what it found. Driven through the
// viewer's widgets, found by their names; these tests also run under
// ThreadSanitizer (label "threads").
#include "qtclient/app/chatlogger.h"
#include "qtclient/forms/chat/chatlogform.h"

#include "chattestsupport.h"
#include "qttestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kDeadlineMs = 120000;

class ChatLogViewerTest : public chattest::ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        SetColour("input_background", "#ffffff");
        SetColour("input_text", "#000000");
    }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The viewer's parts, as a user's tools find them: by their names.
    struct Parts {
        QLineEdit* search = nullptr;
        QPushButton* back = nullptr;
        QPushButton* forward = nullptr;
        QPlainTextEdit* view = nullptr;
    };
    static Parts PartsOf(const ChatLogForm& viewer)
    {
        Parts parts;
        parts.search = viewer.findChild<QLineEdit*>("searchEdit");
        parts.back = viewer.findChild<QPushButton*>("back");
        parts.forward = viewer.findChild<QPushButton*>("forward");
        parts.view = viewer.findChild<QPlainTextEdit*>("logView");
        return parts;
    }

    static void WaitForLog(const ChatLogForm& viewer)
    {
        ASSERT_TRUE(qttest::WaitUntil([&] { return viewer.IsLoaded(); }, kDeadlineMs));
    }
    static void WaitForSearch(const ChatLogForm& viewer)
    {
        ASSERT_TRUE(qttest::WaitUntil([&] { return !viewer.IsSearching(); }, kDeadlineMs));
    }

    // The highlighted match: its start and text; -1 and nothing when none.
    struct Highlight {
        int start = -1;
        QString text;
        int block = -1;
    };
    static Highlight HighlightOf(const Parts& parts)
    {
        const QList<QTextEdit::ExtraSelection> selections = parts.view->extraSelections();
        if (selections.isEmpty())
            return {};
        EXPECT_EQ(selections.size(), 1);
        const QTextCursor& cursor = selections.first().cursor;
        return {cursor.selectionStart(), cursor.selectedText(), cursor.block().blockNumber()};
    }

    // Clicks a button and waits for the step's match.
    static void Click(const ChatLogForm& viewer, QPushButton* button)
    {
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(WaitForSearch(viewer));
    }

    static QByteArray Filler(int lines)
    {
        QByteArray bytes;
        for (int i = 0; i < lines; ++i)
            bytes += "[Dec 3 4:05:09 pm][bob] a fairly ordinary line of room chat " + QByteArray::number(i) + "\n";
        return bytes;
    }
};

TEST_F(ChatLogViewerTest, ShowsPlainTextAndSearches)
{
    const QString path = ChatLogger::LogFilePath(ChatLogger::Users, "bob");
    WriteFile(path, "[Dec 3 4:05:09 pm][bob] <b>x</b> word\n  a&lt;b  \n\nWORD again\n" + QByteArray(100000, 'z') +
                        "\nlast word\n");
    ChatLogForm viewer(path);
    const Parts parts = PartsOf(viewer);
    ASSERT_NO_FATAL_FAILURE(WaitForLog(viewer));
    const QStringList lines = parts.view->toPlainText().split(QChar::ParagraphSeparator).join("\n").split("\n");
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "[Dec 3 4:05:09 pm][bob] <b>x</b> word");
    EXPECT_EQ(lines[1], "a&lt;b");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "WORD again");
    // A line longer than one read shows as two paragraphs.
    EXPECT_EQ(lines[4].size(), 65535);

    parts.search->setText("word");
    ASSERT_NO_FATAL_FAILURE(WaitForSearch(viewer));
    EXPECT_FALSE(parts.back->isEnabled());
    EXPECT_TRUE(parts.forward->isEnabled());
    ASSERT_NO_FATAL_FAILURE(Click(viewer, parts.forward));
    ASSERT_NO_FATAL_FAILURE(Click(viewer, parts.forward));
    EXPECT_TRUE(parts.back->isEnabled());
    EXPECT_FALSE(parts.forward->isEnabled());
    EXPECT_EQ(HighlightOf(parts).text, "word");
    EXPECT_EQ(HighlightOf(parts).block, 6);
    parts.search->setText("");
    EXPECT_TRUE(parts.view->extraSelections().isEmpty());
    EXPECT_FALSE(parts.forward->isEnabled());
    EXPECT_FALSE(viewer.IsSearching());

    viewer.ClearLog();
    EXPECT_FALSE(QFile::exists(path));
}

// Each key starts a search on the viewer's thread: the key returns at once,
// the window goes on, and the match shows when it is found. A search the next
// key overtook never shows; a text the log does not hold leaves nothing
// highlighted, the view at its start and both buttons off.
TEST_F(ChatLogViewerTest, SearchFollowsTheKeysAndGoesThroughTheMatches)
{
    const QString path = ChatLogger::LogFilePath(ChatLogger::Rooms, "busy room");
    const int lines = 20000;
    const int middle = lines / 2;
    QByteArray log = Filler(3) + "[Dec 3 4:05:09 pm][ann] an apple a day\n" + Filler(middle - 4) +
                     "[Dec 3 4:05:09 pm][ann] two Apples\n" + Filler(lines - middle - 3) +
                     "[Dec 3 4:05:09 pm][ann] APPLE pie\n" + Filler(1);
    WriteFile(path, log);
    ChatLogForm viewer(path);
    viewer.resize(600, 400);
    viewer.show();
    const Parts parts = PartsOf(viewer);
    ASSERT_NO_FATAL_FAILURE(WaitForLog(viewer));
    ASSERT_EQ(parts.view->document()->blockCount(), lines);

    QTest::keyClicks(parts.search, "apple");
    // The keys did not wait for the search.
    EXPECT_TRUE(viewer.IsSearching());
    EXPECT_TRUE(parts.view->extraSelections().isEmpty());
    ASSERT_NO_FATAL_FAILURE(WaitForSearch(viewer));
    Highlight shown = HighlightOf(parts);
    EXPECT_EQ(shown.text, "apple");
    EXPECT_EQ(shown.block, 3);
    EXPECT_EQ(parts.view->textCursor().position(), shown.start);
    EXPECT_FALSE(parts.back->isEnabled());
    EXPECT_TRUE(parts.forward->isEnabled());

    ASSERT_NO_FATAL_FAILURE(Click(viewer, parts.forward));
    EXPECT_EQ(HighlightOf(parts).text, "Apple");
    EXPECT_EQ(HighlightOf(parts).block, middle);
    EXPECT_TRUE(parts.back->isEnabled());
    EXPECT_TRUE(parts.forward->isEnabled());
    ASSERT_NO_FATAL_FAILURE(Click(viewer, parts.forward));
    shown = HighlightOf(parts);
    EXPECT_EQ(shown.text, "APPLE");
    EXPECT_EQ(shown.block, lines - 2);
    EXPECT_EQ(parts.view->textCursor().position(), shown.start);
    // The view scrolled to it.
    EXPECT_GE(parts.view->cursorRect().top(), 0);
    EXPECT_LE(parts.view->cursorRect().bottom(), parts.view->viewport()->height());
    EXPECT_TRUE(parts.back->isEnabled());
    EXPECT_FALSE(parts.forward->isEnabled());
    ASSERT_NO_FATAL_FAILURE(Click(viewer, parts.back));
    EXPECT_EQ(HighlightOf(parts).block, middle);

    // "apples" (found once), overtaken by "applesauce" (nowhere), the keys
    // coming while the search for the one before may still run.
    QTest::keyClick(parts.search, Qt::Key_S);
    QCoreApplication::processEvents();
    QTest::keyClicks(parts.search, "auce");
    EXPECT_FALSE(parts.back->isEnabled());
    EXPECT_FALSE(parts.forward->isEnabled());
    ASSERT_NO_FATAL_FAILURE(WaitForSearch(viewer));
    EXPECT_TRUE(parts.view->extraSelections().isEmpty());
    EXPECT_EQ(parts.view->textCursor().position(), 0);
    EXPECT_FALSE(parts.back->isEnabled());
    EXPECT_FALSE(parts.forward->isEnabled());

    for (int i = 0; i < 4; ++i)
        QTest::keyClick(parts.search, Qt::Key_Backspace);
    ASSERT_NO_FATAL_FAILURE(WaitForSearch(viewer));
    EXPECT_EQ(HighlightOf(parts).text, "Apples");
    EXPECT_EQ(HighlightOf(parts).block, middle);
    EXPECT_FALSE(parts.back->isEnabled());
    EXPECT_FALSE(parts.forward->isEnabled());

    // Erased at once: nothing to wait for.
    parts.search->clear();
    EXPECT_FALSE(viewer.IsSearching());
    EXPECT_TRUE(parts.view->extraSelections().isEmpty());

    QTest::keyClicks(parts.search, "zebra");
    ASSERT_NO_FATAL_FAILURE(WaitForSearch(viewer));
    EXPECT_TRUE(parts.view->extraSelections().isEmpty());
    EXPECT_EQ(parts.view->textCursor().position(), 0);
    EXPECT_FALSE(parts.back->isEnabled());
    EXPECT_FALSE(parts.forward->isEnabled());
}

// The viewer finds what the text edit's own find finds, in the same order:
// case-insensitive (letters outside the basic plane too), a no-break space
// taken for a blank, matches that overlap, and none across the end of a
// paragraph (a line cut into reads of 65535 bytes, a lone carriage return).
TEST_F(ChatLogViewerTest, FindsWhatTheTextEditsFindFinds)
{
    const QString path = ChatLogger::LogFilePath(ChatLogger::Users, "bob");
    const QString lines = QString::fromUtf8("aaaa baaa\n"
                                            "no\u00a0break no break\n"
                                            "\u00c4rger \u00e4rger ARGER\n"
                                            "\U00010400\U00010428 \U00010428\n"
                                            "left\rright\n") +
                          QString(65534, 'q') + "xytail\n";
    WriteFile(path, lines.toUtf8());
    ChatLogForm viewer(path);
    const Parts parts = PartsOf(viewer);
    ASSERT_NO_FATAL_FAILURE(WaitForLog(viewer));
    const QTextDocument* document = parts.view->document();

    const struct {
        QString text;
        int matches;
    } cases[] = {
        {"aa", 5},
        {"no break", 2},
        {QString::fromUtf8("\u00e4RGER"), 2},
        {QString::fromUtf8("\U00010400"), 3},
        {"left", 1},
        {"tright", 0},
        {"qqxy", 0},
        {"ytail", 1},
        {"q", 65534},
    };
    // The first ten matches are walked through.
    const int walked = 10;
    for (const auto& c : cases) {
        std::vector<int> expected;
        for (QTextCursor found = document->find(c.text, 0); !found.isNull() && int(expected.size()) <= walked;
             found = document->find(c.text, found.selectionStart() + 1))
            expected.push_back(found.selectionStart());
        ASSERT_EQ(int(expected.size()), std::min(c.matches, walked + 1)) << c.text.toStdString();
        if (int(expected.size()) > walked)
            expected.resize(walked);

        parts.search->setText(c.text);
        ASSERT_NO_FATAL_FAILURE(WaitForSearch(viewer));
        std::vector<int> forwards{HighlightOf(parts).start};
        while (forwards.size() < expected.size() && parts.forward->isEnabled()) {
            ASSERT_NO_FATAL_FAILURE(Click(viewer, parts.forward));
            forwards.push_back(HighlightOf(parts).start);
        }
        if (expected.empty()) {
            EXPECT_EQ(forwards, std::vector<int>{-1}) << c.text.toStdString();
            continue;
        }
        EXPECT_EQ(forwards, expected) << c.text.toStdString();
        EXPECT_EQ(parts.forward->isEnabled(), c.matches > int(expected.size())) << c.text.toStdString();
        std::vector<int> backwards{HighlightOf(parts).start};
        while (parts.back->isEnabled()) {
            ASSERT_NO_FATAL_FAILURE(Click(viewer, parts.back));
            backwards.insert(backwards.begin(), HighlightOf(parts).start);
        }
        EXPECT_EQ(backwards, expected) << c.text.toStdString();
    }
}

// The log is read off the window thread: a viewer closed, or its log
// cleared, before the lines came never shows them, and the search typed
// meanwhile is run on them when they come. A viewer closed or cleared while
// it searches goes at once.
TEST_F(ChatLogViewerTest, ReadsAndSearchesInTheBackground)
{
    const QString path = ChatLogger::LogFilePath(ChatLogger::Rooms, "busy room");
    const QString twin = ChatLogger::LogFilePath(ChatLogger::Rooms, "busy room too");
    QByteArray bytes = "[Dec 3 4:05:09 pm][bob] the first line\n";
    while (bytes.size() < (2 << 20))
        bytes += "[Dec 3 4:05:09 pm][bob] a fairly ordinary line of room chat\n";
    WriteFile(path, bytes);
    WriteFile(twin, bytes);
    {
        ChatLogForm closed(path);
    }
    {
        ChatLogForm cleared(path);
        // The same read, to know when the cleared viewer's would have come.
        ChatLogForm same(twin);
        cleared.ClearLog();
        EXPECT_TRUE(cleared.IsLoaded());
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_NO_FATAL_FAILURE(WaitForLog(same));
        QCoreApplication::processEvents();
        EXPECT_TRUE(PartsOf(cleared).view->toPlainText().isEmpty());
    }
    WriteFile(path, bytes);
    {
        ChatLogForm viewer(path);
        const Parts parts = PartsOf(viewer);
        QTest::keyClicks(parts.search, "FIRST");
        ASSERT_NO_FATAL_FAILURE(WaitForLog(viewer));
        ASSERT_NO_FATAL_FAILURE(WaitForSearch(viewer));
        EXPECT_EQ(HighlightOf(parts).text, "first");
        EXPECT_EQ(parts.view->textCursor().blockNumber(), 0);

        // A text the log does not hold: the whole log is searched, and the
        // log is erased meanwhile.
        QTest::keyClicks(parts.search, " words nowhere");
        ASSERT_TRUE(viewer.IsSearching());
        viewer.ClearLog();
        EXPECT_FALSE(viewer.IsSearching());
        EXPECT_TRUE(parts.view->toPlainText().isEmpty());
        EXPECT_TRUE(parts.view->extraSelections().isEmpty());
        EXPECT_FALSE(parts.back->isEnabled());
        EXPECT_FALSE(parts.forward->isEnabled());
        QTest::keyClick(parts.search, Qt::Key_Backspace);
        EXPECT_FALSE(viewer.IsSearching());
    }
    {
        ChatLogForm viewer(twin);
        const Parts parts = PartsOf(viewer);
        ASSERT_NO_FATAL_FAILURE(WaitForLog(viewer));
        // The viewer closes while it searches.
        QTest::keyClicks(parts.search, "words nowhere");
        ASSERT_TRUE(viewer.IsSearching());
    }
}

} // namespace
