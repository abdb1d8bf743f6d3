// MarlpineQt as a node of the distributed network under a parent that floods
// it, in two scenes: 3,000 searches a second (one in ten matching the share)
// for MARLPINE_BENCH_DNET_SECONDS (default 30), relayed to 30 children that
// never read; and 500 a second (by default for 20 s) relayed to 2 children
// that read at once beside 40 that never read over slow lines, whose queues
// fill the bound of all children's queues: the reading children must lose
// nothing. The distributed network manager and the shares' search answers run
// in this process on the GUI thread, as in the client; the parent's and the
// children's connections are handed to the manager as the peer layer hands
// them over, and the answers are counted where the peer layer would take
// them. The parent and the children are plain sockets. Reported beside their
// goals: the growth of the resident memory (at most, sampled every second),
// the time until a matching search sent after the flood is answered, how
// late the GUI thread ran at most (what a private message would wait), and
// how long the parent's flood took to be read, and what each reading child
// lost.
#include "bench/dnetfloodsupport.h"

#include "qtclient/peer/dnetmanager.h"
#include "qtclient/peer/framebudget.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/transfers/sharedfoldersmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::FloodingParent;
using bench::ResidentMiB;
using bench::SteadySeconds;

bool RunUntil(const std::function<bool()>& done, double limitS)
{
    const double deadline = SteadySeconds() + limitS;
    while (!done() && SteadySeconds() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}

// The server side of a connection from a plain socket.
QTcpSocket* Accepted(QTcpServer& server)
{
    RunUntil([&] { return server.hasPendingConnections(); }, 10);
    return server.nextPendingConnection();
}

void StopPeriodicTimers()
{
    PeriodicTimers* timers = PeriodicTimers::Instance();
    for (QTimer* t : {timers->FiveSecondTimer(), timers->ThirtySecondTimer(), timers->FiveMinuteTimer(),
                      timers->TenMinuteTimer(), timers->HourTimer()})
        t->stop();
}

void BM_QtDNetFlood(benchmark::State& state, const bench::FloodScene& scene)
{
    const int seconds = scene.Seconds();
    for (auto _ : state) {
        // A store of this run's own: each scene declares the types anew.
        ScopedDataStore scopedStore;
        DataStore& store = scopedStore;
        DeclareSettingTypes(store);
        DataSaver saver(1);
        StopPeriodicTimers();
        Server server;
        server.RegisterItemTypes();
        // Kept by the peer layer, which is not here.
        store.CreateType("user_address", TypeKind::Value, true);
        store["user"].Relate(store["user_address"], 1, 0);
        SetGlobalSetting("username", "node");

        int answered = 0;
        bool friendAnswered = false;
        SharedFoldersManager shares;
        SharedFoldersManager::Services services;
        services.sendMessage = [&](const QString& user, const MemStream&) {
            ++answered;
            if (user == QLatin1String("friend"))
                friendAnswered = true;
        };
        services.hasFreeUploadSlot = [] { return true; };
        services.queuedUploadCount = [] { return 0; };
        services.unshareUser = [](const QString&) {};
        shares.SetServices(services);
        // A share of 200 files, one in twenty with the searched words.
        const Item root = store["shared_folder"]["/home/node/Music"];
        root.Ensure("shared_public");
        const Item folder = store["shared_file_folder"]["/home/node/Music"];
        folder.Relate(root);
        for (int i = 0; i < 200; ++i) {
            const QString name = (i % 20 == 0 ? QStringLiteral("%1 live ").arg(bench::kSharedWord) : QString()) +
                                 QStringLiteral("track %1.mp3").arg(i);
            const Item file = store["shared_file"].NewItem();
            file.Relate(folder);
            file.Relate(store["shared_file_name"][name]);
            file.Relate(store["shared_file_size"][ItemKey(static_cast<long long>(1000 + i))]);
            shares.IndexSharedFileTokens(file);
        }

        FrameBudget frames;
        auto dnet = std::make_unique<DNetManager>(frames);
        QObject::connect(dnet.get(), &DNetManager::DNetSearchRequest, &shares,
                         &SharedFoldersManager::onDNetSearchRequest);

        QTcpServer listener;
        listener.listen(QHostAddress::LocalHost, 0);
        const quint16 port = listener.serverPort();
        // The reading children first, then those that never read anything.
        std::vector<int> children;
        bench::ReadingChildren readers;
        for (int i = 0; i < scene.readingChildren + scene.stalledChildren; ++i) {
            const bool reading = i < scene.readingChildren;
            children.push_back(bench::ConnectFrom(0x7F000001u, port, !reading, !reading && scene.slowLines));
            dnet->OnDNetConnectionRequested(QStringLiteral("child%1").arg(i), Accepted(listener));
            if (reading)
                readers.Add(children.back());
        }
        readers.Start();
        const int parentFd = bench::ConnectFrom(0x7F000001u, port);
        dnet->OnDNetConnectionAccepted(QStringLiteral("papa"), Accepted(listener));

        RunUntil([] { return false; }, 1); // settle
        const double before = ResidentMiB();
        double mostGrowth = 0;
        double worstDelay = 0;
        double last = SteadySeconds();
        int ticks = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const double now = SteadySeconds();
            worstDelay = std::max(worstDelay, now - last - 0.1);
            last = now;
            if (++ticks % 10 == 0)
                mostGrowth = std::max(mostGrowth, ResidentMiB() - before);
        });
        watch.start(100);

        FloodingParent parent(parentFd, scene.searchesPerSecond);
        parent.Start(seconds);
        RunUntil([&] { return parent.FloodSent() || parent.Failed(); }, seconds * 20.0);
        const double sentAt = SteadySeconds();
        parent.SendSearch("friend", 424242, std::string(bench::kSharedWord) + " live");
        const bool friendDone = RunUntil([&] { return friendAnswered; }, 120);
        const double answerS = SteadySeconds() - sentAt;
        // The ordinary search comes behind the flood to every reading child.
        const bool allCame = RunUntil([&] { return readers.AllGot(424242); }, 60);
        readers.Stop();
        mostGrowth = std::max(mostGrowth, ResidentMiB() - before);
        watch.stop();

        state.counters["rss_growth_MiB"] = mostGrowth;
        state.counters["answer_after_flood_s"] = answerS;
        state.counters["window_thread_late_s"] = worstDelay;
        bench::PrintFloodFigures("MarlpineQt", scene, mostGrowth, answerS, worstDelay, parent.ReadSeconds(),
                                 dnet->ChildCount(), friendDone);
        bench::PrintReadingChildLosses(readers, parent.Searches(), allCame);
        std::printf("  (searches %d, matching %d, answered %d, messages dropped for children %llu, parent kept: "
                    "%s)\n",
                    parent.Searches(), parent.Matching(), answered,
                    static_cast<unsigned long long>(dnet->LostChildMessages()), dnet->HasParent() ? "yes" : "no");

        parent.Join();
        ::close(parentFd);
        for (int fd : children)
            ::close(fd);
        dnet.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK_CAPTURE(BM_QtDNetFlood, children_that_never_read, bench::kStalledScene)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_QtDNetFlood, reading_children_beside_stalled_ones, bench::kReadingScene)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("MARLPINE_NO_PORT_MAPPING", "1");
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(&argc, argv) ? 0 : 1;
}
