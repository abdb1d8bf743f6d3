// PeerMessageReader: reads the peer messages that arrive on a messaging
// connection once it is identified, and reports each through the
// PeerMessenger's signals. A message that cannot be read ends the
// connection; codes this client does not act on are dropped.
#pragma once

#include "qtclient/store/memstream.h"

#include <QString>
#include <QtGlobal>

class PeerMessenger;

class PeerMessageReader {
public:
    // What answering another user's request for our shared-file list needs
    // of the messenger: the shares' list and the one list in flight per user.
    class ListReplies {
    public:
        // Whether the shares build lists at all.
        virtual bool CanListShares() const = 0;
        // The whole list message for the user; empty when it cannot be sent.
        virtual MemStream SharedFileList(const QString& user) = 0;
        // Whether part of the list last sent to the user still waits to leave.
        virtual bool ListReplyInFlight(const QString& user) = 0;
        // Sends the list and keeps it as the user's list in flight.
        virtual void SendListReply(const QString& user, const MemStream& list) = 0;

    protected:
        ~ListReplies() = default;
    };

    // messenger: whose signals report what arrives.
    PeerMessageReader(PeerMessenger& messenger, ListReplies& lists);
    PeerMessageReader(const PeerMessageReader&) = delete;
    PeerMessageReader& operator=(const PeerMessageReader&) = delete;

    // One message of the user after its code (read position past the code);
    // false for a malformed message.
    bool Dispatch(const QString& user, quint32 code, MemStream& message);

private:
    // One reader per code; false for a malformed message.
    bool ReadTransferRequest(const QString& user, MemStream& message);
    bool ReadTransferResponse(const QString& user, MemStream& message);
    bool ReadUserInfoReply(const QString& user, MemStream& message);
    // Browsing and searching.
    bool AnswerSharedFileListRequest(const QString& user);
    bool ReadSharedFilesInFolderRequest(const QString& user, MemStream& message);
    bool ReadSharedFileList(const QString& user, MemStream& message);
    bool ReadSharedFilesInFolder(const QString& user, MemStream& message);
    bool ReadSearchResults(const QString& user, MemStream& message);

    PeerMessenger& m_messenger;
    ListReplies& m_lists;
};
