#pragma once

#include <cstdint>

namespace plat {

// Identifies a thread of this process: a small number, never 0, given to
// each thread the first time it asks.
using ThreadId = uint32_t;
ThreadId CurrentThreadId();

// Starts fn(arg) on a new detached thread; nobody joins it, the thread ends
// when fn returns. False when the thread could not be created.
bool StartDetachedThread(void (*fn)(void *), void *arg);

} // namespace plat
