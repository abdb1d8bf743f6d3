#include "classic/core/connector.h"

#include "classic/core/framebudget.h"
#include "classic/core/functor.h"
#include "classic/core/peeradmission.h"
#include "classic/core/threadpump.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace {
std::atomic<Connector *> g_theConnector{nullptr};
} // namespace

Connector::Connector(PeerAdmission &admission, FrameBudget &frameBudget, AcceptFunction accept)
    : m_admission(admission), m_frameBudget(frameBudget), m_accept(accept),
      m_connectBound(admission.GetLimits().connects),
      m_relayedBound(std::min<size_t>(admission.GetLimits().relayed, m_connectBound / 2))
{
    m_connectQueue.Started().Connect(this, &Connector::OnConnectRequest);
    m_serverConnectQueue.Started().Connect(this, &Connector::OnServerConnectRequest);
    m_relayedConnectQueue.Started().Connect(this, &Connector::OnRelayedConnectRequest);
    g_theConnector.store(this, std::memory_order_release);
}

Connector::~Connector()
{
    StopListening();
    if (m_connectThread.joinable()) {
        // The connects still under way end with the thread: nobody would
        // take their results.
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopConnecting = true;
        }
        Wake();
        m_connectThread.join();
    }
    if (m_connectWakeFd >= 0)
        close(m_connectWakeFd);
    // Results posted but not yet run are dropped with this object: their
    // handles would reach nobody.
    std::set<SocketHandle *> orphans;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        orphans.swap(m_inFlight);
    }
    for (SocketHandle *handle : orphans)
        delete handle;
    Connector *self = this;
    g_theConnector.compare_exchange_strong(self, nullptr);
}

Connector *Connector::GetInstance()
{
    return g_theConnector.load(std::memory_order_acquire);
}

uint16_t Connector::Listen(uint16_t port, uint32_t bindAddress)
{
    if (IsListening())
        return 0;
    const plat::net::SOCKET s = plat::net::CreateTcpSocket();
    if (s == plat::net::INVALID_SOCKET)
        return 0;
    // Without SO_REUSEADDR a restart within TIME_WAIT could not bind the
    // port again; it still refuses a port another socket listens on.
    plat::net::SetReuseAddress(s, true);
    uint16_t bound = port;
    uint32_t boundAddress = 0;
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0 || !plat::net::Bind(s, bindAddress, port) || !plat::net::SetNonBlocking(s, true) ||
        !plat::net::Listen(s, kListenBacklog) || (port == 0 && !plat::net::GetSocketName(s, boundAddress, bound))) {
        plat::net::CloseSocket(s);
        if (wake >= 0)
            close(wake);
        return 0;
    }
    m_listenSocket = s;
    m_wakeFd = wake;
    m_thread = new PollingThread(this, s, wake);
    if (!m_thread->Start()) {
        CloseListenSocket();
        return 0;
    }
    return bound;
}

void Connector::StopListening()
{
    if (m_thread) {
        m_thread->RequestStop();
        if (m_wakeFd >= 0) {
            const uint64_t one = 1;
            const ssize_t written = write(m_wakeFd, &one, sizeof one);
            (void)written;
        }
        // Waits for the current poll to return; the thread's deletion is
        // posted to the application pump. Only then is the listening socket
        // closed, so its number is never freed under a running poll.
        m_thread->Stop();
        m_thread = nullptr;
    }
    if (m_listenSocket != plat::net::INVALID_SOCKET) {
        plat::net::CloseSocket(m_listenSocket);
        m_listenSocket = plat::net::INVALID_SOCKET;
    }
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
        m_wakeFd = -1;
    }
}

void Connector::CloseListenSocket()
{
    if (m_thread) {
        m_thread->Stop(); // not running: its deletion is posted at once
        m_thread = nullptr;
    }
    StopListening();
}

void Connector::GetLocalAddress(char *buffer)
{
    const std::string text = plat::net::GetLocalAddress();
    const size_t length = text.size() < 15 ? text.size() : 15;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

SocketHandle *Connector::Connect(uint32_t address, uint16_t port, uint32_t timeoutMs)
{
    const plat::net::SOCKET s = plat::net::CreateTcpSocket();
    if (s == plat::net::INVALID_SOCKET)
        return nullptr;
    auto *handle = new SocketHandle(s);
    handle->UseSocket([](plat::net::SOCKET sock) {
        plat::net::SetReuseAddress(sock, true);
        plat::net::SetKeepAlive(sock, true);
    });
    // Only this thread knows the handle yet, so the socket is used outside
    // the handle lock, which a connect of many seconds must not hold.
    const plat::net::SOCKET sock = handle->GetSocket();
    if (!plat::net::Bind(sock, 0, 0) || !plat::net::Connect(sock, address, port, timeoutMs)) {
        delete handle;
        return nullptr;
    }
    return handle;
}

void Connector::OnConnectRequest(uint32_t id, unsigned int address, unsigned short port)
{
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_peerConnectsUnderWay >= m_connectBound)
            refused = true;
        else
            ++m_peerConnectsUnderWay;
    }
    if (!refused) {
        Enqueue(ConnectWork{id, address, static_cast<uint16_t>(port), m_connectTimeoutMs, Lane::Peer});
        return;
    }
    // Posted, as every result is: the requester is still starting.
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new member_call1<Connector, uint32_t>(this, &Connector::OnConnectRefused, id));
}

void Connector::OnServerConnectRequest(uint32_t id, unsigned int address, unsigned short port)
{
    Enqueue(ConnectWork{id, address, static_cast<uint16_t>(port), m_connectTimeoutMs, Lane::Server});
}

void Connector::OnRelayedConnectRequest(uint32_t id, unsigned int address, unsigned short port)
{
    bool refused = false;
    uint32_t givenUp = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool full = m_relayedAge.size() >= m_relayedBound || m_peerConnectsUnderWay >= m_connectBound;
        if (full && !m_relayedByAge.empty()) {
            // The one pending longest makes way: its place passes to this one.
            givenUp = m_relayedByAge.begin()->second;
            GiveUpRelayedLocked(givenUp);
        } else if (full) {
            refused = true;
        }
        if (!refused) {
            ++m_peerConnectsUnderWay;
            const uint64_t age = m_nextRelayedOrder++;
            m_relayedByAge.emplace(age, id);
            m_relayedAge.emplace(id, age);
        }
    }
    ThreadPump *pump = GetApplicationPump();
    if (givenUp != 0 && pump)
        pump->Post(new member_call1<Connector, uint32_t>(this, &Connector::OnRelayedConnectRefused, givenUp));
    if (!refused) {
        Enqueue(ConnectWork{id, address, static_cast<uint16_t>(port), m_connectTimeoutMs, Lane::Relayed});
        return;
    }
    if (pump)
        pump->Post(new member_call1<Connector, uint32_t>(this, &Connector::OnRelayedConnectRefused, id));
}

bool Connector::GiveUpRelayedLocked(uint32_t id)
{
    const auto found = m_relayedAge.find(id);
    if (found == m_relayedAge.end())
        return false;
    m_relayedByAge.erase(found->second);
    m_relayedAge.erase(found);
    --m_peerConnectsUnderWay;
    // Not started yet: it never will be. Else the connecting thread closes
    // its socket before it starts anything asked for after this.
    for (auto work = m_newConnects.begin(); work != m_newConnects.end(); ++work) {
        if (work->lane == Lane::Relayed && work->id == id) {
            m_newConnects.erase(work);
            return true;
        }
    }
    m_relayedGivenUp.push_back(id);
    return true;
}

void Connector::CancelRelayedConnect(uint32_t id)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!GiveUpRelayedLocked(id))
            return;
        wake = !m_relayedGivenUp.empty();
    }
    if (wake)
        Wake();
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new member_call1<Connector, uint32_t>(this, &Connector::OnRelayedConnectRefused, id));
}

void Connector::Enqueue(const ConnectWork &work)
{
    if (!m_connectThread.joinable()) {
        if (m_connectWakeFd < 0)
            m_connectWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_connectWakeFd >= 0) {
            try {
                m_connectThread = std::thread(&Connector::ConnectLoop, this);
            } catch (const std::system_error &) {}
        }
        if (!m_connectThread.joinable()) {
            PostConnected(work, nullptr); // no thread to connect on: it fails
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_newConnects.push_back(work);
    }
    Wake();
}

void Connector::Wake()
{
    const uint64_t one = 1;
    const ssize_t written = write(m_connectWakeFd, &one, sizeof one);
    (void)written;
}

void Connector::OnConnectRefused(uint32_t id)
{
    m_connectQueue.CompleteAndReport(id, nullptr);
}

void Connector::OnRelayedConnectRefused(uint32_t id)
{
    m_relayedConnectQueue.CompleteAndReport(id, nullptr);
}

void Connector::ConnectLoop()
{
    using Clock = std::chrono::steady_clock;
    struct Attempt {
        ConnectWork work;
        std::multimap<Clock::time_point, plat::net::SOCKET>::iterator deadline;
    };
    std::unordered_map<plat::net::SOCKET, Attempt> attempts;
    std::multimap<Clock::time_point, plat::net::SOCKET> deadlines;
    std::unordered_map<uint32_t, plat::net::SOCKET> relayed; // the relayed attempts, by request
    std::vector<ConnectWork> started;
    std::vector<uint32_t> givenUp;
    std::vector<epoll_event> events(256);

    // The poller waits for the wake descriptor and for every connect under
    // way. Made when the thread starts; when the system has no descriptor
    // or memory for it then, it is tried again at each later request.
    int poller = -1;
    const auto makePoller = [&] {
        if (poller >= 0)
            return true;
        poller = epoll_create1(EPOLL_CLOEXEC);
        if (poller < 0)
            return false;
        epoll_event wake{};
        wake.events = EPOLLIN;
        wake.data.fd = m_connectWakeFd;
        if (epoll_ctl(poller, EPOLL_CTL_ADD, m_connectWakeFd, &wake) != 0) {
            close(poller);
            poller = -1;
            return false;
        }
        return true;
    };
    // A socket is watched for writing, level-triggered, while its connect
    // is under way and not a moment longer: once connected it stays
    // writable, and a socket left on the poller would end every wait at
    // once for as long as its connection lasts.
    const auto forget = [&](plat::net::SOCKET s) { epoll_ctl(poller, EPOLL_CTL_DEL, s, nullptr); };

    const auto drop = [&](std::unordered_map<plat::net::SOCKET, Attempt>::iterator found) {
        if (found->second.work.lane == Lane::Relayed)
            relayed.erase(found->second.work.id);
        deadlines.erase(found->second.deadline);
        attempts.erase(found);
    };
    // A connected socket is handed over blocking, as every other handle.
    const auto finish = [&](plat::net::SOCKET s, bool connected) {
        forget(s);
        const auto found = attempts.find(s);
        if (found == attempts.end())
            return;
        const ConnectWork work = found->second.work;
        drop(found);
        SocketHandle *handle = nullptr;
        if (connected && plat::net::SetNonBlocking(s, false)) {
            handle = new SocketHandle(s);
            handle->SetFrameBudget(&m_frameBudget);
        } else {
            plat::net::CloseSocket(s);
        }
        PostConnected(work, handle);
    };
    const auto start = [&](const ConnectWork &work) {
        const plat::net::SOCKET s = plat::net::CreateTcpSocket();
        if (s == plat::net::INVALID_SOCKET) {
            PostConnected(work, nullptr);
            return;
        }
        plat::net::SetReuseAddress(s, true);
        plat::net::SetKeepAlive(s, true);
        int begun = -1;
        if (plat::net::Bind(s, 0, 0) && plat::net::SetNonBlocking(s, true))
            begun = plat::net::StartConnect(s, work.address, work.port);
        epoll_event watch{};
        watch.events = EPOLLOUT;
        watch.data.fd = s;
        if (begun < 0 || (begun == 0 && epoll_ctl(poller, EPOLL_CTL_ADD, s, &watch) != 0)) {
            plat::net::CloseSocket(s);
            PostConnected(work, nullptr);
            return;
        }
        const auto deadline = deadlines.emplace(Clock::now() + std::chrono::milliseconds(work.timeoutMs), s);
        attempts.emplace(s, Attempt{work, deadline});
        if (work.lane == Lane::Relayed)
            relayed[work.id] = s;
        if (begun == 1)
            finish(s, true);
    };
    const auto drainWake = [&] {
        uint64_t count = 0;
        const ssize_t got = read(m_connectWakeFd, &count, sizeof count);
        (void)got;
    };

    for (;;) {
        bool stop = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            stop = m_stopConnecting;
            started.swap(m_newConnects);
            givenUp.swap(m_relayedGivenUp);
        }
        if (stop)
            break;
        // Relayed attempts given up close their sockets before anything
        // asked for after them starts: the place each held is taken already.
        for (uint32_t id : givenUp) {
            const auto socket = relayed.find(id);
            if (socket == relayed.end())
                continue; // it ended meanwhile, and its result reaches nobody
            const plat::net::SOCKET s = socket->second;
            forget(s);
            drop(attempts.find(s));
            plat::net::CloseSocket(s);
        }
        givenUp.clear();
        if (!makePoller()) {
            // No connect can be waited for: those at hand fail as a connect
            // that found nobody would, and the thread sleeps until the next
            // request (or the stop), when it tries to make the poller again.
            if (started.empty()) {
                plat::net::PollReadable(m_connectWakeFd, -1);
                drainWake();
            }
            for (const ConnectWork &work : started)
                PostConnected(work, nullptr);
            started.clear();
            continue;
        }
        for (const ConnectWork &work : started)
            start(work);
        started.clear();
        const Clock::time_point now = Clock::now();
        while (!deadlines.empty() && deadlines.begin()->first <= now)
            finish(deadlines.begin()->second, false);

        int timeoutMs = -1;
        if (!deadlines.empty()) {
            const auto left = deadlines.begin()->first - Clock::now();
            // Rounded up, so that a wait never ends just short of a deadline.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
            timeoutMs = ms < 0 ? 0 : static_cast<int>(ms);
        }
        const int ready = epoll_wait(poller, events.data(), static_cast<int>(events.size()), timeoutMs);
        for (int i = 0; i < ready; ++i) {
            const int fd = events[static_cast<size_t>(i)].data.fd;
            if (fd == m_connectWakeFd) {
                drainWake();
                continue;
            }
            const bool failed = (events[static_cast<size_t>(i)].events & (EPOLLERR | EPOLLHUP)) != 0;
            finish(fd, !failed && plat::net::ConnectError(fd) == 0);
        }
    }
    for (const auto &attempt : attempts)
        plat::net::CloseSocket(attempt.first);
    if (poller >= 0)
        close(poller);
}

void Connector::PostConnected(const ConnectWork &work, SocketHandle *handle)
{
    if (work.lane == Lane::Relayed) {
        // Admitted before it leaves its place, so that the descriptor counts
        // all along. One given up meanwhile has had its result already.
        bool counted = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            counted = m_relayedAge.count(work.id) != 0;
        }
        if (counted && handle && !m_admission.Admit(handle)) {
            delete handle; // refused: the peer sees the connection end
            handle = nullptr;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto found = m_relayedAge.find(work.id);
            counted = found != m_relayedAge.end();
            if (counted) {
                m_relayedByAge.erase(found->second);
                m_relayedAge.erase(found);
                --m_peerConnectsUnderWay;
            }
        }
        if (!counted) {
            delete handle;
            return;
        }
    } else if (work.lane == Lane::Peer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_peerConnectsUnderWay;
    }
    ThreadPump *pump = GetApplicationPump();
    if (!pump) {
        delete handle;
        return;
    }
    if (handle) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inFlight.insert(handle);
    }
    void (Connector::*deliver)(uint32_t, SocketHandle *) = &Connector::OnConnected;
    if (work.lane == Lane::Server)
        deliver = &Connector::OnServerConnected;
    else if (work.lane == Lane::Relayed)
        deliver = &Connector::OnRelayedConnected;
    pump->Post(new member_call2<Connector, uint32_t, SocketHandle *>(this, deliver, work.id, handle));
}

void Connector::PostAccepted(SocketHandle *handle)
{
    ThreadPump *pump = GetApplicationPump();
    if (!pump) {
        delete handle;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inFlight.insert(handle);
    }
    pump->Post(new member_call1<Connector, SocketHandle *>(this, &Connector::OnAccepted, handle));
}

bool Connector::TakeInFlight(SocketHandle *handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inFlight.erase(handle) != 0;
}

void Connector::OnAccepted(SocketHandle *handle)
{
    if (!TakeInFlight(handle))
        return;
    if (Accepted.GetSubscriberCount() == 0) {
        delete handle; // nobody would ever close it
        return;
    }
    Accepted.Fire(handle);
}

void Connector::OnConnected(uint32_t id, SocketHandle *handle)
{
    if (handle && !TakeInFlight(handle))
        return;
    if (!m_connectQueue.CompleteAndReport(id, handle))
        delete handle; // the requester is gone: nothing else would close it
}

void Connector::OnServerConnected(uint32_t id, SocketHandle *handle)
{
    if (handle && !TakeInFlight(handle))
        return;
    if (!m_serverConnectQueue.CompleteAndReport(id, handle))
        delete handle;
}

void Connector::OnRelayedConnected(uint32_t id, SocketHandle *handle)
{
    if (handle && !TakeInFlight(handle))
        return;
    if (!m_relayedConnectQueue.CompleteAndReport(id, handle))
        delete handle; // its admission entry goes with it
}

void Connector::PollingThread::Run()
{
    const int ready = plat::net::PollReadable(m_listenSocket, kPollTimeoutMs, m_wakeFd);
    if (ready == 0)
        return;
    if (ready < 0) {
        Rest(m_owner->m_admission.OnAcceptFailed(plat::net::LastError()));
        return;
    }
    // The listening socket is non-blocking: a connection that vanished
    // before this accept fails at once instead of blocking the thread. The
    // queue is emptied in one go, as far as a burst goes: its few places
    // fill fast under many connections, and each one missed costs its
    // peer a retry a second or more later.
    for (int taken = 0; taken < kAcceptBurst && !IsStopRequested(); ++taken) {
        const plat::net::SOCKET s = m_owner->m_accept(m_listenSocket);
        if (s == plat::net::INVALID_SOCKET) {
            const int error = plat::net::LastError();
            if (taken > 0 && (error == EAGAIN || error == EWOULDBLOCK))
                return; // all taken
            Rest(m_owner->m_admission.OnAcceptFailed(error));
            return;
        }
        Take(s);
    }
}

void Connector::PollingThread::Take(plat::net::SOCKET s)
{
    auto *handle = new SocketHandle(s);
    if (!m_owner->m_admission.Admit(handle)) {
        delete handle; // refused: the peer sees the connection end
        return;
    }
    handle->SetFrameBudget(&m_owner->m_frameBudget);
    handle->UseSocket([](plat::net::SOCKET sock) {
        plat::net::SetReuseAddress(sock, true);
        plat::net::SetKeepAlive(sock, true);
    });
    m_owner->PostAccepted(handle);
}

void Connector::PollingThread::Rest(uint32_t ms)
{
    if (ms == 0 || IsStopRequested())
        return;
    // The wake descriptor stays readable once a stop has written to it.
    plat::net::PollReadable(m_wakeFd, static_cast<int>(ms));
}
