// ShareForm: one browsed user's share in a tab of the Browse page: the
// folder tree on the left, the selected folder's files on the right, a filter
// line under them. From it the user downloads files and whole folders,
// exports the share to an XML file, expands the tree level by level and
// browses the user again.
//
// A view shows the first share that arrives for its own request; later
// shares for the same user (another component asked, or a peer pushed one
// unasked) never replace what the user is looking at. Browsing again opens a
// new view with a new request.
#pragma once

#include "qtclient/forms/browse/browsedshare.h"
#include "qtclient/forms/search/resultfilter.h"
#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/uikit/treewidgetitem.h"

#include <QHash>
#include <QWidget>

#include <string>
#include <unordered_map>
#include <vector>

class ColumnFit;
class QTreeWidgetItem;
class TransferQueueManager;
class Ui_ShareForm;

class ShareForm : public QWidget, public DataHandler {
    Q_OBJECT
public:
    // Folders nested deeper than this are shown at the top level: a peer's
    // share must not decide how deep the tree and its walks go.
    static constexpr int kMaxFolderDepth = 64;

    ShareForm(const QString& user, TransferQueueManager* queue, QWidget* parent = nullptr);
    ~ShareForm() override;

    const QString& user() const { return m_user; }
    Ui_ShareForm* form() const { return ui; }
    // False when the view already shows a share (the new one is dropped).
    bool SetShare(const BrowsedSharePtr& share);
    bool HasShare() const { return m_shareReceived; }
    const BrowsedSharePtr& share() const { return m_share; }
    void Close();
    // Writes the share to the file; false with a reason on failure.
    bool ExportToFile(const QString& path, QString* error);
    Q_INVOKABLE bool ExportToFile(const QString& path) { return ExportToFile(path, nullptr); }
    void DownloadFolder(const std::string& path, int level, bool paused);
    int DeepestLevel() const { return m_deepest; }
    int ExpandLevel() const { return m_expandLevel; }
    // The path a folder row stands for (empty for other rows).
    std::string PathOf(QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(const std::string& path) const;

public slots:
    // Selects and lists the folder (its path's bytes as the share holds
    // them), now or once the share has arrived.
    void SelectFolder(const QByteArray& folder);
    void OnCurrentItemChanged(QTreeWidgetItem* ip_current, QTreeWidgetItem* ip_previous);
    void OnActionBarTriggered(QWidget* ip_widget, QString i_action);
    void OnFilterTextChanged(QString i_text);
    void OnFilterHelpClicked();
    void OnConnectionToUserFailed(QString i_user, QString i_connectionType);
    void OnFileDoubleClicked(QTreeWidgetItem* ip_item, int i_column);
    void OnFolderContextMenuRequested(QPoint i_point);
    void OnFileContextMenuRequested(QPoint i_point);
    void OnDownloadFolder();
    void OnQueueFolderPaused();
    void OnDownloadFile();
    void OnFolderDoubleClicked(QTreeWidgetItem* ip_item, int i_column);

signals:
    // The view's "Re-Browse User" action.
    void RebrowseRequested(QString user);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyDoubleClickSetting(const Item& value = Item());
    // The folder tree and file list panes, once shown.
    void SizePanes();
    void BuildFolderTree();
    void ListFolder(QTreeWidgetItem* item);
    bool ApplyFolderFilter(QTreeWidgetItem* root, const ResultFilter& filter);
    // A file of the share against a filter: its name, size and attributes.
    static bool FilePasses(const ResultFilter& filter, const QString& name, const BrowsedFile& file);
    void DownloadFile(QTreeWidgetItem* row);
    void ExpandLevelOnce();
    void ResetExpandCaption();
    void RaiseBrowseEvent(QWidget* widget);
    void SaveToFile();
    const BrowsedFolder* FolderOf(QTreeWidgetItem* item) const;

    Ui_ShareForm* ui = nullptr;
    QString m_user;
    TransferQueueManager* m_queue = nullptr;
    BrowsedSharePtr m_share;
    bool m_shareReceived = false;
    bool m_failureShown = false;
    bool m_closed = false;
    QByteArray m_pendingFolder;
    std::string m_currentFolder;
    int m_deepest = 0;
    int m_expandLevel = 0;
    Item m_tabItem;
    std::unordered_map<std::string, QTreeWidgetItem*> m_pathToItem;
    QHash<QTreeWidgetItem*, std::string> m_itemToPath;
    std::unordered_map<std::string, std::vector<std::string>> m_childPaths;
    std::unordered_map<std::string, QTreeWidgetItem*> m_nameToRow;
    QHash<QTreeWidgetItem*, BrowsedFile> m_rowToFile;
    ColumnSortSettings m_sortSettings;
    ColumnFit* m_fileColumnFit = nullptr;
};
