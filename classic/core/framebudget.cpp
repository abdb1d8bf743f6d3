#include "classic/core/framebudget.h"

FrameBudget::FrameBudget(uint64_t perAddressBytes, uint64_t totalBytes)
    : m_perAddress(perAddressBytes), m_total(totalBytes)
{}

bool FrameBudget::Claim(uint32_t address, uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_claimed.find(address);
    const uint64_t byAddress = found == m_claimed.end() ? 0 : found->second;
    if (bytes > m_perAddress - byAddress || bytes > m_total - m_totalClaimed)
        return false;
    if (bytes == 0)
        return true;
    m_claimed[address] = byAddress + bytes;
    m_totalClaimed += bytes;
    return true;
}

void FrameBudget::Release(uint32_t address, uint64_t bytes)
{
    if (bytes == 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_claimed.find(address);
    if (found == m_claimed.end())
        return;
    const uint64_t released = bytes < found->second ? bytes : found->second;
    found->second -= released;
    m_totalClaimed -= released;
    // An address with nothing under way takes no room in the table.
    if (found->second == 0)
        m_claimed.erase(found);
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
