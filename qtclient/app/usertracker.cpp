#include "qtclient/app/usertracker.h"

#include "qtclient/peer/peermessenger.h"
#include "qtclient/peer/strangerusers.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// What the tracking puts on a user: the flag, and his row in the
// diagnostics window's list of the users tracked, which goes with it.
const char* const kTracking[] = {"is_tracked", "track_user_node"};
// What a user's uploads leave on his item besides the tracking: the answer
// to the check of his share and the warning sent about it.
const char* const kUploadLeftOvers[] = {"empty_share_check_status", "sent_empty_share_warning_message"};

// Whether nothing but his uploads' traces, the tracking and what the peer
// layer keeps of any stranger holds the user.
bool HeldByNothingElse(const Item& user)
{
    RelatedMap related;
    user.GetAllRelated(related);
    for (const auto& entry : related) {
        const QByteArray& type = entry.first->Name();
        if (StrangerUsers::IsStrangersOwn(type))
            continue;
        const auto named = [&](const char* name) { return type == name; };
        if (std::none_of(std::begin(kTracking), std::end(kTracking), named) &&
            std::none_of(std::begin(kUploadLeftOvers), std::end(kUploadLeftOvers), named))
            return false;
    }
    return true;
}

} // namespace

UserTracker::UserTracker(Server& server, PeerMessenger& peers) : m_server(server), m_peers(peers)
{
    DataStore& store = DataStore::Instance();
    // A user holds at most one alert item; one item may serve many users.
    store.GetType("user").Relate(store.CreateType("user_online_alert", TypeKind::Value, true), 0, 1);
    DataSaver* saver = DataSaver::Instance();
    saver->AddPersistentType("user_online_alert");
    saver->AddPersistentRelation("user", "user_online_alert");
    connect(saver, &DataSaver::dataLoaded, this, &UserTracker::OnDataLoaded);
    connect(&server, &Server::Connected, this, &UserTracker::OnConnected);

    // The user is looked at after the removal that took his upload, which
    // may take more of his (or him) with it.
    m_release.setSingleShot(true);
    m_release.setInterval(0);
    connect(&m_release, &QTimer::timeout, this, &UserTracker::ReleaseUsersWithoutUploads);
    if (store.FindType("upload_entry")) {
        EventPath* gone = EventPath::FromType(store, "user");
        EventPath::Step(gone, "upload_entry", MaskUnrelatedOnly);
        store.Subscribe(gone, new EventHandler<UserTracker, Item>(this, &UserTracker::OnUploadGone));
    }
}

void UserTracker::OnDataLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    DataStore& store = DataStore::Instance();
    const ItemSet users = store.GetType("user").AllItems();
    // The server connection asks once per user, whatever the reasons.
    for (const char* reason : {"in_user_list", "user_online_alert", "private_message"})
        for (const Item& user : ItemSet::HavingRelated(users, reason)) {
            // Earlier versions stored messages cut short before their sender
            // under the user "", whom the server cannot watch.
            if (!user.toQString().isEmpty())
                m_server.TrackUser(user.toQString());
        }

    EventPath* joined = EventPath::FromType(store, "user");
    EventPath::Step(joined, "in_user_list", MaskRelatedOnly);
    store.Subscribe(joined, new EventHandler<UserTracker, Item>(this, &UserTracker::OnMemberAdded));
    EventPath* conversation = EventPath::FromType(store, "user");
    EventPath::Step(conversation, "private_message", MaskRelatedOnly);
    store.Subscribe(conversation, new EventHandler<UserTracker, Item>(this, &UserTracker::OnConversationStored));
}

void UserTracker::OnMemberAdded(const Item& user)
{
    const QString name = user.toQString();
    m_server.TrackUser(name);
    m_server.SendGetUserStats(name);
}

void UserTracker::OnConversationStored(const Item& user)
{
    m_server.TrackUser(user.toQString());
}

void UserTracker::OnConnected()
{
    Type* users = DataStore::Instance().FindType("user");
    if (!users)
        return;
    for (const Item& user : ItemSet::HavingRelated(users->AllItems(), "in_user_list"))
        m_server.SendGetUserStats(user.toQString());
}

void UserTracker::OnUploadGone(const Item& user)
{
    m_uploadsGone.insert(user.toQString());
    if (!m_release.isActive())
        m_release.start();
}

void UserTracker::ReleaseUsersWithoutUploads()
{
    DataStore& store = DataStore::Instance();
    const QSet<QString> names = std::exchange(m_uploadsGone, {});
    for (const QString& name : names) {
        const Item user = store.GetType("user").FindItem(name);
        if (!user || user.Has("upload_entry") || !HeldByNothingElse(user))
            continue;
        m_server.UntrackUser(name);
        for (const char* leftOver : kUploadLeftOvers) {
            if (store.FindType(leftOver))
                user.ClearRelated(leftOver);
        }
        m_peers.ReleaseUser(name);
    }
}
