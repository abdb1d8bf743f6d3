#pragma once

// The user list (friends): names kept at hand, each with a status watch so
// the server goes on reporting the member's status. Saved as "hotlist",
// whose layout the Qt client imports byte for byte. Window thread only.

#include "classic/core/event.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"
#include "classic/network/userstatusmanager.h"

#include <map>
#include <set>
#include <string>

class UserListManager : public Persistent, public Weakable {
public:
    static constexpr const char *kPersistenceKey = "hotlist";

    // Registers "hotlist"; becomes the instance. Needs the persistence
    // manager and the user status manager.
    UserListManager();
    ~UserListManager() override;
    UserListManager(const UserListManager &) = delete;
    UserListManager &operator=(const UserListManager &) = delete;

    event1<std::string> UserAdded;
    event1<std::string> UserRemoved;

    void AddUser(const std::string &user);
    void RemoveUser(const std::string &user);
    bool IsInList(const std::string &user) const { return m_users.count(user) != 0; }
    const std::set<std::string> &GetUsers() const { return m_users; }
    bool IsWatched(const std::string &user) const { return m_watches.count(user) != 0; }

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    static UserListManager *GetInstance();

private:
    TrackedUserRef Track(const std::string &user);

    std::set<std::string> m_users;
    std::map<std::string, TrackedUserRef> m_watches;
};
