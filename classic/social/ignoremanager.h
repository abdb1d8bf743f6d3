#pragma once

// The ignore list: users whose private messages, room lines and room
// tickers this client drops. Local only: nothing of it goes to the server.
// It also passes on the server's reports that another user started or
// stopped ignoring this user. Saved as "ignores". Window thread only.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <set>
#include <string>

class IgnoreManager : public Persistent, public Weakable {
public:
    static constexpr uint32_t SM_IGNORE_USER = 11;
    static constexpr uint32_t SM_UNIGNORE_USER = 12;
    static constexpr const char *kPersistenceKey = "ignores";

    // Subscribes to codes 11 and 12, registers "ignores"; becomes the
    // instance. Needs the server messenger and the persistence manager.
    IgnoreManager();
    ~IgnoreManager() override;
    IgnoreManager(const IgnoreManager &) = delete;
    IgnoreManager &operator=(const IgnoreManager &) = delete;

    event1<std::string> UserIgnored;
    event1<std::string> UserUnignored;
    event1<std::string> IgnoredByUser;
    event1<std::string> UnignoredByUser;

    // Both fire and save also when nothing changed.
    void Ignore(const std::string &user);
    void Unignore(const std::string &user);
    // Exact, case-sensitive.
    bool IsIgnored(const std::string &user) const { return m_ignoredUsers.count(user) != 0; }
    const std::set<std::string> &GetIgnoredUsers() const { return m_ignoredUsers; }

    void OnIgnoreUser(MemStream &body);
    void OnUnignoreUser(MemStream &body);

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    static IgnoreManager *GetInstance();

private:
    std::set<std::string> m_ignoredUsers;
};

// True when the ignore list exists and names the user.
bool IsUserIgnored(const std::string &user);
