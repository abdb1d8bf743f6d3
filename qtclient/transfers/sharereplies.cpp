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

#include "qtclient/peer/peerframe.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/itemrecord.h"
#include "qtclient/store/log.h"

#include <zlib.h>

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr quint32 kSharedFileListCode = 5;
constexpr quint32 kFileSearchResultCode = 9;
constexpr quint32 kSharedFilesInFolderCode = 37;
// A search that more files match than this is too broad to answer at all.
constexpr int kMaxSearchCandidates = 2000;
// The largest message a peer reads (one frame).
constexpr qint64 kMaxMessageBytes = PeerFrame::kMaxFrameLength;
// Lists kept for the different sets of roots their askers may see.
constexpr size_t kMaxCachedLists = 8;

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

// One deflate stream per thread, set up once and reset for each message:
// setting up its working memory (some 270 KB) and clearing it costs far more
// than compressing a small answer itself. A reset stream makes the same bytes
// as a fresh one.
class Deflater {
public:
    Deflater() { m_ready = deflateInit(&m_stream, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The stream, ready for a new message, or null when zlib could not set
    // it up.
    z_stream* Fresh()
    {
        if (!m_ready)
            m_ready = deflateInit(&m_stream, Z_DEFAULT_COMPRESSION) == Z_OK;
        else if (deflateReset(&m_stream) != Z_OK)
            return nullptr;
        return m_ready ? &m_stream : nullptr;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

} // namespace

ShareReplies::ShareReplies(SharedFoldersManager& shares, const ShareIndex& index,
                           const SharedFoldersManager::Services& services,
                           std::function<void(const QString& query, bool answered)> searchProcessed)
    : m_shares(shares), m_index(index), m_services(services), m_searchProcessed(std::move(searchProcessed))
{}

void ShareReplies::Send(const QString& user, const MemStream& message)
{
    if (m_services.sendMessage)
        m_services.sendMessage(user, message);
}

MemStream ShareReplies::CompressedMessage(quint32 code, const MemStream& body)
{
    // The same stream as compress2 at the default level (the zlib header,
    // the deflate data at level 6 and the checksum), written straight behind
    // the code. A message that would not fit in the largest frame a peer
    // reads is of no use to anyone: the output stops there, and so does a
    // body whose sizes would not fit the stream's int.
    thread_local Deflater deflater;
    const qint64 length = body.size();
    const qint64 capacity =
        std::min<qint64>(std::max<qint64>(2 * length + 12, qint64(compressBound(uLong(length)))), kMaxMessageBytes - 4);
    MemStream message;
    message.reserve(int(4 + capacity));
    message.writeNumber<quint32>(code);

    bool complete = false;
    int written = 0;
    if (z_stream* stream = deflater.Fresh()) {
        stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
        stream->avail_in = uInt(length);
        stream->next_out = reinterpret_cast<Bytef*>(message.writePointer());
        stream->avail_out = uInt(capacity);
        complete = deflate(stream, Z_FINISH) == Z_STREAM_END;
        written = int(stream->total_out);
    }
    if (!complete) {
        // Never a cut stream in place of the whole.
        Log(QStringLiteral("Shared"), 1,
            QStringLiteral("A reply of %1 bytes could not be compressed into one message, not sent").arg(length));
        return MemStream();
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
        known = roots.insert(root, MakeRootPrefix(root));
    const QString name = folder.toQString();
    if (!name.startsWith(known->prefix))
        return QByteArray();
    if (known->code.isNull())
        known->code = m_shares.FolderCodeFor(known->prefix);
    return QByteArray::fromStdString(wirePath(known->code + name.mid(known->prefix.size()), false));
}

int ShareReplies::FolderAccess(const Item& folder, const FolderRoots& folderRoots, const ItemSet& visibleRoots,
                               const ItemSet& lockedRoots)
{
    return folderRoots.InAny(folder, visibleRoots) ? 1 : folderRoots.InAny(folder, lockedRoots) ? 2 : 0;
}

ShareReplies::FileFields ShareReplies::ReadFileFields(const Item& file)
{
    // One pass over the file's relations: a reply reads these of thousands
    // of files, and each lookup by type would walk the same short list again.
    const Types& types = StoreTypes();
    FileFields fields;
    for (const IndexEntry& entry : file.record()->index) {
        const Item first(entry.partners.First());
        if (entry.type == types.folder)
            fields.folder = first;
        else if (entry.type == types.name)
            fields.name = first;
        else if (entry.type == types.size)
            fields.size = first;
        else if (entry.type == types.bitrate)
            fields.bitrate = first;
        else if (entry.type == types.bitrateMode)
            fields.bitrateMode = first;
        else if (entry.type == types.length)
            fields.length = first;
        else if (entry.type == types.sampleRate)
            fields.sampleRate = first;
        else if (entry.type == types.bitsPerSample)
            fields.bitsPerSample = first;
    }
    return fields;
}

void ShareReplies::AttributePairs(const FileFields& fields, std::vector<AttributeMap::Attribute>& pairs)
{
    if (fields.bitrate)
        pairs.emplace_back(0, fields.bitrate.toUInt());
    if (fields.bitrateMode)
        pairs.emplace_back(2, fields.bitrateMode.toByteArray() == "vbr" ? 1 : 0);
    if (fields.length)
        pairs.emplace_back(1, fields.length.toUInt());
    if (fields.sampleRate)
        pairs.emplace_back(4, fields.sampleRate.toUInt());
    if (fields.bitsPerSample)
        pairs.emplace_back(5, fields.bitsPerSample.toUInt());
}

FileInfo ShareReplies::InFolderRecord(const Item& file, bool withAttributes)
{
    const FileFields fields = ReadFileFields(file);
    FileInfo record;
    record.m_name = fields.name.toStdString();
    record.m_size = fields.size.toLongLong();
    if (withAttributes)
        AttributePairs(fields, record.m_attributes.m_attributes);
    return record;
}

// --- shared-file list -----------------------------------------------------------------------

void ShareReplies::AddFolderFileInfos(const Item& folder, FileInfoMap& folders)
{
    const QString name = m_shares.VirtualFolderPath(folder);
    if (name.isEmpty())
        return;
    FileInfoSet& files = folders[wirePath(name, false)];
    for (const Item& file : folder.Related(kSharedFile))
        files.insert(InFolderRecord(file, true));
}

void ShareReplies::CollectSharedFileList(const QString& user, FileInfoMap& accessible, FileInfoMap& locked)
{
    CollectSharedFileList(m_shares.VisibleSharedFolders(user), m_shares.LockedSharedFolders(user), accessible, locked);
}

void ShareReplies::CollectSharedFileList(const ItemSet& visibleRoots, const ItemSet& lockedRoots,
                                         FileInfoMap& accessible, FileInfoMap& locked)
{
    // A folder that lies in an open root and in a locked one is open.
    const ItemSet accessibleFolders = m_shares.FoldersUnder(visibleRoots);
    const ItemSet lockedFolders = ItemSet::Difference(m_shares.FoldersUnder(lockedRoots), accessibleFolders);
    for (const Item& folder : accessibleFolders)
        AddFolderFileInfos(folder, accessible);
    for (const Item& folder : lockedFolders)
        AddFolderFileInfos(folder, locked);
}

MemStream ShareReplies::SendSharedFileList(const QString& user)
{
    Log(QStringLiteral("Shared"), 1, QStringLiteral("Shared file list requested by user %1").arg(user));
    // Building and compressing the list costs as much as the share is large;
    // it is done once for each set of roots an asker may see, and again only
    // when the share has changed. Copies of a message share its bytes.
    const ItemSet visibleRoots = m_shares.VisibleSharedFolders(user);
    const ItemSet lockedRoots = m_shares.LockedSharedFolders(user);
    if (m_listsGeneration != m_index.generation) {
        m_lists.clear();
        m_listsGeneration = m_index.generation;
    }
    for (const CachedList& cached : m_lists) {
        if (cached.visibleRoots == visibleRoots && cached.lockedRoots == lockedRoots)
            return cached.message;
    }

    FileInfoMap accessible;
    FileInfoMap locked;
    CollectSharedFileList(visibleRoots, lockedRoots, accessible, locked);
    MemStream body;
    const bool whole = body.writeFileInfoMap(accessible) &&
                       body.writeAttributeTranslationTable(AttributeTranslationTable()) &&
                       body.writeFileInfoMap(locked);
    if (!whole) {
        Log(QStringLiteral("Shared"), 1,
            QStringLiteral("Shared file list for user %1 is too large to build, not sent").arg(user));
        return MemStream();
    }
    MemStream message = CompressedMessage(kSharedFileListCode, body);
    if (message.size() == 0)
        return message;
    if (m_lists.size() >= kMaxCachedLists)
        m_lists.erase(m_lists.begin());
    m_lists.push_back(CachedList{visibleRoots, lockedRoots, message});
    return message;
}

// --- folder contents -------------------------------------------------------------------------

void ShareReplies::onFilesInFoldersRequested(QString i_user, quint32 i_req, QString i_folder)
{
    QString local = SharedFoldersManager::LocalPathFromVirtual(i_folder);
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const Item folder = m_index.sharedFileFolder->FindItem(local);
    if (!folder)
        return;
    if (!m_shares.FolderUnderAny(folder, m_shares.VisibleSharedFolders(i_user)))
        return;

    FileInfoSet files;
    for (const Item& file : folder.Related(kSharedFile))
        files.insert(InFolderRecord(file, false));
    MemStream body;
    const bool whole = body.writeNumber<quint32>(i_req) && body.writeQString(i_folder) &&
                       body.writeNumber<quint32>(1) && body.writeQString(i_folder) && body.writeFileInfoSet(files);
    const MemStream message = whole ? CompressedMessage(kSharedFilesInFolderCode, body) : MemStream();
    if (message.size() != 0)
        Send(i_user, message);
}

// --- search answers ----------------------------------------------------------------------------

namespace {

// Bytes that decode as themselves, one character each: no NUL and nothing
// above 0x7f.
bool IsPlainAscii(const char* bytes, int length)
{
    for (int i = 0; i < length; ++i)
        if (quint8(bytes[i]) - 1u >= 0x7fu)
            return false;
    return true;
}

void AppendWire(std::string& out, const char* bytes, int length)
{
    const size_t from = out.size();
    out.append(bytes, size_t(length));
    std::replace(out.begin() + std::ptrdiff_t(from), out.end(), '/', '\\');
}

} // namespace

bool ShareReplies::AppendWireFolderPath(const Item& folder, RootPrefixes& roots, std::string& out)
{
    // Most folder names are plain ASCII under a plain ASCII root: their
    // virtual path is then a matter of bytes, the same bytes
    // WireFolderPath makes through text.
    const Item root = folder.Get(*StoreTypes().sharedFolder);
    if (!root)
        return false;
    auto known = roots.find(root);
    if (known == roots.end())
        known = roots.insert(root, MakeRootPrefix(root));
    const QByteArray& name = folder.record()->name;
    if (known->asciiPrefix && IsPlainAscii(name.constData(), name.size())) {
        if (!name.startsWith(known->prefixBytes))
            return false;
        if (known->code.isNull())
            known->code = m_shares.FolderCodeFor(known->prefix);
        if (!known->wireCodeMade) {
            known->wireCode = wirePath(known->code, false);
            known->wireCodeMade = true;
        }
        const size_t from = out.size();
        out += known->wireCode;
        AppendWire(out, name.constData() + known->prefixBytes.size(), name.size() - known->prefixBytes.size());
        if (out.size() == from)
            return false;
        return true;
    }
    const QByteArray path = WireFolderPath(folder, roots);
    out.append(path.constData(), size_t(path.size()));
    return !path.isEmpty();
}

ShareReplies::RootPrefix ShareReplies::MakeRootPrefix(const Item& root)
{
    RootPrefix made;
    made.prefix = QString::fromStdString(FolderPart(root.toQString().toStdString()));
    made.prefixBytes = made.prefix.toUtf8();
    made.asciiPrefix = IsPlainAscii(made.prefixBytes.constData(), made.prefixBytes.size()) &&
                       made.prefixBytes.size() == made.prefix.size();
    return made;
}

void ShareReplies::CollectResultRows(const ItemSet& files, ResultRows& rows)
{
    // Every record's name is made once, straight into one buffer; a
    // folder's virtual path once per folder.
    rows.names.clear();
    rows.rows.clear();
    rows.rows.reserve(size_t(files.Size()));
    struct FolderPath {
        quint32 offset = 0;
        qint32 length = -1; // -1: not worked out yet; -2: none
    };
    std::unordered_map<const ItemRecord*, FolderPath> folderPaths;
    folderPaths.reserve(size_t(files.Size()));
    std::string folderBytes;
    RootPrefixes roots;
    std::vector<ResultRows::Row> made;
    made.reserve(size_t(files.Size()));
    for (const Item& file : files) {
        const FileFields fields = ReadFileFields(file);
        FolderPath& folder = folderPaths[fields.folder.record()];
        if (folder.length == -1) {
            const size_t from = folderBytes.size();
            if (fields.folder && AppendWireFolderPath(fields.folder, roots, folderBytes)) {
                folder.offset = quint32(from);
                folder.length = qint32(folderBytes.size() - from);
            } else {
                folderBytes.resize(from);
                folder.length = -2;
            }
        }
        if (folder.length < 0)
            continue; // never a local path instead
        const size_t from = rows.names.size();
        rows.names.append(folderBytes, folder.offset, size_t(folder.length));
        rows.names += '\\';
        if (fields.name) {
            const QByteArray& name = fields.name.record()->name;
            AppendWire(rows.names, name.constData(), name.size());
        }
        const size_t nul = rows.names.find('\0', from);
        if (nul != std::string::npos)
            rows.names.resize(nul);
        made.push_back(
            ResultRows::Row{quint32(from), quint32(rows.names.size() - from), fields.size.toLongLong(), file.record()});
    }
    // One record per name, the later file replacing the earlier; by name.
    // The names mostly begin alike (a folder code, a root), so they are
    // sorted by the eight bytes after what all of them share, and by the
    // whole names only where those are equal (names hold no NUL, so the
    // zeros that pad a short one sort it first, as its bytes would).
    const char* names = rows.names.data();
    const auto nameOf = [&](const ResultRows::Row& row) { return std::string_view(names + row.offset, row.length); };
    size_t shared = made.empty() ? 0 : made.front().length;
    for (const ResultRows::Row& row : made) {
        const std::string_view first = nameOf(made.front());
        const std::string_view name = nameOf(row);
        const size_t most = std::min(shared, name.size());
        size_t same = 0;
        while (same < most && first[same] == name[same])
            ++same;
        shared = same;
    }
    struct Keyed {
        quint64 key;
        quint32 index;
    };
    std::vector<Keyed> order(made.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string_view name = nameOf(made[i]);
        quint64 key = 0;
        for (size_t k = 0; k < 8; ++k)
            key = (key << 8) | (shared + k < name.size() ? quint8(name[shared + k]) : 0u);
        order[i] = Keyed{key, quint32(i)};
    }
    std::stable_sort(order.begin(), order.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return nameOf(made[a.index]) < nameOf(made[b.index]);
    });
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && order[i + 1].key == order[i].key &&
            nameOf(made[order[i + 1].index]) == nameOf(made[order[i].index]))
            continue; // a later file of the same name replaces this one
        rows.rows.push_back(made[order[i].index]);
    }
}

void ShareReplies::BuildResultFileInfos(const ItemSet& files, std::list<FileInfo>& results)
{
    ResultRows rows;
    CollectResultRows(files, rows);
    for (const ResultRows::Row& row : rows.rows) {
        FileInfo record;
        record.m_name.assign(rows.names, row.offset, row.length);
        record.m_size = row.size;
        AttributePairs(ReadFileFields(Item(const_cast<ItemRecord*>(row.file))), record.m_attributes.m_attributes);
        results.push_back(std::move(record));
    }
}

void ShareReplies::WriteResultRows(const ResultRows& rows, std::string& out)
{
    // As FileInfo::write of each record after its count, written into one
    // buffer instead of through the stream a field at a time.
    const auto number = [&out](auto value) {
        const auto little = qToLittleEndian(value);
        out.append(reinterpret_cast<const char*>(&little), sizeof little);
    };
    number(quint32(rows.rows.size()));
    std::vector<AttributeMap::Attribute> pairs;
    for (const ResultRows::Row& row : rows.rows) {
        out += char(1);
        number(quint32(row.length));
        out.append(rows.names, row.offset, row.length);
        number(qint64(row.size));
        number(quint32(0)); // no extension
        pairs.clear();
        AttributePairs(ReadFileFields(Item(const_cast<ItemRecord*>(row.file))), pairs);
        number(quint32(pairs.size()));
        for (const AttributeMap::Attribute& pair : pairs) {
            number(quint32(pair.first));
            number(quint32(pair.second));
        }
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
    m_searchProcessed(query, answered);
}

void ShareReplies::PrefetchCandidates(const ItemSet& files)
{
    // The candidates lie anywhere in a store of millions of records, and
    // each is read through a chain of them (file, its relations, its folder,
    // name and size, their bytes). Asking for every link of one level before
    // reading the next lets the memory fetch them side by side instead of
    // one after another.
    const Types& types = StoreTypes();
    for (const Item& file : files)
        __builtin_prefetch(file.record());
    for (const Item& file : files)
        __builtin_prefetch(file.record()->index.data());
    std::vector<const ItemRecord*> linked;
    linked.reserve(size_t(files.Size()) * 3);
    for (const Item& file : files) {
        for (const IndexEntry& entry : file.record()->index) {
            if (entry.type == types.folder || entry.type == types.name || entry.type == types.size) {
                const ItemRecord* partner = entry.partners.First();
                if (partner) {
                    __builtin_prefetch(partner);
                    linked.push_back(partner);
                }
            }
        }
    }
    for (const ItemRecord* record : linked) {
        __builtin_prefetch(const_cast<QByteArray&>(record->name).data_ptr()); // reads no byte
        __builtin_prefetch(record->index.data());
    }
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
        const Item token = m_index.searchToken->FindItem(word);
        if (!token)
            return false;
        tokens.Insert(token);
    }
    bool tooBroad = false;
    const ItemSet candidates =
        DataStore::Instance().CommonRelatedAtMost(tokens, kSharedFile, kMaxSearchCandidates, &tooBroad);
    if (tooBroad)
        return false;
    PrefetchCandidates(candidates);

    // The required words are in the index; the other terms are tested
    // against each candidate's local path. What the user may not even see
    // as locked is passed over first.
    const ItemSet visibleRoots = m_shares.VisibleSharedFolders(user);
    const ItemSet lockedRoots = m_shares.LockedSharedFolders(user);
    const FolderRoots folderRoots(*m_index.sharedFolder);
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
            folderFacts.access = FolderAccess(folder, folderRoots, visibleRoots, lockedRoots);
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
    ResultRows records;
    ResultRows lockedRecords;
    CollectResultRows(ItemSet::FromUnsorted(std::move(open)), records);
    CollectResultRows(ItemSet::FromUnsorted(std::move(locked)), lockedRecords);
    if (records.rows.empty() && lockedRecords.rows.empty())
        return false;

    MemStream head;
    head.writeQString(GlobalSetting("username"));
    head.writeNumber<quint32>(token);
    MemStream middle;
    middle.writeBool(m_services.hasFreeUploadSlot && m_services.hasFreeUploadSlot());
    middle.writeNumber<quint32>(GlobalSetting("upload_speed").toUInt());
    middle.writeNumber<quint32>(quint32(m_services.queuedUploadCount ? m_services.queuedUploadCount() : 0));
    middle.writeAttributeTranslationTable(AttributeTranslationTable());
    std::string bytes;
    bytes.reserve(size_t(head.size() + middle.size()) + records.names.size() + lockedRecords.names.size() +
                  64 * (records.rows.size() + lockedRecords.rows.size()) + 8);
    bytes.append(head.data(), size_t(head.size()));
    WriteResultRows(records, bytes);
    bytes.append(middle.data(), size_t(middle.size()));
    WriteResultRows(lockedRecords, bytes);
    MemStream body;
    body.reserve(int(bytes.size()));
    std::memcpy(body.writePointer(), bytes.data(), bytes.size());
    body.commitWrite(int(bytes.size()));

    const MemStream message = CompressedMessage(kFileSearchResultCode, body);
    if (message.size() == 0)
        return false;
    Log(QStringLiteral("Search"), 1,
        QStringLiteral("Sending search results to user %1 for search string %2").arg(user, query));
    Send(user, message);
    return true;
}
