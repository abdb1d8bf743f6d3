/*
 * Holds the single program-wide Logger, and a debug-log call that discards its texts.
 */
#include "classic/core/logger.h"

Logger &GetLogger()
{
    static Logger logger;
    return logger;
}

void DebugLog(const std::string &, const std::string &) {}
