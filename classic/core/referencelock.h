#pragma once

#include <mutex>

// The one process-wide lock that guards every reference count and every weak
// reference control block. Allocated on first use and never freed, so it
// outlives every static object that may still drop a reference at exit.
// While it is held no other lock is taken and no user code runs.
std::recursive_mutex &ReferenceLock();
