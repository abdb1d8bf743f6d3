#include "classic/platform/asyncio.h"

#include <cerrno>
#include <chrono>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

namespace {

// epoll data of the wake eventfd; socket entries carry (generation << 32 | fd)
// and generations start at 1, so this value never names a socket.
constexpr uint64_t kWakeMarker = ~uint64_t(0);

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

AsyncIo::AsyncIo(Callback callback) : m_callback(std::move(callback)) {}

AsyncIo::~AsyncIo()
{
    if (m_epoll >= 0)
        close(m_epoll);
    if (m_wake >= 0)
        close(m_wake);
}

bool AsyncIo::Open()
{
    if (m_epoll >= 0)
        return true;
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0)
        return false;
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) {
        close(m_wake);
        m_wake = -1;
        return false;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeMarker;
    if (epoll_ctl(epoll, EPOLL_CTL_ADD, m_wake, &ev) != 0) {
        close(epoll);
        close(m_wake);
        m_wake = -1;
        return false;
    }
    m_epoll = epoll;
    return true;
}

void AsyncIo::Deliver(const std::vector<Completion> &finished)
{
    if (!m_callback)
        return;
    for (const Completion &c : finished)
        m_callback(c);
}

// Watches fd for what its queues need: readable while a receive waits,
// writable while a send waits, nothing (not registered) when both are empty.
bool AsyncIo::UpdateInterest(int fd, FdState &state)
{
    uint32_t mask = 0;
    if (!state.receives.empty())
        mask |= EPOLLIN;
    if (!state.sends.empty())
        mask |= EPOLLOUT;
    if (mask == 0) {
        if (state.registered)
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        state.registered = false;
        return true;
    }
    epoll_event ev{};
    ev.events = mask;
    ev.data.u64 = (static_cast<uint64_t>(state.generation) << 32) | static_cast<uint32_t>(fd);
    int rc;
    if (state.registered) {
        rc = epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &ev);
        if (rc != 0 && errno == ENOENT) // the descriptor was closed and made anew
            rc = epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
    } else {
        rc = epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
        if (rc != 0 && errno == EEXIST)
            rc = epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &ev);
    }
    state.registered = rc == 0;
    return rc == 0;
}

// Moves every operation of the entry into `failed` and forgets the entry.
void AsyncIo::FailAll(std::map<int, FdState>::iterator it, std::vector<Completion> &failed)
{
    const int fd = it->first;
    FdState &state = it->second;
    for (const Op &op : state.receives)
        failed.push_back({op.kind, op.id, fd, op.buffer, op.length, false});
    for (const Op &op : state.sends)
        failed.push_back({op.kind, op.id, fd, op.buffer, op.length, false});
    if (state.registered)
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    m_fds.erase(it);
    m_sendsDone.notify_all();
}

void AsyncIo::Submit(Kind kind, int fd, void *buffer, int length, uint32_t id)
{
    std::vector<Completion> failed;
    if (length <= 0 || fd < 0 || m_epoll < 0) {
        failed.push_back({kind, id, fd, buffer, length, false});
    } else {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_fds.find(fd);
        if (it == m_fds.end()) {
            it = m_fds.emplace(fd, FdState()).first;
            it->second.generation = m_nextGeneration++;
            if (m_nextGeneration == 0)
                m_nextGeneration = 1;
        }
        FdState &state = it->second;
        (kind == Kind::Receive ? state.receives : state.sends).push_back({kind, id, buffer, length, 0});
        if (!UpdateInterest(fd, state)) // not a descriptor epoll can watch
            FailAll(it, failed);
    }
    Deliver(failed);
}

void AsyncIo::CancelFd(int fd)
{
    std::vector<Completion> failed;
    {
        // Transfers run under this lock, so once it is ours no recv or send
        // on fd is under way, and the entry is gone before we let go.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_fds.find(fd);
        if (it != m_fds.end())
            FailAll(it, failed);
    }
    Deliver(failed);
}

void AsyncIo::CancelAll()
{
    std::vector<Completion> failed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (!m_fds.empty())
            FailAll(m_fds.begin(), failed);
    }
    Deliver(failed);
}

void AsyncIo::Interrupt()
{
    if (m_wake >= 0) {
        const uint64_t one = 1;
        ssize_t rc = write(m_wake, &one, sizeof one);
        (void)rc;
    }
}

size_t AsyncIo::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t count = 0;
    for (const auto &entry : m_fds)
        count += entry.second.receives.size() + entry.second.sends.size();
    return count;
}

bool AsyncIo::WaitForSends(int fd, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_sendsDone.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0), [&] {
        const auto it = m_fds.find(fd);
        return it == m_fds.end() || it->second.sends.empty();
    });
}

AsyncIo::SendBacklog AsyncIo::FlushSends(int fd)
{
    SendBacklog backlog;
    std::vector<Completion> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_fds.find(fd);
        if (it != m_fds.end() && !it->second.sends.empty()) {
            FdState &state = it->second;
            Work(fd, state.sends, false, finished);
            for (const Op &op : state.sends) {
                backlog.pending.push_back(op.id);
                backlog.unwritten += static_cast<uint64_t>(op.length - op.done);
            }
            // While sends are left, the socket is watched as before.
            if (state.sends.empty()) {
                m_sendsDone.notify_all();
                if (state.receives.empty()) {
                    UpdateInterest(fd, state);
                    m_fds.erase(it);
                } else if (!UpdateInterest(fd, state)) {
                    FailAll(it, finished);
                }
            }
        }
    }
    Deliver(finished);
    return backlog;
}

// Works the head of one FIFO as far as the socket allows. `hangup` tells
// that the socket reported an error or hang-up: an operation that would
// still have to wait then fails instead of being polled for ever.
void AsyncIo::Work(int fd, std::deque<Op> &queue, bool hangup, std::vector<Completion> &finished)
{
    while (!queue.empty()) {
        Op &op = queue.front();
        char *at = static_cast<char *>(op.buffer) + op.done;
        const size_t rest = static_cast<size_t>(op.length - op.done);
        ssize_t n = op.kind == Kind::Receive ? recv(fd, at, rest, MSG_DONTWAIT)
                                             : send(fd, at, rest, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        bool failed = false;
        if (n > 0) {
            op.done += static_cast<int>(n);
            if (op.done < op.length)
                continue;
        } else if (n == 0 && op.kind == Kind::Send) {
            return; // nothing taken; wait for the next readiness
        } else if (n < 0 && WouldBlock(errno)) {
            if (!hangup)
                return;
            failed = true;
        } else {
            failed = true; // receive 0: the peer closed; or an error
        }
        finished.push_back({op.kind, op.id, fd, op.buffer, op.length, !failed});
        queue.pop_front();
    }
}

void AsyncIo::Service(int fd, uint32_t generation, uint32_t events, std::vector<Completion> &finished)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_fds.find(fd);
    if (it == m_fds.end() || it->second.generation != generation)
        return; // readiness of a descriptor that was cancelled meanwhile
    FdState &state = it->second;
    const bool hangup = (events & (EPOLLERR | EPOLLHUP)) != 0;
    if (events & (EPOLLIN | EPOLLERR | EPOLLHUP))
        Work(fd, state.receives, hangup, finished);
    if (events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) {
        Work(fd, state.sends, hangup, finished);
        if (state.sends.empty())
            m_sendsDone.notify_all();
    }
    if (state.receives.empty() && state.sends.empty()) {
        UpdateInterest(fd, state);
        m_fds.erase(it);
    } else if (!UpdateInterest(fd, state)) {
        FailAll(it, finished);
    }
}

void AsyncIo::Poll(int maxWaitMs)
{
    if (m_epoll < 0)
        return;
    epoll_event events[64];
    const int count = epoll_wait(m_epoll, events, 64, maxWaitMs);
    std::vector<Completion> finished;
    for (int i = 0; i < count; ++i) {
        const uint64_t data = events[i].data.u64;
        if (data == kWakeMarker) {
            uint64_t value;
            while (read(m_wake, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {}
            continue;
        }
        Service(static_cast<int>(data & 0xffffffffu), static_cast<uint32_t>(data >> 32), events[i].events, finished);
    }
    Deliver(finished);
}

} // namespace plat
