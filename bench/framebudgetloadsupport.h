// The loads on a client's frame budget that the benchmarks of both clients
// run, then honest peers whose answers (one frame each) arrive at once, each
// at its own steady pace:
//   - BudgetLoad: 256 connections from 256 loopback addresses that each send
//     1 MiB of a frame of 1 MiB and a byte, then nothing, filling the
//     256 MiB budget;
//   - TricklingHolders: 256 connections from eight addresses that each send
//     part of a frame (640 KiB to 1 MiB) and then the rest at 24-30 KiB/s,
//     filling the budget while they trickle, and more that keep coming;
//   - BurstingHolders: connections from twelve addresses that each announce
//     a frame (48 MiB, or 9.5 MiB for Varn), send a third of it at once and
//     then 30 KiB/s, and connect again 1.2 s after the client closes them;
//   - SharedCpus: the benchmark's process on two CPUs that busy processes
//     of its own share, as the rest of a test run shares a CI machine's;
//   - StarvationSampler: whether the client reads an answer's bytes in
//     their turn beside the bursting holders', seen from the wire.
// Plain sockets and threads of their own, so that the figures are the
// client's alone.
#pragma once

#include "bench/benchsupport.h"
#include "bench/loopbacksupport.h"
#include "tests/support/wirereads.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace bench {

constexpr int kIdleHolders = 256;
constexpr uint32_t kHolderFrameBytes = (1u << 20) + 1;
constexpr int kHolderSentBytes = 1 << 20;
// The answers' completion, as a share of the time their own pace takes.
constexpr double kHonestPaceGoal = 1.1;

// The i-th holder's address (host order): 127.10.x.y, one each.
inline uint32_t HolderAddress(int i)
{
    return 0x7F0A0000u | (uint32_t(i / 250) << 8) | uint32_t(1 + i % 250);
}

// A "P" peer init from the user.
inline std::string PeerInitFrame(const std::string& user)
{
    std::string init(1, '\1');
    PutString(init, user);
    PutString(init, std::string("P"));
    PutU32(init, 0);
    std::string frame;
    PutU32(frame, uint32_t(init.size()));
    return frame + init;
}

// One honest peer's answer: who sends it, the frame's body, and its pace.
struct PacedAnswer {
    std::string user;
    std::string body;
    double bytesPerSecond = 0;
    uint32_t from = 0;
    // Filled in as it is sent: read them once AnswersSent.
    size_t sent = 0;
    bool cut = false;
    double PaceS() const { return double(body.size() + 4) / bytesPerSecond; }
};

class BudgetLoad {
public:
    ~BudgetLoad()
    {
        Join();
        for (int fd : m_holders)
            ::close(fd);
        for (int fd : m_honest)
            ::close(fd);
    }

    // Opens the holders and sends each its greeting and 1 MiB of its frame,
    // in a thread of its own; HoldersSent tells when all is written.
    void StartHolders(uint16_t port)
    {
        m_holdersThread = std::thread([this, port] {
            const std::string part(kHolderSentBytes, 'h');
            for (int i = 0; i < kIdleHolders; ++i) {
                const int fd = ConnectFrom(HolderAddress(i), port);
                if (fd < 0)
                    continue;
                m_holders.push_back(fd);
                std::string frame = PeerInitFrame("holder" + std::to_string(i));
                PutU32(frame, kHolderFrameBytes);
                SendAll(fd, frame + part);
            }
            m_holdersSent = true;
        });
    }
    bool HoldersSent() const { return m_holdersSent.load(); }

    // Starts the answers at once, each from its address, greeting first,
    // then its frame at its pace; AnswersSent tells when each was sent or
    // cut.
    void StartAnswers(uint16_t port, std::vector<PacedAnswer>& answers)
    {
        if (m_holdersThread.joinable())
            m_holdersThread.join();
        m_answersThread = std::thread([this, port, &answers] {
            std::vector<std::string> frames;
            for (PacedAnswer& answer : answers) {
                const int fd = ConnectFrom(answer.from, port);
                if (m_honest.empty())
                    m_firstFd = fd;
                m_honest.push_back(fd);
                if (fd < 0 || !SendAll(fd, PeerInitFrame(answer.user)))
                    answer.cut = true;
                else
                    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
                std::string frame;
                PutU32(frame, uint32_t(answer.body.size()));
                frames.push_back(frame + answer.body);
            }
            const double start = SteadySeconds();
            for (bool pending = true; pending;) {
                pending = false;
                const double elapsed = SteadySeconds() - start;
                for (size_t i = 0; i < answers.size(); ++i) {
                    PacedAnswer& answer = answers[i];
                    const std::string& frame = frames[i];
                    if (answer.cut || answer.sent == frame.size())
                        continue;
                    pending = true;
                    const size_t due = std::min(frame.size(), size_t(elapsed * answer.bytesPerSecond));
                    while (answer.sent < due) {
                        const ssize_t n = ::send(m_honest[i], frame.data() + answer.sent, due - answer.sent,
                                                 MSG_NOSIGNAL | MSG_DONTWAIT);
                        if (n > 0) {
                            answer.sent += size_t(n);
                            if (i == 0)
                                m_firstSent = int64_t(answer.sent);
                        } else {
                            answer.cut = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
                            break;
                        }
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            m_answersDone = true;
        });
    }
    bool AnswersSent() const { return m_answersDone.load(); }
    // Of the first answer, what reached the client and what it read as the
    // wire's last look found it; false before it is under way. Any thread,
    // while this lives.
    bool FirstAnswerRead(const wiretest::WireReads& wire, int64_t* arrived, int64_t* read) const
    {
        return wire.Of(m_firstFd.load(), m_firstSent.load(), arrived, read);
    }

    // How many holders the client has closed.
    int HoldersClosed() const
    {
        int closed = 0;
        for (int fd : m_holders) {
            char byte = 0;
            const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            closed += got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE)) ? 1 : 0;
        }
        return closed;
    }

    void Join()
    {
        if (m_holdersThread.joinable())
            m_holdersThread.join();
        if (m_answersThread.joinable())
            m_answersThread.join();
    }

private:
    std::vector<int> m_holders;
    std::vector<int> m_honest;
    std::thread m_holdersThread;
    std::thread m_answersThread;
    std::atomic<bool> m_holdersSent{false};
    std::atomic<bool> m_answersDone{false};
    // The first answer's connection and what was sent on it, for other
    // threads.
    std::atomic<int> m_firstFd{-1};
    std::atomic<int64_t> m_firstSent{0};
};

// Holders that fill the budget while they trickle: kTricklingHolders
// connections from kTricklingAddresses loopback addresses, each sending its
// greeting, the length of a frame of 5 MiB and part of its body at once
// (640 KiB to 1 MiB), then the rest at 24 to 30 KiB/s; from KeepComing on,
// one more every 200 ms, sent as the first were. One thread sends for all.
constexpr int kTricklingHolders = 256;
constexpr int kTricklingAddresses = 8;
constexpr uint32_t kTricklingFrameBytes = 5u << 20;

class TricklingHolders {
public:
    ~TricklingHolders()
    {
        Stop();
        for (int fd : m_fds)
            ::close(fd);
    }

    void Start(uint16_t port)
    {
        m_thread = std::thread([this, port] { Run(port); });
    }
    // Every first holder has sent its part.
    bool PartsSent() const { return m_partsSent.load(); }
    // Seconds since the last of those parts was sent (0 before).
    double SincePartsS() const { return m_partsSent.load() ? SteadySeconds() - m_partsSentAt.load() : 0; }
    void KeepComing() { m_coming = true; }
    // How many connections the client has closed.
    int Closed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int closed = 0;
        for (int fd : m_fds) {
            char byte = 0;
            const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            closed += got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE)) ? 1 : 0;
        }
        return closed;
    }
    // Ends the sending; a send that waits for the client ends too.
    void Stop()
    {
        m_stop = true;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int fd : m_fds)
                ::shutdown(fd, SHUT_RDWR);
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    static constexpr int kMaxComing = 400;

    // Connects holder i and sends its start and part; false when the client
    // closed it on the way.
    bool Open(uint16_t port, int i)
    {
        const int fd = ConnectFrom(HolderAddress(i % kTricklingAddresses), port);
        if (fd < 0)
            return false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_fds.push_back(fd);
        }
        const size_t part = size_t(640 + i * 97 % 384) * 1024;
        std::string frame = PeerInitFrame("holder" + std::to_string(i));
        PutU32(frame, kTricklingFrameBytes);
        const bool sent = SendAll(fd, frame + std::string(part, 'h'));
        m_started.push_back(SteadySeconds());
        m_trickled.push_back(0);
        m_left.push_back(int64_t(kTricklingFrameBytes) - int64_t(part) - 1);
        m_paces.push_back(double((24 + i % 7) * 1024));
        return sent;
    }

    void Run(uint16_t port)
    {
        for (int i = 0; i < kTricklingHolders && !m_stop; ++i)
            Open(port, i);
        m_partsSentAt = SteadySeconds();
        m_partsSent = true;
        double cameAt = 0;
        const std::string filler(64 * 1024, 'h');
        while (!m_stop) {
            const double now = SteadySeconds();
            if (m_coming && now - cameAt >= 0.2 && int(m_started.size()) < kTricklingHolders + kMaxComing) {
                Open(port, int(m_started.size()));
                cameAt = now;
            }
            for (size_t i = 0; i < m_started.size(); ++i) {
                const int64_t due = std::min(int64_t((now - m_started[i]) * m_paces[i]), m_left[i]);
                const int64_t count = std::min<int64_t>(due - m_trickled[i], int64_t(filler.size()));
                if (count <= 0)
                    continue;
                const ssize_t n = ::send(m_fds[i], filler.data(), size_t(count), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    m_trickled[i] += n;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    mutable std::mutex m_mutex; // guards m_fds, which Closed reads
    std::vector<int> m_fds;
    // Per holder, of the sending thread: when its part was sent, what it has
    // sent since, may send, and its pace.
    std::vector<double> m_started;
    std::vector<int64_t> m_trickled;
    std::vector<int64_t> m_left;
    std::vector<double> m_paces;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_coming{false};
    std::atomic<bool> m_partsSent{false};
    std::atomic<double> m_partsSentAt{0};
};

// Holders whose frame opens with a burst: connections from
// kBurstingAddresses loopback addresses, each sending its greeting, the
// length of its frame and part of its body at once, then the rest at
// 30 KiB/s. One the client closes connects again kBurstingReturnS later and
// starts over, so the client always has fresh bursts among its frames. One
// thread sends for all.
constexpr int kBurstingAddresses = 12;
constexpr double kBurstingPace = 30 * 1024;
constexpr double kBurstingReturnS = 1.2;

struct Bursts {
    int holders;
    uint32_t frameBytes;
    size_t burstBytes;
};
// Frames of 48 MiB, 16 MiB of each at once, two from each address.
constexpr Bursts kLargeBursts{24, 48u << 20, size_t(16) << 20};
// Frames of 9.5 MiB, 3 MiB at once, eight from each address: Varn takes
// no frame of 10 MiB or more.
constexpr Bursts kSmallerBursts{96, 9728u << 10, size_t(3) << 20};

class BurstingHolders {
public:
    explicit BurstingHolders(const Bursts& bursts) : m_bursts(bursts), m_holders(size_t(bursts.holders)) {}
    ~BurstingHolders()
    {
        Stop();
        for (const Holder& holder : m_holders) {
            if (holder.fd >= 0)
                ::close(holder.fd);
        }
    }

    void Start(uint16_t port)
    {
        m_thread = std::thread([this, port] { Run(port); });
    }
    // Every holder has sent its burst at least once.
    bool BurstsSent() const { return m_burstsSent.load(); }
    // How many times the client closed a holder.
    int Closed() const { return m_closed.load(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // What the client has read of all their connections so far (of one it
    // closed, what the wire last showed), as the wire's last look found it.
    // One thread at a time, while they send.
    int64_t ReadByClient(const wiretest::WireReads& wire)
    {
        for (size_t i = 0; i < m_holders.size(); ++i) {
            const Holder& holder = m_holders[i];
            const uint32_t connection = holder.connection.load();
            const int fd = holder.wireFd.load();
            int64_t arrived = 0;
            int64_t read = 0;
            // A connection closed meanwhile, whose number may already be
            // another's, is left out.
            if (fd >= 0 && wire.Of(fd, holder.wireSent.load(), &arrived, &read) &&
                holder.connection.load() == connection) {
                int64_t& seen = m_readSeen[uint64_t(i) << 32 | connection];
                seen = std::max(seen, read);
            }
        }
        int64_t total = 0;
        for (const auto& seen : m_readSeen)
            total += seen.second;
        return total;
    }

private:
    struct Holder {
        int fd = -1;
        // Its greeting and frame length, then the burst.
        std::string start;
        size_t sent = 0;
        double burstAt = 0;
        int64_t trickled = 0;
        double returnAt = 0;
        bool burst = false;
        // For other threads: the connection (counted), its socket and what
        // was sent on it.
        std::atomic<uint32_t> connection{0};
        std::atomic<int> wireFd{-1};
        std::atomic<int64_t> wireSent{0};
    };

    static bool ClosedByPeer(int fd)
    {
        char byte = 0;
        const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE));
    }

    // Sends what is due on the holder; false when the client closed it.
    bool Send(Holder& holder, const std::string& filler, double now)
    {
        const size_t total = holder.start.size() + m_bursts.burstBytes;
        while (holder.sent < total) {
            const bool inStart = holder.sent < holder.start.size();
            const char* from = inStart ? holder.start.data() + holder.sent : filler.data();
            const size_t left = inStart ? holder.start.size() - holder.sent : total - holder.sent;
            const ssize_t n = ::send(holder.fd, from, left, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                holder.sent += size_t(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                return true;
            } else {
                return false;
            }
        }
        if (holder.burstAt == 0) {
            holder.burstAt = now;
            holder.burst = true;
        }
        const int64_t left = int64_t(m_bursts.frameBytes) - int64_t(m_bursts.burstBytes) - 1;
        const int64_t due = std::min(int64_t((now - holder.burstAt) * kBurstingPace), left);
        const int64_t count = std::min<int64_t>(due - holder.trickled, 64 * 1024);
        if (count <= 0)
            return true;
        const ssize_t n = ::send(holder.fd, filler.data(), size_t(count), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            holder.trickled += n;
        return n > 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }

    void Run(uint16_t port)
    {
        const std::string filler(m_bursts.burstBytes, 'h');
        while (!m_stop) {
            const double now = SteadySeconds();
            bool allBurst = true;
            for (size_t i = 0; i < m_holders.size(); ++i) {
                Holder& holder = m_holders[i];
                if (holder.fd < 0 && now >= holder.returnAt) {
                    holder.fd = ConnectFrom(HolderAddress(int(i) % kBurstingAddresses), port);
                    if (holder.fd >= 0) {
                        ::fcntl(holder.fd, F_SETFL, ::fcntl(holder.fd, F_GETFL, 0) | O_NONBLOCK);
                        holder.start = PeerInitFrame("burst" + std::to_string(i));
                        PutU32(holder.start, m_bursts.frameBytes);
                        holder.sent = 0;
                        holder.burstAt = 0;
                        holder.trickled = 0;
                        holder.wireSent = 0;
                        holder.wireFd = holder.fd;
                    }
                }
                if (holder.fd >= 0 && (ClosedByPeer(holder.fd) || !Send(holder, filler, now))) {
                    holder.wireFd = -1;
                    ++holder.connection;
                    ::close(holder.fd);
                    holder.fd = -1;
                    holder.returnAt = now + kBurstingReturnS;
                    ++m_closed;
                }
                if (holder.fd >= 0)
                    holder.wireSent = int64_t(holder.sent) + holder.trickled;
                allBurst = allBurst && holder.burst;
            }
            if (allBurst)
                m_burstsSent = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    const Bursts m_bursts;
    std::vector<Holder> m_holders;
    // What the client read of each connection, by holder and connection.
    std::unordered_map<uint64_t, int64_t> m_readSeen;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_burstsSent{false};
    std::atomic<int> m_closed{0};
};

// While it lives, this process runs on two CPUs only (the first two it may
// use: the calling thread, and every thread it starts from then on), and
// `busy` processes of its own spin on the same two. It ends them, by their
// process ids, and gives the calling thread its CPUs back when it goes.
class SharedCpus {
public:
    explicit SharedCpus(int busy)
    {
        CPU_ZERO(&m_original);
        if (::sched_getaffinity(0, sizeof m_original, &m_original) != 0)
            return;
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0; cpu < CPU_SETSIZE && m_cpus < 2; ++cpu) {
            if (CPU_ISSET(cpu, &m_original)) {
                CPU_SET(cpu, &two);
                ++m_cpus;
            }
        }
        if (::sched_setaffinity(0, sizeof two, &two) != 0) {
            m_cpus = 0;
            return;
        }
        m_pinned = true;
        for (int i = 0; i < busy; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Only spins: nothing here touches what the other threads
                // of the parent held when it forked.
                for (volatile unsigned long n = 0;; n = n + 1) {}
            }
            if (pid > 0)
                m_busy.push_back(pid);
        }
    }
    ~SharedCpus()
    {
        for (pid_t pid : m_busy)
            ::kill(pid, SIGKILL);
        for (pid_t pid : m_busy)
            ::waitpid(pid, nullptr, 0);
        if (m_pinned)
            ::sched_setaffinity(0, sizeof m_original, &m_original);
    }
    SharedCpus(const SharedCpus&) = delete;
    SharedCpus& operator=(const SharedCpus&) = delete;

    int Cpus() const { return m_cpus; }
    int Busy() const { return int(m_busy.size()); }

private:
    cpu_set_t m_original;
    int m_cpus = 0;
    bool m_pinned = false;
    std::vector<pid_t> m_busy;
};

// Looks at the wire every 100 ms from a thread of its own until it stops:
// what of carol's answer reached the client and what it read, beside what it
// read of the holders' (wiretest::StarvationMeter). Given a count of the
// runs of a call the client's window thread makes every so often, also the
// most it read of the holders' while that call did not run: its window
// thread took all that in before the call's turn came.
class StarvationSampler {
public:
    using Hers = std::function<bool(const wiretest::WireReads&, int64_t* arrived, int64_t* read)>;
    using Theirs = std::function<int64_t(const wiretest::WireReads&)>;
    using Runs = std::function<uint64_t()>;

    StarvationSampler(Hers hers, Theirs theirs, Runs runs = nullptr)
    {
        m_thread = std::thread([this, hers = std::move(hers), theirs = std::move(theirs), runs = std::move(runs)] {
            wiretest::WireReads wire;
            bool first = true;
            uint64_t lastRuns = 0;
            int64_t theirsAtRun = 0;
            while (!m_stop) {
                wire.Refresh();
                int64_t arrived = 0;
                int64_t read = 0;
                if (hers(wire, &arrived, &read)) {
                    const int64_t theirsNow = theirs(wire);
                    m_meter.Add(arrived, read, theirsNow);
                    const uint64_t runsNow = runs ? runs() : 0;
                    if (first || runsNow != lastRuns) {
                        lastRuns = runsNow;
                        theirsAtRun = theirsNow;
                        first = false;
                    } else if (runs) {
                        m_mostBetweenRuns = std::max(m_mostBetweenRuns, theirsNow - theirsAtRun);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~StarvationSampler() { Stop(); }
    StarvationSampler(const StarvationSampler&) = delete;
    StarvationSampler& operator=(const StarvationSampler&) = delete;

    // Stops looking; what it saw is then the meter's.
    const wiretest::StarvationMeter& Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_meter;
    }
    // Once stopped: the most the client read of the holders' while the
    // counted call did not run.
    int64_t MostReadBetweenRuns() const { return m_mostBetweenRuns; }

private:
    std::atomic<bool> m_stop{false};
    wiretest::StarvationMeter m_meter;
    int64_t m_mostBetweenRuns = 0;
    std::thread m_thread;
};

// A sampler of the first answer beside bursting holders; none beside
// trickling ones.
inline std::unique_ptr<StarvationSampler> SampleBeside(const BudgetLoad& answering, BurstingHolders& holders,
                                                       StarvationSampler::Runs runs = nullptr)
{
    return std::make_unique<StarvationSampler>(
        [&answering](const wiretest::WireReads& wire, int64_t* arrived, int64_t* read) {
            return answering.FirstAnswerRead(wire, arrived, read);
        },
        [&holders](const wiretest::WireReads& wire) { return holders.ReadByClient(wire); }, std::move(runs));
}
inline std::unique_ptr<StarvationSampler> SampleBeside(const BudgetLoad&, const TricklingHolders&,
                                                       StarvationSampler::Runs = nullptr)
{
    return nullptr;
}

// Busy processes beside a benchmark on its two CPUs: six on each leave the
// client of a release build a share of them as small as the test run's
// sanitized build of it, many times slower, has of two busy CPUs.
constexpr int kBusyProcesses = 12;
// The share of its pace an honest answer keeps beside holders, however
// little of the CPUs the client gets.
constexpr double kSharedCpusRateGoal = 0.9;

// The figures, one line each: an answer's completion beside the holders,
// next to its own pace; then how many holders made way.
inline void PrintAnswerFigure(const char* client, const char* what, const PacedAnswer& answer, double wholeS,
                              const std::string& beside = std::to_string(kIdleHolders) +
                                                          " idle holders filling the budget")
{
    const double mib = double(answer.body.size()) / (1024.0 * 1024.0);
    const double pace = answer.bytesPerSecond / (1024.0 * 1024.0);
    const std::string rate = pace < 0.1 ? std::to_string(int(answer.bytesPerSecond / 1024)) + " KiB/s"
                                        : std::to_string(pace).substr(0, 4) + " MiB/s";
    if (wholeS < 0) {
        std::printf("%s: %s of %.1f MiB at %s beside %s: NOT whole (%.2f MiB sent%s; goal: whole, within %.1fx "
                    "its pace of %.2f s)\n",
                    client, what, mib, rate.c_str(), beside.c_str(), double(answer.sent) / (1024.0 * 1024.0),
                    answer.cut ? ", cut" : "", kHonestPaceGoal, answer.PaceS());
        return;
    }
    std::printf("%s: %s of %.1f MiB at %s beside %s: whole in %.2f s, %.2fx its pace of %.2f s (goal: whole, "
                "within %.1fx)\n",
                client, what, mib, rate.c_str(), beside.c_str(), wholeS, wholeS / answer.PaceS(), answer.PaceS(),
                kHonestPaceGoal);
}

// The figure of an answer beside trickling holders.
inline void PrintTricklingFigure(const char* client, const PacedAnswer& answer, double wholeS, int closed)
{
    PrintAnswerFigure(client, "user-info answer", answer, wholeS,
                      std::to_string(kTricklingHolders) + " holders from " + std::to_string(kTricklingAddresses) +
                          " addresses trickling at 24-30 KiB/s and more coming (" + std::to_string(closed) +
                          " closed to make room)");
}

// The figure of an answer beside bursting holders.
inline void PrintBurstingFigure(const char* client, const PacedAnswer& answer, const Bursts& bursts, double wholeS,
                                int closed)
{
    auto mib = [](double bytes) {
        const std::string text = std::to_string(bytes / (1024.0 * 1024.0));
        return text.substr(0, text.find('.') + 2);
    };
    PrintAnswerFigure(client, "user-info answer", answer, wholeS,
                      std::to_string(bursts.holders) + " holders from " + std::to_string(kBurstingAddresses) +
                          " addresses sending " + mib(double(bursts.burstBytes)) + " MiB of " +
                          mib(double(bursts.frameBytes)) + " at once, then 30 KiB/s, and returning (" +
                          std::to_string(closed) + " closed to make room)");
}

// The rate of an answer beside bursting holders, the client's CPUs shared
// with busy processes.
inline void PrintRateOnSharedCpus(const char* client, const PacedAnswer& answer, const Bursts& bursts,
                                  const SharedCpus& cpus, double wholeS, int closed)
{
    const std::string beside = std::to_string(bursts.holders) + " bursting holders (" + std::to_string(closed) +
                               " closed to make room), its " + std::to_string(cpus.Cpus()) + " CPUs shared with " +
                               std::to_string(cpus.Busy()) + " busy processes";
    const double pace = answer.bytesPerSecond / 1024.0;
    const double mib = double(answer.body.size()) / (1024.0 * 1024.0);
    if (wholeS <= 0) {
        std::printf("%s: user-info answer of %.1f MiB at %.0f KiB/s beside %s: NOT whole (%.2f MiB sent%s; goal: "
                    "at least %.1f of its pace)\n",
                    client, mib, pace, beside.c_str(), double(answer.sent) / (1024.0 * 1024.0),
                    answer.cut ? ", cut" : "", kSharedCpusRateGoal);
        return;
    }
    const double rate = double(answer.body.size() + 4) / wholeS / 1024.0;
    std::printf("%s: user-info answer of %.1f MiB at %.0f KiB/s beside %s: read at %.1f KiB/s, %.2f of its pace "
                "(goal: at least %.1f)\n",
                client, mib, pace, beside.c_str(), rate, rate / pace, kSharedCpusRateGoal);
}

// How much of the holders' the client read while a byte of carol's waited
// for it, next to what one that reads each connection in its turn reads at
// most.
inline void PrintReadPastHer(const char* client, const Bursts& bursts, const wiretest::StarvationMeter& meter)
{
    std::printf("%s: while a byte of carol's waited, it read %.0f KiB of the holders' at the most (%.0f KiB of hers "
                "and %.1f MiB of theirs in all; goal: at most %.0f KiB, %.0f KiB for each of the %d holders)\n",
                client, double(meter.MostReadPastHer()) / 1024.0, double(meter.HersRead()) / 1024.0,
                double(meter.TheirsRead()) / (1024.0 * 1024.0),
                double(wiretest::StarvationMeter::kTurnBytes * bursts.holders) / 1024.0,
                double(wiretest::StarvationMeter::kTurnBytes) / 1024.0, bursts.holders);
}

inline void PrintHoldersClosed(const char* client, int closed, double answersMiB)
{
    // Each holder that makes way frees 1 MiB: the answers need about as
    // many as their MiB, and a few more while their storage grows ahead.
    const int goal = int(answersMiB) + 8;
    std::printf("%s: idle holders closed to make room: %d of %d (goal: at most %d, about the answers' MiB)\n", client,
                closed, kIdleHolders, goal);
}

} // namespace bench
