// What Varn's fuzz targets share: collaborators for managers whose answers
// do not depend on who is listed, in a room or waiting.
#pragma once

#include "classic/sharing/searchmanager.h"

#include <string>
#include <vector>

namespace fuzz {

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

} // namespace fuzz
