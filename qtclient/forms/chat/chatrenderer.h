// ChatRenderer: how room tabs and private chat tabs turn status lines and chat
// lines into the HTML their chat views append, and the activity periods that
// the "activity_based" time stamps mark. Everything that came from the
// network is escaped before it becomes HTML; links are made afterwards, so
// only http and https addresses become anchors.
#pragma once

#include <QDateTime>
#include <QString>

class ChatRenderer {
public:
    // The room tab's history cap: above this many characters of HTML the
    // oldest kCutCharacters (and the rest of the HTML line they end in) go.
    static constexpr int kMaxHistoryCharacters = 250000;
    static constexpr int kCutCharacters = 50000;

    // The value of a colour setting, or empty when it is unset.
    static QString Colour(const char* name);
    // The text made safe for a chat view, as one line: line and paragraph
    // breaks of every kind become blanks, other control characters and
    // noncharacters U+FFFD, then EscapeHtml.
    static QString Escape(const QString& text);
    // "* text" in the status colour, links clickable.
    static QString StatusLineHtml(const QString& text);
    // [time][user] text for the time stamp mode (chat_timestamps value), the
    // text emphasised when the user is ownName (exact), links clickable.
    static QString ChatLineHtml(const QString& mode, const QString& user, const QString& text, const QDateTime& time,
                                const QString& ownName);
    // The action of a "/me " line (trimmed text starting with "/me "), or a
    // null string when the text is no action.
    static QString Action(const QString& text);
    // "MMM d h:mm:ss ap" in the C locale, so that logs and views read alike
    // whatever the desktop's language.
    static QString LongTime(const QDateTime& time);
};

// One chat tab's activity period: opened by the first chat line, closed by a
// tick that finds five minutes without one.
class ChatActivity {
public:
    static constexpr qint64 kQuietMs = 299999;

    explicit ChatActivity(const QDateTime& now) : m_last(now) {}
    // A chat line is shown at now, stamped lineTime; returns the status text
    // ("Chat started ...") to show before it, or a null string.
    QString LineShown(const QString& mode, const QDateTime& lineTime, const QDateTime& now);
    // The 30-second tick; returns the status text ("Chat ended ...") to show,
    // or a null string.
    QString Tick(const QString& mode, const QDateTime& now);
    bool Started() const { return m_started; }

private:
    bool m_started = false;
    QDateTime m_last;
};
