/*
 * Builds a text that counts the live networking objects: socket handles, then sockets and message
 * sockets each split into open and closed, then the peer connector's accept, connect and
 * indirect-connect processes, and last the distribution manager's own dump. Each process count
 * reads zero when there is no peer connector, and the distribution part is left out when there is
 * no manager.
 */
#include "classic/network/socketdumper.h"

#include "classic/network/distributionmanager.h"
#include "classic/network/peerconnector.h"

#include "classic/core/messagesocket.h"
#include "classic/core/socket.h"
#include "classic/core/sockethandle.h"

#include <set>
#include <sstream>

std::string SocketDumper::Dump()
{
    std::ostringstream out;
    // Read under the handle lock: handles are made and freed on any thread.
    out << SocketHandle::GetCount() << " SocketHandle objects.\n";

    size_t open = 0;
    const std::set<Socket *> &sockets = Socket::GetRegistry();
    for (Socket *socket : sockets)
        open += socket->IsOpen() ? 1 : 0;
    // Closed is the total less the open ones: 5 sockets with 3 open give "2 closed".
    out << sockets.size() << " Socket objects, " << open << " open, " << sockets.size() - open << " closed.\n";

    const std::set<MessageSocket *> messageSockets = MessageSocket::GetRegistry();
    open = 0;
    for (MessageSocket *socket : messageSockets)
        open += socket->IsOpen() ? 1 : 0;
    out << messageSockets.size() << " MessageSocket objects, " << open << " open, " << messageSockets.size() - open
        << " closed.\n";

    PeerConnector *connector = PeerConnector::GetInstance();
    // Without a connector all three process lines still print, each with a count of zero.
    out << (connector ? connector->GetAcceptProcesses().size() : 0) << " PeerAcceptProcess objects.\n";
    out << (connector ? connector->GetConnectProcesses().size() : 0) << " PeerConnectProcess objects.\n";
    out << (connector ? connector->GetIndirectConnectProcesses().size() : 0)
        << " PeerIndirectConnectProcess objects.\n";
    out << "\n";
    if (DistributionManager *distribution = DistributionManager::GetInstance())
        out << distribution->Dump();
    return out.str();
}
