#include "classic/core/framebudget.h"

#include "classic/platform/tick.h"

#include <utility>
#include <vector>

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

FrameBudget::HolderId FrameBudget::Join(uint32_t address, std::function<void()> close)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const HolderId id = m_nextId++;
    Holder &holder = m_holders[id];
    holder.address = address;
    holder.lastProgress = Now();
    holder.close = std::move(close);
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
            const auto byAddress = m_claimed.find(holder.address);
            const uint64_t fromAddress = byAddress == m_claimed.end() ? 0 : byAddress->second;
            if (growth > m_perAddress - fromAddress) {
                granted = false;
            } else {
                // The address that holds the most, then its holder whose
                // frame moved last the longest ago, then the larger.
                const uint32_t now = Now();
                while (growth > m_total - m_totalClaimed) {
                    Holder *victim = nullptr;
                    uint64_t victimAddressBytes = 0;
                    uint32_t victimIdle = 0;
                    for (auto &entry : m_holders) {
                        Holder &other = entry.second;
                        if (&other == &holder || other.closed || !other.close || other.bytes == 0)
                            continue;
                        const uint64_t addressBytes = m_claimed[other.address];
                        const uint32_t idle = now - other.lastProgress;
                        if (!victim || addressBytes > victimAddressBytes ||
                            (addressBytes == victimAddressBytes &&
                             (idle > victimIdle || (idle == victimIdle && other.bytes > victim->bytes)))) {
                            victim = &other;
                            victimAddressBytes = addressBytes;
                            victimIdle = idle;
                        }
                    }
                    if (!victim) {
                        granted = false;
                        break;
                    }
                    closes.push_back(CloseLocked(*victim));
                }
                if (granted) {
                    holder.underWay = true;
                    holder.lastProgress = now;
                }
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

void FrameBudget::Progress(HolderId id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_holders.find(id);
    if (found == m_holders.end() || found->second.closed)
        return;
    found->second.underWay = true;
    found->second.lastProgress = Now();
}

size_t FrameBudget::CloseStalled()
{
    std::vector<std::function<void()>> closes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint32_t now = Now();
        for (auto &entry : m_holders) {
            Holder &holder = entry.second;
            if (holder.underWay && !holder.closed && holder.close && now - holder.lastProgress >= kStallMs)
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
