// The share of the Qt client at 1,000,000 files: the start-up scan from its
// start until the share totals can be reported (next to find's walk of the
// same tree, in the same run), answers to 1,000 different searches (median
// and 99th percentile per query, in the answering thread's time) and the
// compressed shared-file list; the figures are printed next to their goals at
// the end. Beside the answers it times zlib alone on each reply's body at the
// level the protocol asks for, which no answer can go below, and the answers
// without that compression.
//
// Environment: MARLPINE_BENCH_SHARE_FILES (the share's size),
// MARLPINE_BENCH_SHARE_DIR (keeps the generated tree between runs),
// MARLPINE_BENCH_SEARCH_ROUNDS (answers each search that many times, for a
// profiler), MARLPINE_BENCH_ONLY (answers only that search text) and
// MARLPINE_BENCH_SLOW (lists every answer slower than 1 ms).
#include "qtclient/transfers/sharedfoldersmanager.h"

#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/periodictimers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

// The share's size: MARLPINE_BENCH_SHARE_FILES files (default 1,000,000), 20
// to a folder, two folder levels (artist, then album) under the root.
constexpr int kFilesPerFolder = 20;
constexpr int kAlbumsPerArtist = 10;
// Words are drawn from a vocabulary of this many with Zipf weights, as in
// real names: a few words are everywhere, most are rare.
constexpr int kVocabulary = 40000;
constexpr int kQueries = 1000;

int ShareFiles()
{
    bool ok = false;
    const int files = qEnvironmentVariableIntValue("MARLPINE_BENCH_SHARE_FILES", &ok);
    return ok && files > 0 ? files : 1000000;
}

// Word i of the vocabulary: three syllables (40^3 = 64,000 distinct words),
// letters only, so that every word is indexable.
QString Word(int i)
{
    static const char* const syllables[] = {"ka",  "lo",  "mir", "sen", "tu",  "vad", "el",  "qua", "ros", "bin",
                                            "dor", "fe",  "gal", "hu",  "jin", "pol", "ar",  "bes", "cor", "dun",
                                            "er",  "fis", "gor", "hal", "is",  "jor", "kel", "lum", "mo",  "nar",
                                            "ol",  "pes", "rin", "sol", "tam", "ul",  "ver", "wen", "yal", "zo"};
    QString word;
    for (int n = i, k = 0; k < 3; ++k, n /= 40)
        word += QLatin1String(syllables[n % 40]);
    return word;
}

// Zipf-distributed word numbers.
class Vocabulary {
public:
    Vocabulary()
    {
        std::vector<double> weights(kVocabulary);
        for (int i = 0; i < kVocabulary; ++i)
            weights[size_t(i)] = 1.0 / double(i + 1);
        m_words = std::discrete_distribution<int>(weights.begin(), weights.end());
    }
    int operator()(std::mt19937& random) { return m_words(random); }

private:
    std::discrete_distribution<int> m_words;
};

// The generated tree, made once per run (empty files: the scan reads no
// audio attributes).
struct Tree {
    QTemporaryDir dir{QDir::tempPath() + "/marlpine-shares-bench-XXXXXX"};
    QString root;
    int files = 0;
    // Per file: its artist word and the three words of its name.
    std::vector<std::array<int, 4>> words;

    Tree()
    {
        // MARLPINE_BENCH_SHARE_DIR keeps the tree between runs (it takes
        // minutes to make); the names come from the same seed either way.
        const QString kept = qEnvironmentVariable("MARLPINE_BENCH_SHARE_DIR");
        root = (kept.isEmpty() ? dir.path() : kept) + "/Share";
        const QString marker = root + QString("/.complete-%1").arg(ShareFiles());
        const bool make = !QFile::exists(marker);
        std::mt19937 random(7);
        Vocabulary vocabulary;
        const int wanted = ShareFiles();
        words.reserve(size_t(wanted));
        for (int artist = 0; files < wanted; ++artist) {
            const int artistWord = vocabulary(random);
            const QString artistFolder = QString("%1/%2 %3").arg(root, Word(artistWord)).arg(artist);
            for (int album = 0; album < kAlbumsPerArtist && files < wanted; ++album) {
                const QString folder = QString("%1/%2 %3 (%4)")
                                           .arg(artistFolder, Word(vocabulary(random)), Word(vocabulary(random)))
                                           .arg(album);
                if (make)
                    QDir().mkpath(folder);
                for (int f = 0; f < kFilesPerFolder && files < wanted; ++f) {
                    const std::array<int, 4> w = {artistWord, vocabulary(random), vocabulary(random),
                                                  vocabulary(random)};
                    const off_t size = off_t(random() % 10000000);
                    ++files;
                    words.push_back(w);
                    if (!make)
                        continue;
                    const QString name = QString("%1 - %2 %3 %4.dat")
                                             .arg(f + 1, 2, 10, QChar('0'))
                                             .arg(Word(w[1]), Word(w[2]), Word(w[3]));
                    const int fd =
                        ::open(QFile::encodeName(folder + "/" + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    if (fd < 0 || ::ftruncate(fd, size) != 0)
                        std::abort();
                    ::close(fd);
                }
            }
        }
        if (make && !kept.isEmpty())
            QFile(marker).open(QIODevice::WriteOnly);
    }
};

Tree& SharedTree()
{
    static Tree tree;
    return tree;
}

// A client's store with the shares manager over the tree.
struct Client {
    ScopedDataStore store;
    std::unique_ptr<DataSaver> saver;
    std::unique_ptr<Server> server;
    std::unique_ptr<SharedFoldersManager> shares;
    qint64 bytesSent = 0;
    MemStream lastMessage;

    Client()
    {
        DeclareSettingTypes(store);
        saver = std::make_unique<DataSaver>(1);
        server = std::make_unique<Server>();
        server->RegisterItemTypes();
        shares = std::make_unique<SharedFoldersManager>();
        SharedFoldersManager::Services services;
        services.sendMessage = [this](const QString&, const MemStream& m) {
            bytesSent += m.size();
            lastMessage = m; // shares the bytes, copies none
        };
        services.hasFreeUploadSlot = [] { return true; };
        services.queuedUploadCount = [] { return 0; };
        services.unshareUser = [](const QString&) {};
        shares->SetServices(services);
        SetGlobalSetting("username", "me");
        store["shared_folder"][SharedTree().root].Ensure("shared_public");
    }

    ~Client()
    {
        shares.reset();
        server.reset();
        saver.reset();
    }

    // The start-up scan; returns the file total the server would be told.
    int Scan()
    {
        shares->RescanShares();
        // Sleeps between events as the client's event loop does, so that
        // waiting for the scanner takes no processor from it.
        while (shares->IsScanning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(shares->SharedFolderCount());
        return shares->SharedFileCount();
    }
};

std::unique_ptr<Client> client;

// The figures printed next to their goals at the end of the run.
struct Figures {
    double scanMs = 0;
    double findMs = 0;
    double medianUs = 0;
    double p99Us = 0;
    double compressionMedianUs = 0;
    double compressionP99Us = 0;
    double restMedianUs = 0;
    double restP99Us = 0;
    int queries = 0;
    int compressionOverGoal = 0;
    double indexBytesPerFile = 0;
} figures;

Client& ScannedClient()
{
    if (!client) {
        const size_t before = mallinfo2().uordblks;
        client = std::make_unique<Client>();
        const int files = client->Scan();
        if (files > 0)
            figures.indexBytesPerFile = double(mallinfo2().uordblks - before) / files;
    }
    return *client;
}

void BM_ScanUntilShareTotals(benchmark::State& state)
{
    const Tree& tree = SharedTree();
    int files = 0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<Client>();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        files = fresh->Scan();
        spent += std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    if (files != tree.files)
        state.SkipWithError("the scan did not index every file");
    figures.scanMs = double(std::chrono::duration_cast<std::chrono::microseconds>(spent).count()) / 1000.0 /
                     double(state.iterations());
    state.counters["files"] = files;
    state.counters["files_per_second"] =
        benchmark::Counter(double(files) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanUntilShareTotals)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FindWalk(benchmark::State& state)
{
    const Tree& tree = SharedTree();
    for (auto _ : state) {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        find.start("find", {tree.root, "-printf", "%s %p\n"});
        find.waitForFinished(-1);
        figures.findMs = double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["files_per_second"] =
        benchmark::Counter(double(tree.files) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindWalk)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

struct Query {
    int kind;
    QString text;
};

const char* const kKindNames[] = {"pair", "triple", "pair_excluding", "artist_and_name", "single", "none"};

// Searches as users type them: mostly words of one file's name (a few
// results each), some single words (hundreds of results) and some that find
// nothing or too much to answer.
std::vector<Query> Queries()
{
    const Tree& tree = SharedTree();
    std::vector<Query> queries;
    std::mt19937 random(11);
    const auto anyFile = [&]() -> const std::array<int, 4>& { return tree.words[random() % tree.words.size()]; };
    while (queries.size() < size_t(kQueries)) {
        const int roll = int(random() % 100);
        const std::array<int, 4>& w = anyFile();
        Query q;
        if (roll < 40) {
            q = {0, Word(w[1]) + " " + Word(w[3])};
        } else if (roll < 55) {
            q = {1, Word(w[1]) + " " + Word(w[2]) + " " + Word(w[3])};
        } else if (roll < 70) {
            q = {2, Word(w[1]) + " " + Word(w[2]) + " -" + Word(int(random() % kVocabulary))};
        } else if (roll < 80) {
            q = {3, Word(w[0]) + " " + Word(w[2])};
        } else if (roll < 95) {
            q = {4, Word(w[1])};
        } else {
            // Too broad to answer, or a word nobody has.
            q = {5, roll % 2 ? Word(int(random() % 10)) : Word(w[1]) + "nowhere"};
        }
        if (std::none_of(queries.begin(), queries.end(), [&](const Query& o) { return o.text == q.text; }))
            queries.push_back(q);
    }
    return queries;
}

// The answering thread's own time: the answer runs synchronously on it, and
// this leaves out the time other processes of a busy machine take from it.
qint64 ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The thread time zlib alone takes for the body of a sent message (the u32
// code, then the zlib stream of the body) at the protocol's level.
qint64 CompressionNs(const MemStream& message)
{
    if (message.size() <= 4)
        return 0;
    const z_const Bytef* in = reinterpret_cast<const Bytef*>(message.data() + 4);
    std::vector<Bytef> body;
    z_stream inflater{};
    if (inflateInit(&inflater) != Z_OK)
        std::abort();
    inflater.next_in = const_cast<Bytef*>(in);
    inflater.avail_in = uInt(message.size() - 4);
    int rc = Z_OK;
    while (rc == Z_OK) {
        body.resize(body.size() + 65536);
        inflater.next_out = body.data() + inflater.total_out;
        inflater.avail_out = uInt(body.size() - inflater.total_out);
        rc = inflate(&inflater, Z_NO_FLUSH);
    }
    body.resize(inflater.total_out);
    inflateEnd(&inflater);
    if (rc != Z_STREAM_END)
        std::abort();
    std::vector<Bytef> out(compressBound(uLong(body.size())));
    uLongf length = uLongf(out.size());
    const qint64 start = ThreadCpuNs();
    if (compress2(out.data(), &length, body.data(), uLong(body.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        std::abort();
    return ThreadCpuNs() - start;
}

double Percentile(std::vector<qint64> values, int percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return double(values[values.size() * size_t(percent) / 100]) / 1000.0;
}

void BM_SearchAnswer(benchmark::State& state)
{
    Client& client = ScannedClient();
    std::vector<Query> queries = Queries();
    if (qEnvironmentVariableIsSet("MARLPINE_BENCH_ONLY"))
        queries = {Query{0, qEnvironmentVariable("MARLPINE_BENCH_ONLY")}};
    // More rounds per query (MARLPINE_BENCH_SEARCH_ROUNDS) for profiling.
    const int rounds = std::max(1, qEnvironmentVariableIntValue("MARLPINE_BENCH_SEARCH_ROUNDS"));
    std::vector<qint64> all;
    std::vector<qint64> compression;
    std::vector<qint64> rest;
    std::vector<std::vector<qint64>> byKind(6);
    int answered = 0;
    for (auto _ : state) {
        all.clear();
        compression.clear();
        rest.clear();
        for (auto& kind : byKind)
            kind.clear();
        answered = 0;
        quint32 token = 0;
        for (const Query& query : queries) {
            const qint64 before = client.bytesSent;
            const qint64 start = ThreadCpuNs();
            for (int round = 0; round < rounds; ++round)
                answered += client.shares->AnswerSearch("stranger", ++token, query.text) ? 1 : 0;
            const qint64 ns = (ThreadCpuNs() - start) / rounds;
            if (qEnvironmentVariableIsSet("MARLPINE_BENCH_SLOW") && ns > 1000000)
                std::fprintf(stderr, "slow %lld us bytes %lld kind %d: %s\n", ns / 1000, client.bytesSent - before,
                             query.kind, qPrintable(query.text));
            all.push_back(ns);
            const qint64 zlibNs = client.bytesSent > before ? CompressionNs(client.lastMessage) : 0;
            compression.push_back(zlibNs);
            rest.push_back(std::max<qint64>(0, ns - zlibNs));
            byKind[size_t(query.kind)].push_back(ns);
        }
    }
    state.counters["queries"] = double(queries.size());
    state.counters["answered"] = answered;
    figures.medianUs = Percentile(all, 50);
    figures.p99Us = Percentile(all, 99);
    figures.compressionMedianUs = Percentile(compression, 50);
    figures.compressionP99Us = Percentile(compression, 99);
    figures.restMedianUs = Percentile(rest, 50);
    figures.restP99Us = Percentile(rest, 99);
    figures.queries = int(all.size());
    figures.compressionOverGoal =
        int(std::count_if(compression.begin(), compression.end(), [](qint64 ns) { return ns > 1000000; }));
    state.counters["median_us"] = figures.medianUs;
    state.counters["p99_us"] = figures.p99Us;
    for (size_t k = 0; k < byKind.size(); ++k)
        state.counters[std::string(kKindNames[k]) + "_median_us"] = Percentile(byKind[k], 50);
}
BENCHMARK(BM_SearchAnswer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SharedFileList(benchmark::State& state)
{
    Client& client = ScannedClient();
    int bytes = 0;
    for (auto _ : state)
        bytes = client.shares->SendSharedFileList("stranger").size();
    state.counters["compressed_bytes"] = bytes;
}
BENCHMARK(BM_SharedFileList)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("MARLPINE_NO_PORT_MAPPING", "1");
    QCoreApplication app(argc, argv);
    PeriodicTimers* timers = PeriodicTimers::Instance();
    for (QTimer* t : {timers->FiveSecondTimer(), timers->ThirtySecondTimer(), timers->FiveMinuteTimer(),
                      timers->TenMinuteTimer(), timers->HourTimer()})
        t->stop();
    SharedTree();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Tree& tree = SharedTree();
    if (figures.scanMs > 0 && figures.findMs > 0)
        std::printf("share scan of %d files: %.0f ms, find: %.0f ms, ratio %.2f (goal: at most 2)\n", tree.files,
                    figures.scanMs, figures.findMs, figures.scanMs / figures.findMs);
    if (figures.medianUs > 0)
        std::printf("search answers on %d files: median %.1f us (goal: at most 100 us), p99 %.1f us (goal: at most "
                    "1000 us)\n",
                    tree.files, figures.medianUs, figures.p99Us);
    if (figures.medianUs > 0) {
        std::printf("  zlib alone at the protocol's default level on the same replies: median %.1f us, p99 %.1f us\n",
                    figures.compressionMedianUs, figures.compressionP99Us);
        std::printf("  searches whose reply zlib alone takes over 1000 us to compress: %d of %d\n",
                    figures.compressionOverGoal, figures.queries);
        std::printf("  answers less that compression: median %.1f us, p99 %.1f us\n", figures.restMedianUs,
                    figures.restP99Us);
    }
    if (figures.indexBytesPerFile > 0)
        std::printf("index memory at %d files: %.0f bytes per shared file (report only, no goal)\n", tree.files,
                    figures.indexBytesPerFile);
    client.reset();
    return 0;
}
