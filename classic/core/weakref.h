#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

class Weakable;

// Control block shared by a Weakable and every WeakRef bound to it. It lives
// until the Weakable and the last of its WeakRefs have let go of it.
struct WeakRefBlock {
    std::atomic<bool> dead{false};
    std::atomic<int32_t> count{1}; // the Weakable's own reference, plus one per WeakRef

    // Drops one reference; the block is freed when none is left.
    static void Release(WeakRefBlock *block);
};

void AddReference(WeakRefBlock *block);

// Base of every object that can be called back. Callbacks hold a WeakRef to
// it and skip it once it has been destroyed.
class Weakable {
public:
    Weakable();
    // A copy is a new object with a control block of its own.
    Weakable(const Weakable &);
    Weakable &operator=(const Weakable &) { return *this; }
    virtual ~Weakable();

    WeakRefBlock *GetWeakRefBlock() const { return m_block; }

private:
    WeakRefBlock *m_block;
};

// A weak reference. Alive while its target has not been destroyed; an empty
// WeakRef is dead. WeakRefs order by target address first (the full pointer
// width) and then by control block, so a reference to a destroyed object and
// one to a new object that happens to sit at the same address never count as
// the same subscriber, while two references to one object always compare
// equal (they share its block).
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(Weakable *target); // implicit: lets callers pass `this`
    WeakRef(const WeakRef &other);
    WeakRef(WeakRef &&other) noexcept;
    ~WeakRef();

    WeakRef &operator=(const WeakRef &other);
    WeakRef &operator=(WeakRef &&other) noexcept;
    WeakRef &operator=(Weakable *target);

    // The liveness test: takes no lock.
    bool IsAlive() const { return m_block && !m_block->dead.load(std::memory_order_acquire); }
    bool IsEmpty() const { return m_block == nullptr; }

    // The target pointer, dead or alive (null when empty). Dereference it
    // only after IsAlive, on the thread that owns the target.
    Weakable *Get() const { return m_target; }
    WeakRefBlock *GetBlock() const { return m_block; }

    friend bool operator<(const WeakRef &a, const WeakRef &b)
    {
        const uintptr_t ta = reinterpret_cast<uintptr_t>(a.m_target);
        const uintptr_t tb = reinterpret_cast<uintptr_t>(b.m_target);
        if (ta != tb)
            return ta < tb;
        return reinterpret_cast<uintptr_t>(a.m_block) < reinterpret_cast<uintptr_t>(b.m_block);
    }
    friend bool operator==(const WeakRef &a, const WeakRef &b)
    {
        return a.m_target == b.m_target && a.m_block == b.m_block;
    }
    friend bool operator!=(const WeakRef &a, const WeakRef &b) { return !(a == b); }
    friend bool operator>(const WeakRef &a, const WeakRef &b) { return b < a; }
    friend bool operator<=(const WeakRef &a, const WeakRef &b) { return !(b < a); }
    friend bool operator>=(const WeakRef &a, const WeakRef &b) { return !(a < b); }

private:
    Weakable *m_target = nullptr;
    WeakRefBlock *m_block = nullptr;
};
