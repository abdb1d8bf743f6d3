// MarlpineQt sharing the music library of Varn's scan benchmark (100,000
// small MP3 files in 5,000 album folders): the start-up scan from its start
// until the share totals can be reported, and the resident memory's highest
// sample meanwhile; beside the same files named .dat. For comparison with
// bench_classic_scan, which prints Varn's figures.
#include "bench/benchsupport.h"
#include "bench/mp3library.h"

#include "qtclient/transfers/sharedfoldersmanager.h"

#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/periodictimers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using bench::MemorySampler;
using Clock = std::chrono::steady_clock;

// Times the start-up scan of one shared folder and samples the peak resident memory while it runs,
// once for the MP3 library and once for the same files named .dat. main stops the client's
// periodic timers and builds the library before any benchmark runs, so neither is timed. Each
// benchmark calls Scan, which builds its own store, server and share manager around the folder and
// tears them down again. The results go into two global records that main prints together after
// all benchmarks have finished.
std::unique_ptr<bench::Library> g_library;

// Each record stays all zero until its benchmark runs.
struct Figures {
    int files = 0;
    double seconds = 0, peakMiB = 0;
} g_mp3, g_dat;

Figures Scan(const std::string &root)
{
    Figures figures;
    // Returns freed heap to the system first, so memory released by an earlier scan weighs less in
    // this scan's peak.
    malloc_trim(0);
    MemorySampler memory;
    ScopedDataStore store;
    DeclareSettingTypes(store);
    auto saver = std::make_unique<DataSaver>(1);
    auto server = std::make_unique<Server>();
    server->RegisterItemTypes();
    auto shares = std::make_unique<SharedFoldersManager>();
    SharedFoldersManager::Services services;
    // These stub services send nothing and always report a free upload slot, so the scan runs
    // without a peer layer.
    services.sendMessage = [](const QString &, const MemStream &) {};
    services.hasFreeUploadSlot = [] { return true; };
    services.queuedUploadCount = [] { return 0; };
    services.unshareUser = [](const QString &) {};
    shares->SetServices(services);
    SetGlobalSetting("username", "me");
    store["shared_folder"][QString::fromStdString(root)].Ensure("shared_public");
    // The clock starts only after the folder is declared, so only the scan itself is timed.
    const auto start = Clock::now();
    shares->RescanShares();
    // WaitForMoreEvents blocks until something arrives, so the loop does not spin while IsScanning
    // stays true.
    while (shares->IsScanning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.files = shares->SharedFileCount();
    figures.peakMiB = memory.PeakMiB();
    // Torn down before returning, in reverse order of creation; the store goes last when it leaves
    // scope.
    shares.reset();
    server.reset();
    saver.reset();
    return figures;
}

void BM_QtScanMp3(benchmark::State &state)
{
    for (auto _ : state)
        g_mp3 = Scan(g_library->mp3Root);
    state.counters["files"] = g_mp3.files;
    state.counters["scan_s"] = g_mp3.seconds;
    state.counters["peak_MiB"] = g_mp3.peakMiB;
}
// Wall time is reported because the scan spends its time waiting in the event loop.
BENCHMARK(BM_QtScanMp3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_QtScanDat(benchmark::State &state)
{
    for (auto _ : state)
        g_dat = Scan(g_library->datRoot);
    state.counters["files"] = g_dat.files;
    state.counters["scan_s"] = g_dat.seconds;
    state.counters["peak_MiB"] = g_dat.peakMiB;
}
BENCHMARK(BM_QtScanDat)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("MARLPINE_NO_PORT_MAPPING", "1");
    QCoreApplication app(argc, argv);
    PeriodicTimers *timers = PeriodicTimers::Instance();
    for (QTimer *t : {timers->FiveSecondTimer(), timers->ThirtySecondTimer(), timers->FiveMinuteTimer(),
                      timers->TenMinuteTimer(), timers->HourTimer()})
        t->stop();
    // With 5,000 albums of kFilesPerAlbum files each, the library is built once and shared by both
    // benchmarks.
    g_library = std::make_unique<bench::Library>(5000 * bench::kFilesPerAlbum);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // This prints only if the MP3 benchmark ran, for example when a filter selects it; the .dat
    // figures stay zero if their benchmark did not run.
    if (g_mp3.files > 0)
        std::printf("MarlpineQt share of %d MP3 files (Varn's scan library): scanned after %.1f s, peak resident %.0f "
                    "MiB; as .dat: %.1f s, %.0f MiB (for comparison with Varn's figures)\n",
                    g_mp3.files, g_mp3.seconds, g_mp3.peakMiB, g_dat.seconds, g_dat.peakMiB);
    g_library.reset();
    return 0;
}
