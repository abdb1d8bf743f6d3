/*
 * Helpers that the results window and the result menus share for queuing downloads. ResultPathLess
 * orders results by folder and then by file name. QueueResultDownload hands one result's file to
 * the transfer queue and ties the new entry to the query text. MarkResultRowDownloaded puts the
 * download icon on the row that shows the result.
 */
#include "qtclient/forms/search/searchresultdownloads.h"

#include "qtclient/forms/search/searchresultlistitem.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include <QIcon>

// Names are compared only when the folders are equal. The byte order puts upper case first, so
// "B.mp3" comes before "a.mp3".
bool ResultPathLess(const Item& a, const Item& b)
{
    const QByteArray folderA = a.Get("search_result_file_folder").toByteArray();
    const QByteArray folderB = b.Get("search_result_file_folder").toByteArray();
    if (folderA != folderB)
        return folderA < folderB;
    return a.Get("search_result_file_name").toByteArray() < b.Get("search_result_file_name").toByteArray();
}

Item QueryTextOfResult(const Item& result)
{
    return result.Get("search_results").Get("search_request").Get("search_request_text");
}

QString UserOfResult(const Item& result)
{
    return result.Get("search_results").Get("user").toQString();
}

// Only the user, file, folder, size and single flag vary. The other arguments to AddDownload are
// always zero, empty or false.
Item QueueResultDownload(const Item& result, bool single, const Item& queryText)
{
    TransferQueueManager* queue = TransferQueueManager::Instance();
    if (!queue || !result)
        return Item();
    const Item download = queue->AddDownload(UserOfResult(result), result.Get("search_result_file_name").toStdString(),
                                             result.Get("search_result_file_folder").toStdString(),
                                             result.Get("file_size").toLongLong(), single, 0, std::string(), false);
    if (download && queryText)
        queryText.Relate(download);
    return download;
}

// Column 4 is the file name column of both tree layouts.
void MarkResultRowDownloaded(const Item& result)
{
    const Item node = result.Get("search_result_node");
    if (!node)
        return;
    if (auto* row = node.toPointer<SearchResultListItem>())
        row->setIcon(4, QIcon(QStringLiteral(":/icons/download_icon")));
}
