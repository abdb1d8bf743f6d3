#include "classic/core/peeradmission.h"

#include "classic/platform/net.h"

#include <algorithm>
#include <cerrno>

PeerAdmission::Limits PeerAdmission::LimitsFor(uint64_t descriptorLimit)
{
    const uint64_t limit = descriptorLimit == 0 ? kAssumedDescriptorLimit : descriptorLimit;
    uint64_t reserve = std::min(std::max(limit / 4, kMinReserve), kMaxReserve);
    // A limit too small for the least reserve is shared half and half.
    if (limit < 2 * kMinReserve)
        reserve = limit / 2;
    const uint64_t share = limit - reserve;
    const uint64_t connects = std::min<uint64_t>(share / 2, kMaxConnects);
    const uint64_t closing = std::min<uint64_t>(std::max<uint64_t>(share / 16, 1), kMaxClosing);
    Limits limits;
    limits.connects = static_cast<uint32_t>(connects);
    limits.relayed = static_cast<uint32_t>(connects / 2);
    limits.closing = static_cast<uint32_t>(closing);
    // One more: the newcomer an accept has taken before it is admitted or
    // refused.
    const uint64_t others = connects + closing + 1;
    limits.admitted = static_cast<uint32_t>(std::min<uint64_t>(share - std::min(share, others), kMaxAdmitted));
    limits.acceptRestMs = kAcceptRestMs;
    return limits;
}

PeerAdmission::PeerAdmission(Limits limits) : m_limits(limits) {}

PeerAdmission::~PeerAdmission()
{
    MutexLock lock(SocketHandle::GetLock());
    for (auto &entry : m_entries)
        entry.first->m_admission = nullptr;
}

bool PeerAdmission::Admit(SocketHandle *handle)
{
    MutexLock lock(SocketHandle::GetLock());
    if (!handle || handle->m_admission || !handle->m_owned)
        return false;
    if (m_entries.size() - m_closing >= m_limits.admitted) {
        std::map<uint64_t, SocketHandle *> &idle = m_unidentified.empty() ? m_silent : m_unidentified;
        if (idle.empty() || m_closing >= m_limits.closing) {
            ++m_refused;
            return false;
        }
        SocketHandle *oldest = idle.begin()->second;
        CloseForRoom(oldest, m_entries.at(oldest));
    }
    const uint64_t order = m_nextOrder++;
    m_entries.emplace(handle, Entry{order, State::Unidentified});
    m_unidentified.emplace(order, handle);
    handle->m_admission = this;
    return true;
}

uint32_t PeerAdmission::OnAcceptFailed(int error)
{
    {
        MutexLock lock(SocketHandle::GetLock());
        ++m_acceptFailures;
    }
    switch (error) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
        // The connection went before it was taken: the next one may be
        // taken at once.
        return 0;
    default:
        // No descriptor, no memory, or a failure of the listening socket
        // itself: trying again at once would fail the same way, and spin.
        return m_limits.acceptRestMs;
    }
}

void PeerAdmission::NoteIdentified(SocketHandle *handle)
{
    if (!handle)
        return;
    MutexLock lock(SocketHandle::GetLock());
    if (handle->m_admission)
        handle->m_admission->Identified(handle);
}

void PeerAdmission::NoteMessage(SocketHandle *handle)
{
    if (!handle)
        return;
    MutexLock lock(SocketHandle::GetLock());
    if (handle->m_admission)
        handle->m_admission->Messaged(handle);
}

PeerAdmission::Counts PeerAdmission::GetCounts() const
{
    MutexLock lock(SocketHandle::GetLock());
    Counts counts;
    counts.admitted = static_cast<uint32_t>(m_entries.size());
    counts.unidentified = static_cast<uint32_t>(m_unidentified.size());
    counts.silent = static_cast<uint32_t>(m_silent.size());
    counts.closing = m_closing;
    counts.closedForRoom = m_closedForRoom;
    counts.refused = m_refused;
    counts.acceptFailures = m_acceptFailures;
    return counts;
}

void PeerAdmission::Identified(SocketHandle *handle)
{
    const auto found = m_entries.find(handle);
    if (found == m_entries.end() || found->second.state != State::Unidentified)
        return;
    m_unidentified.erase(found->second.order);
    found->second.state = State::Silent;
    m_silent.emplace(found->second.order, handle);
}

void PeerAdmission::Messaged(SocketHandle *handle)
{
    const auto found = m_entries.find(handle);
    if (found == m_entries.end())
        return;
    Entry &entry = found->second;
    if (entry.state != State::Unidentified && entry.state != State::Silent)
        return;
    Leave(entry);
    entry.state = State::Active;
}

void PeerAdmission::CloseForRoom(SocketHandle *handle, Entry &entry)
{
    Leave(entry);
    entry.state = State::Closing;
    ++m_closing;
    ++m_closedForRoom;
    // A shutdown, not a close: the owner may still be using the number,
    // and learns of the end as from a peer that left. Its descriptor is
    // free once the owner has let go, and counted until then.
    if (handle->m_owned)
        plat::net::Shutdown(handle->m_sock, plat::net::SD_BOTH);
}

void PeerAdmission::Leave(const Entry &entry)
{
    if (entry.state == State::Unidentified)
        m_unidentified.erase(entry.order);
    else if (entry.state == State::Silent)
        m_silent.erase(entry.order);
    else if (entry.state == State::Closing)
        --m_closing;
}

void PeerAdmission::OnReleased(SocketHandle *handle)
{
    handle->m_admission = nullptr;
    const auto found = m_entries.find(handle);
    if (found == m_entries.end())
        return;
    Leave(found->second);
    m_entries.erase(found);
}
