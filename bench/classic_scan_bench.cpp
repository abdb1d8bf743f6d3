// Varn sharing a music library: 100,000 small MP3 files (real MPEG frames
// that the attribute reader parses) in 5,000 album folders, indexed from the
// start until a search for them is answered, with the attribute cache saved
// as the client saves it; next to the same files named .dat (nothing reads
// them) and to 200,000 MP3 files. Then five users asking at once for the
// shared-file list of the 100,000 MP3 files. Throughout, a probe thread posts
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
#include "bench/mp3library.h"

#include "classic/core/functor.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/threadpump.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/mp3attributeextractor.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/stringattributetranslator.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::kFilesPerAlbum;
using bench::Library;
using Clock = std::chrono::steady_clock;

constexpr double kSearchableGoalS = 60;
constexpr double kMemoryGoalMiB = 512;
constexpr double kLatenessGoalMs = 2000;
constexpr double kListGoalS = 30;
constexpr int kBrowsers = 5;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double ResidentNowMiB()
{
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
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

// The resident memory's highest sample.
class MemorySampler {
public:
    MemorySampler() : m_thread([this] { Loop(); }) {}
    ~MemorySampler()
    {
        m_stop = true;
        m_thread.join();
    }
    double PeakMiB() const { return m_peak.load(); }

private:
    void Loop()
    {
        while (!m_stop) {
            m_peak = std::max(m_peak.load(), ResidentNowMiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_peak{0};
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
    void RunUntil(std::function<bool()> done)
    {
        Until until(pump, std::move(done));
        pump.AddLoopCall(new member_call0<Until>(&until, &Until::Check));
        pump.Run(false);
    }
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
    struct Walk : Weakable {
        std::function<void()> run;
        void Run() { run(); }
    } walk;
    walk.run = [&] {
        client.shares->ScanFolder(root, 0, true);
        figures.walkS = Seconds(Clock::now() - start);
        walked = true;
    };
    client.pump.Post(new member_call0<Walk>(&walk, &Walk::Run));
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

const char *Verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

} // namespace

int main(int argc, char **argv)
{
    g_library = std::make_unique<Library>(5000 * kFilesPerAlbum);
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
    g_library.reset();
    return 0;
}
