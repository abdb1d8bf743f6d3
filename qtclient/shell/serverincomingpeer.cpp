// Incoming messages for the peer layer and the distributed network: address
// answers, connection requests relayed by the server and their failures, and
// the distributed network's parameters and messages, which leave as signals.
#include "qtclient/shell/serverincomingpeer.h"

#include "qtclient/shell/server.h"

#include "qtclient/shell/servermessagereader.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"

using namespace serverstore;

ServerIncomingPeer::ServerIncomingPeer(Server& server) : m_server(server) {}

void ServerIncomingPeer::HandlePeerAddress(MemStream& body)
{
    ServerMessageReader in(body);
    const QString user = in.str();
    const quint32 ip = in.u32();
    const quint32 port = in.u32();
    const quint32 obfuscated = in.u32();
    const quint16 obfuscatedPort = in.u16();
    // The own address is known better locally; the pending request stays.
    if (user == GlobalSetting("username"))
        return;
    emit m_server.PeerAddressReceived(user, ip, static_cast<int>(port), obfuscated == 1 ? obfuscatedPort : 0);
    Named("user", user).ClearRelated("user_address_request");
}

void ServerIncomingPeer::HandleConnectToPeer(MemStream& body)
{
    ServerMessageReader in(body);
    const QString user = in.str();
    const QString type = in.str();
    const quint32 ip = in.u32();
    const quint32 port = in.u32();
    const quint32 token = in.u32();
    const quint8 privileged = in.u8();
    const quint32 obfuscated = in.u32();
    // The obfuscated port is there only when the flag says so; anything else
    // after the flag is not looked at.
    const quint32 obfuscatedPort = obfuscated == 1 ? in.u32() : 0;

    const Item userItem = Named("user", user);
    // The peer layer declares the request types and follows new requests.
    if (HasTypes({"peer_connection_request", "peer_connection_request_id", "peer_connection_type"})) {
        DataStore& store = DataStore::Instance();
        const Item request = store["peer_connection_request"].NewItem();
        SetValue(request, "peer_connection_request_id", ItemKey(token));
        SetValue(request, "peer_connection_type", type);
        request.Relate(userItem);
    }
    emit m_server.PeerAddressReceived(user, ip, static_cast<int>(port), static_cast<int>(obfuscatedPort));
    if (privileged)
        SetFlag(userItem, "is_privileged");
}

void ServerIncomingPeer::HandleCantConnectToPeer(MemStream& body)
{
    ServerMessageReader in(body);
    emit m_server.IndirectPeerConnectionFailure(in.u32());
}

void ServerIncomingPeer::HandleDNetMessage(quint32 code, MemStream& body)
{
    // The distributed network manager owns the meaning of these; the values
    // are passed on as the server sent them (guarding against a zero ratio
    // and the like is the capacity rule's business, see ParentCapacityRule).
    ServerMessageReader in(body);
    switch (code) {
    case SM_SET_PARENT_MIN_SPEED: {
        const qint32 speed = in.i32();
        emit m_server.DNetParentMinSpeed(speed);
        break;
    }
    case SM_SET_PARENT_SPEED_CONNECTION_RATIO: {
        const qint32 ratio = in.i32();
        emit m_server.DNetParentSpeedConnectionRatio(ratio);
        break;
    }
    case SM_DNET_MESSAGE:
        // The embedded message is read by the receiver, from the body itself.
        emit m_server.DNetMessage(body);
        break;
    case SM_POSSIBLE_PARENTS: {
        // At most the stream limit of entries; receivers copy what they keep.
        UserAddressList parents = in.userAddressList();
        emit m_server.DNetPossibleParents(parents);
        break;
    }
    case SM_DNET_DELIVERY_REPORT: {
        const qint32 request = in.i32();
        emit m_server.DNetDeliveryReport(request);
        break;
    }
    case SM_DNET_RESET: emit m_server.DNetReset(); break;
    default: break;
    }
}
