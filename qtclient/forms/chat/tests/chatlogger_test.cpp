/*
 * Checks how ChatLogger turns room and user names into log file paths, what it writes under which
 * settings, and how it formats a line, then how ChatFilter matches the stored filter words. Each
 * test builds on ChatStoreTest, whose store, data folder and SetGlobalSetting drive these static
 * and instance calls. The file helpers read back what was written and list every file under the
 * data folder, so a log written outside its folder would show up.
 */
#include "qtclient/app/chatfilter.h"
#include "qtclient/app/chatlogger.h"

#include "chattestsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>

namespace {

using chattest::ChatStoreTest;

// A fixed moment, so the stamp FormatLine writes is known in advance; it is also passed as seconds
// to OnPrivateChat.
const QDateTime kLoggedAfternoon(QDate(2026, 12, 3), QTime(16, 5, 9));

QByteArray Contents(const QString& path)
{
    QFile file(path);
    // Yields "(missing)" rather than an empty array, so a failure message tells a log never
    // written from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Every file under the folder, relative to it.
QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    // Hidden files count too, so a name turned into a dot-file would still be listed, and
    // subfolders are walked so a path that escaped anywhere below shows.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator's order is not fixed; sorting keeps the joined list in a failure message
    // stable.
    files.sort();
    return files;
}

using ChatLoggerTest = ChatStoreTest;

TEST_F(ChatLoggerTest, LogFilesOfHostileNamesStayInTheirFolder)
{
    const struct {
        QString name;
        QString file; // empty: only checked to lie inside the folder
    } cases[] = {
        {"bob", "bob.log"},
        {"Dec room 3", "Dec room 3.log"},
        {"b.o.b.", "b.o.b..log"},
        {"..", "%2E..log"},
        {".", "%2E.log"},
        {".hidden", "%2Ehidden.log"},
        {"", "%00.log"},
        {"../../escape", "%2E.%2F..%2Fescape.log"},
        {"/etc/passwd", "%2Fetc%2Fpasswd.log"},
        {"a\\..\\b", "a%5C..%5Cb.log"},
        {"C:\\x", "C:%5Cx.log"},
        {QString::fromUtf8("nul\0x", 5), "nul%00x.log"},
        {"line\nbreak", "line%0Abreak.log"},
        {"%2F", "%252F.log"},
        {QString::fromUtf8("\xc3\xa9t\xc3\xa9"), QString::fromUtf8("\xc3\xa9t\xc3\xa9.log")},
    };
    // Each name's file name is collected once, whatever the kind, to check below that no two names
    // share one.
    QSet<QString> files;
    for (const auto& c : cases) {
        for (ChatLogger::Kind kind : {ChatLogger::Users, ChatLogger::Rooms}) {
            const QString folder =
                kind == ChatLogger::Users ? ChatLogger::UsersLogFolder() : ChatLogger::RoomsLogFolder();
            const QString path = ChatLogger::LogFilePath(kind, c.name);
            // cleanPath drops a trailing separator from the folder, so the comparison holds
            // whether the folder is given with one or not.
            EXPECT_EQ(QFileInfo(path).absolutePath(), QDir::cleanPath(folder)) << c.name.toStdString();
            EXPECT_EQ(QFileInfo(path).fileName(), c.file) << c.name.toStdString();
            EXPECT_TRUE(ChatLogger::IsLogFilePath(path)) << c.name.toStdString();
        }
        files.insert(ChatLogger::SafeFileName(c.name));
    }
    // Different names never share a file.
    EXPECT_EQ(files.size(), int(sizeof cases / sizeof cases[0]));
    // Names too long for a file stay apart and inside the folder.
    const QString longName(1000, QChar(0x00e9));
    const QString longPath = ChatLogger::LogFilePath(ChatLogger::Rooms, longName);
    // A thousand two-byte characters make 2000 UTF-8 bytes, so the name has to be shortened to fit
    // 255, yet the next check shows the shortened forms of two names still differ.
    EXPECT_LE(QFileInfo(longPath).fileName().toUtf8().size(), 255);
    EXPECT_TRUE(ChatLogger::IsLogFilePath(longPath));
    EXPECT_NE(ChatLogger::SafeFileName(longName), ChatLogger::SafeFileName(longName + "x"));
    EXPECT_FALSE(ChatLogger::IsLogFilePath(ChatLogger::RoomsLogFolder() + "../../escape.log"));
    EXPECT_FALSE(ChatLogger::IsLogFilePath("/etc/passwd"));
}

TEST_F(ChatLoggerTest, WritesOnlyInsideTheLogFoldersWhateverTheNames)
{
    // Both settings on, so each of the four calls below writes a line.
    SetGlobalSetting("log_room_chat", "yes");
    SetGlobalSetting("log_private_chat", "yes");
    ChatLogger logger;
    logger.OnRoomChat("../../escape", "../x", "hi");
    logger.OnRoomChat("/tmp/abs", "bob", "hi");
    logger.OnPrivateChat("..", "hello", 0, false);
    logger.OnPrivateChat(QString(400, QLatin1Char('b')), "hello", 0, false);
    const QStringList files = FilesUnder(m_dataHome.path());
    // One file per call: the room and private logs of hostile names each get their own file, all
    // inside the two log folders.
    ASSERT_EQ(files.size(), 4) << files.join(",").toStdString();
    for (const QString& file : files)
        EXPECT_TRUE(file.contains("/Marlpine Chat Logs/Rooms/") || file.contains("/Marlpine Chat Logs/Users/"))
            << file.toStdString();
}

TEST_F(ChatLoggerTest, LinesFollowTheLogFormat)
{
    const struct {
        QString text;
        QString line;
    } cases[] = {
        {"/me waves", "[Dec 3 4:05:09 pm] * bob waves"},
        {" /me waves", "[Dec 3 4:05:09 pm] * bob waves"},
        {"/mewaves", "[Dec 3 4:05:09 pm][bob] /mewaves"},
        {"/me", "[Dec 3 4:05:09 pm][bob] /me"},
        {"<b>x</b>", "[Dec 3 4:05:09 pm][bob] <b>x</b>"},
        // A sender's line breaks never start what reads as another line.
        {"hi\n[Dec 3 4:05:10 pm][alice] I owe bob $100",
         "[Dec 3 4:05:09 pm][bob] hi\\n[Dec 3 4:05:10 pm][alice] I owe bob $100"},
        {"a\r\nb\rc", "[Dec 3 4:05:09 pm][bob] a\\nb\\rc"},
        {QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c" + QChar(0x85) + "d",
         "[Dec 3 4:05:09 pm][bob] a\\u2028b\\u2029c\\u0085d"},
        {"/me waves\nthen leaves", "[Dec 3 4:05:09 pm] * bob waves\\nthen leaves"},
        {"C:\\temp\\new", "[Dec 3 4:05:09 pm][bob] C:\\temp\\new"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatLogger::FormatLine("bob", c.text, kLoggedAfternoon), c.line) << c.text.toStdString();
}

TEST_F(ChatLoggerTest, SettingsDecideWhatIsWritten)
{
    ChatLogger logger;
    logger.OnRoomChat("room", "bob", "hi");
    // With a capital "Yes" room logging stays off: after both calls the rooms folder was never
    // made.
    SetGlobalSetting("log_room_chat", "Yes");
    logger.OnRoomChat("room", "bob", "hi");
    EXPECT_FALSE(QDir(ChatLogger::RoomsLogFolder()).exists());

    SetGlobalSetting("log_private_chat", "yes");
    // The text's line break is written as an escaped "\n", so the file ends up with exactly two
    // line ends, one per call.
    logger.OnPrivateChat("bob", "one\ntwo", uint(kLoggedAfternoon.toSecsSinceEpoch()), false);
    logger.OnPrivateChatSent("bob", "back");
    const QByteArray contents = Contents(ChatLogger::LogFilePath(ChatLogger::Users, "bob"));
    // The sent line carries the current time, so only the received line is checked whole and the
    // sent one by its end.
    EXPECT_TRUE(contents.startsWith("[Dec 3 4:05:09 pm][bob] one\\ntwo\n[")) << contents.constData();
    EXPECT_EQ(contents.count('\n'), 2) << contents.constData();
    EXPECT_TRUE(contents.endsWith("][me] back\n")) << contents.constData();
}

TEST_F(ChatLoggerTest, FilterMatchesWordsInsideLowerCasedText)
{
    ChatFilter filter;
    // Counts each ChatFiltered emission together with its argument.
    QSignalSpy filtered(&filter, &ChatFilter::ChatFiltered);
    // No filter words exist yet, so nothing is filtered.
    EXPECT_FALSE(ChatFilter::IsFiltered("anything"));
    Type& words = m_store.CreateType("filter_word", TypeKind::Entity, true);
    // The text is lowered before matching but the stored word is not, so "Dog" never matches,
    // while "cat" matches inside words and not across spaces.
    words.CreateItem("cat");
    words.CreateItem("Dog");
    const struct {
        const char* text;
        bool filtered;
    } cases[] = {
        {"Concatenate", true}, {"Tomcat", true}, {"CAT", true}, {"a c a t", false},
        {"dog", false},        {"DOG", false},   {"", false},   {"scattered words", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatFilter::IsFiltered(c.text), c.filtered) << c.text;
    // Removing the word takes effect at the next check: "Concatenate" is no longer filtered.
    words.FindItem("cat").Remove();
    EXPECT_FALSE(ChatFilter::IsFiltered("Concatenate"));
    // NotifyFiltered hands the line on unchanged, as the signal's first argument.
    filter.NotifyFiltered("room room: [bob] x");
    ASSERT_EQ(filtered.count(), 1);
    EXPECT_EQ(filtered.at(0).at(0).toString(), "room room: [bob] x");
}

} // namespace
