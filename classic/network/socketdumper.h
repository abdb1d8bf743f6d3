#pragma once

// The part of the diagnostics text that counts the live networking objects:
// socket handles, sockets, message sockets and the peer connection
// processes, followed by the distributed network manager's own text.
// Window thread only.

#include <string>

class SocketDumper {
public:
    SocketDumper() = default;
    virtual ~SocketDumper() = default;

    std::string Dump();
};
