/*
 * Turns a task's byte counts into rates, and for speed limits into piece sizes and waits. AddBytes
 * keeps time-stamped running totals that Rate and Average read, while TransferPacing is shared by
 * one direction's tasks.
 */
#include "qtclient/transfers/transferratemeter.h"

#include <algorithm>
#include <limits>

int TransferRateMeter::BytesPerSecond(qint64 bytes, qint64 ms)
{
    if (bytes <= 0)
        return 0;
    // Example: 3000 bytes in 1500 ms give 2000; the result is capped at int's maximum.
    const qint64 rate = bytes * 1000 / std::max<qint64>(ms, 1);
    return int(std::min<qint64>(rate, std::numeric_limits<int>::max()));
}

void TransferRateMeter::AddBytes(qint64 bytes, qint64 nowMs)
{
    m_total += bytes;
    // At most one sample per 500 ms and ten kept, so the window spans about five seconds.
    if (!m_samples.isEmpty() && nowMs - m_samples.last().timeMs < 500)
        return;
    m_samples.append({m_total, nowMs});
    while (m_samples.size() > 10)
        m_samples.removeFirst();
}

int TransferRateMeter::Rate() const
{
    if (m_samples.size() < 2)
        return 0;
    const TransferRateSample& last = m_samples.last();
    int base = 0;
    if (m_samples.size() > 2) {
        while (base < m_samples.size() - 2 && last.timeMs - m_samples.at(base).timeMs > 5000)
            ++base;
    }
    const TransferRateSample& first = m_samples.at(base);
    if (last.timeMs == first.timeMs)
        return 0;
    return BytesPerSecond(last.total - first.total, last.timeMs - first.timeMs);
}

int TransferRateMeter::Average(qint64 nowMs) const
{
    return BytesPerSecond(m_total, nowMs - m_startMs);
}

qint64 TransferPacing::PieceBytes(int shareKiB)
{
    const qint64 fullPiece = 65536;
    if (shareKiB <= 0)
        return fullPiece;
    return std::clamp<qint64>(qint64(shareKiB) * 1024 * 5, 1024, fullPiece);
}

qint64 TransferPacing::Delay(qint64 windowBytes, qint64 elapsedMs)
{
    // Example: 65536 bytes at a share of 16 KiB/s are due after 4000 ms.
    const qint64 due = qint64(double(windowBytes) * 1000.0 / (double(share) * 1024.0)) - carry;
    carry = 0;
    if (elapsedMs < due)
        return due - elapsedMs;
    carry = elapsedMs - due;
    return 0;
}
