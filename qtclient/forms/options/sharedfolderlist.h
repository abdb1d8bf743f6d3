// SharedFolderList: the File Sharing page's list of the user's shared
// folders (sharedFoldersList), one row per shared_folder item with the
// folder and who may see it. It follows the item store: a row comes when a
// folder is shared, goes when it is unshared, and its access column follows
// every change of the folder's access. Its context menu opens a folder's
// permissions or unshares it.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QObject>
#include <QPoint>

class QTreeWidget;
class QTreeWidgetItem;

class SharedFolderList : public QObject, public DataHandler {
    Q_OBJECT
public:
    SharedFolderList(QTreeWidget* list, QWidget* window);

    // Subscribes to the shared folders; before the client data is loaded,
    // so the loaded folders make their rows the same way.
    void Initialize();

    // "Everyone", "User List", or the names of the folder's groups.
    static QString AccessLabel(const Item& folder, const Item& leaving = Item());

signals:
    // A folder's permissions were set or the folder unshared here.
    void sharesChanged();

public slots:
    void onSharedFoldersListContextMenuRequested(const QPoint& position);
    void onSetFolderPermissions();
    void onUnshareFolder();

private:
    void OnSharedFolderAdded(const Item& folder);
    void OnSharedFolderRemoved(const Item& folder);
    void OnSharedFolderRelated(const ConnectionInfo& pair);
    void OnSharedFolderUnrelated(const ConnectionInfo& pair);
    void ShowAccess(const Item& folder, const Item& other, bool leaving);
    QTreeWidgetItem* RowOf(const QString& name) const;
    Item SelectedFolder() const;

    QTreeWidget* m_list;
    QWidget* m_window;
};
