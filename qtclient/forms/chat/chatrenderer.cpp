#include "qtclient/forms/chat/chatrenderer.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/type.h"

#include <QLocale>

namespace {

QString FontTag(const QString& colour, const QString& inner)
{
    return QStringLiteral("<font color=\"%1\">%2</font>").arg(colour, inner);
}

} // namespace

QString ChatRenderer::Colour(const char* name)
{
    Type* type = DataStore::Instance().FindType("color_setting");
    if (!type)
        return QString();
    const Item setting = type->FindItem(name);
    return setting ? setting.Get("color_setting_value").toQString() : QString();
}

QString ChatRenderer::Escape(const QString& text)
{
    QString clean = text;
    for (QChar& c : clean) {
        const ushort code = c.unicode();
        // A line stays one line of the view however it was written: each
        // character that ends a line or a paragraph in plain text, in HTML or
        // in a text document becomes a blank. The views count and cut their
        // history line by line.
        if (code == '\t' || code == '\n' || code == '\v' || code == '\f' || code == '\r' || code == 0x85 ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
        // Noncharacters are no text, and a text document reads two of them
        // (U+FDD0, U+FDD1) as the bounds of a frame, which start paragraphs.
        else if (code < 0x20 || code == 0x7f || c.isNonCharacter())
            c = QChar(0xfffd);
    }
    return EscapeHtml(clean);
}

QString ChatRenderer::LongTime(const QDateTime& time)
{
    return QLocale::c().toString(time, QStringLiteral("MMM d h:mm:ss ap"));
}

QString ChatRenderer::StatusLineHtml(const QString& text)
{
    return LinkifyUrls(QStringLiteral("* ") + FontTag(Colour("chat_status"), Escape(text)));
}

QString ChatRenderer::ChatLineHtml(const QString& mode, const QString& user, const QString& text, const QDateTime& time,
                                   const QString& ownName)
{
    QString timePart;
    if (mode == QLatin1String("per_message_short"))
        timePart = QLatin1Char('[') +
                   FontTag(Colour("chat_timestamp"), QLocale::c().toString(time, QStringLiteral("h:mm:ss"))) +
                   QLatin1Char(']');
    else if (mode == QLatin1String("per_message_long"))
        timePart = QLatin1Char('[') + FontTag(Colour("chat_timestamp"), LongTime(time)) + QLatin1Char(']');
    const QString namePart = QLatin1Char('[') + FontTag(Colour("chat_username"), Escape(user)) + QStringLiteral("] ");
    const QString textPart =
        user == ownName
            ? QStringLiteral("<b>") + FontTag(Colour("chat_own_messages"), Escape(text)) + QStringLiteral("</b>")
            : Escape(text);
    return LinkifyUrls(timePart + namePart + textPart);
}

QString ChatRenderer::Action(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1String("/me ")))
        return QString();
    const QString action = trimmed.mid(4).trimmed();
    return action.isNull() ? QStringLiteral("") : action;
}

QString ChatActivity::LineShown(const QString& mode, const QDateTime& lineTime, const QDateTime& now)
{
    m_last = now;
    if (m_started)
        return QString();
    m_started = true;
    if (mode == QLatin1String("activity_based"))
        return QStringLiteral("Chat started ") + ChatRenderer::LongTime(lineTime);
    return QString();
}

QString ChatActivity::Tick(const QString& mode, const QDateTime& now)
{
    if (!m_started || m_last.msecsTo(now) <= kQuietMs)
        return QString();
    m_started = false;
    if (mode == QLatin1String("activity_based"))
        return QStringLiteral("Chat ended ") + ChatRenderer::LongTime(m_last);
    return QString();
}
