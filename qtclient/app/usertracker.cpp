#include "qtclient/app/usertracker.h"

#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"

UserTracker::UserTracker(Server& server) : m_server(server)
{
    DataStore& store = DataStore::Instance();
    // A user holds at most one alert item; one item may serve many users.
    store.GetType("user").Relate(store.CreateType("user_online_alert", TypeKind::Value, true), 0, 1);
    DataSaver* saver = DataSaver::Instance();
    saver->AddPersistentType("user_online_alert");
    saver->AddPersistentRelation("user", "user_online_alert");
    connect(saver, &DataSaver::dataLoaded, this, &UserTracker::OnDataLoaded);
    connect(&server, &Server::Connected, this, &UserTracker::OnConnected);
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
