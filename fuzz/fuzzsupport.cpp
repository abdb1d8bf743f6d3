#include "fuzz/fuzzsupport.h"

#include "tests/support/leaksuppressions.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
// The tests' list: the targets run our code in slots, posted events and
// event handlers, all called from Qt's libraries, so a list naming one of
// those would excuse a leak of ours made there (see the list's own note).
const char* __lsan_default_suppressions()
{
    return testsupport::kLeakSuppressions;
}
}

namespace fuzz {
namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

void RemoveScratchFolder()
{
    nftw(ScratchFolder().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

const std::string& ScratchFolder()
{
    static const std::string& folder = *new std::string([] {
        // Memory-backed where the system has it: targets rewrite a file per
        // input, and a disk pays for every truncation.
        // MARLPINE_FUZZ_SCRATCH, when set, is the folder to use instead.
        struct stat st;
        const char* tmp = std::getenv("TMPDIR");
        std::string base = (tmp && *tmp) ? tmp : "/tmp";
        if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        const char* chosen = std::getenv("MARLPINE_FUZZ_SCRATCH");
        if (chosen && *chosen)
            base = chosen;
        std::string path = base + "/marlpine-fuzz-" + std::to_string(getpid());
        mkdir(path.c_str(), 0700);
        std::atexit(RemoveScratchFolder);
        return path;
    }());
    return folder;
}

namespace {

// Set before main: whatever a target builds reaches this machine only and
// writes only below the scratch folder.
struct FuzzEnvironment {
    FuzzEnvironment()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("MARLPINE_SERVER_HOST", "127.0.0.1", 1);
        setenv("MARLPINE_WEB_HOST", "127.0.0.1:9", 1);
        setenv("MARLPINE_NO_PORT_MAPPING", "1", 1);
        const std::string& scratch = ScratchFolder();
        setenv("HOME", scratch.c_str(), 1);
        setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);
    }
};

const FuzzEnvironment environment;

} // namespace
} // namespace fuzz
