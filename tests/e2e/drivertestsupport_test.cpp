// The shared steering of the end-to-end tests itself: programs the test is
// not waiting for keep running however much they write.
#include "tests/e2e/drivertestsupport.h"

#include <gtest/gtest.h>

namespace {

class DriverTestSupportTest : public e2e::DriverTest {};

// The local server writes a line to its error output per message; 3,000
// questions write far more than a pipe holds while the test only ever
// waits for the driver.
TEST_F(DriverTestSupportTest, TheServerKeepsAnsweringWhileItsLogOutgrowsAPipe)
{
    e2e::Child bob("qt-peer-driver bob");
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(bob, "bob"));
    for (int i = 0; i < 3000; ++i) {
        bob.Tell("address nobody");
        ASSERT_EQ(bob.WaitForPrefix("address nobody "), "address nobody 0 0") << "question " << i;
    }
    EXPECT_TRUE(bob.Quit()) << bob.Transcript();
}

} // namespace
