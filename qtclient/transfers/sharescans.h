// ShareScans: keeping the share index in step with the disk: the start-up
// pass (listed by the file scanner, merged here), the rescan command and new
// roots (walked here with IndexFolder), and the audio attributes the scanner
// reads.
//
// It belongs to the SharedFoldersManager, whose public operations and
// signals it serves, and works on the manager's index and state.
#pragma once

#include "qtclient/transfers/sharedfoldersmanager.h"

#include <QFileInfo>

#include <vector>

class ShareScans {
public:
    explicit ShareScans(SharedFoldersManager& manager);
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

    SharedFoldersManager& m_manager;
};
