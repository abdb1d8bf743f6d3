// The local central server: accounts, presence, rooms, private messages,
// searches, relayed peer connections and the distributed-network parent
// offers, on loopback only. Each received message code has one handler.
#pragma once

#include "tests/localserver/clientsession.h"
#include "tests/localserver/interesttable.h"
#include "tests/localserver/wire.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <unordered_map>

class QTcpServer;

namespace localserver {

struct ServerOptions {
    QString greeting = QStringLiteral("Welcome to the local Marlpine server.");
    uint32_t parentMinSpeed = 20;    // sent as message 83
    uint32_t parentSpeedRatio = 2;   // sent as message 84
    uint32_t defaultSpeed = 51200;   // average speed of a user who reported none
    uint32_t wishlistInterval = 720; // seconds, sent as message 104
    bool directSearch = false;       // searches to every user instead of the tree roots
    int maxPossibleParents = 10;
    // The address the log-in reply gives every client as its own (host
    // order); 0: the address the client connects from. On loopback every
    // client connects from 127.0.0.1, and a client that takes distributed
    // children only from addresses below its own would take none.
    uint32_t loginAddress = 0;
};

class CentralServer : public QObject {
    Q_OBJECT
public:
    using LogSink = std::function<void(const QString&)>;

    explicit CentralServer(const ServerOptions& options = {}, QObject* parent = nullptr);
    ~CentralServer() override;

    // Listens on 127.0.0.1 only. Port 0 picks a free port. Returns the port
    // bound, or 0 on failure.
    quint16 listen(quint16 port);
    QList<quint16> ports() const;

    void setLogSink(LogSink sink) { m_log = std::move(sink); }
    // Every frame received, as (sender, code, the bytes after the code),
    // before it is handled; the sender is "#<connection>" before a log-in.
    using FrameSink = std::function<void(const QString&, uint32_t, const QByteArray&)>;
    void setFrameSink(FrameSink sink) { m_frameSink = std::move(sink); }

    // An administrator message to every user logged in.
    void sendAdminMessage(const QString& text);
    // Closes the user's connection, as a server that went away does, and
    // closes each connection that logs in as the user, unanswered, until he
    // is let in again. False when the user was not logged in.
    bool dropUser(const QString& user);
    void letIn(const QString& user) { m_shutOut.remove(user); }

    // For tests and diagnostics.
    bool isOnline(const QString& user) const { return m_online.contains(user); }
    bool hasAccount(const QString& user) const { return m_accounts.contains(user); }
    int sessionCount() const { return m_sessions.size(); }
    QStringList roomMembers(const QString& room) const;

private slots:
    void onNewConnection();
    void onFrame(localserver::ClientSession* session, uint32_t code, const QByteArray& body);
    void onFrameRefused(localserver::ClientSession* session, quint64 length);
    void onClosed(localserver::ClientSession* session);

private:
    struct Account {
        QString password;
        qint64 privilegedUntil = 0; // seconds since the epoch
        uint32_t speed = 0;
        uint32_t speedReports = 0;
        uint32_t files = 0;
        uint32_t folders = 0;
        bool acceptPrivateRoomAdd = true;
    };
    struct Room {
        bool isPrivate = false;
        QString owner;
        QSet<QString> members; // private rooms: who may join, owner excluded
        QSet<QString> operators;
        QStringList present;                    // users in the room, in joining order
        QList<QPair<QString, QString>> tickers; // (user, text)
    };
    struct PendingMessage {
        uint32_t id;
        uint32_t time;
        QString from;
        QString to;
        QString text;
    };

    using Handler = void (CentralServer::*)(ClientSession&, WireReader&);
    void registerHandlers();

    // One handler per received code.
    void onLogin(ClientSession& s, WireReader& r);
    void onSetWaitPort(ClientSession& s, WireReader& r);
    void onGetPeerAddress(ClientSession& s, WireReader& r);
    void onAddUser(ClientSession& s, WireReader& r);
    void onRemoveUser(ClientSession& s, WireReader& r);
    void onGetUserStatus(ClientSession& s, WireReader& r);
    void onSayChatroom(ClientSession& s, WireReader& r);
    void onJoinRoom(ClientSession& s, WireReader& r);
    void onLeaveRoom(ClientSession& s, WireReader& r);
    void onConnectToPeer(ClientSession& s, WireReader& r);
    void onMessageUser(ClientSession& s, WireReader& r);
    void onMessageAcked(ClientSession& s, WireReader& r);
    void onFileSearch(ClientSession& s, WireReader& r);
    void onSetStatus(ClientSession& s, WireReader& r);
    void onHeartbeat(ClientSession& s, WireReader& r);
    void onSharedFoldersFiles(ClientSession& s, WireReader& r);
    void onGetUserStats(ClientSession& s, WireReader& r);
    void onSearchUserFiles(ClientSession& s, WireReader& r);
    void onRoomList(ClientSession& s, WireReader& r);
    void onSendDistributions(ClientSession& s, WireReader& r);
    void onNoteParent(ClientSession& s, WireReader& r);
    void onGetOwnPrivilegesStatus(ClientSession& s, WireReader& r);
    void onCanParent(ClientSession& s, WireReader& r);
    void onGetRoomTicker(ClientSession& s, WireReader& r);
    void onSetTicker(ClientSession& s, WireReader& r);
    void onSearchRoom(ClientSession& s, WireReader& r);
    void onUploadSpeed(ClientSession& s, WireReader& r);
    void onGetUserPrivilegesStatus(ClientSession& s, WireReader& r);
    void onGivePrivilege(ClientSession& s, WireReader& r);
    void onInformUserOfPrivileges(ClientSession& s, WireReader& r);
    void onDNetLevel(ClientSession& s, WireReader& r);
    void onDNetGroupLeader(ClientSession& s, WireReader& r);
    void onDNetChildDepth(ClientSession& s, WireReader& r);
    void onAddRoomMember(ClientSession& s, WireReader& r);
    void onRemoveRoomMember(ClientSession& s, WireReader& r);
    void onRemoveOwnRoomMembership(ClientSession& s, WireReader& r);
    void onGiveUpRoom(ClientSession& s, WireReader& r);
    void onEnablePrivateRoomAdd(ClientSession& s, WireReader& r);
    void onChangePassword(ClientSession& s, WireReader& r);
    void onAddRoomOperator(ClientSession& s, WireReader& r);
    void onRemoveRoomOperator(ClientSession& s, WireReader& r);
    void onMessageUsers(ClientSession& s, WireReader& r);
    void onSearchCorrelations(ClientSession& s, WireReader& r);
    void onCantConnectToPeer(ClientSession& s, WireReader& r);

    // Interests and recommendations (centralserverinterests.cpp).
    void registerInterestHandlers();
    void onAddLikeTerm(ClientSession& s, WireReader& r);
    void onRemoveLikeTerm(ClientSession& s, WireReader& r);
    void onAddHateTerm(ClientSession& s, WireReader& r);
    void onRemoveHateTerm(ClientSession& s, WireReader& r);
    void onGetRecommendations(ClientSession& s, WireReader& r);
    void onGetGlobalRecommendations(ClientSession& s, WireReader& r);
    void onGetUserInterests(ClientSession& s, WireReader& r);
    void onGetSimilarUsers(ClientSession& s, WireReader& r);
    void onGetTermRecommendations(ClientSession& s, WireReader& r);
    void onGetTermUsers(ClientSession& s, WireReader& r);

    void log(const QString& line) const;
    void sendTo(const QString& user, const QByteArray& body);
    ClientSession* sessionOf(const QString& user) const { return m_online.value(user, nullptr); }

    uint32_t statusOf(const QString& user) const;
    bool isPrivileged(const QString& user) const;
    qint64 privilegeSecondsLeft(const QString& user) const;
    void writeStats(WireWriter& w, const QString& user) const;
    void notifyWatchers(const QString& user);
    void deliverPrivateMessage(const PendingMessage& m, bool spontaneous);
    void sendPrivateMessage(const QString& from, const QString& to, const QString& text);
    void deliverSearch(ClientSession& from, uint32_t token, const QString& text);
    void sendDirectSearch(const QString& to, const QString& from, uint32_t token, const QString& text);
    void offerParents(ClientSession& s);
    void offerParentsToAll();
    void sendJoinReply(ClientSession& s, const QString& roomName);
    void leaveRoom(const QString& user, const QString& roomName, bool confirm);
    void sendRoomList(ClientSession& s);
    void broadcastToRoom(const QString& roomName, const QByteArray& body);
    bool mayManage(const QString& user, const Room& room) const;
    void dropRoomIfEmpty(const QString& roomName);
    void logOut(ClientSession& s);

    ServerOptions m_options;
    LogSink m_log;
    FrameSink m_frameSink;
    QList<QTcpServer*> m_listeners;
    QList<ClientSession*> m_sessions;
    std::unordered_map<uint32_t, Handler> m_handlers;
    QMap<QString, Account> m_accounts;
    QHash<QString, ClientSession*> m_online;
    // Users whose log-ins are closed unanswered (dropUser).
    QSet<QString> m_shutOut;
    QMap<QString, Room> m_rooms;
    QList<PendingMessage> m_pendingMessages;
    InterestTable m_interests;
    uint32_t m_nextMessageId = 1;
    quint64 m_nextSessionId = 1;
    quint64 m_nextLoginOrder = 1;
};

} // namespace localserver
