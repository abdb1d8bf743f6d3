// ShareReplies: the shares' answers to other users: the list of shared files, the contents
// of a folder, and the answers to searches, each built from the index for
// what the asking user may see.
//
// It belongs to the SharedFoldersManager, whose public operations and
// signals it serves, and works on the manager's index and state.
#pragma once

#include "qtclient/transfers/sharedfoldersmanager.h"

class ShareReplies {
public:
    explicit ShareReplies(SharedFoldersManager& manager);
    ShareReplies(const ShareReplies&) = delete;
    ShareReplies& operator=(const ShareReplies&) = delete;

    static MemStream CompressedMessage(quint32 code, const MemStream& body);
    void AddFolderFileInfos(const Item& folder, FileInfoMap& folders);
    void CollectSharedFileList(const QString& user, FileInfoMap& accessible, FileInfoMap& locked);
    MemStream SendSharedFileList(const QString& user);
    void onFilesInFoldersRequested(QString i_user, quint32 i_req, QString i_folder);
    void BuildResultFileInfos(const ItemSet& files, std::list<FileInfo>& results);
    void onDirectFileSearch(QString i_user, quint32 i_req, QString i_query);
    void onDNetSearchRequest(QString i_user, quint32 i_req, QString i_query);
    bool AnswerSearch(const QString& user, quint32 token, const QString& query);

private:
    FileInfo InFolderRecord(const Item& file, bool withAttributes) const;
    void HandleSearch(const QString& user, quint32 token, const QString& query);

    SharedFoldersManager& m_manager;
};
