// Varn sharing a music library: 100,000 small MP3 files (real MPEG frames
// that the attribute reader parses) in 5,000 album folders, indexed from the
// start until a search for them is answered, with the attribute cache saved
// as the client saves it; next to the same files named .dat (nothing reads
// them) and to 200,000 MP3 files. Then five users asking at once for the
// shared-file list of the 100,000 MP3 files. Then the same 100,000 files in
// one flat folder, indexed from the start once as they are and once while
// three peers ask for the shared-file list twenty times a second each: the
// resident memory of the two, which the requests should leave where it was;
// and a stop a tenth of the way into that indexing, as a quit makes it,
// timed until the indexing thread has ended and what it read is saved.
// Then that indexing three times more with the client's socket layer and
// peer side in this process: alone, while two peers connected over
// 127.0.0.1 ask once each for the shared-file list, and while they ask a
// thousand times each at once, one leaving at once (its answers wait in the
// peer side, which tries to reach it), the other staying to read: the
// resident memory, which the repeats should leave where one request of
// each takes it. Last, a peer asking a thousand times at once for the
// contents of the whole share (5,000 folders) of the indexed MP3 library:
// what one request costs the window thread next to a request for the
// shared-file list, how late the window thread runs, and what is answered.
// Throughout the first runs, a probe thread posts
// a call to the window thread's pump every 20 ms, as a socket completion
// (a private message to acknowledge) would arrive: the latest any of them
// ran is the lateness a private message's acknowledgement would see. The
// resident memory is sampled every 10 ms. Each figure is printed next to its
// goal at the end.
//
// Environment: MARLPINE_BENCH_SCAN_DIR (where the trees are made; /tmp by
// default).
#include "bench/benchsupport.h"
#include "bench/classicbenchsupport.h"
#include "bench/classicpumpsupport.h"
#include "bench/mp3library.h"

#include "bench/loopbacksupport.h"

#include "classic/core/functor.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/threadpump.h"
#include "classic/network/peerproxy.h"
#include "classic/network/useraddressmanager.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/mp3attributeextractor.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/stringattributetranslator.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::kFilesPerAlbum;
using bench::kLoopback;
using bench::Library;
using bench::MemorySampler;
using bench::PostedStep;
using bench::ResidentNowMiB;
using Clock = std::chrono::steady_clock;

constexpr double kSearchableGoalS = 60;
constexpr double kMemoryGoalMiB = 512;
constexpr double kLatenessGoalMs = 2000;
constexpr double kListGoalS = 30;
constexpr int kBrowsers = 5;
constexpr int kListPeers = 3;
constexpr int kListAsksPerSecond = 20;
// What the peers' requests may add to the resident memory of a first
// indexing, however long it lasts: the one list being written and
// compressed, the one kept, and the replies to the askers of one build.
constexpr double kListsMemoryGoalMiB = 64;
constexpr double kStopGoalS = 1;
constexpr int kRepeatedAsks = 1000;
// What a thousand requests of each peer may add to the memory that one
// request of each takes: the repeats cost nothing more (one answer per user
// and build), so the figure is flat in the requests.
constexpr double kRepeatsMemoryGoalMiB = 16;
constexpr int kContentsFlood = 1000;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The latest that a call posted to the window thread's pump ran, posted
// every 20 ms from a thread of its own.
class Probe : public Weakable {
public:
    explicit Probe(ThreadPump &pump) : m_pump(pump), m_thread([this] { Loop(); }) {}
    ~Probe() override
    {
        m_stop = true;
        m_thread.join();
    }
    void Ran(int64_t postedNs)
    {
        const double late = double(Clock::now().time_since_epoch().count() - postedNs) / 1e6;
        if (late > maxLateMs) {
            maxLateMs = late;
            worstEndedAt = Clock::now();
        }
        m_waiting = false;
    }
    std::atomic<double> maxLateMs{0};
    Clock::time_point worstEndedAt; // window thread only

private:
    void Loop()
    {
        while (!m_stop) {
            // One call on its way at a time: one that waits long is seen
            // when it finally runs.
            if (!m_waiting.exchange(true))
                m_pump.Post(
                    new member_call1<Probe, int64_t>(this, &Probe::Ran, Clock::now().time_since_epoch().count()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ThreadPump &m_pump;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_waiting{false};
    std::thread m_thread;
};

// Ends the pump's run once a condition holds.
class Until : public Weakable {
public:
    Until(ThreadPump &pump, std::function<bool()> done) : m_pump(pump), m_done(std::move(done)) {}
    void Check()
    {
        if (m_done())
            m_pump.RequestStop();
    }

private:
    ThreadPump &m_pump;
    std::function<bool()> m_done;
};

// Runs the pump until the condition holds (at least one pass).
void RunUntil(ThreadPump &pump, std::function<bool()> done)
{
    Until until(pump, std::move(done));
    pump.AddLoopCall(new member_call0<Until>(&until, &Until::Check));
    pump.Run(false);
}

// Records when the shares end a batch and send a list.
class Follower : public Weakable {
public:
    void OnFinished(int32_t) { finished = true; }
    void OnSent(std::string, int code, MemStream body)
    {
        if (code == FileSharingManager::PM_SHARED_FILE_LIST) {
            sentAt.push_back(Clock::now());
            bytes = body.GetSize();
        }
    }
    bool finished = false;
    std::vector<Clock::time_point> sentAt;
    unsigned bytes = 0;
};

// The components of a client that the share needs, over a data folder of
// their own, on a pump of their own (the window thread's).
struct Client {
    std::string data;
    ThreadPump pump;
    std::unique_ptr<PersistenceManager> persistence;
    FileAttributeManager registry;
    StringAttributeTranslator translator;
    MP3AttributeExtractor mp3;
    std::unique_ptr<FileSharingManager> shares;
    std::unique_ptr<SearchManager> search;
    Follower follower;

    explicit Client(const std::string &base) : data(base + "/data-XXXXXX")
    {
        if (!mkdtemp(data.data()))
            std::abort();
        SetApplicationPump(&pump);
        persistence = std::make_unique<PersistenceManager>(data);
        shares = std::make_unique<FileSharingManager>([](const std::string &) { return false; });
        search = std::make_unique<SearchManager>(QuietSearchServices());
        persistence->LoadAll();
        shares->IndexingFinished.Connect(&follower, &Follower::OnFinished);
        shares->PeerMessageSent.Connect(&follower, &Follower::OnSent);
    }
    ~Client()
    {
        search.reset();
        shares.reset();
        RunUntil([] { return true; });
        persistence.reset();
        SetApplicationPump(nullptr);
        if (std::system(("rm -rf '" + data + "'").c_str()) != 0) {}
    }
    void RunUntil(std::function<bool()> done) { ::RunUntil(pump, std::move(done)); }
};

struct ScanFigures {
    int files = 0;
    double searchableS = 0, peakMiB = 0, lateMs = 0, walkS = 0, worstAtS = 0;
};

// From the start of the scan until a search for the files is answered.
ScanFigures Scan(const Library &library, const std::string &root)
{
    ScanFigures figures;
    malloc_trim(0); // what earlier runs freed is not this run's
    Client client(library.base);
    MemorySampler memory;
    Probe probe(client.pump);
    const auto start = Clock::now();
    // Shared while the program runs, as from the sharing dialog.
    bool walked = false;
    PostedStep walk([&] {
        client.shares->ScanFolder(root, 0, true);
        figures.walkS = Seconds(Clock::now() - start);
        walked = true;
    });
    walk.PostTo(client.pump);
    bool answered = false;
    uint32_t token = 0;
    // One track of the last album: answered only once all is indexed.
    const std::string query = "lantern song " + std::to_string(library.files - 3);
    client.RunUntil([&] {
        if (walked && !answered)
            answered = client.search->AnswerSearch("stranger", ++token, query);
        return answered;
    });
    figures.searchableS = Seconds(Clock::now() - start);
    figures.files = client.shares->GetFilesFound();
    figures.lateMs = probe.maxLateMs;
    figures.worstAtS = Seconds(probe.worstEndedAt - start);
    // The last save of the attribute cache is part of the run.
    client.shares->WaitForBackgroundWork();
    figures.peakMiB = memory.PeakMiB();
    return figures;
}

std::unique_ptr<Library> g_library;
ScanFigures g_mp3, g_dat, g_mp3Double;
double g_firstListS = 0, g_lastListS = 0, g_listLateMs = 0, g_listMiB = 0;
unsigned g_listBytes = 0;

void BM_IndexMp3UntilSearchable(benchmark::State &state)
{
    for (auto _ : state)
        g_mp3 = Scan(*g_library, g_library->mp3Root);
    state.counters["files"] = g_mp3.files;
    state.counters["searchable_s"] = g_mp3.searchableS;
    state.counters["peak_MiB"] = g_mp3.peakMiB;
    state.counters["late_ms"] = g_mp3.lateMs;
    state.counters["walk_s"] = g_mp3.walkS;
    state.counters["worst_at_s"] = g_mp3.worstAtS;
}
BENCHMARK(BM_IndexMp3UntilSearchable)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_IndexDatUntilSearchable(benchmark::State &state)
{
    for (auto _ : state)
        g_dat = Scan(*g_library, g_library->datRoot);
    state.counters["files"] = g_dat.files;
    state.counters["searchable_s"] = g_dat.searchableS;
    state.counters["peak_MiB"] = g_dat.peakMiB;
    state.counters["late_ms"] = g_dat.lateMs;
    state.counters["walk_s"] = g_dat.walkS;
    state.counters["worst_at_s"] = g_dat.worstAtS;
}
BENCHMARK(BM_IndexDatUntilSearchable)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_IndexTwiceTheMp3UntilSearchable(benchmark::State &state)
{
    for (auto _ : state) {
        Library twice(2 * g_library->files);
        g_mp3Double = Scan(twice, twice.mp3Root);
    }
    state.counters["files"] = g_mp3Double.files;
    state.counters["searchable_s"] = g_mp3Double.searchableS;
    state.counters["peak_MiB"] = g_mp3Double.peakMiB;
    state.counters["late_ms"] = g_mp3Double.lateMs;
}
BENCHMARK(BM_IndexTwiceTheMp3UntilSearchable)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Five users ask for the list of the indexed MP3 share at the same moment.
void BM_FiveShareListsAtOnce(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Client client(g_library->base);
        client.shares->ScanFolder(g_library->mp3Root, 0, true);
        client.RunUntil([&] { return client.follower.finished; });
        MemorySampler memory;
        Probe probe(client.pump);
        state.ResumeTiming();
        const auto start = Clock::now();
        for (int i = 0; i < kBrowsers; ++i) {
            MemStream empty;
            client.shares->OnShareListRequest("browser" + std::to_string(i), empty);
        }
        client.RunUntil([&] { return client.follower.sentAt.size() >= size_t(kBrowsers); });
        g_firstListS = Seconds(client.follower.sentAt.front() - start);
        g_lastListS = Seconds(client.follower.sentAt.back() - start);
        g_listLateMs = probe.maxLateMs;
        g_listBytes = client.follower.bytes;
        g_listMiB = memory.PeakMiB();
    }
    state.counters["first_s"] = g_firstListS;
    state.counters["last_s"] = g_lastListS;
    state.counters["late_ms"] = g_listLateMs;
    state.counters["list_bytes"] = g_listBytes;
}
BENCHMARK(BM_FiveShareListsAtOnce)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Posts share-list requests to the window thread's pump from a thread of
// its own, as the socket layer posts what peers send: kListPeers peers,
// each kListAsksPerSecond times a second.
class ListAskers : public Weakable {
public:
    ListAskers(ThreadPump &pump, FileSharingManager &shares)
        : m_pump(pump), m_shares(shares), m_thread([this] { Loop(); })
    {}
    ~ListAskers() override
    {
        m_stop = true;
        m_thread.join();
    }
    void Ask(int peer)
    {
        MemStream empty;
        m_shares.OnShareListRequest("peer" + std::to_string(peer), empty);
        ++asked;
        maxJobs = std::max(maxJobs, m_shares.GetBackgroundJobs());
    }
    int asked = 0;      // window thread
    size_t maxJobs = 0; // of the sharing thread, seen at the requests

private:
    void Loop()
    {
        auto next = Clock::now();
        while (!m_stop) {
            for (int peer = 0; peer < kListPeers; ++peer)
                m_pump.Post(new member_call1<ListAskers, int>(this, &ListAskers::Ask, peer));
            next += std::chrono::milliseconds(1000 / kListAsksPerSecond);
            std::this_thread::sleep_until(next);
        }
    }
    ThreadPump &m_pump;
    FileSharingManager &m_shares;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct FlatFigures {
    double indexedS = 0, peakMiB = 0;
    int asked = 0, sent = 0;
    size_t maxJobs = 0;
};

std::string g_flatRoot;

// The first indexing of the flat folder, from the start until the last file
// is indexed and the attribute cache written; with peers asking for the
// list throughout, or without.
FlatFigures IndexFlat(bool withAskers)
{
    FlatFigures figures;
    malloc_trim(0); // what earlier runs freed is not this run's
    Client client(g_library->base);
    MemorySampler memory;
    std::unique_ptr<ListAskers> askers;
    if (withAskers)
        askers = std::make_unique<ListAskers>(client.pump, *client.shares);
    const auto start = Clock::now();
    PostedStep walk([&] { client.shares->ScanFolder(g_flatRoot, 0, true); });
    walk.PostTo(client.pump);
    client.RunUntil([&] { return client.follower.finished; });
    figures.indexedS = Seconds(Clock::now() - start);
    if (askers) {
        figures.asked = askers->asked;
        figures.maxJobs = askers->maxJobs;
        askers.reset();
    }
    client.shares->WaitForBackgroundWork();
    figures.sent = int(client.follower.sentAt.size());
    figures.peakMiB = memory.PeakMiB();
    return figures;
}

FlatFigures g_flatQuiet, g_flatAsked;
double g_stopS = 0;
int g_stopIndexed = 0;

void BM_IndexFlatMp3(benchmark::State &state)
{
    for (auto _ : state)
        g_flatQuiet = IndexFlat(false);
    state.counters["indexed_s"] = g_flatQuiet.indexedS;
    state.counters["peak_MiB"] = g_flatQuiet.peakMiB;
}
BENCHMARK(BM_IndexFlatMp3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_IndexFlatMp3WhilePeersAskForTheList(benchmark::State &state)
{
    for (auto _ : state)
        g_flatAsked = IndexFlat(true);
    state.counters["indexed_s"] = g_flatAsked.indexedS;
    state.counters["peak_MiB"] = g_flatAsked.peakMiB;
    state.counters["asked"] = g_flatAsked.asked;
    state.counters["sent"] = g_flatAsked.sent;
    state.counters["max_jobs"] = double(g_flatAsked.maxJobs);
}
BENCHMARK(BM_IndexFlatMp3WhilePeersAskForTheList)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A quit a tenth of the way into the first indexing of the flat folder: the
// stop of the indexing, which ends the indexing thread and writes what it
// read.
void BM_StopDuringFlatIndexing(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Client client(g_library->base);
        PostedStep walk([&] { client.shares->ScanFolder(g_flatRoot, 0, true); });
        walk.PostTo(client.pump);
        client.RunUntil([&] { return client.shares->GetFilesIndexed() >= g_library->files / 10; });
        state.ResumeTiming();
        const auto start = Clock::now();
        client.shares->StopIndexing();
        g_stopS = Seconds(Clock::now() - start);
        g_stopIndexed = client.shares->GetFilesIndexed();
    }
    state.counters["stop_s"] = g_stopS;
    state.counters["indexed"] = g_stopIndexed;
}
BENCHMARK(BM_StopDuringFlatIndexing)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Reads everything a peer connection brings, on a thread of its own, and
// counts the shared-file lists among the frames.
class ListReader {
public:
    explicit ListReader(int fd) : m_fd(fd), m_thread([this] { Run(); }) {}
    ~ListReader()
    {
        m_stop = true;
        m_thread.join();
    }
    int Lists() const { return m_lists.load(); }

private:
    void Run()
    {
        std::string pending;
        std::vector<char> buffer(1 << 16);
        while (!m_stop.load()) {
            pollfd entry{m_fd, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n <= 0)
                return;
            pending.append(buffer.data(), size_t(n));
            size_t at = 0;
            while (pending.size() - at >= 8) {
                const auto byte = [&](size_t i) { return uint32_t(uint8_t(pending[at + i])); };
                const uint32_t length = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
                if (pending.size() - at < 4 + size_t(length))
                    break;
                const uint32_t code = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
                if (code == FileSharingManager::PM_SHARED_FILE_LIST)
                    ++m_lists;
                at += 4 + size_t(length);
            }
            pending.erase(0, at);
        }
    }
    int m_fd;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_lists{0};
    std::thread m_thread;
};

// Watches the peer side while the scene runs: the most its messages for
// users without a connection held.
class QueueWatch : public Weakable {
public:
    explicit QueueWatch(PeerProxy &proxy) : m_proxy(proxy) {}
    void Check() { most = std::max(most, m_proxy.GetQueuedBytes()); }
    uint64_t most = 0;

private:
    PeerProxy &m_proxy;
};

// The shared-file lists sent, by user.
class ListsSent : public Weakable {
public:
    void OnSent(std::string user, int code, MemStream)
    {
        if (code == FileSharingManager::PM_SHARED_FILE_LIST)
            ++byUser[user];
    }
    std::map<std::string, int> byUser;
};

struct RepeatFigures {
    double indexedS = 0, peakMiB = 0, atAsksMiB = 0, endMiB = 0, lateMs = 0;
    int toReader = 0, readerGot = 0, toLeaver = 0;
    uint64_t mostQueuedBytes = 0;
};

// The first indexing of the flat folder with the client's socket layer and
// peer side on the window thread's pump, as in the program (the server's end
// of its connection only drains what the client sends, so an attempt to
// reach a user waits for an address that does not come); once the indexing
// is under way, two peers each ask that many times at once (none: no
// peers).
RepeatFigures IndexFlatWithThePeerSide(int asksEach)
{
    RepeatFigures figures;
    setenv("MARLPINE_NO_PORT_MAPPING", "1", 1);
    malloc_trim(0); // what earlier runs freed is not this run's
    std::string data = g_library->base + "/data-XXXXXX";
    if (!mkdtemp(data.data()))
        std::abort();
    bench::ClassicNetworkSide side("sharer", 1024);
    ThreadPump &pump = side.pump;
    auto addresses = std::make_unique<UserAddressManager>();
    auto persistence = std::make_unique<PersistenceManager>(data);
    auto registry = std::make_unique<FileAttributeManager>();
    auto translator = std::make_unique<StringAttributeTranslator>();
    auto mp3 = std::make_unique<MP3AttributeExtractor>();
    auto shares = std::make_unique<FileSharingManager>([](const std::string &) { return false; });
    persistence->LoadAll();
    Follower follower;
    shares->IndexingFinished.Connect(&follower, &Follower::OnFinished);
    ListsSent sent;
    shares->PeerMessageSent.Connect(&sent, &ListsSent::OnSent);

    side.ConnectDrainedServer();
    side.peers->Start();
    RunUntil(pump, [&] { return side.peers->GetListenPort() != 0; });
    const uint16_t port = uint16_t(side.peers->GetListenPort());

    {
        MemorySampler memory;
        Probe probe(pump);
        QueueWatch queue(*side.proxy);
        pump.Schedule(new member_call0<QueueWatch>(&queue, &QueueWatch::Check), 10, true);
        const auto start = Clock::now();
        PostedStep walk([&] { shares->ScanFolder(g_flatRoot, 0, true); });
        walk.PostTo(pump);
        RunUntil(pump, [&] { return shares->GetFilesIndexed() >= g_library->files / 50; });

        std::string asks;
        for (int i = 0; i < asksEach; ++i) {
            std::string ask;
            bench::PutU32(ask, FileSharingManager::PM_GET_SHARED_FILE_LIST);
            asks += bench::FrameOf(ask);
        }
        int leaver = -1, reader = -1;
        std::unique_ptr<ListReader> lists;
        if (asksEach > 0) {
            leaver = bench::ConnectFrom(kLoopback + 1, port);
            reader = bench::ConnectFrom(kLoopback + 2, port);
            bench::SendAll(leaver, bench::FramedPeerInit("leaver", "P") + asks);
            ::shutdown(leaver, SHUT_WR); // leaves once all is read
            bench::SendAll(reader, bench::FramedPeerInit("reader", "P") + asks);
            lists = std::make_unique<ListReader>(reader);
        }
        figures.atAsksMiB = ResidentNowMiB();
        RunUntil(pump, [&] { return follower.finished; });
        figures.indexedS = Seconds(Clock::now() - start);
        shares->WaitForBackgroundWork();
        RunUntil(pump, [&] { return shares->GetBackgroundJobs() == 0; });
        figures.lateMs = probe.maxLateMs;
        figures.peakMiB = memory.PeakMiB();
        figures.endMiB = ResidentNowMiB();
        figures.mostQueuedBytes = queue.most;
        figures.toReader = sent.byUser["reader"];
        figures.toLeaver = sent.byUser["leaver"];
        if (lists) {
            const auto readBy = Clock::now() + std::chrono::seconds(30);
            RunUntil(pump, [&] { return lists->Lists() >= figures.toReader || Clock::now() > readBy; });
            figures.readerGot = lists->Lists();
            lists.reset();
            ::close(leaver);
            ::close(reader);
        }
    }
    side.CloseConnections();
    shares->StopIndexing();
    shares.reset();
    mp3.reset();
    translator.reset();
    registry.reset();
    addresses.reset();
    persistence.reset();
    if (std::system(("rm -rf '" + data + "'").c_str()) != 0) {}
    return figures;
}

RepeatFigures g_peerSideQuiet, g_askedOnce, g_repeated;

void BM_IndexFlatMp3WithThePeerSide(benchmark::State &state)
{
    for (auto _ : state)
        g_peerSideQuiet = IndexFlatWithThePeerSide(0);
    state.counters["indexed_s"] = g_peerSideQuiet.indexedS;
    state.counters["peak_MiB"] = g_peerSideQuiet.peakMiB;
}
BENCHMARK(BM_IndexFlatMp3WithThePeerSide)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_IndexFlatMp3WhilePeersAskOnce(benchmark::State &state)
{
    for (auto _ : state)
        g_askedOnce = IndexFlatWithThePeerSide(1);
    state.counters["indexed_s"] = g_askedOnce.indexedS;
    state.counters["peak_MiB"] = g_askedOnce.peakMiB;
}
BENCHMARK(BM_IndexFlatMp3WhilePeersAskOnce)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_IndexFlatMp3WhilePeersRepeatTheirAsk(benchmark::State &state)
{
    for (auto _ : state)
        g_repeated = IndexFlatWithThePeerSide(kRepeatedAsks);
    state.counters["indexed_s"] = g_repeated.indexedS;
    state.counters["peak_MiB"] = g_repeated.peakMiB;
    state.counters["to_reader"] = g_repeated.toReader;
    state.counters["to_leaver"] = g_repeated.toLeaver;
    state.counters["most_queued_MiB"] = double(g_repeated.mostQueuedBytes) / (1 << 20);
}
BENCHMARK(BM_IndexFlatMp3WhilePeersRepeatTheirAsk)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Posts a peer's folder-contents requests for the whole share to the window
// thread's pump from a thread of its own, as fast as the socket layer would
// hand over a burst of such small messages.
class ContentsFlooder : public Weakable {
public:
    ContentsFlooder(ThreadPump &pump, FileSharingManager &shares) : m_pump(pump), m_shares(shares) {}
    ~ContentsFlooder() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    void Start()
    {
        m_thread = std::thread([this] {
            for (uint32_t token = 1; token <= uint32_t(kContentsFlood); ++token)
                m_pump.Post(new member_call1<ContentsFlooder, uint32_t>(this, &ContentsFlooder::Ask, token));
        });
    }
    void Ask(uint32_t token)
    {
        MemStream request;
        WriteValue(request, token);
        request << std::string();
        const auto start = Clock::now();
        m_shares.OnFolderContentsRequest("flooder", request);
        longestMs = std::max(longestMs, Seconds(Clock::now() - start) * 1000);
        ++asked;
    }
    int asked = 0;
    double longestMs = 0; // the longest one request kept the window thread

private:
    ThreadPump &m_pump;
    FileSharingManager &m_shares;
    std::thread m_thread;
};

struct ContentsFigures {
    int folders = 0, answered = 0;
    double lateMs = 0, longestMs = 0, answeredS = 0, addedMiB = 0, listRequestMs = 0;
    size_t maxJobs = 0;
};
ContentsFigures g_contents;

void BM_FolderContentsOfTheWholeShareAskedAThousandTimes(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Client client(g_library->base);
        client.shares->ScanFolder(g_library->mp3Root, 0, true);
        client.RunUntil([&] { return client.follower.finished; });
        // What one request for the shared-file list of the same share takes
        // of the window thread, when no list is kept: the list is written.
        MemStream empty;
        const auto listAsked = Clock::now();
        client.shares->OnShareListRequest("browser", empty);
        g_contents.listRequestMs = Seconds(Clock::now() - listAsked) * 1000;
        client.RunUntil([&] { return !client.follower.sentAt.empty(); });
        bench::SentCount follower(FileSharingManager::PM_SHARED_FILES_IN_FOLDER);
        client.shares->PeerMessageSent.Connect(&follower, &bench::SentCount::OnSent);
        const double before = ResidentNowMiB();
        MemorySampler memory;
        Probe probe(client.pump);
        struct Jobs : Weakable {
            FileSharingManager *shares;
            size_t most = 0;
            void Check() { most = std::max(most, shares->GetBackgroundJobs()); }
        } jobs;
        jobs.shares = client.shares.get();
        client.pump.Schedule(new member_call0<Jobs>(&jobs, &Jobs::Check), 10, true);
        state.ResumeTiming();
        const auto start = Clock::now();
        ContentsFlooder flooder(client.pump, *client.shares);
        flooder.Start();
        client.RunUntil([&] {
            return flooder.asked == kContentsFlood && client.shares->GetWaitingContentsRequests() == 0 &&
                   client.shares->GetBackgroundJobs() == 0;
        });
        client.shares->WaitForBackgroundWork();
        client.RunUntil([&] { return client.shares->GetBackgroundJobs() == 0; });
        g_contents.answeredS = Seconds(Clock::now() - start);
        g_contents.folders = int(client.shares->GetFolderIndex().size());
        g_contents.answered = follower.count;
        g_contents.lateMs = probe.maxLateMs;
        g_contents.longestMs = flooder.longestMs;
        g_contents.addedMiB = memory.PeakMiB() - before;
        g_contents.maxJobs = jobs.most;
    }
    state.counters["answered"] = g_contents.answered;
    state.counters["late_ms"] = g_contents.lateMs;
    state.counters["longest_request_ms"] = g_contents.longestMs;
}
BENCHMARK(BM_FolderContentsOfTheWholeShareAskedAThousandTimes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

const char *Verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

} // namespace

int main(int argc, char **argv)
{
    g_library = std::make_unique<Library>(5000 * kFilesPerAlbum);
    g_flatRoot = g_library->base + "/Flat";
    if (!bench::WriteFlatMp3Folder(g_flatRoot, g_library->files))
        return 1;
    if (!bench::RunBenchmarks(&argc, argv))
        return 1;
    if (g_mp3.files > 0) {
        std::printf(
            "classic share of %d MP3 files: searchable after %.1f s (goal: within %.0f s, %s), peak resident "
            "%.0f MiB (goal: under %.0f MiB, %s), window thread at most %.0f ms late (goal: under %.0f ms, %s)\n",
            g_mp3.files, g_mp3.searchableS, kSearchableGoalS, Verdict(g_mp3.searchableS <= kSearchableGoalS),
            g_mp3.peakMiB, kMemoryGoalMiB, Verdict(g_mp3.peakMiB < kMemoryGoalMiB), g_mp3.lateMs, kLatenessGoalMs,
            Verdict(g_mp3.lateMs < kLatenessGoalMs));
    }
    if (g_dat.files > 0) {
        std::printf("classic share of the same %d files as .dat (no attribute reader): searchable after %.1f s, peak "
                    "resident %.0f MiB, window thread at most %.0f ms late (for comparison)\n",
                    g_dat.files, g_dat.searchableS, g_dat.peakMiB, g_dat.lateMs);
    }
    if (g_mp3Double.files > 0 && g_mp3.files > 0) {
        const double ratio = g_mp3Double.searchableS / g_mp3.searchableS;
        std::printf("classic share of %d MP3 files: searchable after %.1f s, %.2f times the time of %d (goal: about 2, "
                    "at most 2.5, %s), peak resident %.0f MiB (goal: under %.0f MiB, %s), window thread at most %.0f "
                    "ms late (goal: under %.0f ms, %s)\n",
                    g_mp3Double.files, g_mp3Double.searchableS, ratio, g_mp3.files, Verdict(ratio <= 2.5),
                    g_mp3Double.peakMiB, kMemoryGoalMiB, Verdict(g_mp3Double.peakMiB < kMemoryGoalMiB),
                    g_mp3Double.lateMs, kLatenessGoalMs, Verdict(g_mp3Double.lateMs < kLatenessGoalMs));
    }
    if (g_lastListS > 0) {
        std::printf(
            "classic shared-file list of %d MP3 files (%u bytes compressed) to %d users asking at once: first "
            "after %.2f s, last after %.2f s (goal: each within %.0f s, %s), window thread at most %.0f ms late "
            "(goal: under %.0f ms, %s), peak resident %.0f MiB\n",
            g_mp3.files > 0 ? g_mp3.files : g_library->files, g_listBytes, kBrowsers, g_firstListS, g_lastListS,
            kListGoalS, Verdict(g_lastListS <= kListGoalS), g_listLateMs, kLatenessGoalMs,
            Verdict(g_listLateMs < kLatenessGoalMs), g_listMiB);
    }
    if (g_flatQuiet.peakMiB > 0 && g_flatAsked.peakMiB > 0) {
        const double added = g_flatAsked.peakMiB - g_flatQuiet.peakMiB;
        std::printf("classic first indexing of %d MP3 files in one folder: peak resident %.0f MiB, indexed after %.1f "
                    "s; the same while %d peers ask for the shared-file list %d times a second each (%d requests, "
                    "%d lists sent, at most %zu jobs on the sharing thread): peak resident %.0f MiB, %+.0f MiB "
                    "(goal: under %.0f MiB more, %s), indexed after %.1f s\n",
                    g_library->files, g_flatQuiet.peakMiB, g_flatQuiet.indexedS, kListPeers, kListAsksPerSecond,
                    g_flatAsked.asked, g_flatAsked.sent, g_flatAsked.maxJobs, g_flatAsked.peakMiB, added,
                    kListsMemoryGoalMiB, Verdict(added < kListsMemoryGoalMiB), g_flatAsked.indexedS);
    }
    if (g_stopIndexed > 0) {
        std::printf("classic stop %d files into the first indexing of %d MP3 files in one folder: %.2f s until the "
                    "indexing thread ended and what it read was saved (goal: under %.0f s, %s)\n",
                    g_stopIndexed, g_library->files, g_stopS, kStopGoalS, Verdict(g_stopS < kStopGoalS));
    }
    if (g_repeated.peakMiB > 0 && g_askedOnce.peakMiB > 0 && g_peerSideQuiet.peakMiB > 0) {
        const double once = g_askedOnce.peakMiB - g_peerSideQuiet.peakMiB;
        const double repeated = g_repeated.peakMiB - g_peerSideQuiet.peakMiB;
        std::printf("classic first indexing of %d MP3 files in one folder with the socket layer and peer side in the "
                    "process: peak resident %.0f MiB; while two peers ask for the shared-file list once each: peak "
                    "%.0f MiB (%+.0f MiB); while they ask %d times each at once (one leaves, one reads): resident "
                    "%.0f MiB when they asked, peak %.0f MiB (%+.0f MiB), %+.0f MiB over one request each (goal: "
                    "under %.0f MiB, %s); lists sent to the reader %d (it read %d), to the one that left %d; at most "
                    "%.1f MiB waiting for a connection in the peer side; window thread at most %.0f ms late (goal: "
                    "under %.0f ms, %s); indexed after %.1f s\n",
                    g_library->files, g_peerSideQuiet.peakMiB, g_askedOnce.peakMiB, once, kRepeatedAsks,
                    g_repeated.atAsksMiB, g_repeated.peakMiB, repeated, repeated - once, kRepeatsMemoryGoalMiB,
                    Verdict(repeated - once < kRepeatsMemoryGoalMiB), g_repeated.toReader, g_repeated.readerGot,
                    g_repeated.toLeaver, double(g_repeated.mostQueuedBytes) / (1 << 20), g_repeated.lateMs,
                    kLatenessGoalMs, Verdict(g_repeated.lateMs < kLatenessGoalMs), g_repeated.indexedS);
    }
    if (g_contents.folders > 0) {
        std::printf("classic contents of the whole share (%d folders) asked %d times at once by one peer: %d "
                    "answered, all after %.2f s, at most %zu jobs on the sharing thread; the longest request took the "
                    "window thread %.1f ms (goal: no more than a shared-file list's request, %.1f ms, allowing for "
                    "noise twice that, %s), which ran at most %.0f ms late (goal: under %.0f ms, %s); peak resident "
                    "%+.0f MiB (goal: under %.0f MiB more, %s)\n",
                    g_contents.folders, kContentsFlood, g_contents.answered, g_contents.answeredS, g_contents.maxJobs,
                    g_contents.longestMs, g_contents.listRequestMs,
                    Verdict(g_contents.longestMs <= 2 * g_contents.listRequestMs), g_contents.lateMs, kLatenessGoalMs,
                    Verdict(g_contents.lateMs < kLatenessGoalMs), g_contents.addedMiB, kListsMemoryGoalMiB,
                    Verdict(g_contents.addedMiB < kListsMemoryGoalMiB));
    }
    g_library.reset();
    return 0;
}
