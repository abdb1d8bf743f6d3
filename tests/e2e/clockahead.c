/* A library a test preloads into a program it starts (LD_PRELOAD) to move
 * the program's wall clock forward instead of waiting: the date and time the
 * program reads (time, gettimeofday, clock_gettime of the real-time clocks)
 * are ahead by the seconds held in the file that MARLPINE_CLOCK_AHEAD names,
 * a signed 64-bit count in the machine's byte order that the test rewrites
 * whenever it wants time to pass. The monotonic clocks, and with them the
 * program's timers and the ages it measures on them, keep their pace.
 *
 * Built without the sanitizers: it goes into the programs as users get them
 * as well as into the sanitized ones. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static pthread_once_t s_once = PTHREAD_ONCE_INIT;
static const volatile int64_t* s_ahead;
static int (*s_clockGetTime)(clockid_t, struct timespec*);
static int (*s_getTimeOfDay)(struct timeval*, void*);
static time_t (*s_time)(time_t*);

static void Load(void)
{
    s_clockGetTime = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
    s_getTimeOfDay = (int (*)(struct timeval*, void*))dlsym(RTLD_NEXT, "gettimeofday");
    s_time = (time_t(*)(time_t*))dlsym(RTLD_NEXT, "time");
    const char* path = getenv("MARLPINE_CLOCK_AHEAD");
    const int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return;
    void* mapped = mmap(NULL, sizeof(int64_t), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped != MAP_FAILED)
        s_ahead = (const volatile int64_t*)mapped;
}

static int64_t Ahead(void)
{
    pthread_once(&s_once, Load);
    return s_ahead ? *s_ahead : 0;
}

int clock_gettime(clockid_t clock, struct timespec* now)
{
    const int64_t ahead = Ahead();
    const int result = s_clockGetTime(clock, now);
    if (result == 0 && now && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE))
        now->tv_sec += ahead;
    return result;
}

int gettimeofday(struct timeval* __restrict now, void* __restrict zone)
{
    const int64_t ahead = Ahead();
    const int result = s_getTimeOfDay(now, zone);
    if (result == 0 && now)
        now->tv_sec += ahead;
    return result;
}

time_t time(time_t* out)
{
    const int64_t ahead = Ahead();
    const time_t now = s_time(NULL) + ahead;
    if (out)
        *out = now;
    return now;
}
