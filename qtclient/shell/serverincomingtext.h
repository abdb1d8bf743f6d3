// ServerIncomingText: the server messages of text and searches: private messages, messages from
// the administrators, other users' searches, the wish-list interval and
// search correlations.
// It reads each message whole before it changes the store or reports through
// the Server's signals; a message cut short is applied with what it holds.
#pragma once

#include <QtGlobal>

class MemStream;
class Server;

class ServerIncomingText {
public:
    explicit ServerIncomingText(Server& server);
    ServerIncomingText(const ServerIncomingText&) = delete;
    ServerIncomingText& operator=(const ServerIncomingText&) = delete;

    void HandleMessageUser(MemStream& body);
    void HandleAdminMessage(MemStream& body);
    void HandleFileSearch(MemStream& body);
    void HandleWishListWait(MemStream& body);
    void HandleSearchCorrelations(MemStream& body);

private:
    Server& m_server;
};
