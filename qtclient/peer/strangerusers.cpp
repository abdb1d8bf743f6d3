#include "qtclient/peer/strangerusers.h"

#include "qtclient/peer/peeritems.h"

using namespace PeerItems;

namespace {

// What holds a stranger's item while it is under way: its connections,
// messages waiting for one, attempts to open one and the server's answer to
// the address asked for them.
const QSet<QByteArray>& StrangerUnderWayTypes()
{
    static const QSet<QByteArray> types{"peer_socket",
                                        "dnet_child",
                                        "unsent_message",
                                        "connect_to_peer_request",
                                        "connect_to_peer_request_socket",
                                        "indirect_connect_to_peer_request",
                                        "peer_connection_request",
                                        "user_address_request"};
    return types;
}

// What the attempts leave behind, and what the server said of his status
// while he was followed, which nothing needs once he is neither.
const QSet<QByteArray>& StrangerLeftOverTypes()
{
    static const QSet<QByteArray> types{"user_address", "user_port", "user_obfuscated_port",      "is_online",
                                        "is_offline",   "is_away",   "last_online_status_change", "country_code"};
    return types;
}

} // namespace

bool StrangerUsers::IsStrangersOwn(const QByteArray& type)
{
    return StrangerUnderWayTypes().contains(type) || StrangerLeftOverTypes().contains(type);
}

bool StrangerUsers::Settle(const QString& name)
{
    const Item user = Store().GetType("user").FindItem(name);
    if (!user)
        return true;
    RelatedMap related;
    user.GetAllRelated(related);
    bool held = false;
    for (const auto& entry : related) {
        const QByteArray& type = entry.first->Name();
        // Held by something besides its connections: no longer ours.
        if (!IsStrangersOwn(type))
            return true;
        held = held || StrangerUnderWayTypes().contains(type);
    }
    if (held)
        return false;
    user.Remove();
    return true;
}

void StrangerUsers::Release(const QString& user)
{
    if (Settle(user))
        m_names.remove(user);
    else
        m_names.insert(user);
}

void StrangerUsers::Collect()
{
    for (auto it = m_names.begin(); it != m_names.end();) {
        if (Settle(*it))
            it = m_names.erase(it);
        else
            ++it;
    }
}
