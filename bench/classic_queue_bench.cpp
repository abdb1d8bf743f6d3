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
#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/paths.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/pumpapp.h"
#include "classic/core/servermessenger.h"
#include "classic/core/threadpump.h"
#include "classic/network/loginmanager.h"
#include "classic/network/userstatusmanager.h"
#include "classic/platform/qteventsource.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/folderlister.h"
#include "classic/sharing/queuemanager.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/messagingmanager.h"
#include "classic/social/serverlink.h"
#include "classic/views/transfersview.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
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

double MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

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

MemStream PrivateMessage(uint32_t id)
{
    MemStream body;
    WriteValue(body, id);
    WriteValue(body, uint32_t(1700000000));
    body << std::string("friend");
    body << std::string("are you there?");
    WriteValue(body, uint8_t(1));
    return body;
}

Clock::time_point g_lastAck;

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
    double longestStretchMs = 0;
    double maxAckMs = -1;
    int acks = 0;
    int messages = 0;
    size_t queuedForPeer = 0;
    int refusals = 0;
    size_t queueBefore = 0;
};

// Counts the queue's refusals (PM 50) as they go out.
class Refusals : public Weakable {
public:
    void OnSent(std::string, int code, MemStream)
    {
        if (code == QueueManager::PM_UPLOAD_DENIED)
            ++count;
    }
    int count = 0;
};

// The arrivals, posted to the window thread's pump when they fall due, and
// what the thread did with them.
class Flood : public Weakable {
public:
    Flood(ThreadPump &pump, QueueManager &queue, ServerMessenger &messenger, const std::vector<std::string> &paths,
          std::string peer, std::function<void()> done)
        : m_pump(pump), m_queue(queue), m_messenger(messenger), m_paths(paths), m_peer(std::move(peer)),
          m_done(std::move(done))
    {}

    void Start()
    {
        m_start = Clock::now();
        m_lastTick = m_start;
        m_cpuStart = ThreadCpuMs();
        m_pump.Schedule(new member_call0<Flood>(this, &Flood::OnTick), kTickMs, true);
    }

    void OnTick()
    {
        const Clock::time_point now = Clock::now();
        figures.longestStretchMs = std::max(figures.longestStretchMs, MsBetween(m_lastTick, now));
        const double elapsed = MsBetween(m_start, now);
        const int total = int(m_paths.size());
        while (m_nextRequest < total && elapsed >= double(m_nextRequest) / kRequestsPerMs) {
            m_pump.Post(new member_call1<Flood, int>(this, &Flood::OnRequest, m_nextRequest));
            ++m_nextRequest;
        }
        while (elapsed >= double(m_nextMessage * kMessageSpacingMs) && m_nextRequest < total) {
            m_pump.Post(new member_call2<Flood, uint32_t, Clock::time_point>(this, &Flood::OnMessage,
                                                                             uint32_t(m_nextMessage), Clock::now()));
            ++m_nextMessage;
        }
        if (m_requestsDone == total && m_messagesDone == m_nextMessage && !m_finished) {
            m_finished = true;
            figures.totalMs = ThreadCpuMs() - m_cpuStart;
            Finish();
            m_done();
            return;
        }
        m_lastTick = Clock::now();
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

    // A private message from the server: acknowledged at once when the
    // thread gets to it.
    void OnMessage(uint32_t id, Clock::time_point arrived)
    {
        g_lastAck = Clock::time_point();
        MemStream body = PrivateMessage(id);
        m_messenger.MessageReceived.Fire(MessagingManager::SM_MESSAGE_USER, body);
        ++m_messagesDone;
        ++figures.messages;
        if (g_lastAck != Clock::time_point()) {
            ++figures.acks;
            figures.maxAckMs = std::max(figures.maxAckMs, MsBetween(arrived, g_lastAck));
        }
    }

    void Finish()
    {
        figures.queued = Spread::Of(m_queuedMs);
        figures.refused = Spread::Of(m_refusedMs);
    }

    Figures figures;

private:
    ThreadPump &m_pump;
    QueueManager &m_queue;
    ServerMessenger &m_messenger;
    const std::vector<std::string> &m_paths;
    std::string m_peer;
    std::function<void()> m_done;
    bool m_finished = false;
    Clock::time_point m_start;
    Clock::time_point m_lastTick;
    double m_cpuStart = 0;
    int m_nextRequest = 0;
    int m_nextMessage = 0;
    int m_requestsDone = 0;
    int m_messagesDone = 0;
    std::vector<double> m_queuedMs;
    std::vector<double> m_refusedMs;
};

// A step of the run, posted to the window thread's pump.
class Step : public Weakable {
public:
    explicit Step(std::function<void()> run) : m_run(std::move(run)) {}
    void Run() { m_run(); }

private:
    std::function<void()> m_run;
};

// Notes that indexing has finished.
class Indexed : public Weakable {
public:
    void OnFinished(int32_t) { done = true; }
    bool done = false;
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
    std::printf("    longest the window thread was not free: %.1f ms (goal: at most %.0f ms)\n", f.longestStretchMs,
                kGoalStretchMs);
    std::printf("    private messages acknowledged: %d of %d, the latest after %.1f ms (goal: within %.0f ms)\n",
                f.acks, f.messages, f.maxAckMs, kGoalAckMs);
    std::printf("    the peer's uploads in the queue: %zu, requests refused: %d (goal: bounded, not %d)\n",
                f.queuedForPeer, f.refusals, kFiles);
}

void BM_ClassicQueueFlood(benchmark::State &state)
{
    for (auto _ : state) {
        Share share;
        QTemporaryDir folder;
        ui::QtEventSource events;
        CPumpApp app(&events);
        events.SetNestedWork([&app] { app.GetPump()->RunNestedPass(); },
                             [&app] { return app.GetPump()->TimeUntilNestedWork(); });
        ThreadPump &pump = *app.GetPump();
        SetApplicationPump(&pump);
        social::ServerSendHook previous = social::SetServerSendHook([](uint32_t code, const MemStream &) {
            if (code == MessagingManager::SM_MESSAGE_ACKED)
                g_lastAck = Clock::now();
            return true;
        });
        Figures empty, full;
        {
            auto persistence = std::make_unique<PersistenceManager>(folder.path().toStdString());
            auto messenger = std::make_unique<ServerMessenger>();
            auto login = std::make_unique<LoginManager>();
            auto statuses = std::make_unique<UserStatusManager>();
            auto messaging = std::make_unique<MessagingManager>();
            auto ignores = std::make_unique<IgnoreManager>();
            auto shares = std::make_unique<FileSharingManager>([](const std::string &) { return false; });
            auto engine = std::make_unique<FileTransferManager>();
            QueueManager::Services services;
            services.isInUserList = [](const std::string &) { return false; };
            services.sendPrivateMessage = [](const std::string &, const std::string &) { return true; };
            auto queue = std::make_unique<QueueManager>(services);
            login->SetUserName("alice");
            persistence->LoadAll();
            login->SetState(LS_LOGGED_IN);
            engine->SetSaveFolder(folder.path().toStdString() + "/downloads");

            Indexed indexed;
            shares->IndexingFinished.Connect(&indexed, &Indexed::OnFinished);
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
            Refusals refusals;
            queue->PeerMessageSent.Connect(&refusals, &Refusals::OnSent);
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
                second = std::make_unique<Flood>(pump, *queue, *messenger, paths, "trudy", [&] {
                    take(*second, "trudy", full, beforeSecond);
                    app.RequestQuit();
                });
                second->Start();
            };
            Step next(startSecond);
            first = std::make_unique<Flood>(pump, *queue, *messenger, paths, "mallory", [&] {
                // Not inside the first run's own timed call.
                pump.Post(new member_call0<Step>(&next, &Step::Run));
            });
            first->Start();
            app.Run();
            first.reset();
            second.reset();

            view.reset();
            queue.reset();
            engine.reset();
            shares.reset();
            ignores.reset();
            messaging.reset();
            statuses.reset();
            login.reset();
            messenger.reset();
            persistence.reset();
        }
        social::SetServerSendHook(previous);
        SetApplicationPump(nullptr);

        state.counters["median_queued_ms"] = empty.queued.median;
        state.counters["median_queued_ms_full"] = full.queued.median;
        state.counters["max_ack_ms"] = std::max(empty.maxAckMs, full.maxAckMs);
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
