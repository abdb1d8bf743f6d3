#pragma once

// Opens one outgoing peer connection of a type ("P", "F" or "D") to a user:
// directly to the user's listening port with a peer init, or, when that is
// not possible, by having the server relay a request with a fresh token and
// waiting for the user's client to connect back with that token. Ends with
// a connected Socket carrying "user", "type" and "outgoing", or a failure;
// either way it fires Finished and deletes itself. Window thread only.

#include "classic/network/process.h"

#include "classic/core/memstream.h"
#include "classic/core/referencecounted.h"
#include "classic/core/socket.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <string>

class GetAddressProcess;
class SocketHandle;
struct OverlappedResult;

class PeerConnectProcess : public Process, public Weakable, public Chartable {
public:
    // How long the relayed way waits for the peer's connection.
    static constexpr uint32_t kIndirectTimeoutMs = 60000;

    // Only PeerConnector::Connect creates one; it enters the connector's
    // connect-process set.
    PeerConnectProcess(const std::string &user, const std::string &type);
    // Leaves the set and releases the socket (one that no Finished handler
    // took is closed) and the address request.
    ~PeerConnectProcess() override;

    PeerConnectProcess(const PeerConnectProcess &) = delete;
    PeerConnectProcess &operator=(const PeerConnectProcess &) = delete;

    // Builds the chart and runs up to the first wait; Finished may have
    // fired, and the process may be gone, when this returns.
    void Start();

    // The connected socket (on success, inside the Finished handler).
    RCPtr<Socket> GetSocket() const { return m_socket; }
    std::string GetUserName() const { return m_user; }
    std::string GetConnectionType() const { return m_type; }
    // The token of the relayed request, once one was taken.
    uint32_t GetToken() const { return m_token; }
    bool HasToken() const { return m_tokenTaken; }

    // The callbacks; each acts only in the state that waits for it.
    void OnAddressFinished(bool success, Process *process);
    void OnConnected(uint32_t id, SocketHandle *handle);
    void OnInitWritten(uint32_t id, OverlappedResult *result);
    // Where OnConnected and OnInitWritten go on, at the next pump pass.
    void OnConnectDone();
    void OnInitWriteDone();
    // Issues the connect request of "AttemptDirectConnection".
    void IssueConnect();
    void OnIndirectConnection(RCPtr<Socket> socket);
    void OnIndirectFailed(uint32_t token);
    void OnIndirectTimeout();

    // The token of a relayed request: drawn at random for each request
    // (window thread), so that a host that reaches our listening port
    // cannot guess the token of a pending request and pass itself off as
    // the peer; never one that a waiting request holds.
    static uint32_t TakeNextToken();
    // A fresh 32-bit random value from the system's entropy source.
    static uint32_t DrawRandomToken();

    // Whether a connection that carries a relayed request's token and comes
    // from the IPv4 address (host order) may be the user's, whom the server
    // placed at the given address (0: none given). A peer behind the same
    // router as us reaches us from its address on the local network, not
    // from the one the server knows, so a private, loopback or link-local
    // address is not held against it: the random token alone tells it apart.
    static bool MayBeUsersAnswer(uint32_t from, uint32_t given);

    // The peer init written on a direct connection, framed: u32 body
    // length, then byte 1, own user name, connection type, u32 0.
    static MemStream BuildPeerInit(const std::string &ownUser, const std::string &type);

protected:
    virtual void BuildChart();

private:
    void Begin();
    void AttemptNewConnection();
    void GetAddress();
    void GetAddressSuccess();
    void GetAddressFailure();
    void CheckPeerListening();
    void PeerHasListeningPort();
    void PeerDoesNotHaveListeningPort();
    void AttemptDirectConnection();
    void DirectConnectionFailed();
    void DirectConnectionSucceeded();
    void SendConnectionInit();
    void SendConnectionInitFailed();
    void SendConnectionInitSucceeded();
    void IncreaseDirectConnectRetryCounter();
    void CheckDirectConnectRetryCounter();
    void AttemptIndirectConnect();
    void CheckSelfListening();
    void SelfHasListeningPort();
    void SelfDoesNotHaveListeningPort();
    void SendIndirectConnectRequest();
    void SendIndirectConnectRequestFailed();
    void SendIndirectConnectRequestSucceeded();
    void AwaitIndirectConnect();
    void AwaitIndirectConnectTimedOut();
    void AwaitIndirectConnectFailed();
    void AwaitIndirectConnectSucceeded();
    void Succeeded();
    void Failure();

    // Closes and frees a direct connection that did not become a Socket.
    void DropHandle();

    std::string m_user;
    std::string m_type;
    uint32_t m_address = 0;
    int32_t m_port = 0;
    RCPtr<GetAddressProcess> m_addressProcess;
    uint32_t m_token = 0;
    bool m_tokenTaken = false;
    RCPtr<Socket> m_socket;
    uint32_t m_directConnectRetryCounter = 0;
    SocketHandle *m_handle = nullptr;
    bool m_initWritten = false;
    std::string m_logCategory = "connect";
};
