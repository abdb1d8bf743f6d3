/*
 * Cycles through the stored wish terms one search at a time. The repeating timer starts a search
 * once the interval has passed and records its token, so replies can be matched back to their
 * term. A one-shot call drops the token when the result window ends. The server's wait message
 * sets the interval, and every add or remove fires an event and saves the list.
 */
#include "classic/sharing/wishlistmanager.h"

#include "classic/core/persistencemanager.h"
#include "classic/core/servermessenger.h"
#include "classic/core/threadpump.h"
#include "classic/platform/tick.h"
#include "classic/sharing/searchmanager.h"

#include <iterator>

namespace {
WishListManager *g_theWishListManager = nullptr;
}

// m_clock is declared before m_lastSearchTick, so it is set when this runs; the first search comes
// one full interval after construction.
WishListManager::WishListManager() : m_lastSearchTick(m_clock())
{
    g_theWishListManager = this;
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<WishListManager>(this, &WishListManager::OnTimer), kTimerMs, true);
    if (ServerMessenger *messenger = ServerMessenger::GetInstance())
        messenger->MessageReceived.Connect(this, &WishListManager::OnWishListWait, SM_WISHLIST_WAIT);
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register("wishlist", this);
}

WishListManager::~WishListManager()
{
    if (g_theWishListManager == this)
        g_theWishListManager = nullptr;
}

WishListManager *WishListManager::GetInstance()
{
    return g_theWishListManager;
}

bool WishListManager::AddWish(const std::string &term)
{
    if (term.empty() || !m_wishes.insert(term).second)
        return false;
    WishAdded.Fire(term);
    SavePersistent(this);
    return true;
}

bool WishListManager::RemoveWish(const std::string &term)
{
    if (m_wishes.erase(term) == 0)
        return false;
    WishRemoved.Fire(term);
    SavePersistent(this);
    return true;
}

void WishListManager::OnTimer()
{
    if (m_wishes.empty())
        return;
    const uint32_t now = m_clock();
    // 64-bit product: a server interval above 49 days must not wrap to a
    // short one.
    if (static_cast<uint64_t>(static_cast<uint32_t>(now - m_lastSearchTick)) <
        static_cast<uint64_t>(m_searchInterval) * 1000)
        return;
    // The index is a position in the sorted set, so a list that shrank since the last search
    // restarts at its first term. std::next walks the set, so the cost grows with the list.
    if (m_nextWish < 0 || static_cast<size_t>(m_nextWish) >= m_wishes.size())
        m_nextWish = 0;
    const std::string term = *std::next(m_wishes.begin(), m_nextWish);
    ++m_nextWish;
    SearchManager *search = SearchManager::GetInstance();
    if (search) {
        const uint32_t token = search->WishSearch(term);
        search->SearchResults.Connect(this, &WishListManager::OnSearchResults, token);
        m_pendingSearches[token] = term;
        if (ThreadPump *pump = GetApplicationPump())
            pump->Schedule(new member_call1<WishListManager, uint32_t>(this, &WishListManager::ForgetSearch, token),
                           kResultWindowMs, false);
    }
    // The interval restarts even when no search manager exists, so its absence does not cause a
    // retry every tick.
    m_lastSearchTick = m_clock();
}

void WishListManager::OnWishListWait(MemStream &body)
{
    uint32_t seconds = 0;
    // A wait of 0 would make every tick a search (and divide by zero
    // below): it is taken as no news.
    if (ReadValue(body, seconds) && seconds != 0)
        m_searchInterval = seconds;
    const size_t count = m_wishes.size();
    // A pass through the list may not come faster than once an hour. With 10 wishes and a 60 s
    // wait, 3600/60 = 60 > 10, so the interval becomes 360 s; a 600 s wait (6 per hour) is kept.
    if (count != 0 && 3600 / m_searchInterval > count)
        m_searchInterval = static_cast<uint32_t>(3600 / count);
}

void WishListManager::OnSearchResults(uint32_t token, std::string user, std::list<FileInfo> &files, bool freeSlot,
                                      int speed, int queueLength)
{
    auto found = m_pendingSearches.find(token);
    if (found == m_pendingSearches.end())
        return;
    const std::string term = found->second;
    WishResults.Fire(term, user, files, freeSlot, speed, queueLength);
}

void WishListManager::ForgetSearch(uint32_t token)
{
    m_pendingSearches.erase(token);
    // Its time for results is over: the search ends.
    if (SearchManager *search = SearchManager::GetInstance())
        search->SearchResults.Disconnect(WeakRef(this), token);
}

bool WishListManager::ReadFrom(InputStream &in)
{
    const bool ok = in >> m_wishes;
    // An empty term from stored data is dropped, as AddWish would refuse it; the read's own result
    // is still returned.
    m_wishes.erase(std::string());
    return ok;
}

bool WishListManager::WriteTo(OutputStream &out) const
{
    return out << m_wishes;
}
