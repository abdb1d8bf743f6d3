// Varn's frame budget under the load of frames that stopped: the listener
// with its admission and the frame budget (64 MiB per address, 256 MiB in
// all), and a message socket over each connection, on the window thread's
// pump as in the client. 256 connections from 256 addresses each send
// 1 MiB of a frame of 1 MiB and a byte, then nothing, which fills the
// budget; then two honest peers answer at once, each at its own steady
// pace: a shared-file list of 9.5 MiB at 2 MiB/s and a user-info answer of
// 3 MiB at 0.4 MiB/s (the socket layer, which counts the frames, does not
// read what they say). Reported beside their goals: when each answer was
// whole, next to the time its own pace takes, and how many of the holders
// were closed to make room. Then the same for a user-info answer of 1.5 MiB
// at 48 KiB/s beside holders from eight addresses that fill the budget
// while they trickle at 24-30 KiB/s, and more that come; and beside holders
// from twelve addresses whose frames of 9.5 MiB open with 3 MiB at once and
// then trickle at 30 KiB/s, which return when closed, also with the client's
// two CPUs shared with busy processes.
#include "bench/classicpumpsupport.h"
#include "bench/framebudgetloadsupport.h"

#include "classic/core/connector.h"
#include "classic/core/framebudget.h"
#include "classic/core/functor.h"
#include "classic/core/messagesocket.h"
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/peeradmission.h"
#include "classic/core/sockethandle.h"
#include "classic/core/threadpump.h"

#include "classic/platform/net.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kLoopback = 0x7F000001u;
constexpr double kMiBBytes = 1024.0 * 1024.0;

// A message socket over each accepted connection; the time each honest
// peer's answer was whole (its second frame, after its greeting).
class Receiver : public Weakable {
public:
    void OnAccepted(SocketHandle *handle)
    {
        auto *socket = new MessageSocket(handle);
        socket->ConnectMessageReceived(this, &Receiver::OnMessage);
        socket->Closed.Connect(this, &Receiver::OnClosed);
    }
    // A later socket may take the place of one that went.
    void OnClosed(MessageSocket *socket) { m_users.erase(socket); }
    void OnMessage(MessageSocket *socket, MemStream &body)
    {
        auto user = m_users.find(socket);
        if (user == m_users.end()) {
            // The greeting: 1, then the user's name behind its length.
            std::string name;
            if (body.GetSize() >= 5) {
                const unsigned char *data = body.GetData();
                const uint32_t length =
                    uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24;
                if (length <= body.GetSize() - 5)
                    name.assign(reinterpret_cast<const char *>(data + 5), length);
            }
            m_users[socket] = name;
            return;
        }
        whole[user->second] = bench::SteadySeconds() - start;
        if (user->second == "carol")
            carolWhole = true;
    }

    double start = 0;
    std::map<std::string, double> whole;
    // Read by the thread that watches the pump run.
    std::atomic<bool> carolWhole{false};

private:
    std::map<MessageSocket *, std::string> m_users;
};

std::string AnswerBody(uint32_t code, size_t bytes)
{
    std::string body;
    bench::PutU32(body, code);
    return body + std::string(bytes - 4, 'a');
}

void BM_AnswersBesideIdleHolders(benchmark::State &state)
{
    std::vector<bench::PacedAnswer> answers(2);
    answers[0].user = "bob";
    answers[0].body = AnswerBody(5, size_t(9.5 * kMiBBytes));
    answers[0].bytesPerSecond = 2.0 * kMiBBytes;
    answers[0].from = 0x7F00003Du; // 127.0.0.61
    answers[1].user = "carol";
    answers[1].body = AnswerBody(16, size_t(3 * kMiBBytes));
    answers[1].bytesPerSecond = 0.4 * kMiBBytes;
    answers[1].from = 0x7F00003Eu; // 127.0.0.62
    double wholeS[2] = {-1, -1};
    int closed = 0;
    for (auto _ : state) {
        ThreadPump pump;
        pump.SetRunPendingOnDestroy(true);
        SetApplicationPump(&pump);
        {
            OverlappedSocketManager sockets;
            sockets.Initialize();
            const uint64_t descriptors = plat::net::RaiseDescriptorLimit(PeerAdmission::kDescriptorTarget);
            PeerAdmission admission(PeerAdmission::LimitsFor(descriptors));
            FrameBudget frames;
            Receiver receiver;
            // Goes last: its threads end once the connections are closed.
            bench::BudgetLoad load;
            Connector connector(admission, frames);
            connector.Accepted.Connect(&receiver, &Receiver::OnAccepted);
            const uint16_t port = connector.Listen(0, kLoopback);
            load.StartHolders(port);
            const bool filled = bench::PumpUntil(
                pump,
                [&] {
                    return load.HoldersSent() &&
                           frames.GetTotalClaimed() >= FrameBudget::kTotalBytes - bench::kHolderFrameBytes;
                },
                120);
            if (filled) {
                receiver.start = bench::SteadySeconds();
                load.StartAnswers(port, answers);
                bench::PumpUntil(
                    pump,
                    [&] {
                        return load.AnswersSent() && (receiver.whole.count("bob") || answers[0].cut) &&
                               (receiver.whole.count("carol") || answers[1].cut);
                    },
                    60);
                state.SetIterationTime(bench::SteadySeconds() - receiver.start);
                closed = load.HoldersClosed();
                for (int i = 0; i < 2; ++i) {
                    const auto found = receiver.whole.find(answers[size_t(i)].user);
                    wholeS[i] = found == receiver.whole.end() ? -1 : found->second;
                }
            } else {
                state.SkipWithError("the holders did not fill the budget");
            }
            connector.StopListening();
            MessageSocket::DestroyAll(0);
        }
        SetApplicationPump(nullptr);
    }
    state.counters["list_s"] = wholeS[0];
    state.counters["info_s"] = wholeS[1];
    state.counters["holders_closed"] = closed;
    bench::PrintAnswerFigure("Varn", "shared-file list", answers[0], wholeS[0]);
    bench::PrintAnswerFigure("Varn", "user-info answer", answers[1], wholeS[1]);
    bench::PrintHoldersClosed("Varn", closed, double(answers[0].body.size() + answers[1].body.size()) / kMiBBytes);
}
BENCHMARK(BM_AnswersBesideIdleHolders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// A friend on a slow line: 1.5 MiB of user information at 48 KiB/s, slower
// than a part of a frame a second.
std::vector<bench::PacedAnswer> SlowUserInfoAnswer()
{
    std::vector<bench::PacedAnswer> answers(1);
    answers[0].user = "carol";
    answers[0].body = AnswerBody(16, 1536 * 1024);
    answers[0].bytesPerSecond = 48 * 1024;
    answers[0].from = 0x7F00003Eu; // 127.0.0.62
    return answers;
}

// When holders have filled the budget, before carol answers.
bool FilledTheBudget(const bench::TricklingHolders &holders, const FrameBudget &frames)
{
    // What the first holders sent at once counts little towards their pace
    // five seconds on.
    return holders.PartsSent() && frames.GetTotalClaimed() >= FrameBudget::kTotalBytes - (8u << 20) &&
           holders.SincePartsS() >= 5;
}
bool FilledTheBudget(const bench::BurstingHolders &holders, const FrameBudget &frames)
{
    return holders.BurstsSent() && frames.GetTotalClaimed() >= FrameBudget::kTotalBytes - (64u << 20);
}

// What the holders do as carol begins; how many were closed before.
int StartAnswering(bench::TricklingHolders &holders)
{
    holders.KeepComing();
    return 0;
}
int StartAnswering(const bench::BurstingHolders &holders)
{
    return holders.Closed();
}

// Trickling holders end with their connections; bursting ones stop coming
// back first.
void StopHolders(const bench::TricklingHolders &) {}
void StopHolders(bench::BurstingHolders &holders)
{
    holders.Stop();
}

// A timed call of the window thread, due every kEveryMs: how often it ran,
// and how much later than due it came at the most.
class TimedCallRuns : public Weakable {
public:
    static constexpr uint32_t kEveryMs = 50;

    void Start(ThreadPump &pump)
    {
        m_last = bench::SteadySeconds();
        pump.Schedule(new member_call0<TimedCallRuns>(this, &TimedCallRuns::Tick), kEveryMs, true);
    }
    // Any thread.
    uint64_t Runs() const { return m_runs.load(); }
    double LatestMs() const { return m_latestMs; }

private:
    void Tick()
    {
        const double now = bench::SteadySeconds();
        m_latestMs = std::max(m_latestMs, (now - m_last) * 1000.0 - kEveryMs);
        m_last = now;
        ++m_runs;
    }

    std::atomic<uint64_t> m_runs{0};
    double m_last = 0;
    double m_latestMs = 0;
};

// Runs the pump until done(), watched from another thread: a pump whose
// passes never end (calls posted faster than it runs them) still stops.
bool RunPumpUntil(ThreadPump &pump, const std::function<bool()> &done, double limitS)
{
    const double deadline = bench::SteadySeconds() + limitS;
    if (!done())
        bench::RunPumpWhileWatching(
            pump, [&] { return done() || bench::SteadySeconds() > deadline; }, std::chrono::milliseconds(10));
    return done();
}

// Carol's slow answer while holders made from holderArgs fill the budget:
// when it was whole, how many holders were closed while it came in, and the
// window thread's timed calls meanwhile.
template <typename Holders, typename... HolderArgs>
void RunSlowAnswerBesideHolders(benchmark::State &state, std::vector<bench::PacedAnswer> &answers, double &wholeS,
                                int &closed, TimedCallRuns &timed, wiretest::StarvationMeter *pastHer,
                                int64_t *betweenRuns, const HolderArgs &...holderArgs)
{
    for (auto _ : state) {
        ThreadPump pump;
        pump.SetRunPendingOnDestroy(true);
        SetApplicationPump(&pump);
        {
            OverlappedSocketManager sockets;
            sockets.Initialize();
            const uint64_t descriptors = plat::net::RaiseDescriptorLimit(PeerAdmission::kDescriptorTarget);
            PeerAdmission admission(PeerAdmission::LimitsFor(descriptors));
            FrameBudget frames;
            Receiver receiver;
            // Go last: their threads end once the connections are closed.
            bench::BudgetLoad answering;
            Holders holders(holderArgs...);
            Connector connector(admission, frames);
            connector.Accepted.Connect(&receiver, &Receiver::OnAccepted);
            const uint16_t port = connector.Listen(0, kLoopback);
            holders.Start(port);
            const bool filled = RunPumpUntil(
                pump, [&] { return FilledTheBudget(holders, frames); }, 180);
            if (filled) {
                const int closedBefore = StartAnswering(holders);
                receiver.start = bench::SteadySeconds();
                answering.StartAnswers(port, answers);
                timed.Start(pump);
                std::unique_ptr<bench::StarvationSampler> sampler =
                    pastHer ? bench::SampleBeside(answering, holders, [&timed] { return timed.Runs(); }) : nullptr;
                RunPumpUntil(
                    pump, [&] { return answering.AnswersSent() && (receiver.carolWhole || answers[0].cut); }, 120);
                if (sampler) {
                    *pastHer = sampler->Stop();
                    *betweenRuns = sampler->MostReadBetweenRuns();
                }
                state.SetIterationTime(bench::SteadySeconds() - receiver.start);
                closed = holders.Closed() - closedBefore;
                const auto found = receiver.whole.find("carol");
                wholeS = found == receiver.whole.end() ? -1 : found->second;
            } else {
                state.SkipWithError("the holders did not fill the budget");
            }
            StopHolders(holders);
            connector.StopListening();
            MessageSocket::DestroyAll(0);
        }
        SetApplicationPump(nullptr);
    }
    state.counters["info_s"] = wholeS;
    state.counters["holders_closed"] = closed;
}

// Carol's slow answer while holders from a few addresses fill the budget and
// trickle slower, and more keep coming: room is made from them all along.
void BM_SlowAnswerBesideTricklingHolders(benchmark::State &state)
{
    std::vector<bench::PacedAnswer> answers = SlowUserInfoAnswer();
    double wholeS = -1;
    int closed = 0;
    TimedCallRuns timed;
    RunSlowAnswerBesideHolders<bench::TricklingHolders>(state, answers, wholeS, closed, timed, nullptr, nullptr);
    bench::PrintTricklingFigure("Varn", answers[0], wholeS, closed);
}
BENCHMARK(BM_SlowAnswerBesideTricklingHolders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The same answer while holders whose frames open with a burst fill the
// budget, and return 1.2 s after each is closed: room is made from them all
// along, each fresh from its burst.
void BM_SlowAnswerBesideBurstingHolders(benchmark::State &state)
{
    std::vector<bench::PacedAnswer> answers = SlowUserInfoAnswer();
    double wholeS = -1;
    int closed = 0;
    TimedCallRuns timed;
    RunSlowAnswerBesideHolders<bench::BurstingHolders>(state, answers, wholeS, closed, timed, nullptr, nullptr,
                                                       bench::kSmallerBursts);
    bench::PrintBurstingFigure("Varn", answers[0], bench::kSmallerBursts, wholeS, closed);
}
BENCHMARK(BM_SlowAnswerBesideBurstingHolders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The same, the client's two CPUs shared with busy processes, as the rest
// of a test run shares a CI machine's: carol's rate, which a client that
// reads each connection in its turn keeps near her pace however little of
// the CPUs it gets; how much of the holders' it read while a byte of hers
// waited, which tells whether it did so on a machine of any speed; and how
// much of the holders' its window thread took in while its timed calls (and
// its windows' events) waited for their turn, and how late they came.
void BM_SlowAnswerBesideBurstingHoldersOnSharedCpus(benchmark::State &state)
{
    const bench::SharedCpus cpus(bench::kBusyProcesses);
    std::vector<bench::PacedAnswer> answers = SlowUserInfoAnswer();
    double wholeS = -1;
    int closed = 0;
    TimedCallRuns timed;
    wiretest::StarvationMeter pastHer;
    int64_t betweenRuns = 0;
    RunSlowAnswerBesideHolders<bench::BurstingHolders>(state, answers, wholeS, closed, timed, &pastHer, &betweenRuns,
                                                       bench::kSmallerBursts);
    state.counters["read_past_her_kib"] = double(pastHer.MostReadPastHer()) / 1024.0;
    state.counters["read_past_timed_calls_kib"] = double(betweenRuns) / 1024.0;
    state.counters["timed_call_late_ms"] = timed.LatestMs();
    bench::PrintRateOnSharedCpus("Varn", answers[0], bench::kSmallerBursts, cpus, wholeS, closed);
    bench::PrintReadPastHer("Varn", bench::kSmallerBursts, pastHer);
    const bench::Bursts &bursts = bench::kSmallerBursts;
    std::printf("Varn: while its timed calls waited for their turn, it read %.0f KiB of the holders' at the most "
                "(they came up to %.0f ms late; goal: at most %.0f KiB, %.0f KiB for each of the %d holders)\n",
                double(betweenRuns) / 1024.0, timed.LatestMs(),
                double(wiretest::StarvationMeter::kTurnBytes * bursts.holders) / 1024.0,
                double(wiretest::StarvationMeter::kTurnBytes) / 1024.0, bursts.holders);
}
BENCHMARK(BM_SlowAnswerBesideBurstingHoldersOnSharedCpus)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
