/*
 * Turns names chosen by peers into local paths and checks requested uploads against the real file
 * system. A download target is built by splitting the relative folder on backslashes and passing
 * each piece, and the file name, through SafeComponent. MoveIntoPlace then places the finished
 * file by trying numbered names through a rename that never overwrites. Upload requests are
 * resolved with realpath first, so the root, forbidden-folder and hidden-name checks compare plain
 * resolved strings.
 */
#include "classic/sharing/transferpaths.h"

#include "classic/core/paths.h"
#include "classic/platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string TransferPaths::SafeComponent(const std::string &name)
{
    std::string safe;
    safe.reserve(name.size());
    // Each byte is judged alone, so bytes of multi-byte characters are kept. The backslash, the
    // program's own separator, is replaced as well.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '/' || c == ':' || c == '\\')
            safe += '_';
        else
            safe += static_cast<char>(c);
    }
    // Dropping trailing dots turns "." and ".." into the empty string, which callers reject.
    while (!safe.empty() && (safe.back() == '.' || safe.back() == ' '))
        safe.pop_back();
    return safe;
}

bool TransferPaths::BuildDownloadPaths(const std::string &saveFolder, const std::string &relativePath,
                                       const std::string &remotePath, std::string &localPath,
                                       std::string &incompletePath)
{
    if (saveFolder.empty())
        return false;
    std::string folder = saveFolder;
    while (folder.size() > 1 && folder.back() == '\\')
        folder.pop_back();
    size_t begin = 0;
    // Using <= lets the piece after the last backslash be read. Empty pieces from doubled, leading
    // or trailing backslashes are skipped and add no folder.
    while (begin <= relativePath.size()) {
        size_t cut = relativePath.find('\\', begin);
        if (cut == std::string::npos)
            cut = relativePath.size();
        const std::string part = relativePath.substr(begin, cut - begin);
        begin = cut + 1;
        if (part.empty())
            continue;
        const std::string safe = SafeComponent(part);
        // One unusable piece fails the whole path rather than being dropped, so ".." can never
        // climb out of the save folder.
        if (safe.empty())
            return false;
        folder += "\\" + safe;
    }
    const std::string name = SafeComponent(GetFileName(remotePath));
    if (name.empty())
        return false;
    localPath = folder + "\\" + name;
    incompletePath = IncompletePath(localPath);
    return true;
}

std::string TransferPaths::IncompletePath(const std::string &localPath)
{
    return GetParentFolder(localPath) + "\\" + kIncompletePrefix + GetFileName(localPath);
}

namespace {

// rename that fails with EEXIST instead of replacing the target.
bool RenameNoReplace(const std::string &from, const std::string &to, int &error)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    error = errno;
    if (error != EINVAL && error != ENOSYS)
        return false;
#endif
    // File systems without the flag: a hard link fails on an existing name.
    if (link(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    unlink(from.c_str());
    return true;
}

std::string NumberedName(const std::string &localPath, int number)
{
    const std::string folder = GetParentFolder(localPath);
    const std::string name = GetFileName(localPath);
    // The number goes before the last dot: "song.mp3" with 2 gives "song (2).mp3" and "a.tar.gz"
    // gives "a.tar (2).gz". ".profile", whose only dot is first, gives ".profile (2)".
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    return folder + "\\" + stem + " (" + std::to_string(number) + ")" + extension;
}

} // namespace

bool TransferPaths::MoveIntoPlace(const std::string &incompletePath, const std::string &localPath,
                                  std::string &placedPath)
{
    const std::string from = plat::ToNativePath(incompletePath);
    // Attempt 0 is the name itself, then 1 to kMaxNameTries, so up to kMaxNameTries + 1 names are
    // tried. Only a taken name moves on to the next.
    for (int attempt = 0; attempt <= kMaxNameTries; ++attempt) {
        const std::string candidate = attempt == 0 ? localPath : NumberedName(localPath, attempt);
        int error = 0;
        if (RenameNoReplace(from, plat::ToNativePath(candidate), error)) {
            placedPath = candidate;
            return true;
        }
        if (error != EEXIST)
            return false;
    }
    return false;
}

std::string TransferPaths::RealNativePath(const std::string &path)
{
    char *resolved = realpath(plat::ToNativePath(path).c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool TransferPaths::IsInside(const std::string &root, const std::string &path)
{
    if (root.empty())
        return false;
    if (root == "/")
        return true;
    // The root must be followed by a separator, so root /srv/share does not hold /srv/shared/x. A
    // path equal to the root is not inside it.
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

std::string TransferPaths::ResolveUpload(const std::string &localPath, const std::string &sharedRoot,
                                         const std::vector<std::string> &forbiddenFolders, std::string *holdingFolder)
{
    const std::string real = RealNativePath(localPath);
    if (real.empty())
        return std::string();
    struct stat info;
    // Existence, file type and every later check use the resolved path, so a link inside the share
    // is judged by where it leads.
    if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::string();
    for (const std::string &forbidden : forbiddenFolders) {
        const std::string realForbidden = RealNativePath(forbidden);
        // A forbidden folder that does not resolve is skipped. A forbidden path equal to the file
        // itself also rejects it.
        if (!realForbidden.empty() && (IsInside(realForbidden, real) || realForbidden == real))
            return std::string();
    }
    const std::string realRoot = RealNativePath(sharedRoot);
    if (!IsInside(realRoot, real))
        return std::string();
    const std::string below = real.substr(realRoot == "/" ? 1 : realRoot.size() + 1);
    // Hidden means any component below the root starts with '.'. For root /home/u/share and file
    // /home/u/share/music/.cache/a.mp3, below is music/.cache/a.mp3, and the '.' after the first
    // slash rejects it.
    bool hidden = below.empty() || below[0] == '.';
    for (size_t slash = below.find('/'); !hidden && slash != std::string::npos; slash = below.find('/', slash + 1))
        hidden = slash + 1 < below.size() && below[slash + 1] == '.';
    if (hidden)
        return std::string();
    if (holdingFolder) {
        // For music/rock/a.mp3 below the root the holding folder is music/rock; a file directly in
        // the root gives "".
        const size_t last = below.rfind('/');
        *holdingFolder = last == std::string::npos ? std::string() : below.substr(0, last);
    }
    return real;
}
