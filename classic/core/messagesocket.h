#pragma once

// Length-framed messages over one TCP connection: the server connection and
// every "P" and "D" peer connection. Each frame is a u32 little-endian body
// length, then the body. Frames are received continuously through the
// overlapped socket manager and delivered one event per message on the
// window thread; each message is sent as one frame through the same manager.
// The socket closes itself when a send or a receive fails, on request, or
// when its inactivity limit runs out, and then deletes itself on the window
// thread. Everything here runs on the window thread.

#include "classic/core/blockingsocket.h"
#include "classic/core/event.h"
#include "classic/core/hasattributes.h"
#include "classic/core/memstream.h"
#include "classic/core/referencecounted.h"
#include "classic/core/request.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class FrameBudget;
struct OverlappedResult;

// A received message body, kept while nobody listens for messages.
class Buf : public ReferenceCounted, public Chartable {
public:
    Buf(const unsigned char *data, size_t size) : m_data(data, data + size) {}
    const unsigned char *GetData() const { return m_data.data(); }
    int32_t GetSize() const { return static_cast<int32_t>(m_data.size()); }

private:
    std::vector<unsigned char> m_data;
};

class MessageSocket : public BlockingSocket, public HasAttributes {
public:
    // Bodies of kMaxFrameLength bytes or more (and negative lengths, read as
    // signed 32 bits) are refused: the connection is closed before anything
    // is allocated for them.
    static constexpr uint32_t kMaxFrameLength = 0xA00000;
    // A body is held in parts of this size (the last one smaller): an
    // announced length alone claims no more than one part. The bytes of a
    // part are read as they come, and each shows the frame is moving, also
    // on a slow line.
    static constexpr uint32_t kBodyPart = 32 * 1024;
    // How long a close waits for the frames already handed to the system
    // before it gives up on them.
    static constexpr uint32_t kCloseLingerMs = 30000;
    // What one peer may make us keep: the bodies held while nobody listens
    // (one largest frame and some) and the frames handed over for sending
    // that the peer has not taken yet. Past either, the connection closes.
    static constexpr uint64_t kMaxHeldBytes = 16u << 20;
    static constexpr uint64_t kDefaultMaxUnsentBytes = 32u << 20;

    // Takes ownership of the handle (blocking mode is set again), enters the
    // registry and starts receiving. Needs the overlapped socket manager.
    explicit MessageSocket(SocketHandle *handle);
    // Leaves the registry, fails the sends still pending (their completions
    // run with false) and frees the handle, which fails the overlapped
    // operations still pending on it. Does not fire Closed.
    ~MessageSocket() override;

    // Fired once per received message, with the body (read position 0).
    event2<MessageSocket *, MemStream &> MessageReceived;
    // Fired once, by Close.
    event1<MessageSocket *> Closed;

    // Connects the subscriber to MessageReceived (replacing its earlier
    // functor) and then hands it, oldest first, every message that arrived
    // while nobody was connected.
    template <class C, class D>
    void ConnectMessageReceived(C *subscriber, void (D::*method)(MessageSocket *, MemStream &))
    {
        MessageReceived.Connect(subscriber, method);
        const auto call = static_cast<void (C::*)(MessageSocket *, MemStream &)>(method);
        DeliverHeld(WeakRef(static_cast<Weakable *>(subscriber)),
                    [subscriber, call](MessageSocket *socket, MemStream &body) { (subscriber->*call)(socket, body); });
    }

    // Sends: start a request on the send queue with the message (every byte
    // written to it, whatever its read position), optionally with a
    // completion (uint32_t id, bool written) that runs once on the window
    // thread:
    //   GetSendQueue().Start(message, this, &Sender::OnSent)
    // Frames leave in the order of their requests. A failed send closes the
    // socket after its completion has run.
    SendReq &GetSendQueue() { return m_sendQueue; }
    // The unsent bytes (frames with their length prefixes) this connection
    // may hold: a send that would pass the limit fails, and the connection
    // closes. kDefaultMaxUnsentBytes unless its owner sets less.
    void SetMaxUnsentBytes(uint64_t limit) { m_maxUnsentBytes = limit; }
    uint64_t GetUnsentBytes() const { return m_unsentBytes; }
    // Sends handed to the socket layer that the peer has not taken yet (a
    // batch of queued frames counts as one).
    size_t GetUnsentFrames() const { return m_sendsUntaken; }
    // A send counts as unsent until its completion runs on this thread,
    // though the system may have taken it long before, and frames queued
    // behind it wait for that completion. This hands what waits to the
    // system now, as far as it takes it without waiting: the sends it has
    // taken count as sent from then on (their completions still run), and
    // frames queued only behind such sends go out at once. Afterwards the
    // unsent bytes and frames are what the peer has really not taken (a
    // send taken in part counts whole: its buffer is held whole).
    void FlushSends();
    // Sends the message as one frame without a request of its own: frames
    // queued while a batch is on its way are sent together as the next
    // batch, so that many small frames cost the socket layer one send. For
    // a connection that is only sent to this way (frames queued here and
    // frames of the send queue may pass each other). They count towards
    // the unsent bytes and their limit; those not yet handed to the socket
    // layer when the connection closes are given up.
    void QueueFrame(const MemStream &message);
    uint64_t GetHeldBytes() const { return m_heldBytes; }

    // A connection made by the Connector draws the frames still arriving on
    // the frame budget its handle names: the bytes kept of each are counted
    // as they arrive and given back when the frame is complete or the
    // connection ends. A frame the budget refuses closes the connection, and
    // so does the budget when it needs the room for other connections or
    // the frame has stopped. The server's connection leaves the budget (what
    // peers hold must never close it).
    void LeaveFrameBudget();
    // The bytes this connection holds on the budget for the frame it is
    // receiving.
    uint64_t GetClaimedFrameBytes() const;

    // Closes gracefully: the frames already being sent still go out (for at
    // most kCloseLingerMs), then the peer sees the end of the stream; Closed
    // fires at once, and the object deletes itself at a later pump pass.
    // Does nothing when already closed.
    void Close() override;
    // Closes without the linger, for a pump that has stopped and runs only
    // its posted calls, where no linger time passes: frames still being sent
    // are given up (their completions run with false when the object goes)
    // and the deletion is posted at once. Closed fires when still open; a
    // socket already lingering after a Close stops waiting.
    void CloseNow();
    bool IsOpen() const { return m_open; }

    // The peer's IPv4 address and port (host order); false when closed or
    // when the socket is gone.
    bool GetPeerAddress(uint32_t &address, uint16_t &port) const;

    // Every live MessageSocket (window thread only).
    static std::set<MessageSocket *> &GetRegistry();

    // How long the end of the program lets the frames already handed over
    // go out, for all sockets together.
    static constexpr uint32_t kQuitLingerMs = 2000;

    // For the end of the program, once the pump has stopped: every live
    // socket is deleted now. Open ones close first (Closed fires, so their
    // users let go of them). The frames already being sent get up to
    // lingerMs to reach the system (a last message, such as the receipt of
    // one just received, still goes out); what is still unsent then is
    // given up. The stopped pump would deliver no completion or linger time
    // any more: the sends complete with false, and the overlapped
    // operations still pending fail. Window thread.
    static void DestroyAll(uint32_t lingerMs = kQuitLingerMs);

private:
    void DeliverHeld(const WeakRef &subscriber, const std::function<void(MessageSocket *, MemStream &)> &call);

    // A frame already complete in the system's buffer is taken straight from
    // it, instead of with one overlapped receive for the length and another
    // for the body: a peer that sends many small frames is read as fast as
    // it sends them. Each is taken in a posted call of its own, so that what
    // the handling of one message posts still runs before the next message.
    // After this many in a row the next comes through the overlapped receive
    // again, whose completion the socket layer posts: the pump's pass may
    // end meanwhile, and its timed calls and the windows are not held up
    // while a peer keeps sending.
    static constexpr int kReadyFramesInARow = 32;
    // After a message: the next frame, from the system's buffer when bytes
    // wait there, else through the overlapped receive.
    void AskForNextFrame();
    void ContinueReceiving();
    void OnReadyFrame();
    // Takes one complete frame; false when none is complete yet (or on
    // failure, which closes the connection).
    bool TakeReadyFrame(std::vector<unsigned char> &body);
    int m_readyFramesInARow = 0;
    void PostReceive(uint32_t length);
    // How much of the body to receive next, at most up to the end of the
    // part held (see kBodyPart).
    uint32_t NextBodyRead(uint32_t received) const;
    void OnReceiveDone(uint32_t id, OverlappedResult *result);
    void OnReceiveFailed();
    void Deliver(std::vector<unsigned char> &body);
    // Gives back the claim of the frame being received, and its bytes.
    void DropFrame();
    // The budget closes this connection.
    void OnClosedByBudget();

    void OnSendRequested(uint32_t id, MemStream message);
    void OnSendDone(uint32_t id, OverlappedResult *result);

    void FinishClose();
    void OnLingerExpired();

    bool m_open = true;
    std::deque<RCPtr<Buf>> m_heldMessages;
    uint64_t m_heldBytes = 0;

    // Receiving: one receive in flight at a time.
    bool m_awaitingBody = false;
    uint32_t m_bodyLength = 0;
    // Where the part held for the body ends.
    uint32_t m_partEnd = 0;
    std::vector<unsigned char> m_body; // the body bytes received so far
    // The budget while it lives (sockets that go late may outlive it).
    FrameBudget *Budget() const { return m_budgetLifetime.expired() ? nullptr : m_frameBudget; }
    FrameBudget *m_frameBudget = nullptr;
    std::weak_ptr<void> m_budgetLifetime;
    uint64_t m_budgetHolder = 0;
    bool m_messageNoted = false; // told the admission that a message came

    // Sending.
    SendReq m_sendQueue;
    struct SendInFlight {
        uint32_t request;
        uint64_t bytes;
        bool taken = false; // a flush found the system had taken it
    };
    std::map<uint32_t, SendInFlight> m_sendsInFlight; // by overlapped id
    size_t m_sendsUntaken = 0;
    uint64_t m_unsentBytes = 0;
    uint64_t m_maxUnsentBytes = kDefaultMaxUnsentBytes;

    // Frames queued for the next batch, with their length prefixes.
    std::vector<unsigned char> m_batch;
    static constexpr size_t kKeptBatchCapacity = 64 * 1024;
    // Batches handed over whose completions have not run: the next starts
    // when none is left, or at a flush.
    int m_batchesInFlight = 0;
    void StartBatch();
    // Every send in flight that is not among those still pending in the
    // socket layer was taken by the system (or failed, and its completion
    // closes the connection).
    void NoteSendsTaken(const std::vector<uint32_t> &pending);

    bool m_finishPending = false; // closed, waiting for the sends in flight
    bool m_deletePosted = false;
};
