// PeerMessageWriter: builds the peer messages this client sends, each in a
// fresh stream, and hands it to the PeerMessenger, which writes it on the
// user's messaging connection or queues it until one exists. Sizes travel
// as u64.
#pragma once

#include <QString>
#include <QtGlobal>

#include <string>

class PeerMessenger;

class PeerMessageWriter {
public:
    explicit PeerMessageWriter(PeerMessenger& messenger);
    PeerMessageWriter(const PeerMessageWriter&) = delete;
    PeerMessageWriter& operator=(const PeerMessageWriter&) = delete;

    // PM_TRANSFER_REQUEST (upload direction); takes the next request number
    // from the setting transfer_req_counter and returns it.
    quint32 SendTransferRequest(const QString& user, const QString& file, qint64 size);
    void SendGetSharedFileList(const QString& user);
    // The file name as the other user sent it, byte for byte. One of the
    // user's own requests: it waits outside the bounds on unsent messages.
    void SendQueueUpload(const QString& user, const std::string& file);
    void SendTransferDenied(const QString& user, quint32 request, const QString& reason);
    // The size follows only when hasSize is set.
    void SendTransferAllowed(const QString& user, quint32 request, bool hasSize, qint64 size);
    void SendUploadDenied(const QString& user, const QString& file, const QString& reason);
    void SendUploadPlaceInLine(const QString& user, const QString& file, quint32 place);
    // Code 60: offers the file to the user, who may queue it as a download.
    void SendUploadNotice(const QString& user, const QString& file, qint64 size);
    void SendUserInfoRequest(const QString& user);
    // Returns the token the answer will carry (0, 1, 2 ... per run).
    quint32 SendGetSharedFilesInFolder(const QString& user, const QString& folder);

private:
    PeerMessenger& m_messenger;
    quint32 m_folderRequestToken = 0;
};
