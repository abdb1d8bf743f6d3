#include "peersocket.h"

#include "peermessenger.h"

PeerSocket::PeerSocket(QObject* parent) : QTcpSocket(parent) {}

PeerSocket::~PeerSocket()
{
    if (PeerMessenger* messenger = PeerMessenger::Instance())
        messenger->RemoveSocketItems(this);
}
