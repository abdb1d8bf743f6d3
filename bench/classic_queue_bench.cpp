// Varn's window thread while one peer asks to be queued for every file it
// shares: 20,000 shared files, one queue request (PM 43) for each, arriving
// over 2 s, with a private message every 100 ms among them. The window
// thread is the application pump's loop, as in the program: each request
// and each message is a call posted to it, as the socket layer posts what
// it reads, and the Transfers window is shown, so its rows and totals
// follow the queue. Run twice: with the queue empty at the start, and with
// 20,000 uploads of twenty other users already waiting, so that the cost
// of a request can be set beside the queue's length. Reported, each next
// to its goal: the window thread's time per request, the longest the
// thread was not free, how late the private messages were acknowledged,
// and how many uploads the peer holds in the queue.
#include "bench/benchsupport.h"
#include "bench/classicbenchsupport.h"
#include "bench/classicfloodsupport.h"
#include "bench/classicpumpsupport.h"
#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/paths.h"
#include "classic/core/threadpump.h"
#include "classic/network/loginmanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/folderlister.h"
#include "classic/sharing/queuemanager.h"
#include "classic/views/transfersview.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::MsBetween;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100; // 20,000 shared files
constexpr int kFiles = kFolders * kFilesPerFolder;
constexpr int kRequestsPerMs = 10; // all 20,000 over 2 s
constexpr int kMessageSpacingMs = 100;
constexpr int kOtherUsers = 20; // their 20,000 uploads wait before the second run
constexpr uint32_t kTickMs = 4;
constexpr double kGoalAckMs = 100;
constexpr double kGoalStretchMs = 100;
constexpr double kGoalRequestMs = 0.5;
// The cost of a request does not grow with the queue: with 20,000 uploads
// waiting, at most this many times what it is with none.
constexpr double kGoalGrowth = 2.0;

// The shared files: empty, in folders of a hundred.
struct Share {
    std::string root;
    std::vector<std::string> paths; // as a peer names them

    Share()
    {
        char pattern[] = "/tmp/marlpine-classic-queue-bench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        root = std::string(pattern) + "/Share";
        mkdir(root.c_str(), 0700);
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = "album " + std::to_string(f);
            mkdir((root + "/" + folder).c_str(), 0700);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const std::string name = "track " + std::to_string(i) + ".dat";
                const int fd = ::open((root + "/" + folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0)
                    ::close(fd);
            }
        }
    }
    ~Share() { std::system(("rm -rf '" + root.substr(0, root.rfind('/')) + "'").c_str()); }
};

// Median, 99th percentile and longest of the times.
struct Spread {
    double median = 0;
    double p99 = 0;
    double longest = 0;
    size_t count = 0;

    static Spread Of(std::vector<double> times)
    {
        Spread spread;
        std::sort(times.begin(), times.end());
        spread.count = times.size();
        if (!times.empty()) {
            spread.median = times[times.size() / 2];
            spread.p99 = times[times.size() * 99 / 100];
            spread.longest = times.back();
        }
        return spread;
    }
};

struct Figures {
    Spread queued;  // requests that added an upload
    Spread refused; // the others
    double totalMs = 0;
    bench::WindowThreadFigures window;
    size_t queuedForPeer = 0;
    int refusals = 0;
    size_t queueBefore = 0;
};

// The queue requests, posted to the window thread's pump when they fall due
// with the private messages among them, and what the thread did with them.
class Flood : public bench::WindowThreadFlood {
public:
    Flood(ThreadPump &pump, QueueManager &queue, ServerMessenger &messenger, bench::AckClock &acks,
          const std::vector<std::string> &paths, std::string peer, std::function<void()> done)
        : WindowThreadFlood(pump, messenger, acks, kTickMs, kMessageSpacingMs), m_queue(queue), m_paths(paths),
          m_peer(std::move(peer)), m_done(std::move(done))
    {}

    Figures figures;

private:
    bool PostDue(double elapsedMs) override
    {
        const int total = int(m_paths.size());
        while (m_nextRequest < total && elapsedMs >= double(m_nextRequest) / kRequestsPerMs) {
            Pump().Post(new member_call1<Flood, int>(this, &Flood::OnRequest, m_nextRequest));
            ++m_nextRequest;
        }
        return m_nextRequest < total;
    }

    bool AllHandled() const override { return m_requestsDone == int(m_paths.size()); }

    void Finished(double cpuMs) override
    {
        figures.totalMs = cpuMs;
        figures.queued = Spread::Of(m_queuedMs);
        figures.refused = Spread::Of(m_refusedMs);
        figures.window = Window();
        m_done();
    }

    // A queue request read from the peer's connection.
    void OnRequest(int index)
    {
        MemStream body;
        body << m_paths[size_t(index)];
        const Clock::time_point start = Clock::now();
        const int32_t before = m_queue.GetUploadCount();
        m_queue.OnQueueUpload(m_peer, body);
        const double ms = MsBetween(start, Clock::now());
        (m_queue.GetUploadCount() > before ? m_queuedMs : m_refusedMs).push_back(ms);
        ++m_requestsDone;
    }

    QueueManager &m_queue;
    const std::vector<std::string> &m_paths;
    std::string m_peer;
    std::function<void()> m_done;
    int m_nextRequest = 0;
    int m_requestsDone = 0;
    std::vector<double> m_queuedMs;
    std::vector<double> m_refusedMs;
};

void Report(const char *what, const Figures &f)
{
    std::printf("  %s (%zu uploads queued before):\n", what, f.queueBefore);
    for (const auto &kind : {std::make_pair("queued", &f.queued), std::make_pair("refused", &f.refused)})
        std::printf("    window thread per request %s (%zu): median %.3f ms, 99th percentile %.3f ms, longest %.2f ms "
                    "(goal: median at most %.1f ms)\n",
                    kind.first, kind.second->count, kind.second->median, kind.second->p99, kind.second->longest,
                    kGoalRequestMs);
    std::printf("    window thread in all: %.0f ms of CPU for %d requests\n", f.totalMs, kFiles);
    bench::PrintLongestBusy("    ", f.window, kGoalStretchMs);
    bench::PrintAcknowledgements("    ", f.window, kGoalAckMs);
    std::printf("    the peer's uploads in the queue: %zu, requests refused: %d (goal: bounded, not %d)\n",
                f.queuedForPeer, f.refusals, kFiles);
}

void BM_ClassicQueueFlood(benchmark::State &state)
{
    for (auto _ : state) {
        Share share;
        QTemporaryDir folder;
        bench::ClassicAppLoop loop;
        CPumpApp &app = loop.App();
        ThreadPump &pump = loop.Pump();
        bench::AckClock acks;
        Figures empty, full;
        {
            bench::ClassicMessagingCore core(folder.path().toStdString());
            auto shares = std::make_unique<FileSharingManager>([](const std::string &) { return false; });
            auto engine = std::make_unique<FileTransferManager>();
            QueueManager::Services services;
            services.isInUserList = [](const std::string &) { return false; };
            services.sendPrivateMessage = [](const std::string &, const std::string &) { return true; };
            auto queue = std::make_unique<QueueManager>(services);
            core.LoadAs("alice");
            core.login->SetState(LS_LOGGED_IN);
            engine->SetSaveFolder(folder.path().toStdString() + "/downloads");

            bench::IndexingDone indexed;
            shares->IndexingFinished.Connect(&indexed, &bench::IndexingDone::OnFinished);
            shares->ScanFolder(FromNativePath(share.root), 0, true);
            while (!indexed.done) {
                pump.RunNestedPass();
                QApplication::processEvents();
                usleep(1000);
            }
            // The paths as the share index names them to peers.
            std::vector<std::string> paths;
            for (int f = 0; f < kFolders; ++f)
                for (int i = 0; i < kFilesPerFolder; ++i)
                    paths.push_back(NormalizePath(FromNativePath(share.root)) + "\\album " + std::to_string(f) +
                                    "\\track " + std::to_string(i) + ".dat");

            auto view = std::make_unique<CTransfersView>();
            view->Initialize();
            view->resize(1200, 700);
            view->show();
            // The queue's refusals (PM 50) as they go out.
            bench::SentCount refusals(QueueManager::PM_UPLOAD_DENIED);
            queue->PeerMessageSent.Connect(&refusals, &bench::SentCount::OnSent);
            pump.RunPostedCalls();
            QApplication::processEvents();

            // The two runs, one after the other in one run of the window
            // thread's loop; the figures are taken as each ends.
            std::unique_ptr<Flood> first, second;
            size_t beforeSecond = 0;
            const auto take = [&](Flood &flood, const std::string &peer, Figures &figures, size_t before) {
                figures = flood.figures;
                figures.queueBefore = before;
                for (const std::string &path : paths)
                    figures.queuedForPeer += queue->FindEntry(TD_UPLOAD, peer, path) ? 1 : 0;
                figures.refusals = refusals.count;
                refusals.count = 0;
            };
            const auto startSecond = [&] {
                take(*first, "mallory", empty, 0);
                // Twenty other users' uploads, waiting as their requests
                // left them; then another peer asks for every file.
                for (int u = 0; u < kOtherUsers; ++u) {
                    for (int i = 0; i < kFiles / kOtherUsers; ++i) {
                        auto *entry = new QueueEntry(TD_UPLOAD, "user" + std::to_string(u),
                                                     paths[size_t(u * (kFiles / kOtherUsers) + i)]);
                        entry->SetState(QES_LOCALLY_QUEUED);
                        queue->AddEntry(entry);
                    }
                }
                beforeSecond = queue->GetUploadQueue().size();
                second = std::make_unique<Flood>(pump, *queue, *core.messenger, acks, paths, "trudy", [&] {
                    take(*second, "trudy", full, beforeSecond);
                    app.RequestQuit();
                });
                second->Start();
            };
            bench::PostedStep next(startSecond);
            first = std::make_unique<Flood>(pump, *queue, *core.messenger, acks, paths, "mallory", [&] {
                // Not inside the first run's own timed call.
                next.PostTo(pump);
            });
            first->Start();
            app.Run();
            first.reset();
            second.reset();

            view.reset();
            queue.reset();
            engine.reset();
            shares.reset();
        }

        state.counters["median_queued_ms"] = empty.queued.median;
        state.counters["median_queued_ms_full"] = full.queued.median;
        state.counters["max_ack_ms"] = std::max(empty.window.maxAckMs, full.window.maxAckMs);
        std::printf("Varn, one peer asking to be queued for each of %d shared files over %.0f s:\n", kFiles,
                    double(kFiles) / kRequestsPerMs / 1000.0);
        Report("the queue empty at the start", empty);
        Report("twenty other users' uploads waiting", full);
        const double growth = empty.queued.median > 0 ? full.queued.median / empty.queued.median : 0;
        std::printf("  median per queued request with the queue full over empty: %.2f (goal: at most %.1f, the work "
                    "of a request independent of the queue's length)\n",
                    growth, kGoalGrowth);
    }
}
BENCHMARK(BM_ClassicQueueFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(&argc, argv) ? 0 : 1;
}
