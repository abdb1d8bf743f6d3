// UploadForm: the upload picker: the user's own shared folders that one
// other user may see, shown like a browsed share; the files the user picks
// are handed to the transfer queue as uploads to that user.
//
// The picker holds the folders' paths alone. Their files are read from the
// share index when they are listed, filtered or sent, so a share of any size
// opens at once, nothing is copied into the store, and a rescan meanwhile
// leaves the picker nothing stale to follow. Rows find their folders and
// paths through the picker's own maps, so two pickers never touch each
// other's rows.
#pragma once

#include "qtclient/forms/search/resultfilter.h"
#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/uikit/treewidgetitem.h"

#include <QByteArray>
#include <QHash>
#include <QWidget>

#include <vector>

class ColumnFit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TransferQueueManager;

// A folder the picker offers: the path other users see, with "\" between
// components (files are uploaded under it), and the name of its folder in
// the share index.
struct UploadFolder {
    QString virtualPath;
    QByteArray indexName;
};

class UploadForm : public QWidget, public DataHandler {
    Q_OBJECT
public:
    UploadForm(const QString& targetUser, TransferQueueManager* queue, QWidget* parent = nullptr);
    ~UploadForm() override;

    // Fills the folder tree and shows the controls.
    void ShowShare(std::vector<UploadFolder> folders);
    // After the shares window removed the tab.
    void CloseTab();

    const QString& targetUser() const { return m_target; }
    QTreeWidget* folderTree() const { return m_folderTree; }
    QTreeWidget* fileList() const { return m_fileList; }
    QLineEdit* filterEdit() const { return m_filterEdit; }
    int DeepestLevel() const { return m_deepest; }
    int ExpandLevel() const { return m_expandLevel; }
    // The full path a file row is uploaded as (empty for other rows).
    QString FullPathOf(QTreeWidgetItem* fileRow) const;

public slots:
    void OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void OnFilterTextChanged(QString text);
    void OnFilterHelpClicked();
    void OnActionBarTriggered(QWidget* widget, QString actionId);
    void OnFolderDoubleClicked(QTreeWidgetItem* row, int column);
    void OnFileDoubleClicked(QTreeWidgetItem* row, int column);
    void OnFolderContextMenuRequested(QPoint point);
    void OnFileContextMenuRequested(QPoint point);
    void OnUploadFolder();
    void OnUploadFile();

private:
    // The row's folder in the share index, looked up now (null when the
    // row is no folder row or the folder is no longer shared).
    Item IndexFolderOf(QTreeWidgetItem* folderRow) const;
    QString VirtualPathOf(QTreeWidgetItem* folderRow) const;
    void ListFiles(QTreeWidgetItem* folderRow);
    bool FilterFolder(QTreeWidgetItem* row, const ResultFilter& filter);
    void UploadFile(QTreeWidgetItem* fileRow);
    void UploadFolderFiles(QTreeWidgetItem* folderRow);
    void SetExpandCaption(const QString& caption);

    QSplitter* m_splitter = nullptr;
    QTreeWidget* m_folderTree = nullptr;
    QTreeWidget* m_fileList = nullptr;
    QLabel* m_spacer = nullptr;
    QPushButton* m_filterHelpButton = nullptr;
    QLineEdit* m_filterEdit = nullptr;
    QString m_target;
    TransferQueueManager* m_queue = nullptr;
    std::vector<UploadFolder> m_folders;
    Item m_tabItem;
    int m_deepest = 0;
    int m_expandLevel = 0;
    ColumnSortSettings m_sortSettings;
    ColumnFit* m_fileColumnFit = nullptr;
    // Index into m_folders.
    QHash<QTreeWidgetItem*, int> m_folderOfRow;
    // The full path each listed file is uploaded as.
    QHash<QTreeWidgetItem*, QString> m_pathOfFileRow;
};
