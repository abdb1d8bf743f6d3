#pragma once

// Another user's shared files: a folder tree on the left, the chosen
// folder's files on the right. Single files or whole folders with their
// subfolders are downloaded; a folder comes back under its own name inside
// the save folder. The file-sharing UI manager opens and restarts it.

#include "classic/core/tree.h"
#include "classic/sharing/fileinfo.h"
#include "classic/uikit/formviewbase.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CSplitterBar;

using FolderPairs = std::vector<std::pair<std::string, std::string>>;

// The first node, in depth-first pre-order, whose value is the folder;
// null when none. Iterative: a peer chooses the depth.
Tree<std::string>::Node *FindFolderNode(const Tree<std::string> &tree, const std::string &folder);
// (folder, local name) for the folder and every folder under it, each
// subfolder before its parent, the folder itself last; a local name is the
// parent's name, a backslash and the subfolder's last component. Folders
// whose local name is not a plain relative path are left out.
FolderPairs CollectFolderPairs(const Tree<std::string> &tree, const std::string &folder, const std::string &localName);
// Fills the tree widget with the folder tree, each row named by its last
// component with its whole path under pathRole, sorted by name. Iterative:
// a peer chooses the depth.
void FillFolderTree(QTreeWidget *widget, const Tree<std::string> &tree, int pathRole);

class QTreeWidget;

class CRemoteFileBrowseView : public CFormViewBase {
public:
    static constexpr int kKind = 111;
    static constexpr int kAskAbove = 30;
    enum Command { ID_DOWNLOAD_FILE = 32795, ID_DOWNLOAD_FOLDER = 32802, ID_REFRESH = 32817 };

    CRemoteFileBrowseView();
    // Tells the file-sharing UI manager the user's window is gone.
    ~CRemoteFileBrowseView() override;

    void Initialize(const std::string &user, uint32_t request);
    void Restart(uint32_t request);

    void OnFileListArrived(std::string user);
    void OnFileListRequestDone(uint32_t request, bool success);
    // A list arrived that could not be read.
    void OnFileListFailed(std::string user);
    void ShowFolder(QTreeWidgetItem *item);
    void OnHeaderItemClick(int column);
    void ShowContextMenu(const QPoint &screenPoint);
    void OnDownloadFile();
    void OnDownloadFolder();
    void OnRefresh();
    void OnDblClk(int row);

    bool HandlesCommand(int id) const override { return id == ID_REFRESH; }
    void OnCommand(int id) override;

    const std::string &User() const { return m_user; }
    uint32_t Request() const { return m_request; }
    bool Received() const { return m_received; }
    CTreeCtrlBase *FolderTree() const { return m_tree; }
    CListCtrlBase *FileList() const { return m_list; }
    const std::string &CurrentFolder() const { return m_currentFolder; }
    const FolderPairs &Pairs() const { return m_pairs; }
    // The tree item of a folder path, null when not shown.
    QTreeWidgetItem *FolderItem(const std::string &folder) const;
    // Files of the selected rows; the folder of the item (a right click).
    void KeepSelection();
    void SetFolderItem(QTreeWidgetItem *item) { m_folderItem = item; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowRootText(const QString &text);
    void InsertFolderItems();
    std::string RowPath(int row) const;
    void SortRows();

    CTreeCtrlBase *m_tree;
    CListCtrlBase *m_list;
    CSplitterBar *m_splitter;
    std::string m_user;
    uint32_t m_request = 0;
    FolderListing m_listing;
    Tree<std::string> m_folders;
    bool m_received = false;
    QTreeWidgetItem *m_currentItem = nullptr;
    std::string m_currentFolder;
    QTreeWidgetItem *m_folderItem = nullptr;
    std::vector<std::string> m_keptFiles;
    FolderPairs m_pairs;
    int m_sortColumn = 0;
    bool m_sortFlag = true;
};
