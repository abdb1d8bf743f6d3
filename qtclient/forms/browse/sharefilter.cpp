/*
 * Splits the filter line on whitespace into lowercased required and excluded words, and matches
 * names by case-insensitive substring search.
 */
#include "qtclient/forms/browse/sharefilter.h"

#include <QRegularExpression>

ShareFilter ShareFilter::Parse(const QString& text)
{
    ShareFilter filter;
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    const QStringList words = text.toLower().split(kBlanks, Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (word.startsWith(QLatin1Char('-'))) {
            // A lone "-" is ignored, since an empty excluded word would be contained in every
            // name.
            if (word.size() > 1)
                filter.m_excluded.append(word.mid(1));
        } else {
            filter.m_required.append(word);
        }
    }
    return filter;
}

ShareFilter::Outcome ShareFilter::Match(const QString& name, ShareFilter* remainder) const
{
    const QString lowered = name.toLower();
    for (const QString& word : m_excluded)
        if (lowered.contains(word))
            return Rejected;
    // The exclusions carry over unchanged; only the required words this name lacks remain, so
    // filter "rock live" against "rock" leaves "live" for the files below.
    ShareFilter rest;
    rest.m_excluded = m_excluded;
    for (const QString& word : m_required)
        if (!lowered.contains(word))
            rest.m_required.append(word);
    const Outcome outcome = rest.m_required.isEmpty() ? Pass : WordsMissing;
    if (remainder)
        *remainder = std::move(rest);
    return outcome;
}
