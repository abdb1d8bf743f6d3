// ShareScans: keeping the share index in step with the disk: the start-up
// pass (listed by the file scanner, merged here), the rescan command and new
// roots (walked here with IndexFolder), and the audio attributes the scanner
// reads.
//
// The SharedFoldersManager holds it and serves its public operations and
// slots through it; it owns the walks under way and their counters, and
// reports through its Host.
#pragma once

#include "qtclient/transfers/filescanner.h"
#include "qtclient/transfers/shareindex.h"

#include "qtclient/store/item.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

class ShareScans {
public:
    // What the scans ask of the shares they keep: the scanner thread's work
    // and the reports the windows follow.
    class Host {
    public:
        // Towards the scanner thread: the listing of a start-up walk (a
        // folder once, under the first root that reaches it) and the audio
        // attributes of a file.
        virtual void RequestListing(quint64 walk, const QStringList& roots) = 0;
        virtual void RequestAudioScan(const QString& file) = 0;
        // A walk of the rescan command or of a new root: its start, the
        // files indexed after each folder, its end, and the rescan's totals.
        virtual void ScanningStarted() = 0;
        virtual void IndexedFileCountUpdated(const QString& folder, qint64 count) = 0;
        virtual void ScanningFinished() = 0;
        virtual void FilesRescanned(int added, int removed) = 0;
        // Calls that wait for the event loop: the rescan command again
        // (ReindexShares) and the next merge call (onFoldersRescanned).
        virtual void QueueReindex() = 0;
        virtual void QueueMerge() = 0;

    protected:
        ~Host() = default;
    };

    // index: the index's types, read, and its generation, moved on every
    // change a scan makes.
    ShareScans(Host& host, ShareIndex& index);
    ShareScans(const ShareScans&) = delete;
    ShareScans& operator=(const ShareScans&) = delete;

    void RescanShares();
    void ReindexShares();
    Item AddSharedFolder(const QString& path);
    void IndexFolder(const QString& rootPath, const QString& folderPath, QSet<QString>& visited);
    void onFoldersScanned(quint64 i_request, FolderListingPtr i_part, bool i_last);
    void onFoldersRescanned();
    void onFileScanned(QString i_file, int i_bitrate, int i_length, int i_sampleRate, int i_bitsPerSample);
    Item FindSharedFile(const QString& path);
    // Relates the file to the search_token of every indexable word of its
    // lower-cased local path.
    void IndexFileTokens(const Item& file);
    // A start-up listing waits for the scanner or is being merged, or a walk
    // is under way.
    bool IsScanning() const { return !m_walks.empty() || !m_foldersBeingIndexed.isEmpty(); }

private:
    struct IndexFrame;
    // A folder's walk up to its listing, pushed as a frame; false when the
    // folder is not walked (outside the root, under way, or met already).
    bool EnterFolder(const QString& rootPath, const QString& folderPath, const QString& parentCanonical,
                     QSet<QString>& visited, std::vector<IndexFrame>& frames);
    void IndexFile(IndexFrame& frame, const QFileInfo& entry);
    void LeaveFolder(std::vector<IndexFrame>& frames);
    quint64 RequestWalk(const QStringList& roots);
    void PostMerge();
    std::vector<Item> TokenItems(const QString& lowerText);
    struct FolderKeys;
    class FolderWarmer;
    // Merges one folder, whose keys are made; returns the number of files handled.
    int MergeFolder(const Item& root, const ScannedFolder& scanned, const FolderKeys& keys, const Item& scanMark);
    void FinishWalk();

    // A start-up listing on its way from the scanner and its merge.
    struct Walk {
        quint64 id = 0;
        std::deque<FolderListingPtr> parts; // listed, not yet merged
        bool complete = false;              // the scanner sent the last part
        size_t root = 0;                    // progress through the first part
        size_t folder = 0;
    };

    Host& m_host;
    ShareIndex& m_index;

    // Counters of the walks (kept between walks; see ReindexShares and
    // AddSharedFolder for what resets them).
    int m_filesAdded = 0;
    int m_filesRemoved = 0;
    qint64 m_indexedFileCount = 0;

    // Folder paths whose IndexFolder walk is under way.
    QSet<QString> m_foldersBeingIndexed;
    // The rescan command: each root's folders met by its walk so far.
    QHash<QString, QSet<QString>> m_metFolders;

    std::deque<Walk> m_walks;
    quint64 m_nextWalk = 1;
    bool m_mergePosted = false;
};
