#pragma once

// Opens a room window whenever a room becomes wanted, and keeps the option
// "Await server's send of my own chat" (file "chatui"): with it on, the
// room windows show the user's own lines only when the server sends them
// back.

#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <list>
#include <string>

class ChatroomUIManager : public Weakable, public Persistent {
public:
    static constexpr const char *kPersistenceKey = "chatui";

    ChatroomUIManager();
    ~ChatroomUIManager() override;

    static ChatroomUIManager *GetInstance();

    bool GetAwaitOwnChat() const { return m_awaitOwnChat != 0; }
    void SetAwaitOwnChat(bool on);

    void OnJoinRequested(std::string room);
    // A global user list from the server: a new window shows it.
    void OnGlobalUserList(std::list<std::string> users);

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

private:
    uint8_t m_awaitOwnChat = 0;
};
