/*
 * Runs the wish-list searches on a repeating timer whose period comes from the server's wish-list
 * wait message. Each tick picks one enabled wish by a rotating index kept in the volatile setting
 * wish_list_search_index, sends it as a file search, and moves the index on, wrapping to 0 after
 * the last wish. The timer is started only by the wait handler, so no search is sent before the
 * server has given a period. The instance built last is reachable through Instance().
 */
#include "qtclient/app/wishlistsearcher.h"

#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/log.h"
#include "qtclient/store/type.h"

namespace {

// Set by each constructor and cleared only by the instance it points to, so a later searcher
// replaces an earlier one.
WishListSearcher* g_searcher = nullptr;
const char* const kArea = "Wish List";

} // namespace

WishListSearcher::WishListSearcher(Server* server, QObject* parent) : QObject(parent), m_server(server)
{
    g_searcher = this;
    if (m_server)
        connect(m_server, &Server::WishListWait, this, &WishListSearcher::OnWishListWait);
    // Each new searcher starts the rotation from the first wish.
    SetVolatileSetting("wish_list_search_index", "0");
    connect(&m_timer, &QTimer::timeout, this, &WishListSearcher::OnSearchTimerTimeout);
}

WishListSearcher::~WishListSearcher()
{
    if (g_searcher == this)
        g_searcher = nullptr;
}

WishListSearcher* WishListSearcher::Instance()
{
    return g_searcher;
}

int WishListSearcher::IntervalMs(uint waitSeconds)
{
    // The 64-bit product cannot overflow for any uint period. Worked: 0 s becomes 10 s, which is
    // 10000 ms; 600 s gives 600000 ms; anything above the int range is cut to kMaxWaitMs.
    const qint64 ms = qMax<qint64>(waitSeconds, kMinWaitSeconds) * 1000;
    return int(qMin(ms, kMaxWaitMs));
}

void WishListSearcher::OnWishListWait(uint i_waitPeriod)
{
    SetVolatileSetting("wish_list_wait", ItemKey(i_waitPeriod));
    // Stopped and restarted so the new period counts from now, not from when the running interval
    // ends.
    m_timer.stop();
    const int interval = IntervalMs(i_waitPeriod);
    Log(kArea, 1, QStringLiteral("Wish list wait period set to %1 milliseconds").arg(uint(interval)));
    m_timer.setInterval(interval);
    m_timer.setSingleShot(false);
    m_timer.start();
}

void WishListSearcher::OnSearchTimerTimeout()
{
    DataStore& store = DataStore::Instance();
    Type* wishes = store.FindType("wish_list_item");
    // Logged out, a tick would only leave a request that nothing answers.
    if (!wishes || !m_server || !m_server->IsLoggedIn())
        return;
    const int index = VolatileSetting("wish_list_search_index").toInt();
    // A wish of blanks or one-letter words only would search for nothing.
    ItemList enabled;
    // The same sorted order on every tick, so the index walks the wishes in turn as long as the
    // list is unchanged.
    for (const Item& wish :
         ItemSet::SortedByName(ItemSet::HavingRelated(wishes->AllItems(), "wish_list_item_enabled"), true, true))
        if (!Server::NormalizeSearchText(wish.toQString()).isEmpty())
            enabled.push_back(wish);
    const int count = int(enabled.size());
    if (count == 0)
        return;
    // The stored index may be stale after wishes were disabled or removed; the modulo keeps it in
    // range. With index 5 and 3 wishes, position 2 is used; an index of 0 or below uses position
    // 0.
    const int position = index > 0 ? index % count : 0;
    const QString name = enabled[size_t(position)].toQString();
    QString text = name;
    m_server->StartFileSearch(text, name);
    Log(kArea, 1, QStringLiteral("Sent wish list search: %1").arg(name));
    // Moves on from the stored index, not from the position used. With 3 wishes: index 1 becomes
    // 2, and index 2 (or a stale 5) becomes 0.
    SetVolatileSetting("wish_list_search_index", ItemKey(uint(index) + 1 < uint(count) ? index + 1 : 0));
}
