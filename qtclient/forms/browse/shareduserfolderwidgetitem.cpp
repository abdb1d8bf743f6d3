/*
 * Folder rows of the browse tree, each holding a pointer to its folder record; the sort reads that
 * record's private flag to put public rows before private ones.
 */
#include "qtclient/forms/browse/shareduserfolderwidgetitem.h"

#include "qtclient/forms/browse/browsedshare.h"

SharedUserFolderWidgetItem::SharedUserFolderWidgetItem(QTreeWidget* parent, const BrowsedFolder* folder)
    : QTreeWidgetItem(parent), m_folder(folder)
{}

SharedUserFolderWidgetItem::SharedUserFolderWidgetItem(QTreeWidgetItem* parent, const BrowsedFolder* folder)
    : QTreeWidgetItem(parent), m_folder(folder)
{}

bool SharedUserFolderWidgetItem::operator<(const QTreeWidgetItem& other) const
{
    const auto* row = dynamic_cast<const SharedUserFolderWidgetItem*>(&other);
    const bool mine = m_folder && m_folder->isPrivate;
    // A row of another item type, or one without a folder record, counts as public.
    const bool theirs = row && row->m_folder && row->m_folder->isPrivate;
    if (mine != theirs)
        return !mine;
    return text(0) < other.text(0);
}
