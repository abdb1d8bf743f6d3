/*
 * Records which socket last carried each user's shared-file list and how many bytes were queued on
 * that socket after it, so that InFlight can tell whether the list still sits in the write buffer.
 * Note starts a record, CountWrite adds to it, InFlight removes records whose list has left, and
 * Forget drops the record of a closed socket.
 */
#include "qtclient/peer/listreplytracker.h"

void ListReplyTracker::Note(const QString& user, QTcpSocket* socket)
{
    // The earlier socket's byte count is dropped so that it can no longer vouch for this user.
    if (QTcpSocket* earlier = m_sockets.value(user))
        m_replies.remove(earlier);
    m_sockets.insert(user, socket);
    m_replies.insert(socket, Reply{user, 0});
}

void ListReplyTracker::CountWrite(const QObject* socket, qint64 bytes)
{
    const auto after = m_replies.find(socket);
    if (after != m_replies.end())
        after->bytesAfter += bytes;
}

bool ListReplyTracker::InFlight(const QString& user)
{
    const auto noted = m_sockets.find(user);
    if (noted == m_sockets.end())
        return false;
    const QPointer<QTcpSocket> socket = noted.value();
    // A destroyed socket leaves the QPointer null, so its list counts as gone.
    const auto after = socket ? m_replies.find(socket.data()) : m_replies.end();
    // Writes leave in order: while more is waiting than was written after
    // the list, part of the list is still here.
    if (after != m_replies.end() && socket->bytesToWrite() > after->bytesAfter)
        return true;
    if (after != m_replies.end())
        m_replies.erase(after);
    m_sockets.erase(noted);
    return false;
}

void ListReplyTracker::Forget(const QObject* socket)
{
    const auto reply = m_replies.find(socket);
    if (reply == m_replies.end())
        return;
    const auto noted = m_sockets.find(reply->user);
    if (noted != m_sockets.end() && (noted.value().isNull() || noted.value().data() == socket))
        m_sockets.erase(noted);
    m_replies.erase(reply);
}
