/*
 * Hands out small per-thread ids from a shared atomic counter, caching each one in a thread_local
 * on first request. Also starts detached std::threads, turning a creation failure into false.
 */
#include "classic/platform/threads.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace plat {

namespace {
std::atomic<ThreadId> g_nextId{1};
thread_local ThreadId t_id = 0;
} // namespace

ThreadId CurrentThreadId()
{
    if (t_id == 0) {
        ThreadId id = g_nextId.fetch_add(1, std::memory_order_relaxed);
        if (id == 0) // after 2^32 threads; 0 means "no thread"
            id = g_nextId.fetch_add(1, std::memory_order_relaxed);
        t_id = id;
    }
    return t_id;
}

bool StartDetachedThread(void (*fn)(void *), void *arg)
{
    try {
        std::thread(fn, arg).detach();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

} // namespace plat
