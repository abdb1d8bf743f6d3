#pragma once

// The switchboard of peer-to-peer TCP connections. It chooses and binds the
// one listening port (kept in the persisted record "port"), announces it to
// the server at every login, reads every accepted connection through a
// PeerAcceptProcess and publishes it by connection type ("P" messaging, "F"
// file transfer, "D" distributed network), creates the outgoing connection
// processes, answers the server's requests to connect to a peer, and starts
// the UPnP mapping of its port. One instance; window thread only.

#include "classic/core/dumpable.h"
#include "classic/core/event.h"
#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/referencecounted.h"
#include "classic/core/socket.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

class PeerAcceptProcess;
class PeerConnectProcess;
class PeerIndirectConnectProcess;
class SocketHandle;
class UPnPPortMapper;
enum LoginState : int32_t;

class PeerConnector : public Persistent, public Weakable, public Dumpable {
public:
    // Central-server codes handled here.
    static constexpr uint32_t SM_SET_WAIT_PORT = 2;
    static constexpr uint32_t SM_CONNECT_TO_PEER = 18;
    static constexpr uint32_t SE_CANT_CONNECT_TO_PEER = 1001;

    // The first port tried when a user name is configured but no port has
    // been stored yet.
    static constexpr int kNamedUserPort = 2234;
    // Without a user name the first port is drawn from the 15-bit generator:
    // kFirstRandomPort + rand() % kRandomPortSpan, so 1025 to 33792.
    static constexpr int kFirstRandomPort = 1025;
    static constexpr int kRandomPortSpan = 58975;
    // Relayed connection requests waiting for their connects are bounded
    // by the connector (Connector::GetRelayedConnectBound): the server sends
    // one per message, and each may wait up to a connect's time-out. Half
    // the connector's bound, so that a flood of them leaves room for the
    // user's own connects. Past it, the request waiting longest gives its
    // place to the newest and fails as a connect that found nobody would:
    // a live peer answers within a second, so those still waiting are
    // nearly all to peers that will never answer.

    // The key of the persisted record.
    static const char *const kPersistenceKey; // "port"

    // Registers the server and login handlers and the "port" record; becomes
    // the instance.
    PeerConnector();
    // Asks for the removal of the UPnP mapping (when enabled) and frees the
    // port mapper, then deletes the connection processes still running,
    // without completion reports.
    ~PeerConnector() override;

    PeerConnector(const PeerConnector &) = delete;
    PeerConnector &operator=(const PeerConnector &) = delete;

    // ---- connection events and live-process sets

    // Key: a relayed-connection token; argument: the same token. Fired when
    // the server reports that the peer could not connect.
    keyed_event1<uint32_t, uint32_t> IndirectConnectionFailed;
    // Key: a relayed-connection token; argument: the peer's connection.
    keyed_event1<uint32_t, RCPtr<Socket>> IndirectConnectionAccepted;
    // Key: the connection type; arguments: the peer's user name and the
    // connection. A subscriber that wants the connection keeps its own
    // reference; one nobody keeps is closed.
    keyed_event2<std::string, std::string, RCPtr<Socket>> ConnectionAccepted;

    // The port chosen at the first start (no port stored before).
    event1<int> ListenPortChosen;
    // (stored port, port used) when the stored port could not be bound.
    event2<int, int> ListenPortUnavailable;
    // (old, new) from SetConfiguredListenPort.
    event2<int, int> ConfiguredListenPortChanged;

    // The stored port: 0 until loaded (or when none is stored), the port
    // the listener is bound to once Start has run.
    int GetListenPort() const { return m_storedPort; }

    std::set<PeerAcceptProcess *> &GetAcceptProcesses() { return m_acceptProcesses; }
    std::set<PeerConnectProcess *> &GetConnectProcesses() { return m_connectProcesses; }
    std::set<PeerIndirectConnectProcess *> &GetIndirectConnectProcesses() { return m_indirectConnectProcesses; }
    // The relayed connection processes whose connects have not ended yet,
    // oldest first: each enters when it is made and leaves when its connect
    // ends or it goes.
    uint64_t EnterWaitingIndirect(PeerIndirectConnectProcess *process);
    void LeaveWaitingIndirect(uint64_t order);
    size_t GetWaitingIndirectCount() const { return m_waitingIndirect.size(); }

    // ---- operations

    // Binds the listening port, starts accepting and, when enabled, starts
    // the UPnP mapping. Posted once by the application after the load.
    void Start();
    // A new, unstarted connect process to the user for the type: subscribe
    // to its Finished, then call its Start.
    PeerConnectProcess *Connect(const std::string &user, const std::string &type);

    int GetConfiguredListenPort() const { return m_configuredPort; }
    // Takes effect at the next start; fires ConfiguredListenPortChanged
    // when the value changes.
    void SetConfiguredListenPort(int port);
    bool IsUPnPEnabled() const { return m_upnpEnabled; }
    // Saves the record at once; takes effect at the next start.
    void SetUPnPEnabled(bool enabled);
    bool IsFirewalled() const { return m_firewalled; }

    // "PeerConnector:" and the subscription counts of the three events.
    std::string Dump() override;
    // One line about the UPnP mapping, ended by a line feed.
    virtual std::string GetUPnPStatusText();

    // The record "port": u32 port, byte UPnP enabled.
    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    // ---- handlers

    void OnConnectToPeer(MemStream &body);
    void OnCantConnectToPeer(MemStream &body);
    // Announces the listening port and our own loopback address.
    void OnLoginSucceeded();
    void OnSocketAccepted(SocketHandle *handle);

    // ---- set-up

    // The local address the listener binds to (host order); 0, every local
    // address, unless changed before Start (tests bind to the loopback).
    void SetBindAddress(uint32_t address) { m_bindAddress = address; }
    // Replaces the bind of one candidate port (tests): returns the port
    // listened on, or 0 when the candidate cannot be bound; a candidate of
    // 0 asks for any free port.
    using ListenFunction = std::function<uint16_t(uint16_t port)>;
    void SetListenFunction(ListenFunction listen) { m_listen = std::move(listen); }

    // The first candidate port of a first run without a user name, from one
    // 15-bit random value.
    static int RandomCandidatePort(int random15) { return kFirstRandomPort + random15 % kRandomPortSpan; }

    // Runs the call at the next pass of the application pump (at once when
    // there is none). The connection processes take every step that follows
    // a completion, and issue every connect, from such a call: completions
    // arrive while their request queue is locked, and a step taken there
    // would lock a second queue inside the first, in an order that other
    // components reverse.
    static void Continue(func_call *call);

    // Our own user name, as the login manager has it (empty without one).
    static std::string GetOwnUserName();

    // The one instance, or null.
    static PeerConnector *GetInstance();
    // The UPnP port mapper created by Start (when UPnP is enabled), or null.
    static UPnPPortMapper *GetPortMapper();

private:
    // Tries candidate, candidate + 1, ... (each as its low 16 bits; the
    // first whose low 16 bits are 0 asks for any free port and ends the
    // search) and returns the port bound, or 0 when none could be.
    int BindFrom(int candidate);
    uint16_t ListenOn(uint16_t port);
    void OnLoginState(LoginState state);
    void StartPortMapping();

    int m_storedPort = 0;
    int m_configuredPort = 0;
    bool m_firewalled = false;
    bool m_upnpEnabled = false;
    std::set<PeerAcceptProcess *> m_acceptProcesses;
    std::set<PeerConnectProcess *> m_connectProcesses;
    std::set<PeerIndirectConnectProcess *> m_indirectConnectProcesses;
    uint64_t m_nextWaitingOrder = 0;
    std::map<uint64_t, PeerIndirectConnectProcess *> m_waitingIndirect;

    uint32_t m_bindAddress = 0;
    ListenFunction m_listen;
};
