#pragma once

// Turns the sharing and transfer managers' events into windows and status
// texts: indexing progress in the status bar, a save folder prompt when a
// download starts without one, one browse window per user whose list was
// asked for, one wish results window per term with results. It also runs
// the folder downloads the result lists ask for.

#include "classic/core/weakref.h"
#include "classic/sharing/fileinfo.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <QString>

class CRemoteFileBrowseView;
class CWishResultsView;
class FolderDownload;
class QWidget;

class FileSharingUIManager : public Weakable {
public:
    FileSharingUIManager();
    ~FileSharingUIManager() override;

    static FileSharingUIManager *GetInstance();

    // Asks the user for the folder's contents and downloads every file of
    // it under the folder's own name.
    static void DownloadFolder(const std::string &user, const std::string &folder);

    void ForgetBrowseView(const std::string &user);
    void ForgetWishView(const std::string &term, CWishResultsView *view);
    CRemoteFileBrowseView *BrowseView(const std::string &user) const;
    CWishResultsView *WishView(const std::string &term) const;

    // Handlers. The two indexing ones may run on any thread: they only
    // note the latest values and have the window thread show them.
    void OnIndexingProgress(int32_t indexed, int32_t total, std::string path);
    void OnAllFilesIndexed(int32_t);
    void ShowIndexingStatus();
    void OnFileListRequested(uint32_t request, std::string user);
    // A download starts while no save folder is set: asks the user for one
    // before the transfer goes on.
    void OnNoSaveFolder();
    void OnWishResults(std::string term, std::string user, std::list<FileInfo> &files, bool freeSlot, int speed,
                       int queue);
    // Follows the transfer engine once it exists.
    void ConnectTransfers();

private:
    std::map<std::string, CRemoteFileBrowseView *> m_browseViews;
    std::map<std::string, CWishResultsView *> m_wishViews;
    std::unique_ptr<FolderDownload> m_folderDownload;

    // The "No Save Folder" question is open: downloads that start meanwhile
    // wait for its answer instead of opening one question each.
    bool m_askingForSaveFolder = false;

    std::mutex m_statusLock;
    QString m_pendingStatus;
    bool m_statusPosted = false;
};
