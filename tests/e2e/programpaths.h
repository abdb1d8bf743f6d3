#pragma once

// The programs the end-to-end tests start: the ones this build made, unless
// the environment names others. scripts/test runs the tests that start
// MarlpineQt or Varn once more against the programs as users get them
// (scripts/program-options), with the tests, drivers and server of the
// sanitized build.

#include <cstdlib>

namespace e2e {

// The path in the environment variable when it is set, else the built one.
inline const char* ProgramPath(const char* variable, const char* built)
{
    const char* named = std::getenv(variable);
    return named && *named ? named : built;
}

} // namespace e2e

#ifdef MARLPINE_QT_BUILT_BINARY
#define MARLPINE_QT_BINARY (e2e::ProgramPath("MARLPINE_E2E_QT", MARLPINE_QT_BUILT_BINARY))
#endif
#ifdef MARLPINE_VARN_BUILT_BINARY
#define MARLPINE_VARN (e2e::ProgramPath("MARLPINE_E2E_VARN", MARLPINE_VARN_BUILT_BINARY))
#endif
