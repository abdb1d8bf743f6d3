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
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

const char* const DataSaver::kFileName = "marlpine-client.dat";

namespace {

DataSaver* s_instance = nullptr;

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
    explicit FileWriter(QFile& file) : m_file(file) { m_buffer.reserve(kCapacity); }

    void Bytes(const char* data, qint64 size)
    {
        if (m_buffer.size() + size_t(size) > kCapacity)
            Flush();
        if (size_t(size) > kCapacity) {
            Put(data, size);
            return;
        }
        m_buffer.insert(m_buffer.end(), data, data + size);
    }
    void Int(qint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        Bytes(bytes, 4);
    }
    void String(const QByteArray& bytes)
    {
        Int(qint32(bytes.size()));
        Bytes(bytes.constData(), bytes.size());
    }
    void Flush()
    {
        Put(m_buffer.data(), qint64(m_buffer.size()));
        m_buffer.clear();
    }

private:
    static constexpr size_t kCapacity = 1 << 20;
    void Put(const char* data, qint64 size)
    {
        if (size > 0 && m_file.write(data, size) != size)
            throw DataSaveFailure();
    }

    QFile& m_file;
    std::vector<char> m_buffer;
};

// The ids of the written items by record, open addressing on the record's
// address: a node-based map spends more on its million allocations than the
// save spends on everything else.
class IdTable {
public:
    explicit IdTable(size_t items)
    {
        size_t capacity = 16;
        while (capacity < items + items / 2)
            capacity *= 2;
        m_slots.assign(capacity, Slot{nullptr, 0});
        m_mask = capacity - 1;
    }
    void Insert(const ItemRecord* record, qint32 id)
    {
        size_t i = Hash(record);
        while (m_slots[i].record)
            i = (i + 1) & m_mask;
        m_slots[i] = Slot{record, id};
    }
    // 0 when the record was not written.
    qint32 Find(const ItemRecord* record) const
    {
        for (size_t i = Hash(record);; i = (i + 1) & m_mask) {
            if (m_slots[i].record == record)
                return m_slots[i].id;
            if (!m_slots[i].record)
                return 0;
        }
    }

private:
    struct Slot {
        const ItemRecord* record;
        qint32 id;
    };
    size_t Hash(const ItemRecord* record) const
    {
        return size_t((quintptr(record) >> 4) * 0x9E3779B97F4A7C15ull) & m_mask;
    }
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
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
    Type* type = nullptr;
    QByteArray name;
    bool numbered = false;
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
        Exactly(bytes, 4);
        return qFromLittleEndian<qint32>(bytes);
    }
    QByteArray String()
    {
        const qint32 length = Int();
        if (length < 0 || length > kMaxStringLength)
            throw DataLoadFailure();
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

} // namespace

DataSaver::DataSaver(int dataVersion, QObject* parent)
    : QObject(parent), m_dataVersion(dataVersion), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    s_instance = this;
}

DataSaver::~DataSaver()
{
    if (s_instance == this)
        s_instance = nullptr;
}

DataSaver* DataSaver::Instance()
{
    return s_instance;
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

    std::vector<std::pair<Type*, std::vector<Item>>> written;
    for (Type* type : types) {
        std::vector<Item> items;
        if (selection == Selection::Everything || m_persistentTypes.count(type)) {
            for (const Item& item : type->AllItems()) {
                if (!excluded(item))
                    items.push_back(item);
            }
        } else {
            auto relation = m_persistentRelations.find(type);
            if (relation == m_persistentRelations.end())
                continue;
            for (const Item& item : type->AllItems()) {
                for (Type* related : relation->second) {
                    if (item.HasRelatedOfType(*related)) {
                        items.push_back(item);
                        break;
                    }
                }
            }
        }
        written.emplace_back(type, std::move(items));
    }

    size_t itemCount = 0;
    for (const auto& entry : written)
        itemCount += entry.second.size();
    IdTable ids(itemCount);
    std::vector<const ItemRecord*> byId{nullptr};
    byId.reserve(itemCount + 1);
    FileWriter out(file);
    out.Int(qint32(written.size()));
    for (const auto& entry : written) {
        out.String(entry.first->Name());
        out.Int(qint32(entry.second.size()));
        for (const Item& item : entry.second) {
            const qint32 id = qint32(byId.size());
            ids.Insert(item.record(), id);
            byId.push_back(item.record());
            out.Int(id);
            out.String(item.toByteArray());
        }
    }
    written.clear();
    written.shrink_to_fit();

    // Each pair is taken from its smaller id only; the pairs of one id are
    // put in order among themselves, so the whole list comes out sorted.
    qint64 pairCount = 0;
    std::vector<qint32> partners;
    const auto forEachPair = [&](const auto& visit) {
        for (qint32 id = 1; id < qint32(byId.size()); ++id) {
            partners.clear();
            for (const IndexEntry& entry : byId[size_t(id)]->index) {
                entry.partners.ForEach([&](ItemRecord* partner) {
                    const qint32 other = ids.Find(partner);
                    if (other > id)
                        partners.push_back(other);
                });
            }
            std::sort(partners.begin(), partners.end());
            for (qint32 other : partners)
                visit(id, other);
        }
    };
    forEachPair([&pairCount](qint32, qint32) { ++pairCount; });
    out.Int(qint32(pairCount));
    forEachPair([&out](qint32 id, qint32 other) {
        out.Int(id);
        out.Int(other);
    });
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
    if (!file.open(QIODevice::ReadOnly))
        return false;

    DataStore& store = DataStore::Instance();
    std::vector<ReadRecord> records;
    std::vector<std::pair<qint32, qint32>> pairs;
    // The place of an id among the records, or -1; records are in id order.
    const auto placeOf = [&records](qint32 id) -> qint64 {
        const auto it = std::lower_bound(records.begin(), records.end(), id,
                                         [](const ReadRecord& r, qint32 key) { return r.id < key; });
        return it != records.end() && it->id == id ? qint64(it - records.begin()) : -1;
    };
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
            for (qint32 i = 0; i < itemCount; ++i) {
                const qint32 id = in.Int();
                QByteArray name;
                if (!numbered)
                    name = in.String();
                if (type)
                    records.push_back(ReadRecord{id, type, name, numbered});
            }
        }
        // Our own files number their items in order; another writer's ids
        // are put in order here, a later record of an id replacing an
        // earlier one.
        std::stable_sort(records.begin(), records.end(),
                         [](const ReadRecord& a, const ReadRecord& b) { return a.id < b.id; });
        std::vector<ReadRecord> unique;
        for (size_t i = 0; i < records.size(); ++i) {
            if (i + 1 < records.size() && records[i + 1].id == records[i].id)
                continue;
            unique.push_back(std::move(records[i]));
        }
        records.swap(unique);
        const qint32 relationCount = in.Int();
        for (qint32 r = 0; r < relationCount; ++r) {
            const qint32 first = in.Int();
            const qint32 second = in.Int();
            const qint64 a = placeOf(first);
            const qint64 b = placeOf(second);
            if (a >= 0 && b >= 0)
                pairs.emplace_back(first, second);
        }
    } catch (const DataLoadFailure&) {
        return false;
    }
    file.close();

    // The whole file was read: only now is the store changed.
    std::vector<Item> items;
    items.reserve(records.size());
    for (const ReadRecord& record : records)
        items.push_back(record.numbered ? record.type->NewItem() : record.type->CreateItem(record.name));
    std::stable_sort(pairs.begin(), pairs.end());
    for (const auto& pair : pairs) {
        const Item a = items[size_t(placeOf(pair.first))];
        const Item b = items[size_t(placeOf(pair.second))];
        if (!a.IsAlive() || !b.IsAlive())
            continue; // removed by a handler of an earlier change
        if (!a.GetType().HasRelation(b.GetType()))
            continue;
        a.Relate(b);
    }
    emit dataLoaded();
    return true;
}

void DataSaver::Load(const QString& base)
{
    for (int version = m_dataVersion; version >= 0; --version) {
        const QFileInfoList copies = ListCopies(CopyFolder(base, version), QDir::Files);
        if (copies.isEmpty())
            continue;
        // Older folders are looked at only when every newer one holds no copy.
        for (const QFileInfo& copy : copies) {
            if (Read(copy.absoluteFilePath(), version))
                return;
        }
        break;
    }
    emit dataLoaded();
    emit noData();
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
