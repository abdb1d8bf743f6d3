// What every fuzz target shares: a private environment (loopback hosts only,
// no port mapping, data folders in a scratch folder), and the splitting of an
// input into wire frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Calls fn(body, size) for each frame of the input as frames travel on the
// wire: a u32 little-endian length, then the body. A last frame announcing
// more than is left gets what is left; at most maxFrames frames are handed
// over, so one input cannot turn into an unbounded run.
template <class Fn>
void ForEachFrame(const uint8_t* data, size_t size, Fn&& fn, int maxFrames = 64)
{
    size_t pos = 0;
    for (int n = 0; n < maxFrames && size - pos >= 4; ++n) {
        const uint32_t length = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 | uint32_t(data[pos + 2]) << 16 |
                                uint32_t(data[pos + 3]) << 24;
        pos += 4;
        const size_t take = length < size - pos ? length : size - pos;
        fn(data + pos, take);
        pos += take;
    }
}

// A folder of this process's own (in /dev/shm when there is one, else under
// TMPDIR), created at the first call and removed at exit; the data and log
// locations point into it.
const std::string& ScratchFolder();

} // namespace fuzz
