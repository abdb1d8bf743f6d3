// Download bans, the extension filter and the speed sample: the veto table,
// the filter's table over hostile and ordinary names, and the stored records.
#include "classic/core/memstream.h"
#include "classic/sharing/downloadbanmanager.h"
#include "classic/sharing/downloadextensionmanager.h"
#include "classic/sharing/speedrecorder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Collects each name passed by BannedEvent and UnbannedEvent, in firing order.
class BanRecorder : public Weakable {
public:
    void OnBanned(std::string user) { banned.push_back(user); }
    void OnUnbanned(std::string user) { unbanned.push_back(user); }
    std::vector<std::string> banned, unbanned;
};

// Only direction 1 is vetoed, so a banned user can still be downloaded from with direction 0. The
// match is exact, so "Mallory" and "mallory " with a trailing space both pass.
TEST(DownloadBans, VetoRefusesUploadsToBannedUsersOnly)
{
    DownloadBanManager bans;
    bans.Ban("mallory");
    struct Case {
        int direction;
        std::string user;
        std::string expected;
    } cases[] = {
        {1, "mallory", "Banned"}, {0, "mallory", ""}, // downloads from a banned user go on
        {1, "Mallory", ""},                           // names are case-sensitive
        {1, "mallory ", ""},      {1, "alice", ""},
    };
    for (const Case &c : cases) {
        // reason starts empty, so an expected "" means the veto left it unset.
        std::string reason;
        bans.OnRequestVeto(c.direction, c.user, "c:\\music\\a.mp3", reason);
        EXPECT_EQ(reason, c.expected) << c.direction << " " << c.user;
    }
}

// Events fire once per call, not once per change. The second Ban("bob") and the Unban of
// never-banned carol both fire, while the set holds each name once.
TEST(DownloadBans, EventsFireOnEveryCallAndTheRecordRoundTrips)
{
    DownloadBanManager bans;
    BanRecorder recorder;
    bans.BannedEvent.Connect(&recorder, &BanRecorder::OnBanned);
    bans.UnbannedEvent.Connect(&recorder, &BanRecorder::OnUnbanned);
    bans.Ban("bob");
    bans.Ban("bob");
    bans.Ban("alice");
    bans.Unban("carol");
    EXPECT_EQ(recorder.banned, (std::vector<std::string>{"bob", "bob", "alice"}));
    EXPECT_EQ(recorder.unbanned, (std::vector<std::string>{"carol"}));
    EXPECT_EQ(bans.GetBannedUsers(), (std::set<std::string>{"alice", "bob"}));

    MemStream stored;
    // WriteTo then ReadFrom must give back the same set.
    ASSERT_TRUE(bans.WriteTo(stored));
    DownloadBanManager loaded;
    ASSERT_TRUE(loaded.ReadFrom(stored));
    EXPECT_EQ(loaded.GetBannedUsers(), bans.GetBannedUsers());

    // A damaged record keeps the names before the damage and reports it.
    MemStream damaged;
    // The count promises two names, but only "zed" follows whole. The value after it is not a
    // complete name, so reading stops there.
    WriteValue(damaged, uint32_t(2));
    damaged << std::string("zed");
    WriteValue(damaged, uint32_t(0x20001));
    DownloadBanManager partial;
    EXPECT_FALSE(partial.ReadFrom(damaged));
    // Names read before the failure stay in the set.
    EXPECT_EQ(partial.GetBannedUsers(), (std::set<std::string>{"zed"}));
}

TEST(DownloadExtensions, ExtensionOfRemoteNames)
{
    struct Case {
        std::string name;
        std::string extension;
    } cases[] = {
        {"archive.tar.gz", "gz"},
        {"music\\live.2004\\track", ""},
        {"music\\Setup.EXE", "exe"},
        {"noext", ""},
        {"folder\\song.mp3\\", "mp3"},
        {"a\\\\b.Ogg", "ogg"},
        // Names some file systems would turn into setup.exe on creation.
        {"setup.exe.", "exe"},
        {"setup.exe ", "exe"},
        {"setup.exe . .", "exe"},
        {"x\\evil/setup.exe", "exe"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DownloadExtensionManager::ExtensionOf(c.name), c.extension) << c.name;
}

// EFM_DISALLOW denies listed extensions and EFM_ALLOW denies unlisted ones; "" stands for a name
// with no extension. EFM_NONE or an unknown mode denies nothing, and direction 1 is never checked.
TEST(DownloadExtensions, ModesAndSets)
{
    struct Case {
        int32_t mode;
        std::set<std::string> allowed;
        std::set<std::string> disallowed;
        int direction;
        std::string name;
        bool denied;
    } cases[] = {
        {EFM_DISALLOW, {}, {"exe"}, 0, "dir\\setup.EXE", true},
        {EFM_DISALLOW, {}, {"exe"}, 1, "dir\\setup.EXE", false}, // uploads never filtered
        {EFM_DISALLOW, {}, {"exe"}, 0, "dir\\song.mp3", false},
        {EFM_DISALLOW, {}, {"exe"}, 0, "noext", false},
        {EFM_DISALLOW, {}, {""}, 0, "noext", true},
        {EFM_ALLOW, {"mp3"}, {}, 0, "noext", true},
        {EFM_ALLOW, {""}, {}, 0, "noext", false},
        {EFM_ALLOW, {}, {}, 0, "song.mp3", true},
        {EFM_ALLOW, {"mp3", "ogg"}, {}, 0, "SONG.MP3", false},
        {EFM_ALLOW, {"mp3", "ogg"}, {}, 0, "b.wav", true},
        {EFM_NONE, {}, {"exe", ""}, 0, "setup.exe", false},
        {7, {}, {"exe"}, 0, "setup.exe", false}, // unknown mode filters nothing
    };
    for (const Case &c : cases) {
        DownloadExtensionManager filter;
        filter.SetMode(c.mode);
        // The presets are removed first, so only the case's own sets decide.
        std::set<std::string> presets;
        filter.GetDisallowedExtensions(presets);
        for (const std::string &e : presets)
            filter.RemoveDisallowedExtension(e);
        for (const std::string &e : c.allowed)
            filter.AddAllowedExtension(e);
        for (const std::string &e : c.disallowed)
            filter.AddDisallowedExtension(e);
        // Check returns the reason text on denial and an empty string otherwise.
        EXPECT_EQ(filter.Check(c.direction, c.name), c.denied ? "Disallowed extension" : "") << c.mode << " " << c.name;
    }
}

TEST(DownloadExtensions, PresetsAndStoredRecord)
{
    DownloadExtensionManager presets;
    // A fresh manager starts in EFM_DISALLOW with exe and the script and program extensions below
    // already preset.
    EXPECT_EQ(presets.GetMode(), EFM_DISALLOW);
    EXPECT_EQ(presets.Check(0, "setup.EXE"), "Disallowed extension");
    for (const char *name : {"a.bat", "a.cmd", "a.com", "a.pif", "a.scr"})
        EXPECT_FALSE(presets.Check(0, name).empty()) << name;

    // A stored record replaces the presets: mode 2, allowed {mp3, ogg}.
    MemStream stored;
    // The record layout written here is the mode as a uint32, then the allowed set, then the
    // disallowed set.
    WriteValue(stored, uint32_t(2));
    stored << std::set<std::string>{"mp3", "ogg"};
    stored << std::set<std::string>{};
    DownloadExtensionManager loaded;
    ASSERT_TRUE(loaded.ReadFrom(stored));
    EXPECT_EQ(loaded.GetMode(), EFM_ALLOW);
    // a.exe is denied only because exe is missing from the allowed set; the disallowed set is
    // empty.
    EXPECT_EQ(loaded.Check(0, "a.exe"), "Disallowed extension");
    EXPECT_EQ(loaded.Check(0, "b.wav"), "Disallowed extension");
    EXPECT_EQ(loaded.Check(0, "c.ogg"), "");

    MemStream again;
    ASSERT_TRUE(loaded.WriteTo(again));
    // Writing the loaded state back yields byte-identical data.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(again.GetData()), again.GetSize()),
              std::string(reinterpret_cast<const char *>(stored.GetData()), stored.GetSize()));

    // A record cut inside its sets keeps the preset mode.
    MemStream cut;
    WriteValue(cut, uint32_t(0));
    WriteValue(cut, uint32_t(1));
    DownloadExtensionManager damaged;
    EXPECT_FALSE(damaged.ReadFrom(cut));
    // ReadFrom failed after the mode, and the mode value it read did not take effect: the preset
    // mode stays.
    EXPECT_EQ(damaged.GetMode(), EFM_DISALLOW);
}

// SampleSpeed gives bytes*1000/ms rounded down, and 0 for a zero time. For example, 2048 bytes in
// 2000 ms is 1024, and 500 in 2001 ms is 249 (500000/2001 is 249.87). A result beyond 32 bits
// becomes 0xFFFFFFFF, even for UINT64_MAX, where bytes*1000 exceeds 64 bits.
TEST(SpeedSample, ExactBytesPerSecond)
{
    struct Case {
        uint64_t bytes;
        uint64_t ms;
        uint32_t speed;
    } cases[] = {
        {0, 2000, 0},
        {1000, 0, 0},
        {2048, 2000, 1024},
        {500, 2001, 249}, // slow links do not read as 0
        {1000000, 2000, 500000},
        {uint64_t(1) << 40, 2000, 0xFFFFFFFFu}, // clamped, not wrapped
        {UINT64_MAX, 1000, 0xFFFFFFFFu},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SpeedRecorder::SampleSpeed(c.bytes, c.ms), c.speed) << c.bytes << "/" << c.ms;
}

} // namespace
