// ServerIncomingPeer: the server messages about peers: users' addresses, relayed connection
// requests and their failures, and the distributed network's messages.
// It reads each message whole before it changes the store or reports through
// the Server's signals; a message cut short is applied with what it holds.
#pragma once

#include <QtGlobal>

class MemStream;
class Server;

class ServerIncomingPeer {
public:
    explicit ServerIncomingPeer(Server& server);
    ServerIncomingPeer(const ServerIncomingPeer&) = delete;
    ServerIncomingPeer& operator=(const ServerIncomingPeer&) = delete;

    void HandlePeerAddress(MemStream& body);
    void HandleConnectToPeer(MemStream& body);
    void HandleCantConnectToPeer(MemStream& body);
    void HandleDNetMessage(quint32 code, MemStream& body);

private:
    Server& m_server;
};
