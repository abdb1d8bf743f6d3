// Browse requests, shared-file lists, folder contents and search results.
//
// The answers (codes 5, 9 and 37) carry a zlib stream after the code. Their
// expansion and records are bounded by PeerPayload: a payload that will not
// expand within the cap reads as empty, so every required read fails, and a
// message whose records run past the budget is dropped whole. Running out of
// memory all the same drops the message and keeps the connection.
#include "qtclient/peer/peermessenger.h"

#include "qtclient/peer/peerpayload.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/log.h"

#include <list>
#include <memory>
#include <new>

namespace {

const QString kArea = QStringLiteral("Peer Messenger");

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
    Log(kArea, 2, QStringLiteral("%1 from user %2 is too large, dropped").arg(what, user));
}

} // namespace

bool PeerMessenger::AnswerSharedFileListRequest(const QString& user)
{
    if (m_sharedFileListBuilder)
        SendMessageToUser(user, m_sharedFileListBuilder(user));
    return true;
}

bool PeerMessenger::ReadSharedFilesInFolderRequest(const QString& user, MemStream& message)
{
    quint32 token = 0;
    QString folder;
    if (!message.readNumber(token) || !message.readQString(folder))
        return false;
    emit SharedFilesInFolderRequested(user, token, folder);
    return true;
}

bool PeerMessenger::ReadSharedFileList(const QString& user, MemStream& message)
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
        emit UserShare(user, publicShare, privateShare, table);
        return true;
    } catch (const std::bad_alloc&) {
        LogDropped(QStringLiteral("Shared file list"), user);
        return true;
    }
}

bool PeerMessenger::ReadSharedFilesInFolder(const QString& user, MemStream& message)
{
    try {
        MemStream expanded = ExpandRest(message);
        PeerPayload payload(expanded);
        // Nothing here is required and the token and folder are not used;
        // the map still has to be found after them.
        quint32 token = 0;
        std::string folder;
        FileInfoMap folders;
        if (expanded.readNumber(token) && expanded.readStdString(folder))
            payload.ReadFileInfoMap(folders);
        if (payload.OverBudget()) {
            LogDropped(QStringLiteral("Folder contents"), user);
            return true;
        }
        if (!folders.empty()) {
            const auto first = folders.begin();
            emit FilesInFolder(user, first->first, first->second);
        }
        return true;
    } catch (const std::bad_alloc&) {
        LogDropped(QStringLiteral("Folder contents"), user);
        return true;
    }
}

bool PeerMessenger::ReadSearchResults(const QString& user, MemStream& message)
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
        if (!expanded.readQString(sender) || sender != user || !expanded.readNumber(token)
            || !payload.ReadFileInfoList(publicResults)) {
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
        if (expanded.readBool(freeSlot) && expanded.readNumber(uploadSpeed) && expanded.readNumber(queued)
            && payload.ReadAttributeTranslationTable(table)) {
            table.clear();
            payload.ReadFileInfoList(privateResults);
        }
        if (payload.OverBudget()) {
            LogDropped(QStringLiteral("Search result"), user);
            return false;
        }
        expanded = MemStream();
        emit ReceivedSearchResults(user, token, publicResults, privateResults, freeSlot, int(uploadSpeed),
                                   int(queued));
        return true;
    } catch (const std::bad_alloc&) {
        LogDropped(QStringLiteral("Search result"), user);
        return true;
    }
}
