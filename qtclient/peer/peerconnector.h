// PeerConnector: the peer layer's outgoing connections. To reach a user it
// starts a direct attempt and a request relayed by the central server in
// parallel, and gives up on the user only when both have failed or expired;
// it also answers other users' relayed requests by connecting to them.
//
// It belongs to the PeerMessenger: the sockets it opens are the messenger's
// children, notify the messenger, and become the messenger's messaging
// connections or are handed over to their owners once connected.
#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

class Item;
class PeerMessenger;
class QObject;
class QTcpSocket;

class PeerConnector {
public:
    // What the attempts need of the messenger's own socket records: their
    // clocks, the time each socket was opened in its current role, and the
    // roles a connected socket takes.
    class Sockets {
    public:
        virtual qint64 MonotonicNow() const = 0;
        virtual QString NowText() const = 0;
        // How long ago a time was: from the monotonic stamp when one is
        // known, else from the text attribute against the local clock.
        virtual qint64 AgeMs(const qint64* monotonicStamp, const Item& textValue) const = 0;
        virtual const qint64* SocketSince(const QObject* socket) const = 0;
        // The socket was opened now as an attempt; its attempt ended.
        virtual void NoteAttemptOpened(const QObject* socket) = 0;
        virtual void ForgetAttempt(const QObject* socket) = 0;
        // The roles of a connected socket: a messaging connection, another
        // component's socket, or a file connection whose token comes first.
        virtual void OpenMessagingConnection(QTcpSocket* socket, const QString& user, bool obfuscated) = 0;
        virtual void HandOver(QTcpSocket* socket) = 0;
        virtual void AwaitFileToken(QTcpSocket* socket, const QString& user) = 0;

    protected:
        ~Sockets() = default;
    };

    // messenger: the sockets' parent, whose slots they notify and whose
    // signals report the connections handed over.
    PeerConnector(PeerMessenger& messenger, Sockets& sockets);
    PeerConnector(const PeerConnector&) = delete;
    PeerConnector& operator=(const PeerConnector&) = delete;

    // Starts a direct and a server-relayed attempt of the type ("P", "F" or
    // "D") unless one to that user of that type is under way.
    void ConnectToUser(const QString& user, const QString& type);
    // The address of a user arrived: the attempts that waited for it start.
    void OnUserAddressKnown(const Item& user);
    // The direct attempt's socket connected or failed.
    void OnConnectToPeerSocketConnected(QTcpSocket* socket);
    void OnConnectToPeerSocketError(QObject* socket);
    // Removes the request when neither half of it is left, and reports the
    // failure.
    void CheckConnectToPeerRequest(const Item& request);
    void DisposeConnectToPeerRequest(const Item& request);
    // The server reports that the relayed half failed.
    void OnIndirectPeerConnectionFailure(uint token);
    // Another user asks us, through the server, to connect to them.
    void OnPeerConnectionRequest(const Item& request);
    void OnIndirectResponseSocketConnected(QTcpSocket* socket);
    // The relayed half of that token is gone.
    void ForgetIndirectRequest(quint32 token);
    // The housekeeping pass: relayed halves the server never answered and
    // direct attempts that take too long.
    void ExpireAttempts();

    // Whether an answer to a relayed request that arrives from the IPv4
    // address (host order) may be the user's, whom the server placed at the
    // given address (0: none given). A peer behind the same router as us
    // reaches us from its address on the local network, not from the one
    // the server knows, so a private, loopback or link-local address is not
    // held against the answer: the random token alone tells it apart.
    static bool MayBeUsersAnswer(quint32 from, quint32 given);

private:
    void StartDirectAttempt(const Item& request, const Item& user, const QString& type);

    PeerMessenger& m_messenger;
    Sockets& m_sockets;
    // When each relayed request was sent (monotonic ms), by its token.
    QHash<quint32, qint64> m_indirectSentAt;
};
