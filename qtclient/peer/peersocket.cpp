/*
 * On destruction, removes this socket's items from the peer messenger, when one exists.
 */
#include "qtclient/peer/peersocket.h"

#include "qtclient/peer/peermessenger.h"

PeerSocket::PeerSocket(QObject* parent) : QTcpSocket(parent) {}

PeerSocket::~PeerSocket()
{
    if (PeerMessenger* messenger = PeerMessenger::Instance())
        messenger->RemoveSocketItems(this);
}
