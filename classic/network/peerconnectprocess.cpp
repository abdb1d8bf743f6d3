/*
 * Runs one outgoing peer connection as a chart of named states: each state method enters its state
 * and calls the next, so a run goes on synchronously until it must wait for an address lookup, a
 * connect, an init write or a relayed connection. Every completion callback first checks
 * IsInState, so a late or duplicate callback that arrives after the chart has moved on does
 * nothing. Connect and write completions resume through PeerConnector::Continue rather than inside
 * the callback itself. Both ends, Succeeded and Failure, fire Finished and then delete the
 * process, so no member may be touched after either is called.
 */
#include "classic/network/peerconnectprocess.h"

#include "classic/network/peerconnector.h"
#include "classic/network/useraddressmanager.h"

#include "classic/core/connector.h"
#include "classic/core/functor.h"
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/servermessenger.h"
#include "classic/core/sockethandle.h"
#include "classic/core/threadpump.h"

#include <cstring>
#include <random>

// Each call opens a new std::random_device and takes one value from it; no generator state is kept
// between tokens.
uint32_t PeerConnectProcess::DrawRandomToken()
{
    std::random_device device;
    return static_cast<uint32_t>(device());
}

uint32_t PeerConnectProcess::TakeNextToken()
{
    // Each request draws afresh: a host that reaches our listening port and
    // saw one token learns nothing of the next. A token some request still
    // waits under is not handed out twice.
    PeerConnector *connector = PeerConnector::GetInstance();
    // Redraws until the token has no subscriber on either indirect event of the connector; without
    // a connector the first draw is returned. With 2^32 possible values a collision is rare, so
    // the loop nearly always runs once.
    for (;;) {
        const uint32_t token = DrawRandomToken();
        if (!connector || (connector->IndirectConnectionAccepted.GetSubscriberCount(token) == 0 &&
                           connector->IndirectConnectionFailed.GetSubscriberCount(token) == 0))
            return token;
    }
}

bool PeerConnectProcess::MayBeUsersAnswer(uint32_t from, uint32_t given)
{
    // 10/8, 172.16/12 and 192.168/16 (the private ranges), 127/8 (loopback)
    // and 169.254/16 (link-local).
    const bool local = (from >> 24) == 10 || (from >> 20) == 0xAC1 || (from >> 16) == 0xC0A8 || (from >> 24) == 127 ||
                       (from >> 16) == 0xA9FE;
    return given == 0 || from == given || local;
}

// The body is written first so its final size is known; the frame then carries that size as a u32
// ahead of a copy of the body, so the receiver can read exactly one message. The trailing u32 is
// always 0.
MemStream PeerConnectProcess::BuildPeerInit(const std::string &ownUser, const std::string &type)
{
    MemStream body;
    WriteValue<uint8_t>(body, 1);
    body << ownUser;
    body << type;
    WriteValue<uint32_t>(body, 0);
    MemStream frame;
    WriteValue<uint32_t>(frame, body.GetSize());
    frame.Write(body.GetData(), body.GetSize());
    return frame;
}

// Registration in the connector's set lasts exactly as long as the object, because the destructor
// removes it again.
PeerConnectProcess::PeerConnectProcess(const std::string &user, const std::string &type) : m_user(user), m_type(type)
{
    if (PeerConnector *connector = PeerConnector::GetInstance())
        connector->GetConnectProcesses().insert(this);
}

PeerConnectProcess::~PeerConnectProcess()
{
    if (PeerConnector *connector = PeerConnector::GetInstance()) {
        connector->GetConnectProcesses().erase(this);
        // Waits under a token end with the process; dropping them keeps the
        // connector's events from collecting one dead entry per request.
        if (m_tokenTaken) {
            connector->IndirectConnectionAccepted.Disconnect(WeakRef(this), m_token);
            connector->IndirectConnectionFailed.Disconnect(WeakRef(this), m_token);
        }
    }
    // A handle is still held here only when the run ended between a connect and the Socket taking
    // it over; it is closed here. Releasing m_socket drops this process's reference, so a Finished
    // handler that wants the socket must have taken its own.
    DropHandle();
    m_socket = nullptr;
    m_addressProcess = nullptr;
}

void PeerConnectProcess::DropHandle()
{
    // delete on null does nothing, so a call after the pointer has been cleared has no effect.
    delete m_handle;
    m_handle = nullptr;
}

void PeerConnectProcess::BuildChart()
{
    // Lists each allowed step from one named state to the next; the state methods below follow
    // exactly these edges.
    AddTransition("Begin", "AttemptNewConnection");
    AddTransition("AttemptNewConnection", "GetAddress");
    AddTransition("GetAddress", "GetAddressSuccess");
    AddTransition("GetAddress", "GetAddressFailure");
    AddTransition("GetAddressSuccess", "CheckPeerListening");
    AddTransition("GetAddressFailure", "Failure");
    AddTransition("CheckPeerListening", "PeerHasListeningPort");
    AddTransition("CheckPeerListening", "PeerDoesNotHaveListeningPort");
    AddTransition("PeerHasListeningPort", "AttemptDirectConnection");
    AddTransition("PeerDoesNotHaveListeningPort", "AttemptIndirectConnect");
    AddTransition("AttemptDirectConnection", "DirectConnectionFailed");
    AddTransition("AttemptDirectConnection", "DirectConnectionSucceeded");
    AddTransition("DirectConnectionFailed", "AttemptIndirectConnect");
    AddTransition("DirectConnectionSucceeded", "SendConnectionInit");
    AddTransition("SendConnectionInit", "SendConnectionInitFailed");
    AddTransition("SendConnectionInit", "SendConnectionInitSucceeded");
    AddTransition("SendConnectionInitFailed", "IncreaseDirectConnectRetryCounter");
    AddTransition("SendConnectionInitSucceeded", "Succeeded");
    AddTransition("IncreaseDirectConnectRetryCounter", "CheckDirectConnectRetryCounter");
    AddTransition("CheckDirectConnectRetryCounter", "AttemptDirectConnection");
    AddTransition("CheckDirectConnectRetryCounter", "AttemptIndirectConnect");
    AddTransition("AttemptIndirectConnect", "CheckSelfListening");
    AddTransition("CheckSelfListening", "SelfHasListeningPort");
    AddTransition("CheckSelfListening", "SelfDoesNotHaveListeningPort");
    AddTransition("SelfHasListeningPort", "SendIndirectConnectRequest");
    AddTransition("SelfDoesNotHaveListeningPort", "Failure");
    AddTransition("SendIndirectConnectRequest", "SendIndirectConnectRequestFailed");
    AddTransition("SendIndirectConnectRequest", "SendIndirectConnectRequestSucceeded");
    AddTransition("SendIndirectConnectRequestFailed", "Failure");
    AddTransition("SendIndirectConnectRequestSucceeded", "AwaitIndirectConnect");
    AddTransition("AwaitIndirectConnect", "AwaitIndirectConnectTimedOut");
    AddTransition("AwaitIndirectConnect", "AwaitIndirectConnectFailed");
    AddTransition("AwaitIndirectConnect", "AwaitIndirectConnectSucceeded");
    AddTransition("AwaitIndirectConnectFailed", "Failure");
    AddTransition("AwaitIndirectConnectTimedOut", "Failure");
    AddTransition("AwaitIndirectConnectSucceeded", "Succeeded");
}

void PeerConnectProcess::Start()
{
    // The chart must exist before the first EnterState. The run may reach Succeeded or Failure and
    // delete the process before Begin returns, for example when no UserAddressManager exists.
    BuildChart();
    Begin();
}

void PeerConnectProcess::Begin()
{
    EnterState("Begin");
    AttemptNewConnection();
}

void PeerConnectProcess::AttemptNewConnection()
{
    EnterState("AttemptNewConnection");
    GetAddress();
}

void PeerConnectProcess::GetAddress()
{
    EnterState("GetAddress");
    UserAddressManager *addresses = UserAddressManager::GetInstance();
    if (!addresses) {
        GetAddressFailure();
        return;
    }
    // The local reference keeps the request alive through its Start, which
    // may finish this process (and release the member) before it returns.
    RCPtr<GetAddressProcess> request = addresses->GetAddress(m_user);
    // Kept so OnAddressFinished can tell its own request apart from any other whose Finished
    // reaches this process.
    m_addressProcess = request;
    request->Finished.Connect(this, &PeerConnectProcess::OnAddressFinished);
    request->Start();
}

void PeerConnectProcess::OnAddressFinished(bool success, Process *process)
{
    // A Finished that arrives after the chart left GetAddress, or that comes from a request other
    // than the stored one, is ignored.
    if (!IsInState("GetAddress"))
        return;
    if (!m_addressProcess || process != static_cast<Process *>(m_addressProcess.Get()))
        return;
    if (!success) {
        GetAddressFailure();
        return;
    }
    // The result pairs an IPv4 address with a port; either may be 0, which CheckPeerListening
    // treats as no listening port.
    const UserAddress result = m_addressProcess->GetResult();
    m_address = result.first;
    m_port = result.second;
    GetAddressSuccess();
}

void PeerConnectProcess::GetAddressSuccess()
{
    EnterState("GetAddressSuccess");
    CheckPeerListening();
}

void PeerConnectProcess::GetAddressFailure()
{
    EnterState("GetAddressFailure");
    Failure();
}

void PeerConnectProcess::CheckPeerListening()
{
    EnterState("CheckPeerListening");
    // Both parts must be known: an address with port 0, or a port with address 0, goes the relayed
    // way.
    if (m_address != 0 && m_port != 0)
        PeerHasListeningPort();
    else
        PeerDoesNotHaveListeningPort();
}

void PeerConnectProcess::PeerHasListeningPort()
{
    EnterState("PeerHasListeningPort");
    AttemptDirectConnection();
}

void PeerConnectProcess::PeerDoesNotHaveListeningPort()
{
    EnterState("PeerDoesNotHaveListeningPort");
    AttemptIndirectConnect();
}

void PeerConnectProcess::AttemptDirectConnection()
{
    EnterState("AttemptDirectConnection");
    // The connect is issued on a later pump pass, so the chain of state calls that reached this
    // state returns before the connect queue is used.
    PeerConnector::Continue(new member_call0<PeerConnectProcess>(this, &PeerConnectProcess::IssueConnect));
}

void PeerConnectProcess::IssueConnect()
{
    if (!IsInState("AttemptDirectConnection"))
        return;
    // With no Connector the handle stays null, so OnConnectDone at once takes the failed path and
    // the relayed way follows.
    Connector *connector = Connector::GetInstance();
    if (!connector) {
        OnConnectDone();
        return;
    }
    connector->GetConnectQueue().Start(m_address, static_cast<unsigned short>(m_port), this,
                                       &PeerConnectProcess::OnConnected);
}

void PeerConnectProcess::OnConnected(uint32_t, SocketHandle *handle)
{
    // A handle that arrives after the process moved on, or a second one once a handle is held, is
    // deleted at once so no connection is left open without an owner.
    if (!IsInState("AttemptDirectConnection") || m_handle) {
        delete handle; // not ours to keep
        return;
    }
    m_handle = handle; // owned from now on, even if the process ends first
    // The state change, which can end in delete this, runs on a later pump pass, after the connect
    // queue's callback has returned.
    PeerConnector::Continue(new member_call0<PeerConnectProcess>(this, &PeerConnectProcess::OnConnectDone));
}

void PeerConnectProcess::OnConnectDone()
{
    if (!IsInState("AttemptDirectConnection"))
        return;
    if (!m_handle) {
        // The cached address may be stale: the next attempt asks the server.
        if (UserAddressManager *addresses = UserAddressManager::GetInstance())
            addresses->ForgetAddress(m_user);
        DirectConnectionFailed();
        return;
    }
    DirectConnectionSucceeded();
}

void PeerConnectProcess::DirectConnectionFailed()
{
    EnterState("DirectConnectionFailed");
    AttemptIndirectConnect();
}

void PeerConnectProcess::DirectConnectionSucceeded()
{
    EnterState("DirectConnectionSucceeded");
    SendConnectionInit();
}

void PeerConnectProcess::SendConnectionInit()
{
    EnterState("SendConnectionInit");
    OverlappedSocketManager *manager = OverlappedSocketManager::GetInstance();
    // Without the manager or a handle the write cannot start, so this goes straight to the
    // failed-init path.
    if (!manager || !m_handle) {
        SendConnectionInitFailed();
        return;
    }
    // Cleared so a result left over from an earlier attempt cannot count for this one.
    m_initWritten = false;
    // The frame is built in a local stream and copied into a buffer from AllocateBuffer, because
    // the write completes later, after this local stream is gone.
    const MemStream frame = BuildPeerInit(PeerConnector::GetOwnUserName(), m_type);
    void *buffer = OverlappedSocketManager::AllocateBuffer(frame.GetSize());
    std::memcpy(buffer, frame.GetData(), frame.GetSize());
    manager->GetSendQueue().Start(static_cast<unsigned int>(m_handle->GetSocket()), buffer,
                                  static_cast<int>(frame.GetSize()), this, &PeerConnectProcess::OnInitWritten);
}

void PeerConnectProcess::OnInitWritten(uint32_t, OverlappedResult *result)
{
    if (!IsInState("SendConnectionInit"))
        return;
    // A null result counts as a failed write.
    m_initWritten = result && result->success;
    PeerConnector::Continue(new member_call0<PeerConnectProcess>(this, &PeerConnectProcess::OnInitWriteDone));
}

void PeerConnectProcess::OnInitWriteDone()
{
    if (!IsInState("SendConnectionInit"))
        return;
    if (!m_initWritten || !m_handle) {
        SendConnectionInitFailed();
        return;
    }
    // The Socket takes over the handle; clearing m_handle keeps DropHandle from deleting it a
    // second time.
    m_socket = new Socket(m_handle);
    m_handle = nullptr;
    SendConnectionInitSucceeded();
}

void PeerConnectProcess::SendConnectionInitFailed()
{
    EnterState("SendConnectionInitFailed");
    // The connection is no use any more; it is closed rather than left open.
    DropHandle();
    IncreaseDirectConnectRetryCounter();
}

void PeerConnectProcess::SendConnectionInitSucceeded()
{
    EnterState("SendConnectionInitSucceeded");
    Succeeded();
}

void PeerConnectProcess::IncreaseDirectConnectRetryCounter()
{
    EnterState("IncreaseDirectConnectRetryCounter");
    ++m_directConnectRetryCounter;
    CheckDirectConnectRetryCounter();
}

void PeerConnectProcess::CheckDirectConnectRetryCounter()
{
    EnterState("CheckDirectConnectRetryCounter");
    // The counter was raised, but this check always goes on to the relayed way, so a failed init
    // write leads to one indirect attempt rather than another direct one.
    AttemptIndirectConnect();
}

void PeerConnectProcess::AttemptIndirectConnect()
{
    EnterState("AttemptIndirectConnect");
    CheckSelfListening();
}

void PeerConnectProcess::CheckSelfListening()
{
    EnterState("CheckSelfListening");
    PeerConnector *connector = PeerConnector::GetInstance();
    // The relayed way needs our own listening port, because the peer is asked to connect back to
    // us; a port of 0 means none, and the process fails.
    if (connector && connector->GetListenPort() != 0)
        SelfHasListeningPort();
    else
        SelfDoesNotHaveListeningPort();
}

void PeerConnectProcess::SelfHasListeningPort()
{
    EnterState("SelfHasListeningPort");
    SendIndirectConnectRequest();
}

void PeerConnectProcess::SelfDoesNotHaveListeningPort()
{
    EnterState("SelfDoesNotHaveListeningPort");
    Failure();
}

void PeerConnectProcess::SendIndirectConnectRequest()
{
    EnterState("SendIndirectConnectRequest");
    // A fresh token per request. m_tokenTaken is set before sending, so the destructor drops the
    // token's subscriptions whichever way the request ends.
    m_token = TakeNextToken();
    m_tokenTaken = true;
    MemStream payload;
    // Request payload: u32 token, then target user name and connection type, sent as
    // SM_CONNECT_TO_PEER.
    WriteValue<uint32_t>(payload, m_token);
    payload << m_user;
    payload << m_type;
    ServerMessenger *messenger = ServerMessenger::GetInstance();
    // A missing messenger counts the same as a failed send.
    if (messenger && messenger->Send(PeerConnector::SM_CONNECT_TO_PEER, payload))
        SendIndirectConnectRequestSucceeded();
    else
        SendIndirectConnectRequestFailed();
}

void PeerConnectProcess::SendIndirectConnectRequestSucceeded()
{
    EnterState("SendIndirectConnectRequestSucceeded");
    AwaitIndirectConnect();
}

void PeerConnectProcess::SendIndirectConnectRequestFailed()
{
    EnterState("SendIndirectConnectRequestFailed");
    Failure();
}

void PeerConnectProcess::AwaitIndirectConnect()
{
    EnterState("AwaitIndirectConnect");
    // The timeout is armed before the subscriptions. Whichever of accept, failure or timeout comes
    // first leaves AwaitIndirectConnect, and the state checks in the other two handlers then make
    // them do nothing.
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<PeerConnectProcess>(this, &PeerConnectProcess::OnIndirectTimeout),
                       kIndirectTimeoutMs, false);
    if (PeerConnector *connector = PeerConnector::GetInstance()) {
        // Both subscriptions are keyed by m_token, so only events for this request's token reach
        // this process.
        connector->IndirectConnectionAccepted.Connect(this, &PeerConnectProcess::OnIndirectConnection, m_token);
        connector->IndirectConnectionFailed.Connect(this, &PeerConnectProcess::OnIndirectFailed, m_token);
    }
}

void PeerConnectProcess::OnIndirectConnection(RCPtr<Socket> socket)
{
    if (!IsInState("AwaitIndirectConnect"))
        return;
    // Where the server gave an address for the user, only a connection
    // from that address or the local network is the user's; another is not
    // taken (its publisher lets it go) and the wait goes on.
    if (m_address != 0) {
        uint32_t address = 0;
        uint16_t port = 0;
        if (!socket || !socket->GetPeerAddress(address, port) || !MayBeUsersAnswer(address, m_address))
            return;
    }
    // When the server gave no address (m_address 0), the check above is skipped and any socket
    // delivered under the token is taken.
    m_socket = socket;
    AwaitIndirectConnectSucceeded();
}

void PeerConnectProcess::OnIndirectFailed(uint32_t)
{
    if (!IsInState("AwaitIndirectConnect"))
        return;
    AwaitIndirectConnectFailed();
}

void PeerConnectProcess::OnIndirectTimeout()
{
    if (!IsInState("AwaitIndirectConnect"))
        return;
    AwaitIndirectConnectTimedOut();
}

void PeerConnectProcess::AwaitIndirectConnectSucceeded()
{
    EnterState("AwaitIndirectConnectSucceeded");
    Succeeded();
}

void PeerConnectProcess::AwaitIndirectConnectFailed()
{
    EnterState("AwaitIndirectConnectFailed");
    Failure();
}

void PeerConnectProcess::AwaitIndirectConnectTimedOut()
{
    EnterState("AwaitIndirectConnectTimedOut");
    Failure();
}

void PeerConnectProcess::Succeeded()
{
    EnterState("Succeeded");
    // m_socket is set on both success paths, OnInitWriteDone and OnIndirectConnection, before
    // Succeeded runs. The attributes mark it as our outgoing connection to m_user of type m_type.
    m_socket->SetAttribute("user", AttributeValue(m_user));
    m_socket->SetAttribute("type", AttributeValue(m_type));
    m_socket->SetAttribute("outgoing", AttributeValue(true));
    // Finished handlers run while the process is still alive, so they can still call GetSocket;
    // after delete this no member may be used, and every caller returns straight after calling
    // Succeeded.
    FireFinished(true);
    delete this;
}

void PeerConnectProcess::Failure()
{
    EnterState("Failure");
    // Finished(false) fires before the delete; the destructor then closes any handle still held
    // and drops the token subscriptions.
    FireFinished(false);
    delete this;
}
