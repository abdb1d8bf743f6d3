// The upload queue's orders and counts, moved along by the store's relation
// events: each event costs a few lookups and set operations, whatever the
// length of the queue or the number of users online.
#include "qtclient/transfers/uploadqueueindex.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/type.h"

namespace {

DataStore& IndexStore()
{
    return DataStore::Instance();
}

// A null type counts as the flag being absent, so a user flag whose type the store does not have
// yet reads as false instead of dereferencing null.
bool HasFlag(const Item& item, const Type* type)
{
    return type && item.HasRelatedOfType(*type);
}

// The flags of users the index follows.
const char* const kUserFlags[] = {"is_online", "is_offline", "in_user_list"};

} // namespace

// Compares every field, so Refresh skips only records that are wholly unchanged; a change in any
// one, arrival included, takes the old record out and puts the new one in.
bool UploadQueueIndex::Entry::operator==(const Entry& other) const
{
    return user == other.user && queued == other.queued && active == other.active && small == other.small &&
           placed == other.placed && place == other.place && arrival == other.arrival;
}

UploadQueueIndex::UploadQueueIndex()
{
    DataStore& store = IndexStore();
    m_entryType = &store.GetType("upload_entry");
    m_userType = &store.GetType("user");
    m_statusType = &store.GetType("upload_entry_status");
    m_arrivalType = &store.GetType("upload_order");
    m_placeType = &store.GetType("effective_upload_order");
    m_smallType = &store.GetType("immediate_upload");
    m_activeType = &store.GetType("is_active");

    // The handlers go in before the entries already in the store are read, so a change made after
    // the read below is not missed.
    m_entryType->relatedHandlers.Insert(
        new EventHandler<UploadQueueIndex, ConnectionInfo>(this, &UploadQueueIndex::OnEntryRelation));
    m_entryType->unrelatedHandlers.Insert(
        new EventHandler<UploadQueueIndex, ConnectionInfo>(this, &UploadQueueIndex::OnEntryRelation));
    m_entryType->itemRemovedHandlers.Insert(
        new EventHandler<UploadQueueIndex, Item>(this, &UploadQueueIndex::OnEntryRemoved));
    // The online and offline flags belong to the server connection and the
    // user list to the user windows' model: they may come after the queue.
    store.typeAddedHandlers.Insert(new EventHandler<UploadQueueIndex, Type*>(this, &UploadQueueIndex::OnTypeAdded));
    // A flag type that does not exist yet comes back null here and is skipped; OnTypeAdded watches
    // it once it is added.
    for (const char* flag : kUserFlags)
        WatchUserFlag(store.FindType(flag));

    // Entries made before the index existed are counted once here.
    for (const Item& entry : m_entryType->AllItems())
        Refresh(entry);
}

UploadQueueIndex::~UploadQueueIndex() = default;

void UploadQueueIndex::OnTypeAdded(Type* const& type)
{
    if (!type || !HeldFlag(type))
        return;
    WatchUserFlag(type);
    // Once: the users already queued now have (or lack) the flag.
    std::vector<Item> users;
    // The users are copied out first because Settle can erase a user from m_users, which would
    // break a loop over the map itself.
    users.reserve(m_users.size());
    for (const auto& user : m_users)
        users.push_back(user.first);
    for (const Item& user : users)
        Settle(user);
}

// Returns the member's address so WatchUserFlag can both test whether the type is held and store
// it.
Type** UploadQueueIndex::HeldFlag(const Type* type)
{
    if (type->Name() == "is_online")
        return &m_onlineType;
    if (type->Name() == "is_offline")
        return &m_offlineType;
    if (type->Name() == "in_user_list")
        return &m_listedType;
    return nullptr;
}

void UploadQueueIndex::WatchUserFlag(Type* type)
{
    Type** held = type ? HeldFlag(type) : nullptr;
    // A type already held has its handlers, so being found at construction and announced later
    // does not register them twice.
    if (!held || *held)
        return;
    *held = type;
    type->relatedHandlers.Insert(
        new EventHandler<UploadQueueIndex, ConnectionInfo>(this, &UploadQueueIndex::OnUserRelation));
    type->unrelatedHandlers.Insert(
        new EventHandler<UploadQueueIndex, ConnectionInfo>(this, &UploadQueueIndex::OnUserRelation));
}

// --- events -------------------------------------------------------------------

void UploadQueueIndex::OnEntryRelation(const ConnectionInfo& info)
{
    // Only relations to the types Read looks at can change the record; any others are ignored.
    const Type* partner = &info.second.GetType();
    if (partner == m_userType || partner == m_statusType || partner == m_arrivalType || partner == m_placeType ||
        partner == m_smallType)
        Refresh(info.first);
}

void UploadQueueIndex::OnEntryRemoved(const Item& entry)
{
    Refresh(entry);
}

void UploadQueueIndex::OnUserRelation(const ConnectionInfo& info)
{
    // A user the index does not hold has no queued or active upload, so a flag change on him
    // cannot move any order or count.
    if (&info.second.GetType() == m_userType && m_users.count(info.second) != 0)
        Settle(info.second);
}

// --- entries ------------------------------------------------------------------

UploadQueueIndex::Entry UploadQueueIndex::Read(const Item& entry) const
{
    Entry record;
    // An entry that is dead or neither queued nor active gives an empty record, which Refresh then
    // drops from the index.
    if (!entry.IsAlive())
        return record;
    const Item status = entry.Get(*m_statusType);
    record.queued = status && status.toByteArray() == "queued";
    record.active = HasFlag(status, m_activeType);
    if (!record.queued && !record.active)
        return record;
    record.user = entry.Get(*m_userType);
    record.small = entry.HasRelatedOfType(*m_smallType);
    const Item place = entry.Get(*m_placeType);
    // Without an effective place the entry still counts by arrival but is in neither the small nor
    // the ordinary order.
    record.placed = !place.IsNull();
    record.place = place.toLongLong();
    record.arrival = entry.Get(*m_arrivalType).toLongLong();
    return record;
}

void UploadQueueIndex::Refresh(const Item& entry)
{
    // The old record is taken out with sign -1 and the new one put in with +1. For example, an
    // entry going from queued to active leaves byArrival and its order, m_queued falls by one, and
    // m_active and the user's active count rise by one.
    const Entry now = Read(entry);
    const auto held = m_entries.find(entry);
    if (held != m_entries.end()) {
        if (held->second == now)
            return;
        const Entry before = held->second;
        m_entries.erase(held);
        Add(entry, before, -1);
    }
    if (now.queued || now.active) {
        m_entries.emplace(entry, now);
        Add(entry, now, +1);
    }
}

// Add undoes itself with the opposite sign; erasing a place that was never inserted, because it
// was unplaced, does nothing.
void UploadQueueIndex::Add(const Item& entry, const Entry& record, int sign)
{
    if (record.active) {
        m_active += sign;
        if (!record.small)
            m_activeOrdinary += sign;
    }
    if (record.queued)
        m_queued += sign;
    // An entry without a user counts only in the totals.
    if (!record.user)
        return;
    // operator[] creates the user's record when it is missing; Settle erases it again if nothing
    // remains.
    UserUploads& uploads = m_users[record.user];
    if (record.active)
        uploads.active += sign;
    if (record.queued) {
        const Placed byArrival(record.arrival, entry);
        const Placed byPlace(record.place, entry);
        std::set<Placed>& order = record.small ? uploads.small : uploads.ordinary;
        if (sign > 0) {
            uploads.byArrival.insert(byArrival);
            if (record.placed)
                order.insert(byPlace);
        } else {
            uploads.byArrival.erase(byArrival);
            order.erase(byPlace);
        }
    }
    Settle(record.user);
}

// --- users --------------------------------------------------------------------

void UploadQueueIndex::Place(std::set<Placed>& order, Placed& held, const Placed& wanted)
{
    // A null item in a Placed means "not in the order", so the old key leaves and the new one
    // enters only when their items are set.
    if (held == wanted)
        return;
    if (held.second)
        order.erase(held);
    held = wanted;
    if (held.second)
        order.insert(held);
}

void UploadQueueIndex::Settle(const Item& user)
{
    const auto found = m_users.find(user);
    if (found == m_users.end())
        return;
    UserUploads& uploads = found->second;
    const bool online = HasFlag(user, m_onlineType);
    const bool offline = !online && HasFlag(user, m_offlineType);
    const bool listed = HasFlag(user, m_listedType);
    // An online user with an active upload has no heads, so FirstStartable skips him until that
    // upload ends.
    const bool idle = online && uploads.active == 0;

    Place(m_ordinaryHeads, uploads.ordinaryHead,
          idle && !uploads.ordinary.empty() ? *uploads.ordinary.begin() : Placed());
    Place(m_smallHeads, uploads.smallHead, idle && !uploads.small.empty() ? *uploads.small.begin() : Placed());
    // Only the server's word makes a user offline: one not answered for yet
    // may be online (a new downloader whose first requests are still
    // coming), and so may everyone while the server connection is down.
    const bool offlineStranger = !listed && offline && !uploads.byArrival.empty();
    Place(m_offlineStrangers, uploads.offlineKey,
          offlineStranger ? Placed(uploads.byArrival.begin()->first, user) : Placed());

    // Only the difference is applied. For example, a listed user with 3 queued uploads who was
    // counted with 2 adds 1; a user who drops off the list subtracts all that he was counted with.
    const int listedCount = listed ? int(uploads.byArrival.size()) : 0;
    m_queuedOfListed += listedCount - uploads.countedAsListed;
    uploads.countedAsListed = listedCount;

    if (uploads.byArrival.empty() && uploads.active == 0)
        m_users.erase(found);
}

// --- questions ----------------------------------------------------------------

Item UploadQueueIndex::FirstStartable(bool small) const
{
    // The sets order by place and then by entry, so begin is the lowest place.
    const std::set<Placed>& heads = small ? m_smallHeads : m_ordinaryHeads;
    return heads.empty() ? Item() : heads.begin()->second;
}

Item UploadQueueIndex::OldestOfOfflineStranger(const Item& except) const
{
    // The user excepted holds at most one place: the second one is another's.
    auto oldest = m_offlineStrangers.begin();
    // Each user holds at most one key in m_offlineStrangers, so skipping one step past the
    // excepted user is enough.
    if (oldest != m_offlineStrangers.end() && oldest->second == except)
        ++oldest;
    if (oldest == m_offlineStrangers.end())
        return Item();
    const auto user = m_users.find(oldest->second);
    // Gives that user's earliest arrival, which is the one his key was ordered by.
    return user == m_users.end() || user->second.byArrival.empty() ? Item() : user->second.byArrival.begin()->second;
}
