/*
 * Turns chat lines into log text and appends them to one file per user or room under the writable
 * data location. A name passes through SafeFileName before it becomes part of a path, and
 * FormatLine escapes line breaks so that each message stays on one line. Each slot formats a line
 * and hands it to WriteLine, which checks the setting, creates the folder and appends.
 */
#include "qtclient/app/chatlogger.h"

#include "qtclient/store/globalsettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

ChatLogger* ChatLogger::s_instance = nullptr;

namespace {

const char* const kTimeFormat = "MMM d h:mm:ss ap";
constexpr int kMaxNameBytes = 200;

QString LogBase()
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QStringLiteral("/Marlpine Chat Logs/");
}

QString Encoded(QChar c)
{
    // Every character encoded here is at most 0x7F, so the result is always "%" and two upper-case
    // hex digits, e.g. "/" gives "%2F".
    return QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

ChatLogger::ChatLogger()
{
    s_instance = this;
}

ChatLogger::~ChatLogger()
{
    if (s_instance == this)
        s_instance = nullptr;
}

ChatLogger* ChatLogger::Instance()
{
    return s_instance;
}

QString ChatLogger::UsersLogFolder()
{
    return LogBase() + QStringLiteral("Users/");
}

QString ChatLogger::RoomsLogFolder()
{
    return LogBase() + QStringLiteral("Rooms/");
}

QString ChatLogger::SafeFileName(const QString& name)
{
    // An empty string is not a usable file name.
    if (name.isEmpty())
        return QStringLiteral("%00");
    QString safe;
    safe.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // "%" is encoded too, so a name that already holds "%2F" becomes "%252F" and cannot be
        // confused with an encoded "/"; a leading "." rules out ".", ".." and hidden files.
        const bool unsafe = c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('%') ||
                            c.unicode() < 0x20 || c.unicode() == 0x7f || (i == 0 && c == QLatin1Char('.'));
        if (unsafe)
            safe += Encoded(c);
        else
            safe += c;
    }
    // Too long for a file name (255 bytes with ".log"): a shortened name
    // that a digest of the whole keeps apart from every other.
    if (safe.toUtf8().size() > kMaxNameBytes) {
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
        QString shortened;
        for (const QChar c : safe) {
            // The limit is 200 - 17 = 183 UTF-8 bytes, which leaves room for "~" and the
            // 16-character digest, so the result is at most 200 bytes.
            if ((shortened + c).toUtf8().size() > kMaxNameBytes - 17)
                break;
            shortened += c;
        }
        // A surrogate pair is never cut in half.
        if (!shortened.isEmpty() && shortened.at(shortened.size() - 1).isHighSurrogate())
            shortened.chop(1);
        safe = shortened + QLatin1Char('~') + digest;
    }
    return safe;
}

QString ChatLogger::LogFilePath(Kind kind, const QString& name)
{
    return (kind == Users ? UsersLogFolder() : RoomsLogFolder()) + SafeFileName(name) + QStringLiteral(".log");
}

bool ChatLogger::IsLogFilePath(const QString& path)
{
    // Relative paths resolve against the working folder; both sides are cleaned so that "a/./b"
    // and "a/b" compare equal.
    const QString folder = QFileInfo(path).absolutePath();
    const QString users = QDir::cleanPath(UsersLogFolder());
    const QString rooms = QDir::cleanPath(RoomsLogFolder());
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('\\')))
        return false;
    return QDir::cleanPath(folder) == users || QDir::cleanPath(folder) == rooms;
}

QString ChatLogger::EscapeLineBreaks(const QString& text)
{
    // One message, one line: a break inside a message would let its sender
    // write what reads as further lines of the log, dated and signed as
    // anyone. Breaks are kept as visible escapes instead.
    QString escaped;
    escaped.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // For example, "a\r\nb" becomes "a\nb" with a literal backslash and n, the same result as
        // "a\nb".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue; // the line feed after it stands for both
        if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QLatin1String("\\r");
        else if (c.unicode() == 0x85 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

QString ChatLogger::FormatLine(const QString& user, const QString& text, const QDateTime& time)
{
    // The C locale keeps month names and am/pm the same whatever the user's locale is.
    const QString stamp = QLocale::c().toString(time, QLatin1String(kTimeFormat));
    const QString name = EscapeLineBreaks(user);
    const QString trimmed = text.trimmed();
    // "/me " is looked for after trimming; e.g. "  /me waves " from bob gives "[stamp] * bob
    // waves". Other lines keep their untrimmed text.
    if (trimmed.startsWith(QLatin1String("/me ")))
        return QStringLiteral("[%1] * %2")
            .arg(stamp, QStringLiteral("%1 %2").arg(name, EscapeLineBreaks(trimmed.mid(4).trimmed())));
    return QStringLiteral("[%1][%2] %3").arg(stamp, name, EscapeLineBreaks(text));
}

bool ChatLogger::WriteLine(const char* setting, Kind kind, const QString& name, const QString& line)
{
    if (!GlobalSettingIs(setting, "yes"))
        return false;
    const QString folder = kind == Users ? UsersLogFolder() : RoomsLogFolder();
    // mkpath also creates the missing parent folders.
    if (!QDir().mkpath(folder))
        return false;
    QFile file(LogFilePath(kind, name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    // A short write counts as failure.
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written;
}

bool ChatLogger::WritePrivateLine(const QString& user, const QString& line)
{
    return WriteLine("log_private_chat", Users, user, line);
}

bool ChatLogger::WriteRoomLine(const QString& room, const QString& line)
{
    return WriteLine("log_room_chat", Rooms, room, line);
}

// Received lines use the time the message carries; sent and room lines use the current time.
void ChatLogger::OnPrivateChat(QString i_user, QString i_chat, time_t i_time, bool)
{
    WritePrivateLine(i_user, FormatLine(i_user, i_chat, QDateTime::fromSecsSinceEpoch(qint64(i_time))));
}

void ChatLogger::OnPrivateChatSent(QString i_user, QString i_chat)
{
    // The line is signed with the user's own name but goes into the other user's file.
    WritePrivateLine(i_user, FormatLine(GlobalSetting("username"), i_chat, QDateTime::currentDateTime()));
}

void ChatLogger::OnRoomChat(QString i_room, QString i_user, QString i_chat)
{
    WriteRoomLine(i_room, FormatLine(i_user, i_chat, QDateTime::currentDateTime()));
}
