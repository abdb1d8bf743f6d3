/*
 * Joins this client to the distributed network. It finds a parent among the nodes the server
 * suggests, passes what arrives from the parent or the server through ProcessDNetMessage to the
 * children it accepts, and keeps the server told whether it needs distributions and can take
 * children. Suggested nodes go into a capped cache; connection attempts share kMaxParentAttempts
 * places with connected candidates, and the surplus waits in queues that StartWaitingAttempts
 * drains. The first candidate to send anything but a keep-alive becomes the parent. A repeating
 * check on the application pump earns parent time credit, pings children, frees stalled places and
 * expires a quiet parent.
 */
#include "classic/network/distributionmanager.h"

#include "classic/network/loginmanager.h"
#include "classic/network/peerconnector.h"
#include "classic/network/peerconnectprocess.h"
#include "classic/network/useraddressmanager.h"
#include "classic/network/userstatusmanager.h"

#include "classic/core/functor.h"
#include "classic/core/logger.h"
#include "classic/core/messagesocket.h"
#include "classic/core/peeradmission.h"
#include "classic/core/servermessenger.h"
#include "classic/core/threadpump.h"

#include "classic/platform/net.h"
#include "classic/platform/tick.h"

#include <algorithm>
#include <climits>
#include <sstream>
#include <vector>

namespace {

DistributionManager *g_distributionManager = nullptr;

void Log(const std::string &text)
{
    DebugLog("dist", text);
}

// a later than b, by unsigned difference (ticks wrap after ~49.7 days).
bool TickAfter(uint32_t a, uint32_t b)
{
    // Example: a = 5 and b = 0xFFFFFFF0 (just before the wrap) gives a - b = 21, a positive
    // difference, so a counts as later.
    return static_cast<int32_t>(a - b) > 0;
}

// A server-set number of seconds as milliseconds, never overflowing.
uint32_t SecondsToMs(int64_t seconds)
{
    if (seconds <= 0)
        return 0;
    // Example: 3,000,000 seconds would be 3,000,000,000 ms, so the result is clamped to INT32_MAX
    // (2,147,483,647); zero or a negative setting gives 0.
    return static_cast<uint32_t>(std::min<int64_t>(seconds * 1000, INT32_MAX));
}

bool ReadParameter(MemStream &body, int32_t &parameter)
{
    uint32_t value = 0;
    if (!ReadValue(body, value))
        return false;
    // The wire value is unsigned 32-bit and is reinterpreted as signed, so 0xFFFFFFFF arrives as
    // -1. On a failed read the parameter keeps its old value.
    parameter = static_cast<int32_t>(value);
    return true;
}

} // namespace

DistributionManager *DistributionManager::GetInstance()
{
    // Null until a manager's constructor has finished and again after that manager is destroyed.
    return g_distributionManager;
}

DistributionManager::DistributionManager()
{
    const uint32_t now = plat::TickCount();
    // Both times start at construction, so the first ping and the first credit interval are
    // measured from here.
    m_lastPingTime = now;
    m_lastCheckTime = now;
    uint32_t local = 0;
    // Only an address whose text converts is taken; otherwise m_localAddress keeps its initial
    // value until login supplies one.
    if (plat::net::TextToAddress(plat::net::GetLocalAddress(), local))
        m_localAddress = local;
    if (PeerConnector *connector = PeerConnector::GetInstance())
        m_localPort = connector->GetListenPort();

    // The subscription is keyed on LS_JUST_LOGGED_IN, so WhenLoggedIn runs only for that state.
    if (LoginManager *login = LoginManager::GetInstance())
        login->KeyedStateChanged.Connect(this, &DistributionManager::WhenLoggedIn, LS_JUST_LOGGED_IN);
    if (PeerConnector *connector = PeerConnector::GetInstance())
        connector->ConnectionAccepted.Connect(this, &DistributionManager::OnConnectionAccepted, std::string("D"));
    // The periodic check is a repeating timed call that the pump owns; without an application pump
    // none of its work ever runs.
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<DistributionManager>(this, &DistributionManager::CheckStillConnectedToServer),
                       kCheckIntervalMs, true);
    if (ServerMessenger *messenger = ServerMessenger::GetInstance()) {
        auto &received = messenger->MessageReceived;
        received.Connect(this, &DistributionManager::OnChildParentMap, SM_CHILD_PARENT_MAP);
        received.Connect(this, &DistributionManager::OnSetParentMinSpeed, SM_SET_PARENT_MIN_SPEED);
        received.Connect(this, &DistributionManager::OnSetParentSpeedConnectionRatio,
                         SM_SET_PARENT_SPEED_CONNECTION_RATIO);
        received.Connect(this, &DistributionManager::OnSetParentInactivityBeforeDisconnect,
                         SM_SET_PARENT_INACTIVITY_BEFORE_DISCONNECT);
        received.Connect(this, &DistributionManager::OnSetServerInactivityBeforeDisconnect,
                         SM_SET_SERVER_INACTIVITY_BEFORE_DISCONNECT);
        received.Connect(this, &DistributionManager::OnNodesInCacheBeforeDisconnect,
                         SM_NODES_IN_CACHE_BEFORE_DISCONNECT);
        received.Connect(this, &DistributionManager::OnSetSecondsBeforePingChildren,
                         SM_SET_SECONDS_BEFORE_PING_CHILDREN);
        received.Connect(this, &DistributionManager::OnPossibleParents, SM_POSSIBLE_PARENTS);
        received.Connect(this, &DistributionManager::OnServerDNetMessage, SM_DNET_MESSAGE);
    }
    // The instance is published only after every subscription is in place.
    g_distributionManager = this;
}

DistributionManager::~DistributionManager()
{
    // The global is cleared only if it still points here, so a newer manager that has already
    // replaced it stays registered.
    if (g_distributionManager == this)
        g_distributionManager = nullptr;
    // The connections close and free themselves; their callbacks to this
    // object are weak and find it gone.
}

// ------------------------------------------------------------ server side

void DistributionManager::SendToServer(uint32_t code, const MemStream &payload)
{
    if (ServerMessenger *messenger = ServerMessenger::GetInstance())
        messenger->Send(code, payload);
}

void DistributionManager::SendByte(uint32_t code, uint8_t value)
{
    MemStream payload;
    WriteValue<uint8_t>(payload, value);
    SendToServer(code, payload);
}

void DistributionManager::WhenLoggedIn(LoginState)
{
    LoginManager *login = LoginManager::GetInstance();
    if (UserStatusManager *status = UserStatusManager::GetInstance()) {
        if (login)
            status->UserStatsChanged.Connect(this, &DistributionManager::OnOurStatsArrived, login->GetUserName());
    }
    NotifyServerOfDistributionNeed();
    if (login)
        m_localAddress = login->GetOwnAddress();
    if (!IsAtCapacity()) {
        // Setting the flag here keeps CheckCanCurrentlyAcceptChildren from announcing the same
        // state again.
        m_acceptingChildren = true;
        Log("we are not at capacity, telling server we can accept children");
        SendByte(SM_CAN_PARENT, 1);
    } else {
        Log("we are at capacity");
    }
}

void DistributionManager::NotifyServerOfDistributionNeed()
{
    Log(m_serverIsParent ? "telling server we need distributions" : "telling server we don't need distributions");
    // 1 asks the server to send distributions itself (it acts as parent); 0 declines them, and the
    // parent's address is then noted as well.
    SendByte(SM_SEND_DISTRIBUTIONS, m_serverIsParent ? 1 : 0);
    if (!m_serverIsParent) {
        MemStream payload;
        WriteValue<uint32_t>(payload, m_parentAddress);
        SendToServer(SM_NOTE_PARENT, payload);
    }
}

void DistributionManager::RequestChildParentMap()
{
    // An empty request; the reply comes back through OnChildParentMap.
    SendToServer(SM_CHILD_PARENT_MAP, MemStream());
}

// ---------------------------------------------------------------- capacity

int32_t DistributionManager::ComputeCapacity(int64_t speed, int32_t minSpeed, int32_t ratio)
{
    if (ratio <= 0)
        return 0; // a ratio the server set to 0 must not divide by zero
    // Example: minSpeed 100 needs a speed of at least 102,400. Speed 204,800 with ratio 20 gives
    // 204,800 × 10 / (20 × 1024) = 100 children.
    if (speed < static_cast<int64_t>(minSpeed) * 1024)
        return 0;
    const int64_t capacity = speed * 10 / (static_cast<int64_t>(ratio) * 1024);
    return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(capacity, INT32_MAX)));
}

void DistributionManager::OnOurStatsArrived(std::string user, UserStats)
{
    LoginManager *login = LoginManager::GetInstance();
    if (login && user == login->GetUserName())
        RecalculateCapacity();
}

void DistributionManager::RecalculateCapacity()
{
    int64_t speed = 0;
    LoginManager *login = LoginManager::GetInstance();
    UserStatusManager *status = UserStatusManager::GetInstance();
    if (login && status) {
        UserStats stats;
        status->GetUserStats(login->GetUserName(), stats);
        speed = static_cast<int32_t>(stats.averageSpeed); // signed, as the server means it
    }
    const int32_t capacity = ComputeCapacity(speed, m_parentMinSpeed, m_parentSpeedConnectionRatio);
    Log(capacity == 0 ? std::string("setting capacity to 0") : "setting capacity to " + std::to_string(capacity));
    SetCapacity(capacity);
}

void DistributionManager::SetCapacity(int32_t capacity)
{
    // An unchanged capacity sends nothing to the server.
    if (capacity == m_capacity)
        return;
    m_capacity = capacity;
    CheckCanCurrentlyAcceptChildren();
}

bool DistributionManager::IsAtCapacity() const
{
    // A capacity of 0 means always at capacity.
    return static_cast<int64_t>(m_childAddressSocketMap.size()) >= m_capacity;
}

void DistributionManager::CheckCanCurrentlyAcceptChildren()
{
    const bool can = !IsAtCapacity();
    // The server hears only changes, never the same state twice in a row.
    if (can == m_acceptingChildren)
        return;
    m_acceptingChildren = can;
    Log(can ? "CheckCanCurrentlyAcceptChildren: telling server we can accept children"
            : "CheckCanCurrentlyAcceptChildren: telling server we can't accept children");
    SendByte(SM_CAN_PARENT, can ? 1 : 0);
}

// ------------------------------------------------------------------ parents

void DistributionManager::OnPossibleParents(MemStream &body)
{
    struct Entry {
        std::string user;
        uint32_t address;
        uint32_t port;
    };
    std::vector<Entry> entries;
    uint32_t count = 0;
    // A count above kMaxListCount discards the whole list; a read that fails midway keeps the
    // entries read before it.
    if (ReadValue(body, count) && count <= kMaxListCount) {
        for (uint32_t i = 0; i < count; ++i) {
            Entry entry{};
            if (!(body >> entry.user) || !ReadValue(body, entry.address) || !ReadValue(body, entry.port))
                break;
            entries.push_back(entry);
        }
    }
    const uint32_t now = plat::TickCount();
    for (const Entry &entry : entries) {
        auto found = m_nodeInfoMap.find(entry.user);
        // An already-cached node only gets its address and last-seen time refreshed; no new
        // attempt is started for it.
        if (found != m_nodeInfoMap.end()) {
            if (UserAddressManager *addresses = UserAddressManager::GetInstance())
                addresses->SetAddress(entry.user, entry.address, static_cast<int32_t>(entry.port));
            Log("updating, " + entry.user);
            found->second.lastSeen = now;
            continue;
        }
        // A node the cache cannot keep is not tried, and its address is
        // not kept either.
        if (!CacheNode(entry.user, entry.address, now))
            continue;
        if (UserAddressManager *addresses = UserAddressManager::GetInstance())
            addresses->SetAddress(entry.user, entry.address, static_cast<int32_t>(entry.port));
        Log("saving, " + entry.user);
        StartAttempt(entry.user);
    }
}

bool DistributionManager::CacheNode(const std::string &user, uint32_t address, uint32_t now)
{
    // Only nodes that have failed are evicted, oldest failure first. A queued name that has since
    // been removed, or re-cached with no failures, is skipped. A cache full of unfailed nodes
    // refuses the newcomer.
    while (m_nodeInfoMap.size() >= kMaxNodes && !m_failedNodes.empty()) {
        const std::string oldest = m_failedNodes.front();
        m_failedNodes.pop_front();
        auto failed = m_nodeInfoMap.find(oldest);
        if (failed != m_nodeInfoMap.end() && failed->second.failures >= 1)
            m_nodeInfoMap.erase(failed);
    }
    if (m_nodeInfoMap.size() >= kMaxNodes)
        return false;
    NodeInfo info;
    info.lastSeen = now;
    info.address = address;
    m_nodeInfoMap[user] = info;
    return true;
}

void DistributionManager::CountFailure(NodeInfo &node, const std::string &user)
{
    // A node enters m_failedNodes only at its first failure, so it is queued once however many
    // failures follow.
    if (++node.failures == 1)
        m_failedNodes.push_back(user);
}

void DistributionManager::StartAttempt(const std::string &user)
{
    PeerConnector *connector = PeerConnector::GetInstance();
    if (!connector)
        return;
    // Attempts under way and candidates connected but not yet adopted share the same places. A
    // user who finds them full is queued once; m_waitingUsers prevents duplicates.
    if (m_attemptsUnderWay + m_candidateSockets.size() >= kMaxParentAttempts) {
        if (m_waitingUsers.insert(user).second)
            m_waitingAttempts.push_back(user);
        return;
    }
    PeerConnectProcess *process = connector->Connect(user, "D");
    if (!process)
        return;
    // Counted before Start, because a failure inside Start reaches OnConnectionAttemptFinished,
    // which decrements the count at once.
    ++m_attemptsUnderWay;
    process->Finished.Connect(this, &DistributionManager::OnConnectionAttemptFinished);
    process->Start();
}

void DistributionManager::StartWaitingAttempts()
{
    // An attempt that fails at once finishes within StartAttempt and comes
    // back here: the loop below goes on with the next node instead, so the
    // nesting stays one deep however many fail in a row.
    if (m_startingWaitingAttempts)
        return;
    m_startingWaitingAttempts = true;
    // Stops once a parent exists, both queues are empty, or every place is taken.
    while (!mp_parentSocket && (!m_waitingAttempts.empty() || !m_yieldedAttempts.empty()) &&
           m_attemptsUnderWay + m_candidateSockets.size() < kMaxParentAttempts) {
        // The nodes not tried yet before those that gave a place up.
        std::deque<std::string> &queue = m_waitingAttempts.empty() ? m_yieldedAttempts : m_waitingAttempts;
        const std::string user = queue.front();
        queue.pop_front();
        m_waitingUsers.erase(user);
        // Only a node still cached and not failed is worth its attempt.
        auto found = m_nodeInfoMap.find(user);
        // A queued node that has failed meanwhile, or has been dropped from the cache, is
        // discarded without an attempt.
        if (found != m_nodeInfoMap.end() && found->second.failures < 1)
            StartAttempt(user);
    }
    m_startingWaitingAttempts = false;
}

size_t DistributionManager::NodesWaitingForAPlace() const
{
    // Only nodes not yet tried count, and only those still cached and unfailed; nodes that yielded
    // a place do not count.
    size_t waiting = 0;
    for (const std::string &user : m_waitingAttempts) {
        auto found = m_nodeInfoMap.find(user);
        if (found != m_nodeInfoMap.end() && found->second.failures < 1)
            ++waiting;
    }
    return waiting;
}

void DistributionManager::OnConnectionAttemptFinished(bool success, Process *process)
{
    auto *connect = static_cast<PeerConnectProcess *>(process);
    const std::string user = connect->GetUserName();
    // The decrement is guarded so the counter cannot underflow.
    if (m_attemptsUnderWay > 0)
        --m_attemptsUnderWay;
    if (!success) {
        Log("connection attempt to user " + user + " failed, ");
        auto found = m_nodeInfoMap.find(user);
        if (found != m_nodeInfoMap.end()) {
            CountFailure(found->second, user);
            Log("updating nodeinfo");
        }
        StartWaitingAttempts();
        return;
    }
    Log("connection attempt to user " + user + " succeeded, ");
    RCPtr<Socket> socket = connect->GetSocket();
    // A surplus success is simply closed and is not counted as a failure of that node.
    if (mp_parentSocket) {
        Log("but we already have a parent, closing");
        if (socket)
            socket->Close();
        return;
    }
    // The handle moves from the socket into a MessageSocket. Without one, the freed place goes
    // straight to the queues.
    SocketHandle *handle = socket ? socket->DetachHandle() : nullptr;
    if (!handle) {
        StartWaitingAttempts();
        return;
    }
    // The user name travels as an attribute, read back at adoption and by CloseSilentCandidates;
    // the connection tick feeds that method's timing.
    auto *candidate = new MessageSocket(handle);
    (*candidate)["user"] = user;
    Candidate entry;
    entry.connected = plat::TickCount();
    m_candidateSockets.emplace(candidate, entry);
    // A candidate that closes leaves the set at once: it is never closed
    // again, nor adopted, once it is gone.
    candidate->Closed.Connect(this, &DistributionManager::OnCandidateClosed);
    candidate->ConnectMessageReceived(this, &DistributionManager::OnParentCandidateMessage);
}

void DistributionManager::OnCandidateClosed(MessageSocket *connection)
{
    m_candidateSockets.erase(connection);
    StartWaitingAttempts();
}

void DistributionManager::OnParentCandidateMessage(MessageSocket *connection, MemStream &message)
{
    uint8_t code = 0;
    // An oversized message, or one without even a code byte, closes the connection.
    if (message.GetSize() > kMaxMessageLength || !ReadValue(message, code)) {
        connection->Close();
        return;
    }
    if (mp_parentSocket) {
        // Only the parent's messages count; a candidate's (one that slipped
        // in before the adoption closed it) is not relayed.
        if (connection == mp_parentSocket)
            ProcessDNetMessage(code, message);
        return;
    }
    // A socket that is no longer a candidate, such as one already closed, is ignored.
    auto found = m_candidateSockets.find(connection);
    if (found == m_candidateSockets.end())
        return;
    if (code == kKeepAlive) {
        // A keep-alive never makes a parent, but it shows a node that keeps
        // its connection alive, as a parent does on a quiet network.
        found->second.keptAlive = true;
        return;
    }

    Log("potential parent sent message, closing all other potential parent connection.");
    std::map<MessageSocket *, Candidate> candidates;
    // The set is emptied first, and each other candidate's Closed handler is removed before it is
    // closed, so no OnCandidateClosed runs to refill places during adoption.
    candidates.swap(m_candidateSockets);
    for (const auto &candidate : candidates) {
        MessageSocket *other = candidate.first;
        if (other == connection)
            continue;
        other->Closed.Disconnect(WeakRef(this));
        other->Close();
    }
    // The adopted socket keeps OnParentCandidateMessage as its message handler; with
    // mp_parentSocket now set, that handler routes its messages to ProcessDNetMessage.
    connection->Closed.Disconnect(WeakRef(this));
    // With a parent found, the nodes still waiting for a place are not
    // tried; a later search for a parent walks the cache again.
    m_waitingAttempts.clear();
    m_yieldedAttempts.clear();
    m_waitingUsers.clear();
    uint32_t address = 0;
    uint16_t port = 0;
    if (connection->GetPeerAddress(address, port))
        m_parentAddress = address;
    mp_parentSocket = connection;
    m_parentUser = connection->GetAttribute("user").ToString();
    // A new parent starts without credit, so its expiry follows the server's inactivity setting
    // alone.
    m_parentTimeCredit = 0;
    m_serverIsParent = false;
    NotifyServerOfDistributionNeed();
    connection->Closed.Connect(this, &DistributionManager::OnParentConnectionCloses);
    const uint32_t now = plat::TickCount();
    m_lastDistributedTime = now;
    m_lastCheckTime = now;
    // The message that won the adoption is processed like any later one.
    ProcessDNetMessage(code, message);
}

void DistributionManager::ProcessDNetMessage(uint8_t code, MemStream &message)
{
    if (code == kKeepAlive) {
        Log("received keepalive from parent, ");
        return;
    }
    // Codes other than a keep-alive and a distributed message are dropped.
    if (code != kDistributedMessage)
        return;
    Log("received distributed message from parent, ");
    m_lastDistributedTime = plat::TickCount();
    uint32_t innerCode = 0;
    if (!ReadValue(message, innerCode)) {
        Log("could not read message code");
        return;
    }
    Log("message code " + std::to_string(innerCode));
    // The payload starts after the inner code, while the relayed copy is the whole message, outer
    // and inner code included, so children receive exactly what arrived.
    MemStream payload(message.GetData() + message.GetReadPosition(), message.GetRemaining());
    // The relayed bytes are taken before the subscribers read anything.
    const MemStream relayed(message.GetData(), message.GetSize());
    DistributedMessageReceived.Fire(innerCode, payload);
    // A subscriber can set m_stopShort during the Fire to keep this one message from the children;
    // the flag is reset here.
    if (m_stopShort) {
        m_stopShort = false;
        Log("as requested, stopping short of distributing message to children");
        return;
    }
    SendToChildren(relayed);
}

uint64_t DistributionManager::QueueCost(const MessageSocket *connection)
{
    // Each frame still queued costs kQueuedFrameCost on top of its bytes, so many small frames
    // weigh more than their size alone.
    return connection->GetUnsentBytes() + connection->GetUnsentFrames() * kQueuedFrameCost;
}

uint64_t DistributionManager::GetChildQueueCost() const
{
    uint64_t total = 0;
    for (const auto &entry : m_childSocketAddressMap)
        total += QueueCost(entry.first);
    return total;
}

void DistributionManager::SendToChildren(const MemStream &message)
{
    // Sending may close a child (and so change the map) at once.
    std::vector<WeakRef> children;
    // The WeakRefs detect sockets that have been destroyed, and the map lookup detects ones that
    // have been closed, while the loop sends.
    std::vector<MessageSocket *> sockets;
    for (const auto &entry : m_childSocketAddressMap) {
        children.emplace_back(entry.first);
        sockets.push_back(entry.first);
    }
    // The cost this message adds to one queue: its size plus 4 bytes plus one frame's fixed cost.
    const uint64_t frameCost = static_cast<uint64_t>(message.GetSize()) + 4 + kQueuedFrameCost;
    uint64_t total = GetChildQueueCost();
    for (size_t i = 0; i < sockets.size(); ++i) {
        if (!children[i].IsAlive() || !m_childSocketAddressMap.count(sockets[i]))
            continue;
        MessageSocket *child = sockets[i];
        uint64_t queued = QueueCost(child);
        // A child with nothing queued always gets the message: the bounds
        // hold back only those that are behind.
        const auto behind = [&] {
            // Behind means something is already queued and this frame would push either the
            // child's own queue or the total over its limit.
            return queued > 0 && (queued + frameCost > kChildQueueLimit || total + frameCost > kAllChildrenQueueLimit);
        };
        if (behind()) {
            // A child that reads nearly always has a send under way: the
            // system may have taken it while its completion waits for this
            // thread, and what is queued behind it waits only for that.
            // Only what the child has really not taken counts.
            child->FlushSends();
            if (!children[i].IsAlive() || !m_childSocketAddressMap.count(child))
                continue;
            const uint64_t flushed = QueueCost(child);
            // The child's old cost is swapped for its cost after the flush; the min keeps the
            // unsigned total from going below zero.
            total = total - std::min(total, queued) + flushed;
            queued = flushed;
        }
        if (behind()) {
            ++m_lostChildMessages;
            ChildLosses &losses = m_childLosses[child];
            // A child that takes anything at all is slow, not gone.
            if (queued < losses.queued)
                losses = ChildLosses();
            losses.queued = queued;
            losses.lostBytes += message.GetSize();
            // Losses accumulate only while the child's queue does not shrink;
            // kMaxChildLostMessages messages or kMaxChildLostBytes bytes lost in such a streak
            // close it.
            if (++losses.lost >= kMaxChildLostMessages || losses.lostBytes >= kMaxChildLostBytes) {
                Log("child takes nothing we send it, closing");
                child->Close();
            }
            continue;
        }
        // A delivered message ends the child's loss streak.
        m_childLosses.erase(child);
        child->QueueFrame(message);
        const uint64_t after = QueueCost(child);
        // Only growth is added, so a queue that drained during the send does not lower the running
        // total here.
        if (after > queued)
            total += after - queued;
    }
}

void DistributionManager::OnServerDNetMessage(MemStream &body)
{
    const unsigned remaining = body.GetRemaining();
    // An empty or oversized relay from the server is ignored; its layout is the parent's, with the
    // code in its first byte.
    if (remaining == 0 || remaining > kMaxMessageLength)
        return;
    MemStream message(body.GetData() + body.GetReadPosition(), remaining);
    uint8_t code = 0;
    ReadValue(message, code);
    ProcessDNetMessage(code, message);
}

void DistributionManager::OnParentConnectionCloses(MessageSocket *connection)
{
    // The close of a socket that is no longer the parent changes nothing.
    if (connection != mp_parentSocket)
        return;
    mp_parentSocket = nullptr;
    m_parentAddress = 0;
    auto found = m_nodeInfoMap.find(m_parentUser);
    // The lost parent counts as failed, so FindParent below skips it.
    if (found != m_nodeInfoMap.end())
        CountFailure(found->second, m_parentUser);
    // The server stands in as parent until a new one is adopted.
    if (!m_serverIsParent) {
        m_serverIsParent = true;
        NotifyServerOfDistributionNeed();
    }
    FindParent();
}

void DistributionManager::DetachFromDistributedNetwork()
{
    // Closing is enough: OnParentConnectionCloses does the rest.
    if (mp_parentSocket)
        mp_parentSocket->Close();
}

void DistributionManager::FindParent()
{
    // The walk runs over a copy, so changes the attempts make to the cache leave it undisturbed.
    const std::map<std::string, NodeInfo> nodes = m_nodeInfoMap;
    bool found = false;
    for (const auto &node : nodes) {
        if (node.second.failures >= 1)
            continue;
        Log("found");
        found = true;
        // Nodes beyond the free places queue up inside StartAttempt.
        StartAttempt(node.first);
    }
    // With no unfailed node known, the server is asked to take over as parent.
    if (!found && !m_serverIsParent) {
        m_serverIsParent = true;
        NotifyServerOfDistributionNeed();
    }
}

// ----------------------------------------------------------------- children

MessageSocket *DistributionManager::GetConnection(uint32_t address) const
{
    if (mp_parentSocket && address == m_parentAddress)
        return mp_parentSocket;
    auto found = m_childAddressSocketMap.find(address);
    if (found != m_childAddressSocketMap.end())
        return found->second;
    Log("GetConnection: could not find connection");
    return nullptr;
}

uint32_t DistributionManager::GetAddress(MessageSocket *connection) const
{
    if (connection && connection == mp_parentSocket)
        return m_parentAddress;
    auto found = m_childSocketAddressMap.find(connection);
    if (found != m_childSocketAddressMap.end())
        return found->second;
    Log("GetAddress: could not find address");
    return 0;
}

void DistributionManager::OnConnectionAccepted(std::string, RCPtr<Socket> socket)
{
    SocketHandle *handle = socket ? socket->DetachHandle() : nullptr;
    if (!handle)
        return;
    auto *connection = new MessageSocket(handle);
    uint32_t address = 0;
    uint16_t port = 0;
    connection->GetPeerAddress(address, port);
    // A newcomer from an address we already connect to, whether the parent or a child, replaces
    // that connection.
    if (MessageSocket *existing = GetConnection(address))
        existing->Close();
    // A negative capacity counts as 0, and kChildrenBeyondCapacity more children are allowed on
    // top of it.
    const int64_t limit = static_cast<int64_t>(std::max<int32_t>(m_capacity, 0)) + kChildrenBeyondCapacity;
    if (address < m_localAddress && static_cast<int64_t>(m_childAddressSocketMap.size()) < limit) {
        // Both maps are kept in step, and a newer connection from the same address overwrites the
        // older entry.
        m_childAddressSocketMap[address] = connection;
        m_childSocketAddressMap[connection] = address;
        CheckCanCurrentlyAcceptChildren();
        connection->Closed.Connect(this, &DistributionManager::OnChildConnectionCloses);
        // Nothing a child sends is kept, and it may not make us keep much of
        // what we send it.
        connection->SetMaxUnsentBytes(kMaxChildUnsentBytes);
        connection->ConnectMessageReceived(this, &DistributionManager::OnChildMessage);
        // A child sends nothing by the protocol, yet it is a connection in
        // use: the listener's admission must not take it for an idle one
        // and close it to make room for newcomers.
        PeerAdmission::NoteMessage(handle);
        return;
    }
    connection->Close();
}

// Whatever a child sends is discarded.
void DistributionManager::OnChildMessage(MessageSocket *, MemStream &) {}

void DistributionManager::OnChildConnectionCloses(MessageSocket *connection)
{
    auto bySocket = m_childSocketAddressMap.find(connection);
    if (bySocket == m_childSocketAddressMap.end())
        return;
    const uint32_t address = bySocket->second;
    m_childSocketAddressMap.erase(bySocket);
    m_childLosses.erase(connection);
    auto byAddress = m_childAddressSocketMap.find(address);
    // The address entry is removed only while it still points to this connection; a newer
    // connection from the same address keeps it.
    if (byAddress != m_childAddressSocketMap.end() && byAddress->second == connection)
        m_childAddressSocketMap.erase(byAddress);
    CheckCanCurrentlyAcceptChildren();
}

void DistributionManager::PingChildren()
{
    MemStream ping;
    WriteValue<uint8_t>(ping, kKeepAlive);
    SendToChildren(ping);
}

// ------------------------------------------------------------ the 10 s check

void DistributionManager::CheckStillConnectedToServer()
{
    const uint32_t now = plat::TickCount();
    if (mp_parentSocket) {
        if (TickAfter(m_lastDistributedTime, m_lastCheckTime)) {
            // Credit accrues only for intervals in which the parent distributed something.
            // Example: last check at 10,000 ms, a distribution at 15,000 and now 20,000 add 10
            // seconds.
            const int32_t elapsed = static_cast<int32_t>((now - m_lastCheckTime) / 1000);
            m_parentTimeCredit += elapsed;
            Log("added " + std::to_string(elapsed) + " up to " + std::to_string(m_parentTimeCredit) +
                " parent time credit, ");
            // Deductions gathered during quiet intervals are taken at the next active one, and the
            // credit never drops below 0.
            if (m_pendingCreditDeduction > 0) {
                m_parentTimeCredit = std::max(0, m_parentTimeCredit - m_pendingCreditDeduction);
                Log("deducted " + std::to_string(m_pendingCreditDeduction) + " down to " +
                    std::to_string(m_parentTimeCredit) + " parent time credit, ");
                m_pendingCreditDeduction = 0;
            }
        } else if (m_parentTimeCredit > 0 && TickAfter(m_lastCheckTime, m_lastDistributedTime)) {
            // A quiet interval with credit in hand only records the seconds; the deduction waits
            // for the next active interval.
            m_pendingCreditDeduction += static_cast<int32_t>((now - m_lastCheckTime) / 1000);
        }
    }
    m_lastCheckTime = now;

    // A setting of zero or less gives 0 ms, so children are then pinged at every check.
    if (now - m_lastPingTime > SecondsToMs(m_secondsBeforePingChildren)) {
        Log("pinging children, ");
        PingChildren();
        m_lastPingTime = now;
    }

    CloseSilentCandidates(now);

    const std::map<std::string, NodeInfo> nodes = m_nodeInfoMap;
    for (const auto &node : nodes) {
        // Only unfailed nodes expire after kNodeForgetMs without being seen; failed ones stay
        // until CacheNode evicts them.
        if (node.second.failures == 0 && now - node.second.lastSeen > kNodeForgetMs) {
            Log("rooting out nodeinfo for user " + node.first + ", ");
            m_nodeInfoMap.erase(node.first);
        }
    }

    if (mp_parentSocket) {
        // Example: credit 600 adds 60 seconds, and with a server setting of 120 a parent may stay
        // quiet for 180 s (180,000 ms) before it is closed.
        const int64_t seconds =
            static_cast<int64_t>(m_parentTimeCredit / 10) + m_secondsServerInactivityBeforeDisconnect;
        if (now - m_lastDistributedTime > SecondsToMs(seconds)) {
            Log("parent connection expired, closing");
            mp_parentSocket->Close();
        }
    }
}

uint32_t DistributionManager::CandidateAllowanceMs() const
{
    // A candidate that has kept its connection alive is allowed the server's inactivity time,
    // never less than kCandidateSilenceMs.
    return std::max(kCandidateSilenceMs, SecondsToMs(m_secondsServerInactivityBeforeDisconnect));
}

void DistributionManager::CloseSilentCandidates(uint32_t now)
{
    if (m_candidateSockets.empty())
        return;
    // Places are freed only while untried nodes wait for one, and at most one place is freed per
    // waiting node.
    size_t waiting = NodesWaitingForAPlace();
    if (waiting == 0)
        return;
    const uint32_t allowance = CandidateAllowanceMs();
    // Those past their time: the ones that have said nothing at all first
    // (the least likely parents), then those kept alive; each kind the
    // longest connected first.
    struct Due {
        bool keptAlive;
        uint32_t connectedFor;
        MessageSocket *socket;
    };
    std::vector<Due> due;
    for (const auto &entry : m_candidateSockets) {
        const uint32_t connectedFor = now - entry.second.connected;
        // A silent candidate is due after kCandidateSilenceMs, a kept-alive one only once more
        // than the full allowance has passed.
        if (connectedFor >= (entry.second.keptAlive ? allowance + 1 : kCandidateSilenceMs))
            due.push_back({entry.second.keptAlive, connectedFor, entry.first});
    }
    std::sort(due.begin(), due.end(), [](const Due &a, const Due &b) {
        if (a.keptAlive != b.keptAlive)
            return !a.keptAlive;
        return a.connectedFor > b.connectedFor;
    });
    // One place for each node waiting. A candidate closed for want of a
    // place has not failed: it may still be the parent (a parent's first
    // keep-alive may come a minute after the connection), so it waits for
    // a place again, behind the nodes not tried yet.
    for (const Due &entry : due) {
        if (waiting == 0)
            break;
        MessageSocket *candidate = entry.socket;
        // A candidate that has closed since the list was built is skipped and frees no place.
        if (!m_candidateSockets.count(candidate))
            continue;
        --waiting;
        const std::string user = candidate->GetAttribute("user").ToString();
        Log("potential parent " + user + (entry.keptAlive ? " relayed nothing" : " stayed silent") +
            " in its time, giving its place up");
        auto found = m_nodeInfoMap.find(user);
        // The yielded node joins the back of its queue only if it is cached, unfailed and not
        // already waiting.
        if (found != m_nodeInfoMap.end() && found->second.failures < 1 && m_waitingUsers.insert(user).second)
            m_yieldedAttempts.push_back(user);
        // The node at the front of the queue takes the place it frees.
        candidate->Close();
    }
}

// ------------------------------------------------------- server parameters

void DistributionManager::OnSetParentMinSpeed(MemStream &body)
{
    // Both speed parameters recompute capacity at once.
    if (ReadParameter(body, m_parentMinSpeed))
        RecalculateCapacity();
}

void DistributionManager::OnSetParentSpeedConnectionRatio(MemStream &body)
{
    if (ReadParameter(body, m_parentSpeedConnectionRatio))
        RecalculateCapacity();
}

void DistributionManager::OnSetParentInactivityBeforeDisconnect(MemStream &body)
{
    ReadParameter(body, m_secondsParentInactivityBeforeDisconnect);
}

void DistributionManager::OnSetServerInactivityBeforeDisconnect(MemStream &body)
{
    ReadParameter(body, m_secondsServerInactivityBeforeDisconnect);
}

void DistributionManager::OnNodesInCacheBeforeDisconnect(MemStream &body)
{
    ReadParameter(body, m_nodesInCacheBeforeDisconnect);
}

void DistributionManager::OnSetSecondsBeforePingChildren(MemStream &body)
{
    ReadParameter(body, m_secondsBeforePingChildren);
}

void DistributionManager::OnChildParentMap(MemStream &body)
{
    ChildParentMap map;
    uint32_t count = 0;
    if (ReadValue(body, count) && count <= kMaxListCount) {
        for (uint32_t i = 0; i < count; ++i) {
            std::string user;
            ChildParentEntry entry;
            if (!(body >> user) || !ReadValue(body, entry.address) || !ReadValue(body, entry.port) ||
                !ReadValue(body, entry.parentAddress))
                break;
            map[user] = entry;
        }
    }
    ChildParentEntry server;
    server.address = m_serverAddress;
    server.port = m_serverPort;
    // The server entry is always added and replaces any user listed under that name.
    map["server"] = server;
    ChildParentMapReceived.Fire(map);
}

// ------------------------------------------------------------ diagnostics

std::string DistributionManager::Dump()
{
    std::ostringstream out;
    out << "DistributionManager info: \n\n";
    // The parent pointer is printed as a number, 0 when there is no parent.
    out << "mp_parentSocket = " << reinterpret_cast<uintptr_t>(mp_parentSocket) << "\n";
    out << "m_parentAddress = " << m_parentAddress << "\n";
    out << "m_nodeInfoMap.size () = " << m_nodeInfoMap.size() << "\n";
    out << "m_capacity = " << m_capacity << "\n";
    out << "m_localAddress = " << m_localAddress << ", " << m_localPort << "\n";
    out << "m_serverIsParent = " << (m_serverIsParent ? "true" : "false") << "\n";
    out << "m_childAddressSocketMap.size () = " << m_childAddressSocketMap.size() << "\n";
    out << "m_childSocketAddressMap.size () = " << m_childSocketAddressMap.size() << "\n";
    out << "m_serverAddress = " << m_serverAddress << ", " << m_serverPort << "\n";
    PeerConnector *connector = PeerConnector::GetInstance();
    out << "Firewalled = " << (connector && connector->IsFirewalled() ? "true" : "false") << "\n";
    out << "m_parentMinSpeed = " << m_parentMinSpeed << "\n";
    out << "m_parentSpeedConnectionRatio = " << m_parentSpeedConnectionRatio << "\n";
    out << "m_secondsParentInactivityBeforeDisconnect = " << m_secondsParentInactivityBeforeDisconnect << "\n";
    out << "m_secondsServerInactivityBeforeDisconnect = " << m_secondsServerInactivityBeforeDisconnect << "\n";
    out << "m_nodesInCacheBeforeDisconnect = " << m_nodesInCacheBeforeDisconnect << "\n";
    out << "m_secondsBeforePingChildren = " << m_secondsBeforePingChildren << "\n";
    return out.str();
}
