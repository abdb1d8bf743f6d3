// The side of the share index that faces other users' browsing: answers to
// shared-file-list and folder-contents requests, this user's own requests,
// and the delivery of received lists.
#include "classic/sharing/filesharingmanager.h"

#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/stringattributetranslator.h"

#include "classic/core/paths.h"
#include "classic/network/peerproxy.h"

void FileSharingManager::CollectVisible(const FolderIndex &from, const std::string &user, FolderListing &out) const
{
    const bool inList = IsInUserList(user);
    for (const auto &entry : from) {
        if (MayAccess(entry.second.access, inList))
            out[entry.first] = entry.second.files;
    }
}

bool FileSharingManager::SendToUser(const std::string &user, int code, const MemStream &body)
{
    PeerMessageSent.Fire(user, code, body);
    PeerProxy *proxy = PeerProxy::GetInstance();
    if (!proxy)
        return false;
    proxy->SendToUser.Start(user, code, body);
    return true;
}

void FileSharingManager::OnShareListRequest(std::string user, MemStream &)
{
    FolderListing listing;
    CollectVisible(m_folderIndex, user, listing);
    MemStream body;
    static const AttributeTranslationTable kNoTexts;
    StringAttributeTranslator *translator = StringAttributeTranslator::GetInstance();
    const bool written =
        WriteFolderListing(body, listing) && (body << (translator ? translator->GetCurrentTable() : kNoTexts));
    if (written && CompressStream(body))
        SendToUser(user, PM_SHARED_FILE_LIST, body);
    ShareListSent.Fire(user);
}

void FileSharingManager::OnShareList(std::string user, MemStream &body)
{
    // A list that cannot be decoded is a failure to show as one, never an
    // empty share.
    FolderListing listing;
    if (!DecompressStream(body) || !ReadFolderListing(body, listing)) {
        ShareListFailed.Fire(user, user);
        return;
    }
    AttributeTranslationTable table;
    body >> table; // what could be read is used
    if (FileAttributeManager *registry = FileAttributeManager::GetInstance()) {
        for (auto &folder : listing) {
            for (const FileInfo &file : folder.second)
                registry->TranslateAttributes(file.name, &file.attributes, &table);
        }
    }
    m_receivedFileList = &listing;
    ShareListReceived.Fire(user, user);
    m_receivedFileList = nullptr;
}

void FileSharingManager::OnShareListRequestStarted(uint32_t id, std::string user)
{
    ShareListRequested.Fire(id, user);
    PeerMessageSent.Fire(user, PM_GET_SHARED_FILE_LIST, MemStream());
    PeerProxy *proxy = PeerProxy::GetInstance();
    if (!proxy) {
        m_shareListRequest.Complete(id, false);
        ShareListRequestSent.Fire(id, user, false);
        return;
    }
    // Should the send complete inside Start, its send id is not known yet:
    // the record under 0 serves it.
    m_pendingListSends[0] = id;
    const uint32_t sendId = proxy->SendToUser.Start(user, PM_GET_SHARED_FILE_LIST, MemStream(), this,
                                                    &FileSharingManager::OnShareListRequestSendDone);
    auto early = m_pendingListSends.find(0);
    if (early != m_pendingListSends.end()) {
        m_pendingListSends.erase(early);
        m_pendingListSends[sendId] = id;
    }
}

void FileSharingManager::OnShareListRequestSendDone(uint32_t sendId, bool sent)
{
    uint32_t id = 0;
    auto found = m_pendingListSends.find(sendId);
    if (found == m_pendingListSends.end())
        found = m_pendingListSends.find(0); // completed inside Start
    if (found != m_pendingListSends.end()) {
        id = found->second;
        m_pendingListSends.erase(found);
    }
    std::string user;
    if (auto *info = m_shareListRequest.GetInfo(id))
        user = info->p1;
    if (id != 0)
        m_shareListRequest.Complete(id, sent);
    ShareListRequestSent.Fire(id, user, sent);
}

void FileSharingManager::OnFolderContentsRequestStarted(uint32_t id, std::string user, std::string folder)
{
    MemStream body;
    WriteValue(body, id);
    body << folder;
    SendToUser(user, PM_GET_SHARED_FILES_IN_FOLDER, body);
}

void FileSharingManager::OnFolderContentsRequest(std::string user, MemStream &body)
{
    uint32_t token = 0;
    std::string folder;
    if (!ReadValue(body, token) || !(body >> folder))
        return;
    FolderIndex under;
    GetFolderInfosUnder(under, folder);
    FolderListing listing;
    CollectVisible(under, user, listing);
    MemStream reply;
    if (!WriteValue(reply, token) || !(reply << folder) || !WriteFolderListing(reply, listing))
        return;
    if (CompressStream(reply))
        SendToUser(user, PM_SHARED_FILES_IN_FOLDER, reply);
}

void FileSharingManager::OnFolderContents(std::string user, MemStream &body)
{
    uint32_t token = 0;
    std::string folder;
    FolderListing listing;
    if (!DecompressStream(body) || !ReadValue(body, token) || !(body >> folder) || !ReadFolderListing(body, listing))
        return;
    m_receivedFileList = &listing;
    FolderContentsReceived.Fire(token, token, user, folder);
    m_receivedFileList = nullptr;
}
