#include "classic/core/framebudget.h"

#include "classic/platform/tick.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// What the frame's recent bytes come to at now.
double RecentBytes(double recent, uint32_t recentAt, uint32_t now)
{
    const uint32_t age = now - recentAt;
    return age == 0 ? recent : recent * std::exp(-static_cast<double>(age) / FrameBudget::kPaceMs);
}

// The pace, in bytes per second, of a frame whose recent bytes come to that
// at an age of ageMs: those bytes over the time they had to gather. Those of
// a frame that came at a steady rate since it began come to the rate times
// kPaceMs * (1 - e^(-age / kPaceMs)): about the age while it is short,
// kPaceMs once it is long.
double PaceOf(double recent, double ageMs)
{
    const double gathering =
        -static_cast<double>(FrameBudget::kPaceMs) * std::expm1(-std::max(ageMs, 1.0) / FrameBudget::kPaceMs);
    return recent * 1000.0 / gathering;
}

// Bytes that came by now, at some time since the frame's last ones, spread
// evenly over the quarters from the last ones' to now's: what quarter k
// gets of them (the last quarter also gets what does not divide evenly).
template <typename Holder>
uint64_t SpreadTo(const Holder &holder, uint32_t k, uint64_t bytes, uint32_t now)
{
    const uint32_t from = (holder.lastArrival - holder.frameStart) / Holder::kSlotMs;
    const uint32_t to = (now - holder.frameStart) / Holder::kSlotMs;
    if (bytes == 0 || k < from || k > to)
        return 0;
    const uint64_t quarters = to - from + 1;
    return bytes / quarters + (k == to ? bytes % quarters : 0);
}

// The pace a frame has kept over its last kPaceMs (or since it began): the
// bytes of those of its quarter seconds that are over, leaving out the
// quarter that had the most, over the time of the others; with `pending`
// bytes more that came by now. A burst fills a quarter or two and says
// nothing of the pace kept after it; a frame that stopped has kept none.
template <typename Holder>
double KeptPace(const Holder &holder, uint32_t now, uint64_t pending)
{
    const uint32_t current = (now - holder.frameStart) / Holder::kSlotMs;
    const uint32_t first = current > Holder::kSlots ? current - Holder::kSlots : 0;
    if (current - first < 2)
        return 0;
    uint64_t sum = 0;
    uint64_t most = 0;
    for (uint32_t k = first; k < current; ++k) {
        const uint64_t inQuarter =
            (k <= holder.quarter && k + Holder::kSlots > holder.quarter ? holder.byQuarter[k % Holder::kSlots] : 0) +
            SpreadTo(holder, k, pending, now);
        sum += inQuarter;
        most = std::max(most, inQuarter);
    }
    return static_cast<double>(sum - most) * 1000.0 / (static_cast<double>(current - first - 1) * Holder::kSlotMs);
}

} // namespace

// The seconds the frame's bytes still to come take at the pace it has kept
// (for ever: none kept). A frame begun less than kYoungMs ago has not kept a
// pace long enough to tell: its bytes lately spread over all of kPaceMs, as
// if none came before it began, or kMovingBytesPerSecond when more, stand
// for it; a burst then reads as much slower than it came.
double FrameBudget::SecondsToFinish(const Holder &holder, uint32_t now, uint64_t pending)
{
    const uint64_t came = holder.came + pending;
    const double toCome = holder.lengthTold ? static_cast<double>(holder.length - std::min(came, holder.length))
                                            : static_cast<double>(holder.bytes);
    if (toCome <= 0)
        return 0;
    const double recent = RecentBytes(holder.recent, holder.recentAt, now) + static_cast<double>(pending);
    const double kept = now - holder.frameStart < kYoungMs
                            ? std::max(recent * 1000.0 / kPaceMs, static_cast<double>(kMovingBytesPerSecond))
                            : KeptPace(holder, now, pending);
    return kept > 0 ? toCome / kept : std::numeric_limits<double>::infinity();
}

uint64_t FrameBudget::Pending(const Holder &holder)
{
    return holder.underWay && holder.waiting ? holder.waiting() : 0;
}

FrameBudget::FrameBudget(uint64_t perAddressBytes, uint64_t totalBytes)
    : m_perAddress(perAddressBytes), m_total(totalBytes)
{}

void FrameBudget::SetClock(std::function<uint32_t()> clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

uint32_t FrameBudget::Now() const
{
    return m_clock ? m_clock() : plat::TickCount();
}

FrameBudget::HolderId FrameBudget::Join(uint32_t address, std::function<void()> close, Waiting waiting)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const HolderId id = m_nextId++;
    Holder &holder = m_holders[id];
    holder.address = address;
    holder.lastProgress = Now();
    holder.close = std::move(close);
    holder.waiting = std::move(waiting);
    return id;
}

void FrameBudget::Leave(HolderId id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_holders.find(id);
    if (found == m_holders.end())
        return;
    Change(found->second, 0);
    m_holders.erase(found);
}

void FrameBudget::Change(Holder &holder, uint64_t bytes)
{
    if (bytes == holder.bytes)
        return;
    uint64_t &byAddress = m_claimed[holder.address];
    byAddress = byAddress - holder.bytes + bytes;
    m_totalClaimed = m_totalClaimed - holder.bytes + bytes;
    holder.bytes = bytes;
    // An address with nothing under way takes no room in the table.
    if (byAddress == 0)
        m_claimed.erase(holder.address);
}

void FrameBudget::Moved(Holder &holder, uint32_t now, uint64_t arrived)
{
    if (!holder.underWay) {
        holder.underWay = true;
        holder.frameStart = now;
        holder.lastArrival = now;
        holder.recent = 0;
        holder.lengthTold = false;
        holder.came = 0;
        holder.byQuarter.fill(0);
        holder.quarter = 0;
    }
    holder.lastProgress = now;
    if (arrived > 0) {
        holder.came += arrived;
        const uint32_t quarter = (now - holder.frameStart) / Holder::kSlotMs;
        if (quarter > holder.quarter) {
            for (uint32_t k = holder.quarter + 1; k <= std::min(quarter, holder.quarter + Holder::kSlots); ++k)
                holder.byQuarter[k % Holder::kSlots] = 0;
            holder.quarter = quarter;
        }
        const uint32_t oldest = holder.quarter >= Holder::kSlots ? holder.quarter - Holder::kSlots + 1 : 0;
        for (uint32_t k = oldest; k <= holder.quarter; ++k)
            holder.byQuarter[k % Holder::kSlots] += SpreadTo(holder, k, arrived, now);
        holder.recent = RecentBytes(holder.recent, holder.recentAt, now) + static_cast<double>(arrived);
        holder.recentAt = now;
        holder.lastArrival = now;
    }
}

bool FrameBudget::MakeRoom(uint64_t growth, const Holder &keep, uint32_t now,
                           std::vector<std::function<void()>> &closes)
{
    if (growth <= m_total - m_totalClaimed)
        return true;
    // The holders that may make room, each with its place in the order the
    // header gives: not moving, then the others by what keeping them costs.
    enum Group { kStill, kMoving };
    struct Candidate {
        Holder *holder;
        Group group;
        double cost;
    };
    std::vector<Candidate> candidates;
    for (auto &entry : m_holders) {
        Holder &other = entry.second;
        if (&other == &keep || other.closed || !other.close || other.bytes == 0)
            continue;
        const double age = other.underWay ? static_cast<double>(now - other.frameStart) : 100.0 * kPaceMs;
        const bool young = other.underWay && now - other.frameStart < kYoungMs;
        // Where the frame stands, with `pending` bytes more that came by now.
        auto judge = [&](uint64_t pending) -> Candidate {
            const double recent = RecentBytes(other.recent, other.recentAt, now) + static_cast<double>(pending);
            const double toFinish = SecondsToFinish(other, now, pending);
            // It stopped when no byte came for kQuietMs, or for longer than
            // what it lacks takes at its pace, and kLateMs more.
            const uint32_t quiet = pending > 0 ? 0 : now - other.lastProgress;
            const bool stopped = quiet >= kQuietMs || quiet > toFinish * 1000.0 + kLateMs;
            // What keeping it until it is whole costs: what it holds, for as
            // long.
            if (!stopped && (young || PaceOf(recent, age) >= kMovingBytesPerSecond))
                return {&other, kMoving, static_cast<double>(other.bytes) * toFinish};
            return {&other, kStill, 0};
        };
        Candidate candidate = judge(0);
        // Only a frame that would go among the first learns what waits to be
        // read for it: those bytes came by now, and count as come.
        if (candidate.group == kStill || std::isinf(candidate.cost)) {
            if (const uint64_t pending = Pending(other))
                candidate = judge(pending);
        }
        candidates.push_back(candidate);
    }
    // Whether a goes before b. Among frames that are not moving, or cost as
    // much: the address that holds the most (which changes as its holders
    // go), then the holder whose frame moved last the longest ago, then the
    // larger.
    auto before = [this, now](const Candidate &a, const Candidate &b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (a.cost != b.cost)
            return a.cost > b.cost;
        const uint64_t fromA = ClaimedLocked(a.holder->address);
        const uint64_t fromB = ClaimedLocked(b.holder->address);
        if (fromA != fromB)
            return fromA > fromB;
        const uint32_t idleA = now - a.holder->lastProgress;
        const uint32_t idleB = now - b.holder->lastProgress;
        if (idleA != idleB)
            return idleA > idleB;
        return a.holder->bytes > b.holder->bytes;
    };
    while (growth > m_total - m_totalClaimed) {
        if (candidates.empty())
            return false;
        auto victim = candidates.begin();
        for (auto it = candidates.begin() + 1; it != candidates.end(); ++it) {
            if (before(*it, *victim))
                victim = it;
        }
        Holder *holder = victim->holder;
        *victim = candidates.back();
        candidates.pop_back();
        closes.push_back(CloseLocked(*holder));
    }
    return true;
}

std::function<void()> FrameBudget::CloseLocked(Holder &holder)
{
    Change(holder, 0);
    holder.closed = true;
    holder.underWay = false;
    std::function<void()> close = std::move(holder.close);
    holder.close = nullptr;
    return close;
}

bool FrameBudget::Hold(HolderId id, uint64_t bytes)
{
    std::vector<std::function<void()>> closes;
    bool granted = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_holders.find(id);
        if (found == m_holders.end())
            return bytes == 0;
        Holder &holder = found->second;
        if (holder.closed)
            return bytes == 0;
        granted = true;
        if (bytes > holder.bytes) {
            const uint64_t growth = bytes - holder.bytes;
            if (growth > m_perAddress - ClaimedLocked(holder.address)) {
                granted = false;
            } else {
                const uint32_t now = Now();
                granted = MakeRoom(growth, holder, now, closes);
                if (granted)
                    Moved(holder, now, 0);
            }
        }
        if (granted) {
            Change(holder, bytes);
            if (bytes == 0)
                holder.underWay = false;
        }
    }
    for (const std::function<void()> &close : closes) {
        if (close)
            close();
    }
    return granted;
}

void FrameBudget::Progress(HolderId id, uint64_t arrived)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_holders.find(id);
    if (found == m_holders.end() || found->second.closed)
        return;
    Moved(found->second, Now(), arrived);
}

void FrameBudget::Expect(HolderId id, uint64_t frameBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_holders.find(id);
    if (found == m_holders.end() || found->second.closed)
        return;
    Holder &holder = found->second;
    Moved(holder, Now(), 0);
    holder.length = frameBytes;
    holder.lengthTold = true;
}

size_t FrameBudget::CloseStalled()
{
    std::vector<std::function<void()>> closes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint32_t now = Now();
        for (auto &entry : m_holders) {
            Holder &holder = entry.second;
            if (holder.underWay && !holder.closed && holder.close && now - holder.lastProgress >= kStallMs &&
                Pending(holder) == 0)
                closes.push_back(CloseLocked(holder));
        }
    }
    for (const std::function<void()> &close : closes)
        close();
    return closes.size();
}

uint64_t FrameBudget::GetHeld(HolderId id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_holders.find(id);
    return found == m_holders.end() ? 0 : found->second.bytes;
}

bool FrameBudget::IsClosed(HolderId id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_holders.find(id);
    return found != m_holders.end() && found->second.closed;
}

uint64_t FrameBudget::GetClaimed(uint32_t address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ClaimedLocked(address);
}

uint64_t FrameBudget::ClaimedLocked(uint32_t address) const
{
    const auto found = m_claimed.find(address);
    return found == m_claimed.end() ? 0 : found->second;
}

uint64_t FrameBudget::GetTotalClaimed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_totalClaimed;
}

size_t FrameBudget::GetHolderCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_holders.size();
}
