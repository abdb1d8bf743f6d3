// UploadQueueIndex: what the upload queue asks of its entries on every
// request, start and status change, kept up to date as the store changes,
// so that none of these questions walks the queue or the users online:
// - the uploads that may start now: for each user who is online and has no
//   active upload, his first queued small file and his first queued other
//   file, in serving order;
// - how many uploads are queued, by everyone and by users not on the user
//   list, and how many are active;
// - the oldest queued upload of a user not on the user list whom the server
//   has said is offline.
//
// It follows the entries' user, status, arrival, place and small-file flag,
// the users' online and offline flags and their membership of the user list
// through the store's relation events, whoever makes the change.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QtGlobal>

#include <set>
#include <unordered_map>
#include <utility>

class Type;
struct ConnectionInfo;

class UploadQueueIndex : public DataHandler {
public:
    // Reads the entries already in the store; the queue's types must exist.
    UploadQueueIndex();
    UploadQueueIndex(const UploadQueueIndex&) = delete;
    UploadQueueIndex& operator=(const UploadQueueIndex&) = delete;
    ~UploadQueueIndex() override;

    // The queued upload that comes first in the serving order among those of
    // users who are online and have no active upload: of the small files
    // (immediate_upload) or of the others. Null when there is none.
    Item FirstStartable(bool small) const;
    int QueuedCount() const { return m_queued; }
    // Queued uploads of users who are not on the user list.
    int QueuedOfStrangers() const { return m_queued - m_queuedOfListed; }
    int ActiveCount() const { return m_active; }
    // Active uploads without the small-file flag.
    int ActiveOrdinaryCount() const { return m_activeOrdinary; }
    // The queued upload that arrived first among those of users who are not
    // on the user list and whom the server has said are offline, other than
    // the given user; null when there is none. A user whose status is not
    // known (not answered yet, or the server connection was lost since) is
    // not among them.
    Item OldestOfOfflineStranger(const Item& except) const;

private:
    // An entry's place in the serving order, the entry breaking ties.
    using Placed = std::pair<qint64, Item>;
    // What the index holds of an entry that is queued or active.
    struct Entry {
        Item user;
        bool queued = false;
        bool active = false;
        bool small = false;
        bool placed = false;
        qint64 place = 0;
        qint64 arrival = 0;
        bool operator==(const Entry& other) const;
    };
    // A user's queued and active uploads, and what the index's orders hold
    // of him now.
    struct UserUploads {
        std::set<Placed> ordinary;  // queued and placed, by place
        std::set<Placed> small;     // the same, with the small-file flag
        std::set<Placed> byArrival; // every queued one, by arrival
        int active = 0;
        Placed ordinaryHead;     // in m_ordinaryHeads when its item is not null
        Placed smallHead;        // in m_smallHeads likewise
        Placed offlineKey;       // in m_offlineStrangers likewise
        int countedAsListed = 0; // queued uploads counted in m_queuedOfListed
    };

    void OnEntryRelation(const ConnectionInfo& info);
    void OnEntryRemoved(const Item& entry);
    void OnUserRelation(const ConnectionInfo& info);
    void OnTypeAdded(Type* const& type);
    // Where the index holds the flag's type, or null for another type.
    Type** HeldFlag(const Type* type);
    void WatchUserFlag(Type* type);

    Entry Read(const Item& entry) const;
    // Brings the entry's part of the index in line with the store.
    void Refresh(const Item& entry);
    void Add(const Item& entry, const Entry& record, int sign);
    // Brings the user's part of the orders and counts in line with his
    // uploads and flags; forgets a user left with none.
    void Settle(const Item& user);
    static void Place(std::set<Placed>& order, Placed& held, const Placed& wanted);

    Type* m_entryType = nullptr;
    Type* m_userType = nullptr;
    Type* m_statusType = nullptr;
    Type* m_arrivalType = nullptr;
    Type* m_placeType = nullptr;
    Type* m_smallType = nullptr;
    Type* m_activeType = nullptr;
    Type* m_onlineType = nullptr;
    Type* m_offlineType = nullptr;
    Type* m_listedType = nullptr;

    std::unordered_map<Item, Entry> m_entries;
    std::unordered_map<Item, UserUploads> m_users;
    std::set<Placed> m_ordinaryHeads;
    std::set<Placed> m_smallHeads;
    // Users not listed whom the server has said are offline, by the arrival
    // of their oldest queued upload.
    std::set<Placed> m_offlineStrangers;
    int m_queued = 0;
    int m_queuedOfListed = 0;
    int m_active = 0;
    int m_activeOrdinary = 0;
};
