// ShareScans: the hand-off to the file scanner and back: rescans and reindexes of the
// shared folders, the merge of the scanned folders into the index, and the
// audio attributes the scanner reads.
//
// It belongs to the SharedFoldersManager, whose public operations and
// signals it serves, and works on the manager's index and state.
#pragma once

#include "qtclient/transfers/sharedfoldersmanager.h"

class ShareScans {
public:
    explicit ShareScans(SharedFoldersManager& manager);
    ShareScans(const ShareScans&) = delete;
    ShareScans& operator=(const ShareScans&) = delete;

    void RescanShares();
    void ReindexShares();
    Item AddSharedFolder(const QString& path);
    void onFoldersScanned(quint64 i_request, FolderListingPtr i_part, bool i_last);
    void onFoldersRescanned();
    void onFileScanned(QString i_file, int i_bitrate, int i_length, int i_sampleRate, int i_bitsPerSample);
    Item FindSharedFile(const QString& path);

private:
    quint64 RequestWalk(SharedFoldersManager::WalkKind kind, const QStringList& roots);
    void PostMerge();
    std::vector<Item> TokenItems(const QString& lowerText);
    struct FolderKeys;
    class FolderWarmer;
    // Merges one folder, whose keys are made; returns the number of files handled.
    int MergeFolder(SharedFoldersManager::Walk& walk, const Item& root, const ScannedFolder& scanned,
                    const FolderKeys& keys, const Item& scanMark);
    void EndRoot(SharedFoldersManager::Walk& walk);
    void FinishWalk(const SharedFoldersManager::Walk& walk);

    SharedFoldersManager& m_manager;
};
