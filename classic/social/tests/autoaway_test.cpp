/*
 * Tests the setter that marks the user away when the main frame has stayed hidden long enough, and
 * marks them online again when it is shown. The fixture gives the setter three hooks over plain
 * fields: the user's status, a toggle that flips it and records each change, and the hidden flag.
 * Hide and Show set the flag and then notify the setter. Pass moves a fake tick clock and then
 * runs the pump, so a pending check runs only when a test advances time past its due point.
 */
#include "classic/social/autoawaysetter.h"

#include "classic/network/userstatusmanager.h"
#include "classic/platform/tick.h"

#include "classic/social/tests/socialtestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace socialtest;

namespace {

// One minute in milliseconds, the unit Pass moves the clock by.
constexpr uint32_t kMinute = 60000;

// The main frame and the user's own status as the setter sees them; time
// moves only when the test moves it, and the setter's timed checks run
// from the pump when their time has come.
class AutoAwayTest : public ::testing::Test {
protected:
    // m_clock is declared before m_clockScope, so the clock already exists when its address is
    // handed to the scope.
    AutoAwayTest() : m_clockScope(&m_clock) {}

    AutoAwaySetter::Hooks Hooks()
    {
        AutoAwaySetter::Hooks hooks;
        hooks.ownStatus = [this] { return status; };
        // Each call flips between away and online and records the new state, so tests check both
        // how many changes happened and in what order.
        hooks.toggleAway = [this] {
            status = status == US_AWAY ? US_ONLINE : US_AWAY;
            changes.push_back(status == US_AWAY ? "away" : "online");
        };
        hooks.isHidden = [this] { return hidden; };
        return hooks;
    }

    void Hide()
    {
        // The flag is set before the notification, so the isHidden hook already reports the new
        // state while the setter handles the call.
        hidden = true;
        setter.OnMainFrameHidden(0);
    }
    void Show()
    {
        hidden = false;
        setter.OnMainFrameShown(0);
    }
    // Moves the clock and runs the checks that fall due.
    void Pass(uint32_t ms)
    {
        m_clock.Advance(ms);
        m_pump.RunPass();
    }

    plat::FakeTickClock m_clock{1000};
    plat::ScopedTickClock m_clockScope;
    Pump m_pump;
    UserStatus status = US_ONLINE;
    bool hidden = false;
    std::vector<std::string> changes;
    // Declared last, so status, hidden, changes, the clock and the pump are all built before the
    // setter and its hooks that capture this.
    AutoAwaySetter setter{Hooks()};
};

TEST_F(AutoAwayTest, HiddenForFifteenMinutesTurnsAwayAndShowingTurnsOnlineAgain)
{
    Hide();
    // One millisecond short of fifteen minutes after the hide, nothing has happened; two more
    // (900001 ms in total) produce exactly one away toggle.
    Pass(15 * kMinute - 1);
    EXPECT_TRUE(changes.empty());
    Pass(2);
    EXPECT_EQ(changes, std::vector<std::string>{"away"});
    EXPECT_TRUE(setter.IsAwaySetHere());

    Show();
    EXPECT_EQ(changes, (std::vector<std::string>{"away", "online"}));
    EXPECT_FALSE(setter.IsAwaySetHere());
}

TEST_F(AutoAwayTest, TheTimeIsMeasuredFromTheLastShow)
{
    Hide();
    Pass(kMinute);
    Show();
    Hide(); // a check is still pending: the reference stays at the show
    // Fifteen minutes and one millisecond after the first hide is only fourteen minutes and one
    // millisecond after the show, so no change yet; one more minute passes fifteen minutes after
    // the show.
    Pass(14 * kMinute + 1);
    EXPECT_TRUE(changes.empty()) << "away 15 minutes after the first hide";
    Pass(kMinute);
    EXPECT_EQ(changes, std::vector<std::string>{"away"});
}

TEST_F(AutoAwayTest, NothingChangesWhenTheWindowCameBackOrTheUserWasAlreadyAway)
{
    const struct {
        const char *name;
        UserStatus statusBeforeHide;
        bool enabled;
        bool showBeforeCheck;
    } cases[] = {
        {"shown before the check", US_ONLINE, true, true},
        {"away already", US_AWAY, true, false},
        {"option off", US_ONLINE, false, false},
    };
    // The fixture's state carries from case to case; each case ends shown and waits a further
    // sixteen minutes, so no check or status change is left over for the next case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        status = c.statusBeforeHide;
        changes.clear();
        setter.SetEnabled(c.enabled);
        Hide();
        if (c.showBeforeCheck)
            Show();
        Pass(16 * kMinute);
        Show();
        Pass(16 * kMinute);
        EXPECT_TRUE(changes.empty());
        EXPECT_EQ(status, c.statusBeforeHide);
        EXPECT_FALSE(setter.IsCheckPending());
    }
}

TEST_F(AutoAwayTest, TurningTheOptionOffLeavesTheUserAway)
{
    Hide();
    Pass(15 * kMinute + 1);
    ASSERT_EQ(status, US_AWAY);
    // Disabling while away leaves the status untouched: the later Show does not toggle back to
    // online.
    setter.SetEnabled(false);
    Show();
    EXPECT_EQ(status, US_AWAY);
}

TEST_F(AutoAwayTest, TheOptionIsSavedEvenWhenUnchanged)
{
    TempFolder folder;
    PersistenceManager persistence(folder.path);
    persistence.Register(AutoAwaySetter::kPersistenceKey, &setter);
    persistence.LoadAll();
    // The setter starts enabled, as the saved-files test's default file also shows, so this call
    // changes nothing and the test expects the one-byte file to be written anyway.
    setter.SetEnabled(true);
    EXPECT_EQ(folder.Read("autoaway.cfg"), U8(1));
    setter.SetEnabled(false);
    EXPECT_EQ(folder.Read("autoaway.cfg"), U8(0));
}

} // namespace
