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

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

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

void FileSharingManager::AccessChanged()
{
    ++m_accessGeneration;
}

void FileSharingManager::SendShareList(const std::string &user, bool allFolders, uint64_t generation, size_t tableSize,
                                       const MemStream &compressed)
{
    // Every send of a list holds the one copy of its bytes: the peer layer
    // and the connection send every byte written to a body, whatever its
    // read position, and nobody writes to it.
    PeerMessageSent.Fire(user, PM_SHARED_FILE_LIST, compressed);
    if (PeerProxy *proxy = PeerProxy::GetInstance()) {
        // A send that fails at once completes inside Start, before its id
        // is known: nothing is then on its way.
        m_listSendDoneAtOnce = false;
        const uint32_t sendId = proxy->SendToUser.Start(user, PM_SHARED_FILE_LIST, compressed, this,
                                                        &FileSharingManager::OnShareListSendDone);
        if (!m_listSendDoneAtOnce && sendId != 0) {
            m_listsOnTheirWay[user] = ListOnItsWay{sendId, allFolders, generation, tableSize};
            m_listSends[sendId] = user;
        }
    }
    ShareListSent.Fire(user);
}

void FileSharingManager::OnShareListSendDone(uint32_t sendId, bool)
{
    auto send = m_listSends.find(sendId);
    if (send == m_listSends.end()) {
        m_listSendDoneAtOnce = true;
        return;
    }
    auto onItsWay = m_listsOnTheirWay.find(send->second);
    if (onItsWay != m_listsOnTheirWay.end() && onItsWay->second.sendId == sendId)
        m_listsOnTheirWay.erase(onItsWay);
    m_listSends.erase(send);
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
    // request or later, and one answer per list however often it asks: a
    // peer that repeats its request makes us hold and send no more.
    const size_t tableSize = CurrentTableSize();
    auto built = m_builtLists.find(allFolders);
    if (built != m_builtLists.end() && built->second.generation == m_generation &&
        built->second.tableSize == tableSize) {
        auto onItsWay = m_listsOnTheirWay.find(user);
        if (onItsWay != m_listsOnTheirWay.end() && onItsWay->second.allFolders == allFolders &&
            onItsWay->second.generation == m_generation && onItsWay->second.tableSize == tableSize)
            return; // this very list is on its way to the user
        SendShareList(user, allFolders, m_generation, tableSize, built->second.body);
        return;
    }
    // At most one build of a set is under way. While the index changes (a
    // first indexing merges file after file), those who ask meanwhile wait
    // for one build more, begun when this one ends: the window thread
    // writes, and the sharing thread holds, one list at a time however
    // often they ask.
    ListBuild &build = m_listBuilds[allFolders];
    if (build.running) {
        std::vector<std::string> &waiting =
            build.generation == m_generation && build.tableSize == tableSize ? build.joined : build.next;
        if (std::find(waiting.begin(), waiting.end(), user) != waiting.end())
            return; // already waiting for that build
        if (build.joined.size() + build.next.size() >= kMaxListAskers)
            return;
        waiting.push_back(std::move(user));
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
    build.accessGeneration = m_accessGeneration;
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
    m_worker->PostWithResult(
        [self, allFolders, generation, tableSize, body = std::move(body)]() mutable -> func_call * {
            const bool ok = CompressStream(body);
            return new member_call5<FileSharingManager, bool, uint64_t, size_t, bool, MemStream>(
                self, &FileSharingManager::OnShareListBuilt, allFolders, generation, tableSize, ok, std::move(body));
        },
        window);
}

void FileSharingManager::OnShareListBuilt(bool allFolders, uint64_t generation, size_t tableSize, bool ok,
                                          MemStream body)
{
    ListBuild &build = m_listBuilds[allFolders];
    std::vector<std::string> users, next;
    users.swap(build.joined);
    next.swap(build.next);
    build.running = false;
    const bool sameAccess = build.accessGeneration == m_accessGeneration;
    // Kept while nothing has changed since the build began.
    if (ok && generation == m_generation && tableSize == CurrentTableSize()) {
        BuiltList &kept = m_builtLists[allFolders];
        kept.generation = generation;
        kept.tableSize = tableSize;
        kept.body = body; // the bytes are shared, never read from
    }
    // What each asker may see is decided again now: a folder limited to the
    // user list, or a user taken off it, since the request must not reach
    // the asker through a list written before. Such askers wait for the
    // build of what they may see now, as do those who asked meanwhile.
    for (std::string &user : users) {
        if (!ok) {
            ShareListSent.Fire(user); // nothing was sent
            continue;
        }
        const bool seesAll = SeesAllFolders(user);
        if (sameAccess && seesAll == allFolders)
            SendShareList(user, allFolders, generation, tableSize, body);
        else
            next.push_back(std::move(user));
    }
    // The first of those begins the next build, and the others join it.
    for (std::string &user : next) {
        const bool seesAll = SeesAllFolders(user);
        AnswerShareListRequest(seesAll, std::move(user));
    }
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
    ContentsAsk ask;
    if (!ReadValue(body, ask.token) || !(body >> ask.folder) || ask.folder.size() > kMaxContentsFolderBytes)
        return;
    // A request costs its reply's writing, and the compression of a large
    // one, only once its turn comes: those that come while a large reply is
    // compressed wait, far more of each user than a person asks for at
    // once; past that they are not answered.
    auto waiting = m_contentsAsks.find(user);
    const size_t ofUser = waiting == m_contentsAsks.end() ? 0 : waiting->second.size();
    if (ofUser >= kMaxContentsAsksPerUser || m_contentsAskCount >= kMaxContentsAsks)
        return;
    ask.user = user;
    m_contentsAsks[user].push_back(std::move(ask));
    ++m_contentsAskCount;
    ServeContentsAsks();
}

bool FileSharingManager::TakeContentsAsk(ContentsAsk &ask)
{
    if (m_contentsAsks.empty())
        return false;
    // One user after another: a user who asks often waits for the others.
    auto next = m_contentsAsks.upper_bound(m_contentsServed);
    if (next == m_contentsAsks.end())
        next = m_contentsAsks.begin();
    ask = std::move(next->second.front());
    next->second.pop_front();
    m_contentsServed = next->first;
    if (next->second.empty())
        m_contentsAsks.erase(next);
    --m_contentsAskCount;
    return true;
}

bool FileSharingManager::WriteContentsReply(MemStream &reply, const ContentsAsk &ask) const
{
    // The visible folders straight from the index, in its order (that of a
    // folder listing): no copy of the share is made.
    std::vector<FolderIndex::const_iterator> under;
    FindFoldersUnder(NormalizePath(ask.folder), under);
    uint32_t count = 0;
    for (const auto &it : under)
        count += MayAccess(it->second.access, ask.inUserList) ? 1 : 0;
    if (!WriteValue(reply, ask.token) || !(reply << ask.folder) || !WriteValue(reply, count))
        return false;
    for (const auto &it : under) {
        if (!MayAccess(it->second.access, ask.inUserList))
            continue;
        if (!(reply << it->first) || !WriteFileSet(reply, it->second.files))
            return false;
    }
    return true;
}

void FileSharingManager::ServePostedContentsAsks()
{
    m_contentsServePosted = false;
    ServeContentsAsks();
}

void FileSharingManager::ServeContentsAsks()
{
    const auto sliceEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMergeSliceMs);
    ContentsAsk ask;
    while (!m_contentsCompressing && std::chrono::steady_clock::now() < sliceEnd && TakeContentsAsk(ask)) {
        // Who may see what is decided as the reply is written.
        ask.inUserList = IsInUserList(ask.user);
        ask.accessGeneration = m_accessGeneration;
        MemStream reply;
        if (!WriteContentsReply(reply, ask))
            continue;
        ThreadPump *window = GetApplicationPump();
        if (reply.GetSize() <= kContentsOnWindowThreadBytes || !m_worker || !window) {
            if (CompressStream(reply))
                SendToUser(ask.user, PM_SHARED_FILES_IN_FOLDER, reply);
            continue;
        }
        // The contents of a large folder, or of the whole share, cost as
        // much as a shared-file list: compressed on the sharing thread, one
        // at a time, while the requests behind it wait.
        m_contentsCompressing = true;
        FileSharingManager *self = this;
        m_worker->PostWithResult(
            [self, ask = std::move(ask), reply = std::move(reply)]() mutable -> func_call * {
                const bool ok = CompressStream(reply);
                return new member_call3<FileSharingManager, ContentsAsk, bool, MemStream>(
                    self, &FileSharingManager::OnContentsReplyBuilt, std::move(ask), ok, std::move(reply));
            },
            window);
    }
    if (!m_contentsCompressing && m_contentsAskCount > 0 && !m_contentsServePosted) {
        // The rest comes behind what was posted meanwhile (socket completions).
        if (ThreadPump *window = GetApplicationPump()) {
            m_contentsServePosted = true;
            window->Post(new member_call0<FileSharingManager>(this, &FileSharingManager::ServePostedContentsAsks));
        }
    }
}

void FileSharingManager::OnContentsReplyBuilt(ContentsAsk ask, bool ok, MemStream reply)
{
    m_contentsCompressing = false;
    if (ok) {
        if (ask.accessGeneration == m_accessGeneration && ask.inUserList == IsInUserList(ask.user)) {
            SendToUser(ask.user, PM_SHARED_FILES_IN_FOLDER, reply);
        } else {
            // What the user may see has changed since the reply was written:
            // it is written again, first of what waits.
            const std::string user = ask.user;
            m_contentsAsks[user].push_front(std::move(ask));
            ++m_contentsAskCount;
            m_contentsServed.clear();
            auto first = m_contentsAsks.find(user);
            if (first != m_contentsAsks.begin())
                m_contentsServed = std::prev(first)->first;
        }
    }
    ServeContentsAsks();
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
