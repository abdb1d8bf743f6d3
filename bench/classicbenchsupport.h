#pragma once

// What the classic client's benchmarks share.

#include "classic/sharing/searchmanager.h"

#include <string>
#include <vector>

// Nobody listed, in no room, a free slot and empty queues.
inline SearchManager::Services QuietSearchServices()
{
    SearchManager::Services services;
    services.userList = [] { return std::vector<std::string>(); };
    services.isInRoom = [](const std::string &) { return false; };
    services.hasFreeUploadSlot = [](const std::string &) { return true; };
    services.queuedUploadCount = [] { return 0; };
    services.uploadCount = [] { return 0; };
    return services;
}
