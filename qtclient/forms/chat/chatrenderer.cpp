#include "qtclient/forms/chat/chatrenderer.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/type.h"

#include <QLocale>
#include <QTextBrowser>
#include <QTextDocument>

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
        if (code == '\t' || code == '\n' || code == '\r')
            c = QLatin1Char(' ');
        else if (code < 0x20 || code == 0x7f)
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

int ChatRenderer::AppendCapped(QTextBrowser* view, const QString& initialDocument, const QString& html)
{
    QString document = view->toHtml();
    const int measured = document.size();
    if (measured <= kMaxHistoryCharacters) {
        view->append(html);
        return measured;
    }
    document.remove(0, kCutCharacters);
    const int lineEnd = document.indexOf(QLatin1Char('\n'));
    if (lineEnd >= 0)
        document.remove(0, lineEnd + 1);
    view->setUpdatesEnabled(false);
    view->setHtml(initialDocument);
    view->append(document);
    view->append(html);
    view->setUpdatesEnabled(true);
    return initialDocument.size() + document.size();
}

ChatHistory::ChatHistory(QTextBrowser* view) : m_view(view), m_initialDocument(view->toHtml()) {}

void ChatHistory::Append(const QString& html)
{
    const int bound = ParagraphBound(html);
    if (m_measured >= 0 && qint64(m_measured) + m_growth + bound <= ChatRenderer::kMaxHistoryCharacters) {
        m_view->append(html);
        m_growth += bound;
        return;
    }
    const int before = m_view->document()->blockCount();
    m_measured = ChatRenderer::AppendCapped(m_view, m_initialDocument, html);
    m_growth = bound;
    // After a cut the kept part is written out anew: the next line measures.
    if (m_view->document()->blockCount() <= before)
        m_measured = -1;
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
