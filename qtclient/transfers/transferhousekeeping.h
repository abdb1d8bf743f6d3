// TransferHousekeeping: the transfer queue's periodic work: the half-minute pass over downloads
// and uploads and the five-minute pass.
//
// The TransferQueueManager holds it and runs its timers' passes through it;
// it works on the two queues through their operations.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class DownloadQueue;
class UploadQueue;

class TransferHousekeeping {
public:
    // now: the local date and time the passes go by.
    TransferHousekeeping(DownloadQueue& downloads, UploadQueue& uploads, std::function<QDateTime()> now);
    TransferHousekeeping(const TransferHousekeeping&) = delete;
    TransferHousekeeping& operator=(const TransferHousekeeping&) = delete;

    void EveryHalfMinute();
    void EveryFiveMinutes();
    static bool IsDownloadingFrom(const QString& user);
    static bool IsExcludedDownloadExtension(const QString& name);

private:
    DownloadQueue& m_downloads;
    UploadQueue& m_uploads;
    std::function<QDateTime()> m_now;
    // When the last half-minute pass ran (invalid: none yet).
    QDateTime m_previousPass;
};
