/*
 * Keeps subscriber functors in ordered maps that own them. An event maps each WeakRef to one
 * func_base. A keyed_event stores each (subscriber, key) functor twice: in a by-key map used to
 * fire and in a by-subscriber map used to disconnect. Every Fire links a FireFrame from its own
 * stack into m_frames, and while any frame is linked, no map entry is erased: disconnects are
 * recorded and skipped, and replaced functors are parked. The outermost Fire frees the parked
 * functors and replays the recorded removals once its loop ends.
 */
#pragma once

// Events: one functor per subscriber object, identified by a WeakRef, called
// in ascending order of the subscriber's address. A destroyed subscriber is
// never called; the next fire purges it. Subscribers may connect and
// disconnect themselves or others while a fire runs: removals recorded during
// a fire take effect when the outermost fire ends, a functor replaced during a
// fire is freed when the fire ends, and an event destroyed from inside one of
// its callbacks stops the fire at once.

#include "classic/core/functor.h"
#include "classic/core/weakref.h"

#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace event_detail {

// One frame per running Fire; the event's destructor marks every frame so
// that a fire whose event died underneath it touches nothing more.
struct FireFrame {
    // Set only by the event's destructor; Fire checks it after each Invoke and returns without
    // touching any member.
    bool destroyed = false;
    // The fire that was running when this one began from inside a callback; m_frames heads the
    // chain.
    FireFrame *outer = nullptr;
};

} // namespace event_detail

template <class... A>
class event {
public:
    using Functor = func_base<A...>;

    // With oneShot, each subscriber is disconnected after its first call.
    explicit event(bool oneShot = false) : m_oneShot(oneShot) {}
    ~event()
    {
        // These frames live in Fire calls further up the stack; marking them is how each call
        // learns, after its callback returns, that the maps and m_frames are gone.
        for (event_detail::FireFrame *f = m_frames; f; f = f->outer)
            f->destroyed = true;
        for (auto &entry : m_subscribers)
            delete entry.second;
        for (Functor *f : m_retired)
            delete f;
    }

    // The maps own raw functor pointers, so a copy would free each functor twice.
    event(const event &) = delete;
    event &operator=(const event &) = delete;

    template <class C, class D>
    void Connect(C *subscriber, void (D::*method)(A...))
    {
        // The subscriber must derive from Weakable; a method of a base D is cast to a member of C
        // so one member_func type serves both.
        Connect(WeakRef(static_cast<Weakable *>(subscriber)),
                new member_func<C, A...>(subscriber, static_cast<void (C::*)(A...)>(method)));
    }

    // Takes ownership of the functor.
    void Connect(const WeakRef &subscriber, Functor *functor)
    {
        auto it = m_subscribers.find(subscriber);
        if (it == m_subscribers.end()) {
            m_subscribers.emplace(subscriber, functor);
            return;
        }
        // A second Connect from the same subscriber replaces its functor. The old one may be the
        // functor invoked right now, so it is retired, not freed.
        Retire(it->second);
        it->second = functor;
    }

    void Disconnect(const WeakRef &subscriber)
    {
        // During a fire the entry stays in the map so the running iterator stays valid. IsRemoved
        // then skips it, and the outermost fire erases it when it ends.
        if (m_frames) {
            m_removed.insert(subscriber);
            m_removalPending = true;
            return;
        }
        auto it = m_subscribers.find(subscriber);
        // Disconnecting an unknown subscriber is a no-op.
        if (it == m_subscribers.end())
            return;
        Functor *functor = it->second;
        m_subscribers.erase(it);
        delete functor;
    }

    void Fire(A... args)
    {
        event_detail::FireFrame frame;
        frame.outer = m_frames;
        m_frames = &frame;
        for (auto it = m_subscribers.begin(); it != m_subscribers.end(); ++it) {
            const WeakRef &subscriber = it->first;
            Functor *functor = it->second;
            // A dead subscriber is only recorded here, since m_frames is set; the outermost fire
            // purges it.
            if (!subscriber.IsAlive()) {
                Disconnect(subscriber);
                continue;
            }
            if (m_removalPending && IsRemoved(subscriber, functor))
                continue;
            // The functor's target may differ from the subscriber; a dead one is skipped, and an
            // empty target is not checked.
            WeakRef target = functor->GetTarget();
            if (!target.IsEmpty() && !target.IsAlive())
                continue;
            functor->Invoke(args...);
            // The event is gone, so m_frames is not restored and nothing after this line may run.
            if (frame.destroyed)
                return;
            if (m_oneShot)
                Disconnect(subscriber);
        }
        m_frames = frame.outer;
        if (m_frames)
            return; // an outer fire is still walking the map
        // The loop above is over, so no parked functor can still be running.
        FreeRetired();
        if (m_removalPending) {
            m_removalPending = false;
            // Swapping empties m_removed first; with m_frames now null, each Disconnect erases at
            // once instead of recording again.
            std::set<WeakRef> removed;
            removed.swap(m_removed);
            for (const WeakRef &subscriber : removed)
                Disconnect(subscriber);
        }
    }

    bool IsConnected(const WeakRef &subscriber) const { return m_subscribers.count(subscriber) != 0; }
    size_t GetSubscriberCount() const { return m_subscribers.size(); }
    bool IsFiring() const { return m_frames != nullptr; }

private:
    bool IsRemoved(const WeakRef &subscriber, Functor *functor) const
    {
        // A pending removal of the functor's target counts as well as one of the subscriber.
        return m_removed.count(subscriber) != 0 || m_removed.count(functor->GetTarget()) != 0;
    }
    void Retire(Functor *functor)
    {
        if (m_frames)
            m_retired.push_back(functor); // may be running right now
        else
            delete functor;
    }
    void FreeRetired()
    {
        std::vector<Functor *> retired;
        retired.swap(m_retired);
        for (Functor *f : retired)
            delete f;
    }

    // Ordered by WeakRef, which gives the header's call order.
    std::map<WeakRef, Functor *> m_subscribers;
    std::set<WeakRef> m_removed;
    std::vector<Functor *> m_retired;
    event_detail::FireFrame *m_frames = nullptr;
    bool m_oneShot;
    // Lets Fire skip the m_removed lookups while no removal is recorded.
    bool m_removalPending = false;
};

// An event per key: a fire for a key reaches only that key's subscribers,
// each called with the arguments (not the key).
template <class K, class... A>
class keyed_event {
public:
    using Functor = func_base<A...>;

    explicit keyed_event(bool oneShot = false) : m_oneShot(oneShot) {}
    ~keyed_event()
    {
        for (event_detail::FireFrame *f = m_frames; f; f = f->outer)
            f->destroyed = true;
        for (auto &sub : m_bySubscriber)
            for (auto &entry : sub.second)
                delete entry.second;
        for (Functor *f : m_retired)
            delete f;
    }

    keyed_event(const keyed_event &) = delete;
    keyed_event &operator=(const keyed_event &) = delete;

    template <class C, class D>
    void Connect(C *subscriber, void (D::*method)(A...), const K &key)
    {
        Connect(WeakRef(static_cast<Weakable *>(subscriber)),
                new member_func<C, A...>(subscriber, static_cast<void (C::*)(A...)>(method)), key);
    }

    // Takes ownership of the functor.
    void Connect(const WeakRef &subscriber, Functor *functor, const K &key)
    {
        // operator[] creates the subscriber's inner map. Both maps hold the same pointer, but only
        // m_bySubscriber's copy is deleted.
        auto &keys = m_bySubscriber[subscriber];
        auto found = keys.find(key);
        if (found != keys.end()) {
            // The old functor is retired, because a fire may be running it. Both maps are updated
            // so they keep pointing at one functor.
            Retire(found->second);
            found->second = functor;
            m_byKey[key][subscriber] = functor;
            return;
        }
        keys.emplace(key, functor);
        m_byKey[key].emplace(subscriber, functor);
    }

    void Disconnect(const WeakRef &subscriber, const K &key)
    {
        if (m_frames) {
            // Recorded as a pair, so other keys of the same subscriber still fire.
            m_removedPairs.emplace(subscriber, key);
            m_removalPending = true;
            return;
        }
        auto sub = m_bySubscriber.find(subscriber);
        if (sub == m_bySubscriber.end())
            return;
        auto pair = sub->second.find(key);
        if (pair == sub->second.end())
            return;
        Functor *functor = pair->second;
        sub->second.erase(pair);
        // Empty inner maps are dropped here, and empty key maps in EraseFromKey, so HasKey and
        // GetKeyCount reflect only keys that still have subscribers.
        if (sub->second.empty())
            m_bySubscriber.erase(sub);
        EraseFromKey(subscriber, key);
        delete functor;
    }

    void DisconnectAll(const WeakRef &subscriber)
    {
        if (m_frames) {
            m_removedSubscribers.insert(subscriber);
            m_removalPending = true;
            return;
        }
        auto sub = m_bySubscriber.find(subscriber);
        if (sub == m_bySubscriber.end())
            return;
        // The key map is moved out before the subscriber entry is erased, so the loop walks a map
        // nothing else changes.
        std::map<K, Functor *> keys;
        keys.swap(sub->second);
        m_bySubscriber.erase(sub);
        for (auto &entry : keys) {
            EraseFromKey(subscriber, entry.first);
            delete entry.second;
        }
    }

    void DisconnectKey(const K &key)
    {
        if (m_frames) {
            m_removedKeys.insert(key);
            m_removalPending = true;
            return;
        }
        auto found = m_byKey.find(key);
        if (found == m_byKey.end())
            return;
        // The subscribers are copied first because each Disconnect erases from found->second and
        // may erase the key's map itself.
        std::vector<WeakRef> subscribers;
        for (auto &entry : found->second)
            subscribers.push_back(entry.first);
        for (const WeakRef &subscriber : subscribers)
            Disconnect(subscriber, key);
    }

    void Fire(const K &key, A... args)
    {
        auto found = m_byKey.find(key);
        // A key without subscribers fires nothing and links no frame.
        if (found == m_byKey.end())
            return;
        event_detail::FireFrame frame;
        frame.outer = m_frames;
        m_frames = &frame;
        // Nothing erases from the maps while a fire runs, so the key's map
        // and the iterator stay valid; entries added meanwhile are visited
        // when they sort after the current one.
        auto &subscribers = found->second;
        for (auto it = subscribers.begin(); it != subscribers.end(); ++it) {
            const WeakRef &subscriber = it->first;
            Functor *functor = it->second;
            if (!subscriber.IsAlive()) {
                // Recorded, not erased: a dead subscriber loses all its keys at the end of the
                // outermost fire.
                DisconnectAll(subscriber);
                continue;
            }
            if (m_removalPending && IsRemoved(subscriber, functor, key))
                continue;
            WeakRef target = functor->GetTarget();
            if (!target.IsEmpty() && !target.IsAlive())
                continue;
            functor->Invoke(args...);
            if (frame.destroyed)
                return;
            if (m_oneShot)
                Disconnect(subscriber, key);
        }
        m_frames = frame.outer;
        if (m_frames)
            return;
        FreeRetired();
        if (m_removalPending) {
            m_removalPending = false;
            std::set<WeakRef> subs;
            subs.swap(m_removedSubscribers);
            std::set<std::pair<WeakRef, K>> pairs;
            pairs.swap(m_removedPairs);
            std::set<K> keys;
            keys.swap(m_removedKeys);
            // Subscriber-wide removals run first, then pairs, then keys; each is a no-op for
            // entries an earlier step already erased.
            for (const WeakRef &s : subs)
                DisconnectAll(s);
            for (const auto &p : pairs)
                Disconnect(p.first, p.second);
            for (const K &k : keys)
                DisconnectKey(k);
        }
    }

    // This counts dead subscribers and subscribers awaiting removal too, unlike HasLiveSubscriber.
    bool HasKey(const K &key) const { return m_byKey.count(key) != 0; }
    // Whether a subscriber that still exists follows the key: one destroyed
    // without disconnecting, or disconnected during a fire, does not count.
    bool HasLiveSubscriber(const K &key) const
    {
        auto found = m_byKey.find(key);
        if (found == m_byKey.end())
            return false;
        for (const auto &entry : found->second) {
            if (entry.first.IsAlive() && !(m_removalPending && IsRemoved(entry.first, entry.second, key)))
                return true;
        }
        return false;
    }
    bool IsConnected(const WeakRef &subscriber, const K &key) const
    {
        auto sub = m_bySubscriber.find(subscriber);
        return sub != m_bySubscriber.end() && sub->second.count(key) != 0;
    }
    size_t GetSubscriberCount(const K &key) const
    {
        // This includes entries that are dead or whose removal is still pending.
        auto found = m_byKey.find(key);
        return found == m_byKey.end() ? 0 : found->second.size();
    }
    size_t GetKeyCount() const { return m_byKey.size(); }
    bool IsFiring() const { return m_frames != nullptr; }

private:
    bool IsRemoved(const WeakRef &subscriber, Functor *functor, const K &key) const
    {
        if (m_removedKeys.count(key) || m_removedSubscribers.count(subscriber) ||
            m_removedPairs.count(std::make_pair(subscriber, key)))
            return true;
        WeakRef target = functor->GetTarget();
        // A target other than the subscriber is checked against subscriber-wide and pair removals;
        // a key removal was already caught by the first test.
        return !target.IsEmpty() && target != subscriber &&
               (m_removedSubscribers.count(target) || m_removedPairs.count(std::make_pair(target, key)));
    }
    void EraseFromKey(const WeakRef &subscriber, const K &key)
    {
        auto found = m_byKey.find(key);
        if (found == m_byKey.end())
            return;
        found->second.erase(subscriber);
        // Erasing the empty key map keeps HasKey false once the last subscriber goes.
        if (found->second.empty())
            m_byKey.erase(found);
    }
    void Retire(Functor *functor)
    {
        if (m_frames)
            m_retired.push_back(functor);
        else
            delete functor;
    }
    void FreeRetired()
    {
        std::vector<Functor *> retired;
        retired.swap(m_retired);
        for (Functor *f : retired)
            delete f;
    }

    std::map<K, std::map<WeakRef, Functor *>> m_byKey;
    // This map mirrors m_byKey entry for entry and owns the functors.
    std::map<WeakRef, std::map<K, Functor *>> m_bySubscriber;
    std::set<WeakRef> m_removedSubscribers;
    std::set<std::pair<WeakRef, K>> m_removedPairs;
    std::set<K> m_removedKeys;
    std::vector<Functor *> m_retired;
    event_detail::FireFrame *m_frames = nullptr;
    bool m_oneShot;
    bool m_removalPending = false;
};

using event0 = event<>;
template <class A1>
using event1 = event<A1>;
template <class A1, class A2>
using event2 = event<A1, A2>;
template <class A1, class A2, class A3>
using event3 = event<A1, A2, A3>;
template <class A1, class A2, class A3, class A4>
using event4 = event<A1, A2, A3, A4>;
template <class A1, class A2, class A3, class A4, class A5>
using event5 = event<A1, A2, A3, A4, A5>;
template <class A1, class A2, class A3, class A4, class A5, class A6>
using event6 = event<A1, A2, A3, A4, A5, A6>;

template <class K>
using keyed_event0 = keyed_event<K>;
template <class K, class A1>
using keyed_event1 = keyed_event<K, A1>;
template <class K, class A1, class A2>
using keyed_event2 = keyed_event<K, A1, A2>;
template <class K, class A1, class A2, class A3>
using keyed_event3 = keyed_event<K, A1, A2, A3>;
template <class K, class A1, class A2, class A3, class A4>
using keyed_event4 = keyed_event<K, A1, A2, A3, A4>;
template <class K, class A1, class A2, class A3, class A4, class A5>
using keyed_event5 = keyed_event<K, A1, A2, A3, A4, A5>;
template <class K, class A1, class A2, class A3, class A4, class A5, class A6>
using keyed_event6 = keyed_event<K, A1, A2, A3, A4, A5, A6>;
