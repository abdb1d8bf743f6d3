/*
 * Test helpers that listen on a system-chosen loopback port and connect a pair through it. EXPECT
 * failures are recorded, but the helpers go on and return whatever sockets they got.
 */
#pragma once

// Connected TCP pairs on 127.0.0.1 for the tests (ports chosen by the system).

#include "classic/platform/net.h"

#include <gtest/gtest.h>

namespace testnet {

constexpr uint32_t kLoopback = 0x7F000001u;

struct Pair {
    // -1 marks an end with no socket, which Close skips.
    plat::net::SOCKET near = -1;
    plat::net::SOCKET far = -1;
};

// A listening socket on 127.0.0.1 and the port it got.
inline plat::net::SOCKET ListenAny(uint16_t &port, int backlog = 5)
{
    using namespace plat::net;
    SOCKET s = CreateTcpSocket();
    EXPECT_NE(s, INVALID_SOCKET);
    EXPECT_TRUE(SetReuseAddress(s, true));
    // Port 0 lets the system pick; GetSocketName then reads the chosen port back.
    EXPECT_TRUE(Bind(s, kLoopback, 0));
    EXPECT_TRUE(Listen(s, backlog));
    uint32_t address = 0;
    EXPECT_TRUE(GetSocketName(s, address, port));
    return s;
}

inline Pair Connected()
{
    using namespace plat::net;
    uint16_t port = 0;
    SOCKET listening = ListenAny(port);
    Pair pair;
    pair.near = CreateTcpSocket();
    EXPECT_TRUE(Connect(pair.near, kLoopback, port, 5000));
    pair.far = Accept(listening);
    EXPECT_NE(pair.far, INVALID_SOCKET);
    // Only the listener is closed; the accepted pair stays connected.
    CloseSocket(listening);
    return pair;
}

inline void Close(Pair &pair)
{
    if (pair.near >= 0)
        plat::net::CloseSocket(pair.near);
    if (pair.far >= 0)
        plat::net::CloseSocket(pair.far);
    // Reset, so a second Close on the same pair closes nothing.
    pair.near = pair.far = -1;
}

} // namespace testnet
