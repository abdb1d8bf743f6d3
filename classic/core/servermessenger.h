#pragma once

// The classic client's one point of contact with the central-server
// connection: it holds the current server MessageSocket (not owned), sends
// messages to the server by code, and hands every received server message to
// the components subscribed to its code. Everything runs on the window
// thread.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/weakref.h"

#include <cstdint>

class MessageSocket;

class ServerMessenger : public Weakable {
public:
    // No socket yet. Becomes the instance.
    ServerMessenger();
    ~ServerMessenger() override;

    ServerMessenger(const ServerMessenger &) = delete;
    ServerMessenger &operator=(const ServerMessenger &) = delete;

    // Subscribers per server message code:
    //   MessageReceived.Connect(this, &Component::OnSomething, code)
    // OnSomething(MemStream &body) runs with the body positioned after the
    // code. All subscribers of one code share the stream: a later one
    // starts where the one before it stopped reading. Subscriptions outlive
    // connections; a destroyed subscriber is skipped.
    keyed_event1<uint32_t, MemStream &> MessageReceived;

    // Makes the socket current and listens to its messages and its close;
    // messages it received before are dispatched at once, oldest first.
    void SetSocket(MessageSocket *socket);
    MessageSocket *GetSocket() const { return m_socket; }

    // Queues code (u32) followed by every byte of the payload (whatever its
    // read position) as one message on the current socket. False, sending
    // nothing, when there is no socket.
    bool Send(uint32_t code, const MemStream &payload);

    // The socket's handlers.
    void OnSocketMessage(MessageSocket *socket, MemStream &body);
    void OnSocketClosed(MessageSocket *socket);

    // The one instance, or null.
    static ServerMessenger *GetInstance();

private:
    MessageSocket *m_socket = nullptr;
};
