#pragma once

// Support for the socket tests: an application pump run on the test thread
// with the overlapped socket manager, and blocking raw I/O on the far end of
// a loopback connection. Waits for real sockets are bounded; nothing waits
// for a timer.

#include "classic/core/connector.h"
#include "classic/core/framebudget.h"
#include "classic/core/functor.h"
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/peeradmission.h"
#include "classic/core/sockethandle.h"
#include "classic/core/tests/pumpdrain.h"
#include "classic/core/threadpump.h"

#include "classic/platform/net.h"
#include "classic/platform/tests/loopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace sockettest {

using testnet::kLoopback;

// Ends a pump run once a condition holds (Poll).
class PumpStopper : public Weakable {
public:
    explicit PumpStopper(ThreadPump &pump) : m_pump(pump) {}
    // Ends the run once the condition holds (a repeating timed call).
    void Poll()
    {
        if (until && until())
            m_pump.RequestStop();
    }
    std::function<bool()> until;

private:
    ThreadPump &m_pump;
};

// Ends a pump run that lasts longer than a limit of real time, whatever the
// tick clock says (tests may stop it). With a poller, it also has the pump
// test the poller's condition every few milliseconds.
class Watchdog {
public:
    Watchdog(ThreadPump &pump, uint32_t limitMs, PumpStopper *poller = nullptr)
        : m_thread([this, &pump, limitMs, poller] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
              std::unique_lock<std::mutex> lock(m_mutex);
              while (!m_cancelled) {
                  if (std::chrono::steady_clock::now() >= deadline) {
                      expired = true;
                      pump.RequestStop();
                      return;
                  }
                  if (poller)
                      pump.Post(new member_call0<PumpStopper>(poller, &PumpStopper::Poll));
                  m_done.wait_until(
                      lock, poller ? std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(2))
                                   : deadline);
              }
          })
    {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cancelled = true;
            m_done.notify_all();
        }
        m_thread.join();
    }
    std::atomic<bool> expired{false};

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_cancelled = false;
    std::thread m_thread;
};

// The window thread of a test: the application pump, run on the test
// thread, and the overlapped socket manager.
class PumpEnv {
public:
    PumpEnv()
    {
        SetApplicationPump(&pump);
        manager.reset(new OverlappedSocketManager);
        EXPECT_TRUE(manager->Initialize());
    }
    ~PumpEnv()
    {
        // Deletions and thread finishes still queued run before the pump goes.
        RunPass();
        RunPass();
        manager.reset();
        RunPass();
        if (GetApplicationPump() == &pump)
            SetApplicationPump(nullptr);
    }

    // Observers call this after every event they record; it ends the run of
    // PumpUntil once its condition holds.
    void Notify()
    {
        if (m_until && m_until())
            pump.RequestStop();
    }

    // Runs the pump until done() holds after an observer's Notify; false
    // when it still does not hold after limitMs.
    bool PumpUntil(const std::function<bool()> &done, uint32_t limitMs = 20000)
    {
        if (done())
            return true;
        m_until = done;
        {
            Watchdog watchdog(pump, limitMs);
            pump.Run(false);
        }
        m_until = nullptr;
        return done();
    }

    // As PumpUntil, for conditions no observer reports: the condition is
    // tested every few milliseconds while the pump runs.
    bool PollUntil(const std::function<bool()> &done, uint32_t limitMs = 20000)
    {
        if (done())
            return true;
        PumpStopper stopper(pump);
        stopper.until = done;
        {
            Watchdog watchdog(pump, limitMs, &stopper);
            pump.Run(false);
        }
        return done();
    }

    // A pass of the pump (posted, loop and due timed calls), no waiting,
    // and more while calls posted meanwhile wait: a pass gives the loop its
    // turn after a short time, which a slow build reaches before they ran.
    // A chain that never ends stops after pumptest::kMaxRuns.
    void RunPass() { pumptest::RunPassesUntilNoneWait(pump); }

    ThreadPump pump;
    std::unique_ptr<OverlappedSocketManager> manager;

private:
    std::function<bool()> m_until;
};

// The admission and the frame budget of a connector, as a desktop
// session's descriptor limit gives them.
struct ConnectorGuards {
    explicit ConnectorGuards(PeerAdmission::Limits limits) : admission(limits) {}
    PeerAdmission admission;
    FrameBudget frames;
};

// A connector with guards of its own, for tests about other things, or
// with the limits given.
class TestConnector : private ConnectorGuards, public Connector {
public:
    explicit TestConnector(
        PeerAdmission::Limits limits = PeerAdmission::LimitsFor(PeerAdmission::kAssumedDescriptorLimit))
        : ConnectorGuards(limits), Connector(admission, frames)
    {}
    PeerAdmission &Admission() { return admission; }
    FrameBudget &Frames() { return frames; }
};

// A listener whose accept queue is full and who never accepts: the system
// drops further connection attempts without an answer, as a host behind a
// firewall that drops packets does, and a connect to it lasts until its
// time-out.
class DeadEndListener {
public:
    DeadEndListener() : m_listening(testnet::ListenAny(m_port, 0))
    {
        for (int i = 0; i < 8 && !m_full; ++i) {
            const plat::net::SOCKET s = plat::net::CreateTcpSocket();
            if (plat::net::Connect(s, kLoopback, m_port, 100)) {
                m_queued.push_back(s);
            } else {
                m_full = true;
                plat::net::CloseSocket(s);
            }
        }
    }
    ~DeadEndListener()
    {
        for (plat::net::SOCKET s : m_queued)
            plat::net::CloseSocket(s);
        plat::net::CloseSocket(m_listening);
    }
    uint16_t Port() const { return m_port; }
    bool Full() const { return m_full; }

private:
    uint16_t m_port = 0;
    plat::net::SOCKET m_listening;
    std::vector<plat::net::SOCKET> m_queued;
    bool m_full = false;
};

// Keeps every connection a connector's listener hands over, and tells the
// pump each time.
class AcceptRecorder : public Weakable {
public:
    explicit AcceptRecorder(PumpEnv &env) : m_env(env) {}
    ~AcceptRecorder() override
    {
        for (SocketHandle *handle : accepted)
            delete handle;
    }
    void OnAccepted(SocketHandle *handle)
    {
        accepted.push_back(handle);
        m_env.Notify();
    }
    std::vector<SocketHandle *> accepted;

private:
    PumpEnv &m_env;
};

// Blocking raw I/O on the test's end of a connection, each wait bounded.
inline bool WaitReadable(int fd, int timeoutMs = 10000)
{
    pollfd pfd{fd, POLLIN, 0};
    return poll(&pfd, 1, timeoutMs) == 1;
}

inline void WriteAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const int n = plat::net::Send(fd, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(n, 0) << "send failed";
        done += static_cast<size_t>(n);
    }
}

// Exactly n bytes; fewer when the stream ended or nothing came in time.
inline std::string ReadBytes(int fd, size_t n)
{
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < n) {
        if (!WaitReadable(fd))
            break;
        const size_t want = std::min(sizeof buffer, n - bytes.size());
        const int got = plat::net::Recv(fd, buffer, want);
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
}

// True when the peer ended the stream (nothing more to read).
inline bool AtEndOfStream(int fd)
{
    if (!WaitReadable(fd))
        return false;
    char byte;
    return plat::net::Recv(fd, &byte, 1) <= 0;
}

inline std::string U32(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

inline uint32_t ToU32(const std::string &bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < 4 && i < static_cast<int>(bytes.size()); ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
}

inline std::string Frame(const std::string &body)
{
    return U32(static_cast<uint32_t>(body.size())) + body;
}

// The body of the next frame; empty when none came.
inline std::string ReadFrame(int fd)
{
    const std::string header = ReadBytes(fd, 4);
    if (header.size() != 4)
        return std::string();
    return ReadBytes(fd, ToU32(header));
}

inline std::string Pattern(size_t size, unsigned seed = 1)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xff);
    return bytes;
}

} // namespace sockettest
