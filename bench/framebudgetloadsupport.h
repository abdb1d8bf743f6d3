// The load on a client's frame budget that the benchmarks of both clients
// run: 256 connections from 256 loopback addresses that each send 1 MiB of
// a frame of 1 MiB and a byte, then nothing, filling the 256 MiB budget;
// then honest peers whose answers (one frame each) arrive at once, each at
// its own steady pace. Plain sockets and threads of their own, so that the
// figures are the client's alone.
#pragma once

#include "bench/benchsupport.h"
#include "bench/loopbacksupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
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
};

// The figures, one line each: an answer's completion beside the holders,
// next to its own pace; then how many holders made way.
inline void PrintAnswerFigure(const char* client, const char* what, const PacedAnswer& answer, double wholeS)
{
    const double mib = double(answer.body.size()) / (1024.0 * 1024.0);
    if (wholeS < 0) {
        std::printf("%s: %s of %.1f MiB at %.2f MiB/s beside %d idle holders filling the budget: NOT whole "
                    "(%.1f MiB sent%s; goal: whole, within %.1fx its pace of %.2f s)\n",
                    client, what, mib, answer.bytesPerSecond / (1024.0 * 1024.0), kIdleHolders,
                    double(answer.sent) / (1024.0 * 1024.0), answer.cut ? ", cut" : "", kHonestPaceGoal,
                    answer.PaceS());
        return;
    }
    std::printf("%s: %s of %.1f MiB at %.2f MiB/s beside %d idle holders filling the budget: whole in %.2f s, "
                "%.2fx its pace of %.2f s (goal: whole, within %.1fx)\n",
                client, what, mib, answer.bytesPerSecond / (1024.0 * 1024.0), kIdleHolders, wholeS,
                wholeS / answer.PaceS(), answer.PaceS(), kHonestPaceGoal);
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
