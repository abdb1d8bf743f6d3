// Item store and wire record throughput: creating, relating and finding a
// million items, a query over them, and encoding and decoding a list of
// 100,000 FileInfo records.
#include "qtclient/store/datastore.h"
#include "qtclient/store/fileinfo.h"
#include "qtclient/store/memstream.h"

#include <benchmark/benchmark.h>

#include <list>
#include <memory>
#include <string>

namespace {

constexpr int kItems = 1000000;
constexpr int kRooms = 1000;
constexpr int kCounts = 1000;
constexpr int kFiles = 100000;

QByteArray userName(int i)
{
    // Names run from user0 to user999999, and the same function builds them for creating, relating
    // and finding, so every lookup matches an item that createItems made.
    return QByteArray("user") + QByteArray::number(i);
}

void declareTypes(DataStore& store)
{
    Type& user = store.CreateType("user", TypeKind::Entity, true);
    Type& room = store.CreateType("room", TypeKind::Entity, true);
    Type& count = store.CreateType("shared_file_count", TypeKind::Value, true);
    // The two relations are declared before any item exists, because every benchmark and
    // populatedStore call declareTypes ahead of createItems and relateItems.
    user.Relate(room, 1, 1);
    user.Relate(count, 1, 0);
}

void createItems(DataStore& store)
{
    Type& user = store.GetType("user");
    for (int i = 0; i < kItems; ++i)
        user.CreateItem(userName(i));
}

void relateItems(DataStore& store)
{
    Type& user = store.GetType("user");
    Type& room = store.GetType("room");
    Type& count = store.GetType("shared_file_count");
    for (int i = 0; i < kItems; ++i) {
        // FindItem looks up the name made by createItems, so relateItems must run after
        // createItems on the same store.
        Item item = user.FindItem(userName(i));
        // Both rooms and counts are picked with i modulo 1000. For example, user 1042 gets room 42
        // and count 42, so each count value always goes with the same room.
        item.Relate(room.GetItem(i % kRooms));
        item.Relate(count.GetItem(i % kCounts));
    }
}

// A store holding the million related items, built once for the read-only
// benchmarks.
ScopedDataStore& populatedStore()
{
    // Built on the first call and kept until exit. The read-only benchmarks call it before their
    // timed loop, so the build never counts toward their times.
    static std::unique_ptr<ScopedDataStore> store;
    if (!store) {
        store = std::make_unique<ScopedDataStore>();
        declareTypes(*store);
        createItems(*store);
        relateItems(*store);
    }
    return *store;
}

void BM_StoreCreateItems(benchmark::State& state)
{
    for (auto _ : state) {
        // Timing is paused around building and destroying the store, so only createItems is
        // measured. Iterations(1) keeps the run to one round of a million items.
        state.PauseTiming();
        auto store = std::make_unique<ScopedDataStore>();
        declareTypes(*store);
        state.ResumeTiming();
        createItems(*store);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_StoreCreateItems)->Unit(benchmark::kMillisecond)->Iterations(1);

// Two relations per item: a room (1,000 rooms) and an attribute value.
void BM_StoreRelateItems(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<ScopedDataStore>();
        declareTypes(*store);
        createItems(*store);
        state.ResumeTiming();
        relateItems(*store);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    // Each user gets two Relate calls, so one iteration counts as 2,000,000 items.
    state.SetItemsProcessed(state.iterations() * kItems * 2);
}
BENCHMARK(BM_StoreRelateItems)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StoreFindItems(benchmark::State& state)
{
    Type& user = populatedStore().GetType("user");
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < kItems; ++i)
            found += user.FindItem(userName(i)).IsNull() ? 0 : 1;
        if (found != kItems)
            state.SkipWithError("an item was not found");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_StoreFindItems)->Unit(benchmark::kMillisecond);

// Users with one attribute value, narrowed to those in one room, and the
// rooms of the users with another value.
void BM_StoreQuery(benchmark::State& state)
{
    DataStore& store = populatedStore();
    // The room is looked up once, outside the loop, so only the set operations are timed.
    Item room = store.GetType("room").FindItem(42);
    for (auto _ : state) {
        ItemSet users = ItemSet::AllOfType("user");
        ItemSet withCount = ItemSet::HavingValue(users, "shared_file_count", 42);
        ItemSet inRoom = ItemSet::RelatedToItem(withCount, room);
        ItemSet rooms = ItemSet::Related(ItemSet::HavingValue(users, "shared_file_count", 7), "room");
        // Users with count 42 are those whose i modulo 1000 is 42, which gives 1,000 users, all in
        // room 42. Users with count 7 all sit in room 7, so their rooms set holds exactly one
        // item.
        if (inRoom.Size() != kItems / kCounts || rooms.Size() != 1)
            state.SkipWithError("unexpected query result");
        benchmark::DoNotOptimize(inRoom);
        benchmark::DoNotOptimize(rooms);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_StoreQuery)->Unit(benchmark::kMillisecond);

std::list<FileInfo> makeFiles()
{
    std::list<FileInfo> files;
    for (int i = 0; i < kFiles; ++i) {
        FileInfo file;
        // The artist and album parts repeat with periods 300 and 17, while the leading number
        // keeps each name distinct, so the records vary in length.
        file.m_name = "@@music\\Artist " + std::to_string(i % 300) + "\\Album " + std::to_string(i % 17) + "\\" +
                      std::to_string(i) + " - Track title.mp3";
        file.m_size = 3000000 + i;
        file.m_attributes.m_extension = "mp3";
        file.m_attributes.m_attributes = {{0, 320}, {1, 200 + quint32(i % 100)}};
        files.push_back(std::move(file));
    }
    return files;
}

void BM_FileInfoListEncode(benchmark::State& state)
{
    const std::list<FileInfo> files = makeFiles();
    qint64 bytes = 0;
    for (auto _ : state) {
        MemStream stream;
        stream.writeList(files);
        // Sizes are summed over all iterations, so SetBytesProcessed gets the total bytes written,
        // not one list's size.
        bytes += stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FileInfoListEncode)->Unit(benchmark::kMillisecond);

// The same into one stream that is reset and refilled, as the receive and
// send loops do: the storage has already grown, so no fresh pages are touched.
void BM_FileInfoListEncodeReused(benchmark::State& state)
{
    const std::list<FileInfo> files = makeFiles();
    MemStream stream;
    qint64 bytes = 0;
    for (auto _ : state) {
        // Resetting before each write keeps size to a single list while the storage grown by
        // earlier rounds is reused.
        stream.reset();
        stream.writeList(files);
        bytes += stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FileInfoListEncodeReused)->Unit(benchmark::kMillisecond);

void BM_FileInfoListDecode(benchmark::State& state)
{
    MemStream encoded;
    encoded.writeList(makeFiles());
    for (auto _ : state) {
        // Rewinding the read index lets every iteration decode the same bytes from the start.
        // Without it, the second read would begin at the end and fail.
        encoded.mp_buffer->m_readIndex = 0;
        std::list<FileInfo> files;
        if (!encoded.readFileInfoList(files) || files.size() != size_t(kFiles))
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(files);
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    // Every iteration reads the whole encoding, so the total bytes are the iteration count times
    // its size.
    state.SetBytesProcessed(state.iterations() * encoded.size());
}
BENCHMARK(BM_FileInfoListDecode)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
