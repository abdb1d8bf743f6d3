// The client data file at 1,000,000 items and 2,000,000 relations: a save and
// a load, each next to writing and reading the same number of bytes raw in the
// same run, and the memory the save takes beyond the store itself.
//
// The store is shaped like a big client's: 200,000 users, each in one of
// 1,000 rooms, and 758,000 shared files named by number, each related to its
// folder (one of 40,000) and its size (one of 1,000 values), three in eight
// also to the user they came from.
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kUsers = 200000;
constexpr int kRooms = 1000;
constexpr int kFolders = 40000;
constexpr int kSizes = 1000;
constexpr int kFiles = 1000000 - kUsers - kRooms - kFolders - kSizes;

void DeclareTypes(DataStore& store, DataSaver& saver)
{
    Type& user = store.CreateType("user", TypeKind::Entity, true);
    Type& room = store.CreateType("room", TypeKind::Entity, true);
    Type& folder = store.CreateType("shared_file_folder", TypeKind::Entity, true);
    Type& file = store.CreateType("shared_file", TypeKind::Link, true);
    Type& size = store.CreateType("shared_file_size", TypeKind::Value, true);
    user.Relate(room, 1, 1);
    // Many files to a folder and to a size, one of each to a file.
    file.Relate(folder, 1, 0);
    file.Relate(size, 1, 0);
    file.Relate(user, 1, 1);
    for (const char* type : {"user", "room", "shared_file_folder", "shared_file", "shared_file_size"})
        saver.AddPersistentType(type);
}

void Populate(DataStore& store)
{
    Type& user = store.GetType("user");
    Type& room = store.GetType("room");
    Type& folder = store.GetType("shared_file_folder");
    Type& file = store.GetType("shared_file");
    Type& size = store.GetType("shared_file_size");
    for (int i = 0; i < kRooms; ++i)
        room.CreateItem(QByteArray("room ") + QByteArray::number(i));
    for (int i = 0; i < kFolders; ++i)
        folder.CreateItem(QByteArray("/home/someone/Music/Artist ") + QByteArray::number(i / 10) + "/Album " +
                          QByteArray::number(i));
    for (int i = 0; i < kSizes; ++i)
        size.CreateItem(QByteArray::number(qint64(i) * 4093 + 1000000));
    for (int i = 0; i < kUsers; ++i) {
        Item u = user.CreateItem(QByteArray("user") + QByteArray::number(i));
        u.Relate(room.FindItem(QByteArray("room ") + QByteArray::number(i % kRooms)));
    }
    Item uploader;
    for (int i = 0; i < kFiles; ++i) {
        Item f = file.CreateItem(QByteArray::number(i));
        f.Relate(folder.GetItem(QByteArray("/home/someone/Music/Artist ") + QByteArray::number((i % kFolders) / 10) +
                                "/Album " + QByteArray::number(i % kFolders)));
        f.Relate(size.FindItem(QByteArray::number(qint64(i % kSizes) * 4093 + 1000000)));
        if (i % 8 < 3)
            f.Relate(user.FindItem(QByteArray("user") + QByteArray::number(i % kUsers)));
    }
}

// The relations the store holds (each seen from both of its items).
qint64 Relations(DataStore& store)
{
    qint64 ends = 0;
    for (Type* type : store.GetTypes())
        ends += type->RelationCount();
    return ends / 2;
}

// Resident set and its peak, in bytes (/proc/self/status).
qint64 StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field))) * 1024;
    }
    return -1;
}

// Starts a new peak of the resident set (Linux 4.0 and later).
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double Ms(qint64 ns)
{
    return double(ns) / 1e6;
}

qint64 TimeRawWrite(const QString& path, const QByteArray& bytes)
{
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    // In pieces of the size the saver writes, as a program would.
    for (int at = 0; at < bytes.size(); at += 1 << 20)
        file.write(bytes.constData() + at, qMin(1 << 20, bytes.size() - at));
    file.flush();
    // The save syncs its file to disk before it replaces the last good copy,
    // so the raw write it is measured against is just as durable.
    ::fsync(file.handle());
    file.close();
    return clock.nsecsElapsed();
}

qint64 TimeRawRead(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    quint64 sum = 0;
    for (qint64 n; (n = file.read(buffer.data(), buffer.size())) > 0;)
        sum += quint8(buffer[int(n - 1)]);
    std::fprintf(stderr, "%s", sum == 1 ? " " : "");
    return clock.nsecsElapsed();
}

// What a load has to do to the store whatever its reading costs: the items
// and relations of a saved file (ids 1 to n, as a save numbers them) made
// from memory through the store's own operations, without the file. It runs
// after the load, on a heap that two large stores have used, so the two
// figures compare only roughly.
qint64 TimeStoreOwnPart(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    const char* at = bytes.constData();
    const auto number = [&at] {
        const qint32 value = qFromLittleEndian<qint32>(at);
        at += 4;
        return value;
    };
    const auto string = [&at, &number] {
        const qint32 length = number();
        at += length;
        return QByteArray(at - length, length);
    };

    ScopedDataStore store;
    DataSaver saver(1);
    DeclareTypes(store, saver);
    std::vector<std::pair<Type*, QByteArray>> records;
    for (qint32 types = number(); types > 0; --types) {
        Type* type = &store.GetType(string());
        for (qint32 items = number(); items > 0; --items) {
            number();
            records.emplace_back(type, string());
        }
    }
    std::vector<std::pair<qint32, qint32>> pairs(static_cast<size_t>(number()));
    for (auto& pair : pairs) {
        pair.first = number();
        pair.second = number();
    }

    QElapsedTimer clock;
    clock.start();
    std::vector<Item> items;
    items.reserve(records.size());
    for (const auto& record : records)
        items.push_back(record.first->CreateItem(record.second));
    for (const auto& pair : pairs)
        items[size_t(pair.first - 1)].Relate(items[size_t(pair.second - 1)]);
    return clock.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + "/marlpine-datafile-bench-XXXXXX");
    const QString saved = dir.filePath("marlpine-client.dat");
    const QString raw = dir.filePath("raw.dat");

    qint64 relations = 0;
    qint64 storeBytes = 0;
    qint64 saveNs = 0, saveSyncNs = 0, loadNs = 0, savePeak = 0;
    {
        ScopedDataStore store;
        DataSaver saver(1);
        DeclareTypes(store, saver);
        const qint64 before = StatusBytes("VmRSS:");
        Populate(store);
        relations = Relations(store);
        storeBytes = StatusBytes("VmRSS:") - before;

        const qint64 resident = StatusBytes("VmRSS:");
        ResetPeak();
        QElapsedTimer clock;
        clock.start();
        if (!saver.Write(saved)) {
            std::fprintf(stderr, "datafile bench: the save failed\n");
            return 1;
        }
        // The program's save syncs its copy to disk before it replaces the
        // last good one (an export does not): timed here as well, as the
        // raw write it is compared with is synced.
        const qint64 writtenNs = clock.nsecsElapsed();
        QFile written(saved);
        if (!written.open(QIODevice::ReadOnly) || ::fsync(written.handle()) != 0) {
            std::fprintf(stderr, "datafile bench: the save could not be synced\n");
            return 1;
        }
        saveNs = clock.nsecsElapsed();
        saveSyncNs = saveNs - writtenNs;
        savePeak = StatusBytes("VmHWM:") - resident;
    }
    const qint64 fileBytes = QFileInfo(saved).size();
    {
        ScopedDataStore store;
        DataSaver saver(1);
        DeclareTypes(store, saver);
        QElapsedTimer clock;
        clock.start();
        if (!saver.Read(saved, 1)) {
            std::fprintf(stderr, "datafile bench: the load failed\n");
            return 1;
        }
        loadNs = clock.nsecsElapsed();
        if (store.GetType("shared_file").FindItem(QByteArray::number(kFiles - 1)).IsNull() ||
            Relations(store) != relations) {
            std::fprintf(stderr, "datafile bench: the load lost items\n");
            return 1;
        }
    }

    const qint64 storeOwnNs = TimeStoreOwnPart(saved);

    // The same bytes written and read raw, in the same run.
    QByteArray bytes(int(fileBytes), 'x');
    for (int i = 0; i < bytes.size(); i += 4096)
        bytes[i] = char(i);
    const qint64 rawWriteNs = TimeRawWrite(raw, bytes);
    bytes.clear();
    const qint64 rawReadNs = TimeRawRead(raw);

    std::printf("client data file: %d items, %lld relations, %.1f MB on disk, store %.0f MB in memory\n",
                kUsers + kRooms + kFolders + kFiles + kSizes, relations, double(fileBytes) / 1e6,
                double(storeBytes) / 1e6);
    std::printf("save %.0f ms (%.0f ms of it the sync to disk), raw write %.0f ms: ratio %.2f (goal: at most 2)\n",
                Ms(saveNs), Ms(saveSyncNs), Ms(rawWriteNs), double(saveNs) / double(rawWriteNs));
    std::printf("load %.0f ms, raw read %.0f ms: ratio %.2f (goal: at most 2)\n", Ms(loadNs), Ms(rawReadNs),
                double(loadNs) / double(rawReadNs));
    std::printf("  of which the store's own work (the same items and relations made from memory): %.0f ms\n",
                Ms(storeOwnNs));
    std::printf("memory the save took beyond the store: %.1f MB (goal: at most one write buffer)\n",
                double(savePeak) / 1e6);
    return 0;
}
