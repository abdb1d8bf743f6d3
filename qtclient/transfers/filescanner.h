// FileScanner: the share's disk work, done on a thread of its own so that the
// GUI thread never waits for the disk. It lists shared folders and reads the
// audio properties of single files, and hands every result back by a queued
// signal carrying the whole result by value. It never touches the item
// store; SharedFoldersManager merges what it reports on the GUI thread.
//
// A listing never leaves the folder it was asked for: symbolic links are
// neither listed nor followed (each subfolder is opened relative to its
// parent with O_NOFOLLOW, so a folder swapped for a link during the walk is
// refused too), and hidden entries (names starting with ".") are skipped, as
// are devices, sockets and pipes. Only the shared root itself may be reached
// through a link, since the user chose that path.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct ScannedFile {
    QString name;
    qint64 size = 0;
};

struct ScannedFolder {
    QString path;                   // the root's path, or a subfolder's path under it
    std::vector<ScannedFile> files; // by name (QString order)
};

struct ScannedRoot {
    QString path;
    std::vector<ScannedFolder> folders; // by path (QString order)
};

// One listing of a set of roots, ordered like nested maps keyed by path: the
// roots by path, their folders by path, the files of a folder by name.
struct FolderListing {
    std::vector<ScannedRoot> roots;
    qint64 FileCount() const;
};

using FolderListingPtr = std::shared_ptr<const FolderListing>;
Q_DECLARE_METATYPE(FolderListingPtr)

// What the audio properties of one file gave; 0 for anything not known.
struct AudioProperties {
    int bitrate = 0;       // kbit/s; 0 for lossless formats that report none
    int length = 0;        // seconds
    int sampleRate = 0;    // Hz, FLAC, WAV, WavPack and APE only
    int bitsPerSample = 0; // FLAC, WAV, WavPack and APE only
};

class FileScanner : public QObject {
    Q_OBJECT
public:
    // A walk reports its folders in parts of about this many files, so the
    // GUI thread merges the first folders while the walk goes on.
    static constexpr int kPartFiles = 2000;

    FileScanner();

    // Raised once by the owner before it ends the thread: a walk under way
    // stops at its next folder (and still reports what it has).
    void Stop();
    bool IsStopped() const;

    // The walk itself, on the calling thread. With oneVisitedSet a folder met
    // twice (a root inside an earlier root, a bind mount) is listed only under
    // the root that reached it first; otherwise each root is walked on its
    // own and nested roots list their folders again. With a sink the listing
    // is handed over in parts as it grows (each part's folders in path order,
    // the parts in walk order) and the result is empty; without one the whole
    // listing is returned, roots and folders in path order.
    FolderListing ListFolders(const QStringList& roots, bool oneVisitedSet,
                              const std::function<void(FolderListing&&)>& sink = {}) const;

    // TagLib's audio properties of one file (average read style). A file that
    // cannot be opened or parsed gives zeros.
    static AudioProperties ReadAudioProperties(const QString& path);

public slots:
    // Lists the roots and reports them in parts with foldersScanned(request,
    // part, last), the last call with last set.
    void scanFolders(quint64 i_request, QStringList i_folders, bool i_oneVisitedSet);
    // Reads one file's audio properties and reports them with fileScanned.
    void scanFile(QString i_file);

signals:
    void foldersScanned(quint64 i_request, FolderListingPtr i_part, bool i_last);
    void fileScanned(QString i_file, int i_bitrate, int i_length, int i_sampleRate, int i_bitsPerSample);

private:
    // Raised on the GUI thread, read by the walk on the scanner's. An atomic
    // rather than a QMutex: ThreadSanitizer sees its order, where a QMutex
    // that has to wait does so inside Qt, unseen.
    std::atomic<bool> m_stop{false};
};
