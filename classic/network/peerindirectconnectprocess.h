#pragma once

// The answering half of a relayed connection: the server told us that a
// user could not reach us and asked us to connect to that user instead. The
// process connects to the user's listening port, sends the reply carrying
// the user's token and publishes the connection through the peer
// connector's ConnectionAccepted, as if the user had connected to us. When
// it cannot connect or send, it tells the server (SE_CANT_CONNECT_TO_PEER),
// which tells the user. It deletes itself at the end. Window thread only.

#include "classic/network/process.h"

#include "classic/core/memstream.h"
#include "classic/core/referencecounted.h"
#include "classic/core/socket.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <string>

class SocketHandle;
struct OverlappedResult;

class PeerIndirectConnectProcess : public Process, public Weakable {
public:
    // Enters the connector's indirect-connect-process set, and its
    // processes waiting for a connect. The address is IPv4 with the first
    // octet most significant.
    PeerIndirectConnectProcess(const std::string &user, const std::string &type, uint32_t address, uint32_t port,
                               uint32_t token);
    // Leaves both; closes a connection that was not published.
    ~PeerIndirectConnectProcess() override;

    PeerIndirectConnectProcess(const PeerIndirectConnectProcess &) = delete;
    PeerIndirectConnectProcess &operator=(const PeerIndirectConnectProcess &) = delete;

    // Builds the chart and starts connecting.
    void Start();

    // The callbacks; each acts only in the state that waits for it.
    void OnConnected(uint32_t id, SocketHandle *handle);
    void OnInitWritten(uint32_t id, OverlappedResult *result);
    // Where OnConnected and OnInitWritten go on, at the next pump pass.
    void OnConnectDone();
    void OnInitWriteDone();
    // Issues the connect request of "AttemptConnection".
    void IssueConnect();
    // The peer connector needs this one's place for a newer request. While
    // the connect has not ended, it ends at once and the process fails as
    // when the connect finds nobody (the server hears that we cannot
    // connect): the process is gone on return. Later, it only leaves the
    // waiting processes and goes on.
    void GiveUpPlace();

    const std::string &GetUserName() const { return m_user; }
    const std::string &GetConnectionType() const { return m_type; }
    uint32_t GetAddress() const { return m_address; }
    uint32_t GetPort() const { return m_port; }
    uint32_t GetToken() const { return m_token; }

    // The reply to a relayed request, framed: u32 body length 5, byte 0,
    // u32 token.
    static MemStream BuildRelayedReply(uint32_t token);

protected:
    virtual void BuildChart();

private:
    void Begin();
    void AttemptConnection();
    void ConnectionFailed();
    void ConnectionSucceeded();
    void SendConnectionInit();
    void SendConnectionInitFailed();
    void SendConnectionInitSucceeded();
    void IncreaseDirectConnectRetryCounter();
    void CheckDirectConnectRetryCounter();
    void PublishAccepted();
    void SendFailure();
    void Succeeded();
    void Failure();

    void DropHandle();
    void LeaveWaiting();

    std::string m_user;
    std::string m_type;
    uint32_t m_address;
    uint32_t m_port;
    uint32_t m_token;
    SocketHandle *m_handle = nullptr;
    uint32_t m_connectId = 0; // the relayed connect request under way
    bool m_waiting = false;   // among the peer connector's waiting processes
    uint64_t m_waitingOrder = 0;
    RCPtr<Socket> m_socket;
    bool m_initWritten = false;
    uint32_t m_directConnectRetryCounter = 0;
    std::string m_logCategory = "connect";
};
