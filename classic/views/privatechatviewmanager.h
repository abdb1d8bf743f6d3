#pragma once

// One private chat window per user: opens a user's window when a message
// arrives or when this user asks to write to someone, routes each received
// message to its sender's window, sends what is typed, and keeps every
// window's conversation. The open chats, their conversations and the two
// options live in "pchat"; at the first login of a run the chats left open
// last time are reopened and replayed when the user asked for that.

#include "classic/core/stream.h"
#include "classic/core/weakref.h"
#include "classic/network/loginmanager.h"

#include <list>
#include <map>
#include <string>

class CPrivateChatView;

class PrivateChatViewManager : public Weakable, public Persistent {
public:
    static constexpr const char *kPersistenceKey = "pchat";

    struct MessageInfo : public Persistent {
        MessageInfo() = default;
        MessageInfo(bool own, std::string message) : isOwn(own ? 1 : 0), text(std::move(message)) {}
        uint8_t isOwn = 0;
        std::string text;
        bool ReadFrom(InputStream &in) override;
        bool WriteTo(OutputStream &out) const override;
    };

    PrivateChatViewManager();
    ~PrivateChatViewManager() override;

    static PrivateChatViewManager *GetInstance();

    void OpenChat(const std::string &user);
    void SendChatMessage(const std::string &user, const std::string &text);
    void OnChatClosed(const std::string &user);

    void SetTimestampMessages(bool on);
    bool GetTimestampMessages() const { return m_timestampMessages != 0; }
    void SetReopenChats(bool on);
    bool GetReopenChats() const { return m_reopenChats != 0; }

    void OnPrivateMessage(std::string sender, std::string text, bool isNew);
    void OnLoggedIn(LoginState state);

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    // For the options dialog and tests.
    CPrivateChatView *GetView(const std::string &user) const;
    const std::list<std::string> &GetOpenChats() const { return m_openChats; }
    const std::map<std::string, std::list<MessageInfo>> &GetMessages() const { return m_messages; }

private:
    // The user's window, made and bound when missing; null when no window
    // could be made.
    CPrivateChatView *FindOrCreate(const std::string &user, bool *created);

    std::map<std::string, WeakRef> m_views;
    uint8_t m_timestampMessages = 1;
    std::list<std::string> m_openChats;
    std::map<std::string, std::list<MessageInfo>> m_messages;
    bool m_chatsReopened = false;
    uint8_t m_reopenChats = 0;
};
