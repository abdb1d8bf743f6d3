#pragma once

// The file names of transfers, where peers choose part of the text: the
// local target of a download (built from a peer's file name and relative
// folder, never outside the save folder), its incomplete file, the move of
// a finished download into place (never over an existing file), and the
// real path of a requested upload (inside a shared folder after every link
// is resolved, never hidden, never in the program's own folders). Paths
// are the program's backslash paths.

#include <string>
#include <vector>

class TransferPaths {
public:
    static constexpr const char *kIncompletePrefix = "INCOMPLETE~";
    // Names tried for a finished download whose name is taken.
    static constexpr int kMaxNameTries = 100;

    // One folder or file name from a peer, made safe to create: '/', ':'
    // and control characters become '_', trailing dots and spaces are
    // dropped. Empty when nothing usable is left (empty, ".", "..").
    static std::string SafeComponent(const std::string &name);

    // saveFolder\relative\name, with every component of the relative folder
    // and the last component of the remote path made safe. False (paths
    // unchanged) when the save folder is empty, a relative component is
    // unusable, or the remote path has no usable name.
    static bool BuildDownloadPaths(const std::string &saveFolder, const std::string &relativePath,
                                   const std::string &remotePath, std::string &localPath, std::string &incompletePath);
    // folder\INCOMPLETE~name of a local path.
    static std::string IncompletePath(const std::string &localPath);

    // Moves the incomplete file to localPath, or when that name is taken to
    // "name (1).ext", "name (2).ext", ...; an existing file is never
    // replaced. placedPath is the name used. False after kMaxNameTries
    // names or on any other failure; the incomplete file then stays.
    static bool MoveIntoPlace(const std::string &incompletePath, const std::string &localPath, std::string &placedPath);

    // The real path of a file a peer asks to upload, when it is a regular
    // file inside the shared root once every separator, "." and ".." and
    // every link are resolved, no component below the root is hidden
    // (begins with '.'), and it lies in none of the forbidden folders.
    // Empty otherwise. holdingFolder (when given) becomes the native folder
    // that really holds the file, relative to the root's real path ("" for
    // the root itself, "a/b" below it): the folder whose access counts.
    static std::string ResolveUpload(const std::string &localPath, const std::string &sharedRoot,
                                     const std::vector<std::string> &forbiddenFolders,
                                     std::string *holdingFolder = nullptr);

private:
    // The resolved native form, or "" when it does not exist.
    static std::string RealNativePath(const std::string &path);
    static bool IsInside(const std::string &root, const std::string &path);
};
