// What a program has read of the connections a test or benchmark sends it,
// seen from the wire, and whether it read one peer's bytes in their turn
// beside the others'. No Qt: the benchmarks' threads use it too.
//
//   - WireReads: of the bytes a socket of ours handed to the system, those
//     it has not sent yet have not reached the program (on loopback what is
//     sent is there at once; what is not acknowledged yet may well be), and
//     those in the program's receive queue it has not read. /proc/net/tcp
//     and tcp6 list both ends of a loopback connection, the program's with
//     its receive queue.
//   - StarvationMeter: from looks at the wire, one after the other, the most
//     the program read of the others' while a byte of hers waited for it. A
//     program that reads each connection in its turn reads a little of each
//     of the others before it comes back to her, however slow the machine;
//     one that empties a sender's buffer whole at each turn reads megabytes
//     of each.
#pragma once

#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace wiretest {

class WireReads {
public:
    // Reads every connection's receive queue now.
    void Refresh()
    {
        m_queues.clear();
        for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            std::ifstream file(table);
            std::string line;
            // The header, then: slot, local, remote, state, queues, ...
            std::getline(file, line);
            while (std::getline(file, line)) {
                std::istringstream fields(line);
                std::string slot, local, remote, state, queues;
                // Only an end that is still connected reads what comes.
                if (!(fields >> slot >> local >> remote >> state >> queues) || state != "01")
                    continue;
                const size_t colon = queues.find(':');
                if (colon == std::string::npos)
                    continue;
                m_queues[Endpoint(local) + ' ' + Endpoint(remote)] =
                    int64_t(std::stoll(queues.substr(colon + 1), nullptr, 16));
            }
        }
    }

    // Of the `sent` bytes our socket handed to the system, those that reached
    // the program and those it has read, as Refresh found them; false when
    // its end is gone or closing.
    bool Of(int fd, int64_t sent, int64_t* arrived, int64_t* read) const
    {
        sockaddr_in ours{};
        sockaddr_in theirs{};
        socklen_t length = sizeof ours;
        if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &length) != 0)
            return false;
        length = sizeof theirs;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &length) != 0)
            return false;
        const auto queue = m_queues.find(Endpoint(theirs) + ' ' + Endpoint(ours));
        int unsent = 0;
        if (queue == m_queues.end() || ::ioctl(fd, SIOCOUTQNSD, &unsent) != 0)
            return false;
        *arrived = sent - unsent;
        *read = *arrived - queue->second;
        return true;
    }

private:
    // An IPv4 end as the tables write it ("0100007F:1F90"); an IPv4 address
    // mapped into IPv6 is written so as well.
    static std::string Endpoint(const std::string& written)
    {
        static const std::string kMapped = "0000000000000000FFFF0000";
        return written.compare(0, kMapped.size(), kMapped) == 0 ? written.substr(kMapped.size()) : written;
    }
    static std::string Endpoint(const sockaddr_in& address)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08X:%04X", unsigned(address.sin_addr.s_addr),
                      unsigned(ntohs(address.sin_port)));
        return text;
    }

    std::unordered_map<std::string, int64_t> m_queues;
};

class StarvationMeter {
public:
    // What a program that reads each connection in its turn reads at most
    // of each of the others while a byte of hers waits: a few turns of some
    // tens of KiB.
    static constexpr int64_t kTurnBytes = 256 * 1024;

    // A look: of hers, what reached the program and what it read by now; of
    // the others', what it read by now.
    void Add(int64_t arrived, int64_t read, int64_t theirs)
    {
        if (m_seen.empty())
            m_readAtFirst = read;
        m_hers = read - m_readAtFirst;
        m_seen.push_back({arrived, theirs});
        // Her first byte not read yet, if it came: since the look that
        // first saw it come, the program read that much of theirs.
        if (arrived <= read)
            return;
        while (m_waiting < m_seen.size() && m_seen[m_waiting].arrived <= read)
            ++m_waiting;
        m_most = std::max(m_most, theirs - m_seen[m_waiting].theirs);
    }

    // The most the program read of the others' while a byte of hers waited.
    int64_t MostReadPastHer() const { return m_most; }
    // What it read of hers and of the others' from the first look to the
    // last.
    int64_t HersRead() const { return m_hers; }
    int64_t TheirsRead() const { return m_seen.empty() ? 0 : m_seen.back().theirs - m_seen.front().theirs; }

private:
    struct Seen {
        int64_t arrived; // of hers, by then
        int64_t theirs;  // read of the others', by then
    };

    std::vector<Seen> m_seen;
    size_t m_waiting = 0;
    int64_t m_readAtFirst = 0;
    int64_t m_hers = 0;
    int64_t m_most = 0;
};

} // namespace wiretest
