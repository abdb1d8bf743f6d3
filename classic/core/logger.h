#pragma once

// The program's log: an event that a diagnostics window may subscribe to,
// and the debug-log call, whose texts are composed but go nowhere.

#include "classic/core/event.h"
#include "classic/core/mutex.h"

#include <string>

class Logger {
public:
    virtual ~Logger() = default;

    event2<std::string, std::string> Logged; // (area, text); never fired
    Mutex m_mutex;
};

Logger &GetLogger();

// Debug text of an area ("dist", "status"): no effect.
void DebugLog(const std::string &area, const std::string &text);
