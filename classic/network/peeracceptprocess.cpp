/*
 * Handles one accepted peer connection from its first message to its hand-off. It reads a 4-byte
 * length prefix, then a body of exactly that length, each as a separate receive. Every receive
 * completion is copied into m_buffer and finished at a later pump pass in OnReadDone. A valid body
 * is wrapped in a Socket and published through one of the connector's two events, chosen by its
 * code byte. Each step enters its named chart state, and the IsInState checks use that state to
 * ignore late completions and time-outs. Success and Failure fire Finished and end with delete
 * this.
 */
#include "classic/network/peeracceptprocess.h"

#include "classic/network/peerconnector.h"

#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/peeradmission.h"
#include "classic/core/sockethandle.h"
#include "classic/core/stream.h"
#include "classic/core/threadpump.h"

PeerAcceptProcess::PeerAcceptProcess(SocketHandle *handle) : m_handle(handle)
{
    // Being in the connector's set lets the connector's destructor delete a process still running
    // at exit.
    if (PeerConnector *connector = PeerConnector::GetInstance())
        connector->GetAcceptProcesses().insert(this);
}

PeerAcceptProcess::~PeerAcceptProcess()
{
    if (PeerConnector *connector = PeerConnector::GetInstance())
        connector->GetAcceptProcesses().erase(this);
    // A connection whose handshake failed belongs to nobody: closing it here
    // (which also fails a receive still pending on it) keeps a peer from
    // piling up open sockets.
    if (!m_socket && m_handle)
        delete m_handle;
    m_handle = nullptr;
    m_socket = nullptr;
}

// ReadInitInfoSuccess has two branches: a nonzero code leads to incoming, a zero code to outgoing.
void PeerAcceptProcess::BuildChart()
{
    AddTransition("Begin", "ReadInitInfo");
    AddTransition("ReadInitInfo", "ReadInitInfoSuccess");
    AddTransition("ReadInitInfo", "ReadInitInfoFailure");
    AddTransition("ReadInitInfoFailure", "Failure");
    AddTransition("ReadInitInfoSuccess", "InitAsIncoming");
    AddTransition("ReadInitInfoSuccess", "InitAsOutgoing");
    AddTransition("InitAsIncoming", "PublishIncoming");
    AddTransition("InitAsOutgoing", "PublishOutgoingReq");
    AddTransition("PublishIncoming", "Success");
    AddTransition("PublishOutgoingReq", "Success");
}

void PeerAcceptProcess::Start()
{
    BuildChart();
    Begin();
}

void PeerAcceptProcess::Begin()
{
    EnterState("Begin");
    ReadInitInfo();
}

void PeerAcceptProcess::ReadInitInfo()
{
    EnterState("ReadInitInfo");
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<PeerAcceptProcess>(this, &PeerAcceptProcess::OnHandshakeTimeout),
                       kHandshakeTimeoutMs, false);
    // The first receive is the 4-byte length prefix; the body's receive is posted from OnReadDone.
    if (!PostReceive(4))
        ReadInitInfoFailure();
}

bool PeerAcceptProcess::PostReceive(uint32_t length)
{
    OverlappedSocketManager *manager = OverlappedSocketManager::GetInstance();
    if (!manager || !m_handle)
        return false;
    void *buffer = OverlappedSocketManager::AllocateBuffer(length);
    const plat::net::SOCKET sock = m_handle->GetSocket();
    manager->GetReceiveQueue().Start(static_cast<unsigned int>(sock), buffer, static_cast<int>(length), this,
                                     &PeerAcceptProcess::OnReadComplete);
    return true;
}

void PeerAcceptProcess::OnReadComplete(uint32_t, OverlappedResult *result)
{
    // The time-out may have ended the read already; the receive it cut off
    // then completes here unsuccessfully.
    if (!IsInState("ReadInitInfo"))
        return;
    // The bytes are copied out here because OnReadDone runs at a later pump pass and reads only
    // m_buffer.
    m_readSucceeded = result && result->success && result->buffer && result->length >= 0;
    m_buffer.clear();
    if (m_readSucceeded) {
        const auto *data = static_cast<const unsigned char *>(result->buffer);
        m_buffer.assign(data, data + result->length);
    }
    // Continue defers the next step out of the completion, while the receive queue is locked.
    PeerConnector::Continue(new member_call0<PeerAcceptProcess>(this, &PeerAcceptProcess::OnReadDone));
}

void PeerAcceptProcess::OnReadDone()
{
    if (!IsInState("ReadInitInfo"))
        return;
    if (!m_readSucceeded) {
        ReadInitInfoFailure();
        return;
    }
    // While no body is pending, this completion is the length prefix.
    if (!m_bodyPending) {
        if (m_buffer.size() != 4) {
            ReadInitInfoFailure();
            return;
        }
        uint32_t length = 0;
        // The prefix is little-endian: bytes 10 00 00 00 give 16.
        for (int i = 0; i < 4; ++i)
            length |= static_cast<uint32_t>(m_buffer[i]) << (8 * i);
        m_messageLength = static_cast<int32_t>(length);
        // The signed cast makes a prefix with its top bit set negative, so it fails this check;
        // only 1 to 1024 bytes pass.
        if (m_messageLength < kMinInitLength || m_messageLength > kMaxInitLength) {
            ReadInitInfoFailure();
            return;
        }
        m_bodyPending = true;
        if (!PostReceive(static_cast<uint32_t>(m_messageLength)))
            ReadInitInfoFailure();
        return;
    }
    // A short body, or one that does not parse, fails the handshake.
    if (m_buffer.size() != static_cast<size_t>(m_messageLength) ||
        !ParseBody(m_buffer.data(), static_cast<uint32_t>(m_messageLength))) {
        ReadInitInfoFailure();
        return;
    }
    // A connection that said who it is is no longer the first to go when
    // the admission needs room.
    PeerAdmission::NoteIdentified(m_handle);
    // From here on the Socket owns the connection.
    m_socket = new Socket(m_handle);
    ReadInitInfoSuccess();
}

bool PeerAcceptProcess::ParseBody(const unsigned char *data, uint32_t length)
{
    MemStream body(data, length);
    uint8_t code = 0;
    // A code of 0 carries only a token (a relayed request's reply); any other code carries user,
    // type and a token that is read but dropped.
    if (!ReadValue(body, code))
        return false;
    m_code = code;
    if (code == 0)
        return ReadValue(body, m_token);
    std::string user;
    std::string type;
    uint32_t token = 0;
    if (!(body >> user) || !(body >> type) || !ReadValue(body, token))
        return false;
    m_user = user;
    m_type = type;
    m_token = 0; // a peer init's token means nothing to us
    return true;
}

void PeerAcceptProcess::OnHandshakeTimeout()
{
    if (!IsInState("ReadInitInfo"))
        return;
    ReadInitInfoFailure();
}

void PeerAcceptProcess::ReadInitInfoSuccess()
{
    EnterState("ReadInitInfoSuccess");
    // The code read in ParseBody selects the branch: nonzero is a peer init, zero is a relayed
    // reply matched by token.
    if (m_code != 0)
        InitAsIncoming();
    else
        InitAsOutgoing();
}

void PeerAcceptProcess::ReadInitInfoFailure()
{
    EnterState("ReadInitInfoFailure");
    Failure();
}

void PeerAcceptProcess::InitAsIncoming()
{
    EnterState("InitAsIncoming");
    PublishIncoming();
}

void PeerAcceptProcess::InitAsOutgoing()
{
    EnterState("InitAsOutgoing");
    PublishOutgoingReq();
}

void PeerAcceptProcess::PublishIncoming()
{
    EnterState("PublishIncoming");
    // The attributes let the subscriber of this type tell who the peer is and that we did not open
    // the connection.
    m_socket->SetAttribute("user", AttributeValue(m_user));
    m_socket->SetAttribute("type", AttributeValue(m_type));
    m_socket->SetAttribute("outgoing", AttributeValue(false));
    // Without a connector, nobody receives the Socket, and this process's reference is the last
    // one held here.
    if (PeerConnector *connector = PeerConnector::GetInstance())
        connector->ConnectionAccepted.Fire(m_type, m_user, m_socket);
    Success();
}

void PeerAcceptProcess::PublishOutgoingReq()
{
    EnterState("PublishOutgoingReq");
    if (PeerConnector *connector = PeerConnector::GetInstance())
        connector->IndirectConnectionAccepted.Fire(m_token, m_socket);
    Success();
}

void PeerAcceptProcess::Success()
{
    EnterState("Success");
    FireFinished(true);
    // This must be the last statement: nothing may touch a member afterwards. The destructor
    // closes the handle only when no Socket took it over.
    delete this;
}

void PeerAcceptProcess::Failure()
{
    EnterState("Failure");
    FireFinished(false);
    delete this;
}
