// UserInfoResponder: answers other users' requests for this user's info
// (peer code 15) with the reply of code 16: the own description and picture
// from the settings, the upload slots, and the upload queue's queued count
// and free-slot flag. Every request is answered; the asker's name only
// addresses the reply.
#pragma once

#include "qtclient/store/memstream.h"

#include <QObject>
#include <QString>

class PeerMessenger;
class TransferQueueManager;

class UserInfoResponder : public QObject {
    Q_OBJECT
public:
    // Answers from now on; made once the client data is loaded.
    UserInfoResponder(PeerMessenger& peer, TransferQueueManager& queue);

    // The reply body for the settings user_description, user_picture_file
    // and upload_slots and the queue's figures.
    static MemStream BuildReply(int queuedUploads, bool freeUploadSlot);

public slots:
    void OnUserInfoRequested(QString i_user);

private:
    PeerMessenger& m_peer;
    TransferQueueManager& m_queue;
};
