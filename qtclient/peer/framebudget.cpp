#include "qtclient/peer/framebudget.h"

#include <QElapsedTimer>

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

struct FrameBudget::Record {
    FrameBudget* budget = nullptr;
    QHostAddress address;
    Kind kind = Kind::Arrived;
    qint64 bytes = 0;
    qint64 lastProgress = 0;
    // When the frame under way began, how long it is in all (-1: not told)
    // and how many of its bytes came.
    qint64 frameStart = 0;
    qint64 length = -1;
    qint64 came = 0;
    // When the frame's last bytes came (its start, before any).
    qint64 lastArrival = 0;
    // The frame's bytes that came lately, each counted less the longer ago
    // it came, as they stood at recentAt.
    double recent = 0;
    qint64 recentAt = 0;
    // The bytes of the frame that came in each of its last kSlots quarter
    // seconds: quarter k of the frame, from frameStart + k * kSlotMs on, in
    // byQuarter[k % kSlots]; the latest that had bytes is quarter `quarter`.
    static constexpr qint64 kSlotMs = 250;
    static constexpr int kSlots = int(kPaceMs / kSlotMs);
    std::array<qint64, kSlots> byQuarter{};
    qint64 quarter = 0;
    bool underWay = false;
    bool closed = false;
    std::function<void()> close;
    Waiting waiting;

    // What recent comes to at now, with `pending` bytes more that came now.
    double RecentAt(qint64 now, qint64 pending = 0) const
    {
        return (now <= recentAt ? recent : recent * std::exp(-double(now - recentAt) / double(kPaceMs))) +
               double(pending);
    }

    // Bytes that came by now, at some time since the frame's last ones,
    // spread evenly over the quarters from the last ones' to now's: what
    // quarter k gets of them (the last quarter also gets what does not
    // divide evenly).
    qint64 SpreadTo(qint64 k, qint64 bytes, qint64 now) const
    {
        const qint64 from = (lastArrival - frameStart) / kSlotMs;
        const qint64 to = (now - frameStart) / kSlotMs;
        if (bytes <= 0 || k < from || k > to)
            return 0;
        const qint64 quarters = to - from + 1;
        return bytes / quarters + (k == to ? bytes % quarters : 0);
    }

    // The frame's pace at now, in bytes per second: its recent bytes over
    // the time they had to gather. Those of a frame that came at a steady
    // rate since it began, age ago, come to the rate times
    // kPaceMs * (1 - e^(-age / kPaceMs)): about the age while it is short,
    // kPaceMs once it is long.
    double PaceAt(qint64 now, qint64 pending = 0) const
    {
        const double age = underWay ? double(qMax<qint64>(now - frameStart, 1)) : double(100 * kPaceMs);
        const double gathering = -double(kPaceMs) * std::expm1(-age / double(kPaceMs));
        return RecentAt(now, pending) * 1000.0 / gathering;
    }

    // The pace the frame has kept over its last kPaceMs (or since it began):
    // the bytes of those of its quarter seconds that are over, leaving out
    // the quarter that had the most, over the time of the others. A burst
    // fills a quarter or two and says nothing of the pace kept after it; a
    // frame that stopped has kept none.
    double KeptPaceAt(qint64 now, qint64 pending = 0) const
    {
        const qint64 current = (now - frameStart) / kSlotMs;
        const qint64 first = qMax<qint64>(current - kSlots, 0);
        if (current - first < 2)
            return 0;
        qint64 sum = 0;
        qint64 most = 0;
        for (qint64 k = first; k < current; ++k) {
            const qint64 inQuarter =
                (k <= quarter && k > quarter - kSlots ? byQuarter[size_t(k % kSlots)] : 0) + SpreadTo(k, pending, now);
            sum += inQuarter;
            most = qMax(most, inQuarter);
        }
        return double(sum - most) * 1000.0 / double((current - first - 1) * kSlotMs);
    }

    // The seconds the frame's bytes still to come take at the pace it has
    // kept (for ever: none kept). A frame begun less than kYoungMs ago has
    // not kept a pace long enough to tell: its bytes lately spread over all
    // of kPaceMs, as if none came before it began, or kMovingBytesPerSecond
    // when more, stand for it; a burst then reads as much slower than it
    // came.
    double SecondsToFinishAt(qint64 now, qint64 pending = 0) const
    {
        const double toCome = length >= 0 ? double(qMax<qint64>(length - came - pending, 0)) : double(bytes);
        if (toCome <= 0)
            return 0;
        const double kept = now - frameStart < kYoungMs
                                ? qMax(RecentAt(now, pending) * 1000.0 / double(kPaceMs), kMovingBytesPerSecond)
                                : KeptPaceAt(now, pending);
        return kept > 0 ? toCome / kept : std::numeric_limits<double>::infinity();
    }

    // What waits to be read on the connection: bytes that came now.
    qint64 Pending() const { return waiting ? qMax<qint64>(waiting(), 0) : 0; }
};

FrameBudget::FrameBudget(qint64 perAddressBytes, qint64 totalBytes)
    : m_perAddressBytes(perAddressBytes), m_totalLimit(totalBytes)
{}

FrameBudget::~FrameBudget()
{
    delete m_stallTimer;
    // Holdings that outlive the budget hold nothing any more.
    for (Record* record : m_records)
        record->budget = nullptr;
}

void FrameBudget::SetClock(Clock monotonicMs)
{
    m_clock = std::move(monotonicMs);
}

qint64 FrameBudget::Now() const
{
    if (m_clock)
        return m_clock();
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

QHostAddress FrameBudget::Key(const QHostAddress& address)
{
    bool isIPv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        return QHostAddress(v4);
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    Q_IPV6ADDR network = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        network[i] = 0;
    return QHostAddress(network);
}

FrameBudget::Holding FrameBudget::Hold(const QHostAddress& from, std::function<void()> close, Kind kind,
                                       Waiting waiting)
{
    auto* record = new Record;
    record->budget = this;
    record->address = Key(from);
    record->kind = kind;
    record->lastProgress = Now();
    record->close = std::move(close);
    record->waiting = std::move(waiting);
    m_records.insert(record);
    if (record->close && !m_stallTimer) {
        m_stallTimer = new QTimer;
        m_stallTimer->setInterval(kStallCheckMs);
        QObject::connect(m_stallTimer, &QTimer::timeout, [this] { CloseStalled(); });
        m_stallTimer->start();
    }
    return Holding(record);
}

void FrameBudget::Change(Record& record, qint64 bytes)
{
    const qint64 growth = bytes - record.bytes;
    if (growth == 0)
        return;
    m_total += growth;
    auto held = m_byAddress.find(record.address);
    const qint64 fromAddress = (held == m_byAddress.end() ? 0 : held.value()) + growth;
    if (fromAddress == 0) {
        if (held != m_byAddress.end())
            m_byAddress.erase(held);
    } else if (held == m_byAddress.end()) {
        m_byAddress.insert(record.address, fromAddress);
    } else {
        held.value() = fromAddress;
    }
    record.bytes = bytes;
}

void FrameBudget::Moved(Record& record, qint64 arrived)
{
    const qint64 now = Now();
    if (!record.underWay) {
        record.underWay = true;
        record.frameStart = now;
        record.lastArrival = now;
        record.recent = 0;
        record.length = -1;
        record.came = 0;
        record.byQuarter.fill(0);
        record.quarter = 0;
    }
    record.lastProgress = now;
    if (arrived > 0) {
        record.came += arrived;
        const qint64 quarter = (now - record.frameStart) / Record::kSlotMs;
        for (qint64 k = record.quarter + 1; k <= qMin(quarter, record.quarter + Record::kSlots); ++k)
            record.byQuarter[size_t(k % Record::kSlots)] = 0;
        record.quarter = qMax(record.quarter, quarter);
        for (qint64 k = qMax(record.quarter - Record::kSlots + 1, qint64(0)); k <= record.quarter; ++k)
            record.byQuarter[size_t(k % Record::kSlots)] += record.SpreadTo(k, arrived, now);
        record.recent = record.RecentAt(now) + double(arrived);
        record.recentAt = qMax(now, record.recentAt);
        record.lastArrival = qMax(now, record.lastArrival);
    }
}

void FrameBudget::CloseRecord(Record& record)
{
    Change(record, 0);
    record.closed = true;
    record.underWay = false;
    const std::function<void()> close = std::move(record.close);
    record.close = nullptr;
    if (close)
        close();
}

bool FrameBudget::MakeRoom(qint64 growth, const Record* keep)
{
    if (m_total + growth <= m_totalLimit)
        return true;
    // The frames that may make room, each with its place in the order the
    // header gives: not moving, then the others by what keeping them costs.
    enum Group { kStill, kMoving };
    struct Candidate {
        Record* record;
        Group group;
        double cost;
    };
    const qint64 now = Now();
    std::vector<Candidate> candidates;
    for (Record* record : m_records) {
        if (record == keep || record->closed || !record->close || record->bytes <= 0)
            continue;
        const bool young = record->underWay && now - record->frameStart < kYoungMs;
        // Where the frame stands, with `pending` bytes more that came by now.
        auto judge = [&](qint64 pending) -> Candidate {
            const double toFinish = record->SecondsToFinishAt(now, pending);
            // It stopped when no byte came for kQuietMs, or for longer than
            // what it lacks takes at its pace, and kLateMs more.
            const qint64 quiet = pending > 0 ? 0 : now - record->lastProgress;
            const bool stopped = quiet >= kQuietMs || double(quiet) > toFinish * 1000.0 + double(kLateMs);
            // What keeping it until it is whole costs: what it holds, for as
            // long.
            if (!stopped && (young || record->PaceAt(now, pending) >= kMovingBytesPerSecond))
                return {record, kMoving, double(record->bytes) * toFinish};
            return {record, kStill, 0};
        };
        Candidate candidate = judge(0);
        // Only a frame that would go among the first learns what waits to be
        // read for it: those bytes came by now, and count as come.
        if (record->underWay && (candidate.group == kStill || std::isinf(candidate.cost))) {
            if (const qint64 pending = record->Pending())
                candidate = judge(pending);
        }
        candidates.push_back(candidate);
    }
    // Whether a goes before b. Among frames that are not moving, or cost as
    // much: the address that holds the most (which changes as its
    // connections go), then the frame whose last byte came the longest ago,
    // then the larger.
    auto before = [this](const Candidate& a, const Candidate& b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (a.cost != b.cost)
            return a.cost > b.cost;
        const qint64 fromA = m_byAddress.value(a.record->address);
        const qint64 fromB = m_byAddress.value(b.record->address);
        if (fromA != fromB)
            return fromA > fromB;
        if (a.record->lastProgress != b.record->lastProgress)
            return a.record->lastProgress < b.record->lastProgress;
        return a.record->bytes > b.record->bytes;
    };
    while (m_total + growth > m_totalLimit) {
        if (candidates.empty())
            return false;
        auto victim = candidates.begin();
        for (auto it = candidates.begin() + 1; it != candidates.end(); ++it) {
            if (before(*it, *victim))
                victim = it;
        }
        Record* record = victim->record;
        *victim = candidates.back();
        candidates.pop_back();
        CloseRecord(*record);
    }
    return true;
}

int FrameBudget::CloseStalled()
{
    const qint64 now = Now();
    std::vector<Record*> stalled;
    for (Record* record : m_records) {
        if (record->underWay && !record->closed && record->close && now - record->lastProgress >= kStallMs &&
            record->Pending() == 0)
            stalled.push_back(record);
    }
    for (Record* record : stalled)
        CloseRecord(*record);
    return int(stalled.size());
}

FrameBudget::Holding::Holding(Holding&& other) noexcept : m_record(std::exchange(other.m_record, nullptr)) {}

FrameBudget::Holding& FrameBudget::Holding::operator=(Holding&& other) noexcept
{
    if (this != &other) {
        Release();
        m_record = std::exchange(other.m_record, nullptr);
    }
    return *this;
}

FrameBudget::Holding::~Holding()
{
    Release();
}

void FrameBudget::Holding::Release()
{
    if (!m_record)
        return;
    if (FrameBudget* budget = m_record->budget) {
        budget->Change(*m_record, 0);
        budget->m_records.erase(m_record);
    }
    delete m_record;
    m_record = nullptr;
}

qint64 FrameBudget::Holding::Bytes() const
{
    return m_record ? m_record->bytes : 0;
}

bool FrameBudget::Holding::Closed() const
{
    return m_record && m_record->closed;
}

void FrameBudget::Holding::Progress(qint64 arrived)
{
    if (!m_record || !m_record->budget || m_record->closed)
        return;
    m_record->budget->Moved(*m_record, arrived);
}

void FrameBudget::Holding::Expect(qint64 frameBytes)
{
    if (!m_record || !m_record->budget || m_record->closed)
        return;
    m_record->budget->Moved(*m_record, 0);
    m_record->length = qMax<qint64>(frameBytes, 0);
}

bool FrameBudget::Holding::Resize(qint64 bytes)
{
    bytes = qMax<qint64>(bytes, 0);
    if (!m_record || !m_record->budget)
        return bytes == 0;
    Record& record = *m_record;
    FrameBudget& budget = *record.budget;
    if (record.closed)
        return bytes == 0;
    const qint64 growth = bytes - record.bytes;
    if (growth > 0) {
        if (budget.m_byAddress.value(record.address) + growth > budget.m_perAddressBytes)
            return false;
        if (!budget.MakeRoom(growth, &record))
            return false;
        budget.Moved(record, record.kind == Kind::Arrived ? growth : 0);
    }
    budget.Change(record, bytes);
    if (bytes == 0)
        record.underWay = false;
    return true;
}
