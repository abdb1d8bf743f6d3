#include "qtclient/store/datasaver.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/quitting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <unordered_map>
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

void WriteBytes(QFile& file, const char* data, qint64 size)
{
    if (size > 0 && file.write(data, size) != size)
        throw DataSaveFailure();
}

void WriteInt(QFile& file, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    WriteBytes(file, bytes, 4);
}

void WriteString(QFile& file, const QByteArray& bytes)
{
    WriteInt(file, qint32(bytes.size()));
    WriteBytes(file, bytes.constData(), bytes.size());
}

void ReadExactly(QFile& file, char* data, qint64 size)
{
    if (size > 0 && file.read(data, size) != size)
        throw DataLoadFailure();
}

qint32 ReadInt(QFile& file)
{
    char bytes[4];
    ReadExactly(file, bytes, 4);
    return qFromLittleEndian<qint32>(bytes);
}

QByteArray ReadString(QFile& file)
{
    const qint32 length = ReadInt(file);
    if (length < 0 || length > kMaxStringLength)
        throw DataLoadFailure();
    QByteArray bytes(length, Qt::Uninitialized);
    ReadExactly(file, bytes.data(), length);
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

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
    Type* type = nullptr;
    QByteArray name;
    bool numbered = false;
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

    std::unordered_map<ItemRecord*, qint32> ids;
    std::vector<Item> byId{Item()};
    WriteInt(file, qint32(written.size()));
    for (const auto& entry : written) {
        WriteString(file, entry.first->Name());
        WriteInt(file, qint32(entry.second.size()));
        for (const Item& item : entry.second) {
            const qint32 id = qint32(byId.size());
            ids.emplace(item.record(), id);
            byId.push_back(item);
            WriteInt(file, id);
            WriteString(file, item.toByteArray());
        }
    }

    std::vector<std::pair<qint32, qint32>> pairs;
    for (qint32 id = 1; id < qint32(byId.size()); ++id) {
        RelatedMap partners;
        byId[size_t(id)].GetAllRelated(partners);
        for (const auto& entry : partners) {
            for (const Item& partner : entry.second) {
                auto other = ids.find(partner.record());
                // Each pair is taken from its smaller id only.
                if (other != ids.end() && other->second > id)
                    pairs.emplace_back(id, other->second);
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    WriteInt(file, qint32(pairs.size()));
    for (const auto& pair : pairs) {
        WriteInt(file, pair.first);
        WriteInt(file, pair.second);
    }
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
        const qint32 typeCount = ReadInt(file);
        if (typeCount < 0)
            return false;
        for (qint32 t = 0; t < typeCount; ++t) {
            ReadString(file);
            bool numbered = false;
            if (version <= 0) {
                char flag = 0;
                ReadExactly(file, &flag, 1);
                numbered = flag != 0;
            }
            const qint32 itemCount = ReadInt(file);
            if (itemCount < 0)
                return false;
            for (qint32 i = 0; i < itemCount; ++i) {
                ReadInt(file);
                if (!numbered)
                    ReadString(file);
            }
        }
        const qint32 relationCount = ReadInt(file);
        if (relationCount < 0)
            return false;
        for (qint32 r = 0; r < relationCount; ++r) {
            ReadInt(file);
            ReadInt(file);
        }
    } catch (const DataLoadFailure&) {
        return false;
    }
    // Bytes after the relations: not a file this client wrote.
    return file.atEnd();
}

bool DataSaver::Read(const QString& path, int version)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;

    DataStore& store = DataStore::Instance();
    std::map<qint32, ReadRecord> records;
    std::vector<std::pair<qint32, qint32>> pairs;
    try {
        const qint32 typeCount = ReadInt(file);
        for (qint32 t = 0; t < typeCount; ++t) {
            const QByteArray typeName = ReadString(file);
            bool numbered = false;
            if (version <= 0) {
                char flag = 0;
                ReadExactly(file, &flag, 1);
                numbered = flag != 0;
            }
            // Only types the components declared persistent are applied: a
            // file (a foreign one, or a diagnostics dump) may name volatile
            // types whose items stand for live objects of another run.
            Type* type = store.FindType(typeName);
            if (type && !IsPersistentType(*type))
                type = nullptr;
            const qint32 itemCount = ReadInt(file);
            for (qint32 i = 0; i < itemCount; ++i) {
                const qint32 id = ReadInt(file);
                QByteArray name;
                if (!numbered)
                    name = ReadString(file);
                if (type)
                    records[id] = ReadRecord{type, name, numbered};
            }
        }
        const qint32 relationCount = ReadInt(file);
        for (qint32 r = 0; r < relationCount; ++r) {
            const qint32 first = ReadInt(file);
            const qint32 second = ReadInt(file);
            if (records.count(first) && records.count(second))
                pairs.emplace_back(first, second);
        }
    } catch (const DataLoadFailure&) {
        return false;
    }
    file.close();

    // The whole file was read: only now is the store changed.
    std::map<qint32, Item> items;
    for (const auto& entry : records) {
        const ReadRecord& record = entry.second;
        items[entry.first] = record.numbered ? record.type->NewItem() : record.type->CreateItem(record.name);
    }
    std::stable_sort(pairs.begin(), pairs.end());
    for (const auto& pair : pairs) {
        const Item a = items[pair.first];
        const Item b = items[pair.second];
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
