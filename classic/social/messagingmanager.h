#pragma once

// Private messages through the central server: received messages (code 22)
// from users who are not ignored are announced, every one is acknowledged
// (code 23) once handled; admin messages (code 66) are announced; messages
// to other users go out as code 22 while logged in. Keeps no messages.
// Window thread only.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <string>

class MessagingManager : public Weakable {
public:
    static constexpr uint32_t SM_MESSAGE_USER = 22;
    static constexpr uint32_t SM_MESSAGE_ACKED = 23;
    static constexpr uint32_t SM_ADMIN_MESSAGE = 66;

    // Subscribes to codes 22 and 66; becomes the instance. Needs the server
    // messenger and the login manager; asks the ignore list per message.
    MessagingManager();
    ~MessagingManager() override;
    MessagingManager(const MessagingManager &) = delete;
    MessagingManager &operator=(const MessagingManager &) = delete;

    // (sender, text, is new: sent while this user was online)
    event3<std::string, std::string, bool> PrivateMessageReceived;
    event1<std::string> AdminMessageReceived;

    // True when the message was handed to the server connection; false,
    // sending nothing, while not logged in.
    bool SendPrivateMessage(const std::string &recipient, const std::string &text);

    void OnMessageUser(MemStream &body);
    void OnAdminMessage(MemStream &body);

    static MessagingManager *GetInstance();
};
