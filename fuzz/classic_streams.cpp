// The classic client's stream readers: each input is a count byte, that many
// selector bytes (one reader each) and the stream they read in turn, the way
// a message handler or a settings file reader takes field after field. A
// failed read ends the run, as it ends a reader.
#include "fuzz/fuzzsupport.h"

#include "classic/core/memstream.h"
#include "classic/core/stream.h"
#include "classic/network/userstatusmanager.h"

#include <algorithm>
#include <list>
#include <set>
#include <string>

namespace {

bool ReadOne(uint8_t selector, MemStream &in)
{
    switch (selector % 9) {
    case 0: {
        uint8_t v;
        return ReadValue(in, v);
    }
    case 1: {
        uint16_t v;
        return ReadValue(in, v);
    }
    case 2: {
        uint32_t v;
        return ReadValue(in, v);
    }
    case 3: {
        uint64_t v;
        return ReadValue(in, v);
    }
    case 4: {
        bool v;
        return ReadValue(in, v);
    }
    case 5: {
        std::string v;
        return bool(in >> v);
    }
    case 6: {
        std::list<std::string> v;
        return bool(in >> v);
    }
    case 7: {
        std::set<std::string> v;
        return bool(in >> v);
    }
    default: {
        UserStats v;
        return v.ReadFrom(in);
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t selectors = std::min<size_t>(data[0] % 9, size - 1);
    MemStream in(data + 1 + selectors, unsigned(size - 1 - selectors));
    for (size_t i = 0; i < selectors; ++i) {
        if (!ReadOne(data[1 + i], in))
            break;
    }
    return 0;
}
