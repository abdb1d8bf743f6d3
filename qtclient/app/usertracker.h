// UserTracker: keeps the server telling the client about the users whose
// state the client shows. The members of the user list, the users with an
// online alert and the users a stored private conversation is with are
// tracked from the start; a user who joins the list, or with whom a
// conversation begins, is tracked at once, and a new member's statistics
// are asked for. After each log-in the statistics of every member are asked
// for again. The online alerts' type is declared here, with its persistence.
//
// Anyone may queue uploads under any name, and each user who queues is
// tracked: once a user's last upload is gone and nothing else of the client
// holds him (the user list, a chat, a window, a download ...), the server is
// told to stop reporting him and his item is let go.
#pragma once

#include "qtclient/store/datahandler.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class Item;
class PeerMessenger;
class Server;

class UserTracker : public QObject, public DataHandler {
    Q_OBJECT
public:
    // Before the client data is loaded, once the stored private messages'
    // and the upload queue's types exist.
    UserTracker(Server& server, PeerMessenger& peers);

private:
    void OnDataLoaded();
    void OnConnected();
    void OnMemberAdded(const Item& user);
    void OnConversationStored(const Item& user);
    // An upload entry of the user went; he is looked at once the removal
    // that took it is over.
    void OnUploadGone(const Item& user);
    void ReleaseUsersWithoutUploads();

    Server& m_server;
    PeerMessenger& m_peers;
    bool m_loaded = false;
    QSet<QString> m_uploadsGone;
    QTimer m_release;
};
