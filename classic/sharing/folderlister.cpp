/*
 * Lists one folder through POSIX directory calls, turning the program's backslash path into a
 * native one. Each entry is classified as a folder or a regular file with its size.
 */
#include "classic/sharing/folderlister.h"

#include "classic/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

bool ListFolder(const std::string &folder, std::vector<FolderEntry> &entries)
{
    entries.clear();
    const std::string native = plat::ToNativePath(folder);
    // An empty native path lists the root folder.
    DIR *dir = opendir(native.empty() ? "/" : native.c_str());
    if (!dir)
        return false;
    const int fd = dirfd(dir);
    while (struct dirent *entry = readdir(dir)) {
        FolderEntry item;
        item.name = entry->d_name;
        if (item.name == "." || item.name == ".." || item.name.find('\\') != std::string::npos)
            continue;
        struct stat status;
        if (entry->d_type == DT_DIR) {
            // Folders reported by the directory entry are taken without a stat call and get size
            // 0.
            item.isFolder = true;
        } else if (entry->d_type == DT_LNK) {
            // A link is followed, and only one that reaches a regular file is kept, with that
            // file's size.
            if (fstatat(fd, entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
                continue;
            item.size = static_cast<uint64_t>(status.st_size);
        } else {
            // Entries of any other or unknown type are examined without following links, so a link
            // the entry type did not report still cannot count as a folder.
            if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))
                continue; // sockets, pipes and devices are not shared
            item.isFolder = S_ISDIR(status.st_mode);
            item.size = item.isFolder ? 0 : static_cast<uint64_t>(status.st_size);
        }
        entries.push_back(std::move(item));
    }
    closedir(dir);
    return true;
}

std::string FromNativePath(std::string path)
{
    for (char &c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}
