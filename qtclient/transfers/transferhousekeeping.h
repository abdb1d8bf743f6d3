// TransferHousekeeping: the transfer queue's periodic work: the half-minute pass over downloads
// and uploads, the five-minute pass, and the download speed limit.
//
// It belongs to the TransferQueueManager, whose public operations, slots and
// signals it serves, and works on the manager's queues and state.
#pragma once

#include "qtclient/transfers/transferqueuemanager.h"

class TransferHousekeeping {
public:
    explicit TransferHousekeeping(TransferQueueManager& manager);
    TransferHousekeeping(const TransferHousekeeping&) = delete;
    TransferHousekeeping& operator=(const TransferHousekeeping&) = delete;

    void EveryHalfMinute();
    void EveryFiveMinutes();
    bool IsDownloadingFrom(const QString& user) const;
    void SetDownloadSpeedLimit(int kibPerSecond);
    void SetDownloadSpeedLimitEnabled(bool on);
    void UpdateDownloadSpeedShares();
    int CountActiveDownloads() const;
    static bool IsExcludedDownloadExtension(const QString& name);

private:
    TransferQueueManager& m_manager;
};
