/*
 * Thin wrappers over POSIX and C stdio calls: every path argument first goes through ToNativePath,
 * and failures come back as false, nullptr, -1 or an errno value.
 */
#include "classic/platform/files.h"

#include <cerrno>
#include <cstdio>
#include <strings.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace plat {

std::string ToNativePath(const std::string &path)
{
    // Works on a copy and replaces characters in place, so the length never changes: "a\b\c"
    // becomes "a/b/c".
    std::string native = path;
    for (char &c : native) {
        if (c == '\\')
            c = '/';
    }
    return native;
}

bool StatPath(const std::string &path, FileStatus *status)
{
    struct stat st {};
    if (stat(ToNativePath(path).c_str(), &st) != 0)
        return false;
    // A null status only tests that the path exists.
    if (status) {
        status->size = static_cast<uint64_t>(st.st_size);
        status->isFolder = S_ISDIR(st.st_mode);
    }
    return true;
}

std::FILE *OpenFile(const std::string &path, const char *mode)
{
    return std::fopen(ToNativePath(path).c_str(), mode);
}

bool SeekFile(std::FILE *file, uint64_t offset)
{
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool SeekFileEnd(std::FILE *file)
{
    return fseeko(file, 0, SEEK_END) == 0;
}

int64_t TellFile(std::FILE *file)
{
    return static_cast<int64_t>(ftello(file));
}

int FileDescriptor(std::FILE *file)
{
    return fileno(file);
}

int MakeFolder(const std::string &path)
{
    // errno is read in the same expression as the failing mkdir, before another call can change
    // it.
    return mkdir(ToNativePath(path).c_str(), 0777) == 0 ? 0 : errno;
}

bool RenameFile(const std::string &from, const std::string &to)
{
    return std::rename(ToNativePath(from).c_str(), ToNativePath(to).c_str()) == 0;
}

bool RemoveFile(const std::string &path)
{
    return std::remove(ToNativePath(path).c_str()) == 0;
}

int CompareNoCase(const std::string &a, const std::string &b)
{
    // strcasecmp stops at the first NUL byte, so bytes after an embedded NUL are never compared.
    return strcasecmp(a.c_str(), b.c_str());
}

} // namespace plat
