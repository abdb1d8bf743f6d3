// TransferTexts: the words, colours and numbers the transfers window shows
// for a transfer: status and denial texts, the colour setting of a status,
// the group summary, and the progress, speed and time-left cells. Pure
// functions, so that every text can be checked without a window.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace TransferTexts {

// The shown text of a status ("downloading" -> "Downloading"); an unknown
// status shows as it is.
QString StatusDisplayText(const QString& status);
// The shown text of a denial reason, matched lower-cased; an unknown reason
// shows as received.
QString DenialDisplayText(const QString& reason);
// The color_setting item that colours a row of that status.
QString ColorSettingForStatus(const QString& status);

// One status for a group row of downloads (uploads: the upload rules, which
// know no "paused" summary).
QString SummaryDownloadStatus(const std::vector<QString>& statuses);
QString SummaryUploadStatus(const std::vector<QString>& statuses);

// Seconds left for remaining bytes at a rate; 0 without a rate.
qint64 SecondsLeft(qint64 remaining, qint64 bytesPerSecond);
// Three blanks, then "1h:1m:1s" / "1m:1s" / "1s" (hours are not wrapped).
QString EtaText(qint64 seconds);
// done * 100 / total; a total of 0 or less is 0 % (nothing to show), a done
// beyond the total is 100 %.
double Percentage(qint64 done, qint64 total);
// "1,234,567 (12.3%)".
QString ProgressText(qint64 done, double percentage);
// Kilobytes per second with one decimal, no unit.
QString SpeedText(qint64 bytesPerSecond);

// The folder column's text of a remote folder: a leading folder code
// ("@@" and five lower-case letters) removed, the components listed from the
// last to the first.
QString FolderDisplayText(const QString& remoteFolder);

} // namespace TransferTexts
