// ShareExport: writes a browsed share, as its folder tree shows it, to an XML
// file: a user element, a folder element per tree row (subfolders first, then
// the folder's files), a file element per file with its size and bitrate.
//
// Names come from another user: characters XML cannot carry are dropped, so
// the file is always well-formed. Failures to open or write are reported.
#pragma once

#include "qtclient/forms/browse/browsedshare.h"

#include <QString>

#include <functional>

class QIODevice;
class QTreeWidget;
class QTreeWidgetItem;

namespace ShareExport {

// The folder record a tree row stands for (null: a row without one).
using FolderOf = std::function<const BrowsedFolder*(QTreeWidgetItem*)>;

// The text with every character XML 1.0 does not allow removed.
QString XmlSafe(const QString& text);

// Writes the document to an open device; false when a write failed.
bool Write(QIODevice& device, const QString& user, const QTreeWidget& tree, const FolderOf& folderOf);

// Writes the file at path; on failure returns false with a reason.
bool WriteFile(const QString& path, const QString& user, const QTreeWidget& tree, const FolderOf& folderOf,
               QString* error);

// A file name to offer in the save dialog for the user's share: separators
// and leading dots of the name removed.
QString SuggestedFileName(const QString& user);

} // namespace ShareExport
