// UserTracker: keeps the server telling the client about the users whose
// state the client shows. The members of the user list, the users with an
// online alert and the users a stored private conversation is with are
// tracked from the start; a user who joins the list, or with whom a
// conversation begins, is tracked at once, and a new member's statistics
// are asked for. After each log-in the statistics of every member are asked
// for again. The online alerts' type is declared here, with its persistence.
#pragma once

#include "qtclient/store/datahandler.h"

#include <QObject>

class Item;
class Server;

class UserTracker : public QObject, public DataHandler {
    Q_OBJECT
public:
    // Before the client data is loaded, once the stored private messages'
    // types exist.
    explicit UserTracker(Server& server);

private:
    void OnDataLoaded();
    void OnConnected();
    void OnMemberAdded(const Item& user);
    void OnConversationStored(const Item& user);

    Server& m_server;
    bool m_loaded = false;
};
