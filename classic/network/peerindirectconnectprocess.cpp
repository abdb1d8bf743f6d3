/*
 * Answers a connect request the server relayed from another user. It opens a connection to the
 * requester's address and port through the connector's relayed queue, writes a short reply
 * carrying the request's token, and then publishes the connection through
 * PeerConnector::ConnectionAccepted as if it had come in. As in PeerConnectProcess, the work runs
 * as a chart of named states whose callbacks check IsInState and resume through
 * PeerConnector::Continue. While the connect is pending, the process holds a place in the
 * connector's waiting list, which it leaves once a handle arrives or the process ends. Any failure
 * reports the token to the server before the process fires Finished and deletes itself.
 */
#include "classic/network/peerindirectconnectprocess.h"

#include "classic/network/peerconnector.h"

#include "classic/core/connector.h"
#include "classic/core/functor.h"
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/peeradmission.h"
#include "classic/core/servermessenger.h"
#include "classic/core/sockethandle.h"
#include "classic/core/stream.h"

#include <cstring>

// The body is byte 0 then the u32 token, framed with its u32 length as in BuildPeerInit, whose
// body starts with byte 1 instead. The token is what the requesting side's wait is keyed on.
MemStream PeerIndirectConnectProcess::BuildRelayedReply(uint32_t token)
{
    MemStream body;
    WriteValue<uint8_t>(body, 0);
    WriteValue<uint32_t>(body, token);
    MemStream frame;
    WriteValue<uint32_t>(frame, body.GetSize());
    frame.Write(body.GetData(), body.GetSize());
    return frame;
}

PeerIndirectConnectProcess::PeerIndirectConnectProcess(const std::string &user, const std::string &type,
                                                       uint32_t address, uint32_t port, uint32_t token)
    : m_user(user), m_type(type), m_address(address), m_port(port), m_token(token)
{
    // Registration and the waiting place are taken together. m_waiting records that LeaveWaiting
    // must hand the place back under m_waitingOrder; it stays false when no connector exists.
    if (PeerConnector *connector = PeerConnector::GetInstance()) {
        connector->GetIndirectConnectProcesses().insert(this);
        m_waitingOrder = connector->EnterWaitingIndirect(this);
        m_waiting = true;
    }
}

PeerIndirectConnectProcess::~PeerIndirectConnectProcess()
{
    // The place is given back first; LeaveWaiting does nothing if it was already left.
    LeaveWaiting();
    if (PeerConnector *connector = PeerConnector::GetInstance())
        connector->GetIndirectConnectProcesses().erase(this);
    if (m_connectId != 0) {
        // A connect still under way would hold its place, and its socket,
        // for nobody.
        if (Connector *connector = Connector::GetInstance())
            connector->CancelRelayedConnect(m_connectId);
    }
    DropHandle();
    m_socket = nullptr;
}

void PeerIndirectConnectProcess::LeaveWaiting()
{
    // Guarded by m_waiting so the place is returned at most once, whether from OnConnected,
    // GiveUpPlace or the destructor.
    if (!m_waiting)
        return;
    m_waiting = false;
    if (PeerConnector *connector = PeerConnector::GetInstance())
        connector->LeaveWaitingIndirect(m_waitingOrder);
}

// Gives up the waiting place and, if the connect has not yet produced a handle, cancels it and
// fails the request. Once a handle is held, or the chart has moved past AttemptConnection, only
// the place is given up.
void PeerIndirectConnectProcess::GiveUpPlace()
{
    LeaveWaiting();
    if (!IsInState("AttemptConnection") || m_handle)
        return;
    if (m_connectId != 0) {
        if (Connector *connector = Connector::GetInstance())
            connector->CancelRelayedConnect(m_connectId);
        // Cleared so the destructor does not cancel the same connect again.
        m_connectId = 0;
    }
    ConnectionFailed();
}

void PeerIndirectConnectProcess::DropHandle()
{
    delete m_handle;
    m_handle = nullptr;
}

void PeerIndirectConnectProcess::BuildChart()
{
    AddTransition("Begin", "AttemptConnection");
    AddTransition("AttemptConnection", "ConnectionFailed");
    AddTransition("AttemptConnection", "ConnectionSucceeded");
    AddTransition("ConnectionFailed", "SendFailure");
    AddTransition("ConnectionSucceeded", "SendConnectionInit");
    AddTransition("SendConnectionInit", "SendConnectionInitFailed");
    AddTransition("SendConnectionInit", "SendConnectionInitSucceeded");
    AddTransition("SendConnectionInitFailed", "IncreaseDirectConnectRetryCounter");
    AddTransition("SendConnectionInitSucceeded", "PublishAccepted");
    AddTransition("IncreaseDirectConnectRetryCounter", "CheckDirectConnectRetryCounter");
    AddTransition("PublishAccepted", "Succeeded");
    AddTransition("CheckDirectConnectRetryCounter", "SendFailure");
    AddTransition("CheckDirectConnectRetryCounter", "AttemptConnection");
    AddTransition("SendFailure", "Failure");
}

void PeerIndirectConnectProcess::Start()
{
    BuildChart();
    Begin();
}

void PeerIndirectConnectProcess::Begin()
{
    EnterState("Begin");
    AttemptConnection();
}

void PeerIndirectConnectProcess::AttemptConnection()
{
    EnterState("AttemptConnection");
    PeerConnector::Continue(
        new member_call0<PeerIndirectConnectProcess>(this, &PeerIndirectConnectProcess::IssueConnect));
}

void PeerIndirectConnectProcess::IssueConnect()
{
    if (!IsInState("AttemptConnection"))
        return;
    Connector *connector = Connector::GetInstance();
    if (!connector) {
        OnConnectDone();
        return;
    }
    // The returned id is kept so GiveUpPlace or the destructor can cancel this connect while it is
    // still open.
    m_connectId = connector->GetRelayedConnectQueue().Start(m_address, static_cast<unsigned short>(m_port), this,
                                                            &PeerIndirectConnectProcess::OnConnected);
}

void PeerIndirectConnectProcess::OnConnected(uint32_t id, SocketHandle *handle)
{
    // The connect has finished whatever its outcome, so its id no longer needs cancelling.
    if (id == m_connectId)
        m_connectId = 0;
    if (!IsInState("AttemptConnection") || m_handle) {
        delete handle;
        return;
    }
    // A handle ends the wait for a place even before the reply is written.
    LeaveWaiting();
    m_handle = handle;
    PeerConnector::Continue(
        new member_call0<PeerIndirectConnectProcess>(this, &PeerIndirectConnectProcess::OnConnectDone));
}

void PeerIndirectConnectProcess::OnConnectDone()
{
    if (!IsInState("AttemptConnection"))
        return;
    if (!m_handle) {
        ConnectionFailed();
        return;
    }
    ConnectionSucceeded();
}

void PeerIndirectConnectProcess::ConnectionFailed()
{
    EnterState("ConnectionFailed");
    SendFailure();
}

void PeerIndirectConnectProcess::ConnectionSucceeded()
{
    EnterState("ConnectionSucceeded");
    SendConnectionInit();
}

void PeerIndirectConnectProcess::SendConnectionInit()
{
    EnterState("SendConnectionInit");
    OverlappedSocketManager *manager = OverlappedSocketManager::GetInstance();
    if (!manager || !m_handle) {
        SendConnectionInitFailed();
        return;
    }
    const MemStream frame = BuildRelayedReply(m_token);
    void *buffer = OverlappedSocketManager::AllocateBuffer(frame.GetSize());
    std::memcpy(buffer, frame.GetData(), frame.GetSize());
    manager->GetSendQueue().Start(static_cast<unsigned int>(m_handle->GetSocket()), buffer,
                                  static_cast<int>(frame.GetSize()), this, &PeerIndirectConnectProcess::OnInitWritten);
}

void PeerIndirectConnectProcess::OnInitWritten(uint32_t, OverlappedResult *result)
{
    if (!IsInState("SendConnectionInit"))
        return;
    m_initWritten = result && result->success;
    PeerConnector::Continue(
        new member_call0<PeerIndirectConnectProcess>(this, &PeerIndirectConnectProcess::OnInitWriteDone));
}

void PeerIndirectConnectProcess::OnInitWriteDone()
{
    if (!IsInState("SendConnectionInit"))
        return;
    if (!m_initWritten || !m_handle) {
        SendConnectionInitFailed();
        return;
    }
    // The reply told the peer who we are, as a peer's init tells us: the
    // connection is no longer the first to go when the admission needs room.
    PeerAdmission::NoteIdentified(m_handle);
    m_socket = new Socket(m_handle);
    m_handle = nullptr;
    SendConnectionInitSucceeded();
}

void PeerIndirectConnectProcess::SendConnectionInitFailed()
{
    EnterState("SendConnectionInitFailed");
    // No second attempt is made on this connection: close it now.
    DropHandle();
    IncreaseDirectConnectRetryCounter();
}

void PeerIndirectConnectProcess::SendConnectionInitSucceeded()
{
    EnterState("SendConnectionInitSucceeded");
    PublishAccepted();
}

void PeerIndirectConnectProcess::IncreaseDirectConnectRetryCounter()
{
    EnterState("IncreaseDirectConnectRetryCounter");
    // The counter is raised, but CheckDirectConnectRetryCounter always goes on to SendFailure, so
    // no second connect is made.
    ++m_directConnectRetryCounter;
    CheckDirectConnectRetryCounter();
}

void PeerIndirectConnectProcess::CheckDirectConnectRetryCounter()
{
    EnterState("CheckDirectConnectRetryCounter");
    SendFailure();
}

void PeerIndirectConnectProcess::PublishAccepted()
{
    EnterState("PublishAccepted");
    // For everything above the connector this is an incoming connection of
    // the requested type, although we opened it.
    m_socket->SetAttribute("user", AttributeValue(m_user));
    m_socket->SetAttribute("type", AttributeValue(m_type));
    m_socket->SetAttribute("outgoing", AttributeValue(false));
    // Subscribers receive the socket under the type and user before Succeeded fires Finished and
    // deletes the process.
    if (PeerConnector *connector = PeerConnector::GetInstance())
        connector->ConnectionAccepted.Fire(m_type, m_user, m_socket);
    Succeeded();
}

void PeerIndirectConnectProcess::SendFailure()
{
    EnterState("SendFailure");
    // Payload: u32 token, then the user name, sent as SE_CANT_CONNECT_TO_PEER. The send result is
    // not checked, and Failure follows either way.
    MemStream payload;
    WriteValue<uint32_t>(payload, m_token);
    payload << m_user;
    if (ServerMessenger *messenger = ServerMessenger::GetInstance())
        messenger->Send(PeerConnector::SE_CANT_CONNECT_TO_PEER, payload);
    Failure();
}

void PeerIndirectConnectProcess::Succeeded()
{
    EnterState("Succeeded");
    // Finished fires before delete this; each caller returns straight after calling Succeeded or
    // Failure.
    FireFinished(true);
    delete this;
}

void PeerIndirectConnectProcess::Failure()
{
    EnterState("Failure");
    FireFinished(false);
    delete this;
}
