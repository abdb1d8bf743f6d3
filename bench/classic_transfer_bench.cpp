// A 1 GiB file moved over 127.0.0.1 with the classic client's data phase (a
// TransferDataPhase uploading on one thread and one downloading on another,
// through the client's Socket, token and resume offset as on the wire,
// speed limits off), next to a plain read-send / recv-write copy of the same
// bytes over the same kind of connection, alternating, in the same run.
// Reported: MiB/s of each, the data phase's share of the plain copy (goal:
// at least 90%) and the growth of the peak resident memory over the run
// (goal: flat, no file-sized buffers). Every received file is compared with
// the source before it is removed. MARLPINE_BENCH_BYTES sets another size.
#include "classic/core/referencecounted.h"
#include "classic/core/socket.h"
#include "classic/core/sockethandle.h"
#include "classic/core/threadpump.h"
#include "classic/sharing/folderlister.h"
#include "classic/sharing/transferdataphase.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr size_t kCopyBlock = 64 * 1024;

uint64_t FileBytes()
{
    // Without MARLPINE_BENCH_BYTES the size is 1 << 30 bytes (1 GiB); text that is not a number
    // parses as 0.
    const char *text = std::getenv("MARLPINE_BENCH_BYTES");
    return text ? std::strtoull(text, nullptr, 10) : (uint64_t(1) << 30);
}

std::string TempFolder()
{
    // mkdtemp replaces the trailing XXXXXX in place, so on success the pattern holds the created
    // folder's path; on failure the empty result makes the benchmark skip.
    char pattern[] = "/tmp/marlpine-classic-transfer-bench-XXXXXX";
    return mkdtemp(pattern) ? pattern : "";
}

// Peak resident memory of the process, in KiB.
long PeakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The VmHWM line reads like "VmHWM:   12345 kB"; atol skips the spaces after the six-character
    // prefix and stops at " kB". Without such a line the result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

bool MakeSource(const std::string &path, uint64_t size)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // 8192 words of 8 bytes fill one 64 KiB block.
    std::vector<uint64_t> block(kCopyBlock / sizeof(uint64_t));
    // An xorshift generator with a fixed seed, so every run writes the same bytes.
    uint64_t state = 0x9e3779b97f4a7c15ull;
    for (uint64_t written = 0; written < size; written += kCopyBlock) {
        for (uint64_t &word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        // The last block is cut short: a size of 100000 writes 65536 and then 34464 bytes.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kCopyBlock, size - written));
        if (std::fwrite(block.data(), 1, n, file) != n) {
            std::fclose(file);
            return false;
        }
    }
    return std::fclose(file) == 0;
}

bool SameFiles(const std::string &a, const std::string &b)
{
    std::FILE *fa = std::fopen(a.c_str(), "rb");
    std::FILE *fb = std::fopen(b.c_str(), "rb");
    // If either file failed to open, same starts false and the loop is skipped.
    bool same = fa && fb;
    std::vector<char> ba(kCopyBlock), bb(kCopyBlock);
    while (same) {
        const size_t na = std::fread(ba.data(), 1, ba.size(), fa);
        const size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
        // When both files end together, na and nb are 0 and a zero-length memcmp compares equal,
        // so the result stays true; a shorter file gives na != nb.
        same = na == nb && std::memcmp(ba.data(), bb.data(), na) == 0;
        if (na == 0)
            break;
    }
    if (fa)
        std::fclose(fa);
    if (fb)
        std::fclose(fb);
    return same;
}

// A connected TCP pair over 127.0.0.1: (accepted, connecting).
std::pair<int, int> LoopbackPair()
{
    // Binding to port 0 lets the kernel pick a free port, which getsockname writes back into
    // address for connect.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return {-1, -1};
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    // connect completes against the listen backlog before accept runs, so one thread can set up
    // both ends.
    if (connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return {-1, -1};
    const int server = accept(listener, nullptr, nullptr);
    close(listener);
    return {server, client};
}

double MiBPerSecond(uint64_t bytes, double seconds)
{
    // 1 << 20 bytes per MiB: 1 GiB in 2 s gives 512 MiB/s. A non-positive time gives 0.
    return seconds <= 0 ? 0 : double(bytes) / double(1 << 20) / seconds;
}

// The plain copy: read-send on one thread, recv-write on another.
double PlainCopy(const std::string &source, const std::string &target, uint64_t size)
{
    const auto [sender, receiver] = LoopbackPair();
    const auto start = std::chrono::steady_clock::now();
    // The structured binding is captured through an init-capture, because a structured binding
    // cannot be captured directly before C++20.
    std::thread send([&, sender = sender] {
        const int in = open(source.c_str(), O_RDONLY);
        std::vector<char> buffer(kCopyBlock);
        for (ssize_t n; (n = read(in, buffer.data(), buffer.size())) > 0;)
            for (ssize_t sent = 0; sent < n;) {
                // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
                const ssize_t m = ::send(sender, buffer.data() + sent, size_t(n - sent), MSG_NOSIGNAL);
                if (m <= 0)
                    return;
                sent += m;
            }
        close(in);
        // Shutting down the write side lets the receiver's recv return 0 once everything has
        // arrived.
        shutdown(sender, SHUT_WR);
    });
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char> buffer(kCopyBlock);
    uint64_t received = 0;
    // Reading stops at size bytes, at end of stream or at an error; a write that stores fewer
    // bytes than received also stops it.
    for (ssize_t n; received < size && (n = recv(receiver, buffer.data(), buffer.size(), 0)) > 0; received += n)
        if (write(out, buffer.data(), size_t(n)) != n)
            break;
    close(out);
    send.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(sender);
    close(receiver);
    // A short copy reports 0 instead of a rate.
    return received == size ? MiBPerSecond(size, seconds) : 0;
}

// The client's data phase on both ends of one connection.
double DataPhaseCopy(const std::string &source, const std::string &target, uint64_t size)
{
    // The uploader uses the accepted end and the downloader uses the connecting end of one
    // connection.
    const auto [uploaderFd, downloaderFd] = LoopbackPair();
    RCPtr<Socket> uploaderSocket(new Socket(new SocketHandle(uploaderFd)));
    RCPtr<Socket> downloaderSocket(new Socket(new SocketHandle(downloaderFd)));
    TransferDataPhase::Params up;
    up.direction = TD_UPLOAD;
    up.size = size;
    up.filePath = FromNativePath(source);
    TransferDataPhase::Params down;
    down.direction = TD_DOWNLOAD;
    // The downloader sends its token first, as on the wire; the uploader thread reads this uint32
    // before it runs its own phase.
    down.sendToken = true;
    down.token = 7;
    down.size = size;
    down.filePath = FromNativePath(target);
    TransferThrottle upLimit(5000), downLimit(2000);
    TransferDataPhase uploader(up, &upLimit), downloader(down, &downLimit);
    bool uploaded = false;
    const auto start = std::chrono::steady_clock::now();
    std::thread send([&] {
        uint32_t token = 0;
        uploaded = ReadValue(*uploaderSocket, token) && uploader.Run(*uploaderSocket);
    });
    const bool downloaded = downloader.Run(*downloaderSocket);
    // Closing the downloader's socket after a failure lets the uploader's side of the connection
    // end before the join.
    if (!downloaded)
        downloaderSocket->CloseNow();
    send.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    uploaderSocket->CloseNow();
    downloaderSocket->CloseNow();
    return uploaded && downloaded ? MiBPerSecond(size, seconds) : 0;
}

void BM_ClassicTransferOverLoopback(benchmark::State &state)
{
    // The data phase runs with this pump installed as the application pump until it is reset to
    // null after the iterations.
    ThreadPump pump;
    SetApplicationPump(&pump);
    const uint64_t size = FileBytes();
    const std::string folder = TempFolder();
    const std::string source = folder + "/source.bin";
    if (folder.empty() || !MakeSource(source, size)) {
        state.SkipWithError("no source file");
        return;
    }
    std::vector<double> classic, plain;
    // The baseline is taken after the source file exists, so the growth covers only the
    // iterations.
    const long peakBefore = PeakKb();
    bool identical = true;
    // Each iteration runs the plain copy first and then the data phase, so both see the same
    // conditions within one run.
    for (auto _ : state) {
        const std::string a = folder + "/plain.bin", b = folder + "/classic.bin";
        plain.push_back(PlainCopy(source, a, size));
        // Each received file is checked before removal, so only one target exists at a time.
        identical = identical && SameFiles(source, a);
        std::remove(a.c_str());
        classic.push_back(DataPhaseCopy(source, b, size));
        identical = identical && SameFiles(source, b);
        std::remove(b.c_str());
    }
    const long growthKb = PeakKb() - peakBefore;
    std::remove(source.c_str());
    rmdir(folder.c_str());
    SetApplicationPump(nullptr);
    if (!identical) {
        state.SkipWithError("a received file differs from the source");
        return;
    }
    std::sort(classic.begin(), classic.end());
    std::sort(plain.begin(), plain.end());
    // With three sorted results, index 1 is the median.
    const double classicMedian = classic[classic.size() / 2], plainMedian = plain[plain.size() / 2];
    state.counters["classic_MiBps"] = classicMedian;
    state.counters["plain_MiBps"] = plainMedian;
    // A plain copy that failed reports 0 and would otherwise cause a division by zero.
    state.counters["share_of_plain"] = plainMedian > 0 ? classicMedian / plainMedian : 0;
    state.counters["peak_rss_growth_KiB"] = double(growthKb);
    std::printf("classic data phase %.0f MiB/s, plain copy %.0f MiB/s: %.0f%% of the plain copy (goal: 90%%); "
                "peak memory grew by %ld KiB (goal: flat)\n",
                classicMedian, plainMedian, plainMedian > 0 ? 100 * classicMedian / plainMedian : 0.0, growthKb);
}
// Three iterations give three results for each copy method, enough for a median.
BENCHMARK(BM_ClassicTransferOverLoopback)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
