/*
 * Turns a peer's folder-contents reply into downloads: PlanFolderDownload matches each listed
 * folder against the requested folder's name and checks every component it will write.
 * FolderDownload sends the contents request and subscribes to the reply under its id. When the
 * reply arrives it unsubscribes and passes each planned item to the creator.
 */
#include "classic/sharing/folderdownload.h"

#include "classic/sharing/filesharingmanager.h"

#include "classic/core/paths.h"

namespace {

// The offset of the first occurrence of the name as a whole component of
// the path (byte for byte), or npos.
size_t FindComponent(const std::string &path, const std::string &name)
{
    if (name.empty())
        return std::string::npos;
    // The search resumes one byte after each hit, so a name inside a longer component is passed
    // over. With path "a\music2\music" and name "music", the hit at 2 fails on the following '2',
    // and the hit at 9 matches.
    for (size_t at = path.find(name); at != std::string::npos; at = path.find(name, at + 1)) {
        const size_t end = at + name.size();
        if ((at == 0 || path[at - 1] == '\\') && (end == path.size() || path[end] == '\\'))
            return at;
    }
    return std::string::npos;
}

} // namespace

bool IsSafeRelativePath(const std::string &path)
{
    if (path.empty())
        return false;
    size_t begin = 0;
    for (;;) {
        const size_t cut = path.find('\\', begin);
        const std::string part = path.substr(begin, cut == std::string::npos ? std::string::npos : cut - begin);
        // An empty part catches leading, trailing and doubled backslashes: "music\" fails on its
        // empty last part, and "a\..\b" fails on "..".
        if (part.empty() || part == "." || part == ".." || part.back() == '.' || part.back() == ' ')
            return false;
        // Bytes from 0x80 up are allowed, since the value is read as unsigned.
        for (unsigned char c : part) {
            if (c < 0x20 || c == 0x7f || c == '/' || c == ':')
                return false;
        }
        if (cut == std::string::npos)
            return true;
        begin = cut + 1;
    }
}

std::vector<FolderDownloadItem> PlanFolderDownload(const std::string &requestedFolder, const FolderListing &listing)
{
    std::vector<FolderDownloadItem> items;
    const std::string name = GetFileName(requestedFolder);
    for (const auto &folder : listing) {
        const size_t at = FindComponent(folder.first, name);
        if (at == std::string::npos)
            continue;
        // With name "music" and listed folder "D:\x\music\rock", the relative folder becomes
        // "music\rock".
        std::string relative = folder.first.substr(at);
        // Trailing backslashes are trimmed first, since the safety check rejects the empty last
        // part they leave.
        while (!relative.empty() && relative.back() == '\\')
            relative.pop_back();
        if (!IsSafeRelativePath(relative))
            continue;
        for (const FileInfo &file : folder.second) {
            // A file name is one component too.
            if (!IsSafeRelativePath(file.name) || file.name.find('\\') != std::string::npos)
                continue;
            FolderDownloadItem item;
            // The remote path is built from the full listed folder, not the relative part, because
            // the peer serves files by its own path.
            item.remotePath = NormalizePath(folder.first + "\\" + file.name);
            item.relativeFolder = relative;
            item.size = file.size;
            items.push_back(std::move(item));
        }
    }
    return items;
}

uint32_t FolderDownload::DownloadFolder(const std::string &user, const std::string &folder)
{
    FileSharingManager *shares = FileSharingManager::GetInstance();
    if (!shares)
        return 0;
    // The request id doubles as the key of the reply subscription.
    const uint32_t id = shares->m_folderContentsRequest.Start(user, folder);
    shares->FolderContentsReceived.Connect(this, &FolderDownload::OnFolderContents, id);
    return id;
}

void FolderDownload::OnFolderContents(uint32_t token, std::string user, std::string folder)
{
    FileSharingManager *shares = FileSharingManager::GetInstance();
    const FolderListing *listing = shares ? shares->GetReceivedFileList() : nullptr;
    // A reply without a stored listing leaves the subscription in place, so a later reply under
    // the same token can still be handled.
    if (!listing)
        return;
    shares->FolderContentsReceived.Disconnect(this, token);
    for (const FolderDownloadItem &item : PlanFolderDownload(folder, *listing)) {
        // Without a creator the plan is made but nothing is created.
        if (m_creator)
            m_creator(user, item);
    }
}
