#pragma once

// Room tickers: one short line per user and room, owned by the server. The
// manager keeps what the server sent per room, hides ignored users' tickers
// from the windows, sends the own ticker when a room is joined or the user
// sets it, and saves the own tickers and the hide option as "ticker".
// Window thread only.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>

class RoomTickerManager : public Weakable, public Persistent {
public:
    static constexpr uint32_t SM_GET_ROOM_TICKER = 113;
    static constexpr uint32_t SM_ROOM_TICKER_USER_ADDED = 114;
    static constexpr uint32_t SM_ROOM_TICKER_USER_REMOVED = 115;
    static constexpr uint32_t SM_SET_TICKER = 116;
    static constexpr const char *kPersistenceKey = "ticker";

    using Ticker = std::pair<std::string, std::string>; // (user, text)
    using TickerList = std::list<Ticker>;

    // Subscribes to codes 113-115, to the rooms' joins and to the ignore
    // list's changes; registers "ticker". Needs the server messenger, the
    // persistence manager, the chat rooms and the ignore list.
    RoomTickerManager();
    ~RoomTickerManager() override;
    RoomTickerManager(const RoomTickerManager &) = delete;
    RoomTickerManager &operator=(const RoomTickerManager &) = delete;

    // (room, tickers of users not ignored)
    event2<std::string, const TickerList &> TickersSet;
    event3<std::string, std::string, std::string> TickerAdded; // (room, user, text)
    event2<std::string, std::string> TickerRemoved;            // (room, user)

    void SetDefaultTicker(const std::string &text);
    const std::string &GetDefaultTicker() const { return m_defaultTicker; }
    // remember: "Always use in this room" (an empty text forgets the room's
    // own ticker); otherwise "Use just this once". Sent when in the room.
    void SetTicker(const std::string &room, const std::string &text, bool remember);
    const std::map<std::string, std::string> &GetRoomTickers() const { return m_ownTickers; }
    // The room's tickers without those of ignored users, in arrival order.
    void GetTickers(const std::string &room, TickerList &out);
    bool GetHideTicker() const { return m_hideTicker; }
    void SetHideTicker(bool hide);

    void OnRoomTickers(MemStream &body);
    void OnTickerAdded(MemStream &body);
    void OnTickerRemoved(MemStream &body);
    void OnRoomJoined(std::string room, const std::set<std::string> &members);
    void OnUserIgnored(std::string user);
    void OnUserUnignored(std::string user);

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    static RoomTickerManager *GetInstance();

    // What the "Set Ticker" dialog accepts: at most 1024 bytes, no square
    // brackets; an empty text resets the ticker once the user confirms.
    enum TickerCheck { TickerAccepted, TickerTooLong, TickerHasBracket, TickerEmpty };
    static constexpr size_t kMaxTickerLength = 1024;
    static TickerCheck CheckTickerText(const std::string &text);
    // The dialog's words for each refusal, and its question for an empty text.
    static const char *TickerCheckText(TickerCheck check);

private:
    std::string m_defaultTicker;
    std::map<std::string, std::string> m_ownTickers;
    std::map<std::string, TickerList> m_roomTickers;
    bool m_hideTicker = false;
};
