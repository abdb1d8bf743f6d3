#pragma once

// The window of one private conversation: the other user's name and status,
// the conversation as coloured lines, and an input line whose Enter sends.
// Windows are made and bound to their user by the private chat manager.

#include "classic/core/event.h"
#include "classic/network/userstatusmanager.h"
#include "classic/uikit/formviewbase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class CTextCtrl;
class QLabel;
class QLineEdit;

class CPrivateChatView : public CFormViewBase {
public:
    static constexpr int kKind = 109;
    // Colours are 0x00BBGGRR values.
    static constexpr uint32_t kReceived = 0x000000;
    static constexpr uint32_t kOwn = 0xFF0000;
    static constexpr uint32_t kAction = 0x005000;
    static constexpr uint32_t kNotice = 0x0000E0;
    static constexpr uint32_t kOwnName = 0x0000FF;

    CPrivateChatView();
    ~CPrivateChatView() override;

    void SetUser(const std::string &user);
    std::string GetUser() const { return m_user; }

    void AddIncomingMessage(const std::string &text, bool isNew);
    void AddOwnMessage(bool sent, const std::string &text);
    void AddLine(const std::string &line, uint32_t colour);
    void SetStatus(UserStatus status);

    void OnUserStatus(std::string user, UserStatus status);
    void OnStatusReply(uint32_t id, UserStatus status);
    void OnIgnoredByUser(std::string user);
    void OnUnignoredByUser(std::string user);
    void OnFrameClosing();

    // Enter in the input line.
    void OnEnter();
    void FocusInput();

    bool HandlesCommand(int id) const override;
    void OnCommand(int id) override;

    CTextCtrl *Output() const { return m_output; }
    QLineEdit *Input() const { return m_input; }

    // The local hour and minute of a received message (tests replace it).
    static void SetClock(std::function<std::pair<int, int>()> clock);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Layout();

    std::string m_user;
    std::string m_ownName;
    TrackedUserRef m_trackedUser;
    QLabel *m_userLabel;
    QLabel *m_statusLabel;
    QLineEdit *m_input;
    CTextCtrl *m_output = nullptr;
};
