#include "classic/core/servermessenger.h"

#include "classic/core/messagesocket.h"
#include "classic/core/stream.h"

#include <atomic>

namespace {
std::atomic<ServerMessenger *> g_theServerMessenger{nullptr};
} // namespace

ServerMessenger::ServerMessenger()
{
    g_theServerMessenger.store(this, std::memory_order_release);
}

ServerMessenger::~ServerMessenger()
{
    ServerMessenger *self = this;
    g_theServerMessenger.compare_exchange_strong(self, nullptr);
}

ServerMessenger *ServerMessenger::GetInstance()
{
    return g_theServerMessenger.load(std::memory_order_acquire);
}

void ServerMessenger::SetSocket(MessageSocket *socket)
{
    m_socket = socket;
    if (!socket)
        return;
    // The server's frames are not a peer's: what peers hold of the frame
    // budget must never close the server connection.
    socket->LeaveFrameBudget();
    socket->Closed.Connect(this, &ServerMessenger::OnSocketClosed);
    socket->ConnectMessageReceived(this, &ServerMessenger::OnSocketMessage);
    // A socket that is closed already is deleted at the next pump pass and
    // must not be kept.
    if (m_socket == socket && !socket->IsOpen())
        m_socket = nullptr;
}

bool ServerMessenger::Send(uint32_t code, const MemStream &payload)
{
    if (!m_socket)
        return false;
    MemStream message;
    WriteValue(message, code);
    if (payload.GetSize() > 0)
        message.Write(payload.GetData(), payload.GetSize());
    m_socket->GetSendQueue().Start(message);
    return true;
}

void ServerMessenger::OnSocketMessage(MessageSocket *, MemStream &body)
{
    uint32_t code = 0;
    if (!ReadValue(body, code))
        return;
    MessageReceived.Fire(code, body);
}

void ServerMessenger::OnSocketClosed(MessageSocket *socket)
{
    if (socket == m_socket)
        m_socket = nullptr;
}
