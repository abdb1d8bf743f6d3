// ShareResults: the search results other users send us: each record checked and stored
// as a search result of the search that asked for it.
//
// The SharedFoldersManager holds it and serves its public operations and
// slots through it.
#pragma once

#include "qtclient/transfers/sharedfoldersmanager.h"

#include <functional>

class ShareResults {
public:
    // stored: told of each batch of results stored for one reply.
    explicit ShareResults(std::function<void(const Item& batch)> stored);
    ShareResults(const ShareResults&) = delete;
    ShareResults& operator=(const ShareResults&) = delete;

    void onReceivedSearchResults(QString i_user, quint32 i_req, const std::list<FileInfo>& i_publicResults,
                                 const std::list<FileInfo>& i_privateResults, bool i_freeSlots, int i_uploadSpeed,
                                 int i_uploadsInQueue);
    Item CreateSearchResult(const FileInfo& record, const QString& user, const Item& request, const Item& wishListItem);

private:
    // A new search_result item holding the record's path, size and
    // attributes.
    static Item NewSearchResult(const FileInfo& record);

    std::function<void(const Item&)> m_stored;
};
