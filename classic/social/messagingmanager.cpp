/*
 * Handles private messages with the central server. The constructor subscribes two handlers to the
 * messenger by code and takes the global instance slot, which the destructor clears only if it
 * still holds this object. Incoming user messages are parsed field by field with defaults,
 * announced unless the sender is ignored, and acknowledged by id. Outgoing ones are sent only
 * while logged in.
 */
#include "classic/social/messagingmanager.h"

#include "classic/social/ignoremanager.h"
#include "classic/social/serverlink.h"

#include "classic/core/servermessenger.h"
#include "classic/network/loginmanager.h"

namespace {

MessagingManager *g_theMessagingManager = nullptr;

// A field of a private message: a string that cannot be read is empty and
// the next field is read after it.
std::string ReadTextField(InputStream &in)
{
    std::string text;
    social::ReadLenientString(in, text);
    return text;
}

} // namespace

MessagingManager::MessagingManager()
{
    if (ServerMessenger *messenger = ServerMessenger::GetInstance()) {
        messenger->MessageReceived.Connect(this, &MessagingManager::OnMessageUser, SM_MESSAGE_USER);
        messenger->MessageReceived.Connect(this, &MessagingManager::OnAdminMessage, SM_ADMIN_MESSAGE);
    }
    g_theMessagingManager = this;
}

MessagingManager::~MessagingManager()
{
    if (g_theMessagingManager == this)
        g_theMessagingManager = nullptr;
}

MessagingManager *MessagingManager::GetInstance()
{
    return g_theMessagingManager;
}

// The body is the recipient, then the text; nothing is sent while logged out or when there is no
// login manager.
bool MessagingManager::SendPrivateMessage(const std::string &recipient, const std::string &text)
{
    LoginManager *login = LoginManager::GetInstance();
    if (!login || !login->IsLoggedIn())
        return false;
    MemStream body;
    body << recipient;
    body << text;
    return social::SendToServer(SM_MESSAGE_USER, body);
}

void MessagingManager::OnMessageUser(MemStream &body)
{
    // Every field falls back to zero or empty when it cannot be read, so a short body is still
    // announced and acknowledged.
    uint32_t id = 0, timestamp = 0;
    uint8_t isNew = 0;
    if (!ReadValue(body, id))
        id = 0;
    if (!ReadValue(body, timestamp))
        timestamp = 0;
    const std::string sender = ReadTextField(body);
    const std::string text = ReadTextField(body);
    if (!ReadValue(body, isNew))
        isNew = 0;
    if (!IsUserIgnored(sender))
        PrivateMessageReceived.Fire(sender, text, isNew != 0);
    // The acknowledgement carries only the id and goes out whether or not the sender is ignored;
    // an id that could not be read is acknowledged as 0.
    MemStream ack;
    WriteValue(ack, id);
    social::SendToServer(SM_MESSAGE_ACKED, ack);
}

void MessagingManager::OnAdminMessage(MemStream &body)
{
    std::string text;
    if (!(body >> text))
        return;
    AdminMessageReceived.Fire(text);
}
