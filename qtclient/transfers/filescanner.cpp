#include "qtclient/transfers/filescanner.h"

#include <QFile>
#include <QSet>

#include <taglib.h>

#include <apeproperties.h>
#include <audioproperties.h>
#include <fileref.h>
#include <flacproperties.h>
#include <wavpackproperties.h>
#include <wavproperties.h>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

using VisitedSet = std::set<std::pair<dev_t, ino_t>>;

QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

void sortFolders(FolderListing& listing)
{
    for (ScannedRoot& root : listing.roots)
        std::sort(root.folders.begin(), root.folders.end(),
                  [](const ScannedFolder& a, const ScannedFolder& b) { return a.path < b.path; });
}

// Collects the folders of a walk and hands them on in parts.
class ListingBuilder {
public:
    explicit ListingBuilder(const std::function<void(FolderListing&&)>& sink) : m_sink(sink) {}

    void Add(const QString& root, ScannedFolder&& folder)
    {
        if (m_listing.roots.empty() || m_listing.roots.back().path != root)
            m_listing.roots.push_back(ScannedRoot{root, {}});
        m_files += folder.files.size();
        m_listing.roots.back().folders.push_back(std::move(folder));
        if (m_sink && m_files >= size_t(FileScanner::kPartFiles))
            Flush();
    }

    void Flush()
    {
        sortFolders(m_listing);
        m_sink(std::move(m_listing));
        m_listing = FolderListing();
        m_files = 0;
    }

    FolderListing& Listing() { return m_listing; }

private:
    const std::function<void(FolderListing&&)>& m_sink;
    FolderListing m_listing;
    size_t m_files = 0;
};

// Walks one root depth first with at most two folders open at a time: the
// folder being listed and, for a moment, its parent or child. A walk that
// kept every level open would run out of descriptors in a deep enough tree,
// and each folder below that depth would be listed empty.
class Walker {
public:
    Walker(const FileScanner& scanner, VisitedSet& visited, ListingBuilder& builder, const QString& root)
        : m_scanner(scanner), m_visited(visited), m_builder(builder), m_root(root)
    {}
    ~Walker()
    {
        if (m_dir)
            ::closedir(m_dir);
    }

    void WalkRoot()
    {
        if (m_scanner.IsStopped())
            return;
        const QByteArray native = QFile::encodeName(m_root);
        // The root itself may be a link: the user chose that path.
        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            m_builder.Add(m_root, ScannedFolder{m_root, {}});
            return;
        }
        if (!Enter(fd, m_root, QByteArray()))
            return;
        while (!m_frames.empty() && !m_scanner.IsStopped()) {
            Frame& top = m_frames.back();
            if (top.next < top.subfolders.size()) {
                const QByteArray name = top.subfolders[top.next++];
                const QString path = childPath(top.path, QFile::decodeName(name));
                // Relative to the open parent and never through a link, so
                // the walk cannot be led out of the folder it was given.
                const int child =
                    ::openat(::dirfd(m_dir), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0) {
                    // A folder that cannot be opened is listed without files.
                    if (errno != ELOOP && errno != ENOTDIR)
                        m_builder.Add(m_root, ScannedFolder{path, {}});
                    continue;
                }
                Enter(child, path, name);
                continue;
            }
            m_frames.pop_back();
            if (!m_frames.empty() && !BackToParent())
                return;
        }
    }

private:
    struct Frame {
        QString path;
        QByteArray name; // in its parent; empty for the root
        dev_t device = 0;
        ino_t inode = 0;
        std::vector<QByteArray> subfolders;
        size_t next = 0;
    };

    // Lists the open folder (taking fd) and makes it the current one, unless
    // it was met before; false when it was not entered.
    bool Enter(int fd, const QString& path, const QByteArray& name)
    {
        struct stat st;
        if (::fstat(fd, &st) != 0 || !m_visited.insert({st.st_dev, st.st_ino}).second) {
            ::close(fd);
            return false;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            m_builder.Add(m_root, ScannedFolder{path, {}});
            return false;
        }
        Frame frame{path, name, st.st_dev, st.st_ino, {}, 0};
        ScannedFolder folder{path, {}};
        while (dirent* entry = ::readdir(dir)) {
            const char* entryName = entry->d_name;
            if (entryName[0] == '.')
                continue; // ".", ".." and hidden entries
            unsigned char type = entry->d_type;
            bool statted = false;
            if (type == DT_UNKNOWN || type == DT_REG) {
                if (::fstatat(fd, entryName, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                statted = true;
                type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
            }
            if (type == DT_REG && statted)
                folder.files.push_back(ScannedFile{QFile::decodeName(entryName), qint64(st.st_size)});
            else if (type == DT_DIR)
                frame.subfolders.push_back(QByteArray(entryName));
        }
        std::sort(folder.files.begin(), folder.files.end(),
                  [](const ScannedFile& a, const ScannedFile& b) { return a.name < b.name; });
        m_builder.Add(m_root, std::move(folder));

        if (m_dir)
            ::closedir(m_dir);
        m_dir = dir;
        m_frames.push_back(std::move(frame));
        return true;
    }

    // Makes the parent of the folder just left the current one again: its
    // "..", when that is still the folder it was, else the same names
    // followed from the root once more. False when neither leads there (the
    // tree moved under the walk): the walk of this root ends.
    bool BackToParent()
    {
        const Frame& parent = m_frames.back();
        int fd = ::openat(::dirfd(m_dir), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::closedir(m_dir);
        m_dir = nullptr;
        if (!IsFolder(fd, parent)) {
            if (fd >= 0)
                ::close(fd);
            fd = ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (size_t i = 1; i < m_frames.size() && fd >= 0; ++i) {
                const int next =
                    ::openat(fd, m_frames[i].name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                ::close(fd);
                fd = next;
            }
            if (!IsFolder(fd, parent)) {
                if (fd >= 0)
                    ::close(fd);
                m_frames.clear();
                return false;
            }
        }
        m_dir = ::fdopendir(fd);
        if (!m_dir) {
            ::close(fd);
            m_frames.clear();
            return false;
        }
        return true;
    }

    static bool IsFolder(int fd, const Frame& frame)
    {
        struct stat st;
        return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == frame.device && st.st_ino == frame.inode;
    }

    const FileScanner& m_scanner;
    VisitedSet& m_visited;
    ListingBuilder& m_builder;
    const QString& m_root;
    std::vector<Frame> m_frames;
    DIR* m_dir = nullptr; // the current folder, the last of m_frames
};

} // namespace

qint64 FolderListing::FileCount() const
{
    qint64 count = 0;
    for (const ScannedRoot& root : roots)
        for (const ScannedFolder& folder : root.folders)
            count += qint64(folder.files.size());
    return count;
}

FileScanner::FileScanner()
{
    qRegisterMetaType<FolderListingPtr>("FolderListingPtr");
}

void FileScanner::Stop()
{
    m_stop.store(true);
}

bool FileScanner::IsStopped() const
{
    return m_stop.load();
}

FolderListing FileScanner::ListFolders(const QStringList& roots, bool oneVisitedSet,
                                       const std::function<void(FolderListing&&)>& sink) const
{
    ListingBuilder builder(sink);
    VisitedSet shared;
    QSet<QString> walked;
    for (const QString& root : roots) {
        // The same root twice in the list: the first listing stands.
        if (walked.contains(root))
            continue;
        walked.insert(root);
        VisitedSet own;
        Walker(*this, oneVisitedSet ? shared : own, builder, root).WalkRoot();
    }
    if (sink) {
        builder.Flush();
        return FolderListing();
    }
    FolderListing listing = std::move(builder.Listing());
    sortFolders(listing);
    std::sort(listing.roots.begin(), listing.roots.end(),
              [](const ScannedRoot& a, const ScannedRoot& b) { return a.path < b.path; });
    return listing;
}

void FileScanner::scanFolders(quint64 i_request, QStringList i_folders, bool i_oneVisitedSet)
{
    // Parts go out as the walk grows; the last (possibly empty) one closes it.
    std::shared_ptr<FolderListing> held;
    ListFolders(i_folders, i_oneVisitedSet, [&](FolderListing&& part) {
        if (held)
            emit foldersScanned(i_request, std::move(held), false);
        held = std::make_shared<FolderListing>(std::move(part));
    });
    emit foldersScanned(i_request, std::move(held), true);
}

AudioProperties FileScanner::ReadAudioProperties(const QString& path)
{
    AudioProperties result;
    try {
        const QByteArray native = QFile::encodeName(path);
        TagLib::FileRef ref(native.constData(), true, TagLib::AudioProperties::Average);
        const TagLib::AudioProperties* properties = ref.isNull() ? nullptr : ref.audioProperties();
        if (!properties)
            return result;
        result.bitrate = properties->bitrate();
        result.length = properties->lengthInSeconds();
        // Lossless formats: the sample format is what tells files apart; their
        // bitrate is left out (WavPack keeps it).
        if (auto flac = dynamic_cast<const TagLib::FLAC::Properties*>(properties)) {
            result.sampleRate = flac->sampleRate();
            result.bitsPerSample = flac->bitsPerSample();
            result.bitrate = 0;
        } else if (auto wav = dynamic_cast<const TagLib::RIFF::WAV::Properties*>(properties)) {
            result.sampleRate = wav->sampleRate();
            result.bitsPerSample = wav->bitsPerSample();
            result.bitrate = 0;
        } else if (auto ape = dynamic_cast<const TagLib::APE::Properties*>(properties)) {
            result.sampleRate = ape->sampleRate();
            result.bitsPerSample = ape->bitsPerSample();
            result.bitrate = 0;
        } else if (auto wavPack = dynamic_cast<const TagLib::WavPack::Properties*>(properties)) {
            result.sampleRate = wavPack->sampleRate();
            result.bitsPerSample = wavPack->bitsPerSample();
        }
    } catch (...) {
        // What was read before the failure stands.
    }
    return result;
}

void FileScanner::scanFile(QString i_file)
{
    const AudioProperties p = ReadAudioProperties(i_file);
    emit fileScanned(i_file, p.bitrate, p.length, p.sampleRate, p.bitsPerSample);
}
