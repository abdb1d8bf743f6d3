#pragma once

// One private chat window per user: opens a user's window when a message
// arrives or when this user asks to write to someone, routes each received
// message to its sender's window, sends what is typed, and keeps every
// window's conversation. The open chats, their conversations and the two
// options live in "pchat"; at the first login of a run the chats left open
// last time are reopened and replayed when the user asked for that.
//
// What is kept of the conversations is bounded, per user and in all, by
// count and by the bytes of the texts, the newest kept: a flood from one
// user, or from many, gives way to newer messages instead of growing memory
// and "pchat" for good.

#include "classic/core/stream.h"
#include "classic/core/weakref.h"
#include "classic/network/loginmanager.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>

class CPrivateChatView;

class PrivateChatViewManager : public Weakable, public Persistent {
public:
    static constexpr const char *kPersistenceKey = "pchat";
    // Per user: a few hundred messages, a few MiB of text.
    static constexpr size_t kMaxMessagesPerUser = 500;
    static constexpr size_t kMaxBytesPerUser = 2 * 1024 * 1024;
    // In all.
    static constexpr size_t kMaxMessages = 5000;
    static constexpr size_t kMaxBytes = 16 * 1024 * 1024;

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
    // The messages kept and the bytes of their texts, in all.
    size_t MessageCount() const { return m_count; }
    size_t ByteCount() const { return m_bytes; }

private:
    // The user's window, made and bound when missing; null when no window
    // could be made.
    CPrivateChatView *FindOrCreate(const std::string &user, bool *created);

    // Every change to the conversations goes through these, so that the
    // bounds hold: a new message, the oldest ones going, a whole
    // conversation forgotten, and the conversations read from "pchat".
    void Record(const std::string &user, bool own, const std::string &text);
    void DropOldest(const std::string &user);
    void Forget(const std::string &user);
    bool ReadParts(InputStream &in);
    void TakeReadConversations();
    void TrimAll();

    // Per user, the arrival number of each kept message, oldest first (in
    // step with its list in m_messages), and the bytes of their texts.
    struct Kept {
        std::deque<uint64_t> serials;
        size_t bytes = 0;
    };
    struct Arrival {
        uint64_t serial;
        std::string user;
    };

    std::map<std::string, WeakRef> m_views;
    uint8_t m_timestampMessages = 1;
    std::list<std::string> m_openChats;
    std::map<std::string, std::list<MessageInfo>> m_messages;
    bool m_chatsReopened = false;
    uint8_t m_reopenChats = 0;

    std::map<std::string, Kept> m_kept;
    // Every message kept, oldest first; entries of messages gone may stay
    // behind until they outnumber those kept.
    std::deque<Arrival> m_order;
    size_t m_count = 0;
    size_t m_bytes = 0;
    uint64_t m_nextSerial = 1;
};
