/*
 * Maps the Windows-shaped socket interface onto POSIX calls. Addresses and ports arrive in host
 * order, and MakeAddress, GetSocketName, GetPeerName and the text helpers convert them. Failures
 * come back as -1 or false with errno kept for LastError, and accept, send, recv and poll retry
 * EINTR. Connect bounds a connect by polling a socket made non-blocking for the attempt and then
 * restores its mode; StartConnect and ConnectError split the same step for callers that wait on
 * their own. Accept moves new descriptors to FD_SETSIZE or above, for which RaiseDescriptorLimit
 * makes room.
 */
#include "classic/platform/net.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {
namespace net {

namespace {

// With address 0x7F000001 and port 80, the bytes stored are 7F 00 00 01 and 00 50.
sockaddr_in MakeAddress(uint32_t address, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    sa.sin_port = htons(port);
    return sa;
}

bool SetIntOption(SOCKET s, int level, int name, int value)
{
    return setsockopt(s, level, name, &value, sizeof value) == 0;
}

bool IsNonBlocking(SOCKET s)
{
    // A failing F_GETFL reads as blocking, so Connect then tries to set the mode itself and fails
    // there.
    const int flags = fcntl(s, F_GETFL, 0);
    return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

} // namespace

int LastError()
{
    return errno;
}

SOCKET CreateTcpSocket()
{
    // SOCK_CLOEXEC is set at creation, so an exec elsewhere in the process never inherits the
    // socket.
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return s < 0 ? INVALID_SOCKET : s;
}

int CloseSocket(SOCKET s)
{
    return close(s);
}

bool SetNonBlocking(SOCKET s, bool nonBlocking)
{
    const int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0)
        return false;
    // When the flag already has the wanted state, no F_SETFL call is made and the result is true.
    const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return wanted == flags || fcntl(s, F_SETFL, wanted) == 0;
}

bool SetReuseAddress(SOCKET s, bool on)
{
    return SetIntOption(s, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

bool SetKeepAlive(SOCKET s, bool on)
{
    return SetIntOption(s, SOL_SOCKET, SO_KEEPALIVE, on ? 1 : 0);
}

bool SetLinger(SOCKET s, bool on, int seconds)
{
    linger value{};
    value.l_onoff = on ? 1 : 0;
    value.l_linger = seconds;
    return setsockopt(s, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0;
}

bool Bind(SOCKET s, uint32_t address, uint16_t port)
{
    const sockaddr_in sa = MakeAddress(address, port);
    return bind(s, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0;
}

bool Listen(SOCKET s, int backlog)
{
    return listen(s, backlog) == 0;
}

SOCKET Accept(SOCKET listening)
{
    int s;
    do {
        s = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    } while (s < 0 && errno == EINTR);
    if (s < 0)
        return INVALID_SOCKET;
    // The port mapping library waits with select(), which aborts on a
    // descriptor at or above FD_SETSIZE. Other users' connections live above
    // it wherever the open-file limit leaves room, so that the low
    // descriptors stay free for the client's own sockets.
    if (s < FD_SETSIZE) {
        // This takes the lowest free descriptor at or above FD_SETSIZE. When the limit leaves
        // none, the call fails and the low descriptor is kept, so the connection is not lost.
        const int high = fcntl(s, F_DUPFD_CLOEXEC, FD_SETSIZE);
        if (high >= 0) {
            // The low descriptor is closed only once the copy exists: with an FD_SETSIZE of 1024,
            // an accepted 7 becomes 1024, and 7 is free again.
            close(s);
            s = high;
        }
    }
    return s;
}

bool Connect(SOCKET s, uint32_t address, uint16_t port, uint32_t timeoutMs)
{
    const bool wasNonBlocking = IsNonBlocking(s);
    if (!wasNonBlocking && !SetNonBlocking(s, true))
        return false;

    const sockaddr_in sa = MakeAddress(address, port);
    bool connected = false;
    // A non-blocking connect usually fails with EINPROGRESS; an immediate success skips the wait.
    int rc = connect(s, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    if (rc == 0) {
        connected = true;
    } else if (errno == EINPROGRESS || errno == EINTR) {
        // Wait for the outcome, never longer than the limit in all (the
        // real clock, not the injectable tick: this bounds a real wait).
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            // Measured anew on each pass, so a retry after EINTR waits only for what is left: with
            // a limit of 21000 and an interruption at 5000, the next poll waits 16000.
            const auto elapsed = static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                    .count());
            if (elapsed >= timeoutMs) {
                errno = ETIMEDOUT;
                break;
            }
            pollfd pfd{s, POLLOUT, 0};
            rc = poll(&pfd, 1, static_cast<int>(timeoutMs - elapsed));
            if (rc < 0 && errno == EINTR)
                continue;
            // A zero result means poll's own time ran out, and ETIMEDOUT makes that visible to
            // LastError; a poll error keeps its errno.
            if (rc <= 0) {
                if (rc == 0)
                    errno = ETIMEDOUT;
                break;
            }
            int error = 0;
            socklen_t length = sizeof error;
            // Writability says only that the attempt ended; SO_ERROR tells how, and a failure's
            // code becomes errno.
            if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                break;
            if (error != 0) {
                errno = error;
                break;
            }
            connected = true;
            break;
        }
    }
    // Restoring the mode may overwrite errno, so the connect's errno is put back for LastError.
    const int savedErrno = errno;
    if (!wasNonBlocking)
        SetNonBlocking(s, false);
    errno = savedErrno;
    return connected;
}

int StartConnect(SOCKET s, uint32_t address, uint16_t port)
{
    const sockaddr_in sa = MakeAddress(address, port);
    // The blocking mode is left as it is, so on a blocking socket this waits here and returns 1 or
    // -1.
    if (connect(s, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0)
        return 1;
    // Interrupted, the connect goes on by itself, as one that is under way.
    return errno == EINPROGRESS || errno == EINTR ? 0 : -1;
}

int ConnectError(SOCKET s)
{
    int error = 0;
    socklen_t length = sizeof error;
    // Returns the getsockopt failure's own errno, which is nonzero, so callers take it as a failed
    // connect.
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

int Send(SOCKET s, const void *data, size_t length, int flags)
{
    ssize_t rc;
    do {
        // After a partial send the byte count comes back rather than EINTR, so a retry never
        // repeats data that was already sent.
        rc = send(s, data, length, flags | MSG_NOSIGNAL);
    } while (rc < 0 && errno == EINTR);
    return static_cast<int>(rc);
}

int Recv(SOCKET s, void *buffer, size_t length, int flags)
{
    ssize_t rc;
    do {
        rc = recv(s, buffer, length, flags);
    } while (rc < 0 && errno == EINTR);
    return static_cast<int>(rc);
}

int Shutdown(SOCKET s, int how)
{
    // Any other value, SD_BOTH included, shuts both directions.
    const int posixHow = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
    return shutdown(s, posixHow);
}

int64_t UnacknowledgedBytes(SOCKET s)
{
    int queued = 0;
    if (ioctl(s, SIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}

int PollReadable(SOCKET s, int timeoutMs, int wakeFd)
{
    // With wakeFd at -1 only the first entry is passed to poll.
    pollfd pfds[2] = {{s, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const nfds_t count = wakeFd >= 0 ? 2 : 1;
    int rc;
    do {
        // Each retry after EINTR starts the full timeoutMs again.
        rc = poll(pfds, count, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return -1;
    // An invalid descriptor is an error. An error or hang-up counts as ready, so the next Recv
    // reports it instead of waiting.
    if (pfds[0].revents & POLLNVAL)
        return -1;
    if (pfds[0].revents & (POLLIN | POLLERR | POLLHUP))
        return 1;
    // This also covers a wake through wakeFd alone; the caller tells the two apart itself.
    return 0;
}

uint64_t RaiseDescriptorLimit(uint64_t target)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    // With a hard limit of 4096 and a target of 65536 this asks for 4096; an unlimited hard limit
    // asks for the target.
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? static_cast<rlim_t>(target)
                                                          : std::min(limit.rlim_max, static_cast<rlim_t>(target));
    // The soft limit is only raised, and an unlimited one is left as it is.
    if (limit.rlim_cur != RLIM_INFINITY && wanted > limit.rlim_cur) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // With a soft limit of 1024, a hard one of 4096 and a target of 8192 this returns 4096, or
    // 1024 when setrlimit fails. An unlimited soft limit is reported as the target.
    return limit.rlim_cur == RLIM_INFINITY ? target : static_cast<uint64_t>(limit.rlim_cur);
}

bool GetSocketName(SOCKET s, uint32_t &address, uint16_t &port)
{
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    // The outputs stay untouched when the call fails or the socket is not IPv4.
    if (getsockname(s, reinterpret_cast<sockaddr *>(&sa), &length) != 0 || sa.sin_family != AF_INET)
        return false;
    address = ntohl(sa.sin_addr.s_addr);
    port = ntohs(sa.sin_port);
    return true;
}

bool GetPeerName(SOCKET s, uint32_t &address, uint16_t &port)
{
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    if (getpeername(s, reinterpret_cast<sockaddr *>(&sa), &length) != 0 || sa.sin_family != AF_INET)
        return false;
    address = ntohl(sa.sin_addr.s_addr);
    port = ntohs(sa.sin_port);
    return true;
}

bool ResolveIPv4(const std::string &host, uint32_t &address)
{
    // Dotted text is taken as it stands, without a resolver lookup.
    if (TextToAddress(host, address))
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    bool found = false;
    for (addrinfo *entry = result; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr) {
            address = ntohl(reinterpret_cast<const sockaddr_in *>(entry->ai_addr)->sin_addr.s_addr);
            found = true;
            break;
        }
    }
    freeaddrinfo(result);
    return found;
}

std::string AddressToText(uint32_t address)
{
    in_addr in{};
    in.s_addr = htonl(address);
    // INET_ADDRSTRLEN holds the longest dotted address and its terminator.
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

bool TextToAddress(const std::string &text, uint32_t &address)
{
    in_addr in{};
    if (inet_pton(AF_INET, text.c_str(), &in) != 1)
        return false;
    address = ntohl(in.s_addr);
    return true;
}

std::string GetLocalAddress()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) == 0) {
        std::string found;
        for (ifaddrs *entry = list; entry; entry = entry->ifa_next) {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
                continue;
            if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
                continue;
            const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr);
            // Skips any 127.x.x.x address, including one on an interface without the loopback
            // flag.
            if ((address >> 24) == 127)
                continue;
            found = AddressToText(address);
            break;
        }
        freeifaddrs(list);
        if (!found.empty())
            return found;
    }
    char name[256] = {};
    uint32_t address = 0;
    // Passing one byte less than the buffer keeps its last byte zero, so a truncated name still
    // ends.
    if (gethostname(name, sizeof name - 1) == 0 && ResolveIPv4(name, address))
        return AddressToText(address);
    return "127.0.0.1";
}

} // namespace net
} // namespace plat
