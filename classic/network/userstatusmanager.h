#pragma once

// What the classic client knows about other users: online status, statistics,
// queued downloads and privileges, the own status with the away toggle, the
// users the server is asked to watch (tracked users), and the asynchronous
// status and privileges requests of other components. Everything lives in
// memory and is rebuilt from server messages after each login. Window
// thread only.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/request.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <string>

enum LoginState : int32_t;

enum UserStatus : int32_t {
    US_OFFLINE = 0, // also the answer for any user without an entry
    US_AWAY = 1,
    US_ONLINE = 2,
};

enum PrivilegesStatus : int32_t {
    PS_NOT_PRIVILEGED = 0,
    PS_PRIVILEGED = 1,
};

// A user's statistics as the server carries them.
class UserStats final : public Persistent {
public:
    UserStats() = default;
    UserStats(const UserStats &) = default;
    UserStats &operator=(const UserStats &) = default;
    ~UserStats() = default;

    // Stops at the first field that cannot be read (the later ones keep
    // their values) and returns false.
    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    friend bool operator==(const UserStats &a, const UserStats &b)
    {
        return a.averageSpeed == b.averageSpeed && a.secondValue == b.secondValue && a.sharedFiles == b.sharedFiles &&
               a.fourthValue == b.fourthValue;
    }
    friend bool operator!=(const UserStats &a, const UserStats &b) { return !(a == b); }

    uint32_t averageSpeed = 0; // bytes per second
    uint64_t secondValue = 0;  // carried unchanged
    uint32_t sharedFiles = 0;
    uint32_t fourthValue = 0; // carried unchanged
};

// A handle that keeps a user tracked: while any handle for the user exists,
// the server is asked to report the user's status changes. Releasing the
// last one untracks the user.
class TrackedUserRef {
public:
    TrackedUserRef() = default;
    TrackedUserRef(const TrackedUserRef &other);
    TrackedUserRef(TrackedUserRef &&other) noexcept;
    TrackedUserRef &operator=(const TrackedUserRef &other);
    TrackedUserRef &operator=(TrackedUserRef &&other) noexcept;
    ~TrackedUserRef();

    bool IsEmpty() const { return m_record == nullptr; }
    std::string GetUserName() const;

private:
    friend class UserStatusManager;
    struct Record {
        std::string name;
        uint32_t count;
    };
    explicit TrackedUserRef(Record *record); // adds a reference
    void Release();

    Record *m_record = nullptr;
};

class UserStatusManager : public Weakable {
public:
    // Central-server codes.
    static constexpr uint32_t SM_ADD_USER = 5;
    static constexpr uint32_t SM_REMOVE_USER = 6;
    static constexpr uint32_t SM_GET_USER_STATUS = 7;
    static constexpr uint32_t SM_SET_STATUS = 28;
    static constexpr uint32_t SM_GET_USER_STATS = 36;
    static constexpr uint32_t SM_GLOBAL_USER_LIST = 67;
    static constexpr uint32_t SM_PRIVILEGED_LIST = 69;
    static constexpr uint32_t SM_ADD_PRIVILEGED_USER = 91;
    static constexpr uint32_t SM_GET_OWN_PRIVILEGES_STATUS = 92;
    static constexpr uint32_t SM_GET_USER_PRIVILEGES_STATUS = 122;

    // Subscribes to the server messages and the login states, gives the own
    // name an offline entry, and becomes the instance.
    UserStatusManager();
    ~UserStatusManager() override;

    UserStatusManager(const UserStatusManager &) = delete;
    UserStatusManager &operator=(const UserStatusManager &) = delete;

    // Per-user events are keyed by the user name. "Changing" events fire
    // while the old value is still stored, "Changed" ones after.
    keyed_event2<std::string, std::string, UserStatus> UserStatusChanging;
    event2<std::string, UserStatus> AnyUserStatusChanging;
    keyed_event2<std::string, std::string, UserStatus> UserStatusChanged;
    event2<std::string, UserStatus> AnyUserStatusChanged;
    event1<std::string> UserUntracked;
    event1<UserStatus> OwnStatusChanging;
    event1<UserStatus> OwnStatusChanged;
    keyed_event2<std::string, std::string, UserStats> UserStatsChanged;
    event2<std::string, UserStats> AnyUserStatsChanged;
    keyed_event2<std::string, std::string, int> QueuedDownloadsChanged;
    event2<std::string, int> AnyQueuedDownloadsChanged;
    event1<std::string> UserCameOnline;
    event1<std::string> UserWentOffline;
    event1<std::list<std::string>> GlobalUserListReceived;
    // Seconds of privileges left; 0 when not privileged.
    event1<int> OwnPrivilegesTimeReceived;

    // Status requests: m_statusRequest.Start(user, this, &Asker::OnStatus)
    // calls OnStatus(uint32_t id, UserStatus) once, possibly before Start
    // returns.
    Request1<std::string, UserStatus> m_statusRequest;
    // Privileges requests, answered by the server's privileges reply.
    Request1<std::string, PrivilegesStatus> m_privilegesRequest;

    UserStatus GetUserStatus(const std::string &user) const;
    void SetUserStatus(const std::string &user, UserStatus status);
    UserStatus GetOwnStatus() const { return m_ownStatus; }
    void SetOwnStatus(UserStatus status);
    void ToggleAway();
    bool IsAwayByToggle() const { return m_awayByToggle; }

    TrackedUserRef TrackUser(const std::string &user);
    // Called by the release of the last outside handle.
    void UntrackUser(const std::string &user);
    bool IsTracked(const std::string &user) const { return m_trackedUserSet.count(user) != 0; }

    // Creates an all-zero entry for a user without one.
    void GetUserStats(const std::string &user, UserStats &out);
    void SetUserStats(const std::string &user, const UserStats &stats);
    // -1 when the user has no entry.
    int GetQueuedDownloads(const std::string &user) const;
    void SetQueuedDownloads(const std::string &user, int count);
    bool IsPrivileged(const std::string &user) const;
    void SetPrivileged(const std::string &user, bool privileged);

    void RequestUserStats(const std::string &user);
    void RequestOwnPrivilegesStatus();

    std::ostream &Dump(std::ostream &out) const;

    // Handlers.
    void OnAddUser(MemStream &body);
    void OnGetUserStatus(MemStream &body);
    void OnGetUserStats(MemStream &body);
    void OnGlobalUserList(MemStream &body);
    void OnPrivilegedList(MemStream &body);
    void OnAddPrivilegedUser(MemStream &body);
    void OnGetOwnPrivilegesStatus(MemStream &body);
    void OnGetUserPrivilegesStatus(MemStream &body);
    void OnStatusRequested(uint32_t id, std::string user);
    void OnPrivilegesRequested(uint32_t id, std::string user);
    void OnLoggedIn(LoginState state);
    void OnLoggedOut(LoginState state);

    static UserStatusManager *GetInstance();

private:
    static std::string OwnUserName();
    static bool IsLoggedIn();
    static void Send(uint32_t code, const MemStream &body);
    static void SendName(uint32_t code, const std::string &user);

    std::map<std::string, TrackedUserRef::Record *> m_trackedUserSet;
    std::map<std::string, UserStatus> m_userStatusMap;
    UserStatus m_ownStatus = US_OFFLINE;
    std::map<std::string, UserStats> m_userStatsMap;
    std::map<std::string, int> m_userQueuedDownloadsMap;
    std::map<std::string, PrivilegesStatus> m_userPrivilegesStatusMap;
    bool m_awayByToggle = false;
    // The requests that went to the server, in id order, so that a new
    // login can ask again for those still pending.
    std::map<uint32_t, std::string> m_statusQueries;
    std::map<uint32_t, std::string> m_privilegesQueries;
};
