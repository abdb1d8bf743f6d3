#include "classic/network/peerconnector.h"

#include "classic/network/loginmanager.h"
#include "classic/network/peeracceptprocess.h"
#include "classic/network/peerconnectprocess.h"
#include "classic/network/peerindirectconnectprocess.h"
#include "classic/network/upnpportmapper.h"
#include "classic/network/useraddressmanager.h"
#include "classic/network/userstatusmanager.h"

#include "classic/core/connector.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/servermessenger.h"
#include "classic/core/sockethandle.h"
#include "classic/core/threadpump.h"

#include "classic/platform/crtrand.h"
#include "classic/platform/tick.h"

#include <atomic>
#include <sstream>
#include <vector>

namespace {

std::atomic<PeerConnector *> g_thePeerConnector{nullptr};
std::atomic<UPnPPortMapper *> g_portMapper{nullptr};

// 127.0.0.1 with the first octet most significant.
constexpr uint32_t kLoopbackAddress = 0x7F000001u;

} // namespace

const char *const PeerConnector::kPersistenceKey = "port";

PeerConnector::PeerConnector()
{
    g_thePeerConnector.store(this, std::memory_order_release);
    if (ServerMessenger *messenger = ServerMessenger::GetInstance()) {
        messenger->MessageReceived.Connect(this, &PeerConnector::OnConnectToPeer, SM_CONNECT_TO_PEER);
        messenger->MessageReceived.Connect(this, &PeerConnector::OnCantConnectToPeer, SE_CANT_CONNECT_TO_PEER);
    }
    if (LoginManager *login = LoginManager::GetInstance())
        login->KeyedStateChanged.Connect(this, &PeerConnector::OnLoginState, LS_JUST_LOGGED_IN);
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register(kPersistenceKey, this);
}

PeerConnector::~PeerConnector()
{
    UPnPPortMapper *mapper = g_portMapper.load(std::memory_order_acquire);
    if (m_upnpEnabled && mapper) {
        char local[16] = {0};
        Connector::GetLocalAddress(local);
        mapper->RemoveMapping(m_storedPort, local);
    }
    // The mapper lives as long as the connector that started it (the whole
    // run); freeing it here joins its worker thread.
    if (mapper) {
        g_portMapper.store(nullptr, std::memory_order_release);
        delete mapper;
    }
    // The processes still running would otherwise outlive the sets and
    // events they use; at exit nobody waits for their reports.
    const std::set<PeerAcceptProcess *> accepts = m_acceptProcesses;
    const std::set<PeerConnectProcess *> connects = m_connectProcesses;
    const std::set<PeerIndirectConnectProcess *> indirects = m_indirectConnectProcesses;
    for (PeerAcceptProcess *process : accepts)
        delete process;
    for (PeerConnectProcess *process : connects)
        delete process;
    for (PeerIndirectConnectProcess *process : indirects)
        delete process;
    PeerConnector *self = this;
    g_thePeerConnector.compare_exchange_strong(self, nullptr);
}

PeerConnector *PeerConnector::GetInstance()
{
    return g_thePeerConnector.load(std::memory_order_acquire);
}

UPnPPortMapper *PeerConnector::GetPortMapper()
{
    return g_portMapper.load(std::memory_order_acquire);
}

void PeerConnector::Continue(func_call *call)
{
    if (ThreadPump *pump = GetApplicationPump()) {
        pump->Post(call);
        return;
    }
    if (call->IsTargetAlive())
        call->Invoke();
    delete call;
}

std::string PeerConnector::GetOwnUserName()
{
    LoginManager *login = LoginManager::GetInstance();
    return login ? login->GetUserName() : std::string();
}

// ---------------------------------------------------------------- record

bool PeerConnector::ReadFrom(InputStream &in)
{
    uint32_t port = 0;
    if (!ReadValue(in, port))
        return false;
    m_storedPort = static_cast<int32_t>(port);
    uint8_t upnp = 0;
    if (!ReadValue(in, upnp))
        return false;
    m_upnpEnabled = upnp != 0;
    return true;
}

bool PeerConnector::WriteTo(OutputStream &out) const
{
    return WriteValue(out, static_cast<uint32_t>(m_configuredPort)) &&
           WriteValue(out, static_cast<uint8_t>(m_upnpEnabled ? 1 : 0));
}

// ------------------------------------------------------------- listening

uint16_t PeerConnector::ListenOn(uint16_t port)
{
    if (m_listen)
        return m_listen(port);
    Connector *connector = Connector::GetInstance();
    return connector ? connector->Listen(port, m_bindAddress) : 0;
}

int PeerConnector::BindFrom(int candidate)
{
    // At most 65536 tries: the listener takes the low 16 bits of each
    // candidate, and the first candidate whose low 16 bits are 0 asks the
    // system for any free port; nothing is tried after that one.
    for (uint32_t c = static_cast<uint32_t>(candidate);; ++c) {
        const uint16_t port = static_cast<uint16_t>(c & 0xFFFF);
        const uint16_t bound = ListenOn(port);
        if (bound != 0)
            return bound;
        if (port == 0)
            return 0;
    }
}

void PeerConnector::Start()
{
    // Peers are taken from the moment the listener is bound, and the port is
    // mapped, before the user is told about the port: the notice waits for
    // the user, and connections made meanwhile must not be dropped for want
    // of anyone taking them.
    if (Connector *connector = Connector::GetInstance())
        connector->Accepted.Connect(this, &PeerConnector::OnSocketAccepted);
    int unavailable = 0;
    int chosen = 0;
    if (m_storedPort != 0) {
        const int stored = m_storedPort;
        m_configuredPort = stored;
        SavePersistent(this);
        const int bound = BindFrom(stored);
        m_storedPort = bound;
        // When nothing could be bound at all there is no port "used
        // instead" to tell about; the client then simply has no listener.
        if (bound != 0 && bound != stored)
            unavailable = stored;
    } else {
        int candidate = kNamedUserPort;
        if (GetOwnUserName().empty()) {
            plat::SeedRand(plat::TickCount());
            candidate = RandomCandidatePort(plat::Rand());
        }
        const int bound = BindFrom(candidate);
        m_storedPort = bound;
        if (bound != 0) {
            m_configuredPort = bound;
            SavePersistent(this);
            chosen = bound;
        }
    }
    if (m_upnpEnabled && m_storedPort != 0)
        StartPortMapping();
    if (unavailable != 0)
        ListenPortUnavailable.Fire(unavailable, m_storedPort);
    if (chosen != 0)
        ListenPortChosen.Fire(chosen);
}

void PeerConnector::StartPortMapping()
{
    UPnPPortMapper *mapper = g_portMapper.load(std::memory_order_acquire);
    if (!mapper) {
        mapper = new UPnPPortMapper();
        g_portMapper.store(mapper, std::memory_order_release);
    }
    char local[16] = {0};
    Connector::GetLocalAddress(local);
    mapper->Start(m_storedPort, local);
}

void PeerConnector::OnSocketAccepted(SocketHandle *handle)
{
    if (!handle)
        return;
    auto *process = new PeerAcceptProcess(handle);
    process->Start();
}

// -------------------------------------------------------------- settings

void PeerConnector::SetConfiguredListenPort(int port)
{
    if (port == m_configuredPort)
        return;
    const int old = m_configuredPort;
    m_configuredPort = port;
    ConfiguredListenPortChanged.Fire(old, port);
}

void PeerConnector::SetUPnPEnabled(bool enabled)
{
    m_upnpEnabled = enabled;
    SavePersistent(this);
}

PeerConnectProcess *PeerConnector::Connect(const std::string &user, const std::string &type)
{
    return new PeerConnectProcess(user, type);
}

// ----------------------------------------------------------- diagnostics

std::string PeerConnector::Dump()
{
    // Tokens are the keys of the connect processes waiting for a relayed
    // connection; connection types are the three the client knows.
    size_t failedCount = 0;
    size_t acceptedCount = 0;
    for (PeerConnectProcess *process : m_connectProcesses) {
        if (!process->HasToken())
            continue;
        failedCount += IndirectConnectionFailed.GetSubscriberCount(process->GetToken());
        acceptedCount += IndirectConnectionAccepted.GetSubscriberCount(process->GetToken());
    }
    size_t typeCount = 0;
    for (const char *type : {"P", "F", "D"})
        typeCount += ConnectionAccepted.GetSubscriberCount(type);
    std::ostringstream out;
    out << "PeerConnector:\n\n";
    out << "IndirectConnectionFailed.subscriber_count () = " << failedCount << "\n";
    out << "IndirectConnectionAccepted.subscriber_count () = " << acceptedCount << "\n";
    out << "ConnectionAccepted.subscriber_count () = " << typeCount << "\n";
    return out.str();
}

std::string PeerConnector::GetUPnPStatusText()
{
    UPnPPortMapper *mapper = g_portMapper.load(std::memory_order_acquire);
    if (mapper && mapper->IsActive())
        return "UPnP Manager is active and managing your router.\n";
    if (m_upnpEnabled)
        return "UPnP Manager is inactive. No router found or portmapping already active.\n";
    return "UPnP Manager has been disabled by user.\n";
}

// -------------------------------------------------------------- handlers

void PeerConnector::OnLoginState(LoginState)
{
    OnLoginSucceeded();
}

void PeerConnector::OnLoginSucceeded()
{
    MemStream payload;
    WriteValue(payload, static_cast<uint32_t>(m_storedPort));
    if (ServerMessenger *messenger = ServerMessenger::GetInstance())
        messenger->Send(SM_SET_WAIT_PORT, payload);
    // A connection to our own user name goes to our own listener.
    if (UserAddressManager *addresses = UserAddressManager::GetInstance())
        addresses->SetAddress(GetOwnUserName(), kLoopbackAddress, m_storedPort);
}

void PeerConnector::OnConnectToPeer(MemStream &body)
{
    std::string user;
    std::string type;
    uint32_t address = 0;
    uint32_t port = 0;
    uint32_t token = 0;
    // A request cut short names no peer to connect to: it is dropped rather
    // than sending a connection to 0.0.0.0 for an empty user name.
    if (!(body >> user) || !(body >> type) || !ReadValue(body, address) || !ReadValue(body, port) ||
        !ReadValue(body, token))
        return;
    uint8_t privileged = 0;
    ReadValue(body, privileged);

    // One request is one connection. With no place for relayed connects at
    // all, the peer hears at once that we cannot connect, as it would after
    // a failed attempt; with the places all taken, the request waiting
    // longest gives its place up and its peer hears the same.
    const Connector *connector = Connector::GetInstance();
    if (connector && connector->GetRelayedConnectBound() == 0) {
        MemStream payload;
        WriteValue<uint32_t>(payload, token);
        payload << user;
        if (ServerMessenger *messenger = ServerMessenger::GetInstance())
            messenger->Send(SE_CANT_CONNECT_TO_PEER, payload);
        return;
    }
    while (connector && !m_waitingIndirect.empty() && m_waitingIndirect.size() >= connector->GetRelayedConnectBound())
        m_waitingIndirect.begin()->second->GiveUpPlace();
    if (UserAddressManager *addresses = UserAddressManager::GetInstance())
        addresses->SetAddress(user, address, static_cast<int32_t>(port));
    if (UserStatusManager *status = UserStatusManager::GetInstance())
        status->SetPrivileged(user, privileged != 0);
    auto *process = new PeerIndirectConnectProcess(user, type, address, port, token);
    process->Start();
}

uint64_t PeerConnector::EnterWaitingIndirect(PeerIndirectConnectProcess *process)
{
    const uint64_t order = m_nextWaitingOrder++;
    m_waitingIndirect.emplace(order, process);
    return order;
}

void PeerConnector::LeaveWaitingIndirect(uint64_t order)
{
    m_waitingIndirect.erase(order);
}

void PeerConnector::OnCantConnectToPeer(MemStream &body)
{
    uint32_t token = 0;
    if (!ReadValue(body, token))
        return;
    IndirectConnectionFailed.Fire(token, token);
}
