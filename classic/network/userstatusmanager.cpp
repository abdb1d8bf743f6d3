/*
 * Keeps in-memory state about users (status, statistics, queued downloads, privileges) that is fed
 * by central-server messages, and publishes each change as events. The constructor registers the
 * object as the process-wide instance and subscribes handlers to message codes and login states.
 * The On* handlers parse message bodies and pass the values to the Set* methods, which fire events
 * and complete pending requests. Tracked users are reference-counted Records shared between the
 * manager's map, which holds one reference, and TrackedUserRef handles. Status and privileges
 * queries are remembered by request id so that OnLoggedIn can send again those still pending.
 */
#include "classic/network/userstatusmanager.h"

#include "classic/network/loginmanager.h"

#include "classic/core/servermessenger.h"

#include <atomic>
#include <cstdint>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace {
// Holds the instance returned by GetInstance. The destructor clears it only while it still points
// to that same manager.
std::atomic<UserStatusManager *> g_theUserStatusManager{nullptr};
} // namespace

// ------------------------------------------------------------- UserStats

bool UserStats::ReadFrom(InputStream &in)
{
    // The fields are read in wire order, and WriteTo must keep this same order.
    return ReadValue(in, averageSpeed) && ReadValue(in, secondValue) && ReadValue(in, sharedFiles) &&
           ReadValue(in, fourthValue);
}

bool UserStats::WriteTo(OutputStream &out) const
{
    // Uses the same field order as ReadFrom, so a record that is written reads back unchanged.
    return WriteValue(out, averageSpeed) && WriteValue(out, secondValue) && WriteValue(out, sharedFiles) &&
           WriteValue(out, fourthValue);
}

// -------------------------------------------------------- TrackedUserRef

TrackedUserRef::TrackedUserRef(Record *record) : m_record(record)
{
    // A null record gives an empty handle that holds no count.
    if (m_record)
        ++m_record->count;
}

// Delegates to the record constructor, so a copy adds exactly one reference.
TrackedUserRef::TrackedUserRef(const TrackedUserRef &other) : TrackedUserRef(other.m_record) {}

// Takes over the reference without touching the count. The emptied source then releases nothing in
// its destructor.
TrackedUserRef::TrackedUserRef(TrackedUserRef &&other) noexcept : m_record(other.m_record)
{
    other.m_record = nullptr;
}

TrackedUserRef &TrackedUserRef::operator=(const TrackedUserRef &other)
{
    // Assigning the same record, which includes self-assignment and empty-to-empty, leaves all
    // counts as they are.
    if (other.m_record == m_record)
        return *this;
    Record *record = other.m_record;
    if (record)
        ++record->count;
    // Release nulls m_record, so the new record is stored only after it returns.
    Release();
    m_record = record;
    return *this;
}

TrackedUserRef &TrackedUserRef::operator=(TrackedUserRef &&other) noexcept
{
    // Without this guard a self-move would release the reference and then copy back the pointer it
    // had just dropped.
    if (this != &other) {
        Release();
        m_record = other.m_record;
        other.m_record = nullptr;
    }
    return *this;
}

TrackedUserRef::~TrackedUserRef()
{
    Release();
}

std::string TrackedUserRef::GetUserName() const
{
    return m_record ? m_record->name : std::string();
}

void TrackedUserRef::Release()
{
    Record *record = m_record;
    // The handle is emptied before the count changes, so nothing reached from here sees it still
    // holding the record.
    m_record = nullptr;
    if (!record)
        return;
    --record->count;
    // The count reaches zero only when the manager no longer holds its reference, either because
    // the user was untracked or because the manager was destroyed.
    if (record->count == 0) {
        delete record;
        return;
    }
    // Only the manager's own reference is left: the user is no longer
    // wanted by anybody.
    if (record->count == 1) {
        // For example, a record with the manager's reference plus two handles has count 3.
        // Releasing one handle gives 2, and releasing the other gives 1, which calls UntrackUser.
        // That call erases the entry and deletes the record.
        if (UserStatusManager *manager = UserStatusManager::GetInstance()) {
            // The name is copied because UntrackUser deletes the record but goes on using the name
            // it was passed.
            const std::string name = record->name;
            manager->UntrackUser(name);
        }
    }
}

// ----------------------------------------------------- UserStatusManager

UserStatusManager::UserStatusManager()
{
    // The instance is stored before any subscription, so GetInstance already returns this manager
    // while the constructor runs.
    g_theUserStatusManager.store(this, std::memory_order_release);
    if (ServerMessenger *messenger = ServerMessenger::GetInstance()) {
        auto &received = messenger->MessageReceived;
        // Each handler receives only the message bodies for its own code.
        received.Connect(this, &UserStatusManager::OnGetUserStatus, SM_GET_USER_STATUS);
        received.Connect(this, &UserStatusManager::OnGetUserStats, SM_GET_USER_STATS);
        received.Connect(this, &UserStatusManager::OnAddUser, SM_ADD_USER);
        received.Connect(this, &UserStatusManager::OnGlobalUserList, SM_GLOBAL_USER_LIST);
        received.Connect(this, &UserStatusManager::OnPrivilegedList, SM_PRIVILEGED_LIST);
        received.Connect(this, &UserStatusManager::OnAddPrivilegedUser, SM_ADD_PRIVILEGED_USER);
        received.Connect(this, &UserStatusManager::OnGetOwnPrivilegesStatus, SM_GET_OWN_PRIVILEGES_STATUS);
        received.Connect(this, &UserStatusManager::OnGetUserPrivilegesStatus, SM_GET_USER_PRIVILEGES_STATUS);
    }
    if (LoginManager *login = LoginManager::GetInstance()) {
        // OnLoggedIn runs on LS_JUST_LOGGED_IN and OnLoggedOut on LS_OFFLINE.
        login->KeyedStateChanged.Connect(this, &UserStatusManager::OnLoggedIn, LS_JUST_LOGGED_IN);
        login->KeyedStateChanged.Connect(this, &UserStatusManager::OnLoggedOut, LS_OFFLINE);
    }
    // Each Start of a request calls the matching On*Requested handler with the new id and the user
    // name.
    m_statusRequest.Started().Connect(this, &UserStatusManager::OnStatusRequested);
    m_privilegesRequest.Started().Connect(this, &UserStatusManager::OnPrivilegesRequested);
    // The entry is created as US_OFFLINE, so this call fires no events.
    SetOwnStatus(US_OFFLINE);
}

UserStatusManager::~UserStatusManager()
{
    // Handles released from now on only drop their own reference.
    UserStatusManager *self = this;
    g_theUserStatusManager.compare_exchange_strong(self, nullptr);
    // Drops the manager's reference on each record. A record still held by handles survives, and
    // its last handle deletes it when the count reaches zero.
    for (auto &entry : m_trackedUserSet) {
        TrackedUserRef::Record *record = entry.second;
        if (--record->count == 0)
            delete record;
    }
    m_trackedUserSet.clear();
}

UserStatusManager *UserStatusManager::GetInstance()
{
    return g_theUserStatusManager.load(std::memory_order_acquire);
}

std::string UserStatusManager::OwnUserName()
{
    LoginManager *login = LoginManager::GetInstance();
    // The name is empty when no LoginManager exists.
    return login ? login->GetUserName() : std::string();
}

bool UserStatusManager::IsLoggedIn()
{
    LoginManager *login = LoginManager::GetInstance();
    return login && login->IsLoggedIn();
}

void UserStatusManager::Send(uint32_t code, const MemStream &body)
{
    // Without a server connection the messenger drops the message.
    if (ServerMessenger *messenger = ServerMessenger::GetInstance())
        messenger->Send(code, body);
}

void UserStatusManager::SendName(uint32_t code, const std::string &user)
{
    MemStream body;
    body << user;
    Send(code, body);
}

// ---------------------------------------------------------------- status

UserStatus UserStatusManager::GetUserStatus(const std::string &user) const
{
    // An unknown user is reported as offline without adding an entry.
    auto found = m_userStatusMap.find(user);
    return found == m_userStatusMap.end() ? US_OFFLINE : found->second;
}

void UserStatusManager::SetUserStatus(const std::string &user, UserStatus status)
{
    auto found = m_userStatusMap.find(user);
    // A new entry starts at US_OFFLINE, so a first report of offline fires nothing, while a first
    // report of US_ONLINE fires the change events and UserCameOnline.
    if (found == m_userStatusMap.end())
        found = m_userStatusMap.emplace(user, US_OFFLINE).first;
    if (found->second == status)
        return;

    UserStatusChanging.Fire(user, user, status);
    AnyUserStatusChanging.Fire(user, status);
    // Subscribers may have changed the map: look the entry up again.
    UserStatus &stored = m_userStatusMap[user];
    // The old value is read after the "Changing" subscribers have run, so it is whatever they left
    // in place.
    const UserStatus old = stored;
    stored = status;
    UserStatusChanged.Fire(user, user, status);
    AnyUserStatusChanged.Fire(user, status);
    // A change from US_ONLINE to US_AWAY fires neither UserCameOnline nor UserWentOffline.
    if (old == US_OFFLINE)
        UserCameOnline.Fire(user);
    if (status == US_OFFLINE)
        UserWentOffline.Fire(user);
    // Requests waiting on this user receive the new status.
    m_statusRequest.CompleteMatching(user, status);
    // For the own name, m_ownStatus is updated between the two own-status events.
    if (user == OwnUserName()) {
        OwnStatusChanging.Fire(status);
        m_ownStatus = status;
        OwnStatusChanged.Fire(status);
    }
}

void UserStatusManager::SetOwnStatus(UserStatus status)
{
    SetUserStatus(OwnUserName(), status);
}

void UserStatusManager::ToggleAway()
{
    if (!IsLoggedIn())
        return;
    MemStream body;
    // Sends US_ONLINE when the own status is away and US_AWAY in every other case.
    WriteValue(body, static_cast<uint32_t>(m_ownStatus == US_AWAY ? US_ONLINE : US_AWAY));
    Send(SM_SET_STATUS, body);
    // Only US_ONLINE switches locally to away and sets the flag. Any other own status switches to
    // online and clears the flag.
    if (m_ownStatus == US_ONLINE) {
        SetOwnStatus(US_AWAY);
        m_awayByToggle = true;
    } else {
        SetOwnStatus(US_ONLINE);
        m_awayByToggle = false;
    }
}

// -------------------------------------------------------------- tracking

TrackedUserRef UserStatusManager::TrackUser(const std::string &user)
{
    auto found = m_trackedUserSet.find(user);
    // An existing user only gains another reference, and nothing is sent to the server.
    if (found != m_trackedUserSet.end())
        return TrackedUserRef(found->second);
    // Count 1 is the manager's own reference, and the returned handle raises it to 2.
    auto *record = new TrackedUserRef::Record{user, 1};
    m_trackedUserSet.emplace(user, record);
    // While logged out, nothing is sent here, because OnLoggedIn sends an add for every tracked
    // user.
    if (IsLoggedIn())
        SendName(SM_ADD_USER, user);
    return TrackedUserRef(record);
}

void UserStatusManager::UntrackUser(const std::string &user)
{
    auto found = m_trackedUserSet.find(user);
    if (found != m_trackedUserSet.end()) {
        TrackedUserRef::Record *record = found->second;
        m_trackedUserSet.erase(found);
        // When called from Release the count is 1, so this step brings it to 0 and deletes the
        // record.
        if (--record->count == 0)
            delete record;
    }
    // The remove message and the event are sent even when the user was not tracked.
    SendName(SM_REMOVE_USER, user);
    UserUntracked.Fire(user);
}

// ------------------------------------------------- statistics and others

void UserStatusManager::GetUserStats(const std::string &user, UserStats &out)
{
    out = m_userStatsMap[user];
}

void UserStatusManager::SetUserStats(const std::string &user, const UserStats &stats)
{
    m_userStatsMap[user] = stats;
    UserStatsChanged.Fire(user, user, stats);
    AnyUserStatsChanged.Fire(user, stats);
}

int UserStatusManager::GetQueuedDownloads(const std::string &user) const
{
    auto found = m_userQueuedDownloadsMap.find(user);
    // -1 keeps an unknown user apart from one with 0 queued downloads.
    return found == m_userQueuedDownloadsMap.end() ? -1 : found->second;
}

void UserStatusManager::SetQueuedDownloads(const std::string &user, int count)
{
    m_userQueuedDownloadsMap[user] = count;
    QueuedDownloadsChanged.Fire(user, user, count);
    AnyQueuedDownloadsChanged.Fire(user, count);
}

bool UserStatusManager::IsPrivileged(const std::string &user) const
{
    auto found = m_userPrivilegesStatusMap.find(user);
    // A user without an entry counts as not privileged.
    return found != m_userPrivilegesStatusMap.end() && found->second == PS_PRIVILEGED;
}

void UserStatusManager::SetPrivileged(const std::string &user, bool privileged)
{
    m_userPrivilegesStatusMap[user] = privileged ? PS_PRIVILEGED : PS_NOT_PRIVILEGED;
}

void UserStatusManager::RequestUserStats(const std::string &user)
{
    SendName(SM_GET_USER_STATS, user);
}

void UserStatusManager::RequestOwnPrivilegesStatus()
{
    Send(SM_GET_OWN_PRIVILEGES_STATUS, MemStream());
}

std::ostream &UserStatusManager::Dump(std::ostream &out) const
{
    out << "gp_userStatusManager->m_trackedUserSet.size () = " << m_trackedUserSet.size() << "\n";
    out << "gp_userStatusManager->m_userStatusMap.size () = " << m_userStatusMap.size() << "\n";
    out << "gp_userStatusManager->m_userStatsMap.size () = " << m_userStatsMap.size() << "\n";
    out << "gp_userStatusManager->m_userQueuedDownloadsMap.size () = " << m_userQueuedDownloadsMap.size() << "\n";
    out << "gp_userStatusManager->m_userPrivilegesStatusMap.size () = " << m_userPrivilegesStatusMap.size() << "\n";
    return out;
}

// -------------------------------------------------------------- requests

void UserStatusManager::OnStatusRequested(uint32_t id, std::string user)
{
    if (!IsLoggedIn()) {
        // When logged out the request is answered at once, possibly before Start returns.
        m_statusRequest.Complete(id, US_OFFLINE);
        return;
    }
    auto found = m_userStatusMap.find(user);
    // A known status is answered from the map without asking the server.
    if (found != m_userStatusMap.end()) {
        m_statusRequest.Complete(id, found->second);
        return;
    }
    // Forget the queries answered since; the rest are asked again at login.
    for (auto it = m_statusQueries.begin(); it != m_statusQueries.end();)
        it = m_statusRequest.IsPending(it->first) ? std::next(it) : m_statusQueries.erase(it);
    // The query is keyed by id, so two requests for the same user are both kept and both sent.
    m_statusQueries[id] = user;
    SendName(SM_GET_USER_STATUS, user);
}

void UserStatusManager::OnPrivilegesRequested(uint32_t id, std::string user)
{
    // Privileges queries always go to the server, even when logged out. They are pruned the same
    // way and sent again at login.
    for (auto it = m_privilegesQueries.begin(); it != m_privilegesQueries.end();)
        it = m_privilegesRequest.IsPending(it->first) ? std::next(it) : m_privilegesQueries.erase(it);
    m_privilegesQueries[id] = user;
    SendName(SM_GET_USER_PRIVILEGES_STATUS, user);
}

// ----------------------------------------------------------- login state

void UserStatusManager::OnLoggedIn(LoginState)
{
    // The own status is set to online first, so ToggleAway below sees US_ONLINE and switches it to
    // away.
    SetOwnStatus(US_ONLINE);
    if (m_awayByToggle)
        ToggleAway(); // back to away, as the user left it; the flag stays
    // Every tracked user is added again, since tracking requests made while offline were never
    // sent.
    for (const auto &entry : m_trackedUserSet)
        SendName(SM_ADD_USER, entry.first);
    RequestUserStats(OwnUserName());
    // Queries that are already answered are erased, and only the pending ones are sent again.
    for (auto it = m_statusQueries.begin(); it != m_statusQueries.end();) {
        if (!m_statusRequest.IsPending(it->first)) {
            it = m_statusQueries.erase(it);
            continue;
        }
        SendName(SM_GET_USER_STATUS, it->second);
        ++it;
    }
    for (auto it = m_privilegesQueries.begin(); it != m_privilegesQueries.end();) {
        if (!m_privilegesRequest.IsPending(it->first)) {
            it = m_privilegesQueries.erase(it);
            continue;
        }
        SendName(SM_GET_USER_PRIVILEGES_STATUS, it->second);
        ++it;
    }
}

void UserStatusManager::OnLoggedOut(LoginState)
{
    // The names are copied first because the events fired by SetUserStatus may change the map
    // while it is being walked.
    std::vector<std::string> users;
    for (const auto &entry : m_userStatusMap)
        users.push_back(entry.first);
    for (const std::string &user : users)
        SetUserStatus(user, US_OFFLINE);
    SetOwnStatus(US_OFFLINE);
    // After the clear, every user reads as US_OFFLINE through the default, and m_ownStatus is
    // already US_OFFLINE.
    m_userStatusMap.clear();
}

// --------------------------------------------------------------- handlers

void UserStatusManager::OnAddUser(MemStream &body)
{
    std::string user;
    uint8_t exists = 0;
    // A truncated body is ignored.
    if (!(body >> user) || !ReadValue(body, exists))
        return;
    // When the server reports the user as not existing, no follow-up requests are sent.
    if (exists == 0)
        return;
    RequestUserStats(user);
    SendName(SM_GET_USER_STATUS, user);
}

void UserStatusManager::OnGetUserStatus(MemStream &body)
{
    std::string user;
    uint32_t status = 0;
    uint8_t privileged = 0;
    if (!(body >> user) || !ReadValue(body, status) || !ReadValue(body, privileged))
        return;
    // The value is cast without a range check.
    SetUserStatus(user, static_cast<UserStatus>(status));
    SetPrivileged(user, privileged != 0);
    // This is the server's answer about the user: requests waiting for it
    // get it even when the stored status did not change (a user first
    // reported offline), instead of waiting for a change that may never come.
    m_statusRequest.CompleteMatching(user, static_cast<UserStatus>(status));
}

void UserStatusManager::OnGetUserStats(MemStream &body)
{
    std::string user;
    if (!(body >> user))
        return;
    UserStats stats;
    stats.ReadFrom(body); // fields cut off stay 0
    SetUserStats(user, stats);
}

void UserStatusManager::OnGlobalUserList(MemStream &body)
{
    std::list<std::string> names;
    if (!(body >> names))
        return;

    // A count above kMaxStreamLength is rejected before any loop runs.
    auto readCount = [&body](uint32_t &count) { return ReadValue(body, count) && count <= kMaxStreamLength; };
    uint32_t count = 0;
    std::vector<uint32_t> statuses;
    // A section that is cut short ends the handler before any state has changed.
    if (!readCount(count))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        if (!ReadValue(body, value))
            return;
        statuses.push_back(value);
    }
    std::vector<UserStats> stats;
    if (!readCount(count))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        UserStats record;
        if (!record.ReadFrom(body))
            return;
        stats.push_back(record);
    }
    std::vector<int> queued;
    if (!readCount(count))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        if (!ReadValue(body, value))
            return;
        queued.push_back(static_cast<int>(value));
    }
    // The lists pair up by position; lists of different lengths cannot be
    // paired and the message is dropped.
    if (statuses.size() != names.size() || stats.size() != names.size() || queued.size() != names.size())
        return;

    // For example, names [a, b] with statuses [2, 0] make a online and b offline.
    size_t i = 0;
    for (const std::string &name : names) {
        SetUserStatus(name, static_cast<UserStatus>(statuses[i]));
        SetUserStats(name, stats[i]);
        SetQueuedDownloads(name, queued[i]);
        ++i;
    }
    GlobalUserListReceived.Fire(names);
}

void UserStatusManager::OnPrivilegedList(MemStream &body)
{
    std::set<std::string> names;
    uint32_t count = 0;
    // An oversized count reads no names at all.
    if (ReadValue(body, count) && count <= kMaxStreamLength) {
        for (uint32_t i = 0; i < count; ++i) {
            std::string name;
            if (!(body >> name))
                break; // the names read so far stay
            names.insert(name);
        }
    }
    // The list only adds entries. Users missing from it keep their previous privileges state.
    for (const std::string &name : names)
        m_userPrivilegesStatusMap[name] = PS_PRIVILEGED;
}

void UserStatusManager::OnAddPrivilegedUser(MemStream &body)
{
    std::string user;
    if (!(body >> user))
        return;
    m_userPrivilegesStatusMap[user] = PS_PRIVILEGED;
}

void UserStatusManager::OnGetOwnPrivilegesStatus(MemStream &body)
{
    uint32_t seconds = 0;
    if (!ReadValue(body, seconds))
        return;
    // Values above INT32_MAX are clamped, so 3000000000 is delivered as INT32_MAX.
    OwnPrivilegesTimeReceived.Fire(seconds > INT32_MAX ? INT32_MAX : static_cast<int>(seconds));
}

void UserStatusManager::OnGetUserPrivilegesStatus(MemStream &body)
{
    std::string user;
    uint8_t privileged = 0;
    if (!(body >> user) || !ReadValue(body, privileged))
        return;
    // Only the requests waiting on this user are completed. The stored privileges map is not
    // updated here.
    m_privilegesRequest.CompleteMatching(user, privileged != 0 ? PS_PRIVILEGED : PS_NOT_PRIVILEGED);
}
