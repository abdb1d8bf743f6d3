// PeerMessageReader: reads the peer messages that arrive on a messaging
// connection once it is identified, and reports each through the
// PeerMessenger's signals. A message that cannot be read ends the
// connection; codes this client does not act on are dropped.
#pragma once

#include <QString>
#include <QtGlobal>

class MemStream;
class PeerMessenger;

class PeerMessageReader {
public:
    explicit PeerMessageReader(PeerMessenger& messenger);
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
};
