#include "classic/core/connector.h"

#include "classic/core/framebudget.h"
#include "classic/core/functor.h"
#include "classic/core/peeradmission.h"
#include "classic/core/threadpump.h"

#include "classic/platform/threads.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
std::atomic<Connector *> g_theConnector{nullptr};
} // namespace

Connector::Connector(PeerAdmission &admission, FrameBudget &frameBudget, AcceptFunction accept, ConnectFunction connect)
    : m_admission(admission), m_frameBudget(frameBudget), m_accept(accept), m_connect(connect)
{
    m_connectQueue.Started().Connect(this, &Connector::OnConnectRequest);
    g_theConnector.store(this, std::memory_order_release);
}

Connector::~Connector()
{
    StopListening();
    {
        // The connect threads use this object until they have posted their
        // result; each ends within its bounded connect. Requests still
        // waiting are dropped: nobody would take their results.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waitingConnects.clear();
        m_threadsDone.wait(lock, [this] { return m_connectThreads == 0; });
    }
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
    bool startThread = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_waitingConnects.size() >= kMaxWaitingConnects) {
            refused = true;
        } else {
            m_waitingConnects.push_back(ConnectWork{id, address, static_cast<uint16_t>(port), m_connectTimeoutMs});
            // A thread that finds the queue empty ends, so one more is
            // started while there is room for it.
            if (m_connectThreads < kMaxConnectThreads) {
                ++m_connectThreads;
                startThread = true;
            }
        }
    }
    if (startThread && !plat::StartDetachedThread(&Connector::ConnectThreadEntry, this)) {
        std::deque<ConnectWork> stranded;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_connectThreads;
            // With no thread left to take them, the waiting requests fail.
            if (m_connectThreads == 0)
                stranded.swap(m_waitingConnects);
        }
        for (const ConnectWork &work : stranded)
            PostConnected(work.id, nullptr);
    }
    // Posted, as every result is: the requester is still starting.
    if (refused) {
        if (ThreadPump *pump = GetApplicationPump())
            pump->Post(new member_call1<Connector, uint32_t>(this, &Connector::OnConnectRefused, id));
    }
}

void Connector::OnConnectRefused(uint32_t id)
{
    m_connectQueue.CompleteAndReport(id, nullptr);
}

void Connector::ConnectThreadEntry(void *argument)
{
    auto *connector = static_cast<Connector *>(argument);
    for (;;) {
        ConnectWork work{};
        {
            std::lock_guard<std::mutex> lock(connector->m_mutex);
            if (connector->m_waitingConnects.empty()) {
                --connector->m_connectThreads;
                // Notified under the lock: the destructor may free the
                // connector as soon as it sees the count at 0.
                connector->m_threadsDone.notify_all();
                return;
            }
            work = connector->m_waitingConnects.front();
            connector->m_waitingConnects.pop_front();
        }
        SocketHandle *handle = connector->m_connect(work.address, work.port, work.timeoutMs);
        if (handle)
            handle->SetFrameBudget(&connector->m_frameBudget);
        connector->PostConnected(work.id, handle);
    }
}

void Connector::PostConnected(uint32_t id, SocketHandle *handle)
{
    ThreadPump *pump = GetApplicationPump();
    if (!pump) {
        delete handle;
        return;
    }
    if (handle) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inFlight.insert(handle);
    }
    pump->Post(new member_call2<Connector, uint32_t, SocketHandle *>(this, &Connector::OnConnected, id, handle));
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
