// ChatLogger: appends every private message and every room chat line the
// client receives or sends to plain text files, one per user and one per
// room, while the matching setting (log_private_chat, log_room_chat) is "yes".
// The chat router hands it each line; the chat log viewer reads the files
// back.
//
// User and room names come from the network, so they never become a path as
// they are: LogFilePath encodes whatever could leave the log folder or is not
// a valid file name, and every opener of a log (the logger, the viewers)
// builds the path through it.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <ctime>

class ChatLogger : public QObject {
    Q_OBJECT
public:
    enum Kind { Users, Rooms };

    // Sets the process-wide pointer.
    ChatLogger();
    ~ChatLogger() override;
    // The one logger (null before the client made it and after it is gone).
    static ChatLogger* Instance();

    // base + "/Marlpine Chat Logs/Users/" and ".../Rooms/".
    static QString UsersLogFolder();
    static QString RoomsLogFolder();
    // The log file of a user or room: always a file directly in its folder.
    static QString LogFilePath(Kind kind, const QString& name);
    // The name as a file name: "/", "\", control characters, "%" and a
    // leading "." are written as %XX; an empty name becomes "%00"; a name
    // too long for a file is shortened and marked with a digest of the
    // whole. Every other name maps to itself.
    static QString SafeFileName(const QString& name);
    // Whether the path names a file directly inside one of the two folders.
    static bool IsLogFilePath(const QString& path);
    // The text with each line break (CR LF, LF, CR, NEL, U+2028, U+2029) as a
    // visible escape, so that it stays on one line.
    static QString EscapeLineBreaks(const QString& text);

    // "[time][user] text", or "[time] * user action" for a "/me " line; line
    // breaks in the user name and the text are written as the escapes "\n",
    // "\r" and "\uXXXX" (NEL, line and paragraph separators).
    static QString FormatLine(const QString& user, const QString& text, const QDateTime& time);

    // Appends the line when the setting is "yes"; false when nothing was
    // written.
    static bool WritePrivateLine(const QString& user, const QString& line);
    static bool WriteRoomLine(const QString& room, const QString& line);

public slots:
    void OnPrivateChat(QString i_user, QString i_chat, time_t i_time, bool i_spontaneous);
    void OnPrivateChatSent(QString i_user, QString i_chat);
    void OnRoomChat(QString i_room, QString i_user, QString i_chat);

private:
    static bool WriteLine(const char* setting, Kind kind, const QString& name, const QString& line);

    static ChatLogger* s_instance;
};
