// SharedUserFolderWidgetItem: one folder row of a browsed share's folder
// tree. Public folders sort before private ones, then by the shown name in
// plain code-unit order.
#pragma once

#include <QTreeWidgetItem>

struct BrowsedFolder;

class SharedUserFolderWidgetItem : public QTreeWidgetItem {
public:
    SharedUserFolderWidgetItem(QTreeWidget* parent, const BrowsedFolder* folder);
    SharedUserFolderWidgetItem(QTreeWidgetItem* parent, const BrowsedFolder* folder);

    const BrowsedFolder* folder() const { return m_folder; }
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    const BrowsedFolder* m_folder;
};
