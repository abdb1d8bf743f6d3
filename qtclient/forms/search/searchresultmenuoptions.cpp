/*
 * Adds the download and browse entries to a result row's context menu and carries them out. The
 * constructor reads the search text, the remote folder and the user from a file row's or folder
 * row's node and keeps them for the slots; a user row gets no entries. Browsing goes through one
 * process-wide handler set by SetBrowseFolderHandler. Downloading a folder either opens the folder
 * dialog, when a global setting asks for it, or queues the files of the selected folders directly,
 * in file name order.
 */
#include "qtclient/forms/search/searchresultmenuoptions.h"

#include "qtclient/forms/search/downloadfilesinfolderdialog.h"
#include "qtclient/forms/search/searchresultdownloads.h"
#include "qtclient/forms/search/searchresultlistitem.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/decodetext.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/log.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include <QIcon>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Shared by all instances and empty until a window sets it. It is checked both when the menu is
// built and when the action runs.
SearchResultMenuOptions::BrowseFolderHandler g_browseFolder;

const char* const kFolderArea = "OnDownloadFolder";

// The query text item that downloads are tied to. An empty text or a missing type gives a null
// item, and the downloads are then queued without that tie.
Item TextItem(const QString& text)
{
    Type* type = DataStore::Instance().FindType("search_request_text");
    return type && !text.isEmpty() ? type->FindItem(text) : Item();
}

} // namespace

void SearchResultMenuOptions::SetBrowseFolderHandler(BrowseFolderHandler handler)
{
    g_browseFolder = std::move(handler);
}

SearchResultMenuOptions::SearchResultMenuOptions(QMenu* menu, QTreeWidgetItem* row, QObject* parent)
    : QObject(parent), m_row(row)
{
    // A file row gets "Download File(s)" and the folder entries; a folder row gets only the folder
    // entries. A user row has neither node and gets no entries at all.
    const Item fileNode = SearchResultListItem::NodeOf(row, "search_result_node");
    const Item folderNode = SearchResultListItem::NodeOf(row, "search_results_folder_node");
    if (fileNode) {
        connect(menu->addAction(QIcon(QStringLiteral(":/icons/download_icon")), tr("Download File(s)")),
                &QAction::triggered, this, &SearchResultMenuOptions::OnDownloadFile);
        const Item result = fileNode.Get("search_result");
        m_searchText = QueryTextOfResult(result).toQString();
        m_folder = result.Get("search_result_file_folder").toStdString();
        m_user = UserOfResult(result);
        AddFolderEntries(menu);
    } else if (folderNode) {
        const Item folder = folderNode.Get("search_result_file_folder");
        m_folder = folder.toStdString();
        m_user = folderNode.Get("search_results_user_node").Get("user").toQString();
        // The search text is taken from the reply of whichever of the folder's results the set
        // yields first.
        const ItemSet replies = ItemSet::Related(folder.Related("search_result"), "search_results");
        if (!replies.IsEmpty())
            m_searchText = (*replies.begin()).Get("search_request").Get("search_request_text").toQString();
        AddFolderEntries(menu);
    }
}

SearchResultMenuOptions::~SearchResultMenuOptions() = default;

void SearchResultMenuOptions::AddFolderEntries(QMenu* menu)
{
    connect(menu->addAction(QIcon(QStringLiteral(":/icons/download_icon")), tr("Download Folder(s)")),
            &QAction::triggered, this, &SearchResultMenuOptions::OnDownloadFolder);
    if (g_browseFolder)
        connect(menu->addAction(QIcon(QStringLiteral(":/icons/browse_icon")), tr("Browse Folder")), &QAction::triggered,
                this, &SearchResultMenuOptions::OnBrowseFolder);
}

// Works on the tree's whole selection, not only the clicked row. single is true only when exactly
// one row is selected. Selected rows that are not file rows are skipped.
void SearchResultMenuOptions::OnDownloadFile()
{
    QTreeWidget* tree = m_row ? m_row->treeWidget() : nullptr;
    if (!tree)
        return;
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    const bool single = selected.size() == 1;
    const Item query = TextItem(m_searchText);
    for (QTreeWidgetItem* row : selected) {
        const Item result = SearchResultListItem::ResultOf(row);
        if (!result)
            continue;
        QueueResultDownload(result, single, query);
        row->setIcon(4, QIcon(QStringLiteral(":/icons/download_icon")));
    }
}

void SearchResultMenuOptions::OnDownloadFolder()
{
    // The dialog path looks only at the clicked row and logs each step under kFolderArea.
    if (GlobalSettingIs("use_download_folder_dialog", "yes")) {
        Log(kFolderArea, 1,
            QStringLiteral("Initiating folder download for tree node %1")
                .arg(quint64(quintptr(static_cast<const void*>(m_row)))));
        Item user;
        Item folder;
        const Item fileNode = SearchResultListItem::NodeOf(m_row, "search_result_node");
        const Item folderNode = SearchResultListItem::NodeOf(m_row, "search_results_folder_node");
        if (fileNode) {
            Log(kFolderArea, 2, QStringLiteral("Recognized as file node."));
            const Item result = fileNode.Get("search_result");
            user = result.Get("search_results").Get("user");
            folder = result.Get("search_result_file_folder");
        } else if (folderNode) {
            Log(kFolderArea, 2, QStringLiteral("Recognized as folder node."));
            user = folderNode.Get("search_results_user_node").Get("user");
            folder = folderNode.Get("search_result_file_folder");
        }
        Log(kFolderArea, 2, user ? QStringLiteral("User item is not null.") : QStringLiteral("User item is null."));
        Log(kFolderArea, 2,
            folder ? QStringLiteral("Folder item is not null.") : QStringLiteral("Folder item is null."));
        if (!user || !folder) {
            Log(kFolderArea, 2, QStringLiteral("Giving up."));
            return;
        }
        Log(kFolderArea, 2, QStringLiteral("Opening dialog."));
        // The dialog is created without a parent and shown without blocking.
        auto* dialog = new DownloadFilesInFolderDialog(user.toQString(), folder.toStdString(), m_searchText);
        dialog->show();
        return;
    }

    QTreeWidget* tree = m_row ? m_row->treeWidget() : nullptr;
    if (!tree)
        return;
    // A selected folder row adds all of its file results. A selected file row adds every result of
    // the same reply in the same folder.
    ItemSet results;
    for (QTreeWidgetItem* row : tree->selectedItems()) {
        if (const Item folderNode = SearchResultListItem::NodeOf(row, "search_results_folder_node")) {
            results.Add(ItemSet::Related(folderNode.Related("search_result_node"), "search_result"));
        } else if (const Item result = SearchResultListItem::ResultOf(row)) {
            const Item folder = result.Get("search_result_file_folder");
            results.Add(ItemSet::RelatedToItem(result.Get("search_results").Related("search_result"), folder));
        }
    }
    // The stable sort uses file names only, so results from different folders are interleaved by
    // name.
    std::vector<Item> ordered(results.begin(), results.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const Item& a, const Item& b) {
        return a.Get("search_result_file_name").toByteArray() < b.Get("search_result_file_name").toByteArray();
    });
    const Item query = TextItem(m_searchText);
    for (const Item& result : ordered) {
        // Files with excluded extensions are skipped, and every entry is queued as part of a
        // batch, not as a single file.
        if (TransferQueueManager::IsExcludedDownloadExtension(result.Get("search_result_file_name").toQString()))
            continue;
        QueueResultDownload(result, false, query);
        MarkResultRowDownloaded(result);
    }
}

// Does nothing without a handler or a user. The folder is passed as the bytes that were received.
void SearchResultMenuOptions::OnBrowseFolder()
{
    if (g_browseFolder && !m_user.isEmpty())
        g_browseFolder(m_user, QByteArray::fromStdString(m_folder));
}
