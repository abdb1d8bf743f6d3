// Bytes moved by one transfer task and the rate derived from them.
#pragma once

#include <QList>
#include <QtGlobal>

struct TransferRateSample {
    qint64 total = 0;
    qint64 timeMs = 0;
};

class TransferRateMeter {
public:
    explicit TransferRateMeter(qint64 startMs = 0) : m_startMs(startMs) {}

    void AddBytes(qint64 bytes, qint64 nowMs);
    // Bytes per second over the recent samples (at most about 5 s back).
    int Rate() const;
    // Bytes per second since the start.
    int Average(qint64 nowMs) const;
    int SampleCount() const { return m_samples.size(); }
    qint64 Total() const { return m_total; }
    qint64 StartMs() const { return m_startMs; }

    // bytes per second; an interval under one millisecond counts as one.
    static int BytesPerSecond(qint64 bytes, qint64 ms);

private:
    qint64 m_startMs;
    qint64 m_total = 0;
    QList<TransferRateSample> m_samples;
};

// The speed-limit state one direction shares among its tasks.
struct TransferPacing {
    int share = 0;    // KiB/s for each task, 0 = no limit
    qint64 carry = 0; // ms a task got ahead of or behind its schedule

    // The most bytes a task moves at once under a share. At a low limit a
    // whole 64 KiB piece would be followed by a pause longer than the
    // half-minute in which a silent transfer counts as stalled, so pieces
    // shrink to about five seconds' worth (never under 1 KiB).
    static qint64 PieceBytes(int shareKiB);

    // How long a task that moved windowBytes in elapsedMs must wait before
    // it moves more, given the share; 0 when it may go on at once. A task
    // that fell behind leaves the difference in the carry for the next one.
    qint64 Delay(qint64 windowBytes, qint64 elapsedMs);
};
