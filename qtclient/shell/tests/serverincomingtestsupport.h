// Shared by the tests of the incoming messages: a logged-in connection, the
// types of the neighbours whose items the handlers write, a way to hand one
// message body to the dispatcher, a record of every signal the dispatcher
// emits and a text snapshot of the whole store.
#pragma once

#include "qtclient/shell/tests/servertestsupport.h"

#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"

#include <QDateTime>

namespace servertest {

class IncomingFixture : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        DeclareNeighbourTypes();
        CaptureSignals();
        Start();
        m_signals.clear();
    }

    // Logged in to the scripted server; a test against another server
    // starts on its own.
    virtual void Start()
    {
        UseScripted();
        LogIn();
    }

    // The request types of the peer layer and the related-search types of
    // the shares manager, declared as those components declare them.
    void DeclareNeighbourTypes()
    {
        Type& user = m_store["user"];
        Type& request = m_store.CreateType("peer_connection_request", TypeKind::Entity, false);
        Type& requestId = m_store.CreateType("peer_connection_request_id", TypeKind::Value, true);
        Type& connectionType = m_store.CreateType("peer_connection_type", TypeKind::Value, true);
        request.Relate(requestId, 1, 0);
        request.Relate(user, 1, 0);
        request.Relate(connectionType, 1, 0);

        Type& text = m_store["search_request_text"];
        Type& correlation = m_store.CreateType("search_correlation", TypeKind::Link, true);
        Type& correlationText = m_store.CreateType("correlation_text", TypeKind::Value, true);
        Type& rank = m_store.CreateType("correlation_rank", TypeKind::Value, true);
        text.Relate(correlation, 0, 1);
        correlation.Relate(correlationText, 1, 0);
        correlation.Relate(rank, 1, 0);
    }

    void CaptureSignals()
    {
        Server* s = m_server.get();
        auto add = [this](const QString& line) { m_signals << line; };
        QObject::connect(s, &Server::ConnectionFailed, [add](const QString& r) { add("ConnectionFailed " + r); });
        QObject::connect(s, &Server::AddUserResponse,
                         [add](const QString& u, bool a) { add(QString("AddUserResponse %1 %2").arg(u).arg(a)); });
        QObject::connect(s, &Server::ReceivedUserStats, [add](const QString& u, const UserStats& st) {
            add(QString("ReceivedUserStats %1 %2 %3 %4 %5")
                    .arg(u)
                    .arg(st.m_averageSpeed)
                    .arg(st.m_secondField)
                    .arg(st.m_sharedFileCount)
                    .arg(st.m_fourthField));
        });
        QObject::connect(s, &Server::ReceivedOwnPrivilegesStatus,
                         [add](int seconds) { add(QString("ReceivedOwnPrivilegesStatus %1").arg(seconds)); });
        QObject::connect(s, &Server::LoggedInElsewhere, [add] { add("LoggedInElsewhere"); });
        QObject::connect(s, &Server::PasswordChanged, [add](const QString& p) { add("PasswordChanged " + p); });
        QObject::connect(s, &Server::RoomChat, [add](const QString& r, const QString& u, const QString& t) {
            add(QString("RoomChat %1|%2|%3").arg(r, u, t));
        });
        QObject::connect(s, &Server::PrivateRoomAddEnabled,
                         [add](bool on) { add(QString("PrivateRoomAddEnabled %1").arg(on)); });
        QObject::connect(s, &Server::PrivateChat, [add](const QString& u, const QString& t, time_t when, bool sp) {
            add(QString("PrivateChat %1|%2|%3|%4").arg(u, t).arg(static_cast<qint64>(when)).arg(sp));
        });
        QObject::connect(s, &Server::AdminMessage, [add](const QString& t) { add("AdminMessage " + t); });
        QObject::connect(s, &Server::DirectFileSearch, [add](const QString& u, quint32 token, const QString& t) {
            add(QString("DirectFileSearch %1|%2|%3").arg(u).arg(token).arg(t));
        });
        QObject::connect(s, &Server::WishListWait, [add](uint w) { add(QString("WishListWait %1").arg(w)); });
        QObject::connect(s, &Server::SearchCorrelations, [add](const QString& t) { add("SearchCorrelations " + t); });
        QObject::connect(s, &Server::IndirectPeerConnectionFailure,
                         [add](uint token) { add(QString("IndirectPeerConnectionFailure %1").arg(token)); });
        QObject::connect(s, &Server::DNetParentMinSpeed,
                         [add](int v) { add(QString("DNetParentMinSpeed %1").arg(v)); });
        QObject::connect(s, &Server::DNetParentSpeedConnectionRatio,
                         [add](int v) { add(QString("DNetParentSpeedConnectionRatio %1").arg(v)); });
        QObject::connect(s, &Server::DNetMessage,
                         [add](MemStream& m) { add(QString("DNetMessage %1 bytes left").arg(m.bytesAvailable())); });
        QObject::connect(s, &Server::DNetPossibleParents, [add](UserAddressList& parents) {
            QStringList names;
            for (const auto& p : parents)
                names << QString("%1@%2:%3").arg(p.first).arg(p.second.m_ip, 0, 16).arg(p.second.m_port);
            add("DNetPossibleParents " + names.join(','));
        });
        QObject::connect(s, &Server::DNetDeliveryReport,
                         [add](int v) { add(QString("DNetDeliveryReport %1").arg(v)); });
        QObject::connect(s, &Server::DNetReset, [add] { add("DNetReset"); });
        QObject::connect(s, &Server::PeerAddressReceived, [add](const QString& u, quint32 ip, int port, int obf) {
            add(QString("PeerAddressReceived %1 %2 %3 %4").arg(u).arg(ip, 0, 16).arg(port).arg(obf));
        });
    }

    // Hands one message body (code first, as Body builds it) to the
    // dispatcher, as the receive loop does.
    void Feed(const QByteArray& bodyWithCode)
    {
        MemStream body;
        body.write(bodyWithCode.constData(), bodyWithCode.size());
        quint32 code = 0;
        ASSERT_TRUE(body.readNumber(code));
        m_server->HandleMessage(code, body);
    }
    void Feed(const Body& body) { Feed(body.bytes()); }

    // Every item of every type with its partners, one line per item.
    QStringList Snapshot() const
    {
        QStringList lines;
        const auto types = m_store.GetTypes();
        for (Type* type : types) {
            for (const Item& item : type->AllItems()) {
                RelatedMap related;
                item.GetAllRelated(related);
                QStringList partners;
                for (const auto& entry : related) {
                    for (const Item& partner : entry.second)
                        partners << QString::fromUtf8(entry.first->Name() + "/" + partner.toByteArray());
                }
                lines << QString::fromUtf8(type->Name() + "/" + item.toByteArray()) + " -> " + partners.join(' ');
            }
        }
        return lines;
    }

    // The frames the server received since the last call: all that the
    // client wrote before a marker sent now.
    QList<QByteArray> TakeSent()
    {
        const QList<QByteArray> bodies = ScriptedServer::BodiesOf(UpToMarker());
        m_scripted.ClearReceived();
        return bodies;
    }
    // The same once at least count frames are in.
    QList<QByteArray> TakeSentAtLeast(int count)
    {
        WaitUntil([this, count] { return m_scripted.Bodies().size() >= count; });
        return TakeSent();
    }

    Item User(const char* name) { return m_store["user"].FindItem(name); }
    Item Room(const char* name) { return m_store["room"].FindItem(name); }
    // The attribute's value as text; "-" when absent.
    static QString Value(const Item& item, const char* attribute)
    {
        const Item value = item.Get(attribute);
        return value ? value.toQString() : QStringLiteral("-");
    }

    QStringList m_signals;
};

} // namespace servertest
