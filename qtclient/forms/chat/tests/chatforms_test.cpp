#include "qtclient/app/chatfilter.h"
#include "qtclient/app/chatlogger.h"
#include "qtclient/forms/chat/chatform.h"
#include "qtclient/forms/chat/chathistory.h"
#include "qtclient/forms/chat/chatlogform.h"
#include "qtclient/forms/chat/chatrenderer.h"
#include "qtclient/forms/chat/chatresources.h"
#include "qtclient/forms/chat/createroomdialog.h"
#include "qtclient/forms/chat/filterwordsdialog.h"
#include "qtclient/forms/chat/foldedname.h"
#include "qtclient/forms/chat/roomlistitemwidget.h"
#include "qtclient/forms/chat/roomuserlistitemwidget.h"
#include "qtclient/forms/chat/roomwallform.h"
#include "qtclient/uikit/textbrowser.h"

#include "chattestsupport.h"
#include "qttestsupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {

class ChatFormsTest : public chattest::ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        // The parts of the server connection's types these windows read.
        auto make = [this](const char* name, TypeKind kind) -> Type& { return m_store.CreateType(name, kind, true); };
        Type& user = make("user", TypeKind::Entity);
        Type& room = make("room", TypeKind::Entity);
        Type& ticker = make("room_ticker", TypeKind::Link);
        room.Relate(ticker, 0, 1);
        ticker.Relate(make("room_ticker_text", TypeKind::Value), 1, 0);
        ticker.Relate(make("room_ticker_order", TypeKind::Value), 1, 0);
        ticker.Relate(user, 1, 0);
        room.Relate(user, 1, 1);
        for (const char* flag : {"is_owner", "is_operator", "is_member"})
            room.Relate(make(flag, TypeKind::Value), 1, 0);
        for (const char* value : {"country_code", "shared_file_count", "average_download_speed"})
            user.Relate(make(value, TypeKind::Value), 1, 0);
        user.Relate(make("user_chat_widget", TypeKind::Entity), 0, 0);
        Type& message = make("private_message", TypeKind::Entity);
        for (const char* value : {"private_message_time", "private_message_text", "private_message_direction"})
            message.Relate(make(value, TypeKind::Value), 1, 0);
        message.Relate(user, 1, 0);
        make("filter_word", TypeKind::Entity);
        make("room_wall_form", TypeKind::Entity).Relate(room, 0, 0);
        Type& log = make("chat_log_form", TypeKind::Entity);
        user.Relate(log, 0, 0);
        room.Relate(log, 0, 0);
    }

    void AddTicker(const char* room, const char* user, const char* text, int order)
    {
        const Item ticker = m_store["room_ticker"].NewItem();
        m_store["room"][room].Relate(ticker);
        ticker.Relate(m_store["room_ticker_text"][text]);
        ticker.Relate(m_store["room_ticker_order"][order]);
        ticker.Relate(m_store["user"][user]);
    }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The viewer, once its view holds what it read.
    static void WaitForLog(const ChatLogForm& viewer)
    {
        ASSERT_TRUE(qttest::WaitUntil([&] { return viewer.IsLoaded(); }, 120000));
    }
};

TEST_F(ChatFormsTest, WallShowsNewestFirstAndEscapesTextAndPoster)
{
    AddTicker("r", "ann", "first & <b>", 1);
    AddTicker("r", "<a href=\"http://evil\">bob</a>", "second", 2);
    RoomWallForm wall("r");
    AddTicker("r", "cid", "third", 3);
    const QString html = RoomWallForm::WallHtml(m_store["room"]["r"]);
    EXPECT_LT(html.indexOf("third"), html.indexOf("second"));
    EXPECT_LT(html.indexOf("second"), html.indexOf("first"));
    EXPECT_TRUE(html.contains("first &amp; &lt;b&gt;"));
    EXPECT_FALSE(html.contains("<a href"));
    // The view follows the store and shows names as text.
    const QString shown = wall.View()->toPlainText();
    EXPECT_TRUE(shown.contains("third")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("-<a href=\"http://evil\">bob</a>")) << shown.toStdString();
    EXPECT_LT(shown.indexOf("third"), shown.indexOf("first"));

    wall.Entry()->setText("   ");
    wall.OnEnterPressed();
    EXPECT_EQ(wall.Entry()->text(), "   ");
    // Offline the post is refused and stays in the line.
    wall.Entry()->setText("fresh apples");
    const auto box = chattest::CloseNextBox();
    wall.OnEnterPressed();
    EXPECT_EQ(*box, "Must be online to post on the wall.");
    EXPECT_EQ(wall.Entry()->text(), "fresh apples");
}

TEST_F(ChatFormsTest, FilteredLinesAreEscapedAndSurviveALinkClick)
{
    ChatFilter filter;
    FilterWordsDialog dialog;
    dialog.WordEdit()->setText("  Spam ");
    dialog.OnAddClicked();
    dialog.WordEdit()->setText("SPAM");
    dialog.OnAddClicked();
    ASSERT_EQ(dialog.WordList()->count(), 1);
    EXPECT_EQ(dialog.WordList()->item(0)->text(), "spam");
    EXPECT_TRUE(ChatFilter::IsFiltered("more SPAM please"));

    filter.NotifyFiltered("room room: [<b>bob</b>] spam at http://x.org/");
    filter.NotifyFiltered("private: [ann] second");
    dialog.History().ShowPending();
    const QString text = dialog.FilteredView()->toPlainText();
    EXPECT_TRUE(text.contains("[<b>bob</b>] spam at http://x.org/")) << text.toStdString();
    EXPECT_TRUE(dialog.FilteredView()->toHtml().contains("href=\"http://x.org/\""));
    emit dialog.FilteredView()->anchorClicked(QUrl("http://x.org/"));
    EXPECT_TRUE(dialog.FilteredView()->toPlainText().contains("private: [ann] second"));

    dialog.WordList()->item(0)->setSelected(true);
    dialog.OnRemoveClicked();
    EXPECT_EQ(dialog.WordList()->count(), 0);
    EXPECT_FALSE(ChatFilter::IsFiltered("more SPAM please"));
}

// Other users' lines fill the withheld list as long as the program runs: it
// keeps the newest of them within a room view's bound.
TEST_F(ChatFormsTest, FilteredLinesKeepTheNewestWithinTheRoomViewsBound)
{
    ChatFilter filter;
    FilterWordsDialog dialog;
    const QString words = QStringLiteral("spam and more spam ").repeated(20);
    int largest = 0;
    for (int i = 0; i < 3000; ++i) {
        filter.NotifyFiltered(QStringLiteral("room room: [bob] %1 ").arg(i) + words);
        if (i % 50 == 49) {
            dialog.History().ShowPending();
            largest = std::max(largest, dialog.FilteredView()->toHtml().size());
        }
    }
    EXPECT_LE(largest, ChatRenderer::kMaxHistoryCharacters + 2 * words.size() + 600);
    const QTextDocument* shown = dialog.FilteredView()->document();
    EXPECT_TRUE(shown->firstBlock().text().startsWith("room room: [bob] ")) << shown->firstBlock().text().toStdString();
    EXPECT_FALSE(shown->firstBlock().text().startsWith("room room: [bob] 0 "));
    EXPECT_TRUE(shown->lastBlock().text().startsWith("room room: [bob] 2999 "));
}

// A log grows as long as its room talks: the viewer reads and shows only its
// newest kMaxShownBytes, from the first whole line in them on, the last line
// (without a line end) included, under a first line that says the start of
// the log is not shown.
struct LongLogCase {
    const char* name;
    std::function<QByteArray()> bytes;
    bool noticed;
    QString firstLine;
    QString lastLine;
    int paragraphs;
};

// Lines of 1 KiB: the shown part of a log of whole lines starts with a line.
QString LongLogLine(int i)
{
    return "[Dec 3 4:05:09 pm][bob] " + QString::number(i).rightJustified(7, '0') + QString(992, 'w');
}

QByteArray LongLogLines(int count)
{
    QByteArray bytes;
    bytes.reserve(count * 1024);
    for (int i = 0; i < count; ++i)
        bytes += LongLogLine(i).toLatin1() + "\n";
    return bytes;
}

std::vector<LongLogCase> LongLogCases()
{
    const int perPart = int(ChatLogForm::kMaxShownBytes / 1024);
    const QChar euro(0x20ac);
    const auto line = LongLogLine;
    const auto lines = LongLogLines;
    // Each log is made when its case runs: together they would hold 160 MiB.
    return {
        {"within the bound", [=] { return lines(perPart); }, false, line(0), line(perPart - 1), perPart},
        {"starting with a line", [=] { return lines(perPart + 100); }, true, line(100), line(perPart + 99),
         1 + perPart},
        // The line the part starts inside of is left out.
        {"starting inside a line", [=] { return lines(perPart + 100) + "tail"; }, true, line(101), "tail", 1 + perPart},
        // A long last line, cut short by a crash, in reads of 65535 bytes;
        // the part starts inside line 168.
        {"ending in a long line", [=] { return lines(perPart + 100) + QByteArray(70000, 'q'); }, true, line(169),
         QString(70000 - 65535, 'q'), 1 + (perPart + 100 - 169) + 2},
        // One line of three-byte characters, begun inside one: it shows from
        // the next whole character, in reads of whole characters.
        {"inside one long line", [=] { return QString(11200000, euro).toUtf8(); }, true, QString(65535 / 3, euro),
         QString(11184810 % 21845, euro), 1 + (11184810 + 21844) / 21845},
    };
}

// One test a case: each lays out a 32 MiB log, which under the sanitizers on a
// busy machine takes a good part of a test's time on its own.
class ChatLogViewerPartTest : public ChatFormsTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChatLogViewerPartTest, LogViewerShowsTheNewestPartOfALongLog)
{
    const LongLogCase c = LongLogCases().at(GetParam());
    const QString notice = QStringLiteral("The start of this log is not shown: only its newest 32 MiB are.");
    const QString path = ChatLogger::LogFilePath(ChatLogger::Rooms, "busy room");
    WriteFile(path, c.bytes());
    ChatLogForm viewer(path);
    ASSERT_NO_FATAL_FAILURE(WaitForLog(viewer));
    const QTextDocument* document = viewer.LogView()->document();
    EXPECT_EQ(document->firstBlock().text(), c.noticed ? notice : c.firstLine) << c.name;
    if (c.noticed)
        EXPECT_EQ(document->firstBlock().next().text(), c.firstLine) << c.name;
    EXPECT_EQ(document->lastBlock().text(), c.lastLine) << c.name;
    EXPECT_EQ(document->blockCount(), c.paragraphs) << c.name;
    EXPECT_LE(document->characterCount(), ChatLogForm::kMaxShownBytes + notice.size() + c.paragraphs) << c.name;
    EXPECT_FALSE(viewer.LogView()->toPlainText().contains(QChar(0xfffd))) << c.name;
    EXPECT_EQ(viewer.LogPath(), path) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Logs, ChatLogViewerPartTest, ::testing::Range(0, int(LongLogCases().size())));

// A log that could not be erased is reported, and its lines stay in view.
TEST_F(ChatFormsTest, ClearLogReportsALogThatCouldNotBeErased)
{
    const QString path = ChatLogger::LogFilePath(ChatLogger::Users, "bob");
    WriteFile(path, "[Dec 3 4:05:09 pm][bob] keep me\n");
    ChatLogForm viewer(path);
    ASSERT_NO_FATAL_FAILURE(WaitForLog(viewer));
    // A folder in its place: as the owner of every file here (the tests may
    // run as root), nothing else makes a removal fail.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + "/in the way"));
    const auto box = chattest::CloseNextBox();
    viewer.ClearLog();
    EXPECT_TRUE(box->startsWith("The log could not be erased")) << box->toStdString();
    EXPECT_EQ(viewer.LogView()->toPlainText(), "[Dec 3 4:05:09 pm][bob] keep me");

    // A log that is gone already is erased: the view empties.
    ASSERT_TRUE(QDir(path).removeRecursively());
    viewer.ClearLog();
    EXPECT_TRUE(viewer.LogView()->toPlainText().isEmpty());
}

TEST_F(ChatFormsTest, LogViewerRefusesFilesOutsideTheLogFolders)
{
    const QString outside = m_dataHome.path() + "/outside.log";
    WriteFile(outside, "secret\n");
    ChatLogForm viewer(ChatLogger::UsersLogFolder() + "../../outside.log");
    EXPECT_TRUE(viewer.LogPath().isEmpty());
    EXPECT_TRUE(viewer.LogView()->toPlainText().isEmpty());
    viewer.ClearLog();
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(ChatFormsTest, PrivateMessageTypedOfflineIsNotShownAsSent)
{
    ChatForm tab("bob", nullptr);
    tab.ChatEdit()->setText("hello there");
    tab.OnEnter();
    EXPECT_EQ(tab.ChatEdit()->text(), "hello there");
    const QString shown = tab.ChatView()->toPlainText();
    EXPECT_TRUE(shown.contains("Not connected: message not sent.")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("[me]"));
    EXPECT_EQ(m_store["private_message"].ItemCount(), 0);
}

TEST_F(ChatFormsTest, PrivateTabReplaysHistoryInTimeOrder)
{
    SetGlobalSetting("chat_timestamps", "no_timestamps");
    auto record = [this](const char* time, const char* text, const char* direction) {
        const Item message = m_store["private_message"].NewItem();
        message.Relate(m_store["user"]["bob"]);
        message.Relate(m_store["private_message_time"][time]);
        message.Relate(m_store["private_message_text"][text]);
        message.Relate(m_store["private_message_direction"][direction]);
    };
    record("200", "later <i>", "to");
    record("100", "earlier", "from");
    ChatForm tab("bob", nullptr);
    EXPECT_EQ(tab.ChatView()->toPlainText(), "[bob] earlier\n[me] later <i>");
    EXPECT_FALSE(m_store["user"]["bob"].Get("user_chat_widget").IsNull());
}

TEST_F(ChatFormsTest, UserEntriesAndRoomRowsSort)
{
    EXPECT_EQ(QRoomUserListItemWidget::FlagIconPath("DE"), ":/resources/flags/de.png");
    EXPECT_EQ(QRoomUserListItemWidget::FlagIconPath(""), ":/icons/cat_icon");
    EXPECT_EQ(QRoomUserListItemWidget::FilesText(1234567), "1,234,567");
    EXPECT_EQ(QRoomUserListItemWidget::FilesText(0), "");
    const struct {
        int speed;
        const char* text;
    } speeds[] = {{0, ""}, {1024, "1.0"}, {51, "0.0"}, {1536, "1.5"}};
    for (const auto& s : speeds)
        EXPECT_EQ(QRoomUserListItemWidget::SpeedText(s.speed), s.text) << s.speed;

    QTreeWidget list;
    list.setColumnCount(2);
    auto* plain = new QRoomListItemWidget(&list);
    plain->setText(0, "abc");
    auto* owned = new QRoomListItemWidget(&list);
    owned->setText(0, "zzz");
    owned->SetStanding(QRoomListItemWidget::kOwned);
    auto* other = new QRoomListItemWidget(&list);
    other->setText(0, "ABD");
    list.sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(list.topLevelItem(0), owned);
    EXPECT_EQ(list.topLevelItem(1), plain);
    EXPECT_EQ(list.topLevelItem(2), other);
    plain->setText(1, "");
    owned->setText(1, "3");
    other->setText(1, "0");
    list.sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(list.topLevelItem(2), owned);
    EXPECT_FALSE(*plain < *other);
    EXPECT_FALSE(*other < *plain);
}

// The country codes come from the server: a code the program holds no flag
// for costs the icon cache nothing, however many users bring new ones.
TEST_F(ChatFormsTest, RoomUserIconsKeepOnlyThePicturesTheProgramHolds)
{
    InitChatResources();
    RoomUserIcons icons;
    EXPECT_FALSE(icons.Icon(QRoomUserListItemWidget::FlagIconPath("")).pixmap(16).isNull());
    EXPECT_FALSE(icons.Icon(":/icons/note_icon").pixmap(16).isNull());
    for (int i = 0; i < 5000; ++i) {
        const QString code = QString::number(i, 36) + (i % 2 ? "x" : "");
        EXPECT_TRUE(icons.Icon(QRoomUserListItemWidget::FlagIconPath(code)).pixmap(16).isNull()) << i;
    }
    EXPECT_EQ(icons.Size(), 2);
    // The same picture again is the kept one.
    icons.Icon(QRoomUserListItemWidget::FlagIconPath(""));
    EXPECT_EQ(icons.Size(), 2);
}

// The names of the room and user lists are folded once and compared as
// numbers; the order must stay exactly the one QString gives ignoring case.
TEST(FoldedNameTest, OrdersAsCaseInsensitiveComparison)
{
    QStringList names = {"", "a", "A", "ab", "aB", "b", "abc", "abd", "ABC", "Straße", "STRASSE", "strasse",
                         QString::fromUtf8("\xc3\x9f"), QString::fromUtf8("\xce\xa3"), QString::fromUtf8("\xcf\x82"),
                         QString::fromUtf8("\xcf\x83"), "I", "i", QString::fromUtf8("\xc4\xb0"),
                         QString::fromUtf8("\xc4\xb1"), "_", "[", "z", "Z",
                         // Characters beyond the first plane, as surrogate pairs.
                         QString::fromUtf8("\xf0\x90\x90\x80"), QString::fromUtf8("\xf0\x90\x90\xa8"),
                         QString::fromUtf8("\xf0\x90\x90\x80x"), QString::fromUtf8("\xef\xbf\xbd")};
    std::mt19937 random(3);
    const QString alphabet = QString::fromUtf8("aAbB_\xc3\x84\xc3\xa4\xce\xa3\xcf\x82\xcf\x83zZ09");
    for (int i = 0; i < 300; ++i) {
        QString name;
        for (int n = int(random() % 6); n > 0; --n)
            name.append(alphabet.at(int(random() % unsigned(alphabet.size()))));
        names.append(name);
    }
    for (const QString& a : names) {
        const FoldedName folded(a);
        for (const QString& b : names) {
            const int expected = QString::compare(a, b, Qt::CaseInsensitive);
            const int got = folded.Compare(FoldedName(b));
            EXPECT_EQ(got < 0, expected < 0) << a.toStdString() << " / " << b.toStdString();
            EXPECT_EQ(got == 0, expected == 0) << a.toStdString() << " / " << b.toStdString();
        }
    }
}

TEST_F(ChatFormsTest, CreateRoomDialogIgnoresBlankNamesAndRefusesOffline)
{
    auto* dialog = new CreateRoomDialog();
    EXPECT_EQ(CreateRoomDialog::Instance(), dialog);
    dialog->NameEdit()->setText("   ");
    dialog->OnButtonClicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(CreateRoomDialog::Instance(), dialog);
    // Offline nothing could reach the server: the dialog says so and stays,
    // with the name.
    dialog->NameEdit()->setText("  room  ");
    const auto box = chattest::CloseNextBox();
    dialog->OnButtonClicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(*box, "Must be online to create or enter a room.");
    ASSERT_EQ(CreateRoomDialog::Instance(), dialog);
    EXPECT_EQ(dialog->NameEdit()->text(), "  room  ");
    delete dialog;
}

} // namespace
