// The record pool under the address checker: a record read after its room
// was given back is reported, as any read of freed memory would be.
#include "qtclient/store/itemrecord.h"

#include <gtest/gtest.h>

#include <new>

// Defined only where the address checker's run time is linked in: tells a
// sanitized build from another whatever the compiler says of itself.
extern "C" int __asan_address_is_poisoned(void const volatile* address) __attribute__((weak));

TEST(RecordPoolDeathTest, ARecordReadAfterItsRoomWasFreedIsReported)
{
    if (!__asan_address_is_poisoned)
        GTEST_SKIP() << "only a build with the address checker reports a stale read";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RecordPool pool;
    ItemRecord* record = new (pool.Allocate()) ItemRecord(nullptr, "gone", 7);
    record->~ItemRecord();
    pool.Free(record);
    EXPECT_DEATH(
        {
            const volatile quint64* serial = &record->serial;
            (void)*serial;
        },
        "use-after-poison");
}
