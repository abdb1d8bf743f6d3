#pragma once

// "Download Containing Folder": which downloads a received folder listing
// turns into. Each file of a folder whose path holds the requested folder's
// name as a whole component is saved under the part of that path from the
// name on, so the folder comes back under its own name inside the save
// folder. Peers choose these paths, so every component is checked: nothing
// may lead out of the save folder.

#include "classic/core/weakref.h"
#include "classic/sharing/fileinfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FolderDownloadItem {
    std::string remotePath;     // the normalized remote file path to ask for
    std::string relativeFolder; // where it goes, relative to the save folder
    int64_t size = 0;
};

// The downloads of a folder-contents reply for the requested folder, in the
// listing's order; folders whose relative path would be unsafe are left out.
std::vector<FolderDownloadItem> PlanFolderDownload(const std::string &requestedFolder, const FolderListing &listing);
// True when every backslash-separated component is a plain name: not empty,
// not "." or "..", without '/', ':', NUL or control characters, and not
// ending in a dot or a blank.
bool IsSafeRelativePath(const std::string &path);

// Asks a user for a folder's contents and hands each planned download to
// the creator (the transfer engine's CreateTransfer) when the reply comes.
class FolderDownload : public Weakable {
public:
    using Creator = std::function<void(const std::string &user, const FolderDownloadItem &item)>;

    explicit FolderDownload(Creator creator) : m_creator(std::move(creator)) {}
    ~FolderDownload() override = default;

    // The request id (the token of the reply), 0 without a share index.
    uint32_t DownloadFolder(const std::string &user, const std::string &folder);

    void OnFolderContents(uint32_t token, std::string user, std::string folder);

private:
    Creator m_creator;
};
