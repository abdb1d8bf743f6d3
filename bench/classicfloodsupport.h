// Varn's window thread in the benchmarks that flood it: the components a
// private message goes through, the application pump run as the program
// runs it, and a flood's arrivals posted to that pump with private messages
// among them, whose acknowledgements are timed.
#pragma once

#include "bench/benchsupport.h"

#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/pumpapp.h"
#include "classic/core/servermessenger.h"
#include "classic/core/threadpump.h"
#include "classic/core/weakref.h"
#include "classic/network/loginmanager.h"
#include "classic/network/userstatusmanager.h"
#include "classic/platform/qteventsource.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/messagingmanager.h"
#include "classic/social/serverlink.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace bench {

// The components a private message goes through, made in the order the
// program makes them and taken down in the reverse. A benchmark makes its
// own components after these (they register with the persistence as they
// are made), then loads the saved state.
struct ClassicMessagingCore {
    explicit ClassicMessagingCore(const std::string &folder)
        : persistence(std::make_unique<PersistenceManager>(folder)), messenger(std::make_unique<ServerMessenger>()),
          login(std::make_unique<LoginManager>()), statuses(std::make_unique<UserStatusManager>()),
          messaging(std::make_unique<MessagingManager>()), ignores(std::make_unique<IgnoreManager>())
    {}

    // The user's name set and the saved state of every component loaded.
    void LoadAs(const std::string &user)
    {
        login->SetUserName(user);
        persistence->LoadAll();
    }

    std::unique_ptr<PersistenceManager> persistence;
    std::unique_ptr<ServerMessenger> messenger;
    std::unique_ptr<LoginManager> login;
    std::unique_ptr<UserStatusManager> statuses;
    std::unique_ptr<MessagingManager> messaging;
    std::unique_ptr<IgnoreManager> ignores;
};

// The window thread's loop as the program runs it: the application pump with
// Qt's events served by its loop call. The pump is the application's while
// this lives.
class ClassicAppLoop {
public:
    ClassicAppLoop() : m_app(&m_events)
    {
        m_events.SetNestedWork([this] { m_app.GetPump()->RunNestedPass(); },
                               [this] { return m_app.GetPump()->TimeUntilNestedWork(); });
        SetApplicationPump(m_app.GetPump());
    }
    ~ClassicAppLoop() { SetApplicationPump(nullptr); }
    ClassicAppLoop(const ClassicAppLoop &) = delete;
    ClassicAppLoop &operator=(const ClassicAppLoop &) = delete;

    CPumpApp &App() { return m_app; }
    ThreadPump &Pump() { return *m_app.GetPump(); }

private:
    ui::QtEventSource m_events;
    CPumpApp m_app;
};

// How the window thread kept up with a flood: the longest it was not free
// (between two of its ticks), and the private messages among the flood,
// those acknowledged and the latest acknowledgement.
struct WindowThreadFigures {
    double longestStretchMs = 0;
    double maxAckMs = -1;
    int acks = 0;
    int messages = 0;
};

// A private message from "friend" as the server sends it.
inline MemStream PrivateMessage(uint32_t id)
{
    MemStream body;
    WriteValue(body, id);
    WriteValue(body, uint32_t(1700000000));
    body << std::string("friend");
    body << std::string("are you there?");
    WriteValue(body, uint8_t(1));
    return body;
}

// Stands in for the server while it lives: what the client sends the server
// goes nowhere, and the latest acknowledgement of a private message is
// timed.
class AckClock {
public:
    AckClock()
        : m_previous(social::SetServerSendHook([this](uint32_t code, const MemStream &) {
              if (code == MessagingManager::SM_MESSAGE_ACKED)
                  m_lastAck = std::chrono::steady_clock::now();
              return true;
          }))
    {}
    ~AckClock() { social::SetServerSendHook(m_previous); }
    AckClock(const AckClock &) = delete;
    AckClock &operator=(const AckClock &) = delete;

    // A private message from the server, dispatched as the messenger
    // dispatches what it reads: acknowledged at once if at all, the time
    // from its arrival counted in the figures.
    void Deliver(ServerMessenger &messenger, uint32_t id, std::chrono::steady_clock::time_point arrived,
                 WindowThreadFigures &figures)
    {
        m_lastAck = std::chrono::steady_clock::time_point();
        MemStream body = PrivateMessage(id);
        messenger.MessageReceived.Fire(MessagingManager::SM_MESSAGE_USER, body);
        ++figures.messages;
        if (m_lastAck != std::chrono::steady_clock::time_point()) {
            ++figures.acks;
            figures.maxAckMs = std::max(figures.maxAckMs, MsBetween(arrived, m_lastAck));
        }
    }

private:
    std::chrono::steady_clock::time_point m_lastAck;
    social::ServerSendHook m_previous;
};

// A flood's arrivals posted to the window thread's pump when they fall due,
// as the socket layer posts what it reads, with a private message from the
// server every messageSpacingMs among them while arrivals are still to
// come. A tick every tickMs notes how late it came (the thread was busy
// meanwhile) and posts what fell due; once all is handled, Finished is told
// the thread's CPU time since the start.
class WindowThreadFlood : public Weakable {
public:
    using Clock = std::chrono::steady_clock;

    WindowThreadFlood(ThreadPump &pump, ServerMessenger &messenger, AckClock &acks, uint32_t tickMs,
                      int messageSpacingMs)
        : m_pump(pump), m_messenger(messenger), m_acks(acks), m_tickMs(tickMs), m_messageSpacingMs(messageSpacingMs)
    {}
    ~WindowThreadFlood() override = default;

    void Start()
    {
        m_start = Clock::now();
        m_lastTick = m_start;
        m_cpuStart = ThreadCpuMs();
        m_pump.Schedule(new member_call0<WindowThreadFlood>(this, &WindowThreadFlood::OnTick), m_tickMs, true);
    }

    const WindowThreadFigures &Window() const { return m_window; }

protected:
    ThreadPump &Pump() { return m_pump; }

    // At every tick, before what fell due is posted.
    virtual void OnTickStart() {}
    // Posts the flood's own arrivals due by elapsedMs after the start; true
    // while some are still to come.
    virtual bool PostDue(double elapsedMs) = 0;
    // Whether every arrival posted has been handled (the messages aside).
    virtual bool AllHandled() const = 0;
    // Once, when all is handled.
    virtual void Finished(double cpuMs) = 0;

private:
    void OnTick()
    {
        const Clock::time_point now = Clock::now();
        m_window.longestStretchMs = std::max(m_window.longestStretchMs, MsBetween(m_lastTick, now));
        OnTickStart();
        const double elapsed = MsBetween(m_start, Clock::now());
        const bool toCome = PostDue(elapsed);
        while (toCome && elapsed >= double(m_nextMessage * m_messageSpacingMs)) {
            m_pump.Post(new member_call2<WindowThreadFlood, uint32_t, Clock::time_point>(
                this, &WindowThreadFlood::OnMessage, uint32_t(m_nextMessage), Clock::now()));
            ++m_nextMessage;
        }
        if (!m_finished && AllHandled() && m_messagesDone == m_nextMessage) {
            m_finished = true;
            Finished(ThreadCpuMs() - m_cpuStart);
        }
        m_lastTick = Clock::now();
    }

    void OnMessage(uint32_t id, Clock::time_point arrived)
    {
        m_acks.Deliver(m_messenger, id, arrived, m_window);
        ++m_messagesDone;
    }

    ThreadPump &m_pump;
    ServerMessenger &m_messenger;
    AckClock &m_acks;
    const uint32_t m_tickMs;
    const int m_messageSpacingMs;
    WindowThreadFigures m_window;
    bool m_finished = false;
    Clock::time_point m_start;
    Clock::time_point m_lastTick;
    double m_cpuStart = 0;
    int m_nextMessage = 0;
    int m_messagesDone = 0;
};

// The window thread's figures, each on a line of its own after the indent
// and next to its goal.
inline void PrintLongestBusy(const char *indent, const WindowThreadFigures &f, double goalMs)
{
    std::printf("%slongest the window thread was not free: %.1f ms (goal: at most %.0f ms)\n", indent,
                f.longestStretchMs, goalMs);
}
inline void PrintAcknowledgements(const char *indent, const WindowThreadFigures &f, double goalMs)
{
    std::printf("%sprivate messages acknowledged: %d of %d, the latest after %.1f ms (goal: within %.0f ms)\n", indent,
                f.acks, f.messages, f.maxAckMs, goalMs);
}

} // namespace bench
