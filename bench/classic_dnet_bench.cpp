// Varn as a node of the distributed network under a parent that floods it,
// in two scenes: 3,000 searches a second (one in ten matching the share) for
// MARLPINE_BENCH_DNET_SECONDS (default 30), relayed to 30 children that
// connected through the listening port and never read; and 500 a second (by
// default for 20 s) relayed to 2 children that read at once beside 40 that
// never read over slow lines, whose queues fill the bound of all children's
// queues: the reading children must lose nothing. The components a
// node uses run in this process on the window thread's pump, as in the
// client: the socket layer, the listener with its admission, the server
// connection (its far end here only drains what the client sends), the
// peer connector and proxy, the share index and the search side, and the
// distribution manager. The parent and the children are plain sockets.
// Reported beside their goals: the growth of the resident memory (at most,
// sampled every second), the time until a matching search sent after the
// flood is answered, how late the window thread ran at most (what a private
// message would wait), how long the parent's flood took to be read, and
// what each reading child lost.
#include "bench/classicbenchsupport.h"
#include "bench/classicpumpsupport.h"
#include "bench/dnetfloodsupport.h"

#include "classic/core/functor.h"
#include "classic/core/peeradmission.h"
#include "classic/core/threadpump.h"
#include "classic/network/distributionmanager.h"
#include "classic/network/useraddressmanager.h"
#include "classic/network/userstatusmanager.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/mp3attributeextractor.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/stringattributetranslator.h"

#include "classic/platform/net.h"

#include <benchmark/benchmark.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::FloodingParent;
using bench::kLoopback;
using bench::PumpUntil;
using bench::PutString;
using bench::PutU32;
using bench::ResidentMiB;
using bench::SteadySeconds;

bool Readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

// What the node's window thread and memory do while the flood runs.
class Watch : public Weakable {
public:
    explicit Watch(double residentBefore) : m_before(residentBefore), m_last(SteadySeconds()) {}
    // Every 100 ms by the pump: how late it runs.
    void Tick()
    {
        const double now = SteadySeconds();
        worstDelay = std::max(worstDelay, now - m_last - 0.1);
        m_last = now;
        if (++m_ticks % 10 == 0)
            mostGrowth = std::max(mostGrowth, ResidentMiB() - m_before);
    }
    double worstDelay = 0;
    double mostGrowth = 0;

private:
    double m_before;
    double m_last;
    int m_ticks = 0;
};

// Every search the node read from its parent, and when it read the last.
class Reads : public Weakable {
public:
    void OnSearch(MemStream &)
    {
        ++count;
        lastAt = SteadySeconds();
    }
    int count = 0;
    double lastAt = 0;
};

class Answers : public Weakable {
public:
    void OnReturned(std::string user, std::string)
    {
        if (user == "friend")
            friendAnswered = true;
        ++returned;
    }
    bool friendAnswered = false;
    int returned = 0;
};

void BM_ClassicDNetFlood(benchmark::State &state, const bench::FloodScene &scene)
{
    const int seconds = scene.Seconds();
    for (auto _ : state) {
        char folderName[] = "/tmp/classic-dnet-bench-XXXXXX";
        const std::string folder = ::mkdtemp(folderName) ? folderName : "";
        for (int i = 0; i < 200; ++i) {
            const bool shared = i % 20 == 0;
            std::ofstream(folder + "/" + (shared ? std::string(bench::kSharedWord) + " live " : "") + "track " +
                          std::to_string(i) + ".txt")
                << "x";
        }

        bench::ClassicNetworkSide side("node", plat::net::RaiseDescriptorLimit(PeerAdmission::kDescriptorTarget));
        ThreadPump &pump = side.pump;
        auto statuses = std::make_unique<UserStatusManager>();
        auto addresses = std::make_unique<UserAddressManager>();
        auto attributes = std::make_unique<FileAttributeManager>();
        auto translator = std::make_unique<StringAttributeTranslator>();
        auto mp3 = std::make_unique<MP3AttributeExtractor>();
        auto shares = std::make_unique<FileSharingManager>([](const std::string &) { return false; });
        auto dist = std::make_unique<DistributionManager>();
        auto search = std::make_unique<SearchManager>(QuietSearchServices());

        // The server connection; what the client sends it is drained.
        side.ConnectDrainedServer();
        const int serverEnd = side.ServerEnd();
        const auto fromServer = [serverEnd](uint32_t code, const std::string &payload) {
            std::string body;
            PutU32(body, code);
            bench::SendAll(serverEnd, bench::FrameOf(body + payload));
        };

        side.peers->Start();
        // Children come from addresses below the own one, which a login
        // would have set; the capacity takes them all.
        dist->SetLocalAddress(kLoopback + 0x100);
        dist->SetCapacity(100);
        Answers answers;
        Reads reads;
        dist->DistributedMessageReceived.Connect(&reads, &Reads::OnSearch, 49u);
        search->SearchResultsReturned.Connect(&answers, &Answers::OnReturned);
        bench::IndexingDone indexed;
        shares->IndexingFinished.Connect(&indexed, &bench::IndexingDone::OnFinished);
        shares->ScanFolder(folder, 0, true);
        PumpUntil(
            pump, [&] { return indexed.done && side.peers->GetListenPort() != 0; }, 30);
        const uint16_t port = static_cast<uint16_t>(side.peers->GetListenPort());

        // The children: a "D" peer init each; the reading ones first, then
        // those that never read anything.
        std::vector<int> children;
        bench::ReadingChildren readers;
        const int childCount = scene.readingChildren + scene.stalledChildren;
        for (int i = 0; i < childCount; ++i) {
            const bool reading = i < scene.readingChildren;
            const int fd = bench::ConnectFrom(kLoopback + 1 + uint32_t(i), port, !reading, !reading && scene.slowLines);
            bench::SendAll(fd, bench::FramedPeerInit("child" + std::to_string(i), "D"));
            children.push_back(fd);
            if (reading)
                readers.Add(fd);
        }
        readers.Start();
        PumpUntil(
            pump, [&] { return dist->GetChildCount() == size_t(childCount); }, 30);

        // The parent, proposed by the server; its first search adopts it.
        const plat::net::SOCKET parentListen = plat::net::CreateTcpSocket();
        plat::net::SetReuseAddress(parentListen, true);
        plat::net::Bind(parentListen, kLoopback, 0);
        plat::net::Listen(parentListen, 5);
        uint32_t unused = 0;
        uint16_t parentPort = 0;
        plat::net::GetSocketName(parentListen, unused, parentPort);
        std::string parents;
        PutU32(parents, 1);
        PutString(parents, "papa");
        PutU32(parents, kLoopback);
        PutU32(parents, parentPort);
        fromServer(DistributionManager::SM_POSSIBLE_PARENTS, parents);
        PumpUntil(
            pump, [&] { return Readable(parentListen); }, 30);
        const int parentFd = plat::net::Accept(parentListen);
        plat::net::CloseSocket(parentListen);
        PumpUntil(
            pump, [&] { return dist->GetCandidateCount() == 1; }, 30);
        PumpUntil(
            pump, [&] { return Readable(parentFd); }, 30);
        char init[256];
        ::recv(parentFd, init, sizeof init, 0); // its peer init, not needed

        PumpUntil(
            pump, [] { return false; }, 1); // settle
        const double before = ResidentMiB();
        Watch watch(before);
        pump.Schedule(new member_call0<Watch>(&watch, &Watch::Tick), 100, true);
        FloodingParent parent(parentFd, scene.searchesPerSecond);
        parent.Start(seconds);
        PumpUntil(
            pump, [&] { return parent.FloodSent() || parent.Failed(); }, seconds * 20.0);
        // What the flood left behind is handled before the ordinary search
        // is timed from its sending.
        const int readAtFloodEnd = reads.count;
        const double sentAt = SteadySeconds();
        parent.SendSearch("friend", 424242, std::string(bench::kSharedWord) + " live");
        const bool answered = PumpUntil(
            pump, [&] { return answers.friendAnswered; }, 120);
        const double answerS = SteadySeconds() - sentAt;
        // The ordinary search comes behind the flood to every reading child.
        const bool allCame = PumpUntil(
            pump, [&] { return readers.AllGot(424242); }, 60);
        readers.Stop();
        watch.mostGrowth = std::max(watch.mostGrowth, ResidentMiB() - before);

        state.counters["rss_growth_MiB"] = watch.mostGrowth;
        state.counters["answer_after_flood_s"] = answerS;
        state.counters["window_thread_late_s"] = watch.worstDelay;
        bench::PrintFloodFigures("Varn", scene, watch.mostGrowth, answerS, watch.worstDelay, parent.ReadSeconds(),
                                 int(dist->GetChildCount()), answered);
        bench::PrintReadingChildLosses(readers, parent.Searches(), allCame);
        std::printf("  (searches %d, read when the flood ended %d, the last read %.2f s after the ordinary search "
                    "was sent; matching %d, answered %d; messages dropped for children %llu)\n",
                    parent.Searches(), readAtFloodEnd, reads.lastAt - sentAt, parent.Matching(), answers.returned,
                    static_cast<unsigned long long>(dist->GetLostChildMessages()));

        parent.Join();
        ::close(parentFd);
        for (int fd : children)
            ::close(fd);
        side.CloseConnections();
        shares->StopIndexing();
        search.reset();
        dist.reset();
        shares.reset();
        mp3.reset();
        translator.reset();
        attributes.reset();
        addresses.reset();
        statuses.reset();
        std::filesystem::remove_all(folder);
    }
}
BENCHMARK_CAPTURE(BM_ClassicDNetFlood, children_that_never_read, bench::kStalledScene)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ClassicDNetFlood, reading_children_beside_stalled_ones, bench::kReadingScene)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunBenchmarks(&argc, argv) ? 0 : 1;
}
