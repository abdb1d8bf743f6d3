// Each client's program, as users run it, logged in at the local central
// server with nothing to do: the CPU time it uses over 10 s, from 5 s after
// the log-in on, read from the process's own user and system time
// (/proc/<pid>/stat). Goal: under 1% of one CPU, 100 ms over the 10 s.
//
// The programs are the ones this build made, unless MARLPINE_BENCH_VARN or
// MARLPINE_BENCH_QT name others (another build's, to compare). Each runs
// with a private HOME and XDG folders, headless, every server on 127.0.0.1,
// no port mapping; Varn through its test hook (MARLPINE_TEST_DRIVE), which
// fills in its log-in dialog, MarlpineQt through its control channel
// (MARLPINE_TEST_CONTROL) from stored data naming its account.
#include "bench/benchsupport.h"
#include "bench/programsupport.h"
#include "tests/e2e/childprogram.h"
#include "tests/support/qttestsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace {

using bench::PrivateEnvironment;
using bench::ProgramPath;

constexpr int kSettleMs = 5000;
constexpr int kRestMs = 10000;
constexpr int kStepMs = 60000;

// The CPU the program uses over the rest while this process only reads its
// output; -1 when it cannot be read.
double RestingCpuMs(const e2e::Child &program, int ms)
{
    const double before = e2e::CpuMs(program.ProcessId());
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    const double after = e2e::CpuMs(program.ProcessId());
    return before < 0 || after < 0 ? -1 : after - before;
}

// A loopback port nothing listens on now.
QByteArray FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QByteArray::number(probe.serverPort());
}

// Varn logged in through its log-in dialog; false when it did not log in.
bool StartVarn(e2e::Child &varn, const QProcessEnvironment &base)
{
    QProcessEnvironment environment = base;
    environment.insert("MARLPINE_TEST_DRIVE", "1");
    if (!varn.Start(ProgramPath("MARLPINE_BENCH_VARN", MARLPINE_BENCH_VARN_BUILT), {}, environment) ||
        !varn.WaitForExact("ready") || !varn.WaitForExact("dialog userDialog"))
        return false;
    varn.Tell("fill userDialog alice secret");
    if (!varn.WaitForExact("status Logged in as alice"))
        return false;
    // What came before a command has been dealt with once it is answered.
    varn.Tell("views");
    return !varn.WaitForPrefix("views").isNull();
}

// MarlpineQt from stored data naming its account, logged in once its
// title names the user; false when it did not log in.
bool StartMarlpineQt(e2e::Child &qt, const QTemporaryDir &root, const QProcessEnvironment &base, quint16 serverPort)
{
    const QString copies = root.filePath("data") + "/MarlpineQt/MarlpineQt/1";
    QDir().mkpath(copies);
    QFile seed(copies + "/marlpine-client.dat.1000");
    if (!seed.open(QIODevice::WriteOnly))
        return false;
    seed.write(qttest::ClientDataWithSettings({{"username", "alice"},
                                               {"password", "alicepw"},
                                               {"server_port", QByteArray::number(serverPort)},
                                               {"use_upnp", "no"},
                                               {"use_natpmp", "no"},
                                               {"listening_port", FreePort()},
                                               {"obfuscated_listening_port", FreePort()}}));
    seed.close();
    QProcessEnvironment environment = base;
    environment.insert("MARLPINE_TEST_CONTROL", "stdio");
    if (!qt.Start(ProgramPath("MARLPINE_BENCH_QT", MARLPINE_BENCH_QT_BUILT), {}, environment))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStepMs) {
        qt.Tell("title\tMainWindow");
        const QByteArray reply = qt.WaitForLine([](const QByteArray &line) {
            return line == "ok" || line.startsWith("ok\t") || line.startsWith("error\t");
        });
        if (reply.contains("[alice]"))
            return true;
        if (reply.isNull())
            return false;
        qt.WaitForOutput(100);
    }
    return false;
}

enum Client { kVarn, kMarlpineQt };

// The same figures at 2867fca, where Varn's connecting thread kept the
// server's socket on its poller and spun, on the machine of
// docs/performance.md.
constexpr double kPreviousHeadMs[] = {9970, 40};

void BM_LoggedInAtRest(benchmark::State &state)
{
    const Client client = Client(state.range(0));
    const char *name = client == kVarn ? "Varn" : "MarlpineQt";
    double cpuMs = -1;
    for (auto _ : state) {
        QTemporaryDir root;
        qttest::LocalServerProcess server(MARLPINE_BENCH_LOCALSERVER);
        const quint16 port = server.Start(0);
        if (port == 0) {
            state.SkipWithError("the local server did not start");
            return;
        }
        const QProcessEnvironment environment = PrivateEnvironment(root, port);
        e2e::Child program(name);
        program.SetStepLimit(kStepMs);
        const bool loggedIn =
            client == kVarn ? StartVarn(program, environment) : StartMarlpineQt(program, root, environment, port);
        if (!loggedIn) {
            state.SkipWithError("the program did not log in");
            return;
        }
        // What the log-in brings (lists to show, settings to save) is done
        // within the first seconds, which are not counted.
        RestingCpuMs(program, kSettleMs);
        cpuMs = RestingCpuMs(program, kRestMs);
        // Ended as its user ends it; killed when it does not end.
        program.Tell(client == kVarn ? "quit" : "invoke\tMainWindow\tonQuit");
        program.WaitForExit();
    }
    state.counters["cpu_ms"] = cpuMs;
    std::printf("%s logged in, at rest: %.0f ms of CPU over %d s (goal: under %d ms, 1%% of a CPU; at 2867fca "
                "%.0f ms)\n",
                name, cpuMs, kRestMs / 1000, kRestMs / 100, kPreviousHeadMs[client]);
}

BENCHMARK(BM_LoggedInAtRest)->Arg(kVarn)->Arg(kMarlpineQt)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(&argc, argv) ? 0 : 1;
}
