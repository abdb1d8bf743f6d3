// MarlpineQt's frame budget under the load of frames that stopped: the real
// peer messenger with its admission and frame budget (64 MiB per address,
// 256 MiB in all), listening on 127.0.0.1. 256 connections from 256
// addresses each send 1 MiB of a frame of 1 MiB and a byte, then nothing,
// which fills the budget; then two honest peers answer at once, each at its
// own steady pace: a shared-file list of 30 MiB at 5 MiB/s and a user-info
// answer of 6 MiB at 0.75 MiB/s. Reported beside their goals: when each
// answer was whole, next to the time its own pace takes, and how many of
// the holders were closed to make room. Then the same for a user-info
// answer of 1.5 MiB at 48 KiB/s beside holders from eight addresses that
// fill the budget while they trickle at 24-30 KiB/s, and more that come;
// and beside holders from twelve addresses whose frames of 48 MiB open with
// 16 MiB at once and then trickle at 30 KiB/s, which return when closed,
// also with the client's two CPUs shared with busy processes.
#include "bench/framebudgetloadsupport.h"

#include "bench/qtpeerbenchsupport.h"
#include "qtclient/peer/framebudget.h"
#include "qtclient/peer/peeradmission.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/peer/tests/listeningports.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMiB = 1024 * 1024;

// A shared-file list of about `bytes` (stored without compression, so that
// the frame is as large as the list): 64 folders of files named as a large
// collection's are.
std::string SharedFileListBody(int bytes)
{
    constexpr int kFolders = 64;
    const std::string title(120, 't');
    auto file = [&title](int folder, int index) {
        std::string record(1, '\1');
        bench::PutString(record, "Artist " + std::to_string(folder) + " - Track " + std::to_string(index) + " - " +
                                     title + ".mp3");
        // The size (64 bits), the extension and two attributes.
        bench::PutU32(record, uint32_t(4000000 + index));
        bench::PutU32(record, 0);
        bench::PutString(record, std::string("mp3"));
        bench::PutU32(record, 2);
        for (uint32_t value : {0u, 320u, 1u, 240u})
            bench::PutU32(record, value);
        return record;
    };
    const int perFolder = bytes / kFolders / int(file(10, 1000).size());
    std::string list;
    bench::PutU32(list, kFolders);
    for (int f = 0; f < kFolders; ++f) {
        bench::PutString(list, "@@music\\Honest " + std::to_string(f));
        bench::PutU32(list, uint32_t(perFolder));
        for (int i = 0; i < perFolder; ++i)
            list += file(f, i);
    }
    const QByteArray compressed = qCompress(QByteArray::fromStdString(list), 0).mid(4);
    std::string body;
    bench::PutU32(body, 5);
    return body + compressed.toStdString();
}

// A user-info answer whose picture takes `bytes`.
std::string UserInfoBody(int bytes)
{
    std::string body;
    bench::PutU32(body, 16);
    bench::PutString(body, std::string("on a slow line"));
    body += '\1';
    bench::PutString(body, std::string(size_t(bytes), 'p'));
    bench::PutU32(body, 2);
    bench::PutU32(body, 0);
    body += '\1';
    return body;
}

struct Client : bench::PeerClient {
    Client() : bench::PeerClient(1024) {}
};

// The one client of the process (its item types are registered once), with
// nothing held any more of what earlier benchmarks sent it.
Client& TheClient()
{
    static Client* client = new Client;
    const double start = bench::SteadySeconds();
    while (client->frameBudget.TotalBytes() > 0 && bench::SteadySeconds() - start < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return *client;
}

bool RunUntil(const std::function<bool()>& done, double limitS)
{
    const double start = bench::SteadySeconds();
    while (!done()) {
        if (bench::SteadySeconds() - start > limitS)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_AnswersBesideIdleHolders(benchmark::State& state)
{
    std::vector<bench::PacedAnswer> answers(2);
    answers[0].user = "bob";
    answers[0].body = SharedFileListBody(30 * kMiB);
    answers[0].bytesPerSecond = 5.0 * kMiB;
    answers[0].from = 0x7F00003Du; // 127.0.0.61
    answers[1].user = "carol";
    answers[1].body = UserInfoBody(6 * kMiB);
    answers[1].bytesPerSecond = 0.75 * kMiB;
    answers[1].from = 0x7F00003Eu; // 127.0.0.62
    double wholeS[2] = {-1, -1};
    int closed = 0;
    for (auto _ : state) {
        // Its connections close with it.
        bench::BudgetLoad load;
        Client& client = TheClient();
        load.StartHolders(client.port);
        if (!RunUntil(
                [&] {
                    return load.HoldersSent() &&
                           client.frameBudget.TotalBytes() >= FrameBudget::kTotalBytes - bench::kHolderFrameBytes;
                },
                120)) {
            state.SkipWithError("the holders did not fill the budget");
            continue;
        }
        double start = 0;
        const QMetaObject::Connection share = QObject::connect(
            client.peer.get(), &PeerMessenger::UserShare,
            [&](const QString& user, FileInfoMapPtr, FileInfoMapPtr, const AttributeTranslationTable&) {
                if (user == QLatin1String("bob"))
                    wholeS[0] = bench::SteadySeconds() - start;
            });
        const QMetaObject::Connection info =
            QObject::connect(client.peer.get(), &PeerMessenger::UserInfoReceived,
                             [&](const QString& user, const QString&, bool, char*, int, int, int, bool) {
                                 if (user == QLatin1String("carol"))
                                     wholeS[1] = bench::SteadySeconds() - start;
                             });
        start = bench::SteadySeconds();
        load.StartAnswers(client.port, answers);
        RunUntil(
            [&] {
                return load.AnswersSent() && (wholeS[0] >= 0 || answers[0].cut) && (wholeS[1] >= 0 || answers[1].cut);
            },
            60);
        closed = load.HoldersClosed();
        state.SetIterationTime(bench::SteadySeconds() - start);
        QObject::disconnect(share);
        QObject::disconnect(info);
    }
    state.counters["list_s"] = wholeS[0];
    state.counters["info_s"] = wholeS[1];
    state.counters["holders_closed"] = closed;
    bench::PrintAnswerFigure("MarlpineQt", "shared-file list", answers[0], wholeS[0]);
    bench::PrintAnswerFigure("MarlpineQt", "user-info answer", answers[1], wholeS[1]);
    bench::PrintHoldersClosed("MarlpineQt", closed,
                              double(answers[0].body.size() + answers[1].body.size()) / (1024.0 * 1024.0));
}
BENCHMARK(BM_AnswersBesideIdleHolders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// A friend on a slow line: 1.5 MiB of user information at 48 KiB/s.
std::vector<bench::PacedAnswer> SlowUserInfoAnswer()
{
    std::vector<bench::PacedAnswer> answers(1);
    answers[0].user = "carol";
    answers[0].body = UserInfoBody(1536 * 1024);
    answers[0].bytesPerSecond = 48 * 1024;
    answers[0].from = 0x7F00003Eu; // 127.0.0.62
    return answers;
}

// When holders have filled the budget, before carol answers.
bool FilledTheBudget(const bench::TricklingHolders& holders, const Client& client)
{
    // What the first holders sent at once counts little towards their pace
    // five seconds on.
    return holders.PartsSent() && client.frameBudget.TotalBytes() >= FrameBudget::kTotalBytes - 8 * kMiB &&
           holders.SincePartsS() >= 5;
}
bool FilledTheBudget(const bench::BurstingHolders& holders, const Client& client)
{
    return holders.BurstsSent() && client.frameBudget.TotalBytes() >= FrameBudget::kTotalBytes - 64 * kMiB;
}

// What the holders do as carol begins; how many were closed before.
int StartAnswering(bench::TricklingHolders& holders)
{
    holders.KeepComing();
    return 0;
}
int StartAnswering(const bench::BurstingHolders& holders)
{
    return holders.Closed();
}

// Trickling holders end with their connections; bursting ones stop coming
// back first.
void StopHolders(const bench::TricklingHolders&) {}
void StopHolders(bench::BurstingHolders& holders)
{
    holders.Stop();
}

// Carol's slow answer while holders made from holderArgs fill the budget:
// when it was whole, and how many holders were closed while it came in.
template <typename Holders, typename... HolderArgs>
void RunSlowAnswerBesideHolders(benchmark::State& state, std::vector<bench::PacedAnswer>& answers, double& wholeS,
                                int& closed, wiretest::StarvationMeter* pastHer, const HolderArgs&... holderArgs)
{
    for (auto _ : state) {
        bench::BudgetLoad answering;
        Holders holders(holderArgs...);
        Client& client = TheClient();
        holders.Start(client.port);
        if (!RunUntil([&] { return FilledTheBudget(holders, client); }, 180)) {
            state.SkipWithError("the holders did not fill the budget");
            continue;
        }
        const int closedBefore = StartAnswering(holders);
        double start = 0;
        const QMetaObject::Connection info =
            QObject::connect(client.peer.get(), &PeerMessenger::UserInfoReceived,
                             [&](const QString& user, const QString&, bool, char*, int, int, int, bool) {
                                 if (user == QLatin1String("carol"))
                                     wholeS = bench::SteadySeconds() - start;
                             });
        start = bench::SteadySeconds();
        answering.StartAnswers(client.port, answers);
        std::unique_ptr<bench::StarvationSampler> sampler = pastHer ? bench::SampleBeside(answering, holders) : nullptr;
        RunUntil([&] { return answering.AnswersSent() && (wholeS >= 0 || answers[0].cut); }, 120);
        if (sampler)
            *pastHer = sampler->Stop();
        closed = holders.Closed() - closedBefore;
        state.SetIterationTime(bench::SteadySeconds() - start);
        QObject::disconnect(info);
        StopHolders(holders);
    }
    state.counters["info_s"] = wholeS;
    state.counters["holders_closed"] = closed;
}

// A friend on a slow line answers with 1.5 MiB of user information at
// 48 KiB/s while holders from a few addresses fill the budget and trickle
// slower, and more keep coming: room is made from them all along.
void BM_SlowAnswerBesideTricklingHolders(benchmark::State& state)
{
    std::vector<bench::PacedAnswer> answers = SlowUserInfoAnswer();
    double wholeS = -1;
    int closed = 0;
    RunSlowAnswerBesideHolders<bench::TricklingHolders>(state, answers, wholeS, closed, nullptr);
    bench::PrintTricklingFigure("MarlpineQt", answers[0], wholeS, closed);
}
BENCHMARK(BM_SlowAnswerBesideTricklingHolders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The same answer while holders whose frames open with a burst fill the
// budget, and return 1.2 s after each is closed: room is made from them all
// along, each fresh from its burst.
void BM_SlowAnswerBesideBurstingHolders(benchmark::State& state)
{
    std::vector<bench::PacedAnswer> answers = SlowUserInfoAnswer();
    double wholeS = -1;
    int closed = 0;
    RunSlowAnswerBesideHolders<bench::BurstingHolders>(state, answers, wholeS, closed, nullptr, bench::kLargeBursts);
    bench::PrintBurstingFigure("MarlpineQt", answers[0], bench::kLargeBursts, wholeS, closed);
}
BENCHMARK(BM_SlowAnswerBesideBurstingHolders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The same, the client's two CPUs shared with busy processes, as the rest
// of a test run shares a CI machine's: carol's rate, which a client that
// reads each connection in its turn keeps near her pace however little of
// the CPUs it gets; and how much of the holders' it read while a byte of
// hers waited, which tells whether it did so on a machine of any speed.
void BM_SlowAnswerBesideBurstingHoldersOnSharedCpus(benchmark::State& state)
{
    const bench::SharedCpus cpus(bench::kBusyProcesses);
    std::vector<bench::PacedAnswer> answers = SlowUserInfoAnswer();
    double wholeS = -1;
    int closed = 0;
    wiretest::StarvationMeter pastHer;
    RunSlowAnswerBesideHolders<bench::BurstingHolders>(state, answers, wholeS, closed, &pastHer, bench::kLargeBursts);
    state.counters["read_past_her_kib"] = double(pastHer.MostReadPastHer()) / 1024.0;
    bench::PrintRateOnSharedCpus("MarlpineQt", answers[0], bench::kLargeBursts, cpus, wholeS, closed);
    bench::PrintReadPastHer("MarlpineQt", bench::kLargeBursts, pastHer);
}
BENCHMARK(BM_SlowAnswerBesideBurstingHoldersOnSharedCpus)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(&argc, argv) ? 0 : 1;
}
