#pragma once

// The window of one chat room: the chat text on the left, the member list
// in a pane of adjustable width on the right, the input line under the
// text and the room's ticker above it. Room events become lines, rows and
// ticker text; Enter says the typed line; closing the window leaves the room.

#include "classic/core/event.h"
#include "classic/network/loginmanager.h"
#include "classic/social/chatroommanager.h"
#include "classic/social/roomtickermanager.h"
#include "classic/uikit/formviewbase.h"

#include <QPoint>

#include <cstdint>
#include <set>
#include <string>

class CDragger;
class CTextCtrl;
class CTextScroller;
class QLineEdit;
class QPushButton;

class CChatroomView : public CFormViewBase {
public:
    static constexpr int kKind = 128;
    // Colours are 0x00BBGGRR values.
    static constexpr uint32_t kOther = 0x000000;
    static constexpr uint32_t kOwn = 0xFF0000;
    static constexpr uint32_t kAction = 0x005000;
    static constexpr uint32_t kRoomState = 0x000070;
    static constexpr uint32_t kServer = 0x007000;
    static constexpr uint32_t kGreeting = 0x7600EC;
    static constexpr uint32_t kLeftMark = 0x0000FF;

    enum Command {
        ID_SEARCH_ROOM = 32784,
        ID_TOGGLE_AUTOJOIN = 32829,
        ID_SHOW_TICKER = 32865,
        ID_SET_TICKER = 32866,
        ID_HIDE_TICKER = 1084,
        ID_EDIT_COPY = 57634,
        ID_EDIT_PASTE = 57637
    };

    CChatroomView();
    ~CChatroomView() override;

    // The view most recently constructed (taken by the room-window manager).
    static CChatroomView *LastCreated();
    // Lets the next room window show the server greeting again (tests).
    static void ResetGreetingShown();

    void OpenRoom(const std::string &room);
    void Layout();
    std::string GetRoom() const { return m_room; }

    void OnEnteredRoom(std::string room, const ChatroomManager::Members &members);
    void OnLeftRoom(std::string room);
    void OnUserJoined(std::string user);
    void OnUserLeft(std::string user);
    void OnChatReceived(std::string user, std::string text);
    void OnChatSent(std::string text);
    void OnJoinWithdrawn(std::string room);
    void OnServerText(std::string text);
    void OnLoggedIn(LoginState state);
    void OnTickersSet(std::string room, const RoomTickerManager::TickerList &tickers);
    void OnTickerAdded(std::string room, std::string user, std::string text);
    void OnTickerRemoved(std::string room, std::string user);
    void OnDividerMoved(QPoint position);
    void OnToggleAutojoin();
    // "Set Personal &Ticker": the text and where it applies, asked for.
    void OnSetPersonalTicker();
    // The "Chatroom" menu at a screen point, or the user menu over a member.
    void ShowContextMenu(const QPoint &screenPoint);
    void OnEnter();

    bool HandlesCommand(int id) const override;
    void OnCommand(int id) override;

    // For the owner and tests.
    CTextCtrl *ChatText() const { return m_text; }
    QTreeWidget *MemberList() const { return m_members; }
    QLineEdit *Input() const { return m_input; }
    CTextScroller *Ticker() const { return m_ticker; }
    QString TickerText() const { return m_tickerText; }
    bool IsTickerShown() const { return m_tickerShown; }
    int MemberPaneWidth() const { return m_memberPaneWidth; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void AddLine(const std::string &line, uint32_t colour);
    void AppendLine(const std::string &line, uint32_t colour);
    void SetTickerText(const RoomTickerManager::TickerList &tickers);
    void RefreshTicker();
    void ShowTicker(bool shown);
    void AddMember(const std::string &user);
    void RemoveMember(const std::string &user);
    std::string OwnName() const;

    std::string m_room;
    std::set<std::string> m_speakers;
    int m_memberPaneWidth = 240;
    bool m_tickerShown = true;
    bool m_opened = false;
    bool m_destroying = false;
    bool m_closing = false;
    CTextCtrl *m_text = nullptr;
    QTreeWidget *m_members;
    QLineEdit *m_input;
    CTextScroller *m_ticker = nullptr;
    QPushButton *m_hide;
    CDragger *m_dragger = nullptr;
    QString m_tickerText;
};
