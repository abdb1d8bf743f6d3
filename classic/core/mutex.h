#pragma once

#include <cstdint>
#include <mutex>

// The program's recursive lock. The same thread may lock it again; each
// Lock needs one Unlock. Destroying a Mutex that the destroying thread still
// holds releases every remaining hold first, so an object that dies while its
// own lock is held never leaves a locked lock behind.
class Mutex {
public:
    // The lazy flag is kept for callers that pass it; the underlying lock
    // needs no creation step, so both forms behave alike.
    explicit Mutex(bool lazy = true);
    ~Mutex();

    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;

    void Lock();
    void Unlock();

private:
    int32_t m_lockCount = 0; // holds not yet released; changed only by the holder
    std::recursive_mutex m_mutex;
};

// Scoped guard: locks on construction, unlocks on destruction.
class MutexLock {
public:
    explicit MutexLock(Mutex *mutex) : m_mutex(mutex) { m_mutex->Lock(); }
    explicit MutexLock(Mutex &mutex) : m_mutex(&mutex) { m_mutex->Lock(); }
    ~MutexLock() { m_mutex->Unlock(); }

    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

private:
    Mutex *m_mutex;
};
