#pragma once

// Which peer connections the client keeps: those accepted on its listening
// port, and those it makes when the server relays a peer's request (the
// peer's connection to us in all but direction), so that peers can never
// use up the descriptors its own work needs: the server connection, the
// connections it opens to peers and the files it transfers. Up to a cap
// derived from the process's descriptor limit, every such connection is
// admitted; past it, a connection that has done nothing yet is closed to
// make room: the oldest of those that never identified themselves (no peer
// init, no answer to a relayed request; made for a relayed request, our
// reply not yet sent), else the oldest of those that identified themselves
// but never sent a message. When there is none, or too many are still on
// their way out, the newcomer is refused. It also decides how long the
// listener rests after a failed accept, so that a full descriptor table
// never makes it spin.
//
// Any thread: the Connector's polling and connecting threads admit, the
// window thread and the transfer threads report what the connections do,
// and the thread that frees a handle releases its entry. The table is
// guarded by the handle lock (SocketHandle::GetLock), so an entry and the
// socket it counts always change together.

#include "classic/core/sockethandle.h"

#include <cstdint>
#include <map>
#include <unordered_map>

class PeerAdmission {
public:
    // The descriptors the peers can make the client hold, all taken from
    // one share of the process's limit: the rest, the reserve, is for the
    // client's own work (the server connection and its reconnects, the
    // connections it made that are at work, the files it transfers and
    // saves), which peers never reach.
    struct Limits {
        // Connections admitted at once.
        uint32_t admitted = 0;
        // Connections being closed to make room (their owners have not let
        // go of them yet) past which newcomers are refused: they hold
        // descriptors too.
        uint32_t closing = 0;
        // Connects to peers under way at once (the Connector's bound).
        uint32_t connects = 0;
        // Of those, the connects the server asks for on another user's
        // behalf (relayed requests): half, so that however many the server
        // sends, the user's own connects find a place.
        uint32_t relayed = 0;
        // How long the listener rests after an accept that failed for want
        // of descriptors or memory.
        uint32_t acceptRestMs = 0;
    };

    // The soft descriptor limit the client asks for at start, when the hard
    // limit allows.
    static constexpr uint64_t kDescriptorTarget = 8192;
    // A limit the system does not tell is taken as a desktop session's.
    static constexpr uint64_t kAssumedDescriptorLimit = 1024;
    // Descriptors kept for the client's own work: a quarter of the limit,
    // within these bounds.
    static constexpr uint64_t kMinReserve = 64;
    static constexpr uint64_t kMaxReserve = 1024;
    // No more peer connections than this, whatever the limit.
    static constexpr uint32_t kMaxAdmitted = 4096;
    // No more connections being closed, nor connects under way, than these.
    static constexpr uint32_t kMaxClosing = 256;
    static constexpr uint32_t kMaxConnects = 2048;
    static constexpr uint32_t kAcceptRestMs = 250;

    // The limits for a process that may hold descriptorLimit descriptors
    // (0: not known). The peers' share, the limit less the reserve, goes
    // half to connects under way, a sixteenth to connections being closed,
    // one to the newcomer being decided on and the rest to admitted
    // connections, each within its most, so that all of them together with
    // the reserve never exceed the limit.
    static Limits LimitsFor(uint64_t descriptorLimit);

    explicit PeerAdmission(Limits limits);
    // Stops counting the handles still admitted; they live on uncounted.
    ~PeerAdmission();

    PeerAdmission(const PeerAdmission &) = delete;
    PeerAdmission &operator=(const PeerAdmission &) = delete;

    // A connection just accepted, or just made on a peer's behalf: true
    // when it is admitted (counted from now until its socket is closed),
    // which may have started closing an older one; false when it is refused
    // and the caller closes it.
    bool Admit(SocketHandle *handle);
    // An accept failed with the error (errno): how long the listener rests
    // before it tries again, 0 for a failure that concerned only the
    // connection that vanished.
    uint32_t OnAcceptFailed(int error);

    // The connection's first message told who it is.
    static void NoteIdentified(SocketHandle *handle);
    // A message (or, on a file connection, data) came after that.
    static void NoteMessage(SocketHandle *handle);

    struct Counts {
        uint32_t admitted = 0;     // counted now, the closing ones included
        uint32_t unidentified = 0; // of them, not yet identified
        uint32_t silent = 0;       // identified, no message yet
        uint32_t closing = 0;      // being closed to make room
        uint64_t closedForRoom = 0;
        uint64_t refused = 0;
        uint64_t acceptFailures = 0;
    };
    Counts GetCounts() const;
    const Limits &GetLimits() const { return m_limits; }

private:
    friend class SocketHandle;

    enum class State { Unidentified, Silent, Active, Closing };
    struct Entry {
        uint64_t order;
        State state;
    };

    // The handle's socket was closed or the handle is going (handle lock).
    void OnReleased(SocketHandle *handle);
    void Identified(SocketHandle *handle);
    void Messaged(SocketHandle *handle);
    // Shuts the connection down: its owner sees it end and lets it go.
    void CloseForRoom(SocketHandle *handle, Entry &entry);
    // Takes the entry out of the set its state puts it in.
    void Leave(const Entry &entry);

    const Limits m_limits;
    uint64_t m_nextOrder = 0;
    std::unordered_map<SocketHandle *, Entry> m_entries;
    std::map<uint64_t, SocketHandle *> m_unidentified; // oldest first
    std::map<uint64_t, SocketHandle *> m_silent;       // oldest first
    uint32_t m_closing = 0;
    uint64_t m_closedForRoom = 0;
    uint64_t m_refused = 0;
    uint64_t m_acceptFailures = 0;
};
