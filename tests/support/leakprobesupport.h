// The object the leak probes (tests/e2e/leakprobe.cpp,
// tests/support/fuzzleakprobe.cpp) leak on purpose, where they are told: its
// leak report names LeakOneProbeRecord, which the tests that run them look
// for.
#pragma once

#include <cstring>

namespace leakprobe {

struct ProbeRecord {
    char text[40];
};

// Nothing points at the record once this returns.
inline ProbeRecord* volatile g_record = nullptr;
__attribute__((noinline)) inline void LeakOneProbeRecord()
{
    g_record = new ProbeRecord{};
    std::strcpy(g_record->text, "leaked on purpose");
    g_record = nullptr;
}

} // namespace leakprobe
