#include "qtclient/transfers/filescanner.h"

#include <QFile>
#include <QMutexLocker>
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

class Walker {
public:
    Walker(const FileScanner& scanner, VisitedSet& visited, ListingBuilder& builder, const QString& root)
        : m_scanner(scanner), m_visited(visited), m_builder(builder), m_root(root)
    {}

    void WalkRoot()
    {
        const QByteArray native = QFile::encodeName(m_root);
        // The root itself may be a link: the user chose that path.
        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Walk(fd, m_root);
    }

private:
    // Takes ownership of fd (which may be -1: a folder that cannot be opened
    // is listed without files).
    void Walk(int fd, const QString& path)
    {
        if (m_scanner.IsStopped()) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        if (fd < 0) {
            m_builder.Add(m_root, ScannedFolder{path, {}});
            return;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0 || !m_visited.insert({st.st_dev, st.st_ino}).second) {
            ::close(fd);
            return;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            m_builder.Add(m_root, ScannedFolder{path, {}});
            return;
        }

        ScannedFolder folder{path, {}};
        std::vector<QByteArray> subfolders;
        while (dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.')
                continue; // ".", ".." and hidden entries
            unsigned char type = entry->d_type;
            bool statted = false;
            if (type == DT_UNKNOWN || type == DT_REG) {
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                statted = true;
                type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
            }
            if (type == DT_REG && statted)
                folder.files.push_back(ScannedFile{QFile::decodeName(name), qint64(st.st_size)});
            else if (type == DT_DIR)
                subfolders.push_back(QByteArray(name));
        }
        std::sort(folder.files.begin(), folder.files.end(),
                  [](const ScannedFile& a, const ScannedFile& b) { return a.name < b.name; });
        m_builder.Add(m_root, std::move(folder));

        for (const QByteArray& name : subfolders) {
            // Relative to the open parent and never through a link, so the
            // walk cannot be led out of the folder it was given.
            const int child = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0 && (errno == ELOOP || errno == ENOTDIR))
                continue;
            Walk(child, childPath(path, QFile::decodeName(name)));
        }
        ::closedir(dir);
    }

    const FileScanner& m_scanner;
    VisitedSet& m_visited;
    ListingBuilder& m_builder;
    const QString& m_root;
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
    QMutexLocker lock(&m_mutex);
    m_stop = true;
}

bool FileScanner::IsStopped() const
{
    QMutexLocker lock(&m_mutex);
    return m_stop;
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
