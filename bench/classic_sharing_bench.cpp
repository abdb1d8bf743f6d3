// The classic client's share at 100,000 files: indexing the tree (no MP3
// parsing: the files are not MP3s) until indexing has finished, next to
// find's walk of the same tree with sizes, in the same run; and answers to
// 1,000 different searches (median and 99th percentile, each answer built,
// matched and compressed as it would go out). Each figure is printed next
// to its goal at the end.
#include "bench/classicbenchsupport.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/mp3attributeextractor.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/stringattributetranslator.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kTop = 10;
constexpr int kMiddle = 10;
constexpr int kLeaf = 50;
// Each tree level multiplies the count, and Tree creates every file in the leaf folders.
constexpr int kFilesPerFolder = 20; // 10 * 10 * 50 * 20 = 100,000 files
// The vocabulary size: Word reduces its index modulo this for the first three syllables, and the
// tree and queries draw indices below it.
constexpr int kWords = 500;
// Queries keeps drawing until it has this many distinct queries.
constexpr int kQueries = 1000;

// Makes a four-syllable word from an index. The first three syllables come from the base-16 digits
// of i % 500, each shifted by 5 per position, and the fourth from (i / 16) % 16. For example, i =
// 17 gives "lo" (1), "el" (1 + 5), "dor" (0 + 10) and then "lo" ((17 / 16) % 16 = 1), so
// "loeldorlo".
std::string Word(int i)
{
    static const char *const syllables[] = {"ka",  "lo",  "mir", "sen", "tu",  "vad", "el",  "qua",
                                            "ros", "bin", "dor", "fe",  "gal", "hu",  "jin", "pol"};
    std::string word;
    for (int n = i % kWords, k = 0; k < 3; ++k, n /= 16)
        word += syllables[(n + k * 5) % 16];
    return word + syllables[(i / 16) % 16];
}

// Builds the share on disk. It keeps, for each file created and in creation order, the album word
// of its folder and the three words of its name, so that Queries can rebuild searches that match
// it.
struct Tree {
    std::string root;
    int files = 0;
    std::vector<std::array<int, 4>> words; // album word and the three name words

    Tree()
    {
        // mkdtemp replaces the X's in place, so pattern then holds the created folder's path.
        char pattern[] = "/tmp/marlpine-classic-shares-bench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        // The share is a subfolder of the temporary folder, and the destructor removes that whole
        // temporary folder.
        root = std::string(pattern) + "/Share";
        mkdir(root.c_str(), 0700);
        // The fixed seed gives the same names and sizes on every run.
        std::mt19937 random(7);
        for (int a = 0; a < kTop; ++a) {
            const std::string top = root + "/" + Word(a * 7) + " collection";
            mkdir(top.c_str(), 0700);
            for (int b = 0; b < kMiddle; ++b) {
                const std::string middle = top + "/" + Word(a * 31 + b * 3) + " set";
                mkdir(middle.c_str(), 0700);
                for (int c = 0; c < kLeaf; ++c) {
                    // One album word per leaf folder, shared by its 20 files as words[0].
                    const int album = int(random() % kWords);
                    const std::string folder = middle + "/" + Word(album) + " album " + std::to_string(c);
                    mkdir(folder.c_str(), 0700);
                    for (int f = 0; f < kFilesPerFolder; ++f) {
                        const std::array<int, 4> w = {album, int(random() % kWords), int(random() % kWords),
                                                      int(random() % kWords)};
                        const std::string name =
                            std::to_string(f) + " - " + Word(w[1]) + " " + Word(w[2]) + " " + Word(w[3]) + ".dat";
                        const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                        // Only files that could be opened are counted and recorded, so files may
                        // fall short of 100,000; BM_IndexUntilFinished checks the index against
                        // this count.
                        if (fd >= 0) {
                            // Sets a size of 0 to 99,999 bytes without writing any data. A failure
                            // is ignored and leaves the file empty.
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
    // Strips the "/Share" part to remove the folder mkdtemp made.
    ~Tree() { std::system(("rm -rf '" + root.substr(0, root.rfind('/')) + "'").c_str()); }
};

// Set in main before any benchmark runs, and read by all of them.
Tree *g_tree = nullptr;

// Ends a run of the pump once indexing has finished.
class Finish : public Weakable {
public:
    explicit Finish(ThreadPump &pump) : m_pump(pump) {}
    // The argument is ignored. Setting done lets Index know that indexing ended before the pump
    // was run.
    void OnFinished(int32_t)
    {
        done = true;
        m_pump.RequestStop();
    }
    bool done = false;

private:
    ThreadPump &m_pump;
};

// The components of a client that the share needs, on a pump of their own.
struct Client {
    ThreadPump pump;
    FileAttributeManager registry;
    StringAttributeTranslator translator;
    MP3AttributeExtractor mp3;
    std::unique_ptr<FileSharingManager> shares;
    std::unique_ptr<SearchManager> search;

    // The pump is made the application pump before the managers are constructed, and stays so
    // until the destructor has run it one last time.
    Client()
    {
        SetApplicationPump(&pump);
        // The callback given to the share answers false for every string.
        shares = std::make_unique<FileSharingManager>([](const std::string &) { return false; });
        search = std::make_unique<SearchManager>(QuietSearchServices());
    }
    // Destroys the managers first, then runs the pump until the loop call added here stops it, so
    // calls left on the pump are served before it is unregistered.
    ~Client()
    {
        search.reset();
        shares.reset();
        Finish pass(pump);
        pump.AddLoopCall(new member_call1<Finish, int32_t>(&pass, &Finish::OnFinished, 0));
        pump.Run(false);
        SetApplicationPump(nullptr);
    }
    // If ScanFolder signals the end before returning, the pump is not run, since nothing else
    // would stop it.
    int Index()
    {
        Finish finish(pump);
        shares->IndexingFinished.Connect(&finish, &Finish::OnFinished);
        shares->ScanFolder(g_tree->root, 0, true);
        if (!finish.done)
            pump.Run(false);
        return shares->GetFilesFound();
    }
};

// Filled by the benchmarks and printed by main. A zero means that benchmark did not run.
double g_indexMs = 0, g_findMs = 0, g_p50 = 0, g_p99 = 0;

// Needs a non-empty vector. With the three iterations used here, it returns the second-smallest
// value.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_IndexUntilFinished(benchmark::State &state)
{
    std::vector<double> times;
    int files = 0;
    for (auto _ : state) {
        // Building and tearing down the Client are kept out of the benchmark's timing; times holds
        // only the span of Index.
        state.PauseTiming();
        auto client = std::make_unique<Client>();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        files = client->Index();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        client.reset();
        state.ResumeTiming();
    }
    // Only the last iteration's count is checked.
    if (files != g_tree->files)
        state.SkipWithError("the index did not take every file");
    g_indexMs = Median(times);
    state.counters["files"] = files;
    state.counters["median_ms"] = g_indexMs;
}
BENCHMARK(BM_IndexUntilFinished)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FindWalk(benchmark::State &state)
{
    std::vector<double> times;
    // -printf with %s makes find read each file's size, as the index does. The output is
    // discarded.
    const std::string command = "find '" + g_tree->root + "' -printf '%s %p\\n' > /dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("find failed");
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    g_findMs = Median(times);
    state.counters["median_ms"] = g_findMs;
}
BENCHMARK(BM_FindWalk)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Searches as users type them: mostly words of one file's name (a few
// results), some single words (hundreds of results), some that find
// nothing or too much to answer.
std::vector<std::string> Queries()
{
    std::vector<std::string> queries;
    std::mt19937 random(11);
    while (queries.size() < size_t(kQueries)) {
        // The roll picks the query's shape: below 40, two name words; up to 55, three; up to 70,
        // two words and an excluded word; up to 80, album word, "album" and a name word; up to 95,
        // one word. The rest are "collection" on odd rolls (95, 97, 99), which is in every top
        // folder's name, and otherwise a word with "nowhere" appended.
        const int roll = int(random() % 100);
        const std::array<int, 4> &w = g_tree->words[random() % g_tree->words.size()];
        std::string q;
        if (roll < 40)
            q = Word(w[1]) + " " + Word(w[3]);
        else if (roll < 55)
            q = Word(w[1]) + " " + Word(w[2]) + " " + Word(w[3]);
        else if (roll < 70)
            q = Word(w[1]) + " " + Word(w[2]) + " -" + Word(int(random() % kWords));
        else if (roll < 80)
            q = Word(w[0]) + " album " + Word(w[2]);
        else if (roll < 95)
            q = Word(w[1]);
        else
            q = roll % 2 ? std::string("collection") : Word(w[1]) + "nowhere";
        // Repeated queries are dropped, so the loop may draw more than kQueries times.
        if (std::find(queries.begin(), queries.end(), q) == queries.end())
            queries.push_back(q);
    }
    return queries;
}

// Needs a non-empty vector. The index is size * percent / 100: for 1,000 values, 50 gives index
// 500 and 99 gives index 990.
double Percentile(std::vector<double> values, int percent)
{
    std::sort(values.begin(), values.end());
    return values[values.size() * size_t(percent) / 100];
}

void BM_SearchAnswer(benchmark::State &state)
{
    // The indexing here happens before the timed loop and is not part of the figures.
    Client client;
    client.Index();
    const std::vector<std::string> queries = Queries();
    std::vector<double> all;
    int answered = 0;
    for (auto _ : state) {
        // Cleared on each iteration, so the percentiles describe only the last pass.
        all.clear();
        answered = 0;
        // The token is incremented for each query, so no two searches share one.
        uint32_t token = 0;
        for (const std::string &query : queries) {
            const auto start = std::chrono::steady_clock::now();
            // answered counts the searches for which AnswerSearch returned true.
            answered += client.search->AnswerSearch("stranger", ++token, query) ? 1 : 0;
            all.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    }
    g_p50 = Percentile(all, 50);
    g_p99 = Percentile(all, 99);
    state.counters["queries"] = double(queries.size());
    state.counters["answered"] = answered;
    state.counters["median_us"] = g_p50;
    state.counters["p99_us"] = g_p99;

    // The same searches up to the reply's files, before it is written and
    // compressed: where the time of an answer goes.
    std::vector<double> matching;
    for (const std::string &query : queries) {
        const auto start = std::chrono::steady_clock::now();
        // DoNotOptimize keeps the match from being dropped when its result goes unused.
        benchmark::DoNotOptimize(client.search->FindFiles("stranger", query).size());
        matching.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["matching_median_us"] = Percentile(matching, 50);
    state.counters["matching_p99_us"] = Percentile(matching, 99);
}
BENCHMARK(BM_SearchAnswer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The tree is built once and shared by all benchmarks, and its destructor removes it when main
    // returns.
    Tree tree;
    g_tree = &tree;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Printed only when both benchmarks ran. For example, index 300 ms and find 200 ms give a
    // ratio of 1.50.
    if (g_findMs > 0 && g_indexMs > 0)
        std::printf("classic share index of %d files: %.1f ms, find: %.1f ms, ratio %.2f (goal: at most 2)\n",
                    tree.files, g_indexMs, g_findMs, g_indexMs / g_findMs);
    if (g_p50 > 0)
        std::printf("classic search answers: median %.1f us (goal: under 100 us), p99 %.1f us (goal: under 1000 us)\n",
                    g_p50, g_p99);
    return 0;
}
