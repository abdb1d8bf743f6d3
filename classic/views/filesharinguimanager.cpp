/*
 * Connects the sharing engine's events to windows. Indexing progress and completion become
 * status-bar text, coalesced so that at most one call is posted to the pump at a time. Share list
 * requests open, or restart, one remote browse view per user. Wish results collect in one view per
 * search term. A missing save folder leads to one question at a time. The views are held as raw
 * pointers in maps and leave them only through the Forget methods. The constructor also installs
 * the two user-popup hooks, and the destructor clears them.
 */
#include "classic/views/filesharinguimanager.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/platform/files.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/folderdownload.h"
#include "classic/sharing/transfer.h"
#include "classic/sharing/wishlistmanager.h"
#include "classic/uikit/folderdialog.h"
#include "classic/uikit/framehost.h"
#include "classic/uikit/statusiconmap.h"
#include "classic/views/nosavefolderdialog.h"
#include "classic/views/remotefilebrowseview.h"
#include "classic/views/searchresultsview.h"
#include "classic/views/searchview.h"
#include "classic/views/uploadbrowseview.h"
#include "classic/views/usermenu.h"
#include "classic/views/viewhost.h"

#include <QDialog>

namespace {
// Points at the most recently constructed manager. The destructor clears it only while it still
// points at that manager.
FileSharingUIManager *g_theFileSharingUIManager = nullptr;

// FolderDownload's callback. Each item becomes a download transfer with its remote path and
// relative folder, or nothing when there is no transfer manager.
void CreateFolderDownload(const std::string &user, const FolderDownloadItem &item)
{
    if (FileTransferManager *transfers = FileTransferManager::GetInstance())
        transfers->CreateTransfer(TD_DOWNLOAD, user, item.remotePath, item.relativeFolder);
}

} // namespace

FileSharingUIManager::FileSharingUIManager() : m_folderDownload(std::make_unique<FolderDownload>(&CreateFolderDownload))
{
    g_theFileSharingUIManager = this;
    if (FileSharingManager *shares = FileSharingManager::GetInstance()) {
        shares->IndexingFinished.Connect(this, &FileSharingUIManager::OnAllFilesIndexed);
        shares->ShareListRequested.Connect(this, &FileSharingUIManager::OnFileListRequested);
        shares->IndexingProgress.Connect(this, &FileSharingUIManager::OnIndexingProgress);
    }
    ConnectTransfers();
    if (WishListManager *wishes = WishListManager::GetInstance())
        wishes->WishResults.Connect(this, &FileSharingUIManager::OnWishResults);
    // The user popups' "Send &Files" and "&Search for files in user list".
    UserActions::sendFiles = [](const std::string &user) { CUploadFileBrowseView::Open(user); };
    UserActions::searchUserList = [] { CSearchView::Open(CSearchView::kUserListSearch, std::string()); };
}

FileSharingUIManager::~FileSharingUIManager()
{
    // Clearing the hooks here ties the two popup actions to this manager's lifetime.
    UserActions::sendFiles = nullptr;
    UserActions::searchUserList = nullptr;
    if (g_theFileSharingUIManager == this)
        g_theFileSharingUIManager = nullptr;
}

FileSharingUIManager *FileSharingUIManager::GetInstance()
{
    return g_theFileSharingUIManager;
}

void FileSharingUIManager::ConnectTransfers()
{
    if (FileTransferManager *transfers = FileTransferManager::GetInstance())
        transfers->NoSaveFolderEvent.Connect(this, &FileSharingUIManager::OnNoSaveFolder);
}

void FileSharingUIManager::DownloadFolder(const std::string &user, const std::string &folder)
{
    // With no manager, the folder request is dropped.
    if (g_theFileSharingUIManager)
        g_theFileSharingUIManager->m_folderDownload->DownloadFolder(user, folder);
}

void FileSharingUIManager::OnIndexingProgress(int32_t indexed, int32_t total, std::string path)
{
    // The index may report from its own thread: keep the latest text only
    // and show it on the window thread.
    const QString text = QStringLiteral("Indexing %1 (%2/%3)").arg(ui::Ui(path)).arg(indexed).arg(total);
    // m_statusPosted stays true from the post until ShowIndexingStatus runs, and further reports
    // only overwrite the text. For example, 50 reports before the pump runs give one post, which
    // shows the 50th text.
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        m_pendingStatus = text;
        post = !m_statusPosted;
        m_statusPosted = true;
    }
    if (!post)
        return;
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new member_call0<FileSharingUIManager>(this, &FileSharingUIManager::ShowIndexingStatus));
}

void FileSharingUIManager::OnAllFilesIndexed(int32_t)
{
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        m_pendingStatus = QStringLiteral("All files indexed.");
        // When a post is already pending, it will show "All files indexed.", because it reads the
        // text only when it runs.
        if (m_statusPosted)
            return;
        m_statusPosted = true;
    }
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new member_call0<FileSharingUIManager>(this, &FileSharingUIManager::ShowIndexingStatus));
}

void FileSharingUIManager::ShowIndexingStatus()
{
    QString text;
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        text = m_pendingStatus;
        // The flag is reset under the same lock as the copy, so a report arriving right after this
        // posts a fresh call.
        m_statusPosted = false;
    }
    if (FrameHost *frame = FrameHost::GetInstance())
        frame->ShowStatusText(text);
}

void FileSharingUIManager::OnFileListRequested(uint32_t request, std::string user)
{
    // There is one view per user, and a repeated request for that user restarts the existing view
    // with the new request id.
    auto found = m_browseViews.find(user);
    if (found != m_browseViews.end()) {
        found->second->Restart(request);
        return;
    }
    auto *view = new CRemoteFileBrowseView;
    ViewHost::Open(view);
    view->Initialize(user, request);
    m_browseViews[user] = view;
}

void FileSharingUIManager::ForgetBrowseView(const std::string &user)
{
    m_browseViews.erase(user);
}

CRemoteFileBrowseView *FileSharingUIManager::BrowseView(const std::string &user) const
{
    auto found = m_browseViews.find(user);
    return found == m_browseViews.end() ? nullptr : found->second;
}

void FileSharingUIManager::ForgetWishView(const std::string &term, CWishResultsView *view)
{
    auto found = m_wishViews.find(term);
    // The entry is erased only when it still points at this view, so an older view for the same
    // term cannot remove a newer one.
    if (found != m_wishViews.end() && found->second == view)
        m_wishViews.erase(found);
}

CWishResultsView *FileSharingUIManager::WishView(const std::string &term) const
{
    auto found = m_wishViews.find(term);
    return found == m_wishViews.end() ? nullptr : found->second;
}

void FileSharingUIManager::OnWishResults(std::string term, std::string user, std::list<FileInfo> &files, bool freeSlot,
                                         int speed, int queue)
{
    CWishResultsView *view = WishView(term);
    if (!view) {
        view = new CWishResultsView;
        ViewHost::Open(view);
        view->SetSearchTerm(term);
        m_wishViews[term] = view;
        // The alert fires only when a new view is created; later results for the same term are
        // added without one.
        if (AlertManager *alerts = AlertManager::GetInstance())
            alerts->Alert(0);
    }
    view->AddResults(user, files, freeSlot, speed, queue);
}

void FileSharingUIManager::OnNoSaveFolder()
{
    // The engine asks before it announces the transfer, and looks the
    // transfer up again after: the question runs a loop of its own, in
    // which the transfer may time out and go.
    FileTransferManager *transfers = FileTransferManager::GetInstance();
    // Nothing is asked when there is no transfer manager or a save folder is already set.
    if (!transfers || !transfers->GetSaveFolder().empty())
        return;
    // Peers can start downloads (pushed files) as often as they like: one
    // question at a time, and what starts while it is open is folded into it.
    if (m_askingForSaveFolder)
        return;
    m_askingForSaveFolder = true;
    // The weak reference shows afterwards whether this manager was destroyed during the nested
    // dialogs. If it was, no member is touched.
    WeakRef self(this);
    QWidget *owner = FrameHost::GetInstance() ? FrameHost::GetInstance()->HostWindow() : nullptr;
    std::string folder;
    CNoSaveFolderSet question(owner);
    if (ui::ExecDialog(&question) == QDialog::Accepted && self.IsAlive()) {
        transfers = FileTransferManager::GetInstance();
        CFolderDialog picker(QString::fromStdString(plat::ToNativePath(transfers ? transfers->GetSaveFolder() : "")), 1,
                             owner);
        if (picker.DoModal() == QDialog::Accepted)
            folder = picker.m_folder.toStdString();
    }
    // If the manager is gone, the code returns without touching m_askingForSaveFolder, which
    // belonged to the destroyed object.
    if (!self.IsAlive())
        return;
    // The flag is reset after both dialogs, so the next missing-folder event asks again. A
    // cancelled question or picker leaves the folder empty, and nothing is saved.
    m_askingForSaveFolder = false;
    transfers = FileTransferManager::GetInstance(); // the question ran a loop of its own
    if (transfers && !folder.empty())
        transfers->SetSaveFolder(folder);
}
