#include "classic/core/messagesocket.h"

#include "classic/core/framebudget.h"
#include "classic/core/functor.h"
#include "classic/core/logger.h"
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/peeradmission.h"
#include "classic/core/threadpump.h"

#include "classic/platform/net.h"
#include "classic/platform/tick.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

// Bounds the discard of unread bytes at close: a peer that keeps sending
// cannot hold the window thread there.
constexpr int kMaxDiscardReads = 1024;

uint32_t ReadLittleEndian32(const unsigned char *bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void WriteLittleEndian32(unsigned char *bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The bytes that came and wait in the system to be received on the socket.
uint64_t WaitingBytes(plat::net::SOCKET sock)
{
    int available = 0;
    if (sock == plat::net::INVALID_SOCKET || ::ioctl(sock, FIONREAD, &available) != 0)
        return 0;
    return static_cast<uint64_t>(std::max(available, 0));
}

// The socket number while the handle still owns it. A number that was
// closed may already name another connection and is never used.
bool OwnedSocket(const SocketHandle *handle, plat::net::SOCKET &sock)
{
    return handle && handle->UseSocket([&sock](plat::net::SOCKET s) { sock = s; });
}

} // namespace

std::set<MessageSocket *> &MessageSocket::GetRegistry()
{
    static std::set<MessageSocket *> registry;
    return registry;
}

void MessageSocket::DestroyAll(uint32_t lingerMs)
{
    std::set<MessageSocket *> &registry = GetRegistry();
    for (MessageSocket *socket : std::set<MessageSocket *>(registry)) {
        // A Closed handler may have deleted a socket already.
        if (registry.count(socket) != 0)
            socket->Close();
    }
    const uint32_t start = plat::TickCount();
    while (!registry.empty()) {
        MessageSocket *socket = *registry.begin();
        OverlappedSocketManager *manager = OverlappedSocketManager::GetInstance();
        plat::net::SOCKET sock = plat::net::INVALID_SOCKET;
        if (manager && !socket->m_sendsInFlight.empty() && OwnedSocket(socket->GetSocketHandle(), sock)) {
            const uint32_t spent = plat::TickCount() - start;
            manager->WaitForSends(sock, spent < lingerMs ? static_cast<int>(lingerMs - spent) : 0);
        }
        delete socket;
    }
}

MessageSocket::MessageSocket(SocketHandle *handle) : BlockingSocket(handle)
{
    m_frameBudget = handle ? handle->GetFrameBudget() : nullptr;
    if (m_frameBudget) {
        // An address the system cannot tell is counted as 0.0.0.0: the
        // total still bounds it.
        uint32_t address = 0;
        uint16_t port = 0;
        plat::net::SOCKET number = plat::net::INVALID_SOCKET;
        handle->UseSocket([&address, &port, &number](plat::net::SOCKET s) {
            plat::net::GetPeerName(s, address, port);
            number = s;
        });
        // The budget decides while another connection is being read: the
        // close comes later, from the pump.
        const WeakRef self(static_cast<Weakable *>(this));
        m_budgetLifetime = m_frameBudget->GetLifetime();
        // While the window thread works through other connections' frames,
        // bytes of this one wait for it in the system. The number stays this
        // connection's while the holder is in the budget: the handle closes
        // it only when it goes, after the holder left. (The handle lock is
        // not taken under the budget's: a ready frame is held under the
        // handle lock.)
        m_budgetHolder = m_frameBudget->Join(
            address,
            [this, self] {
                if (ThreadPump *pump = GetApplicationPump(); pump && self.IsAlive())
                    pump->Post(new member_call0<MessageSocket>(this, &MessageSocket::OnClosedByBudget));
            },
            [number] { return WaitingBytes(number); });
    }
    m_sendQueue.Started().Connect(this, &MessageSocket::OnSendRequested);
    GetRegistry().insert(this);
    PostReceive(4);
}

MessageSocket::~MessageSocket()
{
    // Nothing below may close or delete this object a second time.
    m_open = false;
    m_deletePosted = true;
    GetRegistry().erase(this);
    // Sends that never finished still get their one completion.
    std::map<uint32_t, SendInFlight> pending;
    pending.swap(m_sendsInFlight);
    m_sendsUntaken = 0;
    m_unsentBytes = 0;
    for (const auto &entry : pending)
        m_sendQueue.Complete(entry.second.request, false);
    DropFrame();
    LeaveFrameBudget();
    DestroyHandle();
}

void MessageSocket::LeaveFrameBudget()
{
    if (FrameBudget *budget = Budget())
        budget->Leave(m_budgetHolder);
    m_frameBudget = nullptr;
}

uint64_t MessageSocket::GetClaimedFrameBytes() const
{
    FrameBudget *budget = Budget();
    return budget ? budget->GetHeld(m_budgetHolder) : 0;
}

void MessageSocket::OnClosedByBudget()
{
    if (!m_open)
        return;
    DebugLog("socket", "frame stopped or made way for other connections' frames; closing");
    OnReceiveFailed();
}

void MessageSocket::DropFrame()
{
    if (FrameBudget *budget = Budget())
        budget->Hold(m_budgetHolder, 0);
    m_awaitingBody = false;
    // The memory goes with the claim.
    std::vector<unsigned char>().swap(m_body);
}

void MessageSocket::DeliverHeld(const WeakRef &subscriber,
                                const std::function<void(MessageSocket *, MemStream &)> &call)
{
    while (!m_heldMessages.empty()) {
        if (!subscriber.IsAlive())
            return;
        RCPtr<Buf> message = m_heldMessages.front();
        m_heldMessages.pop_front();
        m_heldBytes -= static_cast<uint64_t>(message->GetSize());
        MemStream body(message->GetData(), static_cast<unsigned>(message->GetSize()));
        const WeakRef self(static_cast<Weakable *>(this));
        call(this, body);
        if (!self.IsAlive() || MessageReceived.GetSubscriberCount() == 0)
            return;
    }
}

// ---------------------------------------------------------------- receiving

void MessageSocket::PostReceive(uint32_t length)
{
    OverlappedSocketManager *manager = OverlappedSocketManager::GetInstance();
    plat::net::SOCKET sock = plat::net::INVALID_SOCKET;
    if (!manager || !OwnedSocket(GetSocketHandle(), sock)) {
        // Nothing can be received any more. Handled from the pump, so that
        // a socket made over a dead handle still lets its creator subscribe
        // to Closed first.
        if (ThreadPump *pump = GetApplicationPump())
            pump->Post(new member_call0<MessageSocket>(this, &MessageSocket::OnReceiveFailed));
        return;
    }
    void *buffer = OverlappedSocketManager::AllocateBuffer(length);
    manager->GetReceiveQueue().Start(static_cast<unsigned int>(sock), buffer, static_cast<int>(length), this,
                                     &MessageSocket::OnReceiveDone);
}

void MessageSocket::OnReceiveDone(uint32_t, OverlappedResult *result)
{
    if (!m_open)
        return; // closed: what still arrives is not delivered
    if (!result->success) {
        OnReceiveFailed();
        return;
    }
    NoteActivity();
    const auto *bytes = static_cast<const unsigned char *>(result->buffer);

    if (!m_awaitingBody) {
        // The length is signed on the wire: the bound also refuses every
        // negative value. An empty frame ends reception too.
        const uint32_t length = ReadLittleEndian32(bytes);
        if (length == 0 || length >= kMaxFrameLength) {
            OnReceiveFailed();
            return;
        }
        // The frame is under way. What it holds counts as it comes: the
        // bytes received and the buffer of the part awaited, never the
        // length announced. Past its address's share, or when no other
        // frame can make way, the frame is refused.
        const uint32_t part = std::min(length, kBodyPart);
        if (Budget() && !Budget()->Hold(m_budgetHolder, part)) {
            OnReceiveFailed();
            return;
        }
        if (FrameBudget *budget = Budget()) {
            budget->Progress(m_budgetHolder, static_cast<uint64_t>(result->length));
            // What it is still to bring tells the budget how long it would
            // still hold its bytes.
            budget->Expect(m_budgetHolder, static_cast<uint64_t>(result->length) + length);
        }
        m_awaitingBody = true;
        m_bodyLength = length;
        m_partEnd = part;
        m_body.clear();
        PostReceive(NextBodyRead(0));
        return;
    }

    const uint32_t received = static_cast<uint32_t>(m_body.size()) + static_cast<uint32_t>(result->length);
    if (received < m_bodyLength) {
        if (received == m_partEnd) {
            // The part is whole: the next one is held before it is asked for.
            const uint32_t part = std::min(m_bodyLength - received, kBodyPart);
            if (Budget() && !Budget()->Hold(m_budgetHolder, static_cast<uint64_t>(received) + part)) {
                OnReceiveFailed();
                return;
            }
            m_partEnd = received + part;
        }
        if (FrameBudget *budget = Budget())
            budget->Progress(m_budgetHolder, static_cast<uint64_t>(result->length));
    }
    // The body grows by doubling, but never past its announced length, so
    // its storage stays below twice the bytes counted.
    const size_t needed = received;
    if (needed > m_body.capacity())
        m_body.reserve(std::min<size_t>(m_bodyLength, std::max(needed, 2 * m_body.capacity())));
    m_body.insert(m_body.end(), bytes, bytes + result->length);
    if (received < m_bodyLength) {
        PostReceive(NextBodyRead(received));
        return;
    }
    m_awaitingBody = false;
    std::vector<unsigned char> body;
    body.swap(m_body);
    // Complete: no longer a frame under way. A message held for a later
    // subscriber counts towards the held bytes instead.
    if (FrameBudget *budget = Budget())
        budget->Hold(m_budgetHolder, 0);
    if (!m_messageNoted) {
        m_messageNoted = true;
        PeerAdmission::NoteMessage(GetSocketHandle());
    }
    // The next frame is asked for before this one is handed on: a receiver
    // may wait in a loop of its own (a question to the user), which serves
    // what arrives meanwhile. It may also close the connection there, and
    // the loop may run the posted delete; nothing is delivered after a close.
    AskForNextFrame();
    Deliver(body);
}

uint32_t MessageSocket::NextBodyRead(uint32_t received) const
{
    const uint32_t rest = m_partEnd - received;
    if (!Budget())
        return rest;
    // What already waits in the system's buffer, or else the next byte to
    // come: the budget learns of a slow frame's bytes as they come, not a
    // part later. A receive that completes only once the whole part is
    // here would show a frame slower than a part a second as standing
    // still between its parts.
    int available = 0;
    if (SocketHandle *handle = GetSocketHandle()) {
        handle->UseSocket([&available](plat::net::SOCKET sock) {
            if (::ioctl(sock, FIONREAD, &available) != 0)
                available = 0;
        });
    }
    return std::min(rest, std::max(static_cast<uint32_t>(std::max(available, 0)), 1u));
}

void MessageSocket::AskForNextFrame()
{
    // Through the pump: what this frame's receiver posts then runs before
    // the next frame, when that one is already waiting in the socket.
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new member_call0<MessageSocket>(this, &MessageSocket::ContinueReceiving));
    else
        PostReceive(4);
}

void MessageSocket::ContinueReceiving()
{
    if (!m_open)
        return;
    int available = 0;
    SocketHandle *handle = GetSocketHandle();
    ThreadPump *pump = GetApplicationPump();
    if (pump && handle)
        handle->UseSocket([&available](plat::net::SOCKET sock) {
            if (::ioctl(sock, FIONREAD, &available) != 0)
                available = 0;
        });
    if (available < 4 || ++m_readyFramesInARow >= kReadyFramesInARow) {
        m_readyFramesInARow = 0;
        PostReceive(4);
        return;
    }
    pump->Post(new member_call0<MessageSocket>(this, &MessageSocket::OnReadyFrame));
}

void MessageSocket::OnReadyFrame()
{
    if (!m_open)
        return;
    std::vector<unsigned char> body;
    if (!TakeReadyFrame(body)) {
        if (m_open) {
            m_readyFramesInARow = 0;
            PostReceive(4);
        }
        return;
    }
    AskForNextFrame();
    Deliver(body);
}

bool MessageSocket::TakeReadyFrame(std::vector<unsigned char> &body)
{
    SocketHandle *handle = GetSocketHandle();
    if (!handle)
        return false;
    bool taken = false;
    bool failed = false;
    // No receive of ours is pending on the socket now: nothing else reads it.
    handle->UseSocket([&](plat::net::SOCKET sock) {
        int available = 0;
        if (::ioctl(sock, FIONREAD, &available) != 0 || available < 4)
            return;
        unsigned char header[4];
        if (::recv(sock, header, sizeof header, MSG_PEEK | MSG_DONTWAIT) != 4)
            return;
        const uint32_t length = ReadLittleEndian32(header);
        // A length refused, or a frame not complete yet, is left to the
        // overlapped receive, which refuses it or waits for it.
        if (length == 0 || length >= kMaxFrameLength || static_cast<uint64_t>(available) < 4ull + length)
            return;
        // The whole frame is here: it is held for as long as it is read.
        FrameBudget *budget = Budget();
        if (budget && !budget->Hold(m_budgetHolder, length))
            return;
        body.resize(length);
        failed = ::recv(sock, header, sizeof header, MSG_DONTWAIT) != 4 ||
                 ::recv(sock, body.data(), length, MSG_DONTWAIT) != static_cast<ssize_t>(length);
        if (budget)
            budget->Hold(m_budgetHolder, 0);
        taken = !failed;
    });
    if (failed) {
        OnReceiveFailed();
        return false;
    }
    if (taken) {
        NoteActivity();
        if (!m_messageNoted) {
            m_messageNoted = true;
            PeerAdmission::NoteMessage(GetSocketHandle());
        }
    }
    return taken;
}

void MessageSocket::OnReceiveFailed()
{
    DropFrame();
    // The peer closed, the connection broke or sent a length we refuse:
    // the users learn of it through Closed at once.
    Close();
}

void MessageSocket::Deliver(std::vector<unsigned char> &body)
{
    if (MessageReceived.GetSubscriberCount() == 0) {
        if (m_heldBytes + body.size() > kMaxHeldBytes) {
            // Nobody takes this peer's messages: it may not fill our memory.
            m_heldMessages.clear();
            m_heldBytes = 0;
            Close();
            return;
        }
        m_heldBytes += body.size();
        m_heldMessages.push_back(RCPtr<Buf>(new Buf(body.data(), body.size())));
        return;
    }
    if (!m_open)
        return;
    MemStream message(body.data(), static_cast<unsigned>(body.size()));
    MessageReceived.Fire(this, message);
}

// ------------------------------------------------------------------ sending

void MessageSocket::OnSendRequested(uint32_t id, MemStream message)
{
    if (!m_open) {
        m_sendQueue.Complete(id, false);
        return;
    }
    OverlappedSocketManager *manager = OverlappedSocketManager::GetInstance();
    plat::net::SOCKET sock = plat::net::INVALID_SOCKET;
    if (!manager || !OwnedSocket(GetSocketHandle(), sock)) {
        m_sendQueue.Complete(id, false);
        Close();
        return;
    }
    const uint32_t size = message.GetSize();
    const uint64_t frameLength = static_cast<uint64_t>(size) + 4;
    if (frameLength > static_cast<uint64_t>(INT32_MAX)) {
        m_sendQueue.Complete(id, false);
        return;
    }
    if (m_unsentBytes + frameLength > m_maxUnsentBytes) {
        // The peer does not take what it is sent: it may not make us keep
        // more for it.
        m_sendQueue.Complete(id, false);
        Close();
        return;
    }
    auto *frame = static_cast<unsigned char *>(OverlappedSocketManager::AllocateBuffer(frameLength));
    WriteLittleEndian32(frame, size);
    if (size > 0)
        std::memcpy(frame + 4, message.GetData(), size);
    const uint32_t overlappedId = manager->GetSendQueue().Start(
        static_cast<unsigned int>(sock), frame, static_cast<int>(frameLength), this, &MessageSocket::OnSendDone);
    m_sendsInFlight[overlappedId] = SendInFlight{id, frameLength};
    ++m_sendsUntaken;
    m_unsentBytes += frameLength;
}

void MessageSocket::QueueFrame(const MemStream &message)
{
    if (!m_open)
        return;
    const uint32_t size = message.GetSize();
    const uint64_t frameLength = static_cast<uint64_t>(size) + 4;
    if (m_unsentBytes + frameLength > m_maxUnsentBytes) {
        Close();
        return;
    }
    const size_t at = m_batch.size();
    m_batch.resize(at + frameLength);
    WriteLittleEndian32(m_batch.data() + at, size);
    if (size > 0)
        std::memcpy(m_batch.data() + at + 4, message.GetData(), size);
    m_unsentBytes += frameLength;
    if (m_batchesInFlight == 0)
        StartBatch();
}

void MessageSocket::StartBatch()
{
    if (m_batch.empty())
        return;
    OverlappedSocketManager *manager = OverlappedSocketManager::GetInstance();
    plat::net::SOCKET sock = plat::net::INVALID_SOCKET;
    if (!manager || !OwnedSocket(GetSocketHandle(), sock)) {
        Close();
        return;
    }
    const uint64_t length = m_batch.size();
    auto *bytes = static_cast<unsigned char *>(OverlappedSocketManager::AllocateBuffer(length));
    std::memcpy(bytes, m_batch.data(), length);
    // The room of a large batch is not kept beside its copy: a peer that
    // stops reading would hold both.
    if (m_batch.capacity() > kKeptBatchCapacity)
        std::vector<unsigned char>().swap(m_batch);
    else
        m_batch.clear();
    ++m_batchesInFlight;
    // No request of its own: its completion answers none.
    const uint32_t overlappedId = manager->GetSendQueue().Start(
        static_cast<unsigned int>(sock), bytes, static_cast<int>(length), this, &MessageSocket::OnSendDone);
    m_sendsInFlight[overlappedId] = SendInFlight{0, length};
    ++m_sendsUntaken;
}

void MessageSocket::FlushSends()
{
    if (!m_open)
        return;
    OverlappedSocketManager *manager = OverlappedSocketManager::GetInstance();
    plat::net::SOCKET sock = plat::net::INVALID_SOCKET;
    if (!manager || !OwnedSocket(GetSocketHandle(), sock))
        return;
    const plat::AsyncIo::SendBacklog backlog = manager->FlushSends(sock);
    NoteSendsTaken(backlog.pending);
    if (!backlog.pending.empty() || m_batch.empty())
        return;
    // Nothing handed over is left for the system to take: the queued
    // frames wait only for completions to run here.
    StartBatch();
    if (m_open)
        NoteSendsTaken(manager->FlushSends(sock).pending);
}

void MessageSocket::NoteSendsTaken(const std::vector<uint32_t> &pending)
{
    for (auto &entry : m_sendsInFlight) {
        SendInFlight &send = entry.second;
        if (send.taken || std::find(pending.begin(), pending.end(), entry.first) != pending.end())
            continue;
        send.taken = true;
        m_unsentBytes -= send.bytes;
        --m_sendsUntaken;
    }
}

void MessageSocket::OnSendDone(uint32_t overlappedId, OverlappedResult *result)
{
    const auto found = m_sendsInFlight.find(overlappedId);
    if (found == m_sendsInFlight.end())
        return;
    const uint32_t id = found->second.request;
    if (!found->second.taken) {
        m_unsentBytes -= found->second.bytes;
        --m_sendsUntaken;
    }
    m_sendsInFlight.erase(found);
    const bool written = result->success;
    if (written)
        NoteActivity();
    if (id == 0) {
        --m_batchesInFlight;
        if (written && m_open && m_batchesInFlight == 0)
            StartBatch();
    }
    // The requester hears of the outcome before Closed fires for it.
    m_sendQueue.Complete(id, written);
    if (!written)
        Close();
    if (m_finishPending && m_sendsInFlight.empty())
        FinishClose();
}

// ------------------------------------------------------------------ closing

void MessageSocket::Close()
{
    if (!m_open)
        return;
    m_open = false;
    // What still arrives is not delivered: the frame under way is dropped.
    DropFrame();
    m_unsentBytes -= m_batch.size();
    std::vector<unsigned char>().swap(m_batch);
    if (m_sendsInFlight.empty()) {
        FinishClose();
        Closed.Fire(this);
        return;
    }
    // Frames already handed over still go out before the end of the
    // stream, as far as the peer takes them within the linger time.
    m_finishPending = true;
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<MessageSocket>(this, &MessageSocket::OnLingerExpired), kCloseLingerMs, false);
    Closed.Fire(this);
}

void MessageSocket::CloseNow()
{
    Close();
    if (m_finishPending)
        FinishClose();
}

void MessageSocket::OnLingerExpired()
{
    if (m_finishPending)
        FinishClose();
}

void MessageSocket::FinishClose()
{
    m_finishPending = false;
    // Only a socket the handle still owns is shut down: after a close its
    // number may already belong to another connection.
    if (SocketHandle *handle = GetSocketHandle()) {
        handle->UseSocket([](plat::net::SOCKET sock) {
            plat::net::Shutdown(sock, plat::net::SD_SEND);
            char discard[128];
            for (int i = 0; i < kMaxDiscardReads; ++i) {
                if (plat::net::Recv(sock, discard, sizeof discard, MSG_DONTWAIT) <= 0)
                    break;
            }
            plat::net::Shutdown(sock, plat::net::SD_BOTH);
        });
    }
    if (m_deletePosted)
        return;
    if (ThreadPump *pump = GetApplicationPump()) {
        m_deletePosted = true;
        pump->Post(new delete_call<MessageSocket>(this));
    }
}

bool MessageSocket::GetPeerAddress(uint32_t &address, uint16_t &port) const
{
    if (!m_open)
        return false;
    bool known = false;
    const SocketHandle *handle = GetSocketHandle();
    if (handle)
        handle->UseSocket([&](plat::net::SOCKET sock) { known = plat::net::GetPeerName(sock, address, port); });
    return known;
}
