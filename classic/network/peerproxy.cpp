/*
 * Routes peer messages between SendToUser requests and "P" connections kept per user in
 * m_connections. A send to a user with an entry is written at once; otherwise it is queued by
 * user, charged against per-user and total byte limits, and ConnectToUser is posted to the pump,
 * which starts one PeerConnectProcess per user. When that process finishes, its handle becomes a
 * MessageSocket entered in the table, and the queued sends are flushed on a later pump pass, or
 * all completed false on failure. Accepted connections are entered and watched at once; each
 * incoming message is split into a u32 code and a body and fired through MessageReceived.
 */
#include "classic/network/peerproxy.h"

#include "classic/network/peerconnector.h"
#include "classic/network/peerconnectprocess.h"

#include "classic/core/functor.h"
#include "classic/core/messagesocket.h"
#include "classic/core/threadpump.h"

#include <vector>

namespace {

PeerProxy *g_peerProxy = nullptr;

// Flushed to a new connection, more than it takes unsent would close it.
static_assert(PeerProxy::kMaxQueuedBytesPerUser <= MessageSocket::kDefaultMaxUnsentBytes,
              "a user's waiting messages fit what one connection holds");

// Without an application pump the call is freed and never runs.
void PostToPump(func_call *call)
{
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(call);
    else
        delete call;
}

} // namespace

PeerProxy *PeerProxy::GetInstance()
{
    return g_peerProxy;
}

PeerProxy::PeerProxy()
{
    if (PeerConnector *connector = PeerConnector::GetInstance())
        connector->ConnectionAccepted.Connect(this, &PeerProxy::OnConnectionAccepted, std::string("P"));
    SendToUser.Started().Connect(this, &PeerProxy::OnSendRequest);
    g_peerProxy = this;
}

PeerProxy::~PeerProxy()
{
    // Only cleared while it still names this object, so a newer instance keeps its place.
    if (g_peerProxy == this)
        g_peerProxy = nullptr;
    // Fired first: every SendCompletionHandler still connected to Destroyed deletes itself here.
    Destroyed.Fire(this);
    m_connecting.clear();
    m_queue.clear();
    m_queuedBytes.clear();
    m_queuedBytesInAll = 0;
    // Nobody else keeps the connections: closed here, they still write what
    // they were handed and then delete themselves on the pump, instead of
    // being lost at quit. Their close reaches this object's handler, which
    // finds the table already empty.
    std::map<std::string, MessageSocket *> connections;
    // Swapping first keeps the loop off m_connections, which the close handler would otherwise
    // erase from while it is being iterated.
    connections.swap(m_connections);
    for (const auto &entry : connections) {
        if (entry.second->IsOpen())
            entry.second->Close();
    }
}

MessageSocket *PeerProxy::GetConnection(const std::string &user) const
{
    auto found = m_connections.find(user);
    return found == m_connections.end() ? nullptr : found->second;
}

// ------------------------------------------------------------------ sending

void PeerProxy::OnSendRequest(uint32_t id, std::string user, int code, MemStream body)
{
    auto found = m_connections.find(user);
    if (found != m_connections.end()) {
        SendOnConnection(id, found->second, code, body);
        return;
    }
    // Each queued message is charged its body plus its record: a 1,000-byte body costs 1,256, and
    // with 33,553,200 already held for the user, 33,554,456 passes the 33,554,432 per-user limit
    // and the send fails at once.
    const uint64_t cost = body.GetSize() + kQueuedMessageCost;
    auto held = m_queuedBytes.find(user);
    const uint64_t ofUser = held == m_queuedBytes.end() ? 0 : held->second;
    if (ofUser + cost > kMaxQueuedBytesPerUser || m_queuedBytesInAll + cost > kMaxQueuedBytes) {
        SendToUser.Complete(id, false);
        return;
    }
    m_queuedBytes[user] = ofUser + cost;
    m_queuedBytesInAll += cost;
    m_queue.emplace(user, id); // multimap: after the user's earlier entries
    // One ConnectToUser is posted per queued message; those after the first return at the checks
    // below.
    PostToPump(new member_call1<PeerProxy, std::string>(this, &PeerProxy::ConnectToUser, user));
}

void PeerProxy::ConnectToUser(std::string user)
{
    if (m_connecting.count(user))
        return;
    // The queue may have been emptied meanwhile (an earlier attempt failed
    // and took these messages with it): no attempt without a message.
    if (m_queue.count(user) == 0)
        return;
    PeerConnector *connector = PeerConnector::GetInstance();
    if (!connector) {
        FailQueuedSends(user);
        return;
    }
    m_connecting.insert(user);
    PeerConnectProcess *process = connector->Connect(user, "P");
    if (!process) {
        m_connecting.erase(user);
        FailQueuedSends(user);
        return;
    }
    // Connected before Start, because a state function may fire Finished within Start itself, and
    // a self-deleting process is gone right after.
    process->Finished.Connect(this, &PeerProxy::OnConnectFinished);
    process->Start();
}

void PeerProxy::OnConnectFinished(bool success, Process *process)
{
    auto *connect = static_cast<PeerConnectProcess *>(process);
    const std::string user = connect->GetUserName();
    m_connecting.erase(user);
    if (!success) {
        // The queued sends are failed on a later pump pass, not inside the process's Finished
        // callback.
        PostToPump(new member_call1<PeerProxy, std::string>(this, &PeerProxy::FailQueuedSends, user));
        return;
    }
    RCPtr<Socket> socket = connect->GetSocket();
    SocketHandle *handle = socket ? socket->DetachHandle() : nullptr;
    if (!handle) {
        PostToPump(new member_call1<PeerProxy, std::string>(this, &PeerProxy::FailQueuedSends, user));
        return;
    }
    auto *connection = new MessageSocket(handle);
    (*connection)["user"] = user;
    // Entered at once, so sends arriving before the flush go straight to the connection; the flush
    // holds a WeakRef because a closed connection deletes itself.
    Enter(user, connection);
    PostToPump(new member_call3<PeerProxy, std::string, MessageSocket *, WeakRef>(
        this, &PeerProxy::FlushQueuedSends, user, connection, WeakRef(connection)));
}

void PeerProxy::FlushQueuedSends(std::string user, MessageSocket *connection, WeakRef alive)
{
    // A connection that went away before the flush is a closed one: every
    // queued message fails (the object may be freed; it is not touched).
    bool failed = !alive.IsAlive() || !connection->IsOpen();
    // The ids are collected before the queue is erased and its bytes released, so the sends below
    // run with the user's queue already empty.
    std::vector<uint32_t> ids;
    auto range = m_queue.equal_range(user);
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second);
    m_queue.erase(user);
    ReleaseQueued(user);
    for (uint32_t id : ids) {
        if (failed) {
            SendToUser.Complete(id, false);
            continue;
        }
        // p2 and p3 are the request's code and body.
        auto *info = SendToUser.GetInfo(id);
        if (!info)
            continue; // completed meanwhile (a failed attempt took it)
        SendOnConnection(id, connection, info->p2, info->p3);
        // A send can close the connection, for instance by passing what it holds unsent; every id
        // after that completes false.
        if (!alive.IsAlive() || !connection->IsOpen())
            failed = true;
    }
    if (!failed)
        Watch(connection);
}

void PeerProxy::FailQueuedSends(std::string user)
{
    // Completes every pending request for this user, then drops the queue and its byte charge.
    SendToUser.CompleteMatching(user, false);
    m_queue.erase(user);
    ReleaseQueued(user);
}

void PeerProxy::ReleaseQueued(const std::string &user)
{
    auto held = m_queuedBytes.find(user);
    if (held == m_queuedBytes.end())
        return;
    // Keeps the total equal to the sum of the per-user charges.
    m_queuedBytesInAll -= held->second;
    m_queuedBytes.erase(held);
}

uint64_t PeerProxy::GetQueuedBytes(const std::string &user) const
{
    auto held = m_queuedBytes.find(user);
    return held == m_queuedBytes.end() ? 0 : held->second;
}

void PeerProxy::SendOnConnection(uint32_t id, MessageSocket *connection, int code, MemStream body)
{
    MemStream message;
    // A u32 code, then the body: code 5 with a 3-byte body gives a 7-byte message.
    WriteValue<uint32_t>(message, static_cast<uint32_t>(code));
    if (body.GetSize() > 0)
        message.Write(body.GetData(), body.GetSize());
    // The handler is freed either by its send's completion or by the proxy's Destroyed, whichever
    // comes first.
    auto *handler = new SendCompletionHandler(id);
    Destroyed.Connect(handler, &SendCompletionHandler::OnProxyDestroyed);
    connection->GetSendQueue().Start(message, handler, &SendCompletionHandler::OnSendComplete);
}

PeerProxy::SendCompletionHandler::SendCompletionHandler(uint32_t sendId) : m_sendId(sendId) {}

void PeerProxy::SendCompletionHandler::OnSendComplete(uint32_t, bool written)
{
    // Looked up rather than stored: null once the proxy's destructor has cleared the instance, and
    // then nothing is completed.
    if (PeerProxy *proxy = PeerProxy::GetInstance()) {
        proxy->SendToUser.Complete(m_sendId, written);
        // Disconnected before the delete so that Destroyed never reaches a freed handler.
        proxy->Destroyed.Disconnect(WeakRef(this));
    }
    delete this;
}

void PeerProxy::SendCompletionHandler::OnProxyDestroyed(PeerProxy *)
{
    delete this;
}

// --------------------------------------------------------------- receiving

void PeerProxy::OnConnectionAccepted(std::string user, RCPtr<Socket> socket)
{
    // A null socket, or one whose handle is already gone, drops the accepted connection without an
    // entry.
    SocketHandle *handle = socket ? socket->DetachHandle() : nullptr;
    if (!handle)
        return;
    auto *connection = new MessageSocket(handle);
    (*connection)["user"] = user;
    Enter(user, connection);
    Watch(connection);
}

void PeerProxy::Enter(const std::string &user, MessageSocket *connection)
{
    m_connections[user] = connection;
    connection->Closed.Connect(this, &PeerProxy::OnConnectionClosed);
}

void PeerProxy::Watch(MessageSocket *connection)
{
    connection->Closed.Connect(this, &PeerProxy::OnConnectionClosed);
    connection->ConnectMessageReceived(this, &PeerProxy::OnMessageReceived);
    if (connection->IsOpen())
        connection->SetInactivityTimeout(kInactivitySeconds);
}

void PeerProxy::OnMessageReceived(MessageSocket *connection, MemStream &message)
{
    uint32_t code = 0;
    // Fewer than 4 bytes: the connection is removed as if closed, on a later pass rather than
    // during its own delivery, with a WeakRef telling whether it still exists then.
    if (!ReadValue(message, code)) {
        PostToPump(new member_call3<PeerProxy, std::string, MessageSocket *, WeakRef>(
            this, &PeerProxy::OnShortMessage, connection->GetAttribute("user").ToString(), connection,
            WeakRef(connection)));
        return;
    }
    const unsigned remaining = message.GetRemaining();
    // The body is what follows the 4-byte code; a message of exactly 4 bytes gives an empty body.
    MemStream body(message.GetData() + message.GetReadPosition(), remaining);
    DispatchMessage(connection, static_cast<int>(code), body);
}

void PeerProxy::DispatchMessage(MessageSocket *connection, int code, MemStream body)
{
    // The sender is the "user" attribute set when the connection was made.
    const std::string user = connection->GetAttribute("user").ToString();
    MessageReceived.Fire(code, user, body);
}

void PeerProxy::OnShortMessage(std::string user, MessageSocket *connection, WeakRef alive)
{
    // A connection that has been freed cannot be read for its attribute, so its entry is erased by
    // the name saved when the call was posted.
    if (alive.IsAlive()) {
        OnConnectionClosed(connection);
        return;
    }
    m_connections.erase(user);
}

void PeerProxy::OnConnectionClosed(MessageSocket *connection)
{
    const std::string user = connection->GetAttribute("user").ToString();
    auto found = m_connections.find(user);
    if (found == m_connections.end())
        return;
    // A close of an older connection also drops a newer entry: the next
    // message simply opens another connection. But a closed connection is
    // never left in the table.
    m_connections.erase(found);
}
