#pragma once

// Every peer message of the client goes through the one PeerProxy. Senders
// name a user, a message code and a body; the proxy writes it to the open
// "P" connection to that user, or queues it and has a connection opened.
// Receivers register per message code and get (sender, body) for every
// message that arrives on any "P" connection. Window thread only.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/referencecounted.h"
#include "classic/core/request.h"
#include "classic/core/socket.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

class MessageSocket;
class Process;

class PeerProxy : public Weakable {
public:
    // Seconds without traffic after which a "P" connection closes itself.
    // Every completed read and write counts as traffic, and a close still
    // lets the writes already handed to the connection go out.
    static constexpr int kInactivitySeconds = 120;
    // What messages waiting for a connection to one user may hold, and to
    // all users together (bodies, each counted with kQueuedMessageCost for
    // its record). A send past either fails at once: a user who left, or
    // whose connection closed because it took too little, does not make us
    // keep more than a connection would take unsent.
    static constexpr uint64_t kMaxQueuedBytesPerUser = 32u << 20;
    static constexpr uint64_t kMaxQueuedBytes = 4 * kMaxQueuedBytesPerUser;
    static constexpr uint64_t kQueuedMessageCost = 256;

    // Subscribes to incoming "P" connections and becomes the provider of
    // SendToUser; becomes the instance.
    PeerProxy();
    // Fires Destroyed, then closes every connection it holds (each deletes
    // itself once closed); pending send requests are dropped without
    // completion.
    ~PeerProxy() override;

    PeerProxy(const PeerProxy &) = delete;
    PeerProxy &operator=(const PeerProxy &) = delete;

    // Fired by the destructor with this object.
    event1<PeerProxy *> Destroyed;
    // Keyed by peer message code: (sender's user name, body).
    keyed_event2<int, std::string, MemStream &> MessageReceived;
    // (user, code, body) -> written. Each request completes exactly once:
    // true when the connection wrote it, false when it could not be.
    Request3<std::string, int, MemStream, bool> SendToUser;

    // The connection messages to the user are written to, or null.
    MessageSocket *GetConnection(const std::string &user) const;
    size_t GetConnectionCount() const { return m_connections.size(); }
    bool IsConnecting(const std::string &user) const { return m_connecting.count(user) != 0; }
    // Messages waiting for a connection to the user, and what they hold.
    size_t GetQueuedCount(const std::string &user) const { return m_queue.count(user); }
    uint64_t GetQueuedBytes(const std::string &user) const;
    uint64_t GetQueuedBytes() const { return m_queuedBytesInAll; }

    // ---- callbacks (bound weakly; not for other components)
    void OnSendRequest(uint32_t id, std::string user, int code, MemStream body);
    void ConnectToUser(std::string user);
    void OnConnectFinished(bool success, Process *process);
    void FlushQueuedSends(std::string user, MessageSocket *connection, WeakRef alive);
    void FailQueuedSends(std::string user);
    void SendOnConnection(uint32_t id, MessageSocket *connection, int code, MemStream body);
    void OnConnectionAccepted(std::string user, RCPtr<Socket> socket);
    void OnMessageReceived(MessageSocket *connection, MemStream &message);
    void DispatchMessage(MessageSocket *connection, int code, MemStream body);
    void OnConnectionClosed(MessageSocket *connection);
    // The "removed as if closed" of a message too short for its code.
    void OnShortMessage(std::string user, MessageSocket *connection, WeakRef alive);

    // The one instance, or null.
    static PeerProxy *GetInstance();

    // Watches one message written to a connection and completes its
    // SendToUser request with the connection's result.
    class SendCompletionHandler : public Weakable {
    public:
        explicit SendCompletionHandler(uint32_t sendId);
        ~SendCompletionHandler() override = default;
        void OnSendComplete(uint32_t id, bool written);
        void OnProxyDestroyed(PeerProxy *proxy);

    private:
        uint32_t m_sendId;
    };

private:
    // Makes the connection the user's entry and watches its close at once,
    // so the table never keeps a connection that has gone.
    void Enter(const std::string &user, MessageSocket *connection);
    // Message and close callbacks and the inactivity limit.
    void Watch(MessageSocket *connection);
    // The user's queue was emptied.
    void ReleaseQueued(const std::string &user);

    std::map<std::string, MessageSocket *> m_connections;
    std::multimap<std::string, uint32_t> m_queue;
    std::map<std::string, uint64_t> m_queuedBytes; // by user
    uint64_t m_queuedBytesInAll = 0;
    std::set<std::string> m_connecting;
};
