#include "qtclient/store/datasaver.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/itemrecord.h"
#include "qtclient/store/quitting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

const char* const DataSaver::kFileName = "marlpine-client.dat";

namespace {

DataSaver* s_dataSaver = nullptr;

constexpr qint32 kMaxStringLength = 0x100000;
constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A copy being written carries a name the copy pattern does not match, so an
// interrupted save never looks like a copy.
QString TemporaryName(const QString& copyName)
{
    return QLatin1Char('.') + copyName + QStringLiteral(".part");
}

// --- field writers and readers ------------------------------------------

// The fields of a save gathered in one buffer that goes to the file each
// time it fills: millions of four-byte fields, each handed to the file on its
// own, cost more than the rest of the save.
class FileWriter {
public:
    explicit FileWriter(QFile& file) : m_file(file), m_buffer(new char[kCapacity]), m_at(m_buffer.get()) {}

    void Bytes(const char* data, qint64 size)
    {
        if (size > Room()) {
            Flush();
            if (size > kCapacity) {
                Put(data, size);
                return;
            }
        }
        std::memcpy(m_at, data, size_t(size));
        m_at += size;
    }
    void Int(qint32 value)
    {
        if (Room() < 4)
            Flush();
        qToLittleEndian(value, m_at);
        m_at += 4;
    }
    void String(const QByteArray& bytes)
    {
        Int(qint32(bytes.size()));
        Bytes(bytes.constData(), bytes.size());
    }
    // An item's id and name, put in place with one test for room.
    void Item(quint32 id, const QByteArray& name)
    {
        const qint64 size = name.size();
        if (8 + size > kCapacity) {
            Int(qint32(id));
            String(name);
            return;
        }
        if (8 + size > Room())
            Flush();
        qToLittleEndian(qint32(id), m_at);
        qToLittleEndian(qint32(size), m_at + 4);
        std::memcpy(m_at + 8, name.constData(), size_t(size));
        m_at += 8 + size;
    }
    void Pair(quint32 a, quint32 b)
    {
        if (Room() < 8)
            Flush();
        qToLittleEndian(qint32(a), m_at);
        qToLittleEndian(qint32(b), m_at + 4);
        m_at += 8;
    }
    void Flush()
    {
        Put(m_buffer.get(), m_at - m_buffer.get());
        m_at = m_buffer.get();
    }

private:
    static constexpr qint64 kCapacity = 1 << 20;
    qint64 Room() const { return kCapacity - (m_at - m_buffer.get()); }
    void Put(const char* data, qint64 size)
    {
        if (size > 0 && m_file.write(data, size) != size)
            throw DataSaveFailure();
    }

    QFile& m_file;
    std::unique_ptr<char[]> m_buffer;
    char* m_at;
};

// The items of a type in identity order, walked without a copy of the list.
ItemRecord* FirstRecord(Type& type)
{
    return type.ItemCount() > 0 ? type.FirstItem().record() : nullptr;
}

// One type of a file being written, in file order.
struct WrittenType {
    Type* type;
    // The types one of which an item must be related to for it to be
    // written; null: every item is.
    const std::set<Type*>* keyOf;
    // Every item is written; no selection pass is needed.
    bool whole;
    // The id after the last one given to an item of the type.
    quint32 endId = 0;
    // Every kStretch-th record of the type's list, from the first, taken by
    // the first walk over it.
    std::vector<ItemRecord*> stretches;
};

// Starts loading the cache line of address. The empty statement after it
// keeps the compiler from dropping a loop that does nothing but this.
inline void Preload(const void* address)
{
    __builtin_prefetch(address);
    asm volatile("" : : "r"(address));
}

// Walks the records of a type's list in order, calling far(r) on each
// 2 * kDistance places and near(r) kDistance places before visit(r): the
// records lie anywhere in a large store, and what far starts loading arrives
// in time for near to read it and start loading what it points to, while the
// records before are visited, instead of each wait for memory coming after
// the one before.
template <typename Far, typename Near, typename Visit>
void WalkAhead(ItemRecord* first, Far far, Near near, Visit visit)
{
    constexpr int kDistance = 8;
    ItemRecord* farLead = first;
    ItemRecord* nearLead = first;
    for (int i = 0; i < 2 * kDistance; ++i) {
        if (farLead) {
            far(farLead);
            farLead = farLead->next;
        }
        if (i >= kDistance && nearLead) {
            near(nearLead);
            nearLead = nearLead->next;
        }
    }
    for (ItemRecord* r = first; r; r = r->next) {
        if (farLead) {
            far(farLead);
            // Records made one after another lie one after another in
            // memory, and a list is mostly in the order they were made: the
            // bytes after a record a few places ahead hold the next ones,
            // which the walk would otherwise wait for one at a time.
            for (int line = 0; line < 6; ++line)
                Preload(reinterpret_cast<const char*>(farLead) + 2048 + 64 * line);
            farLead = farLead->next;
        }
        if (nearLead) {
            near(nearLead);
            nearLead = nearLead->next;
        }
        visit(r);
    }
}

constexpr size_t kStretch = 256;

// Calls far, near and visit as WalkAhead does, on the records of a list
// whose every kStretch-th record is known: the stretches between them are
// followed several at a time, so that the waits for their records overlap,
// into a list of kStretchesAtOnce * kStretch records (32 KB) that is then
// visited in order.
template <typename Far, typename Near, typename Visit>
void WalkStretches(const std::vector<ItemRecord*>& starts, Far far, Near near, Visit visit)
{
    constexpr size_t kStretchesAtOnce = 16;
    constexpr size_t kDistance = 16;
    std::vector<ItemRecord*> records(kStretchesAtOnce * kStretch);
    for (size_t first = 0; first < starts.size(); first += kStretchesAtOnce) {
        const size_t count = std::min(kStretchesAtOnce, starts.size() - first);
        ItemRecord* at[kStretchesAtOnce];
        std::copy(starts.begin() + ptrdiff_t(first), starts.begin() + ptrdiff_t(first + count), at);
        // Only the last stretch of the list may end early.
        size_t filled = count * kStretch;
        for (size_t step = 0; step < kStretch; ++step) {
            for (size_t k = 0; k < count; ++k) {
                ItemRecord* r = at[k];
                records[k * kStretch + step] = r;
                if (r)
                    at[k] = r->next;
                else if (k * kStretch + step < filled)
                    filled = k * kStretch + step;
            }
        }
        const ptrdiff_t end = ptrdiff_t(filled);
        const ptrdiff_t distance = ptrdiff_t(kDistance);
        for (ptrdiff_t i = -2 * distance; i < end; ++i) {
            if (i + 2 * distance < end)
                far(records[size_t(i + 2 * distance)]);
            if (i + distance >= 0 && i + distance < end)
                near(records[size_t(i + distance)]);
            if (i >= 0)
                visit(records[size_t(i)]);
        }
    }
}

// The ids of a file being written live in the items' clean-up marks, which
// nothing reads between two clean-ups: a table beside the store would cost as
// much memory as a tenth of the store. Items not written hold 0, and every
// mark is 0 again once the file is done or given up.
class IdMarks {
public:
    explicit IdMarks(const std::vector<WrittenType>& types) : m_types(types) {}
    ~IdMarks()
    {
        if (m_cleared)
            return;
        for (const WrittenType& written : m_types)
            for (ItemRecord* r = FirstRecord(*written.type); r; r = r->next)
                r->gcMark = 0;
    }
    // The writer has put every mark back to 0 itself.
    void Cleared() { m_cleared = true; }

private:
    const std::vector<WrittenType>& m_types;
    bool m_cleared = false;
};

bool SyncToDisk(QFile& file)
{
    return ::fsync(file.handle()) == 0;
}

void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void MakeOwnerOnlyFolder(const QString& folder)
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder, kOwnerOnlyFolder);
}

// The copies in a folder, newest first by modification time.
QFileInfoList ListCopies(const QString& folder, QDir::Filters filters)
{
    QDir dir(folder);
    return dir.entryInfoList({QString::fromLatin1(DataSaver::kFileName) + QLatin1Char('*')},
                             filters | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Time);
}

// One item record of a file being read.
struct ReadRecord {
    qint32 id = 0;
    bool numbered = false;
    Type* type = nullptr;
    QByteArray name;
};

// The file read through one buffer: a client data file is millions of
// four-byte fields.
class FileReader {
public:
    // The buffer is no larger than the file: most files read are small.
    explicit FileReader(QFile& file)
        : m_file(file), m_buffer(int(std::min<qint64>(1 << 20, std::max<qint64>(file.size(), 1))), Qt::Uninitialized)
    {}

    void Exactly(char* data, qint64 size)
    {
        while (size > 0) {
            if (m_at == m_end) {
                const qint64 n = m_file.read(m_buffer.data(), m_buffer.size());
                if (n <= 0)
                    throw DataLoadFailure();
                m_at = 0;
                m_end = int(n);
            }
            const int n = int(std::min<qint64>(size, m_end - m_at));
            std::memcpy(data, m_buffer.constData() + m_at, size_t(n));
            m_at += n;
            data += n;
            size -= n;
        }
    }
    qint32 Int()
    {
        char bytes[4];
        if (m_end - m_at >= 4) {
            std::memcpy(bytes, m_buffer.constData() + m_at, 4);
            m_at += 4;
        } else {
            Exactly(bytes, 4);
        }
        return qFromLittleEndian<qint32>(bytes);
    }
    QByteArray String()
    {
        const qint32 length = Int();
        if (length < 0 || length > kMaxStringLength)
            throw DataLoadFailure();
        if (m_end - m_at >= length) {
            // Most strings lie whole in the buffer: taken from there at once.
            const char* at = m_buffer.constData() + m_at;
            m_at += length;
            const void* nul = std::memchr(at, 0, size_t(length));
            return QByteArray(at, nul ? int(static_cast<const char*>(nul) - at) : length);
        }
        QByteArray bytes(length, Qt::Uninitialized);
        Exactly(bytes.data(), length);
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        return bytes;
    }
    // Every byte of the file was read.
    bool AtEnd() const { return m_at == m_end && m_file.atEnd(); }

private:
    QFile& m_file;
    QByteArray m_buffer;
    int m_at = 0;
    int m_end = 0;
};

// Where the record of each id lies among the records of a file being read
// (in id order, one per id): a table over the span of the ids, which in a
// file this client wrote are 1 to the item count; a search for files whose
// ids are spread too far for a table.
class IdPlaces {
public:
    explicit IdPlaces(const std::vector<ReadRecord>& records) : m_records(records)
    {
        if (records.empty())
            return;
        m_first = records.front().id;
        const qint64 span = qint64(records.back().id) - m_first + 1;
        if (span > 4 * qint64(records.size()) + 1024)
            return;
        m_table.assign(size_t(span), -1);
        for (size_t i = 0; i < records.size(); ++i)
            m_table[size_t(records[i].id - m_first)] = qint32(i);
    }
    // -1 when no record has the id.
    qint32 Find(qint32 id) const
    {
        if (!m_table.empty()) {
            const qint64 at = qint64(id) - m_first;
            return at >= 0 && at < qint64(m_table.size()) ? m_table[size_t(at)] : -1;
        }
        const auto it = std::lower_bound(m_records.begin(), m_records.end(), id,
                                         [](const ReadRecord& r, qint32 key) { return r.id < key; });
        return it != m_records.end() && it->id == id ? qint32(it - m_records.begin()) : -1;
    }

private:
    const std::vector<ReadRecord>& m_records;
    qint64 m_first = 0;
    std::vector<qint32> m_table;
};

} // namespace

DataSaver::DataSaver(int dataVersion, QObject* parent)
    : QObject(parent), m_dataVersion(dataVersion), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    s_dataSaver = this;
}

DataSaver::~DataSaver()
{
    if (s_dataSaver == this)
        s_dataSaver = nullptr;
}

DataSaver* DataSaver::Instance()
{
    return s_dataSaver;
}

void DataSaver::AddPersistentType(const ItemKey& typeName)
{
    m_persistentTypes.insert(&DataStore::Instance().GetType(typeName));
}

void DataSaver::AddPersistentRelation(const ItemKey& typeName, const ItemKey& relatedTypeName)
{
    DataStore& store = DataStore::Instance();
    Type& type = store.GetType(typeName);
    Type& related = store.GetType(relatedTypeName);
    m_persistentRelations[&type].insert(&related);
}

bool DataSaver::IsPersistentType(const Type& type) const
{
    Type* key = const_cast<Type*>(&type);
    return m_persistentTypes.count(key) || m_persistentRelations.count(key);
}

void DataSaver::SetClock(std::function<qint64()> msecsSinceEpoch)
{
    m_clock = std::move(msecsSinceEpoch);
}

QString DataSaver::CopyFolder(const QString& base, int version)
{
    return version > 0 ? base + QLatin1Char('/') + QString::number(version) : base;
}

// --- writing ------------------------------------------------------------

void DataSaver::WriteStore(QFile& file, Selection selection)
{
    DataStore& store = DataStore::Instance();
    const QMap<QByteArray, Type*> types = store.GetTypes();

    // The account password stays out of a diagnostics dump.
    Item password;
    if (selection == Selection::Everything) {
        if (Type* global = store.FindType("global"))
            password = global->FindItem("password");
    }
    auto excluded = [&password](const Item& item) {
        if (!password)
            return false;
        if (item == password)
            return true;
        // The password's value item, unless some other item shares it.
        if (!item.IsRelatedTo(password))
            return false;
        RelatedMap partners;
        item.GetAllRelated(partners);
        for (const auto& entry : partners) {
            for (const Item& partner : entry.second) {
                if (partner != password)
                    return false;
            }
        }
        return true;
    };
    // Only the password and its partners can be left out: found once, so
    // that the passes below test a record against a list of one or two.
    std::vector<const ItemRecord*> left;
    if (password) {
        left.push_back(password.record());
        for (const IndexEntry& index : password.record()->index) {
            index.partners.ForEach([&](ItemRecord* partner) {
                if (partner != password.record() && excluded(Item(partner)))
                    left.push_back(partner);
            });
        }
    }

    std::vector<WrittenType> written;
    for (Type* type : types) {
        if (selection == Selection::Everything || m_persistentTypes.count(type)) {
            written.push_back(WrittenType{type, nullptr, !password, 0, {}});
            continue;
        }
        const auto relation = m_persistentRelations.find(type);
        if (relation != m_persistentRelations.end())
            written.push_back(WrittenType{type, &relation->second, false, 0, {}});
    }
    // Partners of types not written are passed over by type, one test per
    // index entry: their marks are another clean-up's.
    std::vector<std::pair<const Type*, WrittenType*>> writtenTypes;
    for (WrittenType& entry : written)
        writtenTypes.emplace_back(entry.type, &entry);
    std::sort(writtenTypes.begin(), writtenTypes.end());
    // Null when the type is not written.
    const auto writtenAs = [&writtenTypes](const Type* type) -> WrittenType* {
        const auto it =
            std::lower_bound(writtenTypes.begin(), writtenTypes.end(), type,
                             [](const std::pair<const Type*, WrittenType*>& a, const Type* b) { return a.first < b; });
        return it != writtenTypes.end() && it->first == type ? it->second : nullptr;
    };
    // Whether a record of a type written in part is written.
    const auto chosen = [&left](const WrittenType& entry, ItemRecord* r) {
        if (entry.keyOf) {
            for (Type* related : *entry.keyOf) {
                if (r->Find(related))
                    return true;
            }
            return false;
        }
        return std::find(left.begin(), left.end(), r) == left.end();
    };

    IdMarks marks(written);
    FileWriter out(file);
    out.Int(qint32(written.size()));
    quint32 nextId = 1;
    // Every relation is in the index of both of its items, so counting the
    // written partners of every written item counts each pair twice. Those
    // of a type written whole are counted without being looked at. The
    // count is taken while the items are written, as the pairs come after
    // it in the file and their walk needs the ids of all items.
    qint64 pairEnds = 0;
    for (WrittenType& entry : written) {
        qint32 count = entry.type->ItemCount();
        if (!entry.whole) {
            // A first pass marks the items written (1) and counts them.
            count = 0;
            for (ItemRecord* r = FirstRecord(*entry.type); r; r = r->next) {
                const bool wanted = chosen(entry, r);
                r->gcMark = wanted ? 1 : 0;
                count += wanted ? 1 : 0;
            }
        }
        out.String(entry.type->Name());
        out.Int(count);
        size_t listed = 0;
        WalkAhead(
            FirstRecord(*entry.type),
            [](const ItemRecord* r) {
                Preload(const_cast<QByteArray&>(r->name).data_ptr()); // reads no byte
                Preload(r->index.data());
            },
            [&](ItemRecord* r) {
                if (!entry.whole && !r->gcMark)
                    return;
                for (const IndexEntry& index : r->index) {
                    const WrittenType* partnerType = writtenAs(index.type);
                    if (!partnerType)
                        continue;
                    if (partnerType->whole) {
                        pairEnds += index.partners.Size();
                        // An item related to itself forms no pair.
                        if (index.type == r->type && index.partners.Contains(r))
                            --pairEnds;
                    } else {
                        index.partners.ForEach([&](ItemRecord* partner) {
                            if (partner != r && chosen(*partnerType, partner))
                                ++pairEnds;
                        });
                    }
                }
            },
            [&](ItemRecord* r) {
                if (listed++ % kStretch == 0)
                    entry.stretches.push_back(r);
                if (!entry.whole && !r->gcMark)
                    return;
                r->gcMark = nextId;
                out.Item(nextId++, r->name);
            });
        entry.endId = nextId;
    }
    const qint64 pairCount = pairEnds / 2;
    out.Int(qint32(pairCount));

    // Each pair is taken from its smaller id only, so the partners of a type
    // written before the item's own are passed over without being looked
    // at. The partners of one index entry come in identity order, which is
    // id order within their type, so only the few pairs of one item need
    // putting in order.
    qint64 pairsWritten = 0;
    std::vector<quint32> partners;
    for (const WrittenType& entry : written) {
        WalkStretches(
            entry.stretches, [](const ItemRecord* r) { Preload(r->index.data()); },
            [&](const ItemRecord* r) {
                // The first partner of each set that may hold pairs of the
                // item's (for most sets the only one).
                const quint32 id = r->gcMark;
                if (!id)
                    return;
                for (const IndexEntry& index : r->index) {
                    const WrittenType* partnerType = writtenAs(index.type);
                    if (partnerType && partnerType->endId > id) {
                        index.partners.Any([](const ItemRecord* partner) {
                            Preload(&partner->gcMark);
                            return true;
                        });
                    }
                }
            },
            [&](ItemRecord* r) {
                const quint32 id = r->gcMark;
                if (!id)
                    return;
                partners.clear();
                for (const IndexEntry& index : r->index) {
                    const WrittenType* partnerType = writtenAs(index.type);
                    if (!partnerType || partnerType->endId <= id)
                        continue;
                    index.partners.ForEach([&](const ItemRecord* partner) {
                        if (partner->gcMark > id)
                            partners.push_back(partner->gcMark);
                    });
                }
                if (!std::is_sorted(partners.begin(), partners.end()))
                    std::sort(partners.begin(), partners.end());
                for (quint32 other : partners)
                    out.Pair(id, other);
                pairsWritten += qint64(partners.size());
                // Later items look only for partners of larger ids.
                r->gcMark = 0;
            });
    }
    // A relation held by one side only would make the count wrong: a file
    // that does not add up is not written as a good one.
    if (pairsWritten != pairCount)
        throw DataSaveFailure();
    marks.Cleared();
    out.Flush();
    if (!file.flush())
        throw DataSaveFailure();
}

bool DataSaver::WriteFile(const QString& path, Selection selection)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The file holds the account settings: readable by the owner only.
    file.setPermissions(kOwnerOnlyFile);
    try {
        WriteStore(file, selection);
    } catch (const DataSaveFailure&) {
        return false;
    }
    file.close();
    return file.error() == QFileDevice::NoError;
}

bool DataSaver::Write(const QString& path)
{
    return WriteFile(path, Selection::Persistent);
}

bool DataSaver::DumpAll(const QString& path)
{
    return WriteFile(path, Selection::Everything);
}

QString DataSaver::NewCopyPath(const QString& folder)
{
    const QString prefix = folder + QLatin1Char('/') + QLatin1String(kFileName) + QLatin1Char('.');
    qint64 stamp = m_clock();
    // Two saves within one millisecond still get two names.
    while (QFileInfo::exists(prefix + QString::number(stamp)))
        stamp = std::max(m_clock(), stamp + 1);
    return prefix + QString::number(stamp);
}

bool DataSaver::Save(const QString& base)
{
    DataStore::Instance().CollectGarbage();
    emit dataAboutToBeSaved();

    const QString folder = CopyFolder(base, m_dataVersion);
    MakeOwnerOnlyFolder(base);
    MakeOwnerOnlyFolder(folder);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // Leftovers of a save that was interrupted.
    QDir dir(folder);
    const QStringList leftovers =
        dir.entryList({QLatin1Char('.') + QLatin1String(kFileName) + QStringLiteral(".*.part")},
                      QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : leftovers)
        dir.remove(name);

    // The new copy is written under a temporary name and renamed into place
    // only once it is complete and on disk, so a failed save never leaves a
    // broken newest copy and never costs an older good one.
    const QString path = NewCopyPath(folder);
    const QString temporary = folder + QLatin1Char('/') + TemporaryName(QFileInfo(path).fileName());
    bool written = false;
    {
        QFile file(temporary);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.setPermissions(kOwnerOnlyFile);
            try {
                WriteStore(file, Selection::Persistent);
                written = SyncToDisk(file);
            } catch (const DataSaveFailure&) {
                written = false;
            }
            file.close();
            written = written && file.error() == QFileDevice::NoError;
        }
    }
    if (written)
        written = QFile::rename(temporary, path);
    if (!written) {
        QFile::remove(temporary);
        emit dataSaved();
        emit saveFailed(folder);
        return false;
    }
    SyncFolder(folder);

    // Only now that a complete new copy exists are older ones given up: copies
    // dated in the future (a clock set back) and all but the two newest
    // others. Folder entries that match the pattern count but stay.
    QFileInfoList older;
    for (const QFileInfo& entry : ListCopies(folder, QDir::Files | QDir::Dirs)) {
        if (entry.absoluteFilePath() == QFileInfo(path).absoluteFilePath())
            continue;
        // Copies this run could not read stay for the user to look into;
        // the next run, which reads this good copy first, lets them go.
        if (m_unreadableCopies.contains(entry.absoluteFilePath()))
            continue;
        if (entry.isFile() && entry.lastModified().toUTC() > now) {
            QFile::remove(entry.absoluteFilePath());
            continue;
        }
        older.append(entry);
    }
    for (int i = 0; i < older.size(); ++i) {
        if (!older[i].isFile())
            continue;
        if (i >= 2)
            QFile::remove(older[i].absoluteFilePath());
        else
            QFile::setPermissions(older[i].absoluteFilePath(), kOwnerOnlyFile);
    }

    emit dataSaved();
    return true;
}

// --- reading ------------------------------------------------------------

bool DataSaver::IsReadable(const QString& path, int version) const
{
    if (version < 0 || version > m_dataVersion)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    try {
        FileReader in(file);
        const qint32 typeCount = in.Int();
        if (typeCount < 0)
            return false;
        for (qint32 t = 0; t < typeCount; ++t) {
            in.String();
            bool numbered = false;
            if (version <= 0) {
                char flag = 0;
                in.Exactly(&flag, 1);
                numbered = flag != 0;
            }
            const qint32 itemCount = in.Int();
            if (itemCount < 0)
                return false;
            for (qint32 i = 0; i < itemCount; ++i) {
                in.Int();
                if (!numbered)
                    in.String();
            }
        }
        const qint32 relationCount = in.Int();
        if (relationCount < 0)
            return false;
        for (qint32 r = 0; r < relationCount; ++r) {
            in.Int();
            in.Int();
        }
        // Bytes after the relations: not a file this client wrote.
        return in.AtEnd();
    } catch (const DataLoadFailure&) {
        return false;
    }
}

bool DataSaver::Read(const QString& path, int version)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;

    DataStore& store = DataStore::Instance();
    std::vector<ReadRecord> records;
    // Related pairs as the places of their two records.
    std::vector<std::pair<qint32, qint32>> pairs;
    try {
        FileReader in(file);
        const qint32 typeCount = in.Int();
        for (qint32 t = 0; t < typeCount; ++t) {
            const QByteArray typeName = in.String();
            bool numbered = false;
            if (version <= 0) {
                char flag = 0;
                in.Exactly(&flag, 1);
                numbered = flag != 0;
            }
            // Only types the components declared persistent are applied: a
            // file (a foreign one, or a diagnostics dump) may name volatile
            // types whose items stand for live objects of another run.
            Type* type = store.FindType(typeName);
            if (type && !IsPersistentType(*type))
                type = nullptr;
            const qint32 itemCount = in.Int();
            // Room for the records, as far as the file can hold them (each
            // takes 4 bytes at least): a count is not to be trusted further.
            // The room at least doubles, so a file of many types moves its
            // records a few times only.
            if (type && itemCount > 0) {
                const size_t needed = records.size() + size_t(std::min<qint64>(itemCount, file.size() / 4));
                if (needed > records.capacity())
                    records.reserve(std::max(needed, 2 * records.capacity()));
            }
            for (qint32 i = 0; i < itemCount; ++i) {
                const qint32 id = in.Int();
                QByteArray name;
                if (!numbered)
                    name = in.String();
                if (type)
                    records.push_back(ReadRecord{id, numbered, type, std::move(name)});
            }
        }
        // Our own files number their items in order; another writer's ids
        // are put in order here, a later record of an id replacing an
        // earlier one.
        const auto idLess = [](const ReadRecord& a, const ReadRecord& b) { return a.id < b.id; };
        const auto idNotAfter = [](const ReadRecord& a, const ReadRecord& b) { return a.id >= b.id; };
        if (std::adjacent_find(records.begin(), records.end(), idNotAfter) != records.end()) {
            std::stable_sort(records.begin(), records.end(), idLess);
            std::vector<ReadRecord> unique;
            for (size_t i = 0; i < records.size(); ++i) {
                if (i + 1 < records.size() && records[i + 1].id == records[i].id)
                    continue;
                unique.push_back(std::move(records[i]));
            }
            records.swap(unique);
        }
        const IdPlaces places(records);
        const qint32 relationCount = in.Int();
        if (relationCount > 0)
            pairs.reserve(size_t(std::min<qint64>(relationCount, file.size() / 8)));
        for (qint32 r = 0; r < relationCount; ++r) {
            const qint32 a = places.Find(in.Int());
            const qint32 b = places.Find(in.Int());
            if (a >= 0 && b >= 0)
                pairs.emplace_back(a, b);
        }
    } catch (const DataLoadFailure&) {
        return false;
    }
    file.close();

    // The whole file was read: only now is the store changed. Handlers told
    // of the new items and relations may remove items whose handles the load
    // still holds; the pass keeps their records until the load is done.
    {
        DataStore::Pass pass(store);
        std::vector<Item> items;
        items.reserve(records.size());
        for (const ReadRecord& record : records)
            items.push_back(record.numbered ? record.type->NewItem() : record.type->CreateItem(record.name));
        records.clear();
        records.shrink_to_fit();
        // Places follow ids, so this is the order of (first id, second id).
        if (!std::is_sorted(pairs.begin(), pairs.end()))
            std::sort(pairs.begin(), pairs.end());
        const Type* lastA = nullptr;
        const Type* lastB = nullptr;
        bool lastRelated = false;
        for (const auto& pair : pairs) {
            const Item& a = items[size_t(pair.first)];
            const Item& b = items[size_t(pair.second)];
            if (!a.IsAlive() || !b.IsAlive())
                continue; // removed by a handler of an earlier change
            // Most pairs join the same two types as the pair before.
            const Type* typeA = &a.GetType();
            const Type* typeB = &b.GetType();
            if (typeA != lastA || typeB != lastB) {
                lastA = typeA;
                lastB = typeB;
                lastRelated = typeA->HasRelation(*typeB);
            }
            if (lastRelated)
                a.Relate(b);
        }
    }
    emit dataLoaded();
    return true;
}

bool DataSaver::Load(const QString& base)
{
    m_unreadableCopies.clear();
    for (int version = m_dataVersion; version >= 0; --version) {
        const QFileInfoList copies = ListCopies(CopyFolder(base, version), QDir::Files);
        if (copies.isEmpty())
            continue;
        // Older folders are looked at only when every newer one holds no copy.
        for (const QFileInfo& copy : copies) {
            if (Read(copy.absoluteFilePath(), version))
                return true;
            m_unreadableCopies.append(copy.absoluteFilePath());
        }
        break;
    }
    emit dataLoaded();
    emit noData();
    return false;
}

// --- the program's save -------------------------------------------------

QString ClientDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void SaveClientData()
{
    if (g_quitting)
        return;
    if (DataSaver* saver = DataSaver::Instance())
        saver->Save(ClientDataLocation());
}
