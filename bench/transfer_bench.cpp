// A 1 GiB file moved over 127.0.0.1 between two processes, with the
// client's own file-connection code (UploadTask sending, DownloadTask
// receiving, token and start offset as on the wire, speed limits off) and
// with a plain read-send / recv-write loop (64 KiB at a time, after the same
// token and offset). Each round makes four copies, in an order that turns
// from round to round: plain to plain, client to client, client uploader to
// plain receiver and plain sender to client downloader. Reported per copy:
// MiB/s, the CPU time (user + system) and the peak resident memory (VmHWM)
// of both processes. At the end, as medians of the per-round ratios (each
// against the plain copy of the same round, so that the load of the machine
// weighs on both alike) with their ranges: the client-to-client copy's speed
// as a share of the plain copy's (goal: at least 95%) and its CPU time per
// byte, both sides together, against the plain copy's; the uploader's CPU
// time per byte against the plain sender's, each sending to the plain
// receiver, and the downloader's against the plain receiver's, each fed by
// the plain sender (goal: at most 110% each), with no file-sized buffers on
// either side. Each side is measured against the same counterpart because
// over loopback a receiver's work depends on how the sender handed the bytes
// to the kernel: pages sent straight from a file cost the receiving side
// more to copy out than the sender's own buffers do, which no receiver sees
// across a network. Every received file is compared with the source by size
// and CRC-32 before it is removed.
//
// All copies of a round run under the same conditions: the sending and the
// receiving side each on a CPU of its own, the same two for the whole round
// (the two that were idlest just before it); left to the scheduler, the two
// processes sometimes share a CPU, which nearly doubles the receiver's CPU
// time per byte. The source is on disk before the first copy, so that its
// write-back does not fall into a copy, and one round before the measured
// ones warms up the page cache and the binaries.
//
// Run by hand (scripts/bench); the machine should be otherwise idle, since
// the copies are bound by the CPU and the kernel's copying.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kFileBytes = qint64(1) << 30;
constexpr qint64 kBlock = 1 << 20;
constexpr quint32 kToken = 0x5a17c3u;
constexpr int kWaitMs = 600000;

struct Source {
    QTemporaryDir dir{QDir::tempPath() + "/marlpine-transfer-bench-XXXXXX"};
    QString path;
    quint32 crc = 0;
    bool ok = false;

    Source()
    {
        if (!dir.isValid())
            return;
        path = dir.filePath("source.bin");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // Incompressible bytes from a xorshift generator.
        std::vector<quint64> block(kBlock / sizeof(quint64));
        quint64 state = 0x9e3779b97f4a7c15ull;
        crc = quint32(crc32(0, nullptr, 0));
        for (qint64 written = 0; written < kFileBytes; written += kBlock) {
            for (quint64& word : block) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                word = state;
            }
            const char* bytes = reinterpret_cast<const char*>(block.data());
            if (file.write(bytes, kBlock) != kBlock)
                return;
            crc = quint32(crc32(crc, reinterpret_cast<const Bytef*>(bytes), uInt(kBlock)));
        }
        // On disk before the copies start: otherwise the write-back of a
        // gigabyte falls into whichever copy runs half a minute later.
        ok = file.flush() && fsync(file.handle()) == 0;
    }
};

Source& TheSource()
{
    static Source source;
    return source;
}

// Size and CRC-32 of a file; size -1 when it cannot be read.
std::pair<qint64, quint32> Checksum(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {-1, 0};
    std::vector<char> buffer(kBlock);
    quint32 crc = quint32(crc32(0, nullptr, 0));
    qint64 size = 0;
    for (qint64 n; (n = file.read(buffer.data(), kBlock)) > 0; size += n)
        crc = quint32(crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), uInt(n)));
    return {size, crc};
}

// One side of a copy, as a process of its own; its closing lines by key.
class Side {
public:
    // cpu: the only CPU the side may run on, or -1 for any.
    bool Start(const QStringList& arguments, int cpu)
    {
        if (cpu >= 0) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("MARLPINE_BENCH_CPU", QString::number(cpu));
            m_process.setProcessEnvironment(environment);
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(MARLPINE_TRANSFER_BENCH_PEER), arguments);
        return m_process.waitForStarted(kWaitMs);
    }

    // The port a receiving side listens on; 0 when none came.
    quint16 Port()
    {
        while (m_process.canReadLine() || m_process.waitForReadyRead(kWaitMs)) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("port "))
                return quint16(line.mid(5).toUInt());
        }
        return 0;
    }

    bool Finish()
    {
        if (!m_process.waitForFinished(kWaitMs)) {
            m_process.kill();
            m_process.waitForFinished();
            return false;
        }
        for (const QByteArray& line : m_process.readAllStandardOutput().split('\n')) {
            const int space = line.indexOf(' ');
            if (space > 0)
                m_values[line.left(space)] = line.mid(space + 1);
        }
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    QByteArray Value(const QByteArray& key) const
    {
        const auto found = m_values.find(key);
        return found == m_values.end() ? QByteArray() : found->second;
    }
    qint64 Number(const QByteArray& key) const { return Value(key).split(' ').value(0).toLongLong(); }
    qint64 CpuUs() const
    {
        const QList<QByteArray> parts = Value("cpu_us").split(' ');
        return parts.value(0).toLongLong() + parts.value(1).toLongLong();
    }

private:
    QProcess m_process;
    std::map<QByteArray, QByteArray> m_values;
};

double MiBPerSecond(qint64 elapsedUs)
{
    return elapsedUs <= 0 ? 0 : double(kFileBytes) / double(1 << 20) / (double(elapsedUs) / 1e6);
}

struct Copy {
    double mibPerSecond = 0;
    qint64 elapsedUs = 0;
    long senderKb = 0;
    long receiverKb = 0;
    qint64 senderCpuUs = 0;
    qint64 receiverCpuUs = 0;
};

// Busy and total time of each CPU so far, from /proc/stat; empty when
// unknown.
std::map<int, std::pair<quint64, quint64>> CpuTimes()
{
    std::map<int, std::pair<quint64, quint64>> times;
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9')
            continue;
        std::istringstream fields(line.substr(3));
        int cpu = 0;
        fields >> cpu;
        quint64 total = 0, idle = 0, value = 0;
        for (int field = 0; fields >> value; ++field) {
            total += value;
            if (field == 3 || field == 4) // idle, iowait
                idle += value;
        }
        times[cpu] = {total - idle, total};
    }
    return times;
}

// The receiving and the sending side's CPUs for the next pair of copies:
// the two the bench may use that were idlest over a quarter of a second;
// -1 for both when there are not two.
std::pair<int, int> IdleCpus()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        return {-1, -1};
    const auto before = CpuTimes();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const auto after = CpuTimes();
    std::vector<std::pair<double, int>> load;
    for (const auto& [cpu, times] : after) {
        const auto earlier = before.find(cpu);
        if (!CPU_ISSET(cpu, &allowed) || earlier == before.end())
            continue;
        const quint64 total = times.second - earlier->second.second;
        const quint64 busy = times.first - earlier->second.first;
        load.push_back({total == 0 ? 0.0 : double(busy) / double(total), cpu});
    }
    if (load.size() < 2)
        return {-1, -1};
    std::sort(load.begin(), load.end());
    return {load[0].second, load[1].second};
}

// Which sides of a copy run the client's code.
struct Sides {
    bool clientSender;
    bool clientReceiver;
    const char* name;
};
const Sides kPlain{false, false, "plain  to plain "};
const Sides kClient{true, true, "client to client"};
const Sides kUploader{true, false, "client to plain "};
const Sides kDownloader{false, true, "plain  to client"};

// Runs one copy, its sides on the given CPUs; an empty text, or what went
// wrong.
std::string RunCopy(const Sides& sides, std::pair<int, int> cpus, Copy& copy)
{
    Source& source = TheSource();
    const QString target = source.dir.filePath(sides.clientReceiver ? "incoming/received.bin" : "received-plain.bin");
    QFile::remove(target);
    Side receiver;
    Side sender;
    const QString size = QString::number(kFileBytes);
    const QString token = QString::number(kToken);
    const bool receiving =
        sides.clientReceiver
            ? receiver.Start({"client-recv", source.dir.filePath("incoming"), target, size, token}, cpus.first)
            : receiver.Start({"plain-recv", target, size, token}, cpus.first);
    const quint16 port = receiving ? receiver.Port() : 0;
    if (port == 0)
        return "the receiving side did not start";
    const bool sending = sender.Start(
        {sides.clientSender ? "client-send" : "plain-send", QString::number(port), source.path, token}, cpus.second);
    const bool received = receiver.Finish();
    const bool sent = sending && sender.Finish();
    if (!received || !sent)
        return ("copy failed: receiver " + receiver.Value("result") + ", sender " + sender.Value("result"))
            .toStdString();
    const auto check = Checksum(target);
    QFile::remove(target);
    if (check.first != kFileBytes || check.second != source.crc)
        return "the received file differs from the source";
    copy.elapsedUs = receiver.Number("elapsed_us");
    copy.mibPerSecond = MiBPerSecond(copy.elapsedUs);
    copy.senderKb = long(sender.Number("vmhwm_kb"));
    copy.receiverKb = long(receiver.Number("vmhwm_kb"));
    copy.senderCpuUs = sender.CpuUs();
    copy.receiverCpuUs = receiver.CpuUs();
    std::printf("   %s on CPUs %d/%d: %5.0f MiB/s, peak RSS sender %ld KiB, receiver %ld KiB; CPU sender %lld ms, "
                "receiver %lld ms\n",
                sides.name, cpus.first, cpus.second, copy.mibPerSecond, copy.senderKb, copy.receiverKb,
                static_cast<long long>(copy.senderCpuUs / 1000), static_cast<long long>(copy.receiverCpuUs / 1000));
    std::fflush(stdout);
    return std::string();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "median% (min-max%)" of a list of ratios.
std::string Percentages(const std::vector<double>& ratios)
{
    if (ratios.empty())
        return "-";
    const auto range = std::minmax_element(ratios.begin(), ratios.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.0f%% (%.0f-%.0f%%)", 100.0 * Median(ratios), 100.0 * *range.first,
                  100.0 * *range.second);
    return text;
}

// CPU time per byte moved, in nanoseconds.
double NsPerByte(qint64 cpuUs)
{
    return double(cpuUs) * 1000.0 / double(kFileBytes);
}

std::string g_summary;

// Each iteration makes the four copies of a round, in an order that turns
// from round to round; the time is the client-to-client copy's.
void BM_LoopbackTransfer1GiB(benchmark::State& state)
{
    if (!TheSource().ok) {
        state.SkipWithError("could not write the 1 GiB source file");
        return;
    }
    const Sides* const kinds[] = {&kPlain, &kClient, &kUploader, &kDownloader};
    constexpr int kKinds = 4;
    std::vector<double> plainRates, clientRates, rateRatios;
    std::vector<double> plainSendNs, plainRecvNs, uploadNs, downloadNs;
    std::vector<double> uploadCpuRatios, downloadCpuRatios, bothCpuRatios;
    long plainKb = 0, senderKb = 0, receiverKb = 0;
    int round = -1; // the warm-up
    for (bool warmUp = true;; warmUp = false) {
        if (!warmUp && !state.KeepRunning())
            break;
        if (warmUp)
            std::printf("   warm-up, not counted:\n");
        Copy copies[kKinds];
        const auto cpus = IdleCpus();
        for (int k = 0; k < kKinds; ++k) {
            const int kind = (k + round + 1) % kKinds;
            const std::string error = RunCopy(*kinds[kind], cpus, copies[kind]);
            if (!error.empty()) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        ++round;
        if (warmUp)
            continue;
        const Copy& plain = copies[0];
        const Copy& client = copies[1];
        const Copy& uploader = copies[2];
        const Copy& downloader = copies[3];
        state.SetIterationTime(double(client.elapsedUs) / 1e6);
        plainRates.push_back(plain.mibPerSecond);
        clientRates.push_back(client.mibPerSecond);
        rateRatios.push_back(client.mibPerSecond / plain.mibPerSecond);
        plainSendNs.push_back(NsPerByte(plain.senderCpuUs));
        plainRecvNs.push_back(NsPerByte(plain.receiverCpuUs));
        uploadNs.push_back(NsPerByte(uploader.senderCpuUs));
        downloadNs.push_back(NsPerByte(downloader.receiverCpuUs));
        uploadCpuRatios.push_back(double(uploader.senderCpuUs) / double(std::max<qint64>(plain.senderCpuUs, 1)));
        downloadCpuRatios.push_back(double(downloader.receiverCpuUs) /
                                    double(std::max<qint64>(plain.receiverCpuUs, 1)));
        bothCpuRatios.push_back(double(client.senderCpuUs + client.receiverCpuUs) /
                                double(std::max<qint64>(plain.senderCpuUs + plain.receiverCpuUs, 1)));
        plainKb = std::max({plainKb, plain.senderKb, plain.receiverKb});
        senderKb = std::max({senderKb, client.senderKb, uploader.senderKb});
        receiverKb = std::max({receiverKb, client.receiverKb, downloader.receiverKb});
    }
    state.counters["client_MiB_per_s"] = Median(clientRates);
    state.counters["plain_MiB_per_s"] = Median(plainRates);
    state.counters["client_vs_plain_pct"] = 100.0 * Median(rateRatios);
    state.counters["upload_cpu_vs_plain_pct"] = 100.0 * Median(uploadCpuRatios);
    state.counters["download_cpu_vs_plain_pct"] = 100.0 * Median(downloadCpuRatios);
    state.counters["both_cpu_vs_plain_pct"] = 100.0 * Median(bothCpuRatios);
    state.counters["uploader_peak_rss_KiB"] = double(senderKb);
    state.counters["downloader_peak_rss_KiB"] = double(receiverKb);
    char text[1536];
    std::snprintf(
        text, sizeof text,
        "1 GiB over loopback, medians of %d rounds (range in brackets):\n"
        "  speed: client to client %.0f MiB/s, plain copy %.0f MiB/s; client at %s of the plain copy (goal: at "
        "least 95%%)\n"
        "  CPU per byte, both sides, client to client: %s of the plain copy's (goal: at most 110%%)\n"
        "  CPU per byte (user + system), to the plain receiver: uploader %.2f ns, plain sender %.2f ns: %s of the "
        "plain sender's (goal: at most 110%%)\n"
        "  CPU per byte (user + system), from the plain sender: downloader %.2f ns, plain receiver %.2f ns: %s of "
        "the plain receiver's (goal: at most 110%%)\n"
        "  peak RSS: uploader %ld KiB, downloader %ld KiB (plain sides at most %ld KiB); the file is %lld KiB\n",
        int(rateRatios.size()), Median(clientRates), Median(plainRates), Percentages(rateRatios).c_str(),
        Percentages(bothCpuRatios).c_str(), Median(uploadNs), Median(plainSendNs), Percentages(uploadCpuRatios).c_str(),
        Median(downloadNs), Median(plainRecvNs), Percentages(downloadCpuRatios).c_str(), senderKb, receiverKb, plainKb,
        static_cast<long long>(kFileBytes / 1024));
    g_summary = text;
}
BENCHMARK(BM_LoopbackTransfer1GiB)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fputs(g_summary.c_str(), stdout);
    return 0;
}
