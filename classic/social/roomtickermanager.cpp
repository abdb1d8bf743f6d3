/*
 * Tracks each room's tickers as the server reports them and sends the user's own ticker on joining
 * a room or when it is set. A full list from the server replaces a room's entries, a single
 * addition appends, and a removal drops the first match. Events leave out ignored users' tickers.
 * Changes to the ignore list become removal or addition events built from the stored lists. The
 * default ticker, the per-room own tickers and the hide flag are saved and reloaded in one fixed
 * order.
 */
#include "classic/social/roomtickermanager.h"

#include "classic/social/chatroommanager.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/serverlink.h"

#include "classic/core/persistencemanager.h"
#include "classic/core/servermessenger.h"

namespace {

RoomTickerManager *g_theRoomTickerManager = nullptr;

// A failed read yields an empty string, so the next field is still attempted.
std::string ReadField(InputStream &in)
{
    std::string text;
    if (!(in >> text))
        text.clear();
    return text;
}

// A saved text the reader would refuse is cut to what it accepts.
std::string Storable(const std::string &text)
{
    return text.size() > social::kMaxWireLength ? text.substr(0, social::kMaxWireLength) : text;
}

// The body is the room, then the text; an empty text is sent as it is.
void SendTicker(const std::string &room, const std::string &text)
{
    MemStream body;
    body << room;
    body << text;
    social::SendToServer(RoomTickerManager::SM_SET_TICKER, body);
}

} // namespace

RoomTickerManager::RoomTickerManager()
{
    g_theRoomTickerManager = this;
    if (ServerMessenger *messenger = ServerMessenger::GetInstance()) {
        messenger->MessageReceived.Connect(this, &RoomTickerManager::OnRoomTickers, SM_GET_ROOM_TICKER);
        messenger->MessageReceived.Connect(this, &RoomTickerManager::OnTickerAdded, SM_ROOM_TICKER_USER_ADDED);
        messenger->MessageReceived.Connect(this, &RoomTickerManager::OnTickerRemoved, SM_ROOM_TICKER_USER_REMOVED);
    }
    if (ChatroomManager *rooms = ChatroomManager::GetInstance())
        rooms->RoomJoined.Connect(this, &RoomTickerManager::OnRoomJoined);
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register(kPersistenceKey, this);
    if (IgnoreManager *ignores = IgnoreManager::GetInstance()) {
        ignores->UserIgnored.Connect(this, &RoomTickerManager::OnUserIgnored);
        ignores->UserUnignored.Connect(this, &RoomTickerManager::OnUserUnignored);
    }
}

RoomTickerManager::~RoomTickerManager()
{
    if (g_theRoomTickerManager == this)
        g_theRoomTickerManager = nullptr;
}

RoomTickerManager *RoomTickerManager::GetInstance()
{
    return g_theRoomTickerManager;
}

// The checks run in order: length, then brackets, then emptiness. Example: a 1030-byte text
// containing '[' gives TickerTooLong, "[x]" gives TickerHasBracket and "" gives TickerEmpty.
RoomTickerManager::TickerCheck RoomTickerManager::CheckTickerText(const std::string &text)
{
    if (text.size() > kMaxTickerLength)
        return TickerTooLong;
    // Texts are UTF-8 or a single-byte code page: a bracket byte is never
    // part of another character, so a byte search finds only brackets.
    if (text.find_first_of("[]") != std::string::npos)
        return TickerHasBracket;
    return text.empty() ? TickerEmpty : TickerAccepted;
}

const char *RoomTickerManager::TickerCheckText(TickerCheck check)
{
    switch (check) {
    case TickerTooLong: return "Ticker cannot be longer than 1024 characters.";
    case TickerHasBracket: return "Ticker may not contain the characters '[' or ']'.";
    case TickerEmpty: return "Would you like to reset your ticker?";
    case TickerAccepted: break;
    }
    return "";
}

void RoomTickerManager::SetDefaultTicker(const std::string &text)
{
    m_defaultTicker = Storable(text);
    SavePersistent(this);
}

void RoomTickerManager::SetTicker(const std::string &room, const std::string &text, bool remember)
{
    // With remember, an empty text erases the room's entry, and a non-empty one is stored when the
    // map is below the limit or already has the room; without remember, nothing is stored. The
    // state is saved in either case.
    if (remember) {
        if (text.empty())
            m_ownTickers.erase(room);
        else if (m_ownTickers.size() < social::kMaxWireLength || m_ownTickers.count(room))
            m_ownTickers[Storable(room)] = Storable(text);
    }
    SavePersistent(this);
    ChatroomManager *rooms = ChatroomManager::GetInstance();
    // Sent only while in the room, an empty text included; otherwise a stored entry waits for the
    // next join.
    if (rooms && rooms->IsInRoom(room))
        SendTicker(room, text);
}

void RoomTickerManager::GetTickers(const std::string &room, TickerList &out)
{
    out.clear();
    // operator[] adds an empty list for a room not seen before.
    for (const Ticker &ticker : m_roomTickers[room]) {
        if (!IsUserIgnored(ticker.first))
            out.push_back(ticker);
    }
}

void RoomTickerManager::SetHideTicker(bool hide)
{
    m_hideTicker = hide;
    SavePersistent(this);
}

void RoomTickerManager::OnRoomTickers(MemStream &body)
{
    const std::string room = ReadField(body);
    // Replaces the room's list. A count that cannot be read or is above the limit leaves it empty,
    // and the first pair that fails to read ends it, keeping the pairs before it.
    TickerList &list = m_roomTickers[room];
    list.clear();
    uint32_t count = 0;
    if (ReadValue(body, count) && count <= social::kMaxWireLength) {
        for (uint32_t i = 0; i < count; ++i) {
            std::string user, text;
            if (!(body >> user) || !(body >> text))
                break;
            list.emplace_back(user, text);
        }
    }
    // The event gets the filtered copy, while the stored list keeps ignored users' tickers so that
    // unignoring can show them again.
    TickerList shown;
    GetTickers(room, shown);
    TickersSet.Fire(room, shown);
}

void RoomTickerManager::OnTickerAdded(MemStream &body)
{
    const std::string room = ReadField(body);
    const std::string user = ReadField(body);
    const std::string text = ReadField(body);
    // Stored even for an ignored user; only the event is withheld.
    m_roomTickers[room].emplace_back(user, text);
    if (!IsUserIgnored(user))
        TickerAdded.Fire(room, user, text);
}

void RoomTickerManager::OnTickerRemoved(MemStream &body)
{
    const std::string room = ReadField(body);
    const std::string user = ReadField(body);
    TickerList &list = m_roomTickers[room];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first == user) {
            list.erase(it);
            break;
        }
    }
    // Fires whether or not the user was found, and also for ignored users.
    TickerRemoved.Fire(room, user);
}

void RoomTickerManager::OnRoomJoined(std::string room, const std::set<std::string> &)
{
    auto own = m_ownTickers.find(room);
    // A room's own ticker wins over the default; an empty choice sends nothing.
    const std::string &ticker = own != m_ownTickers.end() ? own->second : m_defaultTicker;
    if (!ticker.empty())
        SendTicker(room, ticker);
}

// Fires TickerRemoved only for the first room whose list holds the user, then returns.
void RoomTickerManager::OnUserIgnored(std::string user)
{
    for (const auto &room : m_roomTickers) {
        for (const Ticker &ticker : room.second) {
            if (ticker.first == user) {
                const std::string name = room.first;
                TickerRemoved.Fire(name, user);
                return;
            }
        }
    }
}

void RoomTickerManager::OnUserUnignored(std::string user)
{
    for (const auto &room : m_roomTickers) {
        for (const Ticker &ticker : room.second) {
            if (ticker.first == user) {
                const std::string name = room.first;
                const std::string text = ticker.second;
                TickerAdded.Fire(name, user, text);
                return;
            }
        }
    }
}

bool RoomTickerManager::ReadFrom(InputStream &in)
{
    if (!(in >> m_defaultTicker))
        return false;
    // The map is cleared before the entries are read, so a failure partway leaves the entries read
    // so far; a count above the limit fails the whole read.
    m_ownTickers.clear();
    uint32_t count = 0;
    if (!ReadValue(in, count) || count > social::kMaxWireLength)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string room, text;
        if (!(in >> room) || !(in >> text))
            return false;
        m_ownTickers[room] = text;
    }
    uint8_t hide = 0;
    if (!ReadValue(in, hide))
        return false;
    m_hideTicker = hide != 0;
    return true;
}

// Same order as ReadFrom: default ticker, entry count, room and text pairs, then the hide flag as
// one byte.
bool RoomTickerManager::WriteTo(OutputStream &out) const
{
    if (!(out << m_defaultTicker) || !WriteValue(out, static_cast<uint32_t>(m_ownTickers.size())))
        return false;
    for (const auto &entry : m_ownTickers) {
        if (!(out << entry.first) || !(out << entry.second))
            return false;
    }
    return WriteValue(out, static_cast<uint8_t>(m_hideTicker ? 1 : 0));
}
