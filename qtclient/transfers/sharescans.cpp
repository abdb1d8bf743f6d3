// Keeping the share index in step with the disk: the start-up pass, the
// rescan command, newly shared roots, audio attributes and the lookup of a
// shared file by path.
//
// The start-up pass lists the roots on the scanner thread, which sends the
// listing back by value in parts as it grows; the GUI thread merges the parts
// as they come, in calls that each handle whole folders until more than 1000
// files were handled, so the window stays responsive during a large first
// scan and the merge keeps pace with the disk.
//
// The rescan command and a new root walk the disk on the GUI thread, folder
// by folder in listing order, as IndexFolder. The progress window lets the
// event loop run between folders; the start-up merge then waits until the
// walk is done, so the two never work on one folder at once.
#include "qtclient/transfers/sharescans.h"

#include "qtclient/transfers/sharedfoldersmanager.h"

#include "qtclient/transfers/searchquery.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/log.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Files handled by one merge call before it yields to the event loop.
constexpr int kMergeChunk = 1000;
// Audio attributes older than this are read again.
constexpr int kAudioAttributesVersion = 5;

const ItemKey kSharedFile("shared_file");
const ItemKey kSharedFileName("shared_file_name");
const ItemKey kSharedFileSize("shared_file_size");
const ItemKey kSharedFolder("shared_folder");
const ItemKey kSharedFileFolder("shared_file_folder");
const ItemKey kIsScanned("is_scanned");

QString joinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

Type& scanType(const char* name)
{
    return DataStore::Instance().GetType(name);
}

// The words of the files of a folder: every key's bytes side by side, so
// that splitting a million names allocates nothing per word.
struct WordKeys {
    std::string bytes;
    std::vector<std::pair<size_t, size_t>> spans; // offset and length in bytes
    std::vector<size_t> ends;                     // each file's end in spans

    std::string_view Word(size_t i) const { return std::string_view(bytes).substr(spans[i].first, spans[i].second); }
    void Add(const char* data, size_t size)
    {
        spans.emplace_back(bytes.size(), size);
        bytes.append(data, size);
    }
};

// What splitting a name needs of each ASCII character, looked up once.
enum : unsigned char { kSeparator = 1, kDigit = 2, kCapital = 4 };
struct CharClasses {
    unsigned char of[128] = {};
    CharClasses()
    {
        for (int c = 1; c < 128; ++c) {
            of[c] = (IsIndexSeparator(QChar(c)) ? kSeparator : 0) | (c >= '0' && c <= '9' ? kDigit : 0) |
                    (c >= 'A' && c <= 'Z' ? kCapital : 0);
        }
    }
};
const CharClasses kClasses;

// The keys of the search_token items of the indexable words of a file name
// (IndexableWords of the lower-cased name, as UTF-8), appended to words as
// the file's words. A name of ASCII characters only is split on the name
// itself in one pass, without a lower-cased copy and a string per word.
void nameWordKeys(const QString& name, WordKeys& words)
{
    const size_t firstSpan = words.spans.size();
    const size_t firstByte = words.bytes.size();
    const auto known = [&](std::string_view word) {
        for (size_t k = firstSpan; k < words.spans.size(); ++k)
            if (words.Word(k) == word)
                return true;
        return false;
    };
    const QChar* text = name.constData();
    const int n = name.size();
    char word[256]; // the word so far, lower-cased; a longer one is copied again below
    int length = 0;
    bool digit = false;
    for (int i = 0; i <= n; ++i) {
        if (i < n) {
            const ushort u = text[i].unicode();
            if (u == 0 || u >= 0x80) {
                words.spans.resize(firstSpan);
                words.bytes.resize(firstByte);
                for (const QString& other : IndexableWords(name.toLower())) {
                    const QByteArray key = ItemKey(other).bytes();
                    words.Add(key.constData(), size_t(key.size()));
                }
                words.ends.push_back(words.spans.size());
                return;
            }
            const unsigned char classes = kClasses.of[u];
            if (!(classes & kSeparator)) {
                if (length < int(sizeof word))
                    word[length] = (classes & kCapital) ? char(u - 'A' + 'a') : char(u);
                ++length;
                digit = digit || (classes & kDigit);
                continue;
            }
        }
        if (length >= 3 && !digit) {
            if (length > int(sizeof word)) {
                // Too long for the buffer: the lower-cased word again, in full.
                std::string whole;
                for (int k = i - length; k < i; ++k) {
                    const char c = char(text[k].unicode());
                    whole += (kClasses.of[uchar(c)] & kCapital) ? char(c - 'A' + 'a') : c;
                }
                if (!known(whole))
                    words.Add(whole.data(), whole.size());
            } else if (!known(std::string_view(word, size_t(length)))) {
                words.Add(word, size_t(length));
            }
        }
        length = 0;
        digit = false;
    }
    words.ends.push_back(words.spans.size());
}

} // namespace

// What merging a folder looks up in the store, made before the merge.
struct ShareScans::FolderKeys {
    const ScannedFolder* folder = nullptr;
    std::vector<QByteArray> names; // each file's name as UTF-8
    std::vector<QByteArray> sizes; // each file's size as an item key
    WordKeys words;
    std::string lowercaseBytes; // the names' lower-case keys side by side
    std::vector<std::string_view> nameViews, sizeViews, lowercaseViews, wordViews;
    Type::WarmState nameState, sizeState, lowercaseState, wordState;
    int warmed = 0; // the warming levels done

    explicit FolderKeys(const ScannedFolder& scanned);
};

ShareScans::FolderKeys::FolderKeys(const ScannedFolder& scanned) : folder(&scanned)
{
    const size_t count = scanned.files.size();
    names.reserve(count);
    sizes.reserve(count);
    words.ends.reserve(count);
    words.spans.reserve(count * 4);
    size_t nameBytes = 0;
    for (const ScannedFile& entry : scanned.files) {
        names.push_back(ItemKey::Utf8Bytes(entry.name));
        sizes.push_back(ItemKey(static_cast<long long>(entry.size)).bytes());
        nameWordKeys(entry.name, words);
        nameBytes += size_t(names.back().size());
    }
    const auto views = [](const std::vector<QByteArray>& keys, std::vector<std::string_view>& out) {
        out.reserve(keys.size());
        for (const QByteArray& key : keys)
            out.emplace_back(key.constData(), size_t(key.size()));
    };
    views(names, nameViews);
    views(sizes, sizeViews);
    lowercaseBytes.resize(nameBytes);
    std::vector<std::pair<size_t, size_t>> spans;
    spans.reserve(count);
    size_t at = 0;
    std::vector<size_t> own; // the names that are their own key
    for (size_t i = 0; i < names.size(); ++i) {
        if (SharedFoldersManager::IsOwnPathKey(names[i])) {
            own.push_back(i);
            continue;
        }
        const int n = SharedFoldersManager::AsciiPathKeyInto(names[i], &lowercaseBytes[at]);
        if (n >= 0) {
            spans.emplace_back(at, size_t(n));
            at += size_t(n);
        }
    }
    lowercaseViews.reserve(own.size() + spans.size());
    for (const size_t i : own)
        lowercaseViews.push_back(nameViews[i]);
    for (const auto& span : spans)
        lowercaseViews.emplace_back(lowercaseBytes.data() + span.first, span.second);
    wordViews.reserve(words.spans.size());
    for (size_t w = 0; w < words.spans.size(); ++w)
        wordViews.push_back(words.Word(w));
}

// The folders of a root about to be merged, each warmed a little further
// for every folder merged: their look-ups in the store's million-entry
// tables then wait for memory while the folders before them merge, instead
// of one after the other (where a scan would spend most of its time). Lives
// for one merge call, so it never holds a folder of a listing gone since.
class ShareScans::FolderWarmer {
public:
    explicit FolderWarmer(const ShareIndex& index) : m_index(index) {}

    // The keys of folders[index], warmed fully; starts on the folders after it.
    const FolderKeys& KeysFor(const std::vector<ScannedFolder>& folders, size_t index)
    {
        if (&folders != m_folders || index < m_first || index > m_first + 1) {
            m_ahead.clear();
            m_folders = &folders;
            m_first = index;
        } else if (index == m_first + 1) {
            if (!m_ahead.empty())
                m_ahead.pop_front();
            m_first = index;
        }
        const size_t last = std::min(folders.size(), index + size_t(kDepth));
        while (m_first + m_ahead.size() < last)
            m_ahead.push_back(std::make_unique<FolderKeys>(folders[m_first + m_ahead.size()]));
        // One level of each folder in turn, so that each level finds the
        // loads of the level before it done: the other folders' work lies
        // between them.
        for (bool more = true; more;) {
            more = false;
            qint64 ahead = 0; // the numbers NewItem gives before the folder's files, were all new
            for (size_t k = 0; k < m_ahead.size(); ++k) {
                FolderKeys& keys = *m_ahead[k];
                if (keys.warmed < Type::kWarmLevels - int(k) * kLevelsPerFolder) {
                    Warm(keys, keys.warmed++, ahead);
                    more = true;
                }
                ahead += qint64(keys.names.size());
            }
        }
        return *m_ahead.front();
    }

    void Reset()
    {
        m_ahead.clear();
        m_folders = nullptr;
    }

private:
    // Two levels per folder merged: warmed further ahead, the lines fall out
    // of the caches again before the merge comes to them.
    static constexpr int kLevelsPerFolder = 2;
    static constexpr int kDepth = (Type::kWarmLevels + kLevelsPerFolder - 1) / kLevelsPerFolder;

    void Warm(FolderKeys& keys, int level, qint64 ahead) const
    {
        if (level <= 2) {
            m_index.sharedFileName->Warm(keys.nameViews, level, keys.nameState);
            m_index.sharedFileLowercaseName->Warm(keys.lowercaseViews, level, keys.lowercaseState);
            m_index.sharedFileSize->Warm(keys.sizeViews, level, keys.sizeState);
        }
        if (level == 0)
            m_index.sharedFile->WarmNewItems(ahead, int(keys.names.size()));
        m_index.searchToken->Warm(keys.wordViews, level, keys.wordState, m_index.sharedFile);
    }

    const ShareIndex& m_index;
    const std::vector<ScannedFolder>* m_folders = nullptr;
    size_t m_first = 0;
    std::deque<std::unique_ptr<FolderKeys>> m_ahead; // folders m_first, m_first + 1 ...
};

// --- starting walks ----------------------------------------------------------------------

ShareScans::ShareScans(Host& host, ShareIndex& index) : m_host(host), m_index(index) {}

void ShareScans::RescanShares()
{
    bool ok = false;
    const int version = GlobalSetting("audio_attributes_version").toInt(&ok);
    if (!ok || version < kAudioAttributesVersion) {
        scanType("is_scanned").RemoveAllItems();
        SetGlobalSetting("audio_attributes_version", ItemKey(kAudioAttributesVersion));
    }

    QStringList roots;
    for (const Item& root : m_index.sharedFolder->AllItems())
        roots.append(root.toQString());
    RequestWalk(roots);
}

quint64 ShareScans::RequestWalk(const QStringList& roots)
{
    Walk walk;
    walk.id = m_nextWalk++;
    m_walks.push_back(walk);
    // A folder is listed once, under the first root that reaches it.
    m_host.RequestListing(walk.id, roots);
    return walk.id;
}

// --- the rescan command and new roots ------------------------------------------------------

void ShareScans::ReindexShares()
{
    if (!m_foldersBeingIndexed.isEmpty()) {
        // Asked for while a walk runs (its progress window lets events
        // through): the whole rescan follows that walk.
        m_host.QueueReindex();
        return;
    }
    const ItemSet roots = m_index.sharedFolder->AllItems();
    m_filesAdded = 0;
    m_filesRemoved = 0;
    m_indexedFileCount = 0;
    m_host.ScanningStarted();
    {
        // Items the walk holds stay readable whatever runs while the
        // progress window lets events through.
        const DataStore::Pass pass(DataStore::Instance());
        for (const Item& root : roots) {
            if (!root.IsAlive())
                continue;
            const QString path = root.toQString();
            m_metFolders.insert(path, QSet<QString>());
            QSet<QString> visited;
            IndexFolder(path, path, visited);
            // The walk rebuilt the root's folders from the disk: those it did
            // not meet are no longer the root's. (Unrelated after the walk
            // rather than before, so that a store clean-up during it never
            // takes the root's folders for orphans.)
            const QSet<QString> met = m_metFolders.take(path);
            if (!root.IsAlive())
                continue;
            for (const Item& folder : root.Related(kSharedFileFolder)) {
                if (!met.contains(folder.toQString()))
                    root.Unrelate(folder);
            }
        }
    }
    m_host.ScanningFinished();
    const ItemSet orphans = ItemSet::LackingRelated(m_index.sharedFileFolder->AllItems(), kSharedFolder);
    m_filesRemoved += int(ItemSet::CountRelated(orphans, kSharedFile));
    ItemSet::RemoveItems(ItemSet::Related(orphans, kSharedFile));
    DataStore::Instance().CollectGarbage();
    m_host.FilesRescanned(m_filesAdded, m_filesRemoved);
    PostMerge();
}

Item ShareScans::AddSharedFolder(const QString& path)
{
    if (const Item existing = m_index.sharedFolder->FindItem(path))
        return existing;
    const Item root = m_index.sharedFolder->CreateItem(path);
    m_indexedFileCount = 0;
    m_host.ScanningStarted();
    {
        const DataStore::Pass pass(DataStore::Instance());
        QSet<QString> visited;
        IndexFolder(path, path, visited);
    }
    m_host.ScanningFinished();
    PostMerge();
    return root;
}

// One folder of a walk: its items, the files not yet met again, and its
// listing with the next entry to take.
struct ShareScans::IndexFrame {
    QString path;
    QString canonical;
    QString rootPath;
    Item folder;
    std::set<Item> unconfirmed;
    QFileInfoList entries;
    int next = 0;
};

void ShareScans::IndexFolder(const QString& rootPath, const QString& folderPath, QSet<QString>& visited)
{
    // The folders under way are frames of this one loop rather than calls
    // within calls, so that a deep tree cannot exhaust the stack; the order
    // is that of a recursive walk: a subfolder is walked where the listing
    // meets it.
    std::vector<IndexFrame> frames;
    if (!EnterFolder(rootPath, folderPath, QString(), visited, frames))
        return;
    while (!frames.empty()) {
        IndexFrame& top = frames.back();
        if (top.next >= top.entries.size()) {
            LeaveFolder(frames);
            continue;
        }
        const QFileInfo entry = top.entries.at(top.next++);
        if (entry.isDir()) {
            const QString parentCanonical = top.canonical;
            const QString parentRoot = top.rootPath;
            EnterFolder(parentRoot, entry.absoluteFilePath(), parentCanonical, visited, frames);
        } else {
            IndexFile(top, entry);
        }
    }
}

bool ShareScans::EnterFolder(const QString& rootPath, const QString& folderPath, const QString& parentCanonical,
                             QSet<QString>& visited, std::vector<IndexFrame>& frames)
{
    if (!folderPath.startsWith(rootPath) || m_foldersBeingIndexed.contains(folderPath))
        return false;
    m_foldersBeingIndexed.insert(folderPath);
    // The kept share lists are made again after a walk touched the share.
    m_index.Changed();
    Log(QStringLiteral("Shared"), 1,
        QStringLiteral("Adding folder %1 as part of sharing %2").arg(folderPath, rootPath));
    const Item folder = m_index.sharedFileFolder->GetItem(folderPath);
    const Item root = m_index.sharedFolder->GetItem(rootPath);
    folder.Relate(root);
    const auto met = m_metFolders.find(rootPath);
    if (met != m_metFolders.end())
        met->insert(folderPath);
    // A folder met while the start-up pass is still merging is one that pass
    // must not sweep away as gone.
    if (!m_walks.empty())
        folder.Relate(scanType("is_scanned").FirstItem());

    IndexFrame frame;
    frame.path = folderPath;
    frame.rootPath = rootPath;
    frame.folder = folder;
    for (const Item& file : folder.Related(kSharedFile))
        frame.unconfirmed.insert(file);

    frame.canonical = QFileInfo(folderPath).canonicalFilePath();
    if (!frame.canonical.isEmpty()) {
        if (visited.contains(frame.canonical)) {
            m_foldersBeingIndexed.remove(folderPath);
            return false;
        }
        visited.insert(frame.canonical);
    }
    // Links are neither listed nor followed; a subfolder that leads out of
    // its parent all the same (swapped for a link since it was listed) is
    // taken as one that cannot be listed.
    const bool inside = parentCanonical.isEmpty() || frame.canonical.startsWith(parentCanonical + QLatin1Char('/'));
    if (inside && !frame.canonical.isEmpty()) {
        frame.entries =
            QDir(folderPath)
                .entryInfoList(QDir::Files | QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    }
    frames.push_back(std::move(frame));
    return true;
}

void ShareScans::IndexFile(IndexFrame& frame, const QFileInfo& entry)
{
    if (!frame.folder.IsAlive())
        return;
    // A size or a name's case can change without an item coming or going.
    m_index.Changed();
    const QString name = entry.fileName();
    const qint64 size = entry.size();
    Item file = FindSharedFile(entry.absoluteFilePath());
    // The look-up ignores letter case. On this system names that differ in
    // case only are different files: a match in another folder, or one whose
    // own name is still a file here, is not this file. A match whose name
    // changed in case only keeps its item and takes the name on the disk,
    // which is the one that opens the file.
    if (file) {
        const QString oldName = file.Get(kSharedFileName).toQString();
        if (file.Get(kSharedFileFolder) != frame.folder) {
            file = Item();
        } else if (oldName != name) {
            if (QFileInfo::exists(QDir(frame.path).filePath(oldName)))
                file = Item();
            else
                file.Relate(m_index.sharedFileName->GetItem(name));
        }
    }
    if (file) {
        frame.unconfirmed.erase(file);
        if (file.Get(kSharedFileSize).toLongLong() != size)
            file.Relate(m_index.sharedFileSize->GetItem(ItemKey(static_cast<long long>(size))));
    } else {
        file = m_index.sharedFile->NewItem();
        file.Relate(frame.folder);
        file.Relate(m_index.sharedFileName->GetItem(name));
        file.Relate(m_index.sharedFileSize->GetItem(ItemKey(static_cast<long long>(size))));
        ++m_filesAdded;
    }
    if (SharedFoldersManager::IsAudioFileName(name) && !file.Has(kIsScanned))
        m_host.RequestAudioScan(entry.absoluteFilePath());
    IndexFileTokens(file);
    ++m_indexedFileCount;
}

void ShareScans::LeaveFolder(std::vector<IndexFrame>& frames)
{
    IndexFrame frame = std::move(frames.back());
    frames.pop_back();
    for (const Item& gone : frame.unconfirmed) {
        if (!gone.IsAlive())
            continue;
        gone.Remove();
        ++m_filesRemoved;
    }
    m_foldersBeingIndexed.remove(frame.path);
    m_host.IndexedFileCountUpdated(frame.path, m_indexedFileCount);
}

void ShareScans::onFoldersScanned(quint64 i_request, FolderListingPtr i_part, bool i_last)
{
    for (Walk& walk : m_walks) {
        if (walk.id == i_request) {
            if (i_part && !i_part->roots.empty())
                walk.parts.push_back(std::move(i_part));
            walk.complete = walk.complete || i_last;
            break;
        }
    }
    if (!m_mergePosted && !m_walks.empty() && m_walks.front().id == i_request)
        onFoldersRescanned();
}

void ShareScans::PostMerge()
{
    if (m_mergePosted || m_walks.empty())
        return;
    const Walk& walk = m_walks.front();
    if (walk.parts.empty() && !walk.complete)
        return; // the scanner's next part brings the merge back
    m_mergePosted = true;
    m_host.QueueMerge();
}

// --- merging -------------------------------------------------------------------------------

void ShareScans::onFoldersRescanned()
{
    m_mergePosted = false;
    // A walk of the rescan command or of a new root is under way (its
    // progress window lets events through): it posts the merge when done.
    if (!m_foldersBeingIndexed.isEmpty())
        return;
    const Item scanMark = scanType("is_scanned").FirstItem();
    // Keeps the records the warmer found readable while the merge changes
    // the store (one removed meanwhile is freed only at the end).
    const DataStore::Pass pass(DataStore::Instance());
    FolderWarmer warmer(m_index);
    int handled = 0;
    while (!m_walks.empty()) {
        Walk& walk = m_walks.front();
        while (!walk.parts.empty()) {
            const FolderListing& part = *walk.parts.front();
            while (walk.root < part.roots.size()) {
                const ScannedRoot& scanned = part.roots[walk.root];
                // Looked up again on every call: the user may have unshared
                // the root while the merge waited for its next turn.
                const Item root = m_index.sharedFolder->FindItem(scanned.path);
                while (root && walk.folder < scanned.folders.size()) {
                    handled += MergeFolder(root, scanned.folders[walk.folder],
                                           warmer.KeysFor(scanned.folders, walk.folder), scanMark);
                    ++walk.folder;
                    if (handled > kMergeChunk) {
                        PostMerge();
                        return;
                    }
                }
                ++walk.root;
                walk.folder = 0;
            }
            warmer.Reset(); // holds none of the part's folders
            walk.parts.pop_front();
            walk.root = 0;
            walk.folder = 0;
        }
        if (!walk.complete)
            return;
        m_walks.pop_front();
        FinishWalk();
        if (handled > kMergeChunk) {
            PostMerge();
            return;
        }
    }
}

std::vector<Item> ShareScans::TokenItems(const QString& lowerText)
{
    std::vector<Item> tokens;
    for (const QString& word : IndexableWords(lowerText))
        tokens.push_back(m_index.searchToken->GetItem(word));
    return tokens;
}

int ShareScans::MergeFolder(const Item& root, const ScannedFolder& scanned, const FolderKeys& keys,
                            const Item& scanMark)
{
    m_index.Changed();
    const Item folder = m_index.sharedFileFolder->GetItem(scanned.path);
    folder.Relate(root);
    folder.Relate(scanMark);

    // The files still to be confirmed, by their exact name: file names on
    // this system are case sensitive, so "a.mp3" and "A.mp3" are two files.
    QHash<QByteArray, Item> unconfirmed;
    std::vector<Item> duplicates; // a second item of one name is never confirmed
    for (const Item& file : folder.Related(kSharedFile)) {
        const QByteArray name = file.Get(kSharedFileName).toByteArray();
        if (unconfirmed.contains(name))
            duplicates.push_back(file);
        else
            unconfirmed.insert(name, file);
    }

    const std::vector<Item> folderTokens = TokenItems(scanned.path.toLower());

    Q_ASSERT(keys.folder == &scanned && keys.warmed == Type::kWarmLevels);
    const size_t count = scanned.files.size();
    std::vector<Item> merged;
    merged.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const ScannedFile& entry = scanned.files[i];
        const QByteArray& name = keys.names[i];
        const ItemKey size(keys.sizes[i]);
        Item file = unconfirmed.take(name);
        if (file) {
            if (file.Get(kSharedFileSize).toLongLong() != entry.size)
                file.Relate(m_index.sharedFileSize->GetItem(size, keys.sizeState.hashes[i]));
        } else {
            file = m_index.sharedFile->NewItem();
            file.Relate(folder);
            file.Relate(m_index.sharedFileName->GetItem(name, keys.nameState.hashes[i]));
            file.Relate(m_index.sharedFileSize->GetItem(size, keys.sizeState.hashes[i]));
        }
        if (SharedFoldersManager::IsAudioFileName(entry.name) && !file.Has(kIsScanned))
            m_host.RequestAudioScan(joinPath(scanned.path, entry.name));
        for (size_t w = i == 0 ? 0 : keys.words.ends[i - 1]; w < keys.words.ends[i]; ++w) {
            const std::string_view word = keys.wordViews[w];
            Item token = m_index.searchToken->FindBytes(word, keys.wordState.hashes[w]);
            if (!token)
                token = m_index.searchToken->GetItem(QByteArray(word.data(), int(word.size())));
            token.Relate(file);
        }
        merged.push_back(file);
    }
    // The words of the folder, each to every file of the folder in turn: a
    // word's list of files then takes its new members in one go. (They never
    // join the words of the name: "\" between them separates words.)
    for (const Item& token : folderTokens)
        for (const Item& file : merged)
            token.Relate(file);

    for (const Item& gone : unconfirmed)
        duplicates.push_back(gone);
    for (const Item& gone : duplicates)
        gone.Remove();
    return int(scanned.files.size());
}

void ShareScans::FinishWalk()
{
    // Folders this pass did not meet are gone from the disk or from the
    // shares; their files go with them.
    const ItemSet gone = ItemSet::LackingRelated(m_index.sharedFileFolder->AllItems(), kIsScanned);
    ItemSet::RemoveItems(ItemSet::Related(gone, kSharedFile));
    ItemSet::RemoveItems(gone);
    ItemSet::ClearRelated(m_index.sharedFileFolder->AllItems(), kIsScanned);
}

// --- audio attributes --------------------------------------------------------------------

void ShareScans::onFileScanned(QString i_file, int i_bitrate, int i_length, int i_sampleRate, int i_bitsPerSample)
{
    Log(QStringLiteral("File Scanning"), 1, QStringLiteral("Scanned %1").arg(i_file));
    const Item file = FindSharedFile(i_file);
    if (!file)
        return;
    m_index.Changed();
    const struct {
        const char* attribute;
        int value;
    } values[] = {
        {"bitrate", i_bitrate},
        {"length_seconds", i_length},
        {"sample_rate", i_sampleRate},
        {"bits_per_sample", i_bitsPerSample},
    };
    // A value that could not be read never replaces one that was.
    for (const auto& v : values) {
        if (v.value != 0)
            file.Relate(scanType(v.attribute).GetItem(ItemKey(v.value)));
    }
    file.Relate(scanType("is_scanned").FirstItem());
}

// --- tokens --------------------------------------------------------------------------------

void ShareScans::IndexFileTokens(const Item& file)
{
    if (!file)
        return;
    const QString text =
        (file.Get("shared_file_folder").toQString() + QLatin1Char('\\') + file.Get("shared_file_name").toQString())
            .toLower();
    for (const QString& word : IndexableWords(text))
        m_index.searchToken->GetItem(word).Relate(file);
}

// --- lookup -------------------------------------------------------------------------------

Item ShareScans::FindSharedFile(const QString& path)
{
    const QString local = SharedFoldersManager::LocalPathFromVirtual(path);
    const QString key = SharedFoldersManager::SharedPathKey(local);
    const std::string keyBytes = key.toStdString();
    const QString namePart = QString::fromStdString(NamePart(keyBytes));
    const QString folderPart = QString::fromStdString(FolderPart(keyBytes));

    Item found;
    const Item nameKey = scanType("shared_file_lowercase_name").FindItem(namePart);
    const Item folderKey = scanType("shared_file_folder_lowercase_name").FindItem(folderPart);
    if (nameKey && folderKey) {
        const ItemSet keyFolders = folderKey.Related(kSharedFileFolder);
        const ItemSet names = nameKey.Related(kSharedFileName);
        // The files of that name in those folders, found from the smaller
        // side: a common name ("cover.jpg") has files in thousands of
        // folders, a folder of a flat share thousands of files. A walk asks
        // once for every file it meets.
        std::vector<Item> candidates;
        if (ItemSet::CountRelated(keyFolders, kSharedFile) < ItemSet::CountRelated(names, kSharedFile)) {
            for (const Item& file : ItemSet::Related(keyFolders, kSharedFile)) {
                if (names.Contains(file.Get(kSharedFileName)))
                    candidates.push_back(file);
            }
        } else {
            for (const Item& file : ItemSet::Related(names, kSharedFile)) {
                if (keyFolders.Contains(file.Get(kSharedFileFolder)))
                    candidates.push_back(file);
            }
        }
        // Local names differ in case only when they are different files:
        // prefer the one whose path is exactly the one asked for, else the
        // first in the store's order.
        QString exact = local;
        exact.replace(QLatin1Char('\\'), QLatin1Char('/'));
        for (const Item& candidate : candidates) {
            if (!found || candidate < found)
                found = candidate;
        }
        for (const Item& candidate : candidates) {
            if (joinPath(candidate.Get(kSharedFileFolder).toQString(), candidate.Get(kSharedFileName).toQString()) ==
                exact) {
                found = candidate;
                break;
            }
        }
    }
    if (!found)
        Log(QStringLiteral("Shared File Not Found"), 1, QStringLiteral("For path %1").arg(key));
    return found;
}
