// SharedFoldersManager: the user's own shares. It keeps the index of the
// shared roots, their folders and files (with a word index and the folder
// codes that hide local paths from other users) in the item store, keeps it
// in step with the disk through the FileScanner thread, decides which user
// may see which root, answers other users' searches, shared-file-list and
// folder-contents requests, and stores the results of the user's own
// searches. One object exists (Instance()); everything but the scanner runs
// on the GUI thread.
//
// The start-up pass lists the shares on the scanner thread; the GUI thread
// only merges the listing as it arrives, some thousand files per call. The
// rescan command (ReindexShares) and a newly shared root (AddSharedFolder)
// walk the disk on the GUI thread with IndexFolder, between
// folderScanningStarted and folderScanningFinished, and are done when they
// return; a start-up merge waits while such a walk runs.
//
// Wiring that the peer layer and the transfer queue provide (see the Set...
// operations): the manager builds its peer messages (code and zlib-compressed
// body) and hands them to the message sender; the peer layer connects its
// ReceivedSearchResults and SharedFilesInFolderRequested signals to
// onReceivedSearchResults and onFilesInFoldersRequested, asks
// SendSharedFileList for list replies, and the distributed network connects
// its DNetSearchRequest to onDNetSearchRequest.
#pragma once

#include "qtclient/transfers/filescanner.h"
#include "qtclient/transfers/shareindex.h"
#include "qtclient/transfers/sharescans.h"

#include "qtclient/store/attributemap.h"
#include "qtclient/store/datahandler.h"
#include "qtclient/store/fileinfo.h"
#include "qtclient/store/item.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/stream.h"
#include "qtclient/store/userstats.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>

#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

class Type;

class ShareReplies;
class ShareResults;

// The shared roots a folder lies in: those the walks related it to and
// every root that holds its path. The start-up listing reaches a folder only
// once, under the first root that meets it, so a folder inside two roots is
// often related to one of them alone; by path it lies in both. Made for one
// pass over many folders; the roots must not change meanwhile.
class FolderRoots {
public:
    explicit FolderRoots(const Type& roots);
    // Whether the folder lies in one of the roots.
    bool InAny(const Item& folder, const ItemSet& roots) const;
    // The roots the folder lies in.
    ItemSet Of(const Item& folder) const;
    // Whether some root lies inside another.
    bool Nested() const { return m_nested; }
    // Whether the folder is the root's folder or lies below it (local paths,
    // "/" between components, letter case counting).
    static bool Holds(const QString& rootPath, const QString& folderPath);

private:
    const Type& m_type;
    std::vector<std::pair<QString, Item>> m_roots;
    bool m_nested = false;
};

class SharedFoldersManager : public QObject, public DataHandler, private ShareScans::Host {
    Q_OBJECT
public:
    // Registers the share and search item types (the server connection's
    // schema must be registered already), starts the scanner thread and
    // connects to the server connection when one exists.
    explicit SharedFoldersManager(QObject* parent = nullptr);
    // Stops the scanner and waits for its thread.
    ~SharedFoldersManager() override;

    static SharedFoldersManager* Instance();

    // --- what the shares need of the peer layer and the transfer queue -------
    // The shares cannot answer without them; the client sets them once, when
    // the transfer queue exists, and checks at start-up that none is missing.
    struct Services {
        // Sends one finished peer message (u32 code, then the compressed
        // body) to a user: PeerMessenger::SendMessageToUser.
        std::function<void(const QString& user, const MemStream& message)> sendMessage;
        // The upload queue's state that search answers carry.
        std::function<bool()> hasFreeUploadSlot;
        std::function<int()> queuedUploadCount;
        // Bars a user from the shares and ends his uploads
        // (TransferQueueManager::UnshareFilesFromUser).
        std::function<void(const QString& user)> unshareUser;

        bool IsComplete() const { return sendMessage && hasFreeUploadSlot && queuedUploadCount && unshareUser; }
    };
    void SetServices(Services services);
    bool HasServices() const { return m_services.IsComplete(); }

    // --- share index ----------------------------------------------------------
    // The folder code ("@@" and five lower-case letters) of a local folder,
    // made on first use and never given to another folder.
    QString FolderCodeFor(const QString& path);
    // The path other users see: the code of the root's parent folder followed
    // by the rest of the local path. Empty when the folder has no root.
    QString VirtualFolderPath(const Item& folder);
    QString VirtualFilePath(const Item& file);
    // A path as other users send it back to the local path; a path that does
    // not start with a known code comes back unchanged.
    static QString LocalPathFromVirtual(const QString& path);
    // Lower case, "\" as "/", runs of "/" as one.
    static QString SharedPathKey(const QString& path);
    // The lower-case key SharedPathKey gives the UTF-8 of a name of ASCII
    // characters only, written to out (room for the name's size); its
    // length, or -1 for any other name.
    static int AsciiPathKeyInto(const QByteArray& name, char* out);
    // Whether a name is its own such key: ASCII without capitals, "\" or "//".
    static bool IsOwnPathKey(const QByteArray& name);
    // Relates the file to the search_token of every indexable word of its
    // lower-cased local path.
    void IndexSharedFileTokens(const Item& file);
    static bool IsAudioFileName(const QString& name);
    // "320kbps, 16/44.1kHz, 4m12s" from an item's audio attributes, or from
    // the attribute codes of a received record.
    static QString FileAttributesText(const Item& item);
    static QString AudioAttributesText(const AttributeMap& attributes);
    // What the server is told after each log-in: every folder and file item.
    int SharedFolderCount() const;
    int SharedFileCount() const;

    // --- visibility -------------------------------------------------------------
    // The roots the user may access, and those shown to him as locked. A
    // folder is open to him when any root it lies in (FolderRoots) is among
    // the first, so a folder inside a public root is public whatever roots
    // inside it say.
    ItemSet VisibleSharedFolders(const QString& user);
    ItemSet LockedSharedFolders(const QString& user);
    bool IsFileVisibleToUser(const Item& file, const QString& user);
    // Whether the folder lies in one of the roots.
    bool FolderUnderAny(const Item& folder, const ItemSet& roots);
    // The folders of the index that lie in one of the roots.
    ItemSet FoldersUnder(const ItemSet& roots);
    bool SharesAddressWithUnsharedUser(const QString& user);
    // Store handler: a user's address became known.
    void OnUserAddressSet(const Item& user);

    // --- rescans ----------------------------------------------------------------
    // The start-up pass: lists every root on the scanner thread and merges
    // the listing; also starts following user addresses. Once per run, after
    // the client data is loaded.
    void RescanShares();
    // The user's rescan command: every root walked again, counting the files
    // added and removed. Asked for while a walk runs, it follows that walk.
    Q_INVOKABLE void ReindexShares();
    // The root of that path, made and walked when it is new.
    Item AddSharedFolder(const QString& path);
    // The walk of one folder under a root and, in listing order, of its
    // subfolders: files found are confirmed (letter case ignored, as
    // FindSharedFile does), new ones indexed, the folder's files no longer
    // there removed. visited holds the canonical paths of the folders this
    // walk has met, so no folder is walked twice.
    void IndexFolder(const QString& rootPath, const QString& folderPath, QSet<QString>& visited);
    // A shared file by its local or virtual path, letter case ignored (an
    // exact match is preferred when several files differ only in case).
    Item FindSharedFile(const QString& path);
    // Whether the start-up pass is waiting for the scanner or being merged,
    // or a walk is under way.
    bool IsScanning() const;

    // --- replies ------------------------------------------------------------------
    // The whole PM_SHARED_FILE_LIST message (code 5 and the compressed body)
    // for a user; empty when the list cannot be sent whole. Lists are built
    // once for each set of roots their askers may see and kept until the
    // share changes.
    MemStream SendSharedFileList(const QString& user);
    // Grows with every change of the share index (roots, folders, files,
    // their sizes and audio attributes).
    quint64 ShareGeneration() const { return m_index.generation; }
    void CollectSharedFileList(const QString& user, FileInfoMap& accessible, FileInfoMap& locked);
    void AddFolderFileInfos(const Item& folder, FileInfoMap& folders);
    // Search-answer records: virtual paths with "\", one per name, by name.
    // Files without a virtual path are left out.
    void BuildResultFileInfos(const ItemSet& files, std::list<FileInfo>& results);
    // The PM_FILE_SEARCH_RESULT answer; true when a message was sent.
    bool AnswerSearch(const QString& user, quint32 token, const QString& query);

    // --- received search results ----------------------------------------------
    Item CreateSearchResult(const FileInfo& result, const QString& user, const Item& request, const Item& wishListItem);

    // zlib-compressed body behind a u32 message code.
    static MemStream CompressedMessage(quint32 code, const MemStream& body);

signals:
    void searchResults(Item i_searchResults);
    void sharedFilesRescanned(int i_filesAdded, int i_filesRemoved);
    void searchProcessed(QString i_query, bool i_answered);
    void folderScanningStarted();
    void indexedFileCountUpdated(QString i_folderScanned, qint64 i_count);
    void folderScanningFinished();

    // Towards the scanner thread (queued).
    void folderListingRequested(quint64 i_request, QStringList i_folders, bool i_oneVisitedSet);
    void audioScanRequested(QString i_file);

public slots:
    void onDNetSearchRequest(QString i_user, quint32 i_req, QString i_query);
    void onFileScanned(QString i_file, int i_bitrate, int i_length, int i_sampleRate, int i_bitsPerSample);
    void onFilesInFoldersRequested(QString i_user, quint32 i_req, QString i_folder);
    void onConnectedToServer();
    void onReceivedUserStats(QString i_user, UserStats i_stats);
    void onDirectFileSearch(QString i_user, quint32 i_req, QString i_query);
    // Merges the listing at the head of the walks, one chunk per call.
    void onFoldersRescanned();
    void onReceivedSearchResults(QString i_user, quint32 i_req, const std::list<FileInfo>& i_publicResults,
                                 const std::list<FileInfo>& i_privateResults, bool i_freeSlots, int i_uploadSpeed,
                                 int i_uploadsInQueue);

private slots:
    void onFoldersScanned(quint64 i_request, FolderListingPtr i_part, bool i_last);

private:
    void RegisterSchema();
    void OnSharedFileNameAdded(const Item& name);
    void OnSharedFileFolderAdded(const Item& folder);
    void OnShareItemChanged(const Item&) { m_index.Changed(); }
    // Follows the users' addresses (for the unshared users' neighbours),
    // from the first start-up pass on.
    void FollowUserAddresses();

    // --- what the scans report (ShareScans::Host) ---
    void RequestListing(quint64 walk, const QStringList& roots) override;
    void RequestAudioScan(const QString& file) override;
    void ScanningStarted() override;
    void IndexedFileCountUpdated(const QString& folder, qint64 count) override;
    void ScanningFinished() override;
    void FilesRescanned(int added, int removed) override;
    void QueueReindex() override;
    void QueueMerge() override;

    QThread m_thread;
    FileScanner m_scanner;

    Services m_services;
    ShareIndex m_index;
    bool m_followingAddresses = false;

    // The answers to other users, the received search results and the
    // scans, each with its own state; they read the index above.
    std::unique_ptr<ShareReplies> m_replies;
    std::unique_ptr<ShareResults> m_results;
    std::unique_ptr<ShareScans> m_scans;

    static SharedFoldersManager* s_instance;
};
