// The distributed-network floods the benchmarks of both clients run: a
// parent that sends searches at a steady rate over its "D" connection, one in
// ten matching the node's share, children that connect and never read, and,
// in one scene, children that read everything at once beside them. Plain
// sockets and threads of their own, so that the figures are the node's
// alone.
#pragma once

#include "bench/benchsupport.h"
#include "bench/loopbacksupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// One flood, as the figures name it.
struct FloodScene {
    int searchesPerSecond;
    int defaultSeconds;
    int stalledChildren;
    int readingChildren;
    // The stalled children's connections take little into the system's
    // buffers on our side too, as over a slow line: what they do not read
    // soon waits in the node, and their queues reach the bound of all
    // children.
    bool slowLines;
    // Seconds the parent floods: MARLPINE_BENCH_DNET_SECONDS, else the
    // scene's own.
    int Seconds() const
    {
        const char* text = std::getenv("MARLPINE_BENCH_DNET_SECONDS");
        const int seconds = text ? std::atoi(text) : 0;
        return seconds > 0 ? seconds : defaultSeconds;
    }
};
// Many searches for children that never read.
constexpr FloodScene kStalledScene{3000, 30, 30, 0, false};
// Children that read at once beside many that never read. A reading child
// could lose searches once the stalled children's queues reached the bound
// of all children, some 11 s in, until those children were closed: 20 s
// show what a minute does.
constexpr FloodScene kReadingScene{500, 20, 40, 2, true};
constexpr int kFloodMatchEvery = 10;

// Goals the figures are printed beside.
constexpr double kFloodGrowthGoalMiB = 64;
constexpr double kAnswerAfterFloodGoalS = 10;
constexpr double kWindowThreadDelayGoalS = 2;
constexpr int kReadingChildLossGoal = 0;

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

// The parent's side: on its own thread, sends the flood at the set rate in
// batches every 10 ms (a send blocks while the node does not read), then
// waits to be told to send the ordinary search.
class FloodingParent {
public:
    FloodingParent(int fd, int searchesPerSecond) : m_fd(fd), m_searchesPerSecond(searchesPerSecond) {}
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
        const int perBatch = m_searchesPerSecond / 100;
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
    int m_searchesPerSecond;
    std::thread m_thread;
    std::atomic<bool> m_floodSent{false};
    std::atomic<bool> m_failed{false};
    std::atomic<double> m_floodSeconds{0};
    std::atomic<int> m_searches{0};
    std::atomic<int> m_matching{0};
};

// Children that read everything at once, on a thread of their own: the
// tokens of the searches each one got.
class ReadingChildren {
public:
    ~ReadingChildren() { Stop(); }

    void Add(int fd)
    {
        m_fds.push_back(fd);
        m_pending.emplace_back();
        m_tokens.emplace_back();
    }
    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Whether every child got the search with the token.
    bool AllGot(uint32_t token) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::set<uint32_t>& tokens : m_tokens) {
            if (tokens.count(token) == 0)
                return false;
        }
        return true;
    }
    // How many of the tokens below `searches` the child did not get.
    int Lost(size_t child, int searches) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::set<uint32_t>& tokens = m_tokens[child];
        const auto end = tokens.lower_bound(uint32_t(searches));
        return searches - int(std::distance(tokens.begin(), end));
    }
    size_t Count() const { return m_fds.size(); }

private:
    void Run()
    {
        std::vector<pollfd> entries;
        for (int fd : m_fds)
            entries.push_back(pollfd{fd, POLLIN, 0});
        char buffer[65536];
        while (!m_stop.load()) {
            if (::poll(entries.data(), entries.size(), 50) <= 0)
                continue;
            for (size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].revents == 0)
                    continue;
                const ssize_t n = ::recv(m_fds[i], buffer, sizeof buffer, MSG_DONTWAIT);
                if (n <= 0) {
                    entries[i].fd = -1; // closed: nothing more comes
                    continue;
                }
                m_pending[i].append(buffer, size_t(n));
                Take(i);
            }
        }
    }
    // The complete frames of child i: a search is code 3, inner code 49,
    // the user, then the token.
    void Take(size_t i)
    {
        std::string& pending = m_pending[i];
        size_t at = 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        while (pending.size() - at >= 4) {
            const uint32_t length = U32At(pending, at);
            if (pending.size() - at - 4 < length)
                break;
            const size_t body = at + 4;
            if (length >= 9 && pending[body] == '\3' && U32At(pending, body + 1) == 49) {
                const size_t user = U32At(pending, body + 5);
                if (9 + user + 4 <= length)
                    m_tokens[i].insert(U32At(pending, body + 9 + user));
            }
            at = body + length;
        }
        pending.erase(0, at);
    }
    static uint32_t U32At(const std::string& bytes, size_t at)
    {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
        return value;
    }

    std::vector<int> m_fds;
    std::vector<std::string> m_pending;
    mutable std::mutex m_mutex;
    std::vector<std::set<uint32_t>> m_tokens;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Prints the figures of one client's run beside their goals.
inline void PrintFloodFigures(const char* client, const FloodScene& scene, double growthMiB, double answerS,
                              double delayS, double floodS, int childrenLeft, bool answered)
{
    const int seconds = scene.Seconds();
    if (scene.readingChildren > 0)
        std::printf("%s, distributed node with %d children that read at once beside %d that never read, parent "
                    "sending %d searches/s for %d s (1 in %d matching):\n",
                    client, scene.readingChildren, scene.stalledChildren, scene.searchesPerSecond, seconds,
                    kFloodMatchEvery);
    else
        std::printf("%s, distributed node with %d children that never read, parent sending %d searches/s for %d s "
                    "(1 in %d matching):\n",
                    client, scene.stalledChildren, scene.searchesPerSecond, seconds, kFloodMatchEvery);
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

// Prints what each reading child lost of the flood beside the goal.
inline void PrintReadingChildLosses(const ReadingChildren& readers, int searches, bool allCame)
{
    for (size_t i = 0; i < readers.Count(); ++i)
        std::printf("  reading child %zu lost %d of %d searches (goal: %d)%s\n", i + 1, readers.Lost(i, searches),
                    searches, kReadingChildLossGoal, allCame ? "" : ", and the search after the flood never came");
}

} // namespace bench
