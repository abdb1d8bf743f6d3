#pragma once

// What the classic client's benchmarks share.

#include "classic/core/connector.h"
#include "classic/core/framebudget.h"
#include "classic/core/memstream.h"
#include "classic/core/messagesocket.h"
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/peeradmission.h"
#include "classic/core/servermessenger.h"
#include "classic/core/sockethandle.h"
#include "classic/core/threadpump.h"
#include "classic/core/weakref.h"
#include "classic/network/loginmanager.h"
#include "classic/network/peerconnector.h"
#include "classic/network/peerproxy.h"
#include "classic/sharing/searchmanager.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Nobody listed, in no room, a free slot and empty queues.
inline SearchManager::Services QuietSearchServices()
{
    SearchManager::Services services;
    services.userList = [] { return std::vector<std::string>(); };
    services.isInRoom = [](const std::string &) { return false; };
    services.hasFreeUploadSlot = [](const std::string &) { return true; };
    services.queuedUploadCount = [] { return 0; };
    services.uploadCount = [] { return 0; };
    return services;
}

namespace bench {

constexpr uint32_t kLoopback = 0x7F000001u;

// Notes that the share's indexing has finished (connected to
// IndexingFinished).
class IndexingDone : public Weakable {
public:
    void OnFinished(int32_t) { done = true; }
    bool done = false;
};

// Counts the peer messages of one code as they go out (connected to
// PeerMessageSent).
class SentCount : public Weakable {
public:
    explicit SentCount(int code) : m_code(code) {}
    void OnSent(std::string, int code, MemStream)
    {
        if (code == m_code)
            ++count;
    }
    int count = 0;

private:
    int m_code;
};

// A client's network side as the program wires it, in this process on a
// pump of its own (the window thread's, the application's while this
// lives): the socket layer, the listener with its admission and frame
// budget, the server connection, the login, and the peer connector
// listening on 127.0.0.1 with the peer proxy. The components a benchmark
// adds are made after these and taken down after CloseConnections, before
// this goes.
class ClassicNetworkSide {
public:
    // The listener admits as many peers as `descriptors` allows.
    ClassicNetworkSide(const std::string &user, uint64_t descriptors)
    {
        pump.SetRunPendingOnDestroy(true);
        SetApplicationPump(&pump);
        sockets = std::make_unique<OverlappedSocketManager>();
        sockets->Initialize();
        admission = std::make_unique<PeerAdmission>(PeerAdmission::LimitsFor(descriptors));
        frames = std::make_unique<FrameBudget>();
        connector = std::make_unique<Connector>(*admission, *frames);
        messenger = std::make_unique<ServerMessenger>();
        login = std::make_unique<LoginManager>();
        login->SetUserName(user);
        peers = std::make_unique<PeerConnector>();
        peers->SetBindAddress(kLoopback);
        Connector *listener = connector.get();
        peers->SetListenFunction([listener](uint16_t) { return listener->Listen(0, kLoopback); });
        proxy = std::make_unique<PeerProxy>();
    }

    ~ClassicNetworkSide()
    {
        CloseConnections();
        proxy.reset();
        peers.reset();
        login.reset();
        messenger.reset();
        connector.reset();
        pump.RunPostedCalls();
        sockets.reset();
        if (m_serverEnd >= 0)
            ::close(m_serverEnd);
        SetApplicationPump(nullptr);
    }

    ClassicNetworkSide(const ClassicNetworkSide &) = delete;
    ClassicNetworkSide &operator=(const ClassicNetworkSide &) = delete;

    // Connects the server connection to a socket whose far end (ServerEnd)
    // only drains what the client sends.
    void ConnectDrainedServer()
    {
        int pair[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
        messenger->SetSocket(new MessageSocket(new SocketHandle(pair[0])));
        const int serverEnd = pair[1];
        m_serverEnd = serverEnd;
        m_draining = true;
        m_drain = std::thread([serverEnd, this] {
            char buffer[65536];
            while (m_draining.load()) {
                pollfd entry{serverEnd, POLLIN, 0};
                if (::poll(&entry, 1, 100) > 0 && ::recv(serverEnd, buffer, sizeof buffer, 0) <= 0)
                    break;
            }
        });
    }
    // The server's end of the server connection.
    int ServerEnd() const { return m_serverEnd; }

    // Stops the draining and closes every connection of the socket layer.
    void CloseConnections()
    {
        if (m_closed)
            return;
        m_closed = true;
        m_draining = false;
        if (m_drain.joinable())
            m_drain.join();
        MessageSocket::DestroyAll(0);
    }

    ThreadPump pump;
    std::unique_ptr<OverlappedSocketManager> sockets;
    std::unique_ptr<PeerAdmission> admission;
    std::unique_ptr<FrameBudget> frames;
    std::unique_ptr<Connector> connector;
    std::unique_ptr<ServerMessenger> messenger;
    std::unique_ptr<LoginManager> login;
    std::unique_ptr<PeerConnector> peers;
    std::unique_ptr<PeerProxy> proxy;

private:
    int m_serverEnd = -1;
    std::atomic<bool> m_draining{false};
    std::thread m_drain;
    bool m_closed = false;
};

} // namespace bench
