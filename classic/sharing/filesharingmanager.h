#pragma once

// The share index: the folders the user shares, each with an access level,
// every folder under them with its files, and the files' audio attributes,
// extracted on an indexing thread of its own and kept between runs in an
// attribute cache. It answers other users' browse requests, sends this
// user's browse requests and hands the received lists to the windows, and
// says which uploads a user may take. Window thread, except the extraction.
//
// Folder keys are the normalized paths ("\home\ann\music"): lower-cased,
// single backslashes, no trailing backslash. They are what peers see. On a
// case-sensitive file system the index also keeps each folder's real path,
// through which files are read and uploads are opened.

#include "classic/core/event.h"
#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/request.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"
#include "classic/sharing/fileinfo.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

enum LoginState : int32_t;
class SharingWorker;
class ThreadPump;

class FileSharingManager : public Weakable, public Persistent {
public:
    using FolderIndex = std::map<std::string, SharedFolderInfo, CaseInsensitiveLess>;

    // Peer message codes of browsing, and the server's share counts.
    static constexpr int PM_GET_SHARED_FILE_LIST = 4;
    static constexpr int PM_SHARED_FILE_LIST = 5;
    static constexpr int PM_GET_SHARED_FILES_IN_FOLDER = 36;
    static constexpr int PM_SHARED_FILES_IN_FOLDER = 37;
    static constexpr uint32_t SM_SHARED_FOLDERS_FILES = 35;
    static constexpr int32_t kNotIndexed = 2;
    static constexpr const char *kNotShared = "File not shared.";
    // The attribute cache is written during a batch at most this often, and
    // never more often than its writing costs kSaveCostShare of the time
    // (so a large cache is written less often): the cost of the saves grows
    // with the share, not with its square. It is written once more at the
    // end of the batch, and at exit when a batch is open.
    static constexpr uint32_t kMinSaveIntervalMs = 5000;
    static constexpr uint32_t kSaveCostShare = 20;
    // The window thread merges extracted attributes in slices of at most
    // this long, so that sockets and windows are served in between.
    static constexpr uint32_t kMergeSliceMs = 10;
    // The walk of shared folders runs the calls posted to the window thread
    // this often.
    static constexpr uint32_t kWalkServeMs = 100;
    // Users waiting for the build of one visible set's share list (each
    // once, however often they ask): past this, askers are not answered.
    static constexpr size_t kMaxListAskers = 256;
    // Folder-contents requests waiting while a large reply is compressed:
    // of one user, and of all. A person asks for tens of folders at once
    // (and a peer's connection hands them over faster than large replies
    // are compressed); past either bound, requests are not answered.
    static constexpr size_t kMaxContentsAsksPerUser = 500;
    static constexpr size_t kMaxContentsAsks = 5000;
    // The longest folder name a request may carry: no shared folder's
    // path is longer. A request naming a longer one is not answered, so
    // that a waiting request holds little however large its message was.
    static constexpr size_t kMaxContentsFolderBytes = 4096;
    // A folder-contents reply up to this long is compressed on the window
    // thread; a longer one (the contents of a large folder, or of the
    // whole share) on the sharing thread, one at a time.
    static constexpr unsigned kContentsOnWindowThreadBytes = 4096;

    // Whether a user is in the local user list, which lives with the social
    // side.
    using UserListTest = std::function<bool(const std::string &)>;

    // Subscribes to the peer layer, the login manager and the persistence
    // manager that exist, and starts the indexing thread. Becomes the
    // instance. The user-list test is required: folders shared to the user
    // list are for the users it names.
    explicit FileSharingManager(UserListTest isInUserList);
    // Stops and joins the indexing thread.
    ~FileSharingManager() override;
    FileSharingManager(const FileSharingManager &) = delete;
    FileSharingManager &operator=(const FileSharingManager &) = delete;

    static FileSharingManager *GetInstance();

    // ---- the index
    // Indexes the folder (a backslash path, or a native one) and all under
    // it. A folder already indexed is left as it is (true). False when the
    // folder cannot be listed: nothing is indexed, and a top-level folder
    // is reported through SharedFolderUnavailable.
    bool ScanFolder(std::string folder, int32_t access, bool topLevel);
    void RemoveSharedFolder(std::string folder);
    void SetFolderAccess(std::string folder, int32_t access);
    // The chosen top-level folders by key, unavailable ones included.
    void GetSharedFolders(std::map<std::string, int32_t> &out) const;
    void GetSharedFolderInfos(FolderIndex &out) const;
    const FolderIndex &GetFolderIndex() const { return m_folderIndex; }
    // The level of an indexed folder, kNotIndexed otherwise.
    int32_t GetFolderAccess(std::string folder) const;
    // The folder itself and the indexed folders inside it (never a sibling
    // that only begins with the same text).
    void GetFolderInfosUnder(FolderIndex &out, std::string folder) const;
    // Stored folders that could not be listed at start: kept and written
    // back, so an unmounted disc does not lose the user's choice.
    const std::set<std::string> &GetUnavailableFolders() const { return m_unavailableFolders; }
    // The real local path of a file named by its shared path (any case),
    // or "" when its folder is not indexed.
    std::string GetLocalPath(const std::string &sharedPath) const;
    void AnnounceShareCounts();
    bool IsIndexing() const { return m_pendingScans > 0; }
    // Ends the indexing thread and waits for it: no extraction runs after
    // this, and none that was waiting ever will (the extractors may go).
    // Nothing is indexed from then on.
    void StopIndexing();
    bool IsIndexingStopped() const { return m_indexPump == nullptr; }
    int32_t GetFilesFound() const { return m_filesFound; }
    int32_t GetFilesIndexed() const { return m_filesIndexed; }
    // Waits until the attribute cache writes, list builds and replies given
    // to the sharing thread so far are done (their results may still wait
    // on the window thread's pump).
    void WaitForBackgroundWork();
    // Jobs given to the sharing thread and not done yet. Bounded: at most
    // one share list build per visible set, one folder-contents reply, one
    // periodic write of the attribute cache, and the writes that end a
    // batch or the indexing.
    size_t GetBackgroundJobs() const;
    // Folder-contents requests waiting for their reply.
    size_t GetWaitingContentsRequests() const { return m_contentsAskCount; }

    // ---- who may see what
    // The one access test of listings, searches and uploads: level 0 is for
    // everyone, every other level only for users in the user list.
    static bool MayAccess(int32_t level, bool inUserList) { return level == 0 || inUserList; }
    bool IsInUserList(const std::string &user) const { return m_isInUserList && m_isInUserList(user); }
    // The upload check: true when the user may take the file at the shared
    // path; otherwise the reason becomes kNotShared. For the transfer
    // engine's veto and new-transfer events and the queue.
    bool CheckUpload(const std::string &user, const std::string &path, std::string &reason) const;
    // The real native path of the file a user asks to upload, or "" when the
    // user may not take it. The path names a shared root through its
    // longest leading run of components that is an indexed folder; the file
    // is what that spelling reaches once every separator, "." and ".." and
    // every link is resolved. It must be a regular file inside the root it
    // names (never hidden, never in the program's own folder), and the
    // folder that really holds it must be indexed with an access level that
    // lets the user see it: the spelling of the path plays no part.
    std::string ResolveUpload(const std::string &user, const std::string &path) const;

    // ---- browsing (share replies)
    // Start(user): asks the user for the shared-file list.
    Request1<std::string, bool> m_shareListRequest;
    // Start(user, folder): asks the user for one folder's contents; the id
    // is the token that the reply carries.
    Request2<std::string, std::string, bool> m_folderContentsRequest;
    // The listing being delivered; null outside the two received events.
    const FolderListing *GetReceivedFileList() const { return m_receivedFileList; }

    // ---- events
    event1<FileInfoMap &> AttributeCacheLoaded;
    // (files indexed, files found, normalized path)
    event3<int32_t, int32_t, std::string> IndexingProgress;
    event1<int32_t> IndexingFinished;
    // A folder left the index without an indexing run (its key).
    event1<std::string> FolderRemoved;
    // A top-level folder could not be listed (the folder as given).
    event1<std::string> SharedFolderUnavailable;
    event2<uint32_t, std::string> ShareListRequested;
    event3<uint32_t, std::string, bool> ShareListRequestSent;
    event1<std::string> ShareListSent;
    // Keyed by user: the list is available through GetReceivedFileList.
    keyed_event1<std::string, std::string> ShareListReceived;
    // Keyed by user: a list arrived that could not be decoded.
    keyed_event1<std::string, std::string> ShareListFailed;
    // Keyed by token: (token, user, folder as echoed).
    keyed_event3<uint32_t, uint32_t, std::string, std::string> FolderContentsReceived;
    // Every peer message this manager sends, (user, code, body), fired just
    // before it goes to the peer layer (diagnostics and tests). A body may
    // share its bytes with other sends (every asker of one share list gets
    // the same): read it through GetData and GetSize.
    event3<std::string, int, MemStream> PeerMessageSent;

    // ---- persistence ("shared")
    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    // ---- handlers (bound weakly; not for other components)
    void OnShareListRequest(std::string user, MemStream &body);
    void OnShareList(std::string user, MemStream &body);
    void OnFolderContentsRequest(std::string user, MemStream &body);
    void OnFolderContents(std::string user, MemStream &body);
    void OnShareListRequestStarted(uint32_t id, std::string user);
    void OnShareListRequestSendDone(uint32_t sendId, bool sent);
    void OnFolderContentsRequestStarted(uint32_t id, std::string user, std::string folder);
    void OnLoginState(LoginState state);
    // (name, listed size) of each file of a folder that an extractor reads.
    using FilesToExtract = std::vector<std::pair<std::string, int64_t>>;
    void ExtractFolderAttributes(std::string key, std::string localFolder, FilesToExtract files);
    void ExtractFileAttributes(std::string key, std::string localFolder, std::string name, int64_t size);
    void OnFileAttributes(std::string key, std::string name, int64_t size, bool extracted,
                          std::shared_ptr<AttributeMap> attributes, bool ownsAttributes);
    // Merges the results that the indexing thread handed over, a slice at a
    // time.
    void MergeWaitingResults();
    void PostScanFinished();
    void OnScanFinished();
    // A share list compressed on the sharing thread (visible set, the index
    // generation it was built from, whether it could be compressed). The
    // askers who came while it was built and the index had moved on get one
    // build more, begun now.
    void OnShareListBuilt(bool allFolders, uint64_t generation, size_t tableSize, bool ok, MemStream body);
    // The completion of a share list's send: the user may be answered with
    // that list again.
    void OnShareListSendDone(uint32_t sendId, bool sent);
    // A folder-contents request, and what its reply was written for.
    struct ContentsAsk {
        std::string user;
        uint32_t token = 0;
        std::string folder; // as received
        bool inUserList = false;
        uint64_t accessGeneration = 0;
    };
    // A folder-contents reply compressed on the sharing thread.
    void OnContentsReplyBuilt(ContentsAsk ask, bool ok, MemStream reply);
    // The posted continuation of the answers to waiting folder-contents
    // requests.
    void ServePostedContentsAsks();
    void ForgetSharedFolder(std::string key);

private:
    bool ScanFolderAs(const std::string &key, const std::string &localPath, int32_t access, bool topLevel);
    void RemoveFromIndex(const std::string &key);
    void ServeDuringWalk();
    // Runs the call on the indexing thread; drops it once indexing stopped.
    void PostToIndexer(func_call *call);
    // Merges a file's attributes into its record (folder null: the folder
    // has left the index) and the attribute cache; fresh results of an
    // extractor save the cache now and then.
    void MergeAttributes(SharedFolderInfo *folder, const std::string &path, const std::string &name, int64_t size,
                         const AttributeMap &attributes, bool fresh);
    // Whether every folder is visible to the user (the visible set of a
    // user outside the user list is every folder too when none is limited).
    bool SeesAllFolders(const std::string &user) const;
    // Writes the uncompressed shared-file list of the visible set.
    bool WriteShareList(MemStream &body, bool allFolders) const;
    // Sends a built list (its bytes shared with the other sends of it), and
    // notes it on its way to the user until the send completes.
    void SendShareList(const std::string &user, bool allFolders, uint64_t generation, size_t tableSize,
                       const MemStream &compressed);
    // Every indexed folder whose key is the normalized folder or lies inside
    // it, in index order.
    void FindFoldersUnder(const std::string &key, std::vector<FolderIndex::const_iterator> &out) const;
    // Writes the uncompressed folder-contents reply as the index is now, for
    // the user as the ask says.
    bool WriteContentsReply(MemStream &reply, const ContentsAsk &ask) const;
    // Takes the next waiting ask, one user after another.
    bool TakeContentsAsk(ContentsAsk &ask);
    // Answers waiting folder-contents requests for a slice of time, until a
    // large reply goes to the sharing thread; what is left waits for a
    // posted call or that reply.
    void ServeContentsAsks();
    // Answers a request for the list of a visible set: from the kept list
    // when it is current, else from the build under way when the index has
    // not changed since it began, else from the next build.
    void AnswerShareListRequest(bool allFolders, std::string user);
    // Writes the list of the visible set as the index is now and gives it
    // to the sharing thread to compress, for the users.
    void StartListBuild(bool allFolders, std::vector<std::string> users);
    size_t CurrentTableSize() const;
    // Every change of what is shared, of its files, their attributes or
    // their access, calls this: built share lists are stale.
    void IndexChanged();
    // A folder's level changed or a folder left the index: a reply written
    // before may show what is no longer to be seen.
    void AccessChanged();
    // On a stop: merges what the indexing thread handed over and the window
    // thread has not merged yet, but for the ends of scans.
    void MergeHandedOverAtStop();
    // Writes the attribute cache (off the window thread when it can) when a
    // fresh merge happened since the last write and the interval is over,
    // or at once with force.
    void SaveAttributes(bool force);
    // Runs on the indexing thread: hands a result to the window thread.
    struct IndexResult {
        std::string key, name;
        int64_t size = 0;
        bool extracted = false;
        std::shared_ptr<AttributeMap> attributes; // null: the end of a scan
    };
    void HandOver(IndexResult result);
    bool SendToUser(const std::string &user, int code, const MemStream &body);

    FolderIndex m_folderIndex;
    std::map<std::string, int32_t> m_sharedFolders;
    std::map<std::string, int32_t> m_indexedFolders;
    std::map<std::string, std::string> m_localPaths; // key -> real path
    std::set<std::string> m_unavailableFolders;
    FileInfoMap m_attributeCache;
    FileInfoMap m_newAttributes;
    int32_t m_filesFound = 0;
    int32_t m_filesIndexed = 0;
    int32_t m_pendingScans = 0;
    ThreadPump *m_indexPump = nullptr;
    // Set when indexing stops: an extraction job of a large folder ends at
    // its next file rather than reading the rest of the folder.
    std::atomic<bool> m_stopExtracting{false};
    std::unique_ptr<SharingWorker> m_worker;
    // Results of the indexing thread not merged yet: handed over under the
    // lock, then merged on the window thread in slices.
    std::mutex m_resultsLock;
    std::deque<IndexResult> m_handedOver;
    bool m_mergePosted = false;
    std::deque<IndexResult> m_toMerge; // window thread
    bool m_freshSinceSave = false;
    // Periodic writes of the attribute cache given to the sharing thread
    // and not done: while one is, the next waits (the later write holds
    // everything the earlier would).
    std::atomic<int> m_periodicSavesQueued{0};
    uint32_t m_serveAt = 0; // tick
    uint32_t m_lastSaveTick = 0;
    uint32_t m_saveIntervalMs = kMinSaveIntervalMs;
    // Built share lists, compressed, by visible set (true: every folder),
    // and the build under way for each set with the users waiting for it.
    // The generation moves on every change of the index.
    struct BuiltList {
        uint64_t generation = 0;
        size_t tableSize = 0;
        MemStream body;
    };
    struct ListBuild {
        bool running = false;
        uint64_t generation = 0; // of the index it was written from
        uint64_t accessGeneration = 0;
        size_t tableSize = 0;
        // Each user at most once in each, and at most kMaxListAskers in all.
        std::vector<std::string> joined; // get this build
        std::vector<std::string> next;   // asked once the index had moved on
    };
    uint64_t m_generation = 1;
    // Moves with every change of a folder's level and every folder that
    // leaves the index.
    uint64_t m_accessGeneration = 1;
    std::map<bool, BuiltList> m_builtLists;
    std::map<bool, ListBuild> m_listBuilds;
    // The share list last sent to each user whose send has not completed:
    // asked again meanwhile, the same list is not sent again.
    struct ListOnItsWay {
        uint32_t sendId = 0;
        bool allFolders = false;
        uint64_t generation = 0;
        size_t tableSize = 0;
    };
    std::map<std::string, ListOnItsWay> m_listsOnTheirWay;
    std::map<uint32_t, std::string> m_listSends; // send id -> user
    bool m_listSendDoneAtOnce = false;
    // Folder-contents requests waiting, by user, and how many in all; the
    // user served last; whether a reply is on the sharing thread, and
    // whether a serving call is posted.
    std::map<std::string, std::deque<ContentsAsk>> m_contentsAsks;
    size_t m_contentsAskCount = 0;
    std::string m_contentsServed;
    bool m_contentsCompressing = false;
    bool m_contentsServePosted = false;
    std::string m_installFolderKey;
    std::map<uint32_t, uint32_t> m_pendingListSends;
    const FolderListing *m_receivedFileList = nullptr;
    UserListTest m_isInUserList;
};

// True when the folder is the prefix folder itself or lies inside it
// (normalized keys): c:\music2 does not lie inside c:\music.
bool IsFolderWithin(const std::string &prefixKey, const std::string &key);
