// Server: the Qt client's one connection to the central server.
//
// It owns the TCP socket, the connection state, the log-in, the framing of
// every message in both directions, the keep-alive, the hourly privileges
// query, the automatic reconnection and the send operation of every message
// the client sends. Other components reach the central server only through
// this object (Server::Instance()): they call its send operations and connect
// to its signals. Everything runs on the GUI thread.
//
// Messages go out only while logged in; every other send is dropped, not
// queued. Components that must tell the server their state do it again on
// Connected, which the post-log-in routine emits last.
#pragma once

#include "qtclient/shell/portmappingbackend.h"
#include "qtclient/shell/servercodes.h"
#include "qtclient/shell/serverincoming.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/stream.h"
#include "qtclient/store/userstats.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <ctime>
#include <memory>

class Item;
class PortForwarder;

class Server : public QObject, private ServerIncoming::Session {
    Q_OBJECT
public:
    enum State { StateDisconnected = 0, StateConnecting = 1, StateLoggedIn = 2 };

    // Longest frame body accepted from the server; a longer announced length
    // closes the connection before anything is buffered for it.
    static constexpr quint32 kMaxFrameLength = 52428800;
    // How long an attempt may stay unanswered (TCP connect and log-in reply)
    // before it counts as a socket error.
    static constexpr int kLogInTimeoutMs = 60000;
    // The values the log-in carries.
    static constexpr quint32 kVersion = 157;
    static constexpr quint32 kMinorVersion = 100;

    // Sets the process-wide pointer, wires the socket, the periodic timers
    // and the data saver's dataLoaded, and creates the port forwarder (with
    // the given backend; without one, see PortForwarder).
    explicit Server(std::unique_ptr<PortMappingBackend> portMapping = nullptr);
    ~Server() override;

    static Server* Instance();

    // The central server's host: the environment variable
    // MARLPINE_SERVER_HOST, else the build's default.
    static QString ServerHost();

    // Creates the item types and relations the server messages fill, registers
    // the persistent ones and writes the server_port default. Once per store,
    // before the client data file is loaded.
    void RegisterItemTypes();

    // Starts a connection attempt when disconnected and a user name is set.
    void Connect();
    // Ends a logged-in connection on the user's request; turns automatic
    // reconnection off. Does nothing unless logged in.
    void Disconnect();
    bool IsLoggedIn() const { return m_state == StateLoggedIn; }
    bool IsAutoReconnectEnabled() const { return m_autoReconnect; }
    int GetState() const { return m_state; }

    // Frames and writes one message body (u32 code, then the fields). Sent
    // only while logged in, or, with allowWhileConnecting, while connecting
    // too; dropped otherwise, and always once the program is quitting.
    void Send(const MemStream& body, bool allowWhileConnecting = false);

    // The receive dispatcher: one call per complete message, the body's read
    // position just after the code.
    void HandleMessage(quint32 code, MemStream& body);

    // The search text as the search messages carry it: trimmed, outer double
    // quotes removed, words of one character dropped, single blanks.
    static QString NormalizeSearchText(const QString& text);

    // --- outgoing messages -------------------------------------------------
    void SendSetWaitPort(int port, int obfuscatedPort);
    void RequestPeerAddress(const QString& user);
    void SendAddUser(const QString& user);
    void TrackUser(const QString& user);
    void UntrackUser(const QString& user);
    void SendGetUserStatus(const QString& user);
    void SendSayChatroom(const QString& room, const QString& text);
    void SendJoinRoom(const QString& room, bool isPrivate);
    // Sends the leave while logged in. Offline, the lost connection already
    // took the user out of the room at the server, so the room is left here
    // (soon after the call, which a closing room tab makes): the next log-in
    // does not join it again.
    void LeaveRoom(const QString& room);
    // Returns the token of the relayed request, drawn at random.
    quint32 SendConnectToPeer(const QString& user, const QString& connectionType);
    // Line feeds and carriage returns in the text become blanks (the
    // caller's text changes too). Only while logged in is the message sent
    // and PrivateChatSent emitted; false when nothing went out, so that no
    // window shows, stores or logs it as sent.
    bool SendMessageUser(const QString& user, QString& text);
    void SendMessageAcked(quint32 messageId);
    // Returns the search token; the text is normalised in place. A non-empty
    // wish-list item name makes it a low-priority (wish-list) search.
    quint32 StartFileSearch(QString& text, const QString& wishListItem = QString());
    quint32 StartRoomSearch(const QString& room, QString& text);
    quint32 StartUserListSearch(QString& text);
    void SendSetStatus(bool online);
    void SendSharedFoldersFiles(int folderCount, int fileCount);
    void SendGetUserStats(const QString& user);
    void RequestRoomList();
    void SendSendDistributions(bool hasParent);
    void SendGetOwnPrivilegesStatus();
    void SendCanParent(bool canParent);
    void SendSetTicker(const QString& room, const QString& text);
    void SendUploadSpeed(int speed);
    void SendGivePrivilege(const QString& user, int days);
    void SendDNetLevel(int level);
    void SendDNetGroupLeader(const QString& leader);
    void SendDNetChildDepth(int value);
    void SendBanUser(const QString& user);
    void SendAddRoomMember(const QString& room, const QString& user);
    void SendRemoveRoomMember(const QString& room, const QString& user);
    void SendRemoveOwnRoomMembership(const QString& room);
    void SendGiveUpRoom(const QString& room);
    void SendEnablePrivateRoomAdd(bool enable);
    void SendChangePassword(const QString& newPassword);
    void SendAddRoomOperator(const QString& room, const QString& user);
    void SendRemoveRoomOperator(const QString& room, const QString& user);
    void SendMessageUsers(const QStringList& users, const QString& text);
    void SendSearchCorrelations(const QString& searchText);
    void SendCantConnectToPeer(quint32 token, const QString& user);

    PortForwarder* GetPortForwarder() const { return m_portForwarder.get(); }
    // Storage held for incoming message bodies (diagnostics and tests).
    int ReceiveBufferCapacity() const { return m_receiveBuffer.capacity(); }

signals:
    // --- the connection ---
    void Connecting();
    // An attempt ended before the log-in: "socket error", or the reason a
    // refused log-in gave.
    void ConnectionFailed(QString i_reason);
    // Logged in and the post-log-in requests were sent.
    void Connected();
    // A logged-in connection ended.
    void Disconnected();

    // --- emitted by the send operations ---
    void SearchRequested(uint i_req, QString i_search, bool i_wishListSearch);
    // A private message went out to the server (not emitted for one that
    // could not be sent).
    void PrivateChatSent(QString i_user, QString i_chat);

    // --- emitted by the receive dispatcher ---
    void AddUserResponse(QString i_user, bool i_added);
    void ReceivedUserStats(QString i_user, UserStats i_stats);
    void ReceivedOwnPrivilegesStatus(int i_seconds);
    void LoggedInElsewhere();
    void PasswordChanged(QString i_newPassword);
    void RoomChat(QString i_room, QString i_user, QString i_chat);
    void PrivateRoomAddEnabled(bool i_enabled);
    void PrivateChat(QString i_user, QString i_chat, time_t i_time, bool i_spontaneous);
    void AdminMessage(QString i_message);
    void DirectFileSearch(QString i_user, quint32 i_req, QString i_search);
    void WishListWait(uint i_waitPeriod);
    void SearchCorrelations(QString i_search);
    void IndirectPeerConnectionFailure(uint i_req);
    void DNetParentMinSpeed(int i_speed);
    void DNetParentSpeedConnectionRatio(int i_ratio);
    void DNetMessage(MemStream& i_message);
    void DNetPossibleParents(UserAddressList& i_parentList);
    void DNetDeliveryReport(int i_req);
    void DNetReset();
    // A user's address and listening ports as the server reported them (the
    // address answer and a relayed connection request); the peer layer
    // records them (its SetUserAddressAndPorts). Not emitted for the own
    // user name's address answer. Emitted synchronously, in the middle of
    // the handler: a relayed request's item exists already.
    void PeerAddressReceived(QString i_user, quint32 i_ip, int i_port, int i_obfuscatedPort);

public slots:
    void OnConnected();
    void OnSocketReadyToRead();
    void OnSocketError(QAbstractSocket::SocketError i_error);
    void OnSocketClosed();
    // Connect when automatic reconnection is on (every 30 s).
    void AttemptReconnect();
    // SM_HEARTBEAT (every 5 min).
    void EveryFiveMinutes();
    // SM_GET_OWN_PRIVILEGES_STATUS while privileges are left (every hour).
    void EveryHour();
    // Setting defaults and migrations, once the client data file is loaded.
    void OnDataLoaded();
    // The attempt took too long: handled as a socket error.
    void OnLogInTimeout();

private:
    // --- what the log-in reply changes (ServerIncoming::Session) ---
    void LogInAccepted() override;
    void LogInRefused(const QString& reason) override;
    void StopReconnecting() override { m_autoReconnect = false; }

    // The post-log-in routine; emits Connected last.
    void OnLoggedIn();
    // State 2 to 0: Disconnected, every user offline.
    void RunDisconnection();
    // The socket failed or closed (or the attempt timed out).
    void HandleSocketFailure();
    // Gives up the connection without waiting for the socket's own signals.
    void DropConnection();
    void MapListeningPorts();
    // Search items shared by the three search operations.
    void RecordSearch(quint32 token, const QString& text);
    quint32 TakeSearchToken() { return m_searchTokenCounter++; }
    // A random token for a relayed connection request.
    quint32 DrawConnectToken() const;
    // The offline leave of LeaveRoom, or the leave message when a log-in
    // came in between (and joined the room again).
    void LeaveRoomLeftOffline(const QString& room);

    QTcpSocket m_socket;
    int m_state = StateDisconnected;
    bool m_readingBody = false;
    quint32 m_frameLength = 0;
    quint32 m_searchTokenCounter = 1;
    MemStream m_receiveBuffer;
    bool m_firstLogIn = true;
    bool m_autoReconnect = false;
    // The receive loop is running (its handlers may let the event loop turn).
    bool m_reading = false;
    QTimer m_logInTimer;
    std::unique_ptr<PortForwarder> m_portForwarder;
    std::unique_ptr<ServerIncoming> m_incoming;

    static Server* s_instance;
};
