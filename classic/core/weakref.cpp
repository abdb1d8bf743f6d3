/*
 * Keeps each control block's reference count under the process-wide recursive ReferenceLock. A
 * Weakable creates its block, which starts out holding the Weakable's own reference; each WeakRef
 * bound to it adds one, and the Release that drops the last reference frees the block. The
 * Weakable's destructor marks the block dead before dropping its own reference, so WeakRefs that
 * outlive the object still reach a live block and read it as dead.
 */
#include "classic/core/weakref.h"

#include "classic/core/referencelock.h"

#include <mutex>

void AddReference(WeakRefBlock *block)
{
    std::lock_guard<std::recursive_mutex> lock(ReferenceLock());
    block->count.fetch_add(1, std::memory_order_relaxed);
}

void WeakRefBlock::Release(WeakRefBlock *block)
{
    std::lock_guard<std::recursive_mutex> lock(ReferenceLock());
    // fetch_sub returns the count from before the decrement, so 1 means this was the last
    // reference.
    if (block->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete block;
}

Weakable::Weakable()
{
    ReferenceLock(); // created before the first object, never freed
    m_block = new WeakRefBlock;
}

Weakable::Weakable(const Weakable &) : Weakable() {}

Weakable::~Weakable()
{
    std::lock_guard<std::recursive_mutex> lock(ReferenceLock());
    // Dead is set while the block still holds the Weakable's reference, so no WeakRef can find the
    // block freed before it reads the flag.
    m_block->dead.store(true, std::memory_order_release);
    WeakRefBlock::Release(m_block);
}

WeakRef::WeakRef(Weakable *target)
{
    if (target) {
        m_target = target;
        m_block = target->GetWeakRefBlock();
        AddReference(m_block);
    }
}

WeakRef::WeakRef(const WeakRef &other) : m_target(other.m_target), m_block(other.m_block)
{
    if (m_block)
        AddReference(m_block);
}

WeakRef::WeakRef(WeakRef &&other) noexcept : m_target(other.m_target), m_block(other.m_block)
{
    other.m_target = nullptr;
    other.m_block = nullptr;
}

WeakRef::~WeakRef()
{
    if (m_block)
        WeakRefBlock::Release(m_block);
}

WeakRef &WeakRef::operator=(const WeakRef &other)
{
    // Same block: the count already covers this reference, so releasing and re-adding would only
    // risk freeing the block in between.
    if (m_block == other.m_block) {
        m_target = other.m_target;
        return *this;
    }
    // The new block gains its reference before the old one loses this one.
    if (other.m_block)
        AddReference(other.m_block);
    WeakRefBlock *old = m_block;
    m_target = other.m_target;
    m_block = other.m_block;
    if (old)
        WeakRefBlock::Release(old);
    return *this;
}

WeakRef &WeakRef::operator=(WeakRef &&other) noexcept
{
    if (this != &other) {
        WeakRefBlock *old = m_block;
        m_target = other.m_target;
        m_block = other.m_block;
        other.m_target = nullptr;
        other.m_block = nullptr;
        if (old)
            WeakRefBlock::Release(old);
    }
    return *this;
}

WeakRef &WeakRef::operator=(Weakable *target)
{
    // Rebinding to the same live object is skipped; the block comparison catches a new object that
    // happens to sit at the old address.
    if (target == m_target && (target == nullptr || target->GetWeakRefBlock() == m_block))
        return *this;
    WeakRefBlock *old = m_block;
    m_target = target;
    m_block = target ? target->GetWeakRefBlock() : nullptr;
    if (m_block)
        AddReference(m_block);
    if (old)
        WeakRefBlock::Release(old);
    return *this;
}
