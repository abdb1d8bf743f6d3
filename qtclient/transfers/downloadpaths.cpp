/*
 * Builds local paths for downloads from the global settings and an entry's fields. A path is made
 * of a base folder, optionally split into complete and downloading, then a per-user folder unless
 * that is switched off, then the tail of the remote folder chosen by the subfolder save level,
 * then the file name. Every added component passes through SafeComponent, so it holds no separator
 * or control character and cannot be made only of dots and blanks. IsInsideFolder and FreePathLike
 * are checks for callers on finished paths.
 */
#include "qtclient/transfers/downloadpaths.h"

#include "qtclient/store/decodetext.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/item.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

// Text decoding stops at a NUL, which would silently shorten a name.
QString DecodeName(QByteArray bytes)
{
    bytes.replace('\0', '_');
    return DecodeText(bytes);
}

} // namespace

DownloadPathSettings DownloadPathSettings::Current()
{
    DownloadPathSettings settings;
    settings.downloadFolder = GlobalSetting("download_folder");
    // Each flag is set only when its setting is exactly "yes"; any other text leaves it false.
    settings.dontSplitDownloads = GlobalSetting("dont_split_downloads") == QLatin1String("yes");
    settings.dontCreateUsernameFolders = GlobalSetting("dont_create_username_folders") == QLatin1String("yes");
    settings.dontCreateSubfoldersForSingleDownloads =
        GlobalSetting("dont_create_subfolders_for_single_downloads") == QLatin1String("yes");
    return settings;
}

DownloadPathInput DownloadPathInput::FromEntry(const Item& entry)
{
    DownloadPathInput input;
    input.user = entry.Get("user").toQString();
    input.fileName = entry.Get("file_name").toByteArray();
    input.remoteFolder = entry.Get("remote_folder").toByteArray();
    input.subfolderSaveLevel = entry.Get("subfolder_save_level").toInt();
    input.localSubfolder = entry.Get("local_subfolder").toQString();
    input.singleDownload = entry.Has("single_download");
    return input;
}

QString ReplaceReservedCharacters(const QString& text)
{
    // Slashes are not in this set; SafeComponent replaces them separately.
    static const QString reserved = QStringLiteral(":?\"<>|*");
    QString result = text;
    for (QChar& c : result) {
        if (reserved.contains(c))
            c = QLatin1Char('_');
    }
    return result;
}

QString DownloadPaths::SafeComponent(const QString& name)
{
    QString result = ReplaceReservedCharacters(name);
    for (QChar& c : result) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    bool onlyDotsAndBlanks = true;
    for (const QChar c : result) {
        if (c != QLatin1Char('.') && c != QLatin1Char(' ')) {
            onlyDotsAndBlanks = false;
            break;
        }
    }
    // Covers "." and "..", which would name the current or parent folder, and also an empty name,
    // which becomes "_" because the loop finds nothing to clear the flag.
    if (onlyDotsAndBlanks)
        return QStringLiteral("_");
    return result;
}

QString DownloadPaths::BaseFolder(const DownloadPathSettings& settings, bool complete)
{
    QString text = settings.downloadFolder;
    if (!settings.dontSplitDownloads)
        text += complete ? QStringLiteral("/complete") : QStringLiteral("/downloading");
    // Backslashes in the configured folder become forward slashes, matching the separators that
    // Folder adds.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

QString DownloadPaths::Folder(const DownloadPathSettings& settings, const DownloadPathInput& input, bool complete)
{
    QString text = BaseFolder(settings, complete);
    if (!settings.dontCreateUsernameFolders)
        text += QLatin1Char('/') + SafeComponent(input.user);

    const bool keepRemote =
        !input.remoteFolder.isEmpty() && !(settings.dontCreateSubfoldersForSingleDownloads && input.singleDownload);
    if (keepRemote) {
        // Empty components (doubled or trailing separators) name no folder.
        QList<QByteArray> components;
        // Both separators split the remote folder, so "Music\Rock/Live\" gives Music, Rock and
        // Live.
        for (const QByteArray& part : input.remoteFolder.split('\\')) {
            for (const QByteArray& piece : part.split('/')) {
                if (!piece.isEmpty())
                    components.append(piece);
            }
        }
        // Level 0 keeps the file's own folder, level n that and n parents; a
        // level past the top keeps the whole remote folder.
        const int level = std::max(0, input.subfolderSaveLevel);
        // qint64 keeps level + 1 from overflowing for a level of INT_MAX. With Music, Rock and
        // Live, level 0 keeps Live, level 1 keeps Rock/Live and level 5 keeps all three, while a
        // negative level acts as 0.
        const int keep = std::min<qint64>(qint64(level) + 1, components.size());
        const int first = components.size() - keep;
        for (int i = first; i < components.size(); ++i) {
            QString component = DecodeName(components.at(i));
            // A local subfolder renames only the topmost kept component; the ones below it keep
            // their remote names.
            if (i == first && !input.localSubfolder.isEmpty())
                component = input.localSubfolder;
            text += QLatin1Char('/') + SafeComponent(component);
        }
    }
    return text;
}

QString DownloadPaths::FilePath(const DownloadPathSettings& settings, const DownloadPathInput& input, bool complete)
{
    return Folder(settings, input, complete) + QLatin1Char('/') + SafeComponent(DecodeName(input.fileName));
}

bool DownloadPaths::IsInsideFolder(const QString& folder, const QString& path)
{
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(path));
    // Both sides are cleaned first, so "a/b/../c" counts as "a/c"; an empty side is never inside.
    if (root.isEmpty() || cleaned.isEmpty())
        return false;
    if (cleaned == root)
        return true;
    // The separator in the prefix keeps "/data/store2" from counting as inside "/data/store";
    // cleanPath leaves a trailing slash only on a root such as "/".
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return cleaned.startsWith(prefix);
}

QString DownloadPaths::FreePathLike(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    for (int n = 1; n <= 9999; ++n) {
        // "dir/song.mp3" yields "dir/song (1).mp3", then (2) and so on; completeBaseName keeps all
        // but the last suffix, so "a.tar.gz" gives "a.tar (1).gz". After 9999 taken names the
        // result is an empty string.
        QString name = QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (!suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
        const QString candidate = folder + QLatin1Char('/') + name;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}
