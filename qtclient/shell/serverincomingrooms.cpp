// Incoming room messages: the room list, joining and leaving, the users
// present, the members and operators of private rooms, the own user's
// standing, tickers and room chat. Rooms live in the store, where the room
// windows follow them; only room chat and the private-room-add setting also
// leave as signals.
#include "qtclient/shell/serverincomingrooms.h"

#include "qtclient/shell/server.h"
#include "qtclient/shell/serverincoming.h"

#include "qtclient/shell/servermessagereader.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"

using namespace serverstore;

ServerIncomingRooms::ServerIncomingRooms(Server& server) : m_server(server) {}

void ServerIncomingRooms::HandleSayChatroom(MemStream& body)
{
    ServerMessageReader in(body);
    const QString room = in.str();
    const QString user = in.str();
    const QString text = in.str();
    // The speaker's item is not created for a chat line.
    const Item userItem = Find("user", user);
    if (userItem && userItem.Has("is_ignored"))
        return;
    emit m_server.RoomChat(room, user, text);
}

void ServerIncomingRooms::HandleJoinRoom(MemStream& body)
{
    ServerMessageReader in(body);
    const QString room = in.str();
    const std::list<QString> users = in.strList();
    in.u32List(); // a status per user, not used
    const std::list<UserStats> stats = in.statsList();
    in.u32List(); // not used
    const std::list<QString> countries = in.strList();
    // A private room carries its owner and operators after the users; the
    // body of a public room ends before them. The room counts as private
    // when the owner's name could be read (an empty name too).
    const QString owner = in.str();
    const bool isPrivate = in.ok();
    const std::set<QString> operators = isPrivate ? in.strSet() : std::set<QString>();

    DataStore& store = DataStore::Instance();
    const Item roomItem = Named("room", room);
    if (isPrivate) {
        roomItem.Ensure("room_owner").Relate(Named("user", owner));
        const Item operatorRecord = roomItem.Ensure("room_operators");
        operatorRecord.ClearRelated("user");
        for (const QString& op : operators)
            operatorRecord.Relate(Named("user", op));
    }
    SetFlag(roomItem, "in_room");
    roomItem.ClearRelated("user");
    Type& userType = store["user"];
    for (const QString& user : users)
        roomItem.Relate(userType[user]);

    // Statistics and country codes pair with the users by position; a user
    // beyond the end of either list keeps what it had.
    auto stat = stats.begin();
    auto country = countries.begin();
    for (const QString& user : users) {
        if (stat == stats.end() && country == countries.end())
            break;
        const Item userItem = userType[user];
        if (stat != stats.end())
            ServerIncoming::StoreUserStats(userItem, *stat++);
        if (country != countries.end())
            SetValue(userItem, "country_code", *country++);
    }
}

void ServerIncomingRooms::HandleLeaveRoom(MemStream& body)
{
    ServerMessageReader in(body);
    const QString room = in.str();
    const Item roomItem = Find("room", room);
    if (!roomItem || !roomItem.Has("in_room"))
        return;
    ClearFlag(roomItem, "in_room");
    roomItem.ClearRelated("user");
}

void ServerIncomingRooms::HandleUserJoinedRoom(MemStream& body)
{
    ServerMessageReader in(body);
    const QString room = in.str();
    const QString user = in.str();
    in.u32(); // status, not used
    const UserStats stats = in.stats();
    in.u32(); // not used
    const QString country = in.str();
    const Item userItem = Named("user", user);
    Named("room", room).Relate(userItem);
    ServerIncoming::StoreUserStats(userItem, stats);
    SetValue(userItem, "country_code", country);
}

void ServerIncomingRooms::HandleUserLeftRoom(MemStream& body)
{
    ServerMessageReader in(body);
    const QString room = in.str();
    const QString user = in.str();
    const Item roomItem = Find("room", room);
    const Item userItem = Find("user", user);
    if (roomItem && userItem && roomItem.IsRelatedTo(userItem))
        roomItem.Unrelate(userItem);
}

void ServerIncomingRooms::HandleRoomList(MemStream& body)
{
    ServerMessageReader in(body);
    const std::list<QString> publicRooms = in.strList();
    const std::list<quint32> publicCounts = in.u32List();
    const std::list<QString> ownedRooms = in.strList();
    const std::list<quint32> ownedCounts = in.u32List();
    const std::list<QString> memberRooms = in.strList();
    const std::list<quint32> memberCounts = in.u32List();
    const std::set<QString> operatorRooms = in.strSet();

    // Only a list the user asked for (or the first after a log-in) brings
    // rooms the client has not seen yet.
    const bool accepting = GlobalSettingIs("accept_room_list", "yes");
    SetGlobalSetting("accept_room_list", "no");

    Type& roomType = DataStore::Instance()["room"];
    // Names and counts pair by position, up to the shorter list.
    auto count = publicCounts.begin();
    for (auto name = publicRooms.begin(); name != publicRooms.end() && count != publicCounts.end(); ++name, ++count) {
        if (!accepting && !roomType.FindItem(*name))
            continue;
        SetValue(roomType[*name], "user_count", ItemKey(*count));
    }

    ItemSet owned;
    count = ownedCounts.begin();
    for (auto name = ownedRooms.begin(); name != ownedRooms.end() && count != ownedCounts.end(); ++name, ++count) {
        const Item room = roomType[*name];
        SetValue(room, "user_count", ItemKey(*count));
        SetFlag(room, "is_owner");
        SetFlag(room, "is_private");
        SetFlag(room, "is_member");
        owned.Insert(room);
    }
    ItemSet::ClearRelated(ItemSet::Difference(ItemSet::HavingRelated(roomType.AllItems(), "is_owner"), owned),
                          "is_owner");

    ItemSet member;
    count = memberCounts.begin();
    for (auto name = memberRooms.begin(); name != memberRooms.end() && count != memberCounts.end(); ++name, ++count) {
        const Item room = roomType[*name];
        SetValue(room, "user_count", ItemKey(*count));
        if (operatorRooms.count(*name))
            SetFlag(room, "is_operator");
        SetFlag(room, "is_private");
        SetFlag(room, "is_member");
        member.Insert(room);
    }
    // An owned room counts as a member room even though the list of member
    // rooms leaves it out.
    member.Add(owned);
    ItemSet::ClearRelated(ItemSet::Difference(ItemSet::HavingRelated(roomType.AllItems(), "is_member"), member),
                          "is_member");
}

void ServerIncomingRooms::HandleRoomTicker(MemStream& body)
{
    ServerMessageReader in(body);
    const QString room = in.str();
    const StringPairList tickers = in.strPairList();

    DataStore& store = DataStore::Instance();
    const Item roomItem = Named("room", room);
    // The old entries are removed, not only unrelated from the room: each
    // stays related to its author otherwise, and every rejoin would leave
    // another set of them behind for the rest of the run.
    ItemSet::RemoveItems(roomItem.Related("room_ticker"));
    ItemSet::RemoveItems(roomItem.Related("ticker_order_counter"));
    Type& tickerType = store["room_ticker"];
    for (const auto& entry : tickers) {
        const Item ticker = tickerType.NewItem();
        ticker.Relate(Named("user", entry.first));
        SetValue(ticker, "room_ticker_text", entry.second);
        SetValue(ticker, "room_ticker_order", ItemKey(static_cast<long long>(m_server.TakeTickerOrder())));
        roomItem.Relate(ticker);
    }
}

void ServerIncomingRooms::HandleRoomTickerUserAdded(MemStream& body)
{
    ServerMessageReader in(body);
    const QString room = in.str();
    const QString user = in.str();
    const QString text = in.str();

    const Item roomItem = Named("room", room);
    const Item userItem = Named("user", user);
    // One entry per user and room: the new one replaces the old.
    const ItemSet previous = ItemSet::Intersection(roomItem.Related("room_ticker"), userItem.Related("room_ticker"));
    if (!previous.IsEmpty())
        previous.First().Remove();
    const Item ticker = DataStore::Instance()["room_ticker"].NewItem();
    roomItem.Relate(ticker);
    ticker.Relate(userItem);
    SetValue(ticker, "room_ticker_text", text);
    SetValue(ticker, "room_ticker_order", ItemKey(static_cast<long long>(m_server.TakeTickerOrder())));
}

void ServerIncomingRooms::HandleRoomUserList(MemStream& body, const char* recordType)
{
    ServerMessageReader in(body);
    const QString room = in.str();
    const std::set<QString> users = in.strSet();
    const Item record = Named("room", room).Ensure(recordType);
    record.ClearRelated("user");
    for (const QString& user : users)
        record.Relate(Named("user", user));
}

void ServerIncomingRooms::HandleRoomUserChange(MemStream& body, const char* recordType, bool add)
{
    ServerMessageReader in(body);
    const QString room = in.str();
    const QString user = in.str();
    if (add) {
        Named("room", room).Ensure(recordType).Relate(Named("user", user));
        return;
    }
    // Removing someone from a record nobody knows creates nothing.
    const Item record = Find("room", room).Get(recordType);
    const Item userItem = Find("user", user);
    if (record && userItem && record.IsRelatedTo(userItem))
        record.Unrelate(userItem);
}

void ServerIncomingRooms::HandleOwnRoomStanding(quint32 code, MemStream& body)
{
    ServerMessageReader in(body);
    const QString room = in.str();
    switch (code) {
    case SM_ADD_ROOM_MEMBERSHIP: {
        const Item roomItem = Named("room", room);
        SetFlag(roomItem, "is_private");
        SetFlag(roomItem, "is_member");
        m_server.SendJoinRoom(room, false);
        break;
    }
    case SM_REMOVE_ROOM_MEMBERSHIP: {
        const Item roomItem = Find("room", room);
        ClearFlag(roomItem, "is_member");
        ClearFlag(roomItem, "is_operator");
        ClearFlag(roomItem, "is_owner");
        break;
    }
    case SM_ADD_ROOM_OPERATORSHIP: SetFlag(Named("room", room), "is_operator"); break;
    case SM_REMOVE_ROOM_OPERATORSHIP: ClearFlag(Find("room", room), "is_operator"); break;
    case SE_STOP_ROOM_AUTOJOIN: ClearFlag(Find("room", room), "room_autojoin"); break;
    default: break;
    }
}

void ServerIncomingRooms::HandleEnablePrivateRoomAdd(MemStream& body)
{
    ServerMessageReader in(body);
    const quint8 enabled = in.u8();
    SetGlobalSetting("accept_private_room_add", enabled ? "yes" : "no");
    emit m_server.PrivateRoomAddEnabled(enabled != 0);
}
