#pragma once

// Sending our own files to a chosen user: once a peer connection to the
// user is known to work, the shared folders as a tree and the selected
// folder's files as a list; one upload per chosen file, or per file of a
// folder and its subfolders. And the "Uploads Permitted List" window: the
// users whom we allow to send files to us.

#include "classic/core/tree.h"
#include "classic/core/weakref.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/uikit/formviewbase.h"
#include "classic/views/remotefilebrowseview.h"

#include <QDialog>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CSplitterBar;

class CUploadFileBrowseView : public CFormViewBase {
public:
    static constexpr int kKind = 335;
    static constexpr int kAskAbove = 30;
    static constexpr int PM_NOTHING = 52;
    enum Command { ID_UPLOAD_FOLDER = 32874, ID_UPLOAD_FILE = 32875 };

    CUploadFileBrowseView();
    ~CUploadFileBrowseView() override;

    static CUploadFileBrowseView *GetNewest();
    // Opens an upload browser for the user (the user popup's "Send &Files").
    static CUploadFileBrowseView *Open(const std::string &user);

    void StartForUser(const std::string &user);
    void OnConnectResult(uint32_t request, bool success);
    void FillFolderTree();
    void ShowFolderFiles(QTreeWidgetItem *item);
    void ShowContextMenu(const QPoint &screenPoint);
    void OnUploadFile();
    void OnUploadFolder();
    void OnDblClk(int row);
    void OnHeaderItemClick(int column);
    void KeepSelection();

    bool Ready() const { return m_ready; }
    const std::string &User() const { return m_user; }
    CTreeCtrlBase *FolderTree() const { return m_tree; }
    CListCtrlBase *FileList() const { return m_list; }
    QTreeWidgetItem *FolderItem(const std::string &folder) const;
    void SetClickedFolderItem(QTreeWidgetItem *item) { m_clickedItem = item; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowRootText(const QString &text);
    std::string RowPath(int row) const;

    CTreeCtrlBase *m_tree;
    CListCtrlBase *m_list;
    CSplitterBar *m_splitter;
    std::string m_user;
    FileSharingManager::FolderIndex m_index;
    Tree<std::string> m_folders;
    QTreeWidgetItem *m_shownItem = nullptr;
    std::string m_currentFolder;
    QTreeWidgetItem *m_clickedItem = nullptr;
    std::vector<std::string> m_pending;
    int m_sortColumn = 0;
    bool m_sortAscending = true;
    bool m_ready = false;
};

class CUploadAllowedListDialog : public QDialog, public Weakable {
public:
    explicit CUploadAllowedListDialog(QWidget *parent = nullptr);
    ~CUploadAllowedListDialog() override;

    static CUploadAllowedListDialog *GetInstance();

    void Initialize();
    void OnUserAdded(std::string user);
    void OnUserRemoved(std::string user);
    void ShowContextMenu(const QPoint &screenPoint);

    CListCtrlBase *List() const { return m_list; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    CListCtrlBase *m_list;
    std::set<std::string> m_users;
};
