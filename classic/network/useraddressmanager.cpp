/*
 * Keeps each user's last known (address, port) and runs the requests that answer one user's
 * address. A GetAddressProcess first looks in the cache of the current instance; on a miss it
 * sends the user's name to the server, then waits both for a timeout on the application pump and
 * for UserAddressStored keyed by that user. Whichever comes first while the request is still
 * awaiting moves it to Success or Failure, and Finished fires. Store is the only path that adds or
 * replaces an entry, so every write, from SetAddress or from a server reply, wakes that user's
 * waiting requests.
 */
#include "classic/network/useraddressmanager.h"

#include "classic/core/functor.h"
#include "classic/core/servermessenger.h"
#include "classic/core/stream.h"
#include "classic/core/threadpump.h"

#include <atomic>

namespace {
// The current instance, set by each constructor and cleared only by the manager it still points
// at.
std::atomic<UserAddressManager *> g_theUserAddressManager{nullptr};
} // namespace

UserAddressManager::UserAddressManager()
{
    // The newest manager becomes the instance, replacing any earlier one.
    g_theUserAddressManager.store(this, std::memory_order_release);
    if (ServerMessenger *messenger = ServerMessenger::GetInstance())
        messenger->MessageReceived.Connect(this, &UserAddressManager::OnPeerAddress, SM_GET_PEER_ADDRESS);
}

UserAddressManager::~UserAddressManager()
{
    UserAddressManager *self = this;
    // Clears the pointer only if it still names this manager, so destroying an older manager after
    // a newer one was made leaves the newer one in place.
    g_theUserAddressManager.compare_exchange_strong(self, nullptr);
}

UserAddressManager *UserAddressManager::GetInstance()
{
    return g_theUserAddressManager.load(std::memory_order_acquire);
}

// Storing the same pair twice, for example (0x0A000001, 4000), stores and fires only the first
// time; a changed port alone counts as different.
void UserAddressManager::SetAddress(const std::string &user, uint32_t address, int32_t port)
{
    const UserAddress pair(address, port);
    auto found = m_addresses.find(user);
    if (found != m_addresses.end() && found->second == pair)
        return;
    Store(user, pair);
}

void UserAddressManager::Store(const std::string &user, const UserAddress &pair)
{
    // The map is written before either event fires, so a handler that calls LookupAddress already
    // sees the new pair. UserAddressStored reaches only that user's subscribers, while
    // AddressStored reaches every listener.
    m_addresses[user] = pair;
    UserAddressStored.Fire(user, pair);
    AddressStored.Fire(user, pair);
}

bool UserAddressManager::LookupAddress(const std::string &user, UserAddress &out) const
{
    auto found = m_addresses.find(user);
    if (found == m_addresses.end())
        return false;
    out = found->second;
    return true;
}

// The request is returned unstarted because Start can finish synchronously on a cache hit, and a
// Finished subscription made after Start would miss that.
RCPtr<GetAddressProcess> UserAddressManager::GetAddress(const std::string &user)
{
    return RCPtr<GetAddressProcess>(new GetAddressProcess(user));
}

void UserAddressManager::ForgetAddress(const std::string &user)
{
    m_addresses.erase(user);
}

// A linear scan that ignores the port; because the map is ordered by name, the first match is the
// first user in name order.
std::string UserAddressManager::FindUserByIp(uint32_t address) const
{
    for (const auto &entry : m_addresses) {
        if (entry.second.first == address)
            return entry.first;
    }
    return std::string();
}

void UserAddressManager::OnPeerAddress(MemStream &body)
{
    std::string user;
    uint32_t address = 0;
    uint32_t port = 0;
    // A reply that is cut short in any field is dropped whole, and requests waiting for that user
    // then end only by timeout. The port arrives as u32 and is cast to int32_t.
    if (!(body >> user) || !ReadValue(body, address) || !ReadValue(body, port))
        return;
    // A reply always refreshes and fires, also when nothing changed: that is
    // what completes every request waiting for the user.
    Store(user, UserAddress(address, static_cast<int32_t>(port)));
}

// ------------------------------------------------------------------ request

GetAddressProcess::GetAddressProcess(const std::string &user) : m_user(user) {}

GetAddressProcess::~GetAddressProcess() = default;

// These are the allowed moves between states. Each state method enters its state and calls the
// next one directly, so from Begin the chain runs on the caller's stack until AwaitingAddress, or
// until Success or Failure.
void GetAddressProcess::BuildChart()
{
    AddTransition("Begin", "CheckAddressAvailable");
    AddTransition("CheckAddressAvailable", "AddressAvailable");
    AddTransition("CheckAddressAvailable", "NoAddressAvailable");
    AddTransition("AddressAvailable", "Success");
    AddTransition("NoAddressAvailable", "SendAddressRequest");
    AddTransition("SendAddressRequest", "SendAddressRequestSuccess");
    AddTransition("SendAddressRequest", "SendAddressRequestFailure");
    AddTransition("SendAddressRequestSuccess", "AwaitingAddress");
    AddTransition("SendAddressRequestFailure", "Failure");
    AddTransition("AwaitingAddress", "AddressArrived");
    AddTransition("AwaitingAddress", "AwaitingAddressTimeout");
    AddTransition("AddressArrived", "Success");
    AddTransition("AwaitingAddressTimeout", "Failure");
}

void GetAddressProcess::Start()
{
    BuildChart();
    Begin();
}

void GetAddressProcess::Begin()
{
    EnterState("Begin");
    CheckAddressAvailable();
}

void GetAddressProcess::CheckAddressAvailable()
{
    EnterState("CheckAddressAvailable");
    UserAddressManager *manager = UserAddressManager::GetInstance();
    UserAddress pair;
    // A missing manager counts as a cache miss, and the request goes on to ask the server.
    if (manager && manager->LookupAddress(m_user, pair)) {
        m_address = pair.first;
        m_port = pair.second;
        AddressAvailable();
    } else {
        NoAddressAvailable();
    }
}

void GetAddressProcess::AddressAvailable()
{
    EnterState("AddressAvailable");
    Success();
}

void GetAddressProcess::NoAddressAvailable()
{
    EnterState("NoAddressAvailable");
    SendAddressRequest();
}

void GetAddressProcess::SendAddressRequest()
{
    EnterState("SendAddressRequest");
    ServerMessenger *messenger = ServerMessenger::GetInstance();
    MemStream body;
    body << m_user;
    // Without a messenger, or when Send fails, the request fails inside Start itself.
    if (messenger && messenger->Send(UserAddressManager::SM_GET_PEER_ADDRESS, body))
        SendAddressRequestSuccess();
    else
        SendAddressRequestFailure();
}

void GetAddressProcess::SendAddressRequestSuccess()
{
    EnterState("SendAddressRequestSuccess");
    AwaitingAddress();
}

void GetAddressProcess::SendAddressRequestFailure()
{
    EnterState("SendAddressRequestFailure");
    Failure();
}

void GetAddressProcess::AwaitingAddress()
{
    EnterState("AwaitingAddress");
    // Neither the time-out nor the subscription is withdrawn later: both
    // test the state first, and a destroyed request is skipped.
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<GetAddressProcess>(this, &GetAddressProcess::OnTimeout),
                       UserAddressManager::kAddressTimeoutMs, false);
    // The subscription is keyed by m_user, so only stores for this user call OnAddress. A local
    // SetAddress with a changed pair completes the request just as a server reply does.
    if (UserAddressManager *manager = UserAddressManager::GetInstance())
        manager->UserAddressStored.Connect(this, &GetAddressProcess::OnAddress, m_user);
}

void GetAddressProcess::OnAddress(UserAddress pair)
{
    // A store arriving after the timeout, or a second store, finds the request in another state
    // and is ignored, so Finished fires at most once.
    if (!IsInState("AwaitingAddress"))
        return;
    m_address = pair.first;
    m_port = pair.second;
    AddressArrived();
}

void GetAddressProcess::OnTimeout()
{
    // A timeout after the address has arrived is ignored here for the same reason.
    if (!IsInState("AwaitingAddress"))
        return;
    AwaitingAddressTimeout();
}

void GetAddressProcess::AddressArrived()
{
    EnterState("AddressArrived");
    Success();
}

void GetAddressProcess::AwaitingAddressTimeout()
{
    EnterState("AwaitingAddressTimeout");
    Failure();
}

void GetAddressProcess::Success()
{
    EnterState("Success");
    // The holder may let go of its last reference inside the handler; keep
    // the request alive until the fire has finished walking.
    RCPtr<GetAddressProcess> self(this);
    // Success always reports true; the pair is in m_address and m_port for GetResult.
    FireFinished(true);
}

void GetAddressProcess::Failure()
{
    EnterState("Failure");
    // The same guard as in Success: the request stays alive through a holder releasing it inside
    // the failure handler.
    RCPtr<GetAddressProcess> self(this);
    FireFinished(false);
}
