#pragma once

// Path helpers over the program's backslash paths. The backslash is the only
// separator ('/' means nothing here); these functions also handle folder names
// that come from peers, so none of them touches the file system except
// FileExists and CreateFolderPath, which convert at the boundary.

#include "classic/core/tree.h"

#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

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

namespace paths_detail {

// FNV-1a over the bytes, or over the letters as the C library lowercases
// them: texts that the comparison of their set finds equal hash equal.
constexpr uint64_t kHashBasis = 14695981039346656037ull;
inline uint64_t HashStep(uint64_t hash, char c, bool foldCase)
{
    const auto byte = static_cast<unsigned char>(c);
    return (hash ^ static_cast<unsigned char>(foldCase ? std::tolower(byte) : byte)) * 1099511628211ull;
}

} // namespace paths_detail

// Adds one node per folder under the tree's root: each folder becomes a child
// of the nearest folder of the set that is its prefix followed by a
// backslash, or of the root when there is none. Parents are matched by the
// set's own ordering, so a case-insensitive set matches them
// case-insensitively. Children keep the set's order.
//
// The folders come from peers and may be very deep: each one's prefixes are
// found through hashes taken in one pass over its text, so a folder costs
// about its length, not its length times its depth.
template <class Compare>
void BuildFolderTree(const std::set<std::string, Compare> &folders, Tree<std::string> &tree)
{
    using Node = Tree<std::string>::Node;
    struct Made {
        const std::string *folder;
        Node *node;
    };
    const Compare &less = folders.key_comp();
    // A set ordered by plain bytes may hold folders that differ in case
    // only; any other order is taken to be one that ignores case.
    constexpr bool foldCase = !std::is_same<Compare, std::less<std::string>>::value;
    std::unordered_multimap<uint64_t, Made> made;
    made.reserve(folders.size());
    std::vector<std::pair<size_t, uint64_t>> cuts; // (length of a prefix before a backslash, its hash)
    for (const std::string &folder : folders) {
        cuts.clear();
        uint64_t hash = paths_detail::kHashBasis;
        for (size_t i = 0; i < folder.size(); ++i) {
            if (folder[i] == '\\' && i > 0)
                cuts.emplace_back(i, hash);
            hash = paths_detail::HashStep(hash, folder[i], foldCase);
        }
        Node *parent = tree.GetRoot();
        // An ancestor sorts before its descendants, so every folder of the
        // set that is an ancestor of this one is already in the tree.
        for (auto cut = cuts.rbegin(); cut != cuts.rend() && parent == tree.GetRoot(); ++cut) {
            auto range = made.equal_range(cut->second);
            for (auto it = range.first; it != range.second; ++it) {
                const std::string &candidate = *it->second.folder;
                if (candidate.size() != cut->first)
                    continue;
                const std::string prefix = folder.substr(0, cut->first);
                if (!less(prefix, candidate) && !less(candidate, prefix)) {
                    parent = it->second.node;
                    break;
                }
            }
        }
        made.emplace(hash, Made{&folder, tree.AddChild(parent, folder)});
    }
}
