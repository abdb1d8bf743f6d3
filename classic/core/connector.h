#pragma once

// The one place where the classic client makes TCP sockets. It listens on
// the peer port and accepts on a polling thread of its own, and it opens
// outgoing connections on request, all of them under way at once on one
// connecting thread, so that the window thread never blocks in accept or
// connect. Every socket is handed to the window thread wrapped in a new
// SocketHandle: accepted ones through Accepted, connected ones as the
// result of a connect request.

#include "classic/core/event.h"
#include "classic/core/request.h"
#include "classic/core/sockethandle.h"
#include "classic/core/thread.h"
#include "classic/core/weakref.h"

#include "classic/platform/net.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

class Connector;
class FrameBudget;
class PeerAdmission;

// Connect requests: (IPv4 address, port), both in host byte order; result
// the connected SocketHandle (blocking, owned by the requester from then on)
// or null. Requesters start a request with themselves as subscriber:
//   GetConnectQueue().Start(address, port, this, &Requester::OnConnectDone)
// OnConnectDone(uint32_t id, SocketHandle *handle) then runs once on the
// window thread. A handle that reaches no requester (the requester was
// destroyed meanwhile) is closed by the Connector.
class ConnectQueue : public Request2<unsigned int, unsigned short, SocketHandle *> {
    using Base = Request2<unsigned int, unsigned short, SocketHandle *>;

public:
    // Without a subscriber: whoever connects to Completed() later owns the
    // handle; the Connector never closes it.
    uint32_t Start(unsigned int address, unsigned short port, uint32_t tag = 0)
    {
        auto *info = new Request2Info<unsigned int, unsigned short>{tag, address, port, 0};
        const uint32_t id = Register(info, nullptr, nullptr);
        m_unwatched.insert(id);
        Started().Fire(id, address, port);
        return id;
    }
    template <class C, class D>
    uint32_t Start(unsigned int address, unsigned short port, C *subscriber,
                   void (D::*method)(uint32_t, SocketHandle *), uint32_t tag = 0)
    {
        auto *info = new Request2Info<unsigned int, unsigned short>{tag, address, port, 0};
        const uint32_t id = Register(info, subscriber, new Delivery(this, MakeCompletion(subscriber, method)));
        Started().Fire(id, address, port);
        return id;
    }

private:
    friend class Connector;
    class FrameBudget;
    class PeerAdmission;

    // Notes that the requester's callback ran before calling it.
    class Delivery : public func_base<uint32_t, SocketHandle *> {
    public:
        Delivery(ConnectQueue *queue, CompletionFunctor *inner) : m_queue(queue), m_inner(inner) {}
        ~Delivery() override { delete m_inner; }
        void Invoke(uint32_t id, SocketHandle *handle) override
        {
            m_queue->m_delivered = true;
            m_inner->Invoke(id, handle);
        }
        WeakRef GetTarget() const override { return m_inner->GetTarget(); }

    private:
        ConnectQueue *m_queue;
        CompletionFunctor *m_inner;
    };

    // Completes the request (window thread); false when the handle reached
    // nobody and may be closed.
    bool CompleteAndReport(uint32_t id, SocketHandle *handle)
    {
        if (m_unwatched.erase(id) != 0) {
            Complete(id, handle);
            return true;
        }
        m_delivered = false;
        Complete(id, handle);
        return m_delivered;
    }

    bool m_delivered = false;
    std::set<uint32_t> m_unwatched; // requests started without a subscriber
};

class Connector : public Weakable {
public:
    // How long the polling thread waits in one step; a stop wakes it at once.
    static constexpr int kPollTimeoutMs = 5000;
    // Connections the system completes before they are accepted. With
    // the 5 of old, a burst of peers (or a flood among which real peers
    // come) overflows the queue at once, and every connection dropped
    // there waits a second or more for its retry; the admission decides
    // who stays, not the queue.
    static constexpr int kListenBacklog = 128;
    // Connections taken from the listen queue at one wake of the polling
    // thread, at most.
    static constexpr int kAcceptBurst = 32;

    // Takes one waiting connection from the listening socket, as
    // plat::net::Accept does (errno tells why it failed).
    using AcceptFunction = plat::net::SOCKET (*)(plat::net::SOCKET listening);
    // Not yet listening; becomes the instance. Both outlive the connector
    // and every handle it makes. The accept is the system's unless a test
    // stands in for a system out of descriptors.
    Connector(PeerAdmission &admission, FrameBudget &frameBudget, AcceptFunction accept = &plat::net::Accept);
    // Stops listening, ends the connects still under way and closes every
    // handle that never reached the window thread.
    ~Connector() override;

    Connector(const Connector &) = delete;
    Connector &operator=(const Connector &) = delete;

    // Listens on the port at bindAddress (host order; 0 is every local
    // address) and starts accepting. Returns the port listened on (the one
    // the system chose when port is 0), or 0 on failure; a failed attempt
    // leaves no socket behind. 0 also while already listening.
    uint16_t Listen(uint16_t port, uint32_t bindAddress = 0);
    // Wakes and stops the polling thread, then closes the listening socket.
    void StopListening();
    bool IsListening() const { return m_listenSocket != plat::net::INVALID_SOCKET; }

    // Writes the dotted IPv4 text of this host into buffer (at least 16
    // characters): the first interface that is up and not loopback, else
    // what the host name resolves to, else "127.0.0.1".
    static void GetLocalAddress(char *buffer);

    // Makes a socket and connects it to address:port (host order), waiting
    // at most timeoutMs. The connected handle (owned, blocking, with
    // SO_REUSEADDR and SO_KEEPALIVE) or null. Blocks: worker threads only.
    static SocketHandle *Connect(uint32_t address, uint16_t port, uint32_t timeoutMs = plat::net::kConnectTimeoutMs);

    // The wait of the connects that requests start (tests shorten it).
    void SetConnectTimeout(uint32_t timeoutMs) { m_connectTimeoutMs = timeoutMs; }

    // Connects to peers under way at once, at most: the admission's
    // limits.connects (PeerAdmission::LimitsFor). Every connect starts
    // when it is asked for and ends on its own within its time-out, so an
    // address that never answers holds up nobody else; hundreds under way
    // are usual (peers behind firewalls, a relayed request for each answer
    // to a search). Only the server or a distributed parent asking for
    // thousands (proposed parents, relayed requests) reaches this: past it
    // a request fails at once, as a connect that found nobody would. Each
    // holds a descriptor, so the bound comes out of the peers' share of the
    // descriptor limit, beside the admitted and closing connections, and
    // none of them reaches the client's reserve. The server's own
    // connection does not count and is never refused.
    size_t GetConnectBound() const { return m_connectBound; }
    // Of those, the relayed requests the server may have under way at once
    // (PeerConnector keeps to it): half, the other half being the user's
    // own, who may also take the relayed ones' places while they are free.
    size_t GetRelayedConnectBound() const { return m_relayedBound; }

    // Connections to peers.
    ConnectQueue &GetConnectQueue() { return m_connectQueue; }
    // Connections to peers that the server asks for on another user's
    // behalf (relayed requests). They take the peers' places as the user's
    // own do, at most GetRelayedConnectBound() of them. When a request finds
    // no place (the relayed ones hold theirs all, or the user's own took the
    // rest), the relayed connect pending longest gives its place up: it
    // fails as a connect that found nobody would, its socket closed. Those
    // still under way after a second are nearly all to peers that will
    // never answer, and the newest may well be a live one. A connection
    // made is counted by the admission from then on, as an accepted one is
    // (PeerAdmission::Admit): when the admission refuses it, it is closed
    // and the request fails.
    ConnectQueue &GetRelayedConnectQueue() { return m_relayedConnectQueue; }
    // Ends a relayed connect still under way at once, its socket closed;
    // the request fails, as it would have after finding nobody. Nothing
    // when it has ended already (its result is then on its way). Window
    // thread.
    void CancelRelayedConnect(uint32_t id);
    // The connection to the server: its own lane, never refused for the
    // peers' bound.
    ConnectQueue &GetServerConnectQueue() { return m_serverConnectQueue; }

    // Fired on the window thread once per accepted connection; the
    // subscriber takes ownership of the handle. Without subscribers the
    // connection is closed.
    event1<SocketHandle *> Accepted;

    // The one instance, or null.
    static Connector *GetInstance();

    // Accepts what waits at each Run step. An accept that fails for want of
    // descriptors would fail again at once, with the connection still
    // waiting: the thread rests as the admission says, and a stop ends the
    // rest at once.
    class PollingThread : public Thread {
    public:
        PollingThread(Connector *owner, plat::net::SOCKET listenSocket, int wakeFd)
            : m_owner(owner), m_listenSocket(listenSocket), m_wakeFd(wakeFd)
        {}

    protected:
        void OnFinish() override {}
        void Run() override;

    private:
        // Admits the accepted socket and posts it, or closes it.
        void Take(plat::net::SOCKET s);
        void Rest(uint32_t ms);

        Connector *m_owner;
        plat::net::SOCKET m_listenSocket;
        int m_wakeFd;
    };

private:
    // Where a connect request came from: each has its queue.
    enum class Lane { Peer, Relayed, Server };
    // One connect request, not yet started by the connecting thread.
    struct ConnectWork {
        uint32_t id;
        uint32_t address;
        uint16_t port;
        uint32_t timeoutMs;
        Lane lane;
    };

    // The connecting thread: starts each request as it comes and waits for
    // all of them at once, each until its own time-out.
    void ConnectLoop();
    void OnConnectRequest(uint32_t id, unsigned int address, unsigned short port);
    void OnServerConnectRequest(uint32_t id, unsigned int address, unsigned short port);
    void OnRelayedConnectRequest(uint32_t id, unsigned int address, unsigned short port);
    void Enqueue(const ConnectWork &work);
    // A request that found no room: it fails as a connect would.
    void OnConnectRefused(uint32_t id);
    void OnRelayedConnectRefused(uint32_t id);
    // With m_mutex held: stops counting the relayed request and keeps the
    // connecting thread from starting it, or has it close its socket; false
    // when it is not counted (it has ended).
    bool GiveUpRelayedLocked(uint32_t id);
    // On a worker thread: remembers the handle until the window thread has
    // it, and posts it there.
    void PostAccepted(SocketHandle *handle);
    void PostConnected(const ConnectWork &work, SocketHandle *handle);
    void Wake();
    // On the window thread.
    void OnAccepted(SocketHandle *handle);
    void OnConnected(uint32_t id, SocketHandle *handle);
    void OnServerConnected(uint32_t id, SocketHandle *handle);
    void OnRelayedConnected(uint32_t id, SocketHandle *handle);
    bool TakeInFlight(SocketHandle *handle);
    void CloseListenSocket();

    PeerAdmission &m_admission;
    FrameBudget &m_frameBudget;
    const AcceptFunction m_accept;
    ConnectQueue m_connectQueue;
    ConnectQueue m_serverConnectQueue;
    ConnectQueue m_relayedConnectQueue;
    plat::net::SOCKET m_listenSocket = plat::net::INVALID_SOCKET;
    int m_wakeFd = -1;
    PollingThread *m_thread = nullptr;
    uint32_t m_connectTimeoutMs = plat::net::kConnectTimeoutMs;
    const size_t m_connectBound;
    const size_t m_relayedBound;

    std::thread m_connectThread; // started by the first request
    int m_connectWakeFd = -1;    // written to wake the connecting thread

    std::mutex m_mutex;                // guards what follows
    bool m_stopConnecting = false;     // the connecting thread ends
    size_t m_peerConnectsUnderWay = 0; // asked for and not yet posted back, relayed ones included
    uint64_t m_nextRelayedOrder = 0;
    std::map<uint64_t, uint32_t> m_relayedByAge;         // the relayed ones among them, oldest first
    std::unordered_map<uint32_t, uint64_t> m_relayedAge; // and the age of each, by request
    std::vector<ConnectWork> m_newConnects;              // not yet started by the connecting thread
    std::vector<uint32_t> m_relayedGivenUp;              // relayed connects the connecting thread ends
    std::set<SocketHandle *> m_inFlight;                 // posted to the window thread, not yet taken
};
