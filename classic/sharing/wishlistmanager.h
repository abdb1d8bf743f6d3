#pragma once

// The wish list: search terms searched again and again, one term per
// interval, at the pace the central server asks for. Each peer reply to a
// wish search that is at most three minutes old is handed on with its term.
// Saved under "wishlist" at every change.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"
#include "classic/platform/tick.h"
#include "classic/sharing/fileinfo.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

class WishListManager : public Weakable, public Persistent {
public:
    static constexpr uint32_t SM_WISHLIST_WAIT = 104;
    static constexpr uint32_t kTimerMs = 1000;
    static constexpr uint32_t kResultWindowMs = 180000;
    static constexpr uint32_t kDefaultIntervalSeconds = 360;

    // Starts the 1000 ms timer on the application pump, listens to the
    // server's wait message and registers under "wishlist".
    WishListManager();
    ~WishListManager() override;
    WishListManager(const WishListManager &) = delete;
    WishListManager &operator=(const WishListManager &) = delete;

    static WishListManager *GetInstance();

    // False, changing nothing, for a listed term and for the empty term
    // (which would search for nothing every interval).
    bool AddWish(const std::string &term);
    bool RemoveWish(const std::string &term);
    const std::set<std::string> &GetWishes() const { return m_wishes; }
    uint32_t GetSearchInterval() const { return m_searchInterval; }
    // The tick the interval is measured by: the system's unless a test
    // hook moves it on.
    void SetClock(uint32_t (*clock)()) { m_clock = clock; }

    // The timer, the server's wait message, the search replies and the end
    // of a search's result window.
    void OnTimer();
    void OnWishListWait(MemStream &body);
    void OnSearchResults(uint32_t token, std::string user, std::list<FileInfo> &files, bool freeSlot, int speed,
                         int queueLength);
    void ForgetSearch(uint32_t token);

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    event6<std::string, std::string, std::list<FileInfo> &, bool, int, int> WishResults;
    event1<std::string> WishAdded;
    event1<std::string> WishRemoved;

private:
    uint32_t (*m_clock)() = &plat::TickCount;
    std::set<std::string> m_wishes;
    uint32_t m_searchInterval = kDefaultIntervalSeconds;
    uint32_t m_lastSearchTick;
    int32_t m_nextWish = 0;
    std::map<uint32_t, std::string> m_pendingSearches;
};
