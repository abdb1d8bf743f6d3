/*
 * Turns transfer data into the texts, colour-setting names and numbers that the transfers window
 * shows, with no widget involved. Status and denial words go through fixed lookup tables whose
 * shown texts are translated under the TransfersForm context, and anything not in a table is
 * returned unchanged. Group summaries pick one status from a list by a fixed priority. The
 * progress helpers turn byte counts and rates into percentage, time-left and speed strings.
 */
#include "qtclient/forms/transfers/transfertexts.h"

#include "qtclient/store/helpers.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>

namespace TransferTexts {

namespace {

// Translates with the same context that QT_TRANSLATE_NOOP uses to mark the tables, so those marked
// texts are found at run time.
QString Tr(const char* text)
{
    return QCoreApplication::translate("TransfersForm", text);
}

bool Any(const std::vector<QString>& statuses, const char* status)
{
    for (const QString& each : statuses)
        if (each == QLatin1String(status))
            return true;
    return false;
}

// An empty list counts as all of any status.
bool All(const std::vector<QString>& statuses, const char* status)
{
    for (const QString& each : statuses)
        if (each != QLatin1String(status))
            return false;
    return true;
}

} // namespace

QString StatusDisplayText(const QString& status)
{
    static const struct {
        const char* status;
        const char* shown;
    } kTexts[] = {
        {"complete", QT_TRANSLATE_NOOP("TransfersForm", "Complete")},
        {"queued", QT_TRANSLATE_NOOP("TransfersForm", "Queued")},
        {"aborted", QT_TRANSLATE_NOOP("TransfersForm", "Aborted")},
        {"local error", QT_TRANSLATE_NOOP("TransfersForm", "Local Error")},
        {"downloading", QT_TRANSLATE_NOOP("TransfersForm", "Downloading")},
        {"uploading", QT_TRANSLATE_NOOP("TransfersForm", "Uploading")},
        {"denied", QT_TRANSLATE_NOOP("TransfersForm", "Denied")},
        {"connecting", QT_TRANSLATE_NOOP("TransfersForm", "Connecting")},
        {"requesting", QT_TRANSLATE_NOOP("TransfersForm", "Requesting")},
        {"waiting for offset", QT_TRANSLATE_NOOP("TransfersForm", "Waiting for Offset")},
        {"paused", QT_TRANSLATE_NOOP("TransfersForm", "Paused")},
    };
    // The match is exact and case-sensitive, and the first hit wins.
    for (const auto& entry : kTexts)
        if (status == QLatin1String(entry.status))
            return Tr(entry.shown);
    return status;
}

QString DenialDisplayText(const QString& reason)
{
    static const struct {
        const char* reason;
        const char* shown;
    } kTexts[] = {
        {"banned", QT_TRANSLATE_NOOP("TransfersForm", "Banned")},
        {"file not shared.", QT_TRANSLATE_NOOP("TransfersForm", "File not shared")},
        {"file not shared", QT_TRANSLATE_NOOP("TransfersForm", "File not shared")},
        {"cancelled", QT_TRANSLATE_NOOP("TransfersForm", "Cancelled")},
        {"complete", QT_TRANSLATE_NOOP("TransfersForm", "Complete")},
        {"queued", QT_TRANSLATE_NOOP("TransfersForm", "Queued")},
        {"pending shutdown.", QT_TRANSLATE_NOOP("TransfersForm", "Pending shutdown")},
        {"pending shutdown", QT_TRANSLATE_NOOP("TransfersForm", "Pending shutdown")},
        {"too many files", QT_TRANSLATE_NOOP("TransfersForm", "Too many files")},
        {"too many megabytes", QT_TRANSLATE_NOOP("TransfersForm", "Too many megabytes")},
        {"file read error.", QT_TRANSLATE_NOOP("TransfersForm", "File read error")},
        {"file read error", QT_TRANSLATE_NOOP("TransfersForm", "File read error")},
        {"disallowed extension", QT_TRANSLATE_NOOP("TransfersForm", "Disallowed extension")},
        {"disallowed extension.", QT_TRANSLATE_NOOP("TransfersForm", "Disallowed extension")},
    };
    // Reasons are matched lower-cased, so "Banned" and "banned" both hit. The table lists several
    // reasons both with and without a trailing full stop.
    const QString lowered = reason.toLower();
    for (const auto& entry : kTexts)
        if (lowered == QLatin1String(entry.reason))
            return Tr(entry.shown);
    return reason;
}

QString ColorSettingForStatus(const QString& status)
{
    if (status == QLatin1String("complete"))
        return QStringLiteral("transfer_complete");
    // "connecting" counts as in progress. Statuses not named here, such as "requesting", fall
    // through to transfer_other.
    if (status == QLatin1String("downloading") || status == QLatin1String("uploading") ||
        status == QLatin1String("connecting"))
        return QStringLiteral("transfer_in_progress");
    if (status == QLatin1String("queued"))
        return QStringLiteral("transfer_queued");
    if (status == QLatin1String("denied") || status == QLatin1String("aborted") ||
        status == QLatin1String("local error"))
        return QStringLiteral("transfer_failed");
    if (status == QLatin1String("paused"))
        return QStringLiteral("transfer_paused");
    return QStringLiteral("transfer_other");
}

// Priority order: any downloading, then any queued, then all complete, then paused, denied and
// aborted. For example, complete, paused and downloading give downloading, and complete with
// paused gives paused. An empty list gives complete, since All holds for no entries, and a list of
// only local errors gives an empty string.
QString SummaryDownloadStatus(const std::vector<QString>& statuses)
{
    if (Any(statuses, "downloading"))
        return QStringLiteral("downloading");
    if (Any(statuses, "queued"))
        return QStringLiteral("queued");
    if (All(statuses, "complete"))
        return QStringLiteral("complete");
    if (Any(statuses, "paused"))
        return QStringLiteral("paused");
    if (Any(statuses, "denied"))
        return QStringLiteral("denied");
    if (Any(statuses, "aborted"))
        return QStringLiteral("aborted");
    return QString();
}

// Same order as for downloads but without the paused step, so a list of only paused uploads gives
// an empty string.
QString SummaryUploadStatus(const std::vector<QString>& statuses)
{
    if (Any(statuses, "uploading"))
        return QStringLiteral("uploading");
    if (Any(statuses, "queued"))
        return QStringLiteral("queued");
    if (All(statuses, "complete"))
        return QStringLiteral("complete");
    if (Any(statuses, "denied"))
        return QStringLiteral("denied");
    if (Any(statuses, "aborted"))
        return QStringLiteral("aborted");
    return QString();
}

qint64 SecondsLeft(qint64 remaining, qint64 bytesPerSecond)
{
    // Integer division truncates: 1000 bytes at 300 B/s gives 3 seconds.
    if (bytesPerSecond < 1 || remaining <= 0)
        return 0;
    return remaining / bytesPerSecond;
}

QString EtaText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // Example: 3725 s gives "1h:2m:5s", 125 gives "2m:5s" and 45 gives "45s". The fields are not
    // zero-padded.
    QString text = QStringLiteral("%1s").arg(seconds % 60);
    if (seconds > 59)
        text.prepend(QStringLiteral("%1m:").arg((seconds / 60) % 60));
    if (seconds > 3599)
        text.prepend(QStringLiteral("%1h:").arg(seconds / 3600));
    return QStringLiteral("   ") + text;
}

double Percentage(qint64 done, qint64 total)
{
    // A zero-size transfer has nothing to show yet; never divide by it.
    if (total <= 0 || done <= 0)
        return 0.0;
    // At or beyond the total, the result is 100; 1 of 3 gives 33.33…
    if (done >= total)
        return 100.0;
    return double(done) * 100.0 / double(total);
}

QString ProgressText(qint64 done, double percentage)
{
    return QStringLiteral("%1 (%2%)").arg(FormatThousands(done), QString::number(percentage, 'f', 1));
}

QString SpeedText(qint64 bytesPerSecond)
{
    // Example: 1536 B/s gives "1.5".
    return QString::number(double(bytesPerSecond) / 1024.0, 'f', 1);
}

QString FolderDisplayText(const QString& remoteFolder)
{
    static const QRegularExpression kCode(QStringLiteral("^@@[a-z]{5}"));
    QString path = remoteFolder;
    // Only the leading "@@" and five letters are cut, seven characters in all; a path without that
    // prefix is kept whole.
    if (kCode.match(path).hasMatch())
        path.remove(0, 7);
    return LeafFirstPath(path);
}

} // namespace TransferTexts
