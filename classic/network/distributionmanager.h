#pragma once

// The client's place in the distributed search network: it tells the
// server whether it needs searches sent directly, connects to the possible
// parents the server proposes and adopts the first that relays anything,
// hands each distributed message to the subscribers of its inner code and
// relays it unchanged to every child, accepts children on incoming "D"
// connections within its capacity, pings them, and drops a parent that stops
// relaying. One instance; window thread only.
//
// On a "D" connection every frame body begins with a one-byte code: 0 is a
// keep-alive, 3 a distributed message (u32 inner code, then its payload;
// inner code 49 is a search). Children get the parent's code-3 bodies byte
// for byte.

#include "classic/network/loginmanager.h"
#include "classic/network/userstatusmanager.h"

#include "classic/core/dumpable.h"
#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/referencecounted.h"
#include "classic/core/socket.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>

class MessageSocket;
class Process;

struct NodeInfo {
    uint32_t lastSeen = 0; // tick
    uint32_t address = 0;
    int32_t failures = 0;
};

struct ChildParentEntry {
    uint32_t address = 0;
    uint32_t port = 0;
    uint32_t parentAddress = 0; // 0: a root of the tree
};

using ChildParentMap = std::map<std::string, ChildParentEntry>;

class DistributionManager : public Weakable, public Dumpable {
public:
    // Central-server codes.
    static constexpr uint32_t SM_SEND_DISTRIBUTIONS = 71;
    static constexpr uint32_t SM_NOTE_PARENT = 73;
    static constexpr uint32_t SM_CHILD_PARENT_MAP = 82;
    static constexpr uint32_t SM_SET_PARENT_MIN_SPEED = 83;
    static constexpr uint32_t SM_SET_PARENT_SPEED_CONNECTION_RATIO = 84;
    static constexpr uint32_t SM_SET_PARENT_INACTIVITY_BEFORE_DISCONNECT = 86;
    static constexpr uint32_t SM_SET_SERVER_INACTIVITY_BEFORE_DISCONNECT = 87;
    static constexpr uint32_t SM_NODES_IN_CACHE_BEFORE_DISCONNECT = 88;
    static constexpr uint32_t SM_SET_SECONDS_BEFORE_PING_CHILDREN = 90;
    static constexpr uint32_t SM_DNET_MESSAGE = 93;
    static constexpr uint32_t SM_CAN_PARENT = 100;
    static constexpr uint32_t SM_POSSIBLE_PARENTS = 102;

    // Codes of the "D" connection messages.
    static constexpr uint8_t kKeepAlive = 0;
    static constexpr uint8_t kDistributedMessage = 3;

    static constexpr uint32_t kCheckIntervalMs = 10000;
    static constexpr uint32_t kNodeForgetMs = 600000;
    // Counts above this in a server list mean an empty list.
    static constexpr uint32_t kMaxListCount = 0x20000;
    // Distributed messages are small (a search is a name, a token and a
    // query); a parent or candidate that sends a longer body is dropped, so
    // that no peer can make us buffer and relay large frames to our children.
    static constexpr uint32_t kMaxMessageLength = 0x40000;
    // Children beyond the announced capacity are still taken while the
    // server may not have heard of the capacity yet, but only this many.
    static constexpr int kChildrenBeyondCapacity = 10;
    // A child takes the searches we relay; one that stops reading may make
    // us keep this many unsent bytes for it before it is dropped.
    static constexpr uint64_t kMaxChildUnsentBytes = 4u << 20;
    // What we keep for children that do not take what we send them. Frames
    // for a child are queued and handed to the socket layer in batches; a
    // send handed over costs its bookkeeping (the copy, the pending
    // operation) beside its bytes, and the queues are counted with that
    // cost. Past one child's bound, messages for that child are
    // dropped; past the bound of all children together, messages for every
    // child that has not taken all it was sent are dropped. Before a child
    // is judged, what the system takes of its queue at once is handed over:
    // a child that reads never loses a message because its last send's
    // completion has not run yet. A child that loses this
    // many messages (or this many bytes of them) while its queue does not
    // go down at all is taken for gone and its connection closed.
    static constexpr uint64_t kQueuedFrameCost = 512;
    static constexpr uint64_t kChildQueueLimit = 256u << 10;
    static constexpr uint64_t kAllChildrenQueueLimit = 8u << 20;
    static constexpr uint32_t kMaxChildLostMessages = 500;
    static constexpr uint64_t kMaxChildLostBytes = 1u << 20;
    // The server proposes parents by the list (up to kMaxListCount names a
    // message), and a node that failed is never tried again. The cache
    // keeps this many nodes at most: a newcomer takes the place of the node
    // that failed first, and with none failed it is not kept.
    static constexpr size_t kMaxNodes = 1000;
    // Parent attempts under way and candidates connected but not yet heard
    // from, together, at most; each is a connection. Nodes proposed beyond
    // this are tried as places free up, while no parent has been found.
    static constexpr size_t kMaxParentAttempts = 16;
    // Candidates give their places up to nodes not tried yet that wait for
    // one, one place for each, and only then: with nobody waiting, a
    // candidate slow to relay costs one connection and may still be the
    // parent of a quiet network. A candidate that has said nothing at all,
    // not even a keep-alive, is due this long after its connection: it
    // would otherwise hold its place for as long as it stays connected. One
    // that keeps its connection alive but has relayed nothing gets what a
    // parent that relays nothing gets, the server's inactivity setting (and
    // never less than this). A candidate that gives its place up has not
    // failed (a parent's first keep-alive may come a minute after the
    // connection): it waits for a place again, behind the nodes not tried
    // yet, and takes one only when one frees. Checked at each 10 s check.
    static constexpr uint32_t kCandidateSilenceMs = 30000;

    DistributionManager();
    ~DistributionManager() override;

    DistributionManager(const DistributionManager &) = delete;
    DistributionManager &operator=(const DistributionManager &) = delete;

    // Keyed by inner code; the stream holds the payload after the inner code.
    keyed_event1<uint32_t, MemStream &> DistributedMessageReceived;
    event1<ChildParentMap> ChildParentMapReceived;

    // ---- operations
    void DetachFromDistributedNetwork();
    void RequestChildParentMap();
    void StopShortOfDistributing() { m_stopShort = true; }
    std::string Dump() override;

    // Children a client with this average speed (bytes per second) takes:
    // 0 below minSpeed x 1024 or with a ratio that is not positive,
    // otherwise speed x 10 / (ratio x 1024), computed without overflow and
    // kept within int range.
    static int32_t ComputeCapacity(int64_t speed, int32_t minSpeed, int32_t ratio);

    // ---- state (diagnostics, the status dialog, tests)
    MessageSocket *GetParentSocket() const { return mp_parentSocket; }
    uint32_t GetParentAddress() const { return m_parentAddress; }
    const std::string &GetParentUser() const { return m_parentUser; }
    bool IsServerParent() const { return m_serverIsParent; }
    size_t GetChildCount() const { return m_childAddressSocketMap.size(); }
    // What the children's queues hold, counted as kQueuedFrameCost says.
    uint64_t GetChildQueueCost() const;
    // Messages dropped for children whose queues were full.
    uint64_t GetLostChildMessages() const { return m_lostChildMessages; }
    size_t GetCandidateCount() const { return m_candidateSockets.size(); }
    size_t GetAttemptsUnderWay() const { return m_attemptsUnderWay; }
    size_t GetWaitingAttemptCount() const { return m_waitingAttempts.size() + m_yieldedAttempts.size(); }
    int32_t GetCapacity() const { return m_capacity; }
    bool IsAcceptingChildren() const { return m_acceptingChildren; }
    bool IsAtCapacity() const;
    const std::map<std::string, NodeInfo> &GetNodeInfoMap() const { return m_nodeInfoMap; }
    int32_t GetParentTimeCredit() const { return m_parentTimeCredit; }
    int32_t GetParentMinSpeed() const { return m_parentMinSpeed; }
    int32_t GetParentSpeedConnectionRatio() const { return m_parentSpeedConnectionRatio; }
    int32_t GetSecondsServerInactivityBeforeDisconnect() const { return m_secondsServerInactivityBeforeDisconnect; }
    int32_t GetSecondsBeforePingChildren() const { return m_secondsBeforePingChildren; }
    uint32_t GetLocalAddress() const { return m_localAddress; }
    // Our own address (host order); each login replaces it.
    void SetLocalAddress(uint32_t address) { m_localAddress = address; }

    // ---- handlers (bound weakly; not for other components)
    void WhenLoggedIn(LoginState state);
    void OnOurStatsArrived(std::string user, UserStats stats);
    void RecalculateCapacity();
    void SetCapacity(int32_t capacity);
    void CheckCanCurrentlyAcceptChildren();
    void NotifyServerOfDistributionNeed();
    void OnPossibleParents(MemStream &body);
    void OnConnectionAttemptFinished(bool success, Process *process);
    void OnParentCandidateMessage(MessageSocket *connection, MemStream &message);
    void OnCandidateClosed(MessageSocket *connection);
    void ProcessDNetMessage(uint8_t code, MemStream &message);
    void OnServerDNetMessage(MemStream &body);
    void OnParentConnectionCloses(MessageSocket *connection);
    void OnConnectionAccepted(std::string user, RCPtr<Socket> socket);
    void OnChildConnectionCloses(MessageSocket *connection);
    // Whatever a child sends is read and dropped.
    void OnChildMessage(MessageSocket *connection, MemStream &message);
    void PingChildren();
    void CheckStillConnectedToServer();
    // Makes the candidates that relayed nothing in their time give their
    // places up to the nodes waiting, as kCandidateSilenceMs says.
    void CloseSilentCandidates(uint32_t now);
    // How long a candidate that keeps its connection alive is waited for.
    uint32_t CandidateAllowanceMs() const;
    void FindParent();
    void OnChildParentMap(MemStream &body);
    void OnSetParentMinSpeed(MemStream &body);
    void OnSetParentSpeedConnectionRatio(MemStream &body);
    void OnSetParentInactivityBeforeDisconnect(MemStream &body);
    void OnSetServerInactivityBeforeDisconnect(MemStream &body);
    void OnNodesInCacheBeforeDisconnect(MemStream &body);
    void OnSetSecondsBeforePingChildren(MemStream &body);

    MessageSocket *GetConnection(uint32_t address) const;
    uint32_t GetAddress(MessageSocket *connection) const;

    static DistributionManager *GetInstance();

private:
    void StartAttempt(const std::string &user);
    // Starts the attempts that waited for a place, oldest first.
    void StartWaitingAttempts();
    // Nodes waiting for a place that are still worth their attempt.
    size_t NodesWaitingForAPlace() const;
    // Caches a node the server proposed; false when the cache has no room.
    bool CacheNode(const std::string &user, uint32_t address, uint32_t now);
    void CountFailure(NodeInfo &node, const std::string &user);
    void SendToServer(uint32_t code, const MemStream &payload);
    void SendByte(uint32_t code, uint8_t value);
    // Sends the bytes as one frame to every child whose queue has room.
    void SendToChildren(const MemStream &message);
    static uint64_t QueueCost(const MessageSocket *connection);

    MessageSocket *mp_parentSocket = nullptr;
    uint32_t m_parentAddress = 0;
    uint32_t m_serverAddress = 0;
    uint32_t m_serverPort = 0;
    std::map<uint32_t, MessageSocket *> m_childAddressSocketMap;
    std::map<MessageSocket *, uint32_t> m_childSocketAddressMap;
    // Messages each child lost since its queue last went down, and what
    // its queue held then.
    struct ChildLosses {
        uint32_t lost = 0;
        uint64_t lostBytes = 0;
        uint64_t queued = 0;
    };
    std::map<MessageSocket *, ChildLosses> m_childLosses;
    uint64_t m_lostChildMessages = 0;
    std::map<std::string, NodeInfo> m_nodeInfoMap;
    // Cached nodes in the order of their first failure (a name may have
    // left the cache since), and nodes waiting for a place to be tried.
    std::deque<std::string> m_failedNodes;
    // Nodes waiting for a place: those not tried yet, and behind them those
    // that gave their place up to one of them.
    std::deque<std::string> m_waitingAttempts;
    std::deque<std::string> m_yieldedAttempts;
    std::set<std::string> m_waitingUsers;
    size_t m_attemptsUnderWay = 0;
    int32_t m_capacity = 0;
    uint32_t m_localAddress = 0;
    int32_t m_localPort = 0;
    uint32_t m_lastDistributedTime = 0;
    uint32_t m_lastPingTime = 0;
    uint32_t m_lastCheckTime = 0;
    int32_t m_pendingCreditDeduction = 0;
    int32_t m_parentTimeCredit = 0;
    int32_t m_parentMinSpeed = 20;
    int32_t m_parentSpeedConnectionRatio = 2;
    int32_t m_secondsParentInactivityBeforeDisconnect = 120;
    int32_t m_secondsServerInactivityBeforeDisconnect = 60;
    int32_t m_nodesInCacheBeforeDisconnect = 40;
    int32_t m_secondsBeforePingChildren = 60;
    bool m_acceptingChildren = false;
    bool m_serverIsParent = true;
    std::string m_parentUser;
    bool m_stopShort = false;
    // Candidates, with the tick of their connection and whether they have
    // sent anything (a keep-alive) since.
    struct Candidate {
        uint32_t connected = 0;
        bool keptAlive = false;
    };
    std::map<MessageSocket *, Candidate> m_candidateSockets;
    bool m_startingWaitingAttempts = false;
};
