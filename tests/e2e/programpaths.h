#pragma once

// The programs the end-to-end tests start: the ones this build made, unless
// the environment names others. scripts/test runs the tests that start
// MarlpineQt or Varn once more against the programs as users get them
// (scripts/program-options), with the tests, drivers and server of the
// sanitized build (tests/support/run-ctest --programs).
//
// That run also names, in MARLPINE_E2E_STARTED, a file where each test
// records the program it starts. While it is set, a program variable left
// empty fails the test rather than falling back to this build's program:
// otherwise a variable renamed on one side only would test the sanitized
// program a second time, and pass. run-ctest checks the record in turn, so
// that a renamed MARLPINE_E2E_STARTED fails the run as well.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace e2e {

// The path in the environment variable when it is set, else the built one.
inline const char* ProgramPath(const char* variable, const char* built)
{
    const char* named = std::getenv(variable);
    const char* record = std::getenv("MARLPINE_E2E_STARTED");
    if (!record || !*record) {
        return named && *named ? named : built;
    }
    if (!named || !*named) {
        ADD_FAILURE() << variable << " names no program, and MARLPINE_E2E_STARTED says the run names the programs"
                      << " the tests start: the test would have started " << built;
        return "/nonexistent/program-not-named";
    }
    // One write of one line, appended: tests running side by side each add
    // whole lines.
    const std::string line = std::string(variable) + " " + named + "\n";
    const int file = ::open(record, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0 || ::write(file, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        ADD_FAILURE() << "cannot record the program started in " << record << ": " << std::strerror(errno);
    }
    if (file >= 0) {
        ::close(file);
    }
    return named;
}

} // namespace e2e

#ifdef MARLPINE_QT_BUILT_BINARY
#define MARLPINE_QT_BINARY (e2e::ProgramPath("MARLPINE_E2E_QT", MARLPINE_QT_BUILT_BINARY))
#endif
#ifdef MARLPINE_VARN_BUILT_BINARY
#define MARLPINE_VARN (e2e::ProgramPath("MARLPINE_E2E_VARN", MARLPINE_VARN_BUILT_BINARY))
#endif
