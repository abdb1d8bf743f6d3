// ListReplyTracker: which user's shared-file list is still on its way. A
// user who asks for the list again while part of the last one still waits in
// the socket gets no second copy; the list counts as gone once the only bytes
// waiting on its socket are those written after it.
//
// Each note goes with its connection: names come from peers and may be
// long, so none is kept past the socket it was written on.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QtGlobal>

class QObject;

class ListReplyTracker {
public:
    // The user's list was just written on the socket: it is the user's list
    // in flight, and one noted earlier on another socket no longer is.
    void Note(const QString& user, QTcpSocket* socket);
    // A frame of that many bytes is about to be written on the socket.
    void CountWrite(const QObject* socket, qint64 bytes);
    // Whether part of the user's last list still waits in its socket; a list
    // that has left is forgotten.
    bool InFlight(const QString& user);
    // The socket is gone: so is its list, and its user's note of it.
    void Forget(const QObject* socket);
    // Users whose last list may still be on its way.
    int Count() const { return m_sockets.size(); }

private:
    struct Reply {
        QString user;
        qint64 bytesAfter = 0;
    };
    // The socket of each user's last list, and for each such socket the
    // user and the bytes written on it after the list.
    QHash<QString, QPointer<QTcpSocket>> m_sockets;
    QHash<const QObject*, Reply> m_replies;
};
