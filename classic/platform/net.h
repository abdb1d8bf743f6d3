#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Thin TCP/IPv4 socket calls over POSIX, shaped like the Windows Sockets
// calls the classic client is written against. Addresses and ports are in
// host byte order everywhere in this interface (127.0.0.1 is 0x7F000001);
// only these functions convert to network order. Errors are reported by
// the result (-1 / false) and LastError() gives the errno value.
namespace plat {
namespace net {

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

// shutdown directions, as the Windows names.
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// How long Connect waits for a peer before giving up: about what a
// connection attempt to an unanswering host takes on Windows, where the
// Linux default (several SYN retries) would take minutes.
constexpr uint32_t kConnectTimeoutMs = 21000;

// The errno value of the last failed call on this thread.
int LastError();

// A new blocking IPv4 TCP socket (close-on-exec), or INVALID_SOCKET.
SOCKET CreateTcpSocket();
// Closes the descriptor. Code that may have overlapped operations pending
// on the socket cancels them first (AsyncIo::CancelFd).
int CloseSocket(SOCKET s);

// FIONBIO: true makes the socket non-blocking.
bool SetNonBlocking(SOCKET s, bool nonBlocking);
bool SetReuseAddress(SOCKET s, bool on);
bool SetKeepAlive(SOCKET s, bool on);
// SO_LINGER with the given on flag and time in seconds.
bool SetLinger(SOCKET s, bool on, int seconds);

bool Bind(SOCKET s, uint32_t address, uint16_t port);
bool Listen(SOCKET s, int backlog);
// Accepts one connection (close-on-exec); INVALID_SOCKET on failure, at
// once when the listening socket is non-blocking and nothing is waiting.
// The new socket is blocking whatever the listening socket's mode, and
// numbered at or above FD_SETSIZE where the open-file limit allows.
SOCKET Accept(SOCKET listening);

// Connects to address:port. The attempt runs non-blocking and is given up
// after timeoutMs; the socket's blocking mode is what it was before.
bool Connect(SOCKET s, uint32_t address, uint16_t port, uint32_t timeoutMs = kConnectTimeoutMs);

// Starts connecting a non-blocking socket to address:port and returns at
// once: 1 when already connected, 0 while under way (the socket becomes
// writable when it ends, and ConnectError then tells how), -1 on failure.
int StartConnect(SOCKET s, uint32_t address, uint16_t port);
// How a connect that was under way ended: 0 when connected, else the
// errno value of the failure.
int ConnectError(SOCKET s);

// send and recv; EINTR is retried, send never raises SIGPIPE. The results
// are those of the POSIX calls (bytes moved, 0 from recv when the peer
// closed, -1 on error).
int Send(SOCKET s, const void *data, size_t length, int flags = 0);
int Recv(SOCKET s, void *buffer, size_t length, int flags = 0);
// how is SD_RECEIVE, SD_SEND or SD_BOTH.
int Shutdown(SOCKET s, int how);

// Bytes written to a connected TCP socket that the peer has not yet
// acknowledged (the send queue, sent or not); -1 on failure.
int64_t UnacknowledgedBytes(SOCKET s);

// Waits until the socket is readable (or a listening socket has a
// connection waiting), or, when wakeFd is not -1, until wakeFd is
// readable. 1: the socket is ready; 0: time-out or wakeFd; -1: error.
// Uses poll, so descriptors above 1023 work.
int PollReadable(SOCKET s, int timeoutMs, int wakeFd = -1);

// The local and the remote end of a connected socket.
bool GetSocketName(SOCKET s, uint32_t &address, uint16_t &port);
bool GetPeerName(SOCKET s, uint32_t &address, uint16_t &port);

// Resolves a host name (or dotted text) to its first IPv4 address.
bool ResolveIPv4(const std::string &host, uint32_t &address);
// Dotted text of an address ("127.0.0.1").
std::string AddressToText(uint32_t address);
// Parses dotted text; false when it is not an IPv4 address.
bool TextToAddress(const std::string &text, uint32_t &address);

// Raises the process's soft limit on open descriptors towards its hard
// limit, to at most target (it is never lowered). Every connection is a
// descriptor, and a desktop session's usual soft limit of 1,024 is soon
// reached. The soft limit in force afterwards, or 0 when the system does
// not tell.
uint64_t RaiseDescriptorLimit(uint64_t target);

// The dotted IPv4 address of this host as others on the local network see
// it: the first interface that is up and not loopback; failing that, the
// address the host name resolves to; failing that, "127.0.0.1".
std::string GetLocalAddress();

} // namespace net
} // namespace plat
