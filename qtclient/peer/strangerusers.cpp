#include "qtclient/peer/strangerusers.h"

#include "qtclient/peer/peeritems.h"

#include <QByteArray>

using namespace PeerItems;

void StrangerUsers::Collect()
{
    // What holds a stranger's item while it is under way: its connections,
    // messages waiting for one, attempts to open one and the server's
    // answer to the address asked for them.
    static const QSet<QByteArray> underWay{"peer_socket",
                                           "dnet_child",
                                           "unsent_message",
                                           "connect_to_peer_request",
                                           "connect_to_peer_request_socket",
                                           "indirect_connect_to_peer_request",
                                           "peer_connection_request",
                                           "user_address_request"};
    // What the attempts leave behind and nothing needs once they are over.
    static const QSet<QByteArray> leftOver{"user_address", "user_port", "user_obfuscated_port"};
    for (auto it = m_names.begin(); it != m_names.end();) {
        const Item user = Store().GetType("user").FindItem(*it);
        // Gone, or held by something besides its connections: no longer ours.
        bool forget = !user;
        bool held = false;
        if (user) {
            RelatedMap related;
            user.GetAllRelated(related);
            for (const auto& entry : related) {
                const QByteArray& type = entry.first->Name();
                held = held || underWay.contains(type);
                forget = forget || (!underWay.contains(type) && !leftOver.contains(type));
            }
            if (!forget && !held) {
                user.Remove();
                forget = true;
            }
        }
        if (forget)
            it = m_names.erase(it);
        else
            ++it;
    }
}
