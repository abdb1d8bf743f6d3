// ShareResults: the search results other users send us: each record checked and stored
// as a search result of the search that asked for it.
//
// It belongs to the SharedFoldersManager, whose public operations and
// signals it serves, and works on the manager's index and state.
#pragma once

#include "qtclient/transfers/sharedfoldersmanager.h"

class ShareResults {
public:
    explicit ShareResults(SharedFoldersManager& manager);
    ShareResults(const ShareResults&) = delete;
    ShareResults& operator=(const ShareResults&) = delete;

    void onReceivedSearchResults(QString i_user, quint32 i_req, const std::list<FileInfo>& i_publicResults,
                                 const std::list<FileInfo>& i_privateResults, bool i_freeSlots, int i_uploadSpeed,
                                 int i_uploadsInQueue);
    Item CreateSearchResult(const FileInfo& record, const QString& user, const Item& request, const Item& wishListItem);

private:
    SharedFoldersManager& m_manager;
};
