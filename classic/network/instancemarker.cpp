/*
 * Takes an exclusive, non-blocking flock on a file per name and keeps its descriptor open for the
 * life of the process. The descriptor is recorded in a mutex-guarded map, so a repeat call for the
 * same name returns true without opening the file again.
 */
#include "classic/network/instancemarker.h"

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace {
std::mutex g_mutex;
std::map<std::string, int> g_held; // name -> descriptor kept open until exit
} // namespace

std::string InstanceMarkerPath(const std::string &name)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/" + name + ".lock";
    return "/tmp/" + name + "-" + std::to_string(getuid()) + ".lock";
}

bool HoldInstanceMarker(const std::string &name)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_held.count(name))
        return true;
    const std::string path = InstanceMarkerPath(name);
    // O_NOFOLLOW makes the open fail when the path is a symbolic link.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    g_held[name] = fd; // released by the system when the process ends
    return true;
}
