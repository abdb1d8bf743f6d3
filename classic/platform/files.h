#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The file-system boundary. The program builds paths with backslashes as
// separators (they also travel between peers in that form); every function
// here takes such a path and converts it with ToNativePath before the
// system sees it. Nothing else converts paths.
namespace plat {

// Backslashes become '/'. A path with no backslash is returned unchanged.
std::string ToNativePath(const std::string &path);

struct FileStatus {
    uint64_t size = 0;
    bool isFolder = false;
};
// stat with a 64-bit size; false when the path does not exist.
bool StatPath(const std::string &path, FileStatus *status = nullptr);

// fopen with a C mode string ("r", "r+b", "wb", ...); nullptr on failure.
std::FILE *OpenFile(const std::string &path, const char *mode);
// 64-bit seek to an absolute offset, or to the end; false on failure.
bool SeekFile(std::FILE *file, uint64_t offset);
bool SeekFileEnd(std::FILE *file);
// 64-bit position; -1 on failure.
int64_t TellFile(std::FILE *file);
// The descriptor number behind a handle.
int FileDescriptor(std::FILE *file);

// mkdir (mode 0777 less the umask). 0 on success, else the errno value
// (EEXIST, EACCES, ENOENT, ...).
int MakeFolder(const std::string &path);
// Replaces `to` with `from` in one step (POSIX rename).
bool RenameFile(const std::string &from, const std::string &to);
bool RemoveFile(const std::string &path);

// strcmpi: case-insensitive byte comparison (<0, 0, >0).
int CompareNoCase(const std::string &a, const std::string &b);

} // namespace plat
