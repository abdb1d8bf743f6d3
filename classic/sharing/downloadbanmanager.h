#pragma once

// The users banned from downloading from this client. Every upload to a
// banned user is refused with the reason "Banned"; downloads from a banned
// user are not affected. Saved under "dlbans" at every change.

#include "classic/core/event.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <set>
#include <string>

class DownloadBanManager : public Persistent, public Weakable {
public:
    // Vetoes the engine's transfers; registers under "dlbans"; becomes the
    // instance.
    DownloadBanManager();
    ~DownloadBanManager() override;
    DownloadBanManager(const DownloadBanManager &) = delete;
    DownloadBanManager &operator=(const DownloadBanManager &) = delete;

    static DownloadBanManager *GetInstance();

    // Both fire and save also when the set does not change.
    void Ban(const std::string &user);
    void Unban(const std::string &user);
    // Exact, case-sensitive comparison.
    bool IsBanned(const std::string &user) const { return m_banned.count(user) != 0; }
    const std::set<std::string> &GetBannedUsers() const { return m_banned; }

    // The transfer engine's veto: direction 1 is an upload.
    void OnRequestVeto(int direction, std::string user, std::string file, std::string &reason);

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    event1<std::string> BannedEvent;
    event1<std::string> UnbannedEvent;

private:
    std::set<std::string> m_banned;
};
