/*
 * Tests the dispatch rules of event1 and keyed_event1, then bound calls and a case-insensitive
 * comparator. The fixture keeps four Subscriber objects in one heap array, so address order
 * matches index order, and each writes "name:value" to a shared Log. A Subscriber's onCall hook
 * lets a callback act on the event in the middle of a fire: it can disconnect, reconnect, fire
 * again or delete the event. The Fire helpers clear the log first, so each result holds only the
 * calls of that one fire. Destroyed and reused Weakable targets check that dead subscribers are
 * skipped and purged.
 */
#include "classic/core/event.h"
#include "classic/core/functor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Shared by every subscriber of a test, so one vector shows the order of all calls.
struct Log {
    std::vector<std::string> calls;
};

// Subscribers live in one array so that their addresses ascend with their
// index, which is the order every fire must follow.
struct Subscriber : Weakable {
    std::string name;
    Log *log = nullptr;
    // Runs only after the call is logged, so a subscriber's own entry always comes before anything
    // its callback changes.
    std::function<void(Subscriber &)> onCall;

    void On(int value)
    {
        // For example, subscriber "b" fired with 1 logs "b:1".
        log->calls.push_back(name + ":" + std::to_string(value));
        if (onCall)
            onCall(*this);
    }
    void OnOther(int value) { log->calls.push_back(name + "-other:" + std::to_string(value)); }
};

struct EventFixture : ::testing::Test {
    static constexpr int kCount = 4;
    Log log;
    // Held as an array so delete[] matches the new[].
    std::unique_ptr<Subscriber[]> subs{new Subscriber[kCount]};
    event1<int> ev;

    void SetUp() override
    {
        // Index 0 is "a" through index 3 is "d", so the expected logs read in address order.
        const char *names[kCount] = {"a", "b", "c", "d"};
        for (int i = 0; i < kCount; ++i) {
            subs[i].name = names[i];
            subs[i].log = &log;
        }
    }
    std::vector<std::string> Fire(int value)
    {
        // Without this, a test firing twice would compare against the calls of both fires.
        log.calls.clear();
        ev.Fire(value);
        return log.calls;
    }
    using Calls = std::vector<std::string>;
};

TEST_F(EventFixture, FiresInAscendingSubscriberAddressWhateverTheConnectionOrder)
{
    // Connects in the order d, c, b, a, yet the expected log is a, b, c, d.
    for (int i = kCount - 1; i >= 0; --i)
        ev.Connect(&subs[i], &Subscriber::On);
    EXPECT_EQ(Fire(1), (Calls{"a:1", "b:1", "c:1", "d:1"}));
}

TEST_F(EventFixture, ConnectingTwiceKeepsOneEntryWithTheSecondFunctor)
{
    ev.Connect(&subs[0], &Subscriber::On);
    // The second Connect replaces the functor: the count stays 1 and only OnOther runs.
    ev.Connect(&subs[0], &Subscriber::OnOther);
    EXPECT_EQ(ev.GetSubscriberCount(), 1u);
    EXPECT_EQ(Fire(2), (Calls{"a-other:2"}));
}

// Each row: which subscriber acts from inside its callback and on whom.
struct RemovalCase {
    const char *what;
    // Index of the subscriber whose onCall disconnects victim.
    int actor;
    int victim;
    // Expected log of the fire in which the removal happens; secondFire is the log of the next
    // fire.
    std::vector<std::string> firstFire;
    std::vector<std::string> secondFire;
};

class RemovalDuringFire : public EventFixture, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalDuringFire, TakesEffectAfterTheFire)
{
    const RemovalCase &c = GetParam();
    for (int i = 0; i < kCount; ++i)
        ev.Connect(&subs[i], &Subscriber::On);
    Subscriber *victim = &subs[c.victim];
    // Captures the victim pointer, and this for ev; the lambda runs right after the actor has
    // logged.
    subs[c.actor].onCall = [this, victim](Subscriber &) { ev.Disconnect(victim); };
    EXPECT_EQ(Fire(1), c.firstFire) << c.what;
    EXPECT_FALSE(ev.IsConnected(victim));
    EXPECT_EQ(Fire(2), c.secondFire) << c.what;
}

// Row "itself": b removes b after logging, so c and d still run, and the next fire gives a, c, d.
// Row "a later one": b removes d, and d is already skipped in the same fire. Row "an earlier one":
// c removes a, which has already run, so only the next fire drops a.
INSTANTIATE_TEST_SUITE_P(
    Events, RemovalDuringFire,
    ::testing::Values(RemovalCase{"itself", 1, 1, {"a:1", "b:1", "c:1", "d:1"}, {"a:2", "c:2", "d:2"}},
                      RemovalCase{"a later one", 1, 3, {"a:1", "b:1", "c:1"}, {"a:2", "b:2", "c:2"}},
                      RemovalCase{"an earlier one", 2, 0, {"a:1", "b:1", "c:1", "d:1"}, {"b:2", "c:2", "d:2"}}));

TEST_F(EventFixture, DisconnectedAndReconnectedDuringAFireIsGoneAfterIt)
{
    ev.Connect(&subs[0], &Subscriber::On);
    ev.Connect(&subs[1], &Subscriber::On);
    // b is not called in this fire and is gone afterwards, even though it was reconnected right
    // after the disconnect.
    subs[0].onCall = [this](Subscriber &) {
        ev.Disconnect(&subs[1]);
        ev.Connect(&subs[1], &Subscriber::OnOther);
    };
    EXPECT_EQ(Fire(1), (Calls{"a:1"}));
    EXPECT_FALSE(ev.IsConnected(&subs[1]));
}

TEST_F(EventFixture, SubscriberConnectedDuringAFireAtAHigherAddressIsCalledInIt)
{
    ev.Connect(&subs[1], &Subscriber::On);
    // d has a higher address than b, so it is reached in this fire. a has already been passed, so
    // it is called only from the next fire on.
    subs[1].onCall = [this](Subscriber &) {
        ev.Connect(&subs[3], &Subscriber::On);
        ev.Connect(&subs[0], &Subscriber::On);
    };
    EXPECT_EQ(Fire(1), (Calls{"b:1", "d:1"}));
    subs[1].onCall = nullptr;
    EXPECT_EQ(Fire(2), (Calls{"a:2", "b:2", "d:2"}));
}

TEST_F(EventFixture, ReconnectingItselfReplacesTheFunctorAtOnce)
{
    ev.Connect(&subs[0], &Subscriber::On);
    // Replaces its own functor while that functor runs: the first fire still logs "a:1" and the
    // second uses OnOther.
    subs[0].onCall = [this](Subscriber &self) { ev.Connect(&self, &Subscriber::OnOther); };
    EXPECT_EQ(Fire(1), (Calls{"a:1"})); // the old functor has finished safely
    EXPECT_EQ(Fire(2), (Calls{"a-other:2"}));
}

TEST_F(EventFixture, RemovalsInANestedFireWaitForTheOutermostFire)
{
    for (int i = 0; i < kCount; ++i)
        ev.Connect(&subs[i], &Subscriber::On);
    bool nested = false;
    // The guard stops a's call in the inner fire from starting yet another fire.
    subs[0].onCall = [&](Subscriber &) {
        if (nested)
            return;
        nested = true;
        ev.Fire(9); // inner fire: a, b, c, d with 9
        ev.Disconnect(&subs[2]);
    };
    subs[1].onCall = [&](Subscriber &) { ev.Disconnect(&subs[3]); };
    // b's removal of d holds in the inner fire at once; a's removal of c
    // comes after the inner fire and still holds for the rest of the outer.
    EXPECT_EQ(Fire(1), (Calls{"a:1", "a:9", "b:9", "c:9", "b:1"}));
    // Once c and d are removed, only a and b remain.
    EXPECT_EQ(ev.GetSubscriberCount(), 2u);
}

TEST_F(EventFixture, DestroyedSubscriberIsSkippedAndPurgedByTheNextFire)
{
    // On the heap so it can be destroyed while still connected.
    auto *gone = new Subscriber;
    gone->name = "gone";
    gone->log = &log;
    ev.Connect(&subs[0], &Subscriber::On);
    ev.Connect(gone, &Subscriber::On);
    delete gone;
    EXPECT_EQ(ev.GetSubscriberCount(), 2u); // only a fire finds it
    EXPECT_EQ(Fire(1), (Calls{"a:1"}));
    // The fire skipped the dead entry and removed it.
    EXPECT_EQ(ev.GetSubscriberCount(), 1u);
}

// A subscriber destroyed without disconnecting, and a new subscriber that is
// given the same address, must not be mistaken for one another.
TEST_F(EventFixture, NewSubscriberAtADeadSubscribersAddressStaysSubscribed)
{
    // Both subscribers are built in this one buffer, so the fresh one gets exactly the dead one's
    // address.
    alignas(Subscriber) unsigned char storage[sizeof(Subscriber)];
    auto *old = new (storage) Subscriber;
    old->name = "old";
    old->log = &log;
    ev.Connect(old, &Subscriber::On);
    // Destroyed without a Disconnect, so the event still holds an entry for this address.
    old->~Subscriber();

    auto *fresh = new (storage) Subscriber;
    fresh->name = "fresh";
    fresh->log = &log;
    ev.Connect(fresh, &Subscriber::On);
    // Only the fresh subscriber is called; the dead entry at the same address is not.
    EXPECT_EQ(Fire(1), (Calls{"fresh:1"}));
    EXPECT_TRUE(ev.IsConnected(fresh));
    EXPECT_EQ(Fire(2), (Calls{"fresh:2"}));
    EXPECT_EQ(ev.GetSubscriberCount(), 1u);

    // Disconnecting the fresh one during a fire removes it and nothing else.
    fresh->onCall = [this](Subscriber &self) { ev.Disconnect(&self); };
    ev.Connect(&subs[0], &Subscriber::On);
    Fire(3);
    EXPECT_FALSE(ev.IsConnected(fresh));
    EXPECT_TRUE(ev.IsConnected(&subs[0]));
    // Needed because placement new was used; the storage itself is a stack array.
    fresh->~Subscriber();
}

TEST_F(EventFixture, EventDestroyedByItsOwnSubscriberEndsTheFire)
{
    // On the heap so a subscriber can delete it in the middle of a fire.
    auto *owned = new event1<int>;
    subs[0].onCall = [&owned](Subscriber &) {
        delete owned;
        // Cleared so the check below can tell that the delete ran.
        owned = nullptr;
    };
    owned->Connect(&subs[0], &Subscriber::On);
    owned->Connect(&subs[1], &Subscriber::On);
    owned->Fire(1);
    EXPECT_EQ(owned, nullptr);
    // b, which was also connected, is never called once its event is gone.
    EXPECT_EQ(log.calls, (Calls{"a:1"}));
}

// ---------------------------------------------------------------- keyed

struct KeyedFixture : EventFixture {
    // Connect takes the key as its last argument, and Fire takes the key first, then the value.
    keyed_event1<int, int> keyed;
    std::vector<std::string> FireKey(int key, int value)
    {
        log.calls.clear();
        keyed.Fire(key, value);
        return log.calls;
    }
};

TEST_F(KeyedFixture, FireReachesOnlyTheKeysSubscribersInAddressOrder)
{
    keyed.Connect(&subs[2], &Subscriber::On, 7);
    keyed.Connect(&subs[0], &Subscriber::On, 7);
    keyed.Connect(&subs[1], &Subscriber::On, 8);
    EXPECT_EQ(FireKey(7, 1), (Calls{"a:1", "c:1"}));
    EXPECT_EQ(FireKey(8, 2), (Calls{"b:2"}));
    // A key nobody subscribed to calls nothing.
    EXPECT_EQ(FireKey(9, 3), Calls{});
    EXPECT_FALSE(keyed.IsFiring());
}

TEST_F(KeyedFixture, DisconnectAllDropsEveryKeyItWasTheOnlySubscriberOf)
{
    // a holds keys 1, 2 and 3; b shares only key 3.
    for (int key : {1, 2, 3})
        keyed.Connect(&subs[0], &Subscriber::On, key);
    keyed.Connect(&subs[1], &Subscriber::On, 3);
    keyed.DisconnectAll(&subs[0]);
    // Keys left with no subscriber disappear, while key 3 keeps b.
    EXPECT_FALSE(keyed.HasKey(1));
    EXPECT_FALSE(keyed.HasKey(2));
    EXPECT_EQ(keyed.GetSubscriberCount(3), 1u);
}

TEST_F(KeyedFixture, RemovalsDuringAKeyedFireAreApplied)
{
    keyed.Connect(&subs[0], &Subscriber::On, 1);
    keyed.Connect(&subs[1], &Subscriber::On, 1);
    keyed.Connect(&subs[2], &Subscriber::On, 1);
    keyed.Connect(&subs[2], &Subscriber::On, 2);
    keyed.Connect(&subs[3], &Subscriber::On, 5);
    // Within a's callback, b leaves key 1, c leaves every key, and key 5 is dropped whole. So
    // neither b nor c is called in this fire, although both came after a on key 1.
    subs[0].onCall = [this](Subscriber &) {
        keyed.Disconnect(&subs[1], 1);
        keyed.DisconnectAll(&subs[2]);
        keyed.DisconnectKey(5);
    };
    EXPECT_EQ(FireKey(1, 1), (Calls{"a:1"}));
    EXPECT_EQ(keyed.GetSubscriberCount(1), 1u);
    EXPECT_FALSE(keyed.HasKey(2));
    EXPECT_FALSE(keyed.HasKey(5));
}

TEST_F(KeyedFixture, DestroyedSubscriberLeavesEveryKey)
{
    auto *gone = new Subscriber;
    gone->log = &log;
    keyed.Connect(gone, &Subscriber::On, 1);
    keyed.Connect(gone, &Subscriber::On, 2);
    delete gone;
    // Only key 1 is fired, yet afterwards key 2 is gone as well.
    EXPECT_EQ(FireKey(1, 1), Calls{});
    EXPECT_FALSE(keyed.HasKey(1));
    EXPECT_FALSE(keyed.HasKey(2));
}

TEST_F(EventFixture, OneShotKeyedEventCallsEachSubscriberOnce)
{
    // Constructed with true: after the first fire, key 4 has no subscribers left, so the second
    // fire logs nothing.
    keyed_event1<int, int> once(true);
    once.Connect(&subs[0], &Subscriber::On, 4);
    once.Connect(&subs[1], &Subscriber::On, 4);
    once.Fire(4, 1);
    once.Fire(4, 2);
    EXPECT_EQ(log.calls, (Calls{"a:1", "b:1"}));
    EXPECT_FALSE(once.HasKey(4));
}

// ------------------------------------------------------- bound calls

struct Worker : Weakable {
    std::vector<std::string> seen;
    // text is taken by value, so the append below changes only this call's parameter.
    void Take(std::string text, int n)
    {
        seen.push_back(text + std::to_string(n));
        text += "changed"; // must not reach the stored copy
    }
};

struct Counted : Weakable {
    explicit Counted(int *deleted) : deleted(deleted) {}
    // Counts destructions through the pointer, so the test can see that the delete happened.
    ~Counted() override { ++*deleted; }
    int *deleted;
};

TEST(BoundCallTest, RepeatedRunsPassTheSameBoundValues)
{
    Worker worker;
    // "x" and 5 are stored in the call, and each Invoke passes them again, logging "x5" twice.
    member_call2<Worker, std::string, int> call(&worker, &Worker::Take, "x", 5);
    call.Invoke();
    call.Invoke();
    EXPECT_EQ(worker.seen, (std::vector<std::string>{"x5", "x5"}));
    EXPECT_GE(call.Size(), sizeof(func_call));
}

TEST(BoundCallTest, TargetsReadBackDeadOnceDestroyedAndNullGivesEmpty)
{
    auto *worker = new Worker;
    auto *call = new member_call2<Worker, std::string, int>(worker, &Worker::Take, "x", 1);
    auto *functor = new member_func2<Worker, std::string, int>(worker, &Worker::Take);
    // After the worker is deleted, the bound call and the plain functor both report their target
    // dead. Deleting them afterwards is part of what is tested.
    EXPECT_TRUE(call->IsTargetAlive());
    delete worker;
    EXPECT_FALSE(call->IsTargetAlive());
    EXPECT_FALSE(functor->GetTarget().IsAlive());
    delete call; // still safe to delete
    delete functor;

    // With a null target and a null method, the target reads back empty rather than dead.
    member_call0<Worker> nothing(nullptr, nullptr);
    EXPECT_TRUE(nothing.GetTarget().IsEmpty());
}

TEST(BoundCallTest, DeleteCallDeletesItsTarget)
{
    int deleted = 0;
    delete_call<Counted> call(new Counted(&deleted));
    ASSERT_TRUE(call.IsTargetAlive());
    // Invoke deletes the Counted object: the counter goes to 1 and the target then reads dead.
    call.Invoke();
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(call.IsTargetAlive());
}

TEST(CaseInsensitiveLessTest, OrdersIgnoringLetterCase)
{
    CaseInsensitiveLess less;
    // Strings that differ only in case are equal, so neither is less than the other.
    EXPECT_FALSE(less("Music", "music"));
    EXPECT_FALSE(less("music", "MUSIC"));
    EXPECT_TRUE(less("Alpha", "beta"));
    // Compared as 'a' against 'b'. In raw ASCII, 'B' (66) would sort before 'a' (97).
    EXPECT_TRUE(less("a", "B"));
}

} // namespace
