// What other users get from the share: search answers, the shared-file list
// and the contents of one folder, each built from the index, restricted to
// what the asking user may see and sent as a message code followed by a zlib
// stream of the body.
//
// Other users only ever see virtual paths (a folder code in place of the
// folders above a root); a file or folder without one is left out rather
// than shown under its local path.
#include "qtclient/transfers/sharereplies.h"

#include "qtclient/transfers/sharedfoldersmanager.h"

#include "qtclient/transfers/searchquery.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/itemrecord.h"
#include "qtclient/store/log.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr quint32 kSharedFileListCode = 5;
constexpr quint32 kFileSearchResultCode = 9;
constexpr quint32 kSharedFilesInFolderCode = 37;
// A search that more files match than this is too broad to answer at all.
constexpr int kMaxSearchCandidates = 2000;

const ItemKey kSharedFile("shared_file");
const ItemKey kSharedFileName("shared_file_name");
const ItemKey kSharedFileSize("shared_file_size");
const ItemKey kSharedFileFolder("shared_file_folder");
const ItemKey kSharedFolder("shared_folder");
const ItemKey kBitrate("bitrate");
const ItemKey kBitrateMode("bitrate_mode");
const ItemKey kLength("length_seconds");
const ItemKey kSampleRate("sample_rate");
const ItemKey kBitsPerSample("bits_per_sample");

// A path as peers see it: UTF-8 with "\" between the components.
std::string wirePath(const QString& path, bool cutAtNul)
{
    QByteArray bytes = path.toUtf8();
    if (cutAtNul) {
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
    }
    bytes.replace('/', '\\');
    return bytes.toStdString();
}

} // namespace

namespace {

// zlib's working memory (some 270 KB per stream), kept for the next message:
// allocating and releasing it for every answer costs far more than the
// compression of a small answer itself.
class DeflateMemory {
public:
    ~DeflateMemory()
    {
        for (Block& block : m_blocks)
            std::free(block.memory);
    }

    static voidpf Allocate(voidpf opaque, uInt items, uInt size)
    {
        auto* self = static_cast<DeflateMemory*>(opaque);
        const size_t bytes = size_t(items) * size;
        for (Block& block : self->m_blocks) {
            if (!block.used && block.bytes >= bytes) {
                block.used = true;
                return block.memory;
            }
        }
        void* memory = std::malloc(bytes);
        if (memory)
            self->m_blocks.push_back(Block{memory, bytes, true});
        return memory;
    }

    static void Release(voidpf opaque, voidpf memory)
    {
        auto* self = static_cast<DeflateMemory*>(opaque);
        for (Block& block : self->m_blocks) {
            if (block.memory == memory) {
                block.used = false;
                return;
            }
        }
    }

private:
    struct Block {
        void* memory;
        size_t bytes;
        bool used;
    };
    std::vector<Block> m_blocks;
};

} // namespace

ShareReplies::ShareReplies(SharedFoldersManager& manager) : m_manager(manager) {}

MemStream ShareReplies::CompressedMessage(quint32 code, const MemStream& body)
{
    // The same stream as compress2 at the default level (the zlib header,
    // the deflate data at level 6 and the checksum), written straight behind
    // the code into a buffer of 2n + 12 bytes, which always suffices.
    thread_local DeflateMemory memory;
    const uLong length = uLong(body.size());
    const uLong capacity = std::max<uLong>(2 * length + 12, compressBound(length));
    MemStream message;
    message.reserve(int(4 + capacity));
    message.writeNumber<quint32>(code);

    z_stream stream{};
    stream.zalloc = &DeflateMemory::Allocate;
    stream.zfree = &DeflateMemory::Release;
    stream.opaque = &memory;
    int written = 0;
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) == Z_OK) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
        stream.avail_in = uInt(length);
        stream.next_out = reinterpret_cast<Bytef*>(message.writePointer());
        stream.avail_out = uInt(capacity);
        if (deflate(&stream, Z_FINISH) == Z_STREAM_END)
            written = int(stream.total_out);
        deflateEnd(&stream);
    }
    message.commitWrite(written);
    return message;
}

const ShareReplies::Types& ShareReplies::StoreTypes()
{
    DataStore& store = DataStore::Instance();
    if (m_typesStore != &store) {
        m_types =
            Types{&store.GetType(kSharedFileFolder), &store.GetType(kSharedFileName), &store.GetType(kSharedFileSize),
                  &store.GetType(kSharedFolder),     &store.GetType(kBitrate),        &store.GetType(kBitrateMode),
                  &store.GetType(kLength),           &store.GetType(kSampleRate),     &store.GetType(kBitsPerSample)};
        m_typesStore = &store;
    }
    return m_types;
}

QByteArray ShareReplies::WireFolderPath(const Item& folder, RootPrefixes& roots)
{
    // As SharedFoldersManager::VirtualFolderPath, with the root's part
    // worked out once per reply.
    const Item root = folder.Get(*StoreTypes().sharedFolder);
    if (!root)
        return QByteArray();
    auto known = roots.find(root);
    if (known == roots.end())
        known = roots.insert(root,
                             RootPrefix{QString::fromStdString(FolderPart(root.toQString().toStdString())), QString()});
    const QString name = folder.toQString();
    if (!name.startsWith(known->prefix))
        return QByteArray();
    if (known->code.isNull())
        known->code = m_manager.FolderCodeFor(known->prefix);
    return QByteArray::fromStdString(wirePath(known->code + name.mid(known->prefix.size()), false));
}

int ShareReplies::FolderAccess(const Item& folder, const ItemSet& visibleRoots, const ItemSet& lockedRoots)
{
    const PartnerSet* roots = folder.record()->Find(StoreTypes().sharedFolder);
    if (!roots)
        return 0;
    bool open = false;
    bool locked = false;
    roots->ForEach([&](ItemRecord* root) {
        open = open || visibleRoots.Contains(Item(root));
        locked = locked || lockedRoots.Contains(Item(root));
    });
    return open ? 1 : locked ? 2 : 0;
}

FileInfo ShareReplies::InFolderRecord(const Item& file, bool withAttributes)
{
    // One pass over the file's relations: a reply reads these of thousands
    // of files, and each lookup by type would walk the same short list again.
    const Types& types = StoreTypes();
    FileInfo record;
    Item bitrate, bitrateMode, length, sampleRate, bitsPerSample;
    for (const IndexEntry& entry : file.record()->index) {
        const Item first(entry.partners.First());
        if (entry.type == types.name)
            record.m_name = first.toStdString();
        else if (entry.type == types.size)
            record.m_size = first.toLongLong();
        else if (entry.type == types.bitrate)
            bitrate = first;
        else if (entry.type == types.bitrateMode)
            bitrateMode = first;
        else if (entry.type == types.length)
            length = first;
        else if (entry.type == types.sampleRate)
            sampleRate = first;
        else if (entry.type == types.bitsPerSample)
            bitsPerSample = first;
    }
    if (!withAttributes)
        return record;
    std::vector<AttributeMap::Attribute>& pairs = record.m_attributes.m_attributes;
    if (bitrate)
        pairs.emplace_back(0, bitrate.toUInt());
    if (bitrateMode)
        pairs.emplace_back(2, bitrateMode.toByteArray() == "vbr" ? 1 : 0);
    if (length)
        pairs.emplace_back(1, length.toUInt());
    if (sampleRate)
        pairs.emplace_back(4, sampleRate.toUInt());
    if (bitsPerSample)
        pairs.emplace_back(5, bitsPerSample.toUInt());
    return record;
}

// --- shared-file list -----------------------------------------------------------------------

void ShareReplies::AddFolderFileInfos(const Item& folder, FileInfoMap& folders)
{
    const QString name = m_manager.VirtualFolderPath(folder);
    if (name.isEmpty())
        return;
    FileInfoSet& files = folders[wirePath(name, false)];
    for (const Item& file : folder.Related(kSharedFile))
        files.insert(InFolderRecord(file, true));
}

void ShareReplies::CollectSharedFileList(const QString& user, FileInfoMap& accessible, FileInfoMap& locked)
{
    const ItemSet accessibleFolders = ItemSet::Related(m_manager.VisibleSharedFolders(user), kSharedFileFolder);
    const ItemSet lockedFolders = ItemSet::Difference(
        ItemSet::Related(m_manager.LockedSharedFolders(user), kSharedFileFolder), accessibleFolders);
    for (const Item& folder : accessibleFolders)
        AddFolderFileInfos(folder, accessible);
    for (const Item& folder : lockedFolders)
        AddFolderFileInfos(folder, locked);
}

MemStream ShareReplies::SendSharedFileList(const QString& user)
{
    Log(QStringLiteral("Shared"), 1, QStringLiteral("Shared file list requested by user %1").arg(user));
    FileInfoMap accessible;
    FileInfoMap locked;
    CollectSharedFileList(user, accessible, locked);
    MemStream body;
    body.writeFileInfoMap(accessible);
    body.writeAttributeTranslationTable(AttributeTranslationTable());
    body.writeFileInfoMap(locked);
    return CompressedMessage(kSharedFileListCode, body);
}

// --- folder contents -------------------------------------------------------------------------

void ShareReplies::onFilesInFoldersRequested(QString i_user, quint32 i_req, QString i_folder)
{
    QString local = m_manager.LocalPathFromVirtual(i_folder);
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const Item folder = m_manager.m_sharedFileFolder->FindItem(local);
    if (!folder)
        return;
    if (ItemSet::RelatedToItem(m_manager.VisibleSharedFolders(i_user), folder).IsEmpty())
        return;

    FileInfoSet files;
    for (const Item& file : folder.Related(kSharedFile))
        files.insert(InFolderRecord(file, false));
    MemStream body;
    body.writeNumber<quint32>(i_req);
    body.writeQString(i_folder);
    body.writeNumber<quint32>(1);
    body.writeQString(i_folder);
    body.writeFileInfoSet(files);
    m_manager.Send(i_user, CompressedMessage(kSharedFilesInFolderCode, body));
}

// --- search answers ----------------------------------------------------------------------------

void ShareReplies::BuildResultFileInfos(const ItemSet& files, std::list<FileInfo>& results)
{
    // One record per name, the later file replacing the earlier; by name.
    const Types& types = StoreTypes();
    std::vector<FileInfo> records;
    records.reserve(size_t(files.Size()));
    QHash<Item, QByteArray> folderPaths;
    RootPrefixes roots;
    for (const Item& file : files) {
        const Item folder = file.Get(*types.folder);
        auto known = folderPaths.find(folder);
        if (known == folderPaths.end())
            known = folderPaths.insert(folder, WireFolderPath(folder, roots));
        if (known.value().isEmpty())
            continue; // never a local path instead
        QByteArray name = known.value() + '\\' + file.Get(*types.name).toByteArray().replace('/', '\\');
        const int nul = name.indexOf('\0');
        if (nul >= 0)
            name.truncate(nul);
        FileInfo record = InFolderRecord(file, true);
        record.m_name.assign(name.constData(), size_t(name.size()));
        records.push_back(std::move(record));
    }
    // Sorted through their places, which move cheaper than the records.
    std::vector<quint32> order(records.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    std::stable_sort(order.begin(), order.end(),
                     [&records](quint32 a, quint32 b) { return records[a].m_name < records[b].m_name; });
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && records[order[i + 1]].m_name == records[order[i]].m_name)
            continue; // a later file of the same name replaces this one
        results.push_back(std::move(records[order[i]]));
    }
}

void ShareReplies::onDirectFileSearch(QString i_user, quint32 i_req, QString i_query)
{
    HandleSearch(i_user, i_req, i_query);
}

void ShareReplies::onDNetSearchRequest(QString i_user, quint32 i_req, QString i_query)
{
    HandleSearch(i_user, i_req, i_query);
}

void ShareReplies::HandleSearch(const QString& user, quint32 token, const QString& query)
{
    // Our own search, relayed back to us.
    if (user == GlobalSetting("username"))
        return;
    const bool answered = AnswerSearch(user, token, query);
    emit m_manager.searchProcessed(query, answered);
}

bool ShareReplies::AnswerSearch(const QString& user, quint32 token, const QString& query)
{
    if (VolatileSetting("finish_uploads_and_quit") == QLatin1String("yes"))
        return false;
    SearchQuery parsed;
    if (!parsed.Parse(query) || parsed.RequiredWords().empty())
        return false;

    ItemSet tokens;
    for (const QString& word : parsed.RequiredWords()) {
        const Item token = m_manager.m_searchToken->FindItem(word);
        if (!token)
            return false;
        tokens.Insert(token);
    }
    bool tooBroad = false;
    const ItemSet candidates =
        DataStore::Instance().CommonRelatedAtMost(tokens, kSharedFile, kMaxSearchCandidates, &tooBroad);
    if (tooBroad)
        return false;

    // The required words are in the index; the other terms are tested
    // against each candidate's local path. What the user may not even see
    // as locked is passed over first.
    const ItemSet visibleRoots = m_manager.VisibleSharedFolders(user);
    const ItemSet lockedRoots = m_manager.LockedSharedFolders(user);
    struct FolderFacts {
        int access = -1; // 0 none, 1 open, 2 locked
        QString lowerPath;
    };
    const Types& types = StoreTypes();
    const bool testsPaths =
        !parsed.ExcludedWords().empty() || !parsed.PartialWords().empty() || !parsed.Phrases().empty();
    QHash<Item, FolderFacts> facts;
    std::vector<Item> open;
    std::vector<Item> locked;
    for (const Item& file : candidates) {
        const Item folder = file.Get(*types.folder);
        FolderFacts& folderFacts = facts[folder];
        if (folderFacts.access < 0) {
            folderFacts.access = FolderAccess(folder, visibleRoots, lockedRoots);
            if (testsPaths)
                folderFacts.lowerPath = (folder.toQString() + QLatin1Char('/')).toLower();
        }
        if (folderFacts.access == 0)
            continue;
        if (!testsPaths) {
            (folderFacts.access == 1 ? open : locked).push_back(file);
            continue;
        }
        // Names in the index are the UTF-8 of file-system names.
        const QString path = folderFacts.lowerPath + QString::fromUtf8(file.Get(*types.name).toByteArray()).toLower();
        bool keep = true;
        for (const QString& word : parsed.ExcludedWords())
            keep = keep && !path.contains(word);
        for (const QString& word : parsed.PartialWords())
            keep = keep && path.contains(word);
        for (const QString& phrase : parsed.Phrases())
            keep = keep && path.contains(phrase);
        if (keep)
            (folderFacts.access == 1 ? open : locked).push_back(file);
    }
    const ItemSet results = ItemSet::FromUnsorted(std::move(open));
    const ItemSet lockedResults = ItemSet::FromUnsorted(std::move(locked));
    std::list<FileInfo> records;
    std::list<FileInfo> lockedRecords;
    BuildResultFileInfos(results, records);
    BuildResultFileInfos(lockedResults, lockedRecords);
    if (records.empty() && lockedRecords.empty())
        return false;

    MemStream body;
    body.writeQString(GlobalSetting("username"));
    body.writeNumber<quint32>(token);
    body.writeList(records);
    body.writeBool(m_manager.m_hasFreeUploadSlot ? m_manager.m_hasFreeUploadSlot() : false);
    body.writeNumber<quint32>(GlobalSetting("upload_speed").toUInt());
    body.writeNumber<quint32>(quint32(m_manager.m_queuedUploadCount ? m_manager.m_queuedUploadCount() : 0));
    body.writeAttributeTranslationTable(AttributeTranslationTable());
    body.writeList(lockedRecords);

    Log(QStringLiteral("Search"), 1,
        QStringLiteral("Sending search results to user %1 for search string %2").arg(user, query));
    m_manager.Send(user, CompressedMessage(kFileSearchResultCode, body));
    return true;
}
