#pragma once

// Reads one folder's entries for the share index: the one place where the
// index touches the file system. Paths are the program's backslash paths.

#include <cstdint>
#include <string>
#include <vector>

struct FolderEntry {
    std::string name;
    bool isFolder = false;
    uint64_t size = 0;
};

// False when the folder cannot be listed. Names that a backslash path cannot
// carry (holding a backslash) are left out, and so are links to folders,
// which could lead the walk in circles; links to files count as files.
bool ListFolder(const std::string &folder, std::vector<FolderEntry> &entries);
// '/' becomes '\': a native folder the user picked, in the program's form.
std::string FromNativePath(std::string path);
