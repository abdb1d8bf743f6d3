// The side of the share index that faces other users' browsing: answers to
// shared-file-list and folder-contents requests, this user's own requests,
// and the delivery of received lists.
#include "classic/sharing/filesharingmanager.h"

#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/stringattributetranslator.h"

#include "classic/sharing/sharingworker.h"

#include "classic/core/paths.h"
#include "classic/core/threadpump.h"
#include "classic/network/peerproxy.h"

#include <utility>

void FileSharingManager::CollectVisible(const FolderIndex &from, const std::string &user, FolderListing &out) const
{
    const bool inList = IsInUserList(user);
    for (const auto &entry : from) {
        if (MayAccess(entry.second.access, inList))
            out[entry.first] = entry.second.files;
    }
}

bool FileSharingManager::SendToUser(const std::string &user, int code, const MemStream &body)
{
    PeerMessageSent.Fire(user, code, body);
    PeerProxy *proxy = PeerProxy::GetInstance();
    if (!proxy)
        return false;
    proxy->SendToUser.Start(user, code, body);
    return true;
}

bool FileSharingManager::SeesAllFolders(const std::string &user) const
{
    if (IsInUserList(user))
        return true;
    for (const auto &entry : m_folderIndex) {
        if (!MayAccess(entry.second.access, false))
            return false;
    }
    return true;
}

bool FileSharingManager::WriteShareList(MemStream &body, bool allFolders) const
{
    // The visible folders straight from the index, in its order (that of a
    // folder listing): no copy of the share is made.
    uint32_t count = 0;
    for (const auto &entry : m_folderIndex)
        count += allFolders || MayAccess(entry.second.access, false) ? 1 : 0;
    if (!WriteValue(body, count))
        return false;
    for (const auto &entry : m_folderIndex) {
        if (!(allFolders || MayAccess(entry.second.access, false)))
            continue;
        if (!(body << entry.first) || !WriteFileSet(body, entry.second.files))
            return false;
    }
    static const AttributeTranslationTable kNoTexts;
    StringAttributeTranslator *translator = StringAttributeTranslator::GetInstance();
    return body << (translator ? translator->GetCurrentTable() : kNoTexts);
}

void FileSharingManager::IndexChanged()
{
    ++m_generation;
    m_builtLists.clear();
}

void FileSharingManager::SendShareList(const std::string &user, const MemStream &compressed)
{
    // Each send gets its own stream over the same bytes: copies of a
    // stream would share its read position.
    SendToUser(user, PM_SHARED_FILE_LIST, MemStream(compressed.GetData(), compressed.GetSize()));
    ShareListSent.Fire(user);
}

void FileSharingManager::OnShareListRequest(std::string user, MemStream &)
{
    // One list per set of visible folders, built once and kept until the
    // share changes: browsers who ask at once, or one after another, cost
    // one build. Who sees which set is decided at each request.
    const bool all = SeesAllFolders(user);
    StringAttributeTranslator *translator = StringAttributeTranslator::GetInstance();
    const size_t tableSize = translator ? translator->GetCurrentTable().size() : 0;
    auto built = m_builtLists.find(all);
    if (built != m_builtLists.end() && built->second.generation == m_generation &&
        built->second.tableSize == tableSize) {
        SendShareList(user, built->second.body);
        return;
    }
    const ListBuildKey key(all, m_generation, tableSize);
    auto building = m_listBuilds.find(key);
    if (building != m_listBuilds.end()) {
        building->second.push_back(user);
        return;
    }
    MemStream body;
    if (!WriteShareList(body, all)) {
        ShareListSent.Fire(user); // nothing could be sent
        return;
    }
    ThreadPump *window = GetApplicationPump();
    if (!m_worker || !window) {
        const bool ok = CompressStream(body);
        m_listBuilds[key].push_back(user);
        OnShareListBuilt(all, m_generation, tableSize, ok, body);
        return;
    }
    m_listBuilds[key].push_back(user);
    // Level 9 over a large share takes long: it runs on the sharing thread.
    FileSharingManager *self = this;
    const uint64_t generation = m_generation;
    m_worker->Post([self, window, all, generation, tableSize, body = std::move(body)]() mutable {
        const bool ok = CompressStream(body);
        window->Post(new member_call5<FileSharingManager, bool, uint64_t, size_t, bool, MemStream>(
            self, &FileSharingManager::OnShareListBuilt, all, generation, tableSize, ok, std::move(body)));
    });
}

void FileSharingManager::OnShareListBuilt(bool allFolders, uint64_t generation, size_t tableSize, bool ok,
                                          MemStream body)
{
    std::vector<std::string> users;
    auto waiting = m_listBuilds.find(ListBuildKey(allFolders, generation, tableSize));
    if (waiting != m_listBuilds.end()) {
        users = std::move(waiting->second);
        m_listBuilds.erase(waiting);
    }
    if (!ok) {
        for (const std::string &user : users)
            ShareListSent.Fire(user); // nothing was sent
        return;
    }
    // Kept while nothing has changed since the build began.
    if (generation == m_generation) {
        BuiltList &kept = m_builtLists[allFolders];
        kept.generation = generation;
        kept.tableSize = tableSize;
        kept.body = body; // the bytes are shared, never read from
    }
    for (const std::string &user : users)
        SendShareList(user, body);
}

void FileSharingManager::OnShareList(std::string user, MemStream &body)
{
    // A list that cannot be decoded is a failure to show as one, never an
    // empty share.
    FolderListing listing;
    if (!DecompressStream(body) || !ReadFolderListing(body, listing)) {
        ShareListFailed.Fire(user, user);
        return;
    }
    AttributeTranslationTable table;
    body >> table; // what could be read is used
    if (FileAttributeManager *registry = FileAttributeManager::GetInstance()) {
        for (auto &folder : listing) {
            for (const FileInfo &file : folder.second)
                registry->TranslateAttributes(file.name, &file.attributes, &table);
        }
    }
    m_receivedFileList = &listing;
    ShareListReceived.Fire(user, user);
    m_receivedFileList = nullptr;
}

void FileSharingManager::OnShareListRequestStarted(uint32_t id, std::string user)
{
    ShareListRequested.Fire(id, user);
    PeerMessageSent.Fire(user, PM_GET_SHARED_FILE_LIST, MemStream());
    PeerProxy *proxy = PeerProxy::GetInstance();
    if (!proxy) {
        m_shareListRequest.Complete(id, false);
        ShareListRequestSent.Fire(id, user, false);
        return;
    }
    // Should the send complete inside Start, its send id is not known yet:
    // the record under 0 serves it.
    m_pendingListSends[0] = id;
    const uint32_t sendId = proxy->SendToUser.Start(user, PM_GET_SHARED_FILE_LIST, MemStream(), this,
                                                    &FileSharingManager::OnShareListRequestSendDone);
    auto early = m_pendingListSends.find(0);
    if (early != m_pendingListSends.end()) {
        m_pendingListSends.erase(early);
        m_pendingListSends[sendId] = id;
    }
}

void FileSharingManager::OnShareListRequestSendDone(uint32_t sendId, bool sent)
{
    uint32_t id = 0;
    auto found = m_pendingListSends.find(sendId);
    if (found == m_pendingListSends.end())
        found = m_pendingListSends.find(0); // completed inside Start
    if (found != m_pendingListSends.end()) {
        id = found->second;
        m_pendingListSends.erase(found);
    }
    std::string user;
    if (auto *info = m_shareListRequest.GetInfo(id))
        user = info->p1;
    if (id != 0)
        m_shareListRequest.Complete(id, sent);
    ShareListRequestSent.Fire(id, user, sent);
}

void FileSharingManager::OnFolderContentsRequestStarted(uint32_t id, std::string user, std::string folder)
{
    MemStream body;
    WriteValue(body, id);
    body << folder;
    SendToUser(user, PM_GET_SHARED_FILES_IN_FOLDER, body);
}

void FileSharingManager::OnFolderContentsRequest(std::string user, MemStream &body)
{
    uint32_t token = 0;
    std::string folder;
    if (!ReadValue(body, token) || !(body >> folder))
        return;
    FolderIndex under;
    GetFolderInfosUnder(under, folder);
    FolderListing listing;
    CollectVisible(under, user, listing);
    MemStream reply;
    if (!WriteValue(reply, token) || !(reply << folder) || !WriteFolderListing(reply, listing))
        return;
    if (CompressStream(reply))
        SendToUser(user, PM_SHARED_FILES_IN_FOLDER, reply);
}

void FileSharingManager::OnFolderContents(std::string user, MemStream &body)
{
    uint32_t token = 0;
    std::string folder;
    FolderListing listing;
    if (!DecompressStream(body) || !ReadValue(body, token) || !(body >> folder) || !ReadFolderListing(body, listing))
        return;
    m_receivedFileList = &listing;
    FolderContentsReceived.Fire(token, token, user, folder);
    m_receivedFileList = nullptr;
}
