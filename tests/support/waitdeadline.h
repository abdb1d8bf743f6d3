// The one way a test may fail and still get a second run: a wait for an event
// ran past its fail-safe deadline, as a busy machine can make it. Every wait
// helper of the tests says when it starts and when its deadline passes; the
// end-to-end tests' main (tests/e2e/e2e_main.cpp) tells from that whether
// each failed check of a test came right after a wait that ran out, and says
// so; tests/support/run-ctest runs such a test once more and no other.
//
// A fault a test sees otherwise (a program it started crashing or writing a
// sanitizer report while the test looked elsewhere) is reported here too, and
// no wait running out excuses it.
#pragma once

#include <iostream>
#include <string>

namespace testsupport {

// The line a wait that ran out prints first; run-ctest looks for it.
inline constexpr const char* kWaitRanOut = "marlpine-wait: ran out";

struct WaitRecord {
    // A wait ran out, and no wait has started since: a check that fails now
    // fails because of it.
    bool ranOutLast = false;
    // A fault that no wait explains was reported.
    bool fault = false;
};

// The record of the test that runs (the tests' main starts it afresh for
// each test); waits happen on the test's own thread.
inline WaitRecord& Waits()
{
    static WaitRecord record;
    return record;
}

// Called as a wait for an event starts.
inline void WaitStarts()
{
    Waits().ranOutLast = false;
}

// Called when a wait's deadline passes with the event still to come, what
// it waited for named; false, for the wait to return.
inline bool WaitRanOut(const std::string& what, long long deadlineMs)
{
    Waits().ranOutLast = true;
    std::cout << kWaitRanOut << " after " << deadlineMs << " ms: " << what << std::endl;
    return false;
}

// How a fault is reported: the tests' main makes it a failure of the test
// (GoogleTest's); elsewhere (a benchmark) it is printed.
using FaultReporter = void (*)(const std::string& what);
inline FaultReporter& FaultReporterOfTests()
{
    static FaultReporter reporter = nullptr;
    return reporter;
}

inline void ReportFault(const std::string& what)
{
    Waits().fault = true;
    if (FaultReporter reporter = FaultReporterOfTests())
        reporter(what);
    else
        std::cerr << what << std::endl;
}

// Whether a program's error output holds a report of AddressSanitizer,
// LeakSanitizer, UndefinedBehaviorSanitizer or ThreadSanitizer.
inline bool HoldsSanitizerReport(const std::string& text)
{
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "ERROR: ThreadSanitizer",
                             "ERROR: UndefinedBehaviorSanitizer", "ERROR: MemorySanitizer", "WARNING: ThreadSanitizer",
                             "runtime error: "}) {
        if (text.find(mark) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace testsupport
