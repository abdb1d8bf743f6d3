#include "classic/sharing/filesharingmanager.h"

#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/folderlister.h"
#include "classic/sharing/sharingworker.h"
#include "classic/sharing/transferpaths.h"

#include "classic/core/paths.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/required.h"
#include "classic/core/servermessenger.h"
#include "classic/core/threadpump.h"
#include "classic/network/loginmanager.h"
#include "classic/network/peerproxy.h"

#include "classic/platform/files.h"
#include "classic/platform/tick.h"

#include <chrono>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace {

FileSharingManager *g_theFileSharingManager = nullptr;

// Collapses runs of backslashes and drops one trailing backslash, keeping
// the case: the real path behind a key.
std::string CleanLocalPath(const std::string &path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\' && !out.empty() && out.back() == '\\')
            continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

} // namespace

bool IsFolderWithin(const std::string &prefixKey, const std::string &key)
{
    if (key.size() < prefixKey.size() || key.compare(0, prefixKey.size(), prefixKey) != 0)
        return false;
    return key.size() == prefixKey.size() || key[prefixKey.size()] == '\\';
}

FileSharingManager::FileSharingManager(UserListTest isInUserList) : m_isInUserList(std::move(isInUserList))
{
    RequireCollaborator(bool(m_isInUserList), "FileSharingManager", "user-list test");
    g_theFileSharingManager = this;
    if (PeerProxy *proxy = PeerProxy::GetInstance()) {
        proxy->MessageReceived.Connect(this, &FileSharingManager::OnShareListRequest, PM_GET_SHARED_FILE_LIST);
        proxy->MessageReceived.Connect(this, &FileSharingManager::OnShareList, PM_SHARED_FILE_LIST);
        proxy->MessageReceived.Connect(this, &FileSharingManager::OnFolderContentsRequest,
                                       PM_GET_SHARED_FILES_IN_FOLDER);
        proxy->MessageReceived.Connect(this, &FileSharingManager::OnFolderContents, PM_SHARED_FILES_IN_FOLDER);
    }
    m_shareListRequest.Started().Connect(this, &FileSharingManager::OnShareListRequestStarted);
    m_folderContentsRequest.Started().Connect(this, &FileSharingManager::OnFolderContentsRequestStarted);
    if (LoginManager *login = LoginManager::GetInstance())
        login->KeyedStateChanged.Connect(this, &FileSharingManager::OnLoginState, LS_JUST_LOGGED_IN);
    if (PersistenceManager *persistence = PersistenceManager::GetInstance()) {
        persistence->Register("shared", this);
        m_installFolderKey = NormalizePath(FromNativePath(persistence->GetFolder()));
    }
    m_indexPump = new ThreadPump;
    m_indexPump->Run(true);
    m_worker = std::make_unique<SharingWorker>();
    m_lastSaveTick = plat::TickCount();
}

FileSharingManager::~FileSharingManager()
{
    StopIndexing();
    m_worker.reset(); // the writes given to it still run
    if (g_theFileSharingManager == this)
        g_theFileSharingManager = nullptr;
}

FileSharingManager *FileSharingManager::GetInstance()
{
    return g_theFileSharingManager;
}

void FileSharingManager::PostToIndexer(func_call *call)
{
    if (m_indexPump)
        m_indexPump->Post(call);
    else
        delete call;
}

void FileSharingManager::StopIndexing()
{
    if (!m_indexPump)
        return;
    // The job running now ends at its next file: a folder of many files is
    // one job.
    m_stopExtracting.store(true, std::memory_order_relaxed);
    // Once its loop has run the pump posts its own deletion to the
    // application pump; without one it is ours to delete.
    m_indexPump->Stop();
    if (!GetApplicationPump())
        delete m_indexPump;
    m_indexPump = nullptr;
    // What a batch cut short has read is kept: merged, and written since
    // the last write.
    MergeHandedOverAtStop();
    if (m_pendingScans > 0 && m_freshSinceSave)
        SaveAttributes(true);
    WaitForBackgroundWork();
}

void FileSharingManager::MergeHandedOverAtStop()
{
    {
        std::lock_guard<std::mutex> lock(m_resultsLock);
        for (IndexResult &result : m_handedOver)
            m_toMerge.push_back(std::move(result));
        m_handedOver.clear();
    }
    // The ends of scans stay for the merge already posted, should the
    // window thread's pump run again: they end a batch, which a stop does
    // not.
    std::deque<IndexResult> ends;
    for (IndexResult &result : m_toMerge) {
        if (result.attributes)
            OnFileAttributes(result.key, result.name, result.size, result.extracted, result.attributes, true);
        else
            ends.push_back(std::move(result));
    }
    m_toMerge.swap(ends);
}

void FileSharingManager::WaitForBackgroundWork()
{
    if (m_worker)
        m_worker->WaitIdle();
}

size_t FileSharingManager::GetBackgroundJobs() const
{
    return m_worker ? m_worker->GetPendingJobs() : 0;
}

bool FileSharingManager::ScanFolder(std::string folder, int32_t access, bool topLevel)
{
    const std::string local = CleanLocalPath(FromNativePath(folder));
    const bool listed = ScanFolderAs(NormalizePath(local), local, access, topLevel);
    if (!listed && topLevel)
        SharedFolderUnavailable.Fire(folder);
    return listed;
}

bool FileSharingManager::ScanFolderAs(const std::string &key, const std::string &localPath, int32_t access,
                                      bool topLevel)
{
    if (m_indexedFolders.count(key))
        return true;
    if (topLevel)
        m_serveAt = plat::TickCount() + kWalkServeMs;
    std::vector<FolderEntry> entries;
    if (!ListFolder(localPath, entries))
        return false;
    if (topLevel) {
        if (m_pendingScans == 0) {
            // The last batch's cache may still be on its way to the disk.
            WaitForBackgroundWork();
            m_attributeCache.clear();
            if (PersistenceManager *persistence = PersistenceManager::GetInstance())
                persistence->Load("attributes", &m_attributeCache);
            AttributeCacheLoaded.Fire(m_attributeCache);
        }
        ++m_pendingScans;
    }
    m_unavailableFolders.erase(key);
    m_localPaths[key] = localPath;
    IndexChanged();
    SharedFolderInfo &info = m_folderIndex[key];
    info.access = access;
    // Recorded before the walk goes down, so a folder met twice (through
    // the case folding of keys) is not listed again.
    m_indexedFolders[key] = access;
    const bool installFolder = key == m_installFolderKey;
    FileAttributeManager *registry = FileAttributeManager::GetInstance();
    // The folder's files to read go to the indexing thread in one call.
    std::vector<std::pair<std::string, int64_t>> toExtract;
    for (FolderEntry &entry : entries) {
        if (entry.name.empty() || entry.name[0] == '.')
            continue;
        if (entry.isFolder) {
            const std::string childLocal = localPath + "\\" + entry.name;
            ScanFolderAs(NormalizePath(key + "\\" + entry.name), childLocal, access, false);
            ServeDuringWalk();
            continue;
        }
        if (installFolder)
            continue;
        ++m_filesFound;
        const int64_t size = static_cast<int64_t>(entry.size);
        // The key is normalized already and a listed name holds no backslash.
        std::string path;
        path.reserve(key.size() + 1 + entry.name.size());
        path.append(key).push_back('\\');
        for (char c : entry.name)
            path.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        const FileInfo &file = *info.files.emplace(entry.name, size).first;
        // A list built while the walk served posted calls lacks the file.
        IndexChanged();
        auto cached = m_attributeCache.empty() ? m_attributeCache.end() : m_attributeCache.find(path);
        if (cached != m_attributeCache.end() && cached->second.size == size) {
            MergeAttributes(&info, path, file.name, size, cached->second.attributes, false);
        } else if (registry && registry->HasExtractorFor(entry.name)) {
            toExtract.emplace_back(entry.name, size);
        } else {
            // Nothing would read the file, so there is nothing to extract
            // or to keep in the attribute cache: it counts as indexed.
            ++m_filesIndexed;
            IndexingProgress.Fire(m_filesIndexed, m_filesFound, path);
        }
    }
    if (!toExtract.empty())
        PostToIndexer(new member_call3<FileSharingManager, std::string, std::string, FilesToExtract>(
            this, &FileSharingManager::ExtractFolderAttributes, key, localPath, std::move(toExtract)));
    if (!topLevel)
        return true;

    for (const auto &shared : m_sharedFolders) {
        if (IsFolderWithin(shared.first, key)) {
            PostToIndexer(new member_call0<FileSharingManager>(this, &FileSharingManager::PostScanFinished));
            return true;
        }
    }
    ThreadPump *window = GetApplicationPump();
    for (const auto &shared : m_sharedFolders) {
        if (IsFolderWithin(key, shared.first) && window)
            window->Post(new member_call1<FileSharingManager, std::string>(
                this, &FileSharingManager::ForgetSharedFolder, shared.first));
    }
    m_sharedFolders[key] = access;
    SavePersistent(this);
    PostToIndexer(new member_call0<FileSharingManager>(this, &FileSharingManager::PostScanFinished));
    return true;
}

void FileSharingManager::ServeDuringWalk()
{
    // The walk of a large tree takes long: the calls posted to the window
    // thread meanwhile (socket completions, results of the indexing thread)
    // run every so often, as they do inside a modal loop. The index is
    // whole at every point where this runs: each folder met so far is
    // listed with its files.
    const uint32_t now = plat::TickCount();
    if (static_cast<int32_t>(now - m_serveAt) < 0)
        return;
    m_serveAt = now + kWalkServeMs;
    // Only once the program runs: during start-up the calls posted so far
    // wait for everything to be loaded.
    ThreadPump *window = GetApplicationPump();
    if (window && window->IsRunning())
        window->RunPostedCalls();
}

void FileSharingManager::ForgetSharedFolder(std::string key)
{
    m_sharedFolders.erase(key);
    SavePersistent(this);
}

void FileSharingManager::ExtractFolderAttributes(std::string key, std::string localFolder, FilesToExtract files)
{
    for (auto &file : files) {
        if (m_stopExtracting.load(std::memory_order_relaxed))
            return;
        ExtractFileAttributes(key, localFolder, std::move(file.first), file.second);
    }
}

void FileSharingManager::ExtractFileAttributes(std::string key, std::string localFolder, std::string name, int64_t size)
{
    IndexResult result;
    result.attributes = std::make_shared<AttributeMap>();
    result.extracted = true;
    if (FileAttributeManager *registry = FileAttributeManager::GetInstance())
        result.extracted = registry->ExtractAttributes(localFolder + "\\" + name, *result.attributes);
    result.key = std::move(key);
    result.name = std::move(name);
    result.size = size;
    HandOver(std::move(result));
}

void FileSharingManager::HandOver(IndexResult result)
{
    // One call waits on the window thread's pump for all the results handed
    // over meanwhile: its queue never grows with the share.
    ThreadPump *window = GetApplicationPump();
    if (!window)
        return;
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(m_resultsLock);
        m_handedOver.push_back(std::move(result));
        post = !std::exchange(m_mergePosted, true);
    }
    if (post)
        window->Post(new member_call0<FileSharingManager>(this, &FileSharingManager::MergeWaitingResults));
}

void FileSharingManager::PostScanFinished()
{
    HandOver(IndexResult());
}

void FileSharingManager::MergeWaitingResults()
{
    {
        std::lock_guard<std::mutex> lock(m_resultsLock);
        for (IndexResult &result : m_handedOver)
            m_toMerge.push_back(std::move(result));
        m_handedOver.clear();
    }
    const auto sliceEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMergeSliceMs);
    unsigned merged = 0;
    while (!m_toMerge.empty()) {
        IndexResult result = std::move(m_toMerge.front());
        m_toMerge.pop_front();
        if (!result.attributes)
            OnScanFinished();
        else
            OnFileAttributes(result.key, result.name, result.size, result.extracted, result.attributes, true);
        // The clock is read every few merges only.
        if (++merged % 64 == 0 && std::chrono::steady_clock::now() >= sliceEnd)
            break;
    }
    SaveAttributes(false);
    bool more = !m_toMerge.empty();
    {
        std::lock_guard<std::mutex> lock(m_resultsLock);
        more = more || !m_handedOver.empty();
        m_mergePosted = more;
    }
    // The rest comes behind what was posted meanwhile (socket completions).
    if (more) {
        if (ThreadPump *window = GetApplicationPump())
            window->Post(new member_call0<FileSharingManager>(this, &FileSharingManager::MergeWaitingResults));
    }
}

void FileSharingManager::OnFileAttributes(std::string key, std::string name, int64_t size, bool extracted,
                                          std::shared_ptr<AttributeMap> attributes, bool ownsAttributes)
{
    const std::string path = NormalizePath(key + "\\" + name);
    // A folder removed while its extractions were queued stays out: an entry
    // made here would have no level that any scan set.
    auto folder = m_folderIndex.find(key);
    SharedFolderInfo *info = extracted && folder != m_folderIndex.end() ? &folder->second : nullptr;
    if (extracted && !info) {
        ++m_filesIndexed;
        IndexingProgress.Fire(m_filesIndexed, m_filesFound, path);
        return;
    }
    MergeAttributes(info, path, name, size, *attributes, ownsAttributes);
}

void FileSharingManager::MergeAttributes(SharedFolderInfo *folder, const std::string &path, const std::string &name,
                                         int64_t size, const AttributeMap &attributes, bool fresh)
{
    if (folder) {
        FileInfo &cached = m_newAttributes[path];
        cached.name = name;
        cached.size = size;
        cached.attributes = attributes;
        auto first = folder->files.lower_bound(FileInfo(name, INT64_MIN));
        if (first != folder->files.end() && first->name == name)
            first->attributes = attributes;
        IndexChanged();
        // Only what an extractor read is worth a write of the cache.
        m_freshSinceSave = m_freshSinceSave || fresh;
    }
    ++m_filesIndexed;
    IndexingProgress.Fire(m_filesIndexed, m_filesFound, path);
}

void FileSharingManager::SaveAttributes(bool force)
{
    if (!force) {
        if (!m_freshSinceSave || m_pendingScans == 0)
            return;
        if (plat::TickCount() - m_lastSaveTick < m_saveIntervalMs)
            return;
        if (m_periodicSavesQueued.load() > 0)
            return;
    }
    PersistenceManager *persistence = PersistenceManager::GetInstance();
    if (!persistence)
        return;
    m_freshSinceSave = false;
    const auto start = std::chrono::steady_clock::now();
    MemStream bytes;
    if (!persistence->PrepareSave("attributes", &m_newAttributes, bytes))
        return;
    // The next write waits until this one's cost is a small share of the
    // time between them.
    const auto cost = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    m_saveIntervalMs = std::max<uint32_t>(kMinSaveIntervalMs, static_cast<uint32_t>(cost.count()) * kSaveCostShare);
    m_lastSaveTick = plat::TickCount();
    std::string temp = persistence->GetTempPath("attributes");
    std::string file = persistence->GetFilePath("attributes");
    if (!m_worker) {
        PersistenceManager::WriteFileAtomically(temp, file, bytes);
        return;
    }
    // The buffer goes with the job, and is freed when the job is done.
    std::atomic<int> *queued = force ? nullptr : &m_periodicSavesQueued;
    if (queued)
        ++*queued;
    m_worker->Post([temp = std::move(temp), file = std::move(file), bytes = std::move(bytes), queued]() {
        PersistenceManager::WriteFileAtomically(temp, file, bytes);
        if (queued)
            --*queued;
    });
}

void FileSharingManager::OnScanFinished()
{
    if (--m_pendingScans != 0)
        return;
    // Written even when nothing was merged: the file holds this batch. Both
    // caches are done with: a large one is written and freed on the sharing
    // thread, so the window thread neither writes nor frees it.
    PersistenceManager *persistence = PersistenceManager::GetInstance();
    if (m_worker && persistence && persistence->IsLoaded() && !persistence->GetDamagedKeys().count("attributes")) {
        auto done = std::make_shared<FileInfoMap>();
        auto cache = std::make_shared<FileInfoMap>();
        done->swap(m_newAttributes);
        cache->swap(m_attributeCache);
        m_freshSinceSave = false;
        m_worker->Post([done, cache, temp = persistence->GetTempPath("attributes"),
                        file = persistence->GetFilePath("attributes")]() mutable {
            MemStream bytes;
            if (done->WriteTo(bytes))
                PersistenceManager::WriteFileAtomically(temp, file, bytes);
            done.reset();
            cache.reset();
        });
    } else {
        SaveAttributes(true);
    }
    m_attributeCache.clear();
    m_newAttributes.clear();
    IndexingFinished.Fire(0);
    AnnounceShareCounts();
}

void FileSharingManager::RemoveFromIndex(const std::string &key)
{
    IndexChanged();
    AccessChanged();
    m_folderIndex.erase(key);
    m_indexedFolders.erase(key);
    m_localPaths.erase(key);
}

void FileSharingManager::RemoveSharedFolder(std::string folder)
{
    const std::string key = NormalizePath(FromNativePath(folder));
    if (m_unavailableFolders.erase(key)) {
        m_sharedFolders.erase(key);
        // Its path goes too: kept, it would answer for files of a folder no
        // longer shared, and be written back for a later folder of the same
        // key in place of that folder's own path.
        m_localPaths.erase(key);
        SavePersistent(this);
        return;
    }
    if (!m_indexedFolders.count(key))
        return;
    RemoveFromIndex(key);
    if (m_sharedFolders.erase(key)) {
        const std::map<std::string, int32_t> indexed = m_indexedFolders;
        for (const auto &entry : indexed) {
            if (entry.first != key && IsFolderWithin(key, entry.first) && !m_sharedFolders.count(entry.first))
                RemoveFromIndex(entry.first);
        }
    }
    FolderRemoved.Fire(key);
    SavePersistent(this);
}

void FileSharingManager::SetFolderAccess(std::string folder, int32_t access)
{
    const std::string key = NormalizePath(FromNativePath(folder));
    IndexChanged();
    AccessChanged();
    auto shared = m_sharedFolders.find(key);
    if (shared != m_sharedFolders.end())
        shared->second = access;
    for (auto &entry : m_indexedFolders) {
        if (IsFolderWithin(key, entry.first)) {
            entry.second = access;
            auto info = m_folderIndex.find(entry.first);
            if (info != m_folderIndex.end())
                info->second.access = access;
        }
    }
    SavePersistent(this);
}

void FileSharingManager::GetSharedFolders(std::map<std::string, int32_t> &out) const
{
    out = m_sharedFolders;
}

void FileSharingManager::GetSharedFolderInfos(FolderIndex &out) const
{
    for (const auto &entry : m_folderIndex)
        out[entry.first] = entry.second;
}

int32_t FileSharingManager::GetFolderAccess(std::string folder) const
{
    auto found = m_indexedFolders.find(NormalizePath(folder));
    return found == m_indexedFolders.end() ? kNotIndexed : found->second;
}

void FileSharingManager::FindFoldersUnder(const std::string &key, std::vector<FolderIndex::const_iterator> &out) const
{
    for (auto it = m_folderIndex.lower_bound(key); it != m_folderIndex.end(); ++it) {
        // Case-insensitive order: everything inside the folder follows it,
        // though not without siblings such as "music 2" in between.
        if (plat::CompareNoCase(it->first.substr(0, key.size()), key) != 0)
            break;
        if (IsFolderWithin(key, NormalizePath(it->first)))
            out.push_back(it);
    }
}

void FileSharingManager::GetFolderInfosUnder(FolderIndex &out, std::string folder) const
{
    std::vector<FolderIndex::const_iterator> found;
    FindFoldersUnder(NormalizePath(folder), found);
    for (const auto &it : found)
        out[it->first] = it->second;
}

std::string FileSharingManager::GetLocalPath(const std::string &sharedPath) const
{
    const std::string key = NormalizePath(GetParentFolder(sharedPath));
    auto found = m_localPaths.find(key);
    if (found == m_localPaths.end())
        return std::string();
    return found->second + "\\" + GetFileName(sharedPath);
}

bool FileSharingManager::CheckUpload(const std::string &user, const std::string &path, std::string &reason) const
{
    if (ResolveUpload(user, path).empty()) {
        reason = kNotShared;
        return false;
    }
    return true;
}

std::string FileSharingManager::ResolveUpload(const std::string &user, const std::string &path) const
{
    // The folder the request names: the longest run of its leading
    // components that is an indexed folder. Keys are built as the
    // components are read, so a path of many components costs one pass.
    std::string key, namedKey;
    size_t namedEnd = std::string::npos; // where the text after it begins
    size_t begin = 0;
    bool first = true;
    while (begin <= path.size()) {
        size_t cut = path.find('\\', begin);
        if (cut == std::string::npos)
            cut = path.size();
        if (first || cut > begin) {
            if (!first)
                key += '\\';
            for (size_t i = begin; i < cut; ++i)
                key += static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
            first = false;
            if (m_indexedFolders.count(key)) {
                namedKey = key;
                namedEnd = cut;
            }
        }
        begin = cut + 1;
    }
    if (namedKey.empty())
        return std::string();
    auto namedLocal = m_localPaths.find(namedKey);
    if (namedLocal == m_localPaths.end())
        return std::string();
    // The shared root it lies in (the innermost, should roots nest).
    const std::string *rootKey = nullptr;
    for (const auto &shared : m_sharedFolders) {
        if (IsFolderWithin(shared.first, namedKey) && (!rootKey || shared.first.size() > rootKey->size()))
            rootKey = &shared.first;
    }
    if (!rootKey)
        return std::string();
    auto rootLocal = m_localPaths.find(*rootKey);
    if (rootLocal == m_localPaths.end())
        return std::string();

    std::vector<std::string> forbidden;
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        forbidden.push_back(persistence->GetFolder());
    std::string holding;
    const std::string real = TransferPaths::ResolveUpload(namedLocal->second + path.substr(namedEnd), rootLocal->second,
                                                          forbidden, &holding);
    if (real.empty())
        return std::string();

    // The folder that really holds the file, and its level.
    std::string holdingKey = *rootKey;
    if (!holding.empty()) {
        holdingKey += '\\';
        for (char c : holding)
            holdingKey += c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    auto folder = m_folderIndex.find(holdingKey);
    if (folder == m_folderIndex.end() || !MayAccess(folder->second.access, IsInUserList(user)))
        return std::string();
    return real;
}

void FileSharingManager::AnnounceShareCounts()
{
    uint32_t files = 0;
    for (const auto &entry : m_folderIndex)
        files += static_cast<uint32_t>(entry.second.files.size());
    MemStream body;
    WriteValue(body, static_cast<uint32_t>(m_folderIndex.size()));
    WriteValue(body, files);
    if (ServerMessenger *messenger = ServerMessenger::GetInstance())
        messenger->Send(SM_SHARED_FOLDERS_FILES, body);
}

void FileSharingManager::OnLoginState(LoginState)
{
    AnnounceShareCounts();
}

bool FileSharingManager::ReadFrom(InputStream &in)
{
    uint32_t legacyCount = 0;
    if (!ReadValue(in, legacyCount) || legacyCount > kMaxStreamLength)
        return false;
    std::set<std::string, CaseInsensitiveLess> legacy;
    for (uint32_t i = 0; i < legacyCount; ++i) {
        std::string folder;
        if (!(in >> folder))
            return false;
        legacy.insert(folder);
    }
    uint32_t legacyAccess = 0;
    if (!ReadValue(in, legacyAccess))
        return false;
    uint8_t flag = 0;
    ReadValue(in, flag);
    ReadValue(in, flag);
    std::vector<std::pair<std::string, int32_t>> pairs;
    uint32_t count = 0;
    if (ReadValue(in, count) && count <= kMaxStreamLength) {
        for (uint32_t i = 0; i < count; ++i) {
            std::string folder;
            uint32_t access = 0;
            if (!(in >> folder) || !ReadValue(in, access))
                break;
            pairs.emplace_back(folder, static_cast<int32_t>(access));
        }
    }
    auto scanStored = [this](const std::string &folder, int32_t access) {
        if (ScanFolder(folder, access, true))
            return;
        // Kept, and written back, until the user removes it.
        const std::string key = NormalizePath(FromNativePath(folder));
        m_sharedFolders.emplace(key, access);
        m_localPaths.emplace(key, CleanLocalPath(FromNativePath(folder)));
        m_unavailableFolders.insert(key);
    };
    for (const std::string &folder : legacy)
        scanStored(folder, static_cast<int32_t>(legacyAccess));
    for (const auto &pair : pairs)
        scanStored(pair.first, pair.second);
    return true;
}

bool FileSharingManager::WriteTo(OutputStream &out) const
{
    if (!WriteValue(out, uint32_t(0)) || !WriteValue(out, uint32_t(0)) || !WriteValue(out, uint8_t(0)) ||
        !WriteValue(out, uint8_t(0)) || !WriteValue(out, static_cast<uint32_t>(m_sharedFolders.size())))
        return false;
    for (const auto &entry : m_sharedFolders) {
        // The real path, so that a case-sensitive file system finds the
        // folder again at the next start; it reads back to the same key.
        auto local = m_localPaths.find(entry.first);
        const std::string &folder = local == m_localPaths.end() ? entry.first : local->second;
        if (!(out << folder) || !WriteValue(out, static_cast<uint32_t>(entry.second)))
            return false;
    }
    return true;
}
