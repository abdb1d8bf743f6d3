#pragma once

// Asynchronous requests: each request gets an identifier, its parameters are
// kept until it is answered, the performer learns of it through the started
// event and answers with Complete (or CompleteMatching), and the requester is
// called back once, weakly, with (identifier, result). Identifiers are u32,
// start at 1, skip 0 when they wrap and skip any still pending.

#include "classic/core/event.h"
#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/mutex.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

template <class R, class E, class I>
class Request {
public:
    using Result = R;
    using Info = I;
    using CompletionFunctor = func_base<uint32_t, R>;
    using CompletedEvent = keyed_event<uint32_t, uint32_t, R>;

    Request() : m_completed(true) {}
    virtual ~Request()
    {
        MutexLock lock(m_lock);
        for (auto &entry : m_pending)
            delete entry.second.info;
        m_pending.clear();
    }
    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;

    // Performers connect here: fired with (identifier, parameters...).
    E &Started() { return m_started; }
    // Requesters that did not pass themselves to Start connect here with the
    // identifier as key (a completion during Start is then missed).
    CompletedEvent &Completed() { return m_completed; }

    // The pending record, also while its completion is being delivered; null
    // once completed or when never started.
    I *GetInfo(uint32_t id)
    {
        MutexLock lock(m_lock);
        auto found = m_pending.find(id);
        return found == m_pending.end() ? nullptr : found->second.info;
    }
    bool IsPending(uint32_t id)
    {
        MutexLock lock(m_lock);
        auto found = m_pending.find(id);
        return found != m_pending.end() && !found->second.completing;
    }
    size_t GetPendingCount()
    {
        MutexLock lock(m_lock);
        return m_pending.size();
    }

    // Identifier 0, an unknown identifier or one already completed does
    // nothing.
    void Complete(uint32_t id, R result)
    {
        if (id == 0)
            return;
        MutexLock lock(m_lock);
        CompleteEntry(id, result);
    }

    // Completes, in ascending identifier order, every pending request whose
    // first parameter equals `first` (strings byte for byte).
    template <class P>
    void CompleteMatching(const P &first, R result)
    {
        MutexLock lock(m_lock);
        std::vector<uint32_t> matching;
        for (auto &entry : m_pending) {
            if (!entry.second.completing && entry.second.info->p1 == first)
                matching.push_back(entry.first);
        }
        for (uint32_t id : matching)
            CompleteEntry(id, result);
    }

protected:
    template <class C, class D>
    static CompletionFunctor *MakeCompletion(C *subscriber, void (D::*method)(uint32_t, R))
    {
        return new member_func<C, uint32_t, R>(subscriber, static_cast<void (C::*)(uint32_t, R)>(method));
    }

    // Numbers and stores the record; connects the completion (taken over)
    // before the caller fires the started event, so a performer answering
    // from inside that event still reaches the requester.
    uint32_t Register(I *info, Weakable *subscriber, CompletionFunctor *completion)
    {
        MutexLock lock(m_lock);
        // After a wrap an identifier may still be pending from long ago;
        // it is skipped rather than given out twice.
        uint32_t id = m_nextId;
        while (m_pending.count(id))
            id = id + 1 == 0 ? 1 : id + 1;
        m_nextId = id + 1 == 0 ? 1 : id + 1;
        info->id = id;
        m_pending[id] = Entry{info, false};
        if (completion)
            m_completed.Connect(WeakRef(subscriber), completion, id);
        return id;
    }

    uint32_t m_nextId = 1;

private:
    struct Entry {
        I *info;
        bool completing; // its completion is being delivered right now
    };

    void CompleteEntry(uint32_t id, R &result)
    {
        auto found = m_pending.find(id);
        if (found == m_pending.end() || found->second.completing)
            return;
        found->second.completing = true;
        m_completed.Fire(id, id, result);
        m_completed.DisconnectKey(id);
        found = m_pending.find(id);
        if (found != m_pending.end()) {
            delete found->second.info;
            m_pending.erase(found);
        }
    }

    std::map<uint32_t, Entry> m_pending;
    E m_started;
    CompletedEvent m_completed;
    Mutex m_lock;
};

template <class P1>
struct Request1Info {
    uint32_t tag = 0;
    P1 p1;
    uint32_t id = 0;
};

template <class P1, class P2>
struct Request2Info {
    uint32_t tag = 0;
    P1 p1;
    P2 p2;
    uint32_t id = 0;
};

template <class P1, class P2, class P3>
struct Request3Info {
    uint32_t tag = 0;
    P1 p1;
    P2 p2;
    P3 p3;
    uint32_t id = 0;
};

template <class P1, class R>
class Request1 : public Request<R, event2<uint32_t, P1>, Request1Info<P1>> {
    using Base = Request<R, event2<uint32_t, P1>, Request1Info<P1>>;

public:
    uint32_t Start(P1 p1, uint32_t tag = 0) { return Launch(p1, nullptr, nullptr, tag); }
    template <class C, class D>
    uint32_t Start(P1 p1, C *subscriber, void (D::*method)(uint32_t, R), uint32_t tag = 0)
    {
        return Launch(p1, subscriber, Base::MakeCompletion(subscriber, method), tag);
    }

private:
    uint32_t Launch(const P1 &p1, Weakable *subscriber, typename Base::CompletionFunctor *completion, uint32_t tag)
    {
        auto *info = new Request1Info<P1>{tag, p1, 0};
        const uint32_t id = this->Register(info, subscriber, completion);
        this->Started().Fire(id, p1);
        return id;
    }
};

template <class P1, class P2, class R>
class Request2 : public Request<R, event3<uint32_t, P1, P2>, Request2Info<P1, P2>> {
    using Base = Request<R, event3<uint32_t, P1, P2>, Request2Info<P1, P2>>;

public:
    uint32_t Start(P1 p1, P2 p2, uint32_t tag = 0) { return Launch(p1, p2, nullptr, nullptr, tag); }
    template <class C, class D>
    uint32_t Start(P1 p1, P2 p2, C *subscriber, void (D::*method)(uint32_t, R), uint32_t tag = 0)
    {
        return Launch(p1, p2, subscriber, Base::MakeCompletion(subscriber, method), tag);
    }

private:
    uint32_t Launch(const P1 &p1, const P2 &p2, Weakable *subscriber, typename Base::CompletionFunctor *completion,
                    uint32_t tag)
    {
        auto *info = new Request2Info<P1, P2>{tag, p1, p2, 0};
        const uint32_t id = this->Register(info, subscriber, completion);
        this->Started().Fire(id, p1, p2);
        return id;
    }
};

template <class P1, class P2, class P3, class R>
class Request3 : public Request<R, event4<uint32_t, P1, P2, P3>, Request3Info<P1, P2, P3>> {
    using Base = Request<R, event4<uint32_t, P1, P2, P3>, Request3Info<P1, P2, P3>>;

public:
    uint32_t Start(P1 p1, P2 p2, P3 p3, uint32_t tag = 0) { return Launch(p1, p2, p3, nullptr, nullptr, tag); }
    template <class C, class D>
    uint32_t Start(P1 p1, P2 p2, P3 p3, C *subscriber, void (D::*method)(uint32_t, R), uint32_t tag = 0)
    {
        return Launch(p1, p2, p3, subscriber, Base::MakeCompletion(subscriber, method), tag);
    }

private:
    uint32_t Launch(const P1 &p1, const P2 &p2, const P3 &p3, Weakable *subscriber,
                    typename Base::CompletionFunctor *completion, uint32_t tag)
    {
        auto *info = new Request3Info<P1, P2, P3>{tag, p1, p2, p3, 0};
        const uint32_t id = this->Register(info, subscriber, completion);
        this->Started().Fire(id, p1, p2, p3);
        return id;
    }
};

struct SendReqInfo {
    uint32_t tag = 0;
    MemStream stream; // the bytes to send
    uint32_t id = 0;
};

// Queued sends of a message socket: the started event carries the bytes.
class SendReq : public Request<bool, event2<uint32_t, MemStream>, SendReqInfo> {
    using Base = Request<bool, event2<uint32_t, MemStream>, SendReqInfo>;

public:
    uint32_t Start(MemStream stream, uint32_t tag = 0) { return Launch(stream, nullptr, nullptr, tag); }
    template <class C, class D>
    uint32_t Start(MemStream stream, C *subscriber, void (D::*method)(uint32_t, bool), uint32_t tag = 0)
    {
        return Launch(stream, subscriber, MakeCompletion(subscriber, method), tag);
    }

private:
    uint32_t Launch(const MemStream &stream, Weakable *subscriber, CompletionFunctor *completion, uint32_t tag)
    {
        auto *info = new SendReqInfo{tag, stream, 0};
        const uint32_t id = Register(info, subscriber, completion);
        Started().Fire(id, stream);
        return id;
    }
};
