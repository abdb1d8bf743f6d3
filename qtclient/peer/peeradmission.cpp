/*
 * Sizes the admission table from the open-file limit, then keeps the table. Admit adds a
 * connection and, when the table is at the cap, pushes out the oldest idle entry. Useful takes an
 * entry out of the idle order, and Release and ForgetGone drop entries. m_idle is keyed by a
 * rising order number and is kept in step with the entries whose idle flag is set.
 */
#include "qtclient/peer/peeradmission.h"

#include <limits>
#include <sys/resource.h>

PeerAdmission::Limits PeerAdmission::LimitsFor(qint64 openFiles)
{
    Limits limits;
    limits.openFiles = qMax<qint64>(openFiles, 0);
    // For example, 1024 descriptors give a quarter of 256, so the reserve is 256 and the cap
    // min(4096, 768) = 768. With 200 descriptors, max(128, 50) = 128 is held to half, giving a
    // reserve of 100 and a cap of 100.
    const qint64 reserve = qMin(qMax<qint64>(kMinReserve, limits.openFiles / 4), limits.openFiles / 2);
    limits.reserve = int(qMin<qint64>(reserve, std::numeric_limits<int>::max()));
    limits.cap = int(qMin<qint64>(kMaxAdmitted, limits.openFiles - reserve));
    return limits;
}

qint64 PeerAdmission::RaiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return kMinReserve;
    const rlim_t wanted =
        limit.rlim_max == RLIM_INFINITY ? rlim_t(kWantedOpenFiles) : qMin(limit.rlim_max, rlim_t(kWantedOpenFiles));
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
        return limit.rlim_cur == RLIM_INFINITY ? kWantedOpenFiles : qint64(limit.rlim_cur);
    rlimit raised = limit;
    raised.rlim_cur = wanted;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
        return qint64(wanted);
    return qint64(limit.rlim_cur);
}

PeerAdmission::PeerAdmission(Limits limits) : m_limits(limits) {}

PeerAdmission::Decision PeerAdmission::Admit(QObject* connection)
{
    Decision decision;
    // An entry under the same address is a connection gone since.
    Release(connection);
    // Gone connections are swept only once the table is full, which is why Count may include them
    // until then.
    if (Count() >= m_limits.cap)
        ForgetGone();
    if (Count() >= m_limits.cap) {
        // With no idle entry, every held connection has been useful, so the decision stays not
        // admitted and pushedOut stays null.
        if (m_idle.empty())
            return decision;
        const auto oldest = m_idle.begin();
        const auto entry = m_entries.find(oldest->second);
        decision.pushedOut = entry->second.connection.data();
        m_entries.erase(entry);
        m_idle.erase(oldest);
    }
    Entry entry;
    entry.connection = connection;
    // The order number only rises, so the first key in m_idle is the oldest idle entry.
    entry.order = m_nextOrder++;
    m_idle.emplace(entry.order, connection);
    m_entries.emplace(connection, entry);
    decision.admitted = true;
    return decision;
}

void PeerAdmission::Useful(const QObject* connection)
{
    const auto it = m_entries.find(connection);
    if (it == m_entries.end() || !it->second.idle)
        return;
    it->second.idle = false;
    m_idle.erase(it->second.order);
}

void PeerAdmission::Release(const QObject* connection)
{
    const auto it = m_entries.find(connection);
    if (it == m_entries.end())
        return;
    if (it->second.idle)
        m_idle.erase(it->second.order);
    m_entries.erase(it);
}

void PeerAdmission::ForgetGone()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.connection) {
            ++it;
            continue;
        }
        if (it->second.idle)
            m_idle.erase(it->second.order);
        it = m_entries.erase(it);
    }
}
