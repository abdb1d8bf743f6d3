// DNetManager: this client's place in the distributed search network.
//
// The central server's searches travel down a tree of clients. Without a
// parent the node gets them from the server itself; with one it gets them
// over a distributed ("D") connection from the parent and passes each on,
// unchanged, to its own children. The manager chooses a parent among the
// candidates the server proposes (the first candidate to send a search wins),
// accepts children, keeps its level, group leader and child depth, reports
// them to the server, and hands every search to the shares side through
// DNetSearchRequest.
//
// State lives in the item store (nothing of it is saved): the dnet_global
// items dnet_parent_user, dnet_parent_socket, dnet_level, dnet_group_leader
// and dnet_child_depth, and one dnet_child / dnet_parent_candidate item per
// connection, named by the connection object's address.
//
// Frames on a "D" connection: u32 length, then a body whose first byte is the
// message code. Bounds against misbehaving peers: a frame length below 1 or
// above kMaxFrameLength closes the connection; at most kMaxParentAttempts
// parent attempts and candidates are open at once (the rest of a proposed
// list waits); a child whose unsent output passes the output limit is
// dropped; the bytes of a frame still arriving count against the client's
// frame budget, and a connection that would pass it is closed.
//
// Process-wide single object (Instance()); GUI thread only.
#pragma once

#include "qtclient/peer/framebudget.h"
#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/stream.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <unordered_map>
#include <utility>

class QTcpSocket;

class DNetManager : public QObject, public DataHandler {
    Q_OBJECT
public:
    // Message codes of "D" connections (one byte).
    static constexpr quint8 kDistributedMessage = 3;
    static constexpr quint8 kLevelMessage = 4;
    static constexpr quint8 kGroupLeaderMessage = 5;
    static constexpr quint8 kChildDepthMessage = 7;
    // Inner code of a distributed message that is a search request.
    static constexpr quint32 kSearchRequest = 49;

    // Longest frame body accepted on a "D" connection. A search holds two
    // strings of at most 128 KiB each; 1 MiB leaves ample room.
    static constexpr qint32 kMaxFrameLength = 1 << 20;
    // Parent attempts under way plus open candidates, at most.
    static constexpr int kMaxParentAttempts = 10;
    // Proposed parents kept waiting for a free attempt slot.
    static constexpr int kMaxQueuedParents = 100;
    // An attempt the peer layer never reports on frees its slot after this.
    static constexpr qint64 kParentAttemptLifetimeMs = 120000;
    // What is kept for children that do not take what they are sent. Past
    // one child's unsent bytes, messages for that child are dropped; past
    // the unsent bytes of all children together, messages for every child
    // that is behind are dropped, but for level and group-leader changes:
    // the newest of each waits beside the child's connection and goes out
    // once the child has room for it. A child that is behind for this many
    // messages (or this many bytes of them) while taking nothing at all is
    // taken for gone and dropped.
    static constexpr qint64 kDefaultChildOutputLimit = 256 << 10;
    static constexpr qint64 kAllChildrenOutputLimit = 4 << 20;
    static constexpr int kMaxChildLostMessages = 500;
    static constexpr qint64 kMaxChildLostBytes = 1 << 20;
    // The parent must send a search at least this often (whole seconds).
    static constexpr qint64 kParentSilenceLimitSeconds = 61;

    // Declares the item types, connects the server connection, the peer
    // layer and the 30-second timer when they exist, and sets the
    // process-wide pointer. The frame budget outlives the manager.
    explicit DNetManager(FrameBudget& frameBudget);
    // Deletes the connections it owns, without running any closing logic.
    ~DNetManager() override;

    static DNetManager* Instance();

    // A never-decreasing millisecond count; tests replace it.
    void SetClock(std::function<qint64()> monotonicMs) { m_monotonicMs = std::move(monotonicMs); }
    void SetChildOutputLimit(qint64 bytes) { m_childOutputLimit = bytes; }

    // The capacity rule; reports SM_CAN_PARENT when its result changes.
    void UpdateCanParent();
    // Recomputes the own child depth from the children's reports.
    void UpdateChildDepth();
    // Whether a child that is behind may lose a message. A distributed
    // message may be lost: the next one does not depend on it. A level or
    // group-leader change may not: it is sent only when the value changes,
    // so a child that lost it would keep a wrong one and pass it down.
    enum class Delivery { MayDrop, Always };
    // Writes one frame holding the bytes to every child. A message that
    // must arrive waits for a child that is behind, in place of the one of
    // its kind that waited before, and counts towards dropping a child that
    // takes nothing.
    void SendToChildren(const char* body, int size, Delivery delivery = Delivery::MayDrop);
    void SendToChildren(const MemStream& message, Delivery delivery = Delivery::MayDrop)
    {
        SendToChildren(message.data(), message.size(), delivery);
    }
    // A message from the parent, a candidate or (socket null) the server; the
    // read position is on the code byte.
    void HandleParentMessage(QTcpSocket* socket, MemStream& message);
    void HandleChildMessage(QTcpSocket* socket, MemStream& message);

    // State, for the diagnostics and tests.
    bool HasParent() const;
    QString ParentUser() const;
    QTcpSocket* ParentSocket() const;
    // -1 when the node has no level.
    int Level() const;
    QString GroupLeader() const;
    int ChildDepth() const;
    bool CanParent() const { return m_canParent; }
    int ChildCount() const;
    int CandidateCount() const;
    // Unsent bytes of all children, and the messages dropped for children
    // that were behind.
    qint64 ChildOutput() const;
    // Level and group-leader changes waiting for children that are behind.
    int WaitingChanges() const;
    quint64 LostChildMessages() const { return m_lostChildMessages; }
    // Parent attempts under way and proposed parents waiting.
    int ParentAttemptsInFlight() const { return int(m_attempts.size()); }
    int QueuedParents() const { return int(m_queuedParents.size()); }

    void OnUploadSpeedChanged(const Item& setting);

signals:
    // One search request read from the tree or the server; the shares side
    // answers it to the searching user directly.
    void DNetSearchRequest(QString i_user, quint32 i_req, QString i_searchText);

public slots:
    void OnDNetParentMinSpeed(int i_speed);
    void OnDNetParentSpeedConnectionRatio(int i_ratio);
    void OnDNetPossibleParents(UserAddressList& i_parentList);
    void OnDNetMessage(MemStream& i_message);
    void OnDNetDeliveryReport(int i_req);
    void OnDNetReset();
    void OnDNetConnectionAccepted(QString i_user, QTcpSocket* ip_socket);
    void OnSocketReadyToRead();
    void OnSocketError(QAbstractSocket::SocketError);
    void OnSocketClosed();
    void OnConnected();
    void OnDNetConnectionRequested(QString i_user, QTcpSocket* ip_socket);
    void OnChildSocketReadyToRead();
    void OnChildSocketError(QAbstractSocket::SocketError);
    void OnChildSocketClosed();
    // A child took some of its output: the changes waiting for it may fit.
    void OnChildBytesWritten(qint64);
    void EveryHalfMinute();
    // The peer layer gave up reaching a user: a parent attempt slot frees.
    void OnConnectionToUserFailed(QString i_user, QString i_type);

private:
    enum class Source { Server, Candidate, Parent };

    void DeclareTypes();
    // Handles the frames complete in the socket, then counts what is left
    // against the frame budget.
    void ReadFrames(QTcpSocket* socket, bool fromChild);
    void ReadCompleteFrames(QTcpSocket* socket, bool fromChild);
    void WriteFrame(QTcpSocket* socket, const char* body, int size);
    void SendLevelMessage(QTcpSocket* socket, quint32 level);
    void SendGroupLeaderMessage(QTcpSocket* socket, const QString& leader);
    void SendLevelToChildren(quint32 level);
    void SendGroupLeaderToChildren(const QString& leader);
    // Whether a frame of that size would pass the bounds of a child with
    // that much unsent, beside that much of all children.
    bool IsBehind(qint64 queued, qint64 frame, qint64 total) const;
    // Writes the changes waiting for the child, in the order of their kinds,
    // as far as the bounds let; queued and total follow. True when none is
    // left waiting.
    bool WriteWaitingChanges(QTcpSocket* socket, qint64& queued, qint64& total);

    void ApplyLevel(Source source, QTcpSocket* socket, quint32 announced);
    void ApplyGroupLeader(Source source, QTcpSocket* socket, const QString& leader, const char* body, int size);
    void AdoptParent(QTcpSocket* socket);

    // Parent and candidate connections closed or failed.
    void ParentOrCandidateGone(QTcpSocket* socket);
    void ChildGone(QTcpSocket* socket);
    // Ends a connection that broke the rules: no more notifications, then the
    // closing of its role.
    void CloseParentOrCandidate(QTcpSocket* socket);
    void CloseChild(QTcpSocket* socket);
    // Stops notifications, closes and schedules deletion.
    void Discard(QTcpSocket* socket);
    void Take(QTcpSocket* socket);
    // The connection is no longer ours, nor are the bytes it held.
    void Forget(QTcpSocket* socket);

    void StartParentAttempts();
    void StartParentAttempt(const QString& user, const TCPAddress& address);
    void ParentAttemptDone(const QString& user);

    Item Global(const char* name) const;
    QString GlobalValue(const char* name) const;
    void SetGlobalValue(const char* name, const ItemKey& value);
    void ClearGlobalValue(const char* name);
    QTcpSocket* SocketNamed(const Item& item) const;
    QString OwnUser() const;
    qint64 Now() const { return m_monotonicMs(); }

    MemStream m_receiveBuffer;
    int m_parentMinSpeed = -1;
    int m_parentSpeedConnectionRatio = -1;
    bool m_canParent = false;
    // Monotonic ms of the last search request, or -1.
    qint64 m_lastSearchMs = -1;
    qint64 m_childOutputLimit = kDefaultChildOutputLimit;
    // Messages each child was behind for since it last took anything (lost,
    // or queued past the bounds when they must arrive), and its unsent bytes
    // then.
    struct ChildLosses {
        int lost = 0;
        qint64 lostBytes = 0;
        qint64 queued = 0;
    };
    QHash<const QTcpSocket*, ChildLosses> m_childLosses;
    quint64 m_lostChildMessages = 0;
    // The newest level and group-leader change (message bodies) not yet
    // written for a child that is behind: each supersedes the one before it.
    struct PendingChanges {
        QByteArray level;
        QByteArray leader;
    };
    QHash<const QTcpSocket*, PendingChanges> m_waitingChanges;

    // Every "D" connection this object owns; a name read from the store is
    // used as a connection only when it is in here.
    QSet<QTcpSocket*> m_sockets;
    FrameBudget& m_frameBudget;
    // Each connection's share of the frame budget.
    std::unordered_map<const QTcpSocket*, FrameBudget::Holding> m_held;
    // Parent attempts under way: user name to start time (monotonic ms).
    QHash<QString, qint64> m_attempts;
    std::deque<std::pair<QString, TCPAddress>> m_queuedParents;

    std::function<qint64()> m_monotonicMs;

    static DNetManager* s_instance;
};
