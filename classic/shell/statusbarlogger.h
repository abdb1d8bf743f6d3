#pragma once

// Writes the latest share and search event into the main frame's status
// bar: who browsed the shared files, and for which term results went out.

#include "classic/core/weakref.h"

#include <string>

class StatusBarLogger : public Weakable {
public:
    StatusBarLogger();
    ~StatusBarLogger() override;

    void OnSharesBrowsed(std::string user);
    void OnSearchAnswered(std::string user, std::string term);
};
