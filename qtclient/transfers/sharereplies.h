// ShareReplies: the shares' answers to other users: the list of shared files, the contents
// of a folder, and the answers to searches, each built from the index for
// what the asking user may see.
//
// The SharedFoldersManager holds it and serves its public operations and
// slots through it; it owns the list messages it keeps.
#pragma once

#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/transfers/shareindex.h"

#include <functional>
#include <string>
#include <vector>

class ShareReplies {
public:
    // shares: the folder codes and who may see which root; index: the
    // index's types and generation; services: where the answers go and the
    // upload queue's state they carry; searchProcessed: told of every search
    // asked of us and whether it was answered.
    ShareReplies(SharedFoldersManager& shares, const ShareIndex& index, const SharedFoldersManager::Services& services,
                 std::function<void(const QString& query, bool answered)> searchProcessed);
    ShareReplies(const ShareReplies&) = delete;
    ShareReplies& operator=(const ShareReplies&) = delete;

    // The code and the zlib stream of the body; an empty stream when the
    // whole would not fit in one message a peer reads.
    static MemStream CompressedMessage(quint32 code, const MemStream& body);
    void AddFolderFileInfos(const Item& folder, FileInfoMap& folders);
    void CollectSharedFileList(const QString& user, FileInfoMap& accessible, FileInfoMap& locked);
    // Empty when the list cannot be sent whole.
    MemStream SendSharedFileList(const QString& user);
    void onFilesInFoldersRequested(QString i_user, quint32 i_req, QString i_folder);
    void BuildResultFileInfos(const ItemSet& files, std::list<FileInfo>& results);
    void onDirectFileSearch(QString i_user, quint32 i_req, QString i_query);
    void onDNetSearchRequest(QString i_user, quint32 i_req, QString i_query);
    bool AnswerSearch(const QString& user, quint32 token, const QString& query);

private:
    // The types every record reads, looked up once rather than by name for
    // each file of a reply.
    struct Types {
        Type* folder;
        Type* name;
        Type* size;
        Type* sharedFolder;
        Type* bitrate;
        Type* bitrateMode;
        Type* length;
        Type* sampleRate;
        Type* bitsPerSample;
    };
    const Types& StoreTypes();
    // A root's folder part and the folder code that stands for it, kept for
    // the length of one reply (most files of a reply share a root).
    struct RootPrefix {
        QString prefix;
        QString code;
        // The prefix's UTF-8, whether it is plain ASCII, and the code as
        // peers see it (made with the code).
        QByteArray prefixBytes;
        bool asciiPrefix = false;
        std::string wireCode;
        bool wireCodeMade = false;
    };
    using RootPrefixes = QHash<Item, RootPrefix>;
    // The folder's virtual path as peers see it ("\" between components),
    // empty when it has none.
    QByteArray WireFolderPath(const Item& folder, RootPrefixes& roots);
    RootPrefix MakeRootPrefix(const Item& root);
    // Appends the folder's virtual path as peers see it; false (with
    // nothing or a part appended) when it has none.
    bool AppendWireFolderPath(const Item& folder, RootPrefixes& roots, std::string& out);
    // What a reply reads of one file, in one pass over its relations.
    struct FileFields {
        Item folder, name, size, bitrate, bitrateMode, length, sampleRate, bitsPerSample;
    };
    FileFields ReadFileFields(const Item& file);
    static void AttributePairs(const FileFields& fields, std::vector<AttributeMap::Attribute>& pairs);
    // The records of a reply: their names side by side in one buffer, one
    // row per distinct name, in name order.
    struct ResultRows {
        struct Row {
            quint32 offset;
            quint32 length;
            qint64 size;
            const ItemRecord* file;
        };
        std::string names;
        std::vector<Row> rows;
    };
    void CollectResultRows(const ItemSet& files, ResultRows& rows);
    void PrefetchCandidates(const ItemSet& files);
    // The u32 count and the records, as a list of FileInfo writes them.
    void WriteResultRows(const ResultRows& rows, std::string& out);
    // 1 when the folder lies in one of the visible roots, else 2 when it
    // lies in one of the locked roots, else 0.
    int FolderAccess(const Item& folder, const FolderRoots& folderRoots, const ItemSet& visibleRoots,
                     const ItemSet& lockedRoots);
    FileInfo InFolderRecord(const Item& file, bool withAttributes);
    void HandleSearch(const QString& user, quint32 token, const QString& query);

    void CollectSharedFileList(const ItemSet& visibleRoots, const ItemSet& lockedRoots, FileInfoMap& accessible,
                               FileInfoMap& locked);

    // Built list messages, by the roots their askers may see, for one state
    // of the share (its generation).
    struct CachedList {
        ItemSet visibleRoots;
        ItemSet lockedRoots;
        MemStream message;
    };
    std::vector<CachedList> m_lists;
    quint64 m_listsGeneration = 0;

    // Sends a finished message to a user, when the services can.
    void Send(const QString& user, const MemStream& message);

    SharedFoldersManager& m_shares;
    const ShareIndex& m_index;
    const SharedFoldersManager::Services& m_services;
    std::function<void(const QString&, bool)> m_searchProcessed;
    const DataStore* m_typesStore = nullptr;
    Types m_types{};
};
