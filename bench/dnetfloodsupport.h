// The distributed-network flood the benchmarks of both clients run: a parent
// that sends searches at a steady rate over its "D" connection, one in ten
// matching the node's share, and children that connect and never read.
// Plain sockets and a thread of their own, so that the figures are the
// node's alone.
#pragma once

#include "bench/benchsupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace bench {

// The flood, as the figures name it.
constexpr int kFloodSearchesPerSecond = 3000;
constexpr int kFloodMatchEvery = 10;
constexpr int kFloodChildren = 30;
// Seconds the parent floods: MARLPINE_BENCH_DNET_SECONDS, else 30.
inline int FloodSeconds()
{
    const char* text = std::getenv("MARLPINE_BENCH_DNET_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 30;
}

// Goals the figures are printed beside.
constexpr double kFloodGrowthGoalMiB = 64;
constexpr double kAnswerAfterFloodGoalS = 10;
constexpr double kWindowThreadDelayGoalS = 2;

// The word the node's share holds and the matching searches ask for.
constexpr const char* kSharedWord = "grove";

// A distributed search: code 3, inner code 49, user, token, query.
inline std::string DNetSearchBody(const std::string& user, uint32_t token, const std::string& query)
{
    std::string body(1, '\3');
    PutU32(body, 49);
    PutString(body, user);
    PutU32(body, token);
    PutString(body, query);
    return body;
}

inline std::string FrameOf(const std::string& body)
{
    std::string frame;
    PutU32(frame, static_cast<uint32_t>(body.size()));
    return frame + body;
}

inline bool SendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// A blocking connection to 127.0.0.1:port, made from the loopback address
// `from` (host order); -1 when it fails. A child's connection takes little
// into the system's buffers, as one over a slow link would: what it does
// not read then waits in the node.
inline int ConnectFrom(uint32_t from, uint16_t port, bool smallReceiveBuffer = false)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (smallReceiveBuffer) {
        int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(0x7F000001u);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The parent's side: on its own thread, sends the flood at the set rate in
// batches every 10 ms (a send blocks while the node does not read), then
// waits to be told to send the ordinary search.
class FloodingParent {
public:
    explicit FloodingParent(int fd) : m_fd(fd) {}
    ~FloodingParent()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    void Start(int seconds)
    {
        m_thread = std::thread([this, seconds] { Run(seconds); });
    }
    // True once every search of the flood was taken by the node's socket.
    bool FloodSent() const { return m_floodSent.load(); }
    // How long the node took the flood in: its planned length, when the
    // node reads as fast as the parent sends.
    double ReadSeconds() const { return m_floodSeconds.load(); }
    int Searches() const { return m_searches.load(); }
    int Matching() const { return m_matching.load(); }
    bool Failed() const { return m_failed.load(); }

    // An ordinary search, after the flood (from the caller's thread).
    bool SendSearch(const std::string& user, uint32_t token, const std::string& query)
    {
        return SendAll(m_fd, FrameOf(DNetSearchBody(user, token, query)));
    }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void Run(int seconds)
    {
        using Clock = std::chrono::steady_clock;
        const int perBatch = kFloodSearchesPerSecond / 100;
        const int batches = seconds * 100;
        const auto start = Clock::now();
        auto due = start;
        uint32_t token = 0;
        for (int b = 0; b < batches; ++b) {
            std::string frames;
            for (int i = 0; i < perBatch; ++i, ++token) {
                // Every search from a user of its own, as the network's are.
                const bool match = token % kFloodMatchEvery == 0;
                const std::string query =
                    match ? std::string(kSharedWord) + " live" : "nothing " + std::to_string(token);
                frames += FrameOf(DNetSearchBody("flooder" + std::to_string(token), token, query));
                if (match)
                    ++m_matching;
            }
            if (!SendAll(m_fd, frames)) {
                m_failed = true;
                break;
            }
            m_searches += perBatch;
            due += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(due);
        }
        m_floodSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        m_floodSent = true;
    }

    int m_fd;
    std::thread m_thread;
    std::atomic<bool> m_floodSent{false};
    std::atomic<bool> m_failed{false};
    std::atomic<double> m_floodSeconds{0};
    std::atomic<int> m_searches{0};
    std::atomic<int> m_matching{0};
};

inline double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Prints the figures of one client's run beside their goals.
inline void PrintFloodFigures(const char* client, int seconds, int children, double growthMiB, double answerS,
                              double delayS, double floodS, int childrenLeft, bool answered)
{
    std::printf("%s, distributed node with %d children that never read, parent sending %d searches/s for %d s "
                "(1 in %d matching):\n",
                client, children, kFloodSearchesPerSecond, seconds, kFloodMatchEvery);
    std::printf("  memory grew by %.1f MiB at most (goal: under %.0f MiB)\n", growthMiB, kFloodGrowthGoalMiB);
    if (answered)
        std::printf("  a matching search sent after the flood was answered in %.2f s (goal: within %.0f s)\n", answerS,
                    kAnswerAfterFloodGoalS);
    else
        std::printf("  a matching search sent after the flood was NOT answered (goal: within %.0f s)\n",
                    kAnswerAfterFloodGoalS);
    std::printf("  the window thread was late by %.2f s at most (goal: under %.0f s, what a private message "
                "waits)\n",
                delayS, kWindowThreadDelayGoalS);
    std::printf("  the parent's flood was read in %.1f s (goal: %d s, as fast as it was sent); children left "
                "connected: %d\n",
                floodS, seconds, childrenLeft);
}

} // namespace bench
