// Pieces the benchmarks share: the process's resident memory, little-endian
// fields written as the central server writes them, and the run of the
// benchmarks a command line names.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace bench {

// The resident memory of this process, in MiB.
inline double ResidentMiB()
{
    // Freed blocks the allocator still holds are not the client's.
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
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
