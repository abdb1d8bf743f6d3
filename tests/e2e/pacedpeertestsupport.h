// Load on a client's frame budget as the network brings it, for the tests
// that hold memory in a client from many addresses and then see whether
// honest peers still get through:
//   - PartialFrameHolders: connections from many loopback addresses (one
//     each, or a few shared), each having said who it is and sent part of a
//     frame, then next to nothing, or the rest at a slow pace;
//   - BurstingHolders: connections from a dozen loopback addresses, each
//     sending part of a frame at once and the rest at a slow pace, and
//     connecting again soon after the program closes them;
//   - PacedAnswerer: a user logged in at the local server from a loopback
//     address of its own, listening there, who answers the first request
//     of a kind with a large reply sent at a steady pace, as a peer on a
//     slower line does;
//   - the replies: a shared-file list and a user-info answer of about a
//     given size;
//   - StarvationWatch: whether the program read the paced answer in its
//     turn beside the holders, seen from the wire.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#pragma once

#include "tests/e2e/wiretestsupport.h"
#include "tests/support/wirereads.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace e2e {

// The loopback address (host order) of the i-th of many connections, one
// address each: 127.10.x.y, apart from 127.0.0.0/16 where the programs and
// the other tests' peers are.
inline quint32 ManyLoopbackAddress(int i)
{
    return 0x7F0A0000u | (quint32(i / 250) << 8) | quint32(1 + i % 250);
}

// Runs the test's event loop (reading the programs' output, serving the
// paced answers) until the condition holds; false after the deadline.
inline bool PumpUntil(const std::function<bool()>& condition, int deadlineMs)
{
    testsupport::WaitStarts();
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > deadlineMs)
            return testsupport::WaitRanOut("a condition awaited (PumpUntil)", deadlineMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ::poll(nullptr, 0, 2);
    }
    return true;
}

using wiretest::WireReads;

// Whether a program reads a paced peer's bytes in their turn beside
// connections that would keep it busy (wiretest::StarvationMeter), looking
// at the wire every 100 ms while it lives.
class StarvationWatch {
public:
    // peer: what of her answer reached the program and what it read (false:
    // not known now); others: what it has read of theirs so far.
    using Peer = std::function<bool(const WireReads&, int64_t* arrived, int64_t* read)>;
    using Others = std::function<qint64(const WireReads&)>;

    static constexpr qint64 kTurnBytes = wiretest::StarvationMeter::kTurnBytes;

    StarvationWatch(Peer peer, Others others) : m_peer(std::move(peer)), m_others(std::move(others))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start(kEveryMs);
        Look();
    }

    // The most the program read of the others' while a byte of hers waited.
    qint64 MostReadPastHer() const { return m_meter.MostReadPastHer(); }
    // What it read of hers and of the others' while it was watched.
    qint64 HersRead() const { return m_meter.HersRead(); }
    qint64 TheirsRead() const { return m_meter.TheirsRead(); }

private:
    static constexpr int kEveryMs = 100;

    void Look()
    {
        m_wire.Refresh();
        int64_t arrived = 0;
        int64_t read = 0;
        if (m_peer(m_wire, &arrived, &read))
            m_meter.Add(arrived, read, m_others(m_wire));
    }

    Peer m_peer;
    Others m_others;
    WireReads m_wire;
    wiretest::StarvationMeter m_meter;
    QTimer m_timer;
};

// Where PartialFrameHolders come from and what they send after their part.
struct HolderSending {
    // The holders share this many addresses, ManyLoopbackAddress(0) and on;
    // 0: one each.
    int addresses = 0;
    // Bytes of its frame's body holder i sends at once (null: `sent` of Open
    // for each).
    std::function<int(int)> part;
    // Bytes per second holder i sends after that (null: a byte every ten
    // seconds).
    std::function<int(int)> bytesPerSecond;
    // Bytes per second each sends its part at (0: at once).
    int partBytesPerSecond = 0;
};

// Connections that hold part of a frame each: each sends its greeting, then
// the length of a frame and part of the frame's body, then a byte of it
// every ten seconds: enough to keep the frame from counting as stalled, on a
// machine slow enough for the test to outlast the program's minute, never
// enough to make it move. Or, with a pace, the rest of the frame at that
// pace, as frames on their way on slow lines do; the part too may come at a
// pace. More of them may keep coming, as a flood does.
class PartialFrameHolders {
public:
    ~PartialFrameHolders()
    {
        for (int fd : m_fds)
            ::close(fd);
    }

    // Opens count connections to the port of 127.0.0.1, the i-th from
    // ManyLoopbackAddress(i), and sends on each the greeting greeting(i),
    // the frame length and `sent` bytes of its body; false when that could
    // not be done within the deadline. A connection the program closes on
    // the way counts as done. What each sends afterwards stops one byte
    // short of the frame's end.
    bool Open(quint16 port, int count, const std::function<QByteArray(int)>& greeting, quint32 frameLength, int sent,
              int deadlineMs, const HolderSending& sending = HolderSending())
    {
        m_port = port;
        m_greeting = greeting;
        m_frameLength = frameLength;
        m_sent = sent;
        m_sending = sending;
        m_wanted = count;
        m_clock.start();
        m_trickle = std::make_unique<QTimer>();
        QObject::connect(m_trickle.get(), &QTimer::timeout, [this] { Trickle(); });
        m_trickle->start(sending.bytesPerSecond ? kPacedStepMs : 10000);
        return PumpUntil([this] { return Step() || m_failed; }, deadlineMs) && !m_failed;
    }

    // From now on one more connects every everyMs, up to count more, each
    // as those Open made but sending its part at once.
    void KeepComing(int everyMs, int count)
    {
        m_sending.partBytesPerSecond = 0;
        const int until = m_wanted + count;
        m_coming = std::make_unique<QTimer>();
        m_cameAtMs = m_clock.elapsed();
        QObject::connect(m_coming.get(), &QTimer::timeout, [this, everyMs, until] {
            if (m_wanted < until && m_clock.elapsed() - m_cameAtMs >= everyMs) {
                ++m_wanted;
                m_cameAtMs = m_clock.elapsed();
            }
            Step();
        });
        m_coming->start(10);
    }

    // Whether every connection still open has sent at least that many bytes
    // after its part.
    bool EachSentAfterItsPart(qint64 bytes) const
    {
        for (size_t i = 0; i < m_fds.size(); ++i) {
            if (!m_gone[i] && (!m_done[i] || m_trickled[i] < bytes))
                return false;
        }
        return int(m_fds.size()) == m_wanted;
    }

    // Waits until the program has read all that each connection still open
    // sent, and has then had nothing more of them for idleMs: their frames
    // stand idle, with nothing of them on the way. How much memory the
    // program holds cannot tell this: its storage may run ahead of what it
    // read, and while it still reads the holders their frames move as fast as
    // any answer. False when the deadline ran out first.
    bool WaitUntilReadAndIdle(qint64 idleMs, int deadlineMs)
    {
        WireReads wire;
        QElapsedTimer idle;
        return PumpUntil(
            [&] {
                wire.Refresh();
                bool all = true;
                for (size_t i = 0; i < m_fds.size() && all; ++i) {
                    const int64_t sent = int64_t(m_taken[i]) + m_trickled[i];
                    int64_t arrived = 0;
                    int64_t read = 0;
                    // A connection the program closed holds nothing.
                    all = m_gone[i] || !wire.Of(m_fds[i], sent, &arrived, &read) || read >= sent;
                }
                if (!all)
                    idle.invalidate();
                else if (!idle.isValid())
                    idle.start();
                return idle.isValid() && idle.elapsed() >= idleMs;
            },
            deadlineMs);
    }

    // How many of the connections the program has closed.
    int Closed() const
    {
        int closed = 0;
        for (int fd : m_fds) {
            char byte = 0;
            const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            closed += got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE)) ? 1 : 0;
        }
        return closed;
    }

    // What the program has read of them all so far (of one it closed, what
    // was last seen).
    qint64 ReadByProgram(const WireReads& wire)
    {
        m_read.resize(m_fds.size());
        qint64 total = 0;
        for (size_t i = 0; i < m_fds.size(); ++i) {
            int64_t arrived = 0;
            int64_t read = 0;
            if (!m_gone[i] && wire.Of(m_fds[i], int64_t(m_taken[i]) + m_trickled[i], &arrived, &read))
                m_read[i] = std::max<qint64>(m_read[i], read);
            total += m_read[i];
        }
        return total;
    }

private:
    // How often paced holders send what is due.
    static constexpr int kPacedStepMs = 500;
    // Connections on their way at a time (that have taken nothing yet): a
    // burst of connections beyond the program's listen backlog would have
    // their handshakes dropped and retried seconds later, more seconds each
    // time.
    static constexpr int kOnTheirWay = 16;

    // Opens the connections wanted, a few on their way at a time, and lets
    // each take what it can now of its start and what its part's pace allows
    // (a connection still on its way takes nothing yet); whether all wanted
    // have taken all.
    bool Step()
    {
        int onTheirWay = 0;
        for (size_t i = 0; i < m_fds.size(); ++i)
            onTheirWay += m_taken[i] == 0 && !m_done[i] ? 1 : 0;
        while (int(m_fds.size()) < m_wanted && onTheirWay < kOnTheirWay) {
            const int i = int(m_fds.size());
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                m_failed = true;
                return false;
            }
            sockaddr_in source{};
            source.sin_family = AF_INET;
            source.sin_addr.s_addr = htonl(ManyLoopbackAddress(m_sending.addresses > 0 ? i % m_sending.addresses : i));
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(m_port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
                (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)) {
                ::close(fd);
                m_failed = true;
                return false;
            }
            m_fds.push_back(fd);
            m_starts.push_back(Framed(m_greeting(i)) + U32(m_frameLength));
            const int part = m_sending.part ? m_sending.part(i) : m_sent;
            m_parts.push_back(part);
            if (m_body.size() < part)
                m_body = QByteArray(part, 'h');
            m_taken.push_back(0);
            m_openedAtMs.push_back(m_clock.elapsed());
            m_done.push_back(false);
            m_gone.push_back(false);
            m_doneAtMs.push_back(0);
            m_trickled.push_back(0);
            m_limits.push_back(qint64(m_frameLength) - part - 1);
            m_paces.push_back(m_sending.bytesPerSecond ? m_sending.bytesPerSecond(i) : 0);
            ++onTheirWay;
        }
        bool all = int(m_fds.size()) == m_wanted;
        const qint64 now = m_clock.elapsed();
        for (size_t i = 0; i < m_fds.size(); ++i) {
            const QByteArray& start = m_starts[i];
            const int total = start.size() + m_parts[i];
            // What its part's pace allows by now.
            const int due = m_sending.partBytesPerSecond == 0
                                ? total
                                : int(qMin<qint64>(total, start.size() + (now - m_openedAtMs[i]) *
                                                                             m_sending.partBytesPerSecond / 1000));
            int& taken = m_taken[i];
            while (taken < due) {
                const bool inStart = taken < start.size();
                const char* from = inStart ? start.constData() + taken : m_body.constData() + (taken - start.size());
                const int left = inStart ? start.size() - taken : due - taken;
                const ssize_t n = ::send(m_fds[i], from, size_t(left), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) {
                    taken += int(n);
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN)) {
                    break;
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else {
                    taken = total; // closed by the program
                }
            }
            if (!m_done[i] && taken == total) {
                m_done[i] = true;
                m_doneAtMs[i] = m_clock.elapsed();
            }
            all = all && m_done[i];
        }
        return all;
    }

    void Trickle()
    {
        const qint64 now = m_clock.elapsed();
        for (size_t i = 0; i < m_fds.size(); ++i) {
            if (!m_done[i] || m_gone[i])
                continue;
            // A byte, or what the pace has made due since its part was sent.
            const qint64 due = m_paces[i] == 0 ? m_trickled[i] + 1 : (now - m_doneAtMs[i]) * m_paces[i] / 1000;
            const qint64 count = qMin(due, m_limits[i]) - m_trickled[i];
            if (count <= 0)
                continue;
            const QByteArray bytes(int(count), 'h');
            const ssize_t n = ::send(m_fds[i], bytes.constData(), size_t(count), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                m_trickled[i] += n;
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                m_gone[i] = true;
        }
    }

    quint16 m_port = 0;
    std::function<QByteArray(int)> m_greeting;
    quint32 m_frameLength = 0;
    int m_sent = 0;
    HolderSending m_sending;
    int m_wanted = 0;
    bool m_failed = false;
    // The body all parts are taken from.
    QByteArray m_body;
    // Per connection: its greeting and frame length, its part, how much of
    // both it has taken, whether all, and when.
    std::vector<int> m_fds;
    std::vector<QByteArray> m_starts;
    std::vector<int> m_parts;
    std::vector<int> m_taken;
    std::vector<qint64> m_openedAtMs;
    std::vector<bool> m_done;
    std::vector<qint64> m_doneAtMs;
    // Closed by the program, as a send found.
    std::vector<bool> m_gone;
    // What it has sent after its part, and may.
    std::vector<qint64> m_trickled;
    std::vector<qint64> m_limits;
    std::vector<int> m_paces;
    // What the program read of each, as last seen.
    std::vector<qint64> m_read;
    QElapsedTimer m_clock;
    std::unique_ptr<QTimer> m_trickle;
    std::unique_ptr<QTimer> m_coming;
    qint64 m_cameAtMs = 0;
};

// Holders whose frame opens with a burst: `count` connections from
// kAddresses loopback addresses (ManyLoopbackAddress(0) and on), each
// sending its greeting, the length of a frame and `burst` bytes of its body
// at once, then the rest at 30 KiB/s. One the program closes connects again
// 1.2 s later and starts over, as a peer that retries does: the program
// always has fresh bursts among its frames.
class BurstingHolders {
public:
    static constexpr int kAddresses = 12;
    static constexpr int kBytesPerSecond = 30 * 1024;
    static constexpr int kReturnMs = 1200;

    BurstingHolders(quint16 port, int count, quint32 frameLength, int burst)
        : m_port(port), m_frameLength(frameLength), m_burst(burst), m_holders(size_t(count)), m_filler(burst, 'h')
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
        m_timer.start(10);
        Step();
    }
    ~BurstingHolders()
    {
        for (const Holder& holder : m_holders) {
            if (holder.fd >= 0)
                ::close(holder.fd);
        }
    }

    // Every holder has sent its burst at least once.
    bool BurstsSent() const
    {
        for (const Holder& holder : m_holders) {
            if (!holder.burst)
                return false;
        }
        return true;
    }
    // How many times the program closed a holder.
    int Closed() const { return m_closed; }

    // What the program has read of all their connections so far (of one it
    // closed, what was last seen).
    qint64 ReadByProgram(const WireReads& wire)
    {
        qint64 total = m_readBefore;
        for (Holder& holder : m_holders) {
            int64_t arrived = 0;
            int64_t read = 0;
            if (holder.fd >= 0 && wire.Of(holder.fd, int64_t(holder.sent) + holder.trickled, &arrived, &read))
                holder.read = std::max<qint64>(holder.read, read);
            total += holder.read;
        }
        return total;
    }

private:
    struct Holder {
        int fd = -1;
        QByteArray start;
        int sent = 0;
        qint64 burstAtMs = -1;
        qint64 trickled = 0;
        qint64 returnAtMs = 0;
        bool burst = false;
        // What the program read of this connection, as last seen.
        qint64 read = 0;
    };

    static bool ClosedByPeer(int fd)
    {
        char byte = 0;
        const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ENOTCONN);
    }

    bool Open(Holder& holder, int i)
    {
        holder.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (holder.fd < 0)
            return false;
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(ManyLoopbackAddress(i % kAddresses));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(holder.fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
            (::connect(holder.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
             errno != EINPROGRESS)) {
            ::close(holder.fd);
            holder.fd = -1;
            return false;
        }
        holder.start = Framed(PeerInit("burst" + QByteArray::number(i), "P")) + U32(m_frameLength);
        holder.sent = 0;
        holder.burstAtMs = -1;
        holder.trickled = 0;
        return true;
    }

    // Sends what is due; false when the program closed the connection.
    bool Send(Holder& holder, qint64 now)
    {
        const int total = holder.start.size() + m_burst;
        while (holder.sent < total) {
            const bool inStart = holder.sent < holder.start.size();
            const char* from = inStart ? holder.start.constData() + holder.sent : m_filler.constData();
            const int left = inStart ? holder.start.size() - holder.sent : total - holder.sent;
            const ssize_t n = ::send(holder.fd, from, size_t(left), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                holder.sent += int(n);
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ENOTCONN))
                return true;
            else
                return false;
        }
        if (holder.burstAtMs < 0) {
            holder.burstAtMs = now;
            holder.burst = true;
        }
        const qint64 due =
            qMin<qint64>((now - holder.burstAtMs) * kBytesPerSecond / 1000, qint64(m_frameLength) - m_burst - 1);
        const qint64 count = qMin<qint64>(due - holder.trickled, m_filler.size());
        if (count <= 0)
            return true;
        const ssize_t n = ::send(holder.fd, m_filler.constData(), size_t(count), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            holder.trickled += n;
        return n > 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }

    void Step()
    {
        const qint64 now = m_clock.elapsed();
        for (size_t i = 0; i < m_holders.size(); ++i) {
            Holder& holder = m_holders[i];
            if (holder.fd < 0 && now >= holder.returnAtMs && !Open(holder, int(i)))
                holder.returnAtMs = now + kReturnMs;
            if (holder.fd >= 0 && (ClosedByPeer(holder.fd) || !Send(holder, now))) {
                ::close(holder.fd);
                holder.fd = -1;
                holder.returnAtMs = now + kReturnMs;
                m_readBefore += holder.read;
                holder.read = 0;
                ++m_closed;
            }
        }
    }

    quint16 m_port;
    quint32 m_frameLength;
    int m_burst;
    std::vector<Holder> m_holders;
    QByteArray m_filler;
    QElapsedTimer m_clock;
    QTimer m_timer;
    int m_closed = 0;
    // What the program read of the connections closed so far.
    qint64 m_readBefore = 0;
};

// The trickling holders of FillWithTricklingHolders, and the newcomers after
// them.
constexpr int kTricklingHolders = 256;
constexpr int kTricklingNewcomers = 60;

// 256 connections from eight addresses, each sending part of a frame (640
// KiB to 1 MiB at 64 KiB/s) and then the rest at 24 to 30 KiB/s, as frames
// on slow lines do, until together they fill the frame budget of the client
// `pid` (its resident memory `before` and nearly 256 MiB more) and room is
// made from the slowest of them; once each has sent 120 KiB after its part,
// which then counts little towards its pace, more keep coming, about seven
// a second, each with its part at once. `closedBefore` is how many holders
// were closed by then.
inline std::string FillWithTricklingHolders(PartialFrameHolders& holders, quint16 port, qint64 pid, qint64 before,
                                            int* closedBefore)
{
    constexpr int kHolders = kTricklingHolders;
    constexpr int kKiB = 1024;
    HolderSending sending;
    sending.addresses = 8;
    sending.part = [](int i) { return (640 + i * 97 % 384) * kKiB; };
    sending.bytesPerSecond = [](int i) { return (24 + i % 7) * kKiB; };
    sending.partBytesPerSecond = 64 * kKiB;
    if (!holders.Open(
            port, kHolders, [](int i) { return PeerInit("holder" + QByteArray::number(i), "P"); }, 5 * 1024 * kKiB, 0,
            240000, sending))
        return "the holders could not be opened";
    if (!PumpUntil([&] { return StatusKiB(pid, "VmRSS") - before >= 240 * 1024; }, 120000))
        return std::to_string(StatusKiB(pid, "VmRSS") - before) + " KiB more, short of the budget";
    if (!PumpUntil([&] { return holders.EachSentAfterItsPart(120 * kKiB); }, 120000))
        return "the holders did not each send 120 KiB after their parts";
    holders.KeepComing(150, kTricklingNewcomers);
    *closedBefore = holders.Closed();
    return std::string();
}

// A user at the local server, logged in from a loopback address of its own
// and listening there for peers. The first request with the awaited code
// that comes over a connection to it is answered with the reply (a frame
// body), sent at bytesPerSecond from the moment the request came.
class PacedAnswerer {
public:
    PacedAnswerer(const QByteArray& user, const QHostAddress& address, quint32 awaitedCode, const QByteArray& reply,
                  qint64 bytesPerSecond)
        : m_user(user), m_address(address), m_awaited(awaitedCode), m_reply(Framed(reply)), m_pace(bytesPerSecond)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Send(); });
        QObject::connect(&m_listener, &QTcpServer::newConnection, [this] { Accept(); });
    }
    ~PacedAnswerer()
    {
        // The connections go with the listener, and say nothing more here.
        m_timer.stop();
        for (QTcpSocket* socket : m_listener.findChildren<QTcpSocket*>())
            socket->disconnect();
    }

    // Listens and logs in at the server; false when either fails.
    bool Start(quint16 serverPort)
    {
        if (!m_listener.listen(m_address, 0) || !m_server.Connect(serverPort, m_address))
            return false;
        if (!WireLogIn(m_server, m_user, m_user + "pw"))
            return false;
        m_server.Send(SM_SET_WAIT_PORT, U32(m_listener.serverPort()) + U32(0) + U32(0));
        return true;
    }

    // How many requests with the awaited code came, in all connections.
    int Requests() const { return m_requests; }
    // The whole reply went to the system, and the connection stayed open
    // until then.
    bool Sent() const { return m_written == m_reply.size() && m_socket && m_socket->bytesToWrite() == 0; }
    // The program closed the connection before the whole reply was sent.
    bool Cut() const { return m_cut; }
    qint64 Written() const { return m_written; }
    // Milliseconds from the request to the last byte handed on (-1: not
    // yet).
    qint64 SendingMs() const { return m_sendingMs; }
    // What the reply takes at its pace.
    qint64 PaceMs() const { return qint64(m_reply.size()) * 1000 / m_pace; }
    // Of the reply, what reached the program and what it read; false before
    // the request, or once the connection is gone.
    bool ReadByProgram(const WireReads& wire, int64_t* arrived, int64_t* read) const
    {
        return m_socket &&
               wire.Of(int(m_socket->socketDescriptor()), m_written - m_socket->bytesToWrite(), arrived, read);
    }

private:
    void Accept()
    {
        while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
            QPointer<QTcpSocket> guarded(socket);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, guarded, buffer] {
                if (!guarded)
                    return;
                *buffer += guarded->readAll();
                // The frames that came: the greeting, then requests.
                while (buffer->size() >= 4 && buffer->size() >= 4 + int(ToU32(*buffer))) {
                    const QByteArray body = buffer->mid(4, int(ToU32(*buffer)));
                    buffer->remove(0, 4 + body.size());
                    if (body.size() >= 4 && ToU32(body) == m_awaited && ++m_requests == 1)
                        Begin(guarded.data());
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, [this, guarded] {
                if (guarded && guarded == m_socket && !Sent())
                    m_cut = true;
            });
        }
    }

    void Begin(QTcpSocket* socket)
    {
        m_socket = socket;
        m_clock.start();
        m_timer.start();
        Send();
    }

    // Hands on what the pace allows by now, keeping little waiting in the
    // socket: a program that reads slower holds the reply back, as the
    // network would.
    void Send()
    {
        if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
            m_timer.stop();
            return;
        }
        const qint64 due = qMin<qint64>(m_reply.size(), m_clock.elapsed() * m_pace / 1000);
        if (due > m_written && m_socket->bytesToWrite() < 64 * 1024) {
            const qint64 chunk = qMin<qint64>(due - m_written, 256 * 1024);
            m_socket->write(m_reply.constData() + m_written, chunk);
            m_written += chunk;
        }
        if (m_written == m_reply.size() && m_socket->bytesToWrite() == 0) {
            m_sendingMs = m_clock.elapsed();
            m_timer.stop();
        }
    }

    QByteArray m_user;
    QHostAddress m_address;
    quint32 m_awaited;
    QByteArray m_reply;
    qint64 m_pace;
    QTcpServer m_listener;
    Wire m_server;
    QPointer<QTcpSocket> m_socket;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_written = 0;
    qint64 m_sendingMs = -1;
    int m_requests = 0;
    bool m_cut = false;
};

// A shared-file list body (its code, then the list, compressed) of about
// `bytes`: folders of files named as a large collection's are, stored
// without compression so that the frame is as large as the list. Each
// folder's name is "@@music\Honest <n>".
inline QByteArray SharedFileListReply(int bytes, int folders, int* files = nullptr)
{
    const QByteArray title = QByteArray(120, 't');
    QByteArray list;
    const int perFolder = qMax(1, bytes / folders / 200);
    list += U32(quint32(folders));
    for (int f = 0; f < folders; ++f) {
        list += Str("@@music\\Honest " + QByteArray::number(f));
        list += U32(quint32(perFolder));
        for (int i = 0; i < perFolder; ++i) {
            const QByteArray name =
                "Artist " + QByteArray::number(f) + " - Track " + QByteArray::number(i) + " - " + title + ".mp3";
            // A file: its name, size, extension and two attributes.
            list += QByteArray(1, '\1') + Str(name) + U64(quint64(4000000 + i)) + Str("mp3") + U32(2) + U32(0) +
                    U32(320) + U32(1) + U32(240);
        }
    }
    if (files)
        *files = folders * perFolder;
    // The zlib stream without the length qCompress puts before it.
    return U32(PM_SHARED_FILE_LIST) + qCompress(list, 0).mid(4);
}

// A picture of width by height pixels as a 24-bit BMP file, its rows of
// differing colours.
inline QByteArray BmpPicture(int width, int height)
{
    const int row = (width * 3 + 3) / 4 * 4;
    const quint32 pixels = quint32(row * height);
    QByteArray bmp = "BM" + U32(54 + pixels) + U32(0) + U32(54);
    bmp += U32(40) + U32(quint32(width)) + U32(quint32(height)) + QByteArray("\x01\x00\x18\x00", 4) + U32(0) +
           U32(pixels) + U32(2835) + U32(2835) + U32(0) + U32(0);
    QByteArray data(int(pixels), Qt::Uninitialized);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < row; ++x)
            data[y * row + x] = char((x * 7 + y * 13) & 0xFF);
    }
    return bmp + data;
}

// A user-info answer with the description and the picture, two upload slots,
// none queued, a slot free.
inline QByteArray UserInfoReply(const QByteArray& description, const QByteArray& picture)
{
    return U32(PM_USER_INFO_REPLY) + Str(description) + QByteArray(1, '\1') + Str(picture) + U32(2) + U32(0) +
           QByteArray(1, '\1');
}

} // namespace e2e
