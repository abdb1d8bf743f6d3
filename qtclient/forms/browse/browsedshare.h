// The browsed-share model: another user's shared folders and files as they
// arrived, merged from the public and (when shown) the private folder map.
// A share is held through a shared pointer by the view that shows it.
#pragma once

#include "qtclient/store/stream.h"

#include <QtGlobal>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct BrowsedFile {
    std::string name; // raw bytes, without the folder
    quint64 size = 0;
    // Attribute code to value, by code: 0 bitrate, 1 length, 2 variable
    // bitrate flag, 4 sample rate, 5 bits per sample.
    std::map<int, quint32> attributes;
};

struct BrowsedFolder {
    std::vector<BrowsedFile> files;
    bool isPrivate = false;
};

// Folder path (raw bytes, "\" between components) to its folder.
using BrowsedShare = std::map<std::string, BrowsedFolder>;
using BrowsedSharePtr = std::shared_ptr<BrowsedShare>;

// Appends every file of the source map to the target's folders (a folder
// met again keeps its files and takes the private flag of this merge).
void MergeShare(const FileInfoMap& source, BrowsedShare& target, bool isPrivate);
