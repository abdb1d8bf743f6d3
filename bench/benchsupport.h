// Pieces the benchmarks share: the process's resident memory and the
// calling thread's CPU time, little-endian fields and frames written as the
// network writes them, and the run of the benchmarks a command line names.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace bench {

// The resident memory of this process, in MiB, without giving freed blocks
// back first: cheap enough to sample while a scene runs.
inline double ResidentNowMiB()
{
    long pages = 0;
    long resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The resident memory of this process, in MiB.
inline double ResidentMiB()
{
    // Freed blocks the allocator still holds are not the client's.
    malloc_trim(0);
    return ResidentNowMiB();
}

// The resident memory's highest sample, taken every 10 ms from a thread of
// its own while this lives.
class MemorySampler {
public:
    MemorySampler() : m_thread([this] { Loop(); }) {}
    ~MemorySampler()
    {
        m_stop = true;
        m_thread.join();
    }
    double PeakMiB() const { return m_peak.load(); }

private:
    void Loop()
    {
        while (!m_stop) {
            m_peak = std::max(m_peak.load(), ResidentNowMiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_peak{0};
    std::thread m_thread;
};

// The CPU time the calling thread has used, in ms.
inline double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

inline double MsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A little-endian 32-bit field appended to the bytes (a std::string or a
// QByteArray).
template <typename Bytes>
void PutU32(Bytes& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

template <typename T>
struct SameType {
    using type = T;
};

// A string behind its length, appended to the bytes; the text is of the
// bytes' own type.
template <typename Bytes>
void PutString(Bytes& bytes, const typename SameType<Bytes>::type& text)
{
    PutU32(bytes, static_cast<uint32_t>(text.size()));
    bytes += text;
}

// A message as it goes on a connection: its length, then the body.
inline std::string FrameOf(const std::string& body)
{
    std::string frame;
    PutU32(frame, static_cast<uint32_t>(body.size()));
    return frame + body;
}

// A peer init on a connection of the type ("P" for peer messages, "D" for
// the distributed network) from the user, framed.
inline std::string FramedPeerInit(const std::string& user, const std::string& type)
{
    std::string init(1, '\1');
    PutString(init, user);
    PutString(init, type);
    PutU32(init, 0);
    return FrameOf(init);
}

// Runs the benchmarks the command line names; false when it holds an
// argument the library does not know.
inline bool RunBenchmarks(int* argc, char** argv)
{
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

} // namespace bench
