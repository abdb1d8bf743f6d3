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

size_t FileSharingManager::CurrentTableSize() const
{
    StringAttributeTranslator *translator = StringAttributeTranslator::GetInstance();
    return translator ? translator->GetCurrentTable().size() : 0;
}

void FileSharingManager::OnShareListRequest(std::string user, MemStream &)
{
    // Who sees which set is decided at each request, before the name is
    // handed on.
    const bool allFolders = SeesAllFolders(user);
    AnswerShareListRequest(allFolders, std::move(user));
}

void FileSharingManager::AnswerShareListRequest(bool allFolders, std::string user)
{
    // One list per set of visible folders, built once and kept until the
    // share changes: browsers who ask at once, or one after another, cost
    // one build. Every asker gets a list of the index as it was at the
    // request or later.
    const size_t tableSize = CurrentTableSize();
    auto built = m_builtLists.find(allFolders);
    if (built != m_builtLists.end() && built->second.generation == m_generation &&
        built->second.tableSize == tableSize) {
        SendShareList(user, built->second.body);
        return;
    }
    // At most one build of a set is under way. While the index changes (a
    // first indexing merges file after file), those who ask meanwhile wait
    // for one build more, begun when this one ends: the window thread
    // writes, and the sharing thread holds, one list at a time however
    // often they ask.
    ListBuild &build = m_listBuilds[allFolders];
    if (build.running) {
        if (build.generation == m_generation && build.tableSize == tableSize)
            build.joined.push_back(std::move(user));
        else
            build.next.push_back(std::move(user));
        return;
    }
    std::vector<std::string> users;
    users.push_back(std::move(user));
    StartListBuild(allFolders, std::move(users));
}

void FileSharingManager::StartListBuild(bool allFolders, std::vector<std::string> users)
{
    MemStream body;
    if (!WriteShareList(body, allFolders)) {
        for (const std::string &user : users)
            ShareListSent.Fire(user); // nothing could be sent
        return;
    }
    const uint64_t generation = m_generation;
    const size_t tableSize = CurrentTableSize();
    ListBuild &build = m_listBuilds[allFolders];
    build.running = true;
    build.generation = generation;
    build.tableSize = tableSize;
    build.joined = std::move(users);
    ThreadPump *window = GetApplicationPump();
    if (!m_worker || !window) {
        const bool ok = CompressStream(body);
        OnShareListBuilt(allFolders, generation, tableSize, ok, std::move(body));
        return;
    }
    // Level 9 over a large share takes long: it runs on the sharing thread.
    FileSharingManager *self = this;
    m_worker->Post([self, window, allFolders, generation, tableSize, body = std::move(body)]() mutable {
        const bool ok = CompressStream(body);
        window->Post(new member_call5<FileSharingManager, bool, uint64_t, size_t, bool, MemStream>(
            self, &FileSharingManager::OnShareListBuilt, allFolders, generation, tableSize, ok, std::move(body)));
    });
}

void FileSharingManager::OnShareListBuilt(bool allFolders, uint64_t generation, size_t tableSize, bool ok,
                                          MemStream body)
{
    ListBuild &build = m_listBuilds[allFolders];
    std::vector<std::string> users, next;
    users.swap(build.joined);
    next.swap(build.next);
    build.running = false;
    // Kept while nothing has changed since the build began.
    if (ok && generation == m_generation && tableSize == CurrentTableSize()) {
        BuiltList &kept = m_builtLists[allFolders];
        kept.generation = generation;
        kept.tableSize = tableSize;
        kept.body = body; // the bytes are shared, never read from
    }
    for (const std::string &user : users) {
        if (ok)
            SendShareList(user, body);
        else
            ShareListSent.Fire(user); // nothing was sent
    }
    // The first of those who asked meanwhile begins the next build, and the
    // others join it.
    for (std::string &user : next)
        AnswerShareListRequest(allFolders, std::move(user));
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
