// The share of the Qt client at 100,000 files: the start-up scan from its
// start until the share totals can be reported (next to find's walk of the
// same tree, in the same run), answers to 1,000 different searches (median
// and 99th percentile per query), and the compressed shared-file list.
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

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kTop = 10;
constexpr int kMiddle = 10;
constexpr int kLeaf = 50;
constexpr int kFilesPerFolder = 20; // 10 * 10 * 50 * 20 = 100,000 files
constexpr int kWords = 500;
constexpr int kQueries = 1000;

QString Word(int i)
{
    static const char* const syllables[] = {"ka",  "lo",  "mir", "sen", "tu",  "vad", "el",  "qua",
                                            "ros", "bin", "dor", "fe",  "gal", "hu",  "jin", "pol"};
    QString word;
    for (int n = i % kWords, k = 0; k < 3; ++k, n /= 16)
        word += QLatin1String(syllables[(n + k * 5) % 16]);
    return word + QLatin1String(syllables[(i / 16) % 16]);
}

// The generated tree, made once per run.
struct Tree {
    QTemporaryDir dir{QDir::tempPath() + "/marlpine-shares-bench-XXXXXX"};
    QString root;
    int files = 0;
    // Per file: its album word and the three words of its name.
    std::vector<std::array<int, 4>> words;

    Tree()
    {
        root = dir.path() + "/Share";
        std::mt19937 random(7);
        for (int a = 0; a < kTop; ++a) {
            for (int b = 0; b < kMiddle; ++b) {
                for (int c = 0; c < kLeaf; ++c) {
                    const int album = int(random() % kWords);
                    const QString folder = QString("%1/%2 collection/%3 set/%4 album %5")
                                               .arg(root, Word(a * 7), Word(a * 31 + b * 3), Word(album))
                                               .arg(c);
                    QDir().mkpath(folder);
                    for (int f = 0; f < kFilesPerFolder; ++f) {
                        const std::array<int, 4> w = {album, int(random() % kWords), int(random() % kWords),
                                                      int(random() % kWords)};
                        const QString name =
                            QString("%1 - %2 %3 %4.dat").arg(f).arg(Word(w[1]), Word(w[2]), Word(w[3]));
                        const int fd = ::open(QFile::encodeName(folder + "/" + name).constData(),
                                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
                        if (fd >= 0) {
                            if (::ftruncate(fd, off_t(random() % 100000)) != 0) {}
                            ::close(fd);
                            ++files;
                            words.push_back(w);
                        }
                    }
                }
            }
        }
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

    Client()
    {
        DeclareSettingTypes(store);
        saver = std::make_unique<DataSaver>(1);
        server = std::make_unique<Server>();
        server->RegisterItemTypes();
        shares = std::make_unique<SharedFoldersManager>();
        shares->SetMessageSender([this](const QString&, const MemStream& m) { bytesSent += m.size(); });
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
        while (shares->IsScanning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        benchmark::DoNotOptimize(shares->SharedFolderCount());
        return shares->SharedFileCount();
    }
};

std::unique_ptr<Client> client;

Client& ScannedClient()
{
    if (!client) {
        client = std::make_unique<Client>();
        client->Scan();
    }
    return *client;
}

void BM_ScanUntilShareTotals(benchmark::State& state)
{
    const Tree& tree = SharedTree();
    int files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<Client>();
        state.ResumeTiming();
        files = fresh->Scan();
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    if (files != tree.files)
        state.SkipWithError("the scan did not index every file");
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
        find.start("find", {tree.root, "-printf", "%s %p\n"});
        find.waitForFinished(-1);
    }
    state.counters["files_per_second"] =
        benchmark::Counter(double(tree.files) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindWalk)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

struct Query {
    int kind;
    QString text;
};

const char* const kKindNames[] = {"pair", "triple", "pair_excluding", "album_and_name", "single", "none"};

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
            q = {2, Word(w[1]) + " " + Word(w[2]) + " -" + Word(int(random() % kWords))};
        } else if (roll < 80) {
            q = {3, Word(w[0]) + " album " + Word(w[2])};
        } else if (roll < 95) {
            q = {4, Word(w[1])};
        } else {
            q = {5, roll % 2 ? QString("collection") : Word(w[1]) + "nowhere"};
        }
        if (std::none_of(queries.begin(), queries.end(), [&](const Query& o) { return o.text == q.text; }))
            queries.push_back(q);
    }
    return queries;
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
    const std::vector<Query> queries = Queries();
    std::vector<qint64> all;
    std::vector<std::vector<qint64>> byKind(6);
    int answered = 0;
    for (auto _ : state) {
        all.clear();
        for (auto& kind : byKind)
            kind.clear();
        answered = 0;
        quint32 token = 0;
        for (const Query& query : queries) {
            QElapsedTimer clock;
            clock.start();
            answered += client.shares->AnswerSearch("stranger", ++token, query.text) ? 1 : 0;
            const qint64 ns = clock.nsecsElapsed();
            all.push_back(ns);
            byKind[size_t(query.kind)].push_back(ns);
        }
    }
    state.counters["queries"] = double(queries.size());
    state.counters["answered"] = answered;
    state.counters["median_us"] = Percentile(all, 50);
    state.counters["p99_us"] = Percentile(all, 99);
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
    client.reset();
    return 0;
}
