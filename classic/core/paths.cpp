/*
 * String helpers for backslash-separated paths: normalizing, splitting, prefix tests, extensions
 * and reversal. The only helpers that reach the file system are FileExists and CreateFolderPath,
 * through the platform layer. CreateFolderPath climbs toward the root on ENOENT and makes the
 * missing parents first.
 */
#include "classic/core/paths.h"

#include "classic/platform/files.h"

#include <cctype>
#include <cerrno>

namespace {

// Removes a single backslash only: "c:\a\\" becomes "c:\a\".
void DropOneTrailingBackslash(std::string &path)
{
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
}

std::string Lowercase(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool FolderStands(int error, const std::string &path)
{
    if (error == 0 || error == EEXIST)
        return true;
    // A drive root or a protected parent answers "access denied"; that only
    // counts as success when the folder is really there.
    if (error == EACCES) {
        plat::FileStatus status;
        return plat::StatPath(path, &status) && status.isFolder;
    }
    return false;
}

} // namespace

bool FileExists(std::string path)
{
    return plat::StatPath(path);
}

std::string NormalizePath(std::string path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        // A backslash that follows another is skipped: "C:\\Music\\" becomes "C:\Music\", and then
        // "c:\music".
        if (c == '\\' && !out.empty() && out.back() == '\\')
            continue;
        out.push_back(c);
    }
    DropOneTrailingBackslash(out);
    return Lowercase(out);
}

std::string GetFileName(std::string path)
{
    DropOneTrailingBackslash(path);
    const size_t cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string GetParentFolder(std::string path)
{
    DropOneTrailingBackslash(path);
    const size_t cut = path.rfind('\\');
    // "c:\a\b\" gives "c:\a"; "c:" has no backslash and comes back unchanged.
    return cut == std::string::npos ? path : path.substr(0, cut);
}

std::string GetParentOfFolder(std::string path)
{
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return GetParentFolder(path);
}

bool IsPathPrefix(std::string prefix, std::string path)
{
    const std::string p = NormalizePath(prefix);
    const std::string full = NormalizePath(path);
    // A prefix longer than the path compares unequal, so the result is false.
    return full.compare(0, p.size(), p) == 0;
}

bool CreateFolderPath(std::string path)
{
    int error = plat::MakeFolder(path);
    if (error == ENOENT) {
        const std::string parent = GetParentOfFolder(path);
        // A parent equal to the path means there is no backslash left; stopping there ends the
        // recursion.
        if (parent.empty() || parent == path || !CreateFolderPath(parent))
            return false;
        error = plat::MakeFolder(path);
    }
    return FolderStands(error, path);
}

std::string GetExtension(std::string name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : Lowercase(name.substr(dot + 1));
}

std::string ReversePathComponents(std::string path)
{
    std::string out;
    size_t end = path.size();
    while (end > 0) {
        // For "c:\a\b" the loop takes "b", then "a", then "c:". Empty runs between doubled
        // backslashes give end == begin and are skipped.
        const size_t cut = path.rfind('\\', end - 1);
        const size_t begin = cut == std::string::npos ? 0 : cut + 1;
        if (end > begin) {
            if (!out.empty())
                out.push_back('/');
            out.append(path, begin, end - begin);
        }
        if (cut == std::string::npos)
            break;
        end = cut;
    }
    return out;
}
