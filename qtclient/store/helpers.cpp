/*
 * Small free functions on byte-string paths, display text and numbers; only RandomString touches
 * outside state, the global random generator.
 */
#include "qtclient/store/helpers.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The path without one trailing separator.
std::string withoutTrailingSeparator(const std::string& path)
{
    if (!path.empty() && isSeparator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

char lowerAscii(char c)
{
    // Only A to Z change, so non-ASCII bytes such as UTF-8 sequences pass through untouched
    // whatever the locale.
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

std::string FolderPart(const std::string& path)
{
    const std::string trimmed = withoutTrailingSeparator(path);
    const size_t last = trimmed.find_last_of("/\\");
    // Example: "a/b/c/" trims to "a/b/c" and gives "a/b"; "c" has no separator and comes back
    // whole.
    return last == std::string::npos ? trimmed : trimmed.substr(0, last);
}

std::string NamePart(const std::string& path)
{
    const std::string trimmed = withoutTrailingSeparator(path);
    const size_t last = trimmed.find_last_of("/\\");
    return last == std::string::npos ? trimmed : trimmed.substr(last + 1);
}

std::string ParentFolder(const std::string& path)
{
    // Every trailing backslash is dropped, but forward slashes are not: "a\b\\" becomes "a\b" and
    // FolderPart gives "a". An empty path, or one of only backslashes, gives empty.
    const size_t end = path.find_last_not_of('\\');
    if (end == std::string::npos)
        return std::string();
    return FolderPart(path.substr(0, end + 1));
}

QString LeafFirstPath(const QString& path)
{
    QStringList parts = path.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    // Example: "music/rock/song.mp3" becomes "song.mp3/rock/music"; repeated separators leave no
    // empty parts.
    std::reverse(parts.begin(), parts.end());
    return parts.join(QLatin1Char('/'));
}

std::string FileExtensionLower(const std::string& fileName)
{
    // The last dot anywhere counts: "Track.MP3" gives "mp3", and "name." gives an empty extension.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    return ToLowerMove(fileName.substr(dot + 1));
}

std::string ToLowerMove(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), lowerAscii);
    return text;
}

std::string ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement)
{
    if (search.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    size_t from = 0;
    // Searching resumes after each match, so matches never overlap: "aaa" with "aa" replaced by
    // "b" gives "ba".
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, from)) {
        result.append(text, from, at - from);
        result.append(replacement);
        from = at + search.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

QString EscapeHtml(const QString& text)
{
    QString html = text;
    // The ampersand goes first, or the ampersands of the entities added below would be escaped
    // again.
    html.replace(QLatin1String("&"), QLatin1String("&amp;"));
    html.replace(QLatin1String("<"), QLatin1String("&lt;"));
    html.replace(QLatin1String(">"), QLatin1String("&gt;"));
    // Pairs are taken left to right: three spaces become " &nbsp; " and four become " &nbsp;
    // &nbsp;", so runs of spaces survive HTML whitespace collapsing.
    html.replace(QLatin1String("  "), QLatin1String(" &nbsp;"));
    return html;
}

QString LinkifyUrls(const QString& html)
{
    static const QRegularExpression address(
        QStringLiteral("(\\bhttps?://[-a-zA-Z0-9+&@#/%?=~_|!:,.;]*[a-zA-Z0-9+&@#/%=~_|])"));
    QString result = html;
    result.replace(address, QStringLiteral("<a href=\"\\1\">\\1</a>"));
    return result;
}

int IndexOfAny(const QString& text, const QString& characters, int start)
{
    int best = -1;
    for (const QChar c : characters) {
        const int at = text.indexOf(c, start);
        // Each character of the set is searched separately and the smallest hit is kept, one pass
        // per character.
        if (at >= 0 && (best < 0 || at < best))
            best = at;
    }
    return best;
}

int LastIndexOfAny(const QString& text, const QString& characters, int start)
{
    int best = -1;
    for (const QChar c : characters) {
        const int at = text.lastIndexOf(c, start);
        if (at > best)
            best = at;
    }
    return best;
}

QString RandomString(const QString& characters, int length)
{
    QString result;
    if (characters.isEmpty() || length <= 0)
        return result;
    result.reserve(length);
    for (int i = 0; i < length; ++i)
        result.append(characters.at(int(QRandomGenerator::global()->bounded(quint32(characters.size())))));
    return result;
}

QString FormatThousands(qint64 number)
{
    if (number <= 0)
        return QString();
    const QString digits = QString::number(number);
    QString result;
    result.reserve(digits.size() + digits.size() / 3);
    for (int i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that still has a multiple of three digits from it to the
        // end. Example: 1234567 has seven digits, so commas precede indexes 1 and 4, giving
        // 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result.append(QLatin1Char(','));
        result.append(digits.at(i));
    }
    return result;
}

QString FormatDuration(int seconds)
{
    // Example: 93784 gives 1 day, 2 hours, 3 minutes and 4 seconds, "1d2h3m4s"; 59 gives "0m59s".
    const int days = seconds / 86400;
    const int hours = (seconds / 3600) % 24;
    const int minutes = (seconds / 60) % 60;
    const int rest = seconds % 60;
    QString text;
    if (days != 0)
        text += QString::number(days) + QLatin1Char('d');
    if (days != 0 || hours != 0)
        text += QString::number(hours) + QLatin1Char('h');
    text += QString::number(minutes) + QLatin1Char('m') + QString::number(rest) + QLatin1Char('s');
    return text;
}

bool TestBit(int value, int b)
{
    if (b < 1 || b > 32)
        return false;
    // The unsigned cast lets b = 32 read the sign bit of a negative value.
    return (quint32(value) >> (b - 1)) & 1u;
}
