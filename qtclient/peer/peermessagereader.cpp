// The reading of received peer messages: the dispatch by code, the transfer,
// queue and user-info messages, and browsing and searching.
//
// The answers (codes 5, 9 and 37) carry a zlib stream after the code. Their
// expansion and records are bounded by PeerPayload: a payload that will not
// expand within the cap reads as empty, so every required read fails, and a
// message whose records run past the budget is dropped whole. Running out of
// memory all the same drops the message and keeps the connection.
#include "qtclient/peer/peermessagereader.h"

#include "qtclient/peer/folderrequests.h"
#include "qtclient/peer/peercodes.h"
#include "qtclient/peer/peeritems.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/peer/peerpayload.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/log.h"

#include <QByteArray>

#include <list>
#include <memory>
#include <new>
#include <vector>

using namespace PeerCodes;

namespace {

// The rest of the message after the code, expanded; empty when it cannot be.
MemStream ExpandRest(MemStream& message)
{
    MemStream payload;
    PeerPayload::Expand(message.data() + message.readIndex(), message.bytesAvailable(), payload);
    return payload;
}

bool IsUnsharedUser(const QString& user)
{
    DataStore& store = DataStore::Instance();
    Type* unshared = store.FindType("unshared");
    if (!unshared)
        return false;
    const Item item = store.GetType("user").FindItem(user);
    return item && item.HasRelatedOfType(*unshared);
}

void LogDropped(const QString& what, const QString& user)
{
    Log(PeerItems::kPeerMessengerArea, 2, QStringLiteral("%1 from user %2 is too large, dropped").arg(what, user));
}

void LogUnasked(const QString& user)
{
    Log(PeerItems::kPeerMessengerArea, 2,
        QStringLiteral("Folder contents from user %1 answer no request of ours, dropped").arg(user));
}

} // namespace

PeerMessageReader::PeerMessageReader(PeerMessenger& messenger, ListReplies& lists)
    : m_messenger(messenger), m_lists(lists)
{}

bool PeerMessageReader::Dispatch(const QString& user, quint32 code, MemStream& message)
{
    switch (code) {
    case kFileSearchResult: return ReadSearchResults(user, message);
    case kGetSharedFileList: return AnswerSharedFileListRequest(user);
    case kSharedFileList: return ReadSharedFileList(user, message);
    case kTransferRequest: return ReadTransferRequest(user, message);
    case kQueueUpload: {
        QString file;
        if (!message.readQString(file))
            return false;
        emit m_messenger.QueueUploadRequested(user, file);
        return true;
    }
    case kUploadNotice: {
        std::string file;
        quint64 size = 0;
        if (!message.readStdString(file) || !message.readNumber(size))
            return false;
        emit m_messenger.QueueDownloadRequested(user, file, qlonglong(size));
        return true;
    }
    case kTransferResponse: return ReadTransferResponse(user, message);
    case kUploadFailed: {
        std::string file;
        if (!message.readStdString(file))
            return false;
        emit m_messenger.UploadFailed(user, file);
        return true;
    }
    case kUploadDenied: {
        std::string file;
        QString reason;
        if (!message.readStdString(file) || !message.readQString(reason))
            return false;
        emit m_messenger.UploadDenied(user, file, reason);
        return true;
    }
    case kGetSharedFilesInFolder: return ReadSharedFilesInFolderRequest(user, message);
    case kSharedFilesInFolder: return ReadSharedFilesInFolder(user, message);
    case kUploadPlaceInLine: {
        std::string file;
        quint32 place = 0;
        if (!message.readStdString(file) || !message.readNumber(place))
            return false;
        emit m_messenger.DownloadPlaceInLine(user, file, int(place));
        return true;
    }
    case kUploadPlaceInLineRequest: {
        QString file;
        if (!message.readQString(file))
            return false;
        emit m_messenger.UploadPlaceInLineRequested(user, file);
        return true;
    }
    case kUserInfoRequest: emit m_messenger.UserInfoRequested(user); return true;
    case kUserInfoReply: return ReadUserInfoReply(user, message);
    default:
        // Codes this client does not act on are dropped; the connection
        // stays.
        return true;
    }
}

bool PeerMessageReader::ReadTransferRequest(const QString& user, MemStream& message)
{
    quint32 direction = 0;
    quint32 request = 0;
    std::string file;
    if (!message.readNumber(direction) || !message.readNumber(request) || !message.readStdString(file))
        return false;
    quint64 size = 0;
    if (direction == 1 && !message.readNumber(size))
        return false;
    emit m_messenger.FileTransferRequested(user, int(direction), request, file, qlonglong(size));
    return true;
}

bool PeerMessageReader::ReadTransferResponse(const QString& user, MemStream& message)
{
    quint32 request = 0;
    quint8 accepted = 0;
    if (!message.readNumber(request) || !message.readNumber(accepted))
        return false;
    if (accepted != 0) {
        // The size is optional: some clients accept without it.
        quint64 size = 0;
        const bool sizeReceived = message.readNumber(size);
        emit m_messenger.FileTransferResponse(user, request, true, sizeReceived, sizeReceived ? qlonglong(size) : 0,
                                              QString());
        return true;
    }
    QString reason;
    if (!message.readQString(reason))
        return false;
    emit m_messenger.FileTransferResponse(user, request, false, false, 0, reason);
    return true;
}

bool PeerMessageReader::ReadUserInfoReply(const QString& user, MemStream& message)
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
        picture.resize(int(length));
        if (!message.read(picture.data(), int(length)))
            return false;
    }
    quint32 uploadSlots = 0;
    quint32 queuedUploads = 0;
    quint8 freeSlots = 0;
    if (!message.readNumber(uploadSlots) || !message.readNumber(queuedUploads) || !message.readNumber(freeSlots))
        return false;
    emit m_messenger.UserInfoReceived(user, description, hasPicture != 0, hasPicture != 0 ? picture.data() : nullptr,
                                      hasPicture != 0 ? picture.size() : 0, int(uploadSlots), int(queuedUploads),
                                      freeSlots != 0);
    return true;
}

bool PeerMessageReader::AnswerSharedFileListRequest(const QString& user)
{
    if (!m_lists.CanListShares())
        return true;
    // One list at a time: requests that come while the last list has not
    // left get nothing more (the list on its way answers them).
    if (m_lists.ListReplyInFlight(user)) {
        Log(PeerItems::kPeerMessengerArea, 2,
            QStringLiteral("Shared file list request from user %1 dropped, the last list is still being sent")
                .arg(user));
        return true;
    }
    const MemStream list = m_lists.SharedFileList(user);
    if (list.size() == 0)
        return true;
    m_lists.SendListReply(user, list);
    return true;
}

bool PeerMessageReader::ReadSharedFilesInFolderRequest(const QString& user, MemStream& message)
{
    quint32 token = 0;
    QString folder;
    if (!message.readNumber(token) || !message.readQString(folder))
        return false;
    emit m_messenger.SharedFilesInFolderRequested(user, token, folder);
    return true;
}

bool PeerMessageReader::ReadSharedFileList(const QString& user, MemStream& message)
{
    try {
        MemStream expanded = ExpandRest(message);
        PeerPayload payload(expanded);
        auto publicShare = std::make_shared<FileInfoMap>();
        if (!payload.ReadFileInfoMap(*publicShare)) {
            if (payload.OverBudget())
                LogDropped(QStringLiteral("Shared file list"), user);
            return false;
        }
        AttributeTranslationTable table;
        auto privateShare = std::make_shared<FileInfoMap>();
        // Both later parts are optional; once one is unreadable the bytes
        // after it mean nothing.
        if (payload.ReadAttributeTranslationTable(table)) {
            if (!payload.ReadFileInfoMap(*privateShare))
                privateShare->clear();
        } else {
            table.clear();
        }
        if (payload.OverBudget()) {
            LogDropped(QStringLiteral("Shared file list"), user);
            return false;
        }
        expanded = MemStream();
        emit m_messenger.UserShare(user, publicShare, privateShare, table);
        return true;
    } catch (const std::bad_alloc&) {
        LogDropped(QStringLiteral("Shared file list"), user);
        return true;
    }
}

bool PeerMessageReader::ReadSharedFilesInFolder(const QString& user, MemStream& message)
{
    // Folder contents are read only as the one answer to a request of ours:
    // from a user we asked nothing, they are not even expanded.
    if (!FolderRequests::AwaitsAnyFrom(user)) {
        LogUnasked(user);
        return true;
    }
    try {
        MemStream expanded = ExpandRest(message);
        PeerPayload payload(expanded);
        // Nothing here is required; the folder is not used, but the map
        // still has to be found after it.
        quint32 token = 0;
        std::string folder;
        if (!expanded.readNumber(token) || !expanded.readStdString(folder))
            return true;
        if (!FolderRequests::Take(user, token)) {
            LogUnasked(user);
            return true;
        }
        FileInfoMap folders;
        payload.ReadFileInfoMap(folders);
        if (payload.OverBudget()) {
            LogDropped(QStringLiteral("Folder contents"), user);
            return true;
        }
        if (!folders.empty()) {
            const auto first = folders.begin();
            emit m_messenger.FilesInFolder(user, first->first, first->second);
        }
        return true;
    } catch (const std::bad_alloc&) {
        LogDropped(QStringLiteral("Folder contents"), user);
        return true;
    }
}

bool PeerMessageReader::ReadSearchResults(const QString& user, MemStream& message)
{
    // Results from a user we do not share with are not even expanded.
    if (IsUnsharedUser(user))
        return true;
    try {
        MemStream expanded = ExpandRest(message);
        PeerPayload payload(expanded);
        QString sender;
        quint32 token = 0;
        std::list<FileInfo> publicResults;
        if (!expanded.readQString(sender) || sender != user || !expanded.readNumber(token) ||
            !payload.ReadFileInfoList(publicResults)) {
            if (payload.OverBudget())
                LogDropped(QStringLiteral("Search result"), user);
            return false;
        }
        // The rest is optional; reading stops at the first field missing.
        bool freeSlot = false;
        quint32 uploadSpeed = 0;
        quint32 queued = 0;
        AttributeTranslationTable table;
        std::list<FileInfo> privateResults;
        if (expanded.readBool(freeSlot) && expanded.readNumber(uploadSpeed) && expanded.readNumber(queued) &&
            payload.ReadAttributeTranslationTable(table)) {
            table.clear();
            payload.ReadFileInfoList(privateResults);
        }
        if (payload.OverBudget()) {
            LogDropped(QStringLiteral("Search result"), user);
            return false;
        }
        expanded = MemStream();
        emit m_messenger.ReceivedSearchResults(user, token, publicResults, privateResults, freeSlot, int(uploadSpeed),
                                               int(queued));
        return true;
    } catch (const std::bad_alloc&) {
        LogDropped(QStringLiteral("Search result"), user);
        return true;
    }
}
