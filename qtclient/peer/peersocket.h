// The socket of every connection the peer messenger opens towards a user.
#pragma once

#include <QTcpSocket>

class PeerSocket : public QTcpSocket {
    Q_OBJECT
public:
    explicit PeerSocket(QObject* parent = nullptr);
    // Removes the socket's items and receive record from the peer messenger
    // (when one exists), so that no item ever names a dead socket.
    ~PeerSocket() override;
};
