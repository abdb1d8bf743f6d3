#pragma once

#include "classic/core/weakref.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// Base of objects shared between owners and threads. Held through RCPtr;
// when the last reference goes, the object is handed to the application pump
// and deleted on its thread, never where the reference was dropped.
class ReferenceCounted {
public:
    ReferenceCounted() = default;
    // A copy is a new object: it starts without owners.
    ReferenceCounted(const ReferenceCounted &) {}
    ReferenceCounted &operator=(const ReferenceCounted &) { return *this; }
    virtual ~ReferenceCounted() = default;

    // Read without the lock: a hint only (a MemStream treats > 1 as shared).
    int GetCount() const { return m_count.load(std::memory_order_acquire); }

private:
    friend void AddReference(ReferenceCounted *object);
    friend bool RemoveReference(ReferenceCounted *object);
    std::atomic<int32_t> m_count{0};
};

void AddReference(ReferenceCounted *object);
// True when the count reached 0.
bool RemoveReference(ReferenceCounted *object);

// Posts the deletion of the object to the application pump (a weakly bound
// call to ThreadPump::DeleteObject). While no application pump has been set
// (tools and tests that run no pump) the object is deleted at once instead.
void DeleteOnPumpThread(ReferenceCounted *object);

// Both shared and weakly referenceable. The Weakable part is destroyed first,
// so weak references see the object dead once its derived parts are gone.
class object : public ReferenceCounted, public Weakable {};

template <class T>
class RCPtr {
public:
    RCPtr() = default;
    RCPtr(std::nullptr_t) {}
    RCPtr(T *pointer) : m_pointer(pointer)
    {
        if (m_pointer)
            AddReference(Base(m_pointer));
    }
    RCPtr(const RCPtr &other) : RCPtr(other.m_pointer) {}
    RCPtr(RCPtr &&other) noexcept : m_pointer(other.m_pointer) { other.m_pointer = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible<U *, T *>::value>>
    RCPtr(const RCPtr<U> &other) : RCPtr(static_cast<T *>(other.Get()))
    {}
    ~RCPtr() { Release(m_pointer); }

    RCPtr &operator=(const RCPtr &other) { return *this = other.m_pointer; }
    RCPtr &operator=(RCPtr &&other) noexcept
    {
        if (this != &other) {
            T *old = m_pointer;
            m_pointer = other.m_pointer;
            other.m_pointer = nullptr;
            Release(old);
        }
        return *this;
    }
    RCPtr &operator=(T *pointer)
    {
        if (pointer == m_pointer)
            return *this;
        if (pointer)
            AddReference(Base(pointer));
        T *old = m_pointer;
        m_pointer = pointer;
        Release(old);
        return *this;
    }
    RCPtr &operator=(std::nullptr_t) { return *this = static_cast<T *>(nullptr); }

    T *Get() const { return m_pointer; }
    T *operator->() const { return m_pointer; }
    T &operator*() const { return *m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    friend bool operator==(const RCPtr &a, const RCPtr &b) { return a.m_pointer == b.m_pointer; }
    friend bool operator!=(const RCPtr &a, const RCPtr &b) { return a.m_pointer != b.m_pointer; }
    friend bool operator<(const RCPtr &a, const RCPtr &b)
    {
        return reinterpret_cast<uintptr_t>(a.m_pointer) < reinterpret_cast<uintptr_t>(b.m_pointer);
    }

private:
    static ReferenceCounted *Base(T *pointer)
    {
        return const_cast<ReferenceCounted *>(static_cast<const ReferenceCounted *>(pointer));
    }
    static void Release(T *pointer)
    {
        if (pointer && RemoveReference(Base(pointer)))
            DeleteOnPumpThread(Base(pointer));
    }

    T *m_pointer = nullptr;
};
