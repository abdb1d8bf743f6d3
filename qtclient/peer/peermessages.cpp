// The peer messages this client builds, the dispatch of received ones and
// the reading of the transfer, queue and user-info messages. Browsing and
// searching are read in peerbrowse.cpp.
#include "qtclient/peer/peermessenger.h"

#include "qtclient/store/globalsettings.h"

#include <QByteArray>

#include <vector>

namespace {

// Codes read and written in this file; each message starts with one of them as a u32. A received
// code missing from this list reaches the default branch of DispatchPeerMessage and is dropped
// without closing anything.
enum PeerCode : quint32 {
    kGetSharedFileList = 4,
    kSharedFileList = 5,
    kFileSearchResult = 9,
    kUserInfoRequest = 15,
    kUserInfoReply = 16,
    kGetSharedFilesInFolder = 36,
    kSharedFilesInFolder = 37,
    kTransferRequest = 40,
    kTransferResponse = 41,
    kQueueUpload = 43,
    kUploadPlaceInLine = 44,
    kUploadFailed = 46,
    kUploadDenied = 50,
    kUploadPlaceInLineRequest = 51,
    kUploadNotice = 60,
};

// Global setting holding the next transfer request number as text, so the numbering carries on
// across runs.
const char* const kTransferCounter = "transfer_req_counter";

// A fresh stream holding only the code; every builder below appends its fields after it, in the
// order the reading side expects.
MemStream Start(quint32 code)
{
    MemStream message;
    message.writeNumber<quint32>(code);
    return message;
}

} // namespace

// --- building ---------------------------------------------------------------------

quint32 PeerMessenger::SendTransferRequest(const QString& user, const QString& file, qint64 size)
{
    bool ok = false;
    // When the setting is absent or not a number, toUInt reports failure and numbering starts at
    // 0.
    quint32 request = GlobalSetting(kTransferCounter).toUInt(&ok);
    if (!ok)
        request = 0;
    // Stored before the message goes out, so a request that re-enters the
    // messenger still gets a number of its own.
    SetGlobalSetting(kTransferCounter, QString::number(quint32(request + 1)));

    // Layout: direction 1, request number, file name, size as u64; ReadTransferRequest reads a
    // size only for direction 1.
    MemStream message = Start(kTransferRequest);
    message.writeNumber<quint32>(1);
    message.writeNumber<quint32>(request);
    message.writeQString(file);
    message.writeNumber<quint64>(quint64(size));
    SendMessageToUser(user, message);
    return request;
}

void PeerMessenger::SendGetSharedFileList(const QString& user)
{
    // The request is the code alone, with no fields.
    SendMessageToUser(user, Start(kGetSharedFileList));
}

void PeerMessenger::SendQueueUpload(const QString& user, const std::string& file)
{
    // The name is written as raw bytes, exactly as the other user sent it.
    MemStream message = Start(kQueueUpload);
    message.writeStdString(file);
    SendMessageToUser(user, message);
}

void PeerMessenger::SendTransferDenied(const QString& user, quint32 request, const QString& reason)
{
    // Refusal layout: request number, accepted byte 0, then the reason, which ReadTransferResponse
    // requires in that case.
    MemStream message = Start(kTransferResponse);
    message.writeNumber<quint32>(request);
    message.writeNumber<quint8>(0);
    message.writeQString(reason);
    SendMessageToUser(user, message);
}

void PeerMessenger::SendTransferAllowed(const QString& user, quint32 request, bool hasSize, qint64 size)
{
    // Accepted byte 1; the size follows only with hasSize, and the reading side accepts its
    // absence.
    MemStream message = Start(kTransferResponse);
    message.writeNumber<quint32>(request);
    message.writeNumber<quint8>(1);
    if (hasSize)
        message.writeNumber<quint64>(quint64(size));
    SendMessageToUser(user, message);
}

void PeerMessenger::SendUploadDenied(const QString& user, const QString& file, const QString& reason)
{
    MemStream message = Start(kUploadDenied);
    message.writeQString(file);
    message.writeQString(reason);
    SendMessageToUser(user, message);
}

void PeerMessenger::SendUploadPlaceInLine(const QString& user, const QString& file, quint32 place)
{
    // File name then place as u32, matching what the kUploadPlaceInLine branch of
    // DispatchPeerMessage reads.
    MemStream message = Start(kUploadPlaceInLine);
    message.writeQString(file);
    message.writeNumber<quint32>(place);
    SendMessageToUser(user, message);
}

void PeerMessenger::SendUploadNotice(const QString& user, const QString& file, qint64 size)
{
    MemStream message = Start(kUploadNotice);
    message.writeQString(file);
    message.writeNumber<quint64>(quint64(size));
    SendMessageToUser(user, message);
}

void PeerMessenger::SendUserInfoRequest(const QString& user)
{
    SendMessageToUser(user, Start(kUserInfoRequest));
}

quint32 PeerMessenger::SendGetSharedFilesInFolder(const QString& user, const QString& folder)
{
    // Post-increment: the first request carries token 0. The value is returned so the caller can
    // match the answer, which carries the same token.
    const quint32 token = m_folderRequestToken++;
    MemStream message = Start(kGetSharedFilesInFolder);
    message.writeNumber<quint32>(token);
    message.writeQString(folder);
    SendMessageToUser(user, message);
    return token;
}

void PeerMessenger::OpenFileConnection(const QString& user)
{
    // "F" and "D" are connection types that HandleFirstMessage tells apart when the peer
    // introduces itself.
    ConnectToUser(user, QStringLiteral("F"));
}

void PeerMessenger::OpenDNetConnection(const QString& user)
{
    ConnectToUser(user, QStringLiteral("D"));
}

// --- reading ----------------------------------------------------------------------

bool PeerMessenger::DispatchPeerMessage(const QString& user, quint32 code, MemStream& message)
{
    // Each case reads its fields in order and returns false as soon as one is missing, which marks
    // the message malformed; true covers both handled and ignored codes. The read position is
    // already past the code.
    switch (code) {
    case kFileSearchResult:
        return ReadSearchResults(user, message);
    case kGetSharedFileList:
        return AnswerSharedFileListRequest(user);
    case kSharedFileList:
        return ReadSharedFileList(user, message);
    case kTransferRequest:
        return ReadTransferRequest(user, message);
    case kQueueUpload: {
        QString file;
        if (!message.readQString(file))
            return false;
        emit QueueUploadRequested(user, file);
        return true;
    }
    // The size is a u64 on the wire and is passed on as qlonglong.
    case kUploadNotice: {
        std::string file;
        quint64 size = 0;
        if (!message.readStdString(file) || !message.readNumber(size))
            return false;
        emit QueueDownloadRequested(user, file, qlonglong(size));
        return true;
    }
    case kTransferResponse:
        return ReadTransferResponse(user, message);
    case kUploadFailed: {
        std::string file;
        if (!message.readStdString(file))
            return false;
        emit UploadFailed(user, file);
        return true;
    }
    case kUploadDenied: {
        std::string file;
        QString reason;
        if (!message.readStdString(file) || !message.readQString(reason))
            return false;
        emit UploadDenied(user, file, reason);
        return true;
    }
    case kGetSharedFilesInFolder:
        return ReadSharedFilesInFolderRequest(user, message);
    case kSharedFilesInFolder:
        return ReadSharedFilesInFolder(user, message);
    case kUploadPlaceInLine: {
        std::string file;
        quint32 place = 0;
        // Place is a u32 and is passed on as int.
        if (!message.readStdString(file) || !message.readNumber(place))
            return false;
        emit DownloadPlaceInLine(user, file, int(place));
        return true;
    }
    case kUploadPlaceInLineRequest: {
        QString file;
        if (!message.readQString(file))
            return false;
        emit UploadPlaceInLineRequested(user, file);
        return true;
    }
    // The request has no fields, so nothing is read.
    case kUserInfoRequest:
        emit UserInfoRequested(user);
        return true;
    case kUserInfoReply:
        return ReadUserInfoReply(user, message);
    default:
        // Codes this client does not act on are dropped; the connection
        // stays.
        return true;
    }
}

// Only direction 1 carries a size; any other direction is emitted with size 0 and nothing after
// the file name is read.
bool PeerMessenger::ReadTransferRequest(const QString& user, MemStream& message)
{
    quint32 direction = 0;
    quint32 request = 0;
    std::string file;
    if (!message.readNumber(direction) || !message.readNumber(request) || !message.readStdString(file))
        return false;
    quint64 size = 0;
    if (direction == 1 && !message.readNumber(size))
        return false;
    emit FileTransferRequested(user, int(direction), request, file, qlonglong(size));
    return true;
}

bool PeerMessenger::ReadTransferResponse(const QString& user, MemStream& message)
{
    quint32 request = 0;
    quint8 accepted = 0;
    if (!message.readNumber(request) || !message.readNumber(accepted))
        return false;
    if (accepted != 0) {
        // The size is optional: some clients accept without it.
        quint64 size = 0;
        // A failed read here is not an error: sizeReceived tells listeners "no size" apart from a
        // real size of 0.
        const bool sizeReceived = message.readNumber(size);
        emit FileTransferResponse(user, request, true, sizeReceived, sizeReceived ? qlonglong(size) : 0, QString());
        return true;
    }
    QString reason;
    // A refusal without a readable reason is malformed.
    if (!message.readQString(reason))
        return false;
    emit FileTransferResponse(user, request, false, false, 0, reason);
    return true;
}

// Layout: description, picture flag, optional length-prefixed picture, upload slots, queued
// uploads, free-slot flag; every field except the picture is required.
bool PeerMessenger::ReadUserInfoReply(const QString& user, MemStream& message)
{
    QString description;
    quint8 hasPicture = 0;
    if (!message.readQString(description) || !message.readNumber(hasPicture))
        return false;
    QByteArray picture;
    if (hasPicture != 0) {
        quint32 length = 0;
        // The length is checked against what the message holds before any
        // buffer is made for it.
        if (!message.readNumber(length) || length > quint32(message.bytesAvailable()))
            return false;
        // The int cast cannot overflow here, because length has just been bounded by
        // bytesAvailable; for example, a length of 1000000 with 200 bytes left fails before the
        // resize.
        picture.resize(int(length));
        if (!message.read(picture.data(), int(length)))
            return false;
    }
    quint32 uploadSlots = 0;
    quint32 queuedUploads = 0;
    quint8 freeSlots = 0;
    if (!message.readNumber(uploadSlots) || !message.readNumber(queuedUploads) || !message.readNumber(freeSlots))
        return false;
    // The picture pointer refers to the local buffer, which lives only until this function
    // returns.
    emit UserInfoReceived(user, description, hasPicture != 0, hasPicture != 0 ? picture.data() : nullptr,
                          hasPicture != 0 ? picture.size() : 0, int(uploadSlots), int(queuedUploads),
                          freeSlots != 0);
    return true;
}
