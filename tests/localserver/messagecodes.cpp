/*
 * Gives the client table's name for a code, or "code N" written into a per-thread buffer that each
 * unnamed code overwrites.
 */
#include "tests/localserver/messagecodes.h"

#include <cstdio>

namespace localserver {

const char* codeName(uint32_t code)
{
    const char* name = ServerCodeName(code);
    if (name && *name)
        return name;
    static thread_local char unknown[24];
    std::snprintf(unknown, sizeof unknown, "code %u", static_cast<unsigned>(code));
    return unknown;
}

} // namespace localserver
