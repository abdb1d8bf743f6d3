// Where a download lives on disk. Every name in a download path except the
// download folder itself comes from a peer (user, remote folders, file name),
// so each one is reduced to a single harmless path component before it is
// joined: nothing a peer sends can place a file outside the download folder.
#pragma once

#include <QByteArray>
#include <QString>

class Item;

// The four settings that decide the layout, read fresh each time.
struct DownloadPathSettings {
    QString downloadFolder;
    bool dontSplitDownloads = false;
    bool dontCreateUsernameFolders = false;
    bool dontCreateSubfoldersForSingleDownloads = false;

    static DownloadPathSettings Current();
};

// What a download entry contributes to its path.
struct DownloadPathInput {
    QString user;
    QByteArray fileName;     // as the peer sent it
    QByteArray remoteFolder; // as the peer sent it, "\" or "/" separators
    int subfolderSaveLevel = 0;
    QString localSubfolder;
    bool singleDownload = false;

    static DownloadPathInput FromEntry(const Item& downloadEntry);
};

class DownloadPaths {
public:
    static QString BaseFolder(const DownloadPathSettings& settings, bool complete);
    static QString Folder(const DownloadPathSettings& settings, const DownloadPathInput& input, bool complete);
    static QString FilePath(const DownloadPathSettings& settings, const DownloadPathInput& input, bool complete);

    // One path component made safe: reserved characters, separators and
    // control characters (NUL included) become "_"; a name that is empty or
    // made only of dots and blanks (".", "..") becomes "_".
    static QString SafeComponent(const QString& name);

    // True when path, once "." and ".." are resolved, is folder or lies below it.
    static bool IsInsideFolder(const QString& folder, const QString& path);

    // A path next to path that does not exist yet: "name (1).ext", "name (2).ext", ...
    // Empty when none is free within a reasonable number of tries.
    static QString FreePathLike(const QString& path);
};

// Colon, question mark, double quote, less-than, greater-than, vertical bar
// and asterisk each become "_"; nothing else changes.
QString ReplaceReservedCharacters(const QString& text);
