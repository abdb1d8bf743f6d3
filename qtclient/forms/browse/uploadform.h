// UploadForm: the upload picker: the user's own shares, described by items of
// the store (a share item with its user_share_folder and user_share_file
// items), shown like a browsed share; the files the user picks are handed to
// the transfer queue as uploads to one other user.
//
// Rows find their items through the picker's own maps, so that two pickers
// never touch each other's rows.
#pragma once

#include "qtclient/forms/search/resultfilter.h"
#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/uikit/treewidgetitem.h"

#include <QHash>
#include <QWidget>

class ColumnFit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TransferQueueManager;

class UploadForm : public QWidget, public DataHandler {
    Q_OBJECT
public:
    UploadForm(const QString& targetUser, TransferQueueManager* queue, QWidget* parent = nullptr);
    ~UploadForm() override;

    void ShowShare(const Item& share);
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
    Item m_share;
    Item m_tabItem;
    int m_deepest = 0;
    int m_expandLevel = 0;
    ColumnSortSettings m_sortSettings;
    ColumnFit* m_fileColumnFit = nullptr;
    QHash<QTreeWidgetItem*, Item> m_folderOfRow;
    QHash<QTreeWidgetItem*, Item> m_fileOfRow;
};
