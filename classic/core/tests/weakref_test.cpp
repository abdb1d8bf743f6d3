#include "classic/core/functor.h"
#include "classic/core/mutex.h"
#include "classic/core/referencecounted.h"
#include "classic/core/threadpump.h"
#include "classic/core/weakref.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>
#include <vector>

namespace {

struct Target : Weakable {
    int value = 0;
};

struct Shared : object {
    explicit Shared(int *deletions) : deletions(deletions) {}
    ~Shared() override
    {
        ++*deletions;
        deletedOn = std::this_thread::get_id();
    }
    int *deletions;
    static std::thread::id deletedOn;
};
std::thread::id Shared::deletedOn;

// Runs one pass of the pump's posted calls on the calling thread.
void RunPostedCalls(ThreadPump &pump)
{
    pump.Post(new member_call0<ThreadPump>(&pump, &ThreadPump::RequestStop));
    pump.Run(false);
}

TEST(WeakRefTest, ReferenceToDestroyedObjectStaysDeadAndKeepsItsBlock)
{
    auto *target = new Target;
    WeakRef ref(target);
    WeakRef copy = ref;
    EXPECT_TRUE(ref.IsAlive());
    EXPECT_EQ(ref.GetBlock()->count.load(), 3);
    delete target;
    // The block outlives the object while references remain; reading it
    // after the object is gone must be valid (the sanitizer checks this).
    EXPECT_FALSE(ref.IsAlive());
    EXPECT_FALSE(copy.IsAlive());
    EXPECT_EQ(ref.GetBlock()->count.load(), 2);
    copy = WeakRef();
    EXPECT_FALSE(ref.IsAlive());
}

TEST(WeakRefTest, EmptyAndEqualReferences)
{
    WeakRef empty(static_cast<Weakable *>(nullptr));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsAlive());
    EXPECT_EQ(empty, WeakRef());

    Target target;
    WeakRef a(&target), b(&target);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a < b || b < a);

    const int32_t before = a.GetBlock()->count.load();
    a = &target; // its own target: no count changes
    a = a;
    EXPECT_EQ(a.GetBlock()->count.load(), before);
}

TEST(WeakRefTest, NewObjectAtAReusedAddressIsNotTheOldOne)
{
    alignas(Target) unsigned char storage[sizeof(Target)];
    auto *first = new (storage) Target;
    WeakRef old(first);
    first->~Target();
    auto *second = new (storage) Target;
    WeakRef fresh(second);

    ASSERT_EQ(old.Get(), fresh.Get()); // same address
    EXPECT_NE(old, fresh);
    EXPECT_TRUE(old < fresh || fresh < old);
    EXPECT_FALSE(old.IsAlive());
    EXPECT_TRUE(fresh.IsAlive());
    second->~Target();
}

TEST(WeakRefTest, ReassigningToAnotherTargetMovesTheReference)
{
    Target a, b;
    WeakRef ref(&a);
    ref = &b;
    EXPECT_EQ(ref.Get(), &b);
    EXPECT_EQ(a.GetWeakRefBlock()->count.load(), 1);
    EXPECT_EQ(b.GetWeakRefBlock()->count.load(), 2);
    ref = static_cast<Weakable *>(nullptr);
    EXPECT_TRUE(ref.IsEmpty());
    EXPECT_EQ(b.GetWeakRefBlock()->count.load(), 1);
}

// Shared objects die on the application pump: each test gets its own.
struct RCPtrTest : ::testing::Test {
    ThreadPump pump;
    void SetUp() override { SetApplicationPump(&pump); }
    void TearDown() override
    {
        RunPostedCalls(pump);
        SetApplicationPump(nullptr);
    }
};

TEST_F(RCPtrTest, CountsOwnersAndSelfAssignmentChangesNothing)
{
    int deletions = 0;
    auto *shared = new Shared(&deletions);
    {
        RCPtr<Shared> p(shared);
        EXPECT_EQ(shared->GetCount(), 1);
        RCPtr<Shared> q = p;
        EXPECT_EQ(shared->GetCount(), 2);
        q = p;
        q = shared;
        p = p;
        EXPECT_EQ(shared->GetCount(), 2);
        RCPtr<object> base = p;
        EXPECT_EQ(shared->GetCount(), 3);
    }
    EXPECT_EQ(deletions, 0);
    RunPostedCalls(pump);
    EXPECT_EQ(deletions, 1);
}

// Weak references and counted pointers are taken and dropped on several
// threads at once; the thread sanitizer checks the shared lock discipline.
TEST_F(RCPtrTest, ReferencesChangeSafelyAcrossThreads)
{
    int deletions = 0;
    RCPtr<Shared> keeper(new Shared(&deletions));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&keeper] {
            for (int i = 0; i < 2000; ++i) {
                RCPtr<Shared> copy = keeper;
                WeakRef weak(copy.Get());
                EXPECT_TRUE(weak.IsAlive());
                EXPECT_GE(copy->GetCount(), 2);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(keeper->GetCount(), 1);
    WeakRef weak(keeper.Get());
    keeper = nullptr;
    RunPostedCalls(pump);
    EXPECT_EQ(deletions, 1);
    EXPECT_FALSE(weak.IsAlive());
}

TEST_F(RCPtrTest, LastReleaseIsDeletedLaterOnThePumpThread)
{
    int deletions = 0;
    RCPtr<Shared> held(new Shared(&deletions));
    std::thread([moved = std::move(held)]() mutable { moved = nullptr; }).join();
    EXPECT_EQ(deletions, 0); // not on the worker that dropped it
    RunPostedCalls(pump);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(Shared::deletedOn, std::this_thread::get_id());

    // Dropped on the pump thread itself: still deferred to the next pass.
    {
        RCPtr<Shared> local(new Shared(&deletions));
    }
    EXPECT_EQ(deletions, 1);
    RunPostedCalls(pump);
    EXPECT_EQ(deletions, 2);
}

// Runs steps posted to the pump and notes how many objects had been deleted
// when each step ran.
struct Steps : Weakable {
    explicit Steps(int *deletions) : deletions(deletions) {}
    void Run(int step)
    {
        if (step == 0) {
            held = nullptr; // the last reference, on the pump thread
            seenInsideDrop = *deletions;
        } else if (step == 1) {
            // The last reference of another object goes on a worker.
            std::thread([moved = std::move(other)]() mutable { moved = nullptr; }).join();
        }
        seen.push_back(*deletions);
    }
    int *deletions;
    RCPtr<Shared> held, other;
    int seenInsideDrop = -1;
    std::vector<int> seen;
};

TEST_F(RCPtrTest, DeletionsGoAheadOfALongQueueOfPostedCalls)
{
    int deletions = 0;
    Steps steps(&deletions);
    steps.held = new Shared(&deletions);
    steps.other = new Shared(&deletions);
    constexpr int kQueued = 1000;
    for (int i = 0; i < kQueued; ++i)
        pump.Post(new member_call1<Steps, int>(&steps, &Steps::Run, i));
    RunPostedCalls(pump);
    ASSERT_EQ(steps.seen.size(), size_t(kQueued));
    EXPECT_EQ(steps.seenInsideDrop, 0); // never inside the call that dropped it
    // Each object is gone once the call that dropped it has returned, not
    // after the calls that were waiting behind it.
    EXPECT_EQ(steps.seen[1], 1);
    EXPECT_EQ(steps.seen[2], 2);
    EXPECT_EQ(deletions, 2);
}

TEST(MutexTest, DestroyingAMutexStillHeldReleasesEveryHold)
{
    auto *mutex = new Mutex;
    mutex->Lock();
    mutex->Lock();
    delete mutex; // must neither hang nor leave a locked lock behind

    Mutex shared;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                MutexLock outer(shared);
                MutexLock inner(&shared); // recursive
                ++counter;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4000);
}

} // namespace
