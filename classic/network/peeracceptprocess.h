#pragma once

// Reads the first message of a connection another peer opened to our
// listening port and hands the connection on: a peer init (user name and
// connection type) to the subscriber of that type through the peer
// connector's ConnectionAccepted, the reply to a relayed request (a token)
// to the connect process waiting for that token through
// IndirectConnectionAccepted. One process per accepted connection; it
// deletes itself once it has published the connection or given up on it.
// Window thread only.

#include "classic/network/process.h"

#include "classic/core/referencecounted.h"
#include "classic/core/socket.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <string>
#include <vector>

class SocketHandle;
struct OverlappedResult;

class PeerAcceptProcess : public Process, public Weakable {
public:
    // Length limits of the first message's body (inclusive).
    static constexpr int32_t kMinInitLength = 1;
    static constexpr int32_t kMaxInitLength = 1024;
    // A peer that has not sent its whole first message by then is dropped:
    // a silent connection must not hold a socket and a process for ever.
    static constexpr uint32_t kHandshakeTimeoutMs = 60000;

    // Takes over the handle and enters the connector's accept-process set.
    explicit PeerAcceptProcess(SocketHandle *handle);
    // Leaves the set; closes the connection unless a Socket took it over.
    ~PeerAcceptProcess() override;

    PeerAcceptProcess(const PeerAcceptProcess &) = delete;
    PeerAcceptProcess &operator=(const PeerAcceptProcess &) = delete;

    // Builds the chart and starts reading.
    void Start();

    // Completion of both receives (the length, then the body); the bytes
    // are handled by OnReadDone at the next pump pass.
    void OnReadComplete(uint32_t id, OverlappedResult *result);
    void OnReadDone();
    // Ends a handshake still being read.
    void OnHandshakeTimeout();

    // What the first message said (diagnostics and tests).
    uint8_t GetCode() const { return m_code; }
    const std::string &GetUser() const { return m_user; }
    const std::string &GetType() const { return m_type; }
    uint32_t GetToken() const { return m_token; }
    // True once the length is read and the body is awaited.
    bool IsReadingBody() const { return m_bodyPending; }

protected:
    virtual void BuildChart();

private:
    void Begin();
    void ReadInitInfo();
    void ReadInitInfoSuccess();
    void ReadInitInfoFailure();
    void InitAsIncoming();
    void InitAsOutgoing();
    void PublishIncoming();
    void PublishOutgoingReq();
    void Success();
    void Failure();

    // Posts a receive of exactly `length` bytes; false when it could not be.
    bool PostReceive(uint32_t length);
    // Reads the fields of a complete body; false when it is malformed.
    bool ParseBody(const unsigned char *data, uint32_t length);

    SocketHandle *m_handle;
    RCPtr<Socket> m_socket;
    uint8_t m_code = 0;
    std::string m_user;
    std::string m_type;
    uint32_t m_token = 0;
    int32_t m_messageLength = 0;
    bool m_bodyPending = false;
    bool m_readSucceeded = false;
    std::vector<unsigned char> m_buffer; // the bytes of the last receive
};
