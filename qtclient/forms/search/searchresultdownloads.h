// What the search windows share when they queue downloads of results: the
// order of files, queuing one result with the transfer queue, and the
// download mark of its row.
#pragma once

#include "qtclient/store/item.h"

#include <QString>

#include <vector>

// Folder, then file name, both in case-sensitive byte order.
bool ResultPathLess(const Item& a, const Item& b);
// The search_request_text of the search a result came from, or null.
Item QueryTextOfResult(const Item& result);
// The user name of the reply that holds the result.
QString UserOfResult(const Item& result);
// Queues the result's file with the transfer queue and relates the entry to
// the query text (when both exist); the entry, or null without a queue.
Item QueueResultDownload(const Item& result, bool single, const Item& queryText);
// Sets the download icon on the row that shows the result, when it has one.
void MarkResultRowDownloaded(const Item& result);
