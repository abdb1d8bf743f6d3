#pragma once

// Path helpers over the program's backslash paths. The backslash is the only
// separator ('/' means nothing here); these functions also handle folder names
// that come from peers, so none of them touches the file system except
// FileExists and CreateFolderPath, which convert at the boundary.

#include "classic/core/tree.h"

#include <map>
#include <set>
#include <string>

// True when the path names an existing file or folder.
bool FileExists(std::string path);
// Comparison form: runs of backslashes become one, one trailing backslash is
// dropped, letters are lowercased. Never use the result to open a file.
std::string NormalizePath(std::string path);
// Text after the last backslash (one trailing backslash ignored).
std::string GetFileName(std::string path);
// Text before the last backslash (one trailing backslash ignored), or the
// whole path when it has none.
std::string GetParentFolder(std::string path);
// GetParentFolder after stripping every trailing backslash.
std::string GetParentOfFolder(std::string path);
// Plain prefix test on the normalized forms: c:\music is a prefix of
// c:\musicbox\x; letter case never matters.
bool IsPathPrefix(std::string prefix, std::string path);
// Makes the folder and its missing parents. True when the folder was made or
// already exists.
bool CreateFolderPath(std::string path);
// Text after the last '.', lowercased; empty without a dot.
std::string GetExtension(std::string name);
// Non-empty components, last first, joined with '/': c:\a\b gives b/a/c:.
std::string ReversePathComponents(std::string path);

// Adds one node per folder under the tree's root: each folder becomes a child
// of the nearest folder of the set that is its prefix followed by a
// backslash, or of the root when there is none. Lookups use the set's own
// ordering, so a case-insensitive set matches parents case-insensitively.
// Children keep the set's order.
template <class Compare>
void BuildFolderTree(const std::set<std::string, Compare> &folders, Tree<std::string> &tree)
{
    using Node = Tree<std::string>::Node;
    std::map<std::string, Node *, Compare> made(folders.key_comp());
    for (const std::string &folder : folders) {
        Node *parent = tree.GetRoot();
        // An ancestor sorts before its descendants, so every folder of the
        // set that is an ancestor of this one is already in the tree.
        for (size_t cut = folder.rfind('\\'); cut != std::string::npos && cut > 0; cut = folder.rfind('\\', cut - 1)) {
            auto found = made.find(folder.substr(0, cut));
            if (found != made.end()) {
                parent = found->second;
                break;
            }
        }
        made.emplace(folder, tree.AddChild(parent, folder));
    }
}
