// PeerMessenger: the one owner of the Qt client's peer-to-peer connections.
//
// It listens on a plain and an obfuscated port, identifies every accepted
// connection by its first message, opens connections to other users (a direct
// attempt and a request relayed by the central server, in parallel), frames and
// obfuscates peer messages, delivers messages to users or queues them until a
// messaging connection exists, and hands file ("F") and distributed ("D")
// connections to their owners through its signals. A socket handed over
// carries the dynamic property passed_off = "yes"; from then on its receiver
// owns it and the messenger never closes, deletes or reads it.
//
// Accepted connections pass the admission (PeerAdmission), which keeps them
// from taking the descriptors the client's own work needs; the bodies of
// frames still arriving count against the frame budget (FrameBudget), per
// remote address and in all. Both are the client's, shared with whoever else
// needs them.
//
// State lives in the item store (types registered by the constructor; none is
// saved). Times are kept twice: the text attributes other components may read
// (local time, Qt text date) and, for every age and time-out, a monotonic
// clock that a test can replace (SetClock).
//
// Process-wide single object (Instance()); everything runs on the GUI thread.
#pragma once

#include "qtclient/peer/framebudget.h"
#include "qtclient/peer/listreplytracker.h"
#include "qtclient/peer/peeradmission.h"
#include "qtclient/peer/peerconnector.h"
#include "qtclient/peer/peerlistener.h"
#include "qtclient/peer/peermessagereader.h"
#include "qtclient/peer/peermessagewriter.h"
#include "qtclient/peer/socketreadstate.h"
#include "qtclient/peer/strangerusers.h"
#include "qtclient/peer/unsentmessagequeue.h"
#include "qtclient/store/datahandler.h"
#include "qtclient/store/fileinfo.h"
#include "qtclient/store/item.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/stream.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpServer>

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

class QIODevice;
class QTcpSocket;

class PeerMessenger : public QObject,
                      public DataHandler,
                      private PeerConnector::Sockets,
                      private PeerMessageReader::ListReplies {
    Q_OBJECT
public:
    // Housekeeping limits, in milliseconds: an age at or above the limit
    // expires.
    static constexpr qint64 kUnsentMessageLifetimeMs = 300000;
    static constexpr qint64 kConnectAttemptLifetimeMs = 60000;
    static constexpr qint64 kIdleConnectionLifetimeMs = 120000;
    // What may wait unsent on a messaging connection (room for the largest
    // frame and more); a connection that would hold more is closed.
    static constexpr qint64 kMaxUnsentBytes = 64 * 1024 * 1024;
    // An accepted connection must send its first message within this time.
    static constexpr qint64 kFirstMessageWaitMs = 60000;
    // What one turn of the event loop reads of a messaging connection at
    // most. Every connection with bytes waiting is read in each turn: a peer
    // that sends as fast as we read (the system's buffer for it grows to
    // megabytes) cannot make the turn long while one on a slow line waits
    // for its next.
    static constexpr qint64 kReadTurnBytes = 32 * 1024;
    // The messenger reads the socket from now on, in turns.
    static void ReadInTurns(QTcpSocket* socket);
    // The address recorded for the own user: 127.0.0.1 as a host-order u32.
    static constexpr quint32 kLocalHostAddress = 2130706433;

    // Registers the item types, subscribes to the store and connects the
    // server connection, the periodic timers and the data saver when they
    // exist. Sets the process-wide pointer. The admission and the frame
    // budget outlive the messenger.
    PeerMessenger(PeerAdmission& admission, FrameBudget& frameBudget);
    // Leaves handed-over sockets to their owners; later notifications of any
    // socket do nothing.
    ~PeerMessenger() override;

    static PeerMessenger* Instance();

    // --- clock (tests replace it) -------------------------------------------
    // monotonicMs: a never-decreasing millisecond count for ages and
    // time-outs; now: the local date and time written into text attributes.
    void SetClock(std::function<qint64()> monotonicMs, std::function<QDateTime()> now);

    // Where the listening servers bind: any address by default. Tests keep
    // them on the loopback address.
    void SetListenAddress(const QHostAddress& address) { m_listener.SetListenAddress(address); }
    const QTcpServer& PlainServer() const { return m_listener.PlainServer(); }
    const QTcpServer& ObfuscatedServer() const { return m_listener.ObfuscatedServer(); }

    // --- listening ports --------------------------------------------------------
    // true: both servers listen at the current listening_port and
    // obfuscated_listening_port; false: both servers close (open connections
    // stay).
    void EnableListeningPorts(bool enable) { m_listener.Enable(enable); }
    // Kept for the options page; the flood guard reads its setting on every
    // accepted connection.
    void SetAutoDisableListeningPorts(bool enable);
    // Whether a port can serve as a listening port: its obfuscated port (one
    // above) must also be a port.
    static bool IsValidListeningPort(int port) { return PeerListener::IsValidListeningPort(port); }

    // --- reaching users -------------------------------------------------------
    // Writes the message (u32 code, then the fields) on the user's newest
    // messaging connection and returns that connection's socket, or queues
    // it, opens a messaging connection and returns null (also null when the
    // write failed).
    QTcpSocket* SendMessageToUser(const QString& user, const MemStream& message)
    {
        return Deliver(user, message, UnsentMessageQueue::Origin::Peer);
    }
    // The same for the user's own requests, which wait for the connection
    // outside the bounds on what peers make us send.
    QTcpSocket* SendOwnRequestToUser(const QString& user, const MemStream& message)
    {
        return Deliver(user, message, UnsentMessageQueue::Origin::OwnRequest);
    }
    // Writes the user's queued messages, in the order queued, on the user's
    // first messaging connection; stops at a failed write.
    void FlushUnsentMessages(const QString& user);
    // Starts a direct and a server-relayed attempt of the type ("P", "F" or
    // "D") unless one to that user of that type is under way.
    void ConnectToUser(const QString& user, const QString& type) { m_connector.ConnectToUser(user, type); }
    // Records a user's address (host-order IPv4) and ports; the own user's
    // record is never overwritten.
    void SetUserAddress(const QString& user, quint32 address, int port);
    // The port to connect to and whether it is the obfuscated one.
    std::pair<int, bool> ChooseUserPort(const Item& user) const;
    // Nothing of the client needs the user's item any more: it goes now, or
    // once the connections and attempts to reach him are over, as the item
    // of a stranger who only connected does.
    void ReleaseUser(const QString& user) { m_strangers.Release(user); }

    // --- peer messages -------------------------------------------------------
    // Each builder writes one message in a fresh stream and hands it to
    // SendMessageToUser; none fails. Sizes travel as u64.
    //
    // PM_TRANSFER_REQUEST (upload direction); takes the next request number
    // from the setting transfer_req_counter and returns it.
    quint32 SendTransferRequest(const QString& user, const QString& file, qint64 size)
    {
        return m_writer.SendTransferRequest(user, file, size);
    }
    void SendGetSharedFileList(const QString& user) { m_writer.SendGetSharedFileList(user); }
    // The file name as the other user sent it, byte for byte.
    void SendQueueUpload(const QString& user, const std::string& file) { m_writer.SendQueueUpload(user, file); }
    void SendTransferDenied(const QString& user, quint32 request, const QString& reason)
    {
        m_writer.SendTransferDenied(user, request, reason);
    }
    // The size follows only when hasSize is set.
    void SendTransferAllowed(const QString& user, quint32 request, bool hasSize, qint64 size)
    {
        m_writer.SendTransferAllowed(user, request, hasSize, size);
    }
    void SendUploadDenied(const QString& user, const QString& file, const QString& reason)
    {
        m_writer.SendUploadDenied(user, file, reason);
    }
    void SendUploadPlaceInLine(const QString& user, const QString& file, quint32 place)
    {
        m_writer.SendUploadPlaceInLine(user, file, place);
    }
    // Code 60: offers the file to the user, who may queue it as a download.
    void SendUploadNotice(const QString& user, const QString& file, qint64 size)
    {
        m_writer.SendUploadNotice(user, file, size);
    }
    void SendUserInfoRequest(const QString& user) { m_writer.SendUserInfoRequest(user); }
    // Returns the token the answer will carry (0, 1, 2 ... per run).
    quint32 SendGetSharedFilesInFolder(const QString& user, const QString& folder)
    {
        return m_writer.SendGetSharedFilesInFolder(user, folder);
    }
    // Connections of type "F" and "D" to the user (no message is sent).
    void OpenFileConnection(const QString& user) { ConnectToUser(user, QStringLiteral("F")); }
    void OpenDNetConnection(const QString& user) { ConnectToUser(user, QStringLiteral("D")); }

    // Builds the complete PM_SHARED_FILE_LIST message (code and compressed
    // body) for a user; the shares manager's SendSharedFileList.
    using SharedFileListBuilder = std::function<MemStream(const QString& user)>;
    // What the peer layer needs of the shares to answer list requests. The
    // client sets it once the shares exist and checks at start-up that it is
    // there.
    struct Services {
        SharedFileListBuilder sharedFileList;

        bool IsComplete() const { return bool(sharedFileList); }
    };
    void SetServices(Services services) { m_services = std::move(services); }
    bool HasServices() const { return m_services.IsComplete(); }

    // --- frames ---------------------------------------------------------------
    // Writes one frame holding the whole written content of the message;
    // false (and a log line) when the socket reports an error.
    bool WriteMessage(QIODevice* socket, const MemStream& message, bool obfuscated);
    // One complete body received on the socket (read position 0); false ends
    // the connection. The first message of an accepted connection identifies
    // it; later messages are peer messages.
    bool HandleMessage(QTcpSocket* socket, MemStream& message);
    // The name of a peer message code for the log.
    static QString MessageCodeName(int code);
    // The last activity of the socket's messaging connection becomes now.
    void TouchActivity(const QObject* socket);

    // --- socket life cycle ----------------------------------------------------
    void OnSocketGone(QObject* socket);
    void DisposeSocket(QObject* socket);
    // Removes every item named by the socket and its receive record.
    void RemoveSocketItems(QObject* socket);

    // --- store handlers ---------------------------------------------------------
    void OnPeerSocketCreated(const Item& peerSocket);
    void OnPeerSocketRemoved(const Item& peerSocket);
    void OnUnsentMessageRemoved(const Item& unsentMessage);
    void OnIndirectRequestRemoved(const Item& indirectRequest);
    void OnPeerConnectionRequest(const Item& request) { m_connector.OnPeerConnectionRequest(request); }
    void OnUserAddressKnown(const Item& user) { m_connector.OnUserAddressKnown(user); }
    void CheckConnectToPeerRequest(const Item& request) { m_connector.CheckConnectToPeerRequest(request); }
    void DisposeConnectToPeerRequest(const Item& request) { m_connector.DisposeConnectToPeerRequest(request); }

    // Receive records held (diagnostics and tests).
    bool HasReadState(const QObject* socket) const { return m_readStates.count(socket) != 0; }
    // Users whose last shared-file list may still be on its way.
    int ListRepliesNoted() const { return m_listReplies.Count(); }
    int ReadBufferCapacity(const QObject* socket) const;

signals:
    // The lists live only until the signal returns.
    void ReceivedSearchResults(QString i_user, uint i_req, const std::list<FileInfo>& i_publicResults,
                               const std::list<FileInfo>& i_privateResults, bool i_freeSlots, int i_uploadSpeed,
                               int i_uploadsInQueue);
    // An accepted file connection delivered its transfer token; the receiver
    // owns the socket. Bytes after the token are still unread in it.
    void FileConnectionRequested(QString i_user, QTcpSocket* ip_socket, uint i_requestID);
    // The maps may be kept; the table lives only until the signal returns.
    void UserShare(QString i_userName, FileInfoMapPtr ip_share, FileInfoMapPtr ip_privateShare,
                   const AttributeTranslationTable& i_translationTable);
    void FileTransferRequested(QString i_user, int i_direction, uint i_req, std::string i_file, qlonglong i_fileSize);
    void QueueUploadRequested(QString i_user, QString i_file);
    // A file connection this client asked for is up; the receiver owns the
    // socket.
    void FileConnectionAccepted(QString i_user, QTcpSocket* ip_socket);
    void FileTransferResponse(QString i_user, uint i_req, bool i_accepted, bool i_receivedFileSize,
                              qlonglong i_fileSize, QString i_denialReason);
    // Another user opened a distributed connection to us; the receiver owns
    // the socket.
    void DNetConnectionRequested(QString i_user, QTcpSocket* ip_socket);
    // A distributed connection this client asked for is up; the receiver
    // owns the socket.
    void DNetConnectionAccepted(QString i_user, QTcpSocket* ip_socket);
    void UploadFailed(QString i_user, std::string i_file);
    void UploadDenied(QString i_user, std::string i_file, QString i_reason);
    void SharedFilesInFolderRequested(QString i_user, uint i_req, QString i_folder);
    void DownloadPlaceInLine(QString i_user, std::string i_file, int i_place);
    // Both the direct and the relayed attempt of that type failed or expired.
    void ConnectionToUserFailed(QString i_user, QString i_type);
    void UploadPlaceInLineRequested(QString i_user, QString i_fileName);
    void QueueDownloadRequested(QString i_user, std::string i_fileName, qlonglong i_fileSize);
    void UserInfoRequested(QString i_user);
    // The picture buffer (null without a picture) lives only until the
    // signal returns: a receiver copies what it keeps.
    void UserInfoReceived(QString i_user, QString i_description, bool i_hasPicture, char* ip_pictureBuffer,
                          int i_pictureBufferLength, int i_uploadSlots, int i_queuedUPloads, bool i_freeUploadSlots);
    // The set lives only until the signal returns.
    void FilesInFolder(QString i_userName, std::string i_folder, const FileInfoSet& i_fileSet);

public slots:
    // Announces the ports to the server and records the own address.
    void OnConnectedToServer();
    void OnSocketReadyToRead();
    void onSocketBytesWritten(qint64);
    void OnSocketClosed();
    void OnSocketError(QAbstractSocket::SocketError);
    void OnIndirectResponseSocketConnected();
    void OnConnectToPeerSocketConnected();
    void OnConnectToPeerSocketError(QAbstractSocket::SocketError);
    void OnIndirectPeerConnectionFailure(uint i_req) { m_connector.OnIndirectPeerConnectionFailure(i_req); }
    // The housekeeping pass (every five seconds).
    void everyFiveSeconds();
    // Chooses and repairs the ports and starts listening.
    void OnDataLoaded();
    // The server connection's report of a user's address and ports.
    void SetUserAddressAndPorts(const QString& user, quint32 address, int port, int obfuscatedPort);

private:
    // The object a last_activity_time item is named by.
    struct ActivityTime {
        QDateTime at;
        qint64 monotonicMs = 0;
    };

    QTcpSocket* Deliver(const QString& user, const MemStream& message, UnsentMessageQueue::Origin origin);
    void RegisterTypes();
    void Subscribe();
    // A connection the listener accepted: admitted (perhaps pushing out an
    // idle one) or closed at once.
    void Accept(QTcpSocket* socket, bool obfuscated);
    // The receive record of the socket, with its share of the frame budget.
    SocketReadState& ReadState(QTcpSocket* socket);
    void ReadFrom(QTcpSocket* socket);
    bool HandleFirstMessage(QTcpSocket* socket, MemStream& message);
    // Whether the connection comes from the address the server gave for the
    // user (true when none was given, or from the local network).
    static bool ComesFromUserAddress(const QTcpSocket* socket, const Item& user);
    // Messages on a messaging connection once it is identified.
    bool HandlePeerMessage(QTcpSocket* socket, MemStream& message);
    // The messaging connection is up: the peer_socket item, then the queue.
    void OpenMessagingConnection(QTcpSocket* socket, const QString& user, bool obfuscated) final;
    // Gives the socket to another component: the messenger's connections
    // go, passed_off is set and the socket no longer belongs to any parent of
    // ours.
    void HandOver(QTcpSocket* socket) final;
    QTcpSocket* SocketOf(const Item& socketItem) const;
    // --- list replies (PeerMessageReader::ListReplies) ---
    bool CanListShares() const override { return bool(m_services.sharedFileList); }
    MemStream SharedFileList(const QString& user) override { return m_services.sharedFileList(user); }
    bool ListReplyInFlight(const QString& user) override { return m_listReplies.InFlight(user); }
    // Written to the user's messaging connection, the list is the one in
    // flight until the bytes written after it are all that wait.
    void SendListReply(const QString& user, const MemStream& list) override;

    qint64 MonotonicNow() const final { return m_monotonicMs(); }
    QString NowText() const final;
    // How long ago a time was: from the monotonic stamp when one is known,
    // else from the text attribute against the local clock.
    qint64 AgeMs(const qint64* monotonicStamp, const Item& textValue) const final;
    // The socket's creation or opening time in its current role.
    const qint64* SocketSince(const QObject* socket) const final;
    // --- the outgoing connections' attempts (PeerConnector::Sockets) ---
    void NoteAttemptOpened(const QObject* socket) final { m_socketSince.insert(socket, MonotonicNow()); }
    void ForgetAttempt(const QObject* socket) final { m_socketSince.remove(socket); }
    // A relayed file connection we opened: its first bytes are the token.
    void AwaitFileToken(QTcpSocket* socket, const QString& user) final;

    PeerAdmission& m_admission;
    FrameBudget& m_frameBudget;
    PeerListener m_listener;
    UnsentMessageQueue m_unsent;
    PeerConnector m_connector;
    PeerMessageWriter m_writer;
    PeerMessageReader m_reader;
    Services m_services;
    std::map<const QObject*, SocketReadState> m_readStates;

    std::unordered_map<const ActivityTime*, std::unique_ptr<ActivityTime>> m_activities;
    QHash<const QObject*, qint64> m_socketSince;
    ListReplyTracker m_listReplies;
    // Names whose user item was made for a peer's messaging or distributed
    // connection or for an answer to a search of theirs.
    StrangerUsers m_strangers;

    std::function<qint64()> m_monotonicMs;
    std::function<QDateTime()> m_now;

    static PeerMessenger* s_instance;
    // Set while the messenger is being destroyed: socket notifications and
    // receive failures then dispose of nothing.
    static bool s_destroyed;
};
