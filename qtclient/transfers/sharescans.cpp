// Keeping the share index in step with the disk: the start-up pass, the
// rescan command, newly shared roots, audio attributes and the lookup of a
// shared file by path.
//
// Each walk lists its roots on the scanner thread, which sends the listing
// back by value in parts as it grows; the GUI thread merges the parts as they
// come, in calls that each handle whole folders until more than 1000 files
// were handled, so the window stays responsive during a large first scan and
// the merge keeps pace with the disk. Walks are merged one after another in
// the order they were asked for, so a root shared during the start-up pass is
// merged after that pass has swept the folders it did not meet.
#include "qtclient/transfers/sharescans.h"

#include "qtclient/transfers/sharedfoldersmanager.h"

#include "qtclient/transfers/searchquery.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/log.h"

#include <QHash>

#include <algorithm>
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

Type& type(const char* name)
{
    return DataStore::Instance().GetType(name);
}

// The keys of the search_token items of the indexable words of a file name
// (IndexableWords of the lower-cased name, as UTF-8), appended to words. A
// scan splits a million names: a name of ASCII characters only is split on
// the name itself, without a lower-cased copy and a string per word.
void nameWordKeys(const QString& name, std::vector<QByteArray>& words)
{
    const size_t first = words.size();
    const QChar* text = name.constData();
    const int n = name.size();
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i < n) {
            const ushort u = text[i].unicode();
            if (u == 0 || u >= 0x80) {
                words.resize(first);
                for (const QString& word : IndexableWords(name.toLower()))
                    words.push_back(ItemKey(word).bytes());
                return;
            }
            if (!IsIndexSeparator(text[i]))
                continue;
        }
        if (i - start >= 3) {
            QByteArray word(i - start, Qt::Uninitialized);
            bool digit = false;
            for (int k = start; k < i; ++k) {
                const char c = char(text[k].unicode());
                digit = digit || (c >= '0' && c <= '9');
                word[k - start] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            }
            if (!digit && std::find(words.begin() + std::ptrdiff_t(first), words.end(), word) == words.end())
                words.push_back(std::move(word));
        }
        start = i + 1;
    }
}

} // namespace

// --- starting walks ----------------------------------------------------------------------

ShareScans::ShareScans(SharedFoldersManager& manager) : m_manager(manager) {}

void ShareScans::RescanShares()
{
    bool ok = false;
    const int version = GlobalSetting("audio_attributes_version").toInt(&ok);
    if (!ok || version < kAudioAttributesVersion) {
        type("is_scanned").RemoveAllItems();
        SetGlobalSetting("audio_attributes_version", ItemKey(kAudioAttributesVersion));
    }

    QStringList roots;
    for (const Item& root : m_manager.m_sharedFolder->AllItems())
        roots.append(root.toQString());
    RequestWalk(SharedFoldersManager::WalkKind::Startup, roots);

    DataStore& store = DataStore::Instance();
    if (!m_manager.m_followingAddresses && store.FindType("user_address")) {
        m_manager.m_followingAddresses = true;
        EventPath* path = EventPath::FromType(store, "user");
        EventPath::Step(path, "user_address", MaskRelatedOnly);
        store.Subscribe(
            path, new EventHandler<SharedFoldersManager, Item>(&m_manager, &SharedFoldersManager::OnUserAddressSet));
    }
}

void ShareScans::ReindexShares()
{
    QStringList roots;
    for (const Item& root : m_manager.m_sharedFolder->AllItems())
        roots.append(root.toQString());
    m_manager.m_filesAdded = 0;
    m_manager.m_filesRemoved = 0;
    m_manager.m_indexedFileCount = 0;
    emit m_manager.folderScanningStarted();
    RequestWalk(SharedFoldersManager::WalkKind::Reindex, roots);
}

Item ShareScans::AddSharedFolder(const QString& path)
{
    if (const Item existing = m_manager.m_sharedFolder->FindItem(path))
        return existing;
    const Item root = m_manager.m_sharedFolder->CreateItem(path);
    m_manager.m_indexedFileCount = 0;
    emit m_manager.folderScanningStarted();
    RequestWalk(SharedFoldersManager::WalkKind::AddRoot, QStringList{path});
    return root;
}

quint64 ShareScans::RequestWalk(SharedFoldersManager::WalkKind kind, const QStringList& roots)
{
    SharedFoldersManager::Walk walk;
    walk.kind = kind;
    walk.id = m_manager.m_nextWalk++;
    m_manager.m_walks.push_back(walk);
    // The start-up pass lists a folder once, under the first root that
    // reaches it; the other walks treat each root on its own.
    emit m_manager.folderListingRequested(walk.id, roots, kind == SharedFoldersManager::WalkKind::Startup);
    return walk.id;
}

void ShareScans::onFoldersScanned(quint64 i_request, FolderListingPtr i_part, bool i_last)
{
    for (SharedFoldersManager::Walk& walk : m_manager.m_walks) {
        if (walk.id == i_request) {
            if (i_part && !i_part->roots.empty())
                walk.parts.push_back(std::move(i_part));
            walk.complete = walk.complete || i_last;
            break;
        }
    }
    if (!m_manager.m_mergePosted && !m_manager.m_walks.empty() && m_manager.m_walks.front().id == i_request)
        onFoldersRescanned();
}

void ShareScans::PostMerge()
{
    if (m_manager.m_mergePosted || m_manager.m_walks.empty())
        return;
    const SharedFoldersManager::Walk& walk = m_manager.m_walks.front();
    if (walk.parts.empty() && !walk.complete)
        return; // the scanner's next part brings the merge back
    m_manager.m_mergePosted = true;
    QMetaObject::invokeMethod(&m_manager, "onFoldersRescanned", Qt::QueuedConnection);
}

// --- merging -------------------------------------------------------------------------------

void ShareScans::onFoldersRescanned()
{
    m_manager.m_mergePosted = false;
    const Item scanMark = type("is_scanned").FirstItem();
    int handled = 0;
    while (!m_manager.m_walks.empty()) {
        SharedFoldersManager::Walk& walk = m_manager.m_walks.front();
        while (!walk.parts.empty()) {
            const FolderListing& part = *walk.parts.front();
            while (walk.root < part.roots.size()) {
                const ScannedRoot& scanned = part.roots[walk.root];
                if (!walk.inRoot || walk.currentRoot != scanned.path) {
                    EndRoot(walk);
                    walk.inRoot = true;
                    walk.currentRoot = scanned.path;
                }
                // Looked up again on every call: the user may have unshared
                // the root while the merge waited for its next turn.
                const Item root = m_manager.m_sharedFolder->FindItem(scanned.path);
                while (root && walk.folder < scanned.folders.size()) {
                    handled += MergeFolder(walk, root, scanned.folders[walk.folder], scanMark);
                    ++walk.folder;
                    if (handled > kMergeChunk) {
                        PostMerge();
                        return;
                    }
                }
                ++walk.root;
                walk.folder = 0;
            }
            walk.parts.pop_front();
            walk.root = 0;
            walk.folder = 0;
        }
        if (!walk.complete)
            return;
        EndRoot(walk);
        const SharedFoldersManager::Walk finished = std::move(walk);
        m_manager.m_walks.pop_front();
        FinishWalk(finished);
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
        tokens.push_back(m_manager.m_searchToken->GetItem(word));
    return tokens;
}

int ShareScans::MergeFolder(SharedFoldersManager::Walk& walk, const Item& root, const ScannedFolder& scanned,
                            const Item& scanMark)
{
    const bool counting = walk.kind != SharedFoldersManager::WalkKind::Startup;
    if (counting)
        Log(QStringLiteral("Shared"), 1,
            QStringLiteral("Adding folder %1 as part of sharing %2").arg(scanned.path, root.toQString()));
    const Item folder = m_manager.m_sharedFileFolder->GetItem(scanned.path);
    folder.Relate(root);
    if (walk.kind == SharedFoldersManager::WalkKind::Startup)
        folder.Relate(scanMark);
    else
        walk.metFolders.insert(scanned.path);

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

    // Every file's name, size and words first, so that the folder's look-ups
    // in the store's million-entry tables wait for memory together: a scan
    // spends most of its time waiting for them one after the other.
    const size_t count = scanned.files.size();
    std::vector<QByteArray> names;
    std::vector<QByteArray> sizes;
    std::vector<QByteArray> words; // of every file, in file order
    std::vector<size_t> wordEnds;  // each file's end in words
    names.reserve(count);
    sizes.reserve(count);
    wordEnds.reserve(count);
    for (const ScannedFile& entry : scanned.files) {
        names.push_back(entry.name.toUtf8());
        sizes.push_back(ItemKey(static_cast<long long>(entry.size)).bytes());
        nameWordKeys(entry.name, words);
        wordEnds.push_back(words.size());
    }
    if (unconfirmed.isEmpty()) { // new files only, whose values are looked up
        m_manager.m_sharedFileName->Prefetch(names);
        m_manager.PrefetchNameKeys(names);
        m_manager.m_sharedFileSize->Prefetch(sizes);
        m_manager.m_sharedFile->PrefetchNew(int(count));
    }
    m_manager.m_searchToken->Prefetch(words, m_manager.m_sharedFile);

    std::vector<Item> merged;
    merged.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const ScannedFile& entry = scanned.files[i];
        const QByteArray& name = names[i];
        const ItemKey size(sizes[i]);
        Item file = unconfirmed.take(name);
        if (file) {
            if (file.Get(kSharedFileSize).toLongLong() != entry.size)
                file.Relate(m_manager.m_sharedFileSize->GetItem(size));
        } else {
            file = m_manager.m_sharedFile->NewItem();
            file.Relate(folder);
            file.Relate(m_manager.m_sharedFileName->GetItem(name));
            file.Relate(m_manager.m_sharedFileSize->GetItem(size));
            if (counting)
                ++m_manager.m_filesAdded;
        }
        if (SharedFoldersManager::IsAudioFileName(entry.name) && !file.Has(kIsScanned))
            emit m_manager.audioScanRequested(joinPath(scanned.path, entry.name));
        for (size_t w = i == 0 ? 0 : wordEnds[i - 1]; w < wordEnds[i]; ++w)
            m_manager.m_searchToken->GetItem(words[w]).Relate(file);
        merged.push_back(file);
        if (counting)
            ++m_manager.m_indexedFileCount;
    }
    // The words of the folder, each to every file of the folder in turn: a
    // word's list of files then takes its new members in one go. (They never
    // join the words of the name: "\" between them separates words.)
    for (const Item& token : folderTokens)
        for (const Item& file : merged)
            token.Relate(file);

    for (const Item& gone : unconfirmed)
        duplicates.push_back(gone);
    for (const Item& gone : duplicates) {
        gone.Remove();
        if (counting)
            ++m_manager.m_filesRemoved;
    }
    if (counting)
        emit m_manager.indexedFileCountUpdated(scanned.path, m_manager.m_indexedFileCount);
    return int(scanned.files.size());
}

void ShareScans::EndRoot(SharedFoldersManager::Walk& walk)
{
    const bool ended = walk.inRoot;
    walk.inRoot = false;
    if (!ended || walk.kind != SharedFoldersManager::WalkKind::Reindex) {
        walk.metFolders.clear();
        return;
    }
    // The rescan rebuilds each root's folders from the disk: folders it did
    // not meet under the root are no longer the root's. (Unrelated only now,
    // so the store's clean-up never sees a root without its folders while
    // the merge is in progress.)
    if (const Item root = m_manager.m_sharedFolder->FindItem(walk.currentRoot)) {
        for (const Item& folder : root.Related(kSharedFileFolder)) {
            if (!walk.metFolders.contains(folder.toQString()))
                root.Unrelate(folder);
        }
    }
    walk.metFolders.clear();
}

void ShareScans::FinishWalk(const SharedFoldersManager::Walk& walk)
{
    const ItemSet folders = m_manager.m_sharedFileFolder->AllItems();
    switch (walk.kind) {
    case SharedFoldersManager::WalkKind::Startup: {
        // Folders this pass did not meet are gone from the disk or from the
        // shares; their files go with them.
        const ItemSet gone = ItemSet::LackingRelated(folders, kIsScanned);
        ItemSet::RemoveItems(ItemSet::Related(gone, kSharedFile));
        ItemSet::RemoveItems(gone);
        ItemSet::ClearRelated(m_manager.m_sharedFileFolder->AllItems(), kIsScanned);
        break;
    }
    case SharedFoldersManager::WalkKind::Reindex: {
        emit m_manager.folderScanningFinished();
        const ItemSet orphans = ItemSet::LackingRelated(folders, kSharedFolder);
        m_manager.m_filesRemoved += int(ItemSet::CountRelated(orphans, kSharedFile));
        ItemSet::RemoveItems(ItemSet::Related(orphans, kSharedFile));
        DataStore::Instance().CollectGarbage();
        emit m_manager.sharedFilesRescanned(m_manager.m_filesAdded, m_manager.m_filesRemoved);
        break;
    }
    case SharedFoldersManager::WalkKind::AddRoot: emit m_manager.folderScanningFinished(); break;
    }
}

// --- audio attributes --------------------------------------------------------------------

void ShareScans::onFileScanned(QString i_file, int i_bitrate, int i_length, int i_sampleRate, int i_bitsPerSample)
{
    Log(QStringLiteral("File Scanning"), 1, QStringLiteral("Scanned %1").arg(i_file));
    const Item file = FindSharedFile(i_file);
    if (!file)
        return;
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
            file.Relate(type(v.attribute).GetItem(ItemKey(v.value)));
    }
    file.Relate(type("is_scanned").FirstItem());
}

// --- lookup -------------------------------------------------------------------------------

Item ShareScans::FindSharedFile(const QString& path)
{
    const QString local = m_manager.LocalPathFromVirtual(path);
    const QString key = SharedFoldersManager::SharedPathKey(local);
    const std::string keyBytes = key.toStdString();
    const QString namePart = QString::fromStdString(NamePart(keyBytes));
    const QString folderPart = QString::fromStdString(FolderPart(keyBytes));

    Item found;
    const Item nameKey = type("shared_file_lowercase_name").FindItem(namePart);
    const Item folderKey = type("shared_file_folder_lowercase_name").FindItem(folderPart);
    if (nameKey && folderKey) {
        const ItemSet keyFolders = folderKey.Related(kSharedFileFolder);
        const ItemSet candidates = ItemSet::Related(nameKey.Related(kSharedFileName), kSharedFile);
        // Local names differ in case only when they are different files:
        // prefer the one whose path is exactly the one asked for.
        QString exact = local;
        exact.replace(QLatin1Char('\\'), QLatin1Char('/'));
        for (const Item& candidate : candidates) {
            const Item folder = candidate.Get(kSharedFileFolder);
            if (!keyFolders.Contains(folder))
                continue;
            if (!found)
                found = candidate;
            if (joinPath(folder.toQString(), candidate.Get(kSharedFileName).toQString()) == exact) {
                found = candidate;
                break;
            }
        }
    }
    if (!found)
        Log(QStringLiteral("Shared File Not Found"), 1, QStringLiteral("For path %1").arg(key));
    return found;
}
