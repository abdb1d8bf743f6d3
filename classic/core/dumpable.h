#pragma once

#include <string>

// An object that can describe its state for the diagnostics window.
class Dumpable {
public:
    virtual ~Dumpable() = default;
    virtual std::string Dump() = 0;
};
